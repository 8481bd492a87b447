#pragma once

// The whole till screen on the demo menu and the fake service, as the screen benchmarks draw it:
// paired, a cashier signed in, the menu served as the offline bundle.

#include "core/app_state.h"
#include "core/stored_image_provider.h"
#include "features/auth/session.h"
#include "support/fake_service_till.h"
#include "support/qml_harness.h"

#include "event_wait.h"

#include <QFile>

#include <nlohmann/json.hpp>

#include <optional>

namespace demo_till {
using Json = nlohmann::ordered_json;

inline constexpr auto tillPage = R"(
import QtQuick
import Tavrilo
Rectangle {
    color: TavriloTheme.tokens.background
    PosScreen { anchors.fill: parent }
}
)";

// Mineral water: one variant, no options, so a tap rings it at once.
inline constexpr auto waterTile = "product-tile-31";

inline std::optional<Json> demoMenu() {
    QFile file(QStringLiteral(TAVRILO_DEMO_DATA));
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    return Json::parse(file.readAll().toStdString()).at("menu");
}

struct DemoTill : FakeServiceTill {
    QmlHarness h;

    explicit DemoTill(Json menu) {
        // As the till draws pictures; the fake service serves none, so each tile keeps its initials.
        h.engine().addImageProvider(StoredImageProvider::providerName, new StoredImageProvider);
        pair(Json{{"id", 1}, {"name", "Front till"}, {"branch_id", 1}});
        service.on("GET", "pos/offline-bundle").reply(200, {{"data", std::move(menu)}});
        Session session;
        session.userName = QStringLiteral("Cara Cashier");
        session.role = QStringLiteral("cashier");
        registry->set(sessionProvider, std::optional(session));
    }
};
} // namespace demo_till
