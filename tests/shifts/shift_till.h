#pragma once

// A till for the drawer tests: the test till, paired unless told otherwise as "Front till" (7) at
// branch 3 ("Westlands"), with shop settings the test chooses.

#include "domain/menu_bundle.h"
#include "support/fake_service_till.h"

#include <QTest>

struct ShiftTill : FakeServiceTill {
    static inline const nlohmann::ordered_json pairedTill = {
        {"id", 7}, {"name", "Front till"}, {"branch_id", 3}, {"branch", "Westlands"}};

    explicit ShiftTill(bool paired = true) {
        if (paired) pair(pairedTill);
    }

    // The menu bundle the service hands out from now on, with these shop settings (none: no
    // "settings" key at all).
    void serveSettings(const std::optional<nlohmann::ordered_json> &settings) {
        nlohmann::ordered_json data = {{"version", "v1"},
                                       {"generated_at", toIsoUtcText(clock->now()).toStdString()}};
        if (settings) data["settings"] = *settings;
        service.on("GET", QStringLiteral("pos/offline-bundle")).reply(200, {{"data", data}});
    }

    // Starts the bundle (when nothing has yet) or fetches it again, and waits until it has loaded.
    void loadBundle(bool again = false) {
        BundleHolder &holder = registry->read(bundleProvider);
        if (again) holder.refresh();
        if (!QTest::qWaitFor([&] { return holder.status() != LoadStatus::loading; }, patient(60'000)))
            qFatal("the bundle did not settle");
    }
};
