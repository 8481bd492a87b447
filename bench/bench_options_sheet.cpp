// Opening the options sheet for the largest product of the demo menu (the one with the most chips)
// until its first frame has been drawn, headless on the software renderer as the tests draw: the
// sheet's QML made, its controller's rows built and laid out, and one frame rendered; the first
// opening of a process beside the warm ones (screen_openings.h).

#include "core/stored_image_provider.h"
#include "domain/cart_controller.h"
#include "features/menu_browser/add_to_cart.h"
#include "features/menu_browser/options_sheet_controller.h"
#include "screen_kit/app_fonts.h"
#include "screen_kit/qml_module.h"

#include "event_wait.h"
#include "screen_openings.h"

#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTimer>

#include <nlohmann/json.hpp>

#include <cstdio>
#include <memory>

namespace {
std::shared_ptr<const Menu> demoMenu() {
    QFile file(QStringLiteral(TAVRILO_DEMO_DATA));
    if (!file.open(QIODevice::ReadOnly)) return nullptr;
    const auto demo = nlohmann::ordered_json::parse(file.readAll().toStdString());
    return std::make_shared<const Menu>(Menu::fromBundle(demo.at("menu")));
}

std::size_t chipsOf(const OptionsSheet &sheet) {
    std::size_t chips = 0;
    for (const SheetRow &row : sheetRows(sheet))
        chips += row.chips.size() + 1;
    return chips;
}

void openToFirstFrame(benchmark::State &state) {
    screen_openings::Openings openings(state, "openToFirstFrame", std::nullopt);
    const auto menu = demoMenu();
    if (!menu) {
        state.SkipWithError("the demo data could not be read");
        return;
    }
    std::shared_ptr<const Product> largest;
    std::size_t most = 0;
    for (const Product &product : menu->products) {
        if (product.variants.empty()) continue;
        const std::size_t chips = chipsOf(OptionsSheet({menu, &product}, std::nullopt, menu));
        if (chips > most) {
            most = chips;
            largest = {menu, &product};
        }
    }
    state.SetLabel(largest->name.toStdString() + ", " + std::to_string(most) + " rows and chips");

    registerAppFonts();
    QQuickView view;
    prepareEngine(*view.engine());
    // As the till draws pictures; the demo data's own paths name no reachable picture, so each
    // chip's picture fails and leaves nothing, off the measured path.
    view.engine()->addImageProvider(StoredImageProvider::providerName, new StoredImageProvider);
    view.resize(1366, 768);
    view.setColor(Qt::white);
    std::unique_ptr<QQuickItem> page(new QQuickItem);
    page->setParentItem(view.contentItem());
    QQmlEngine::setContextForObject(page.get(), view.engine()->rootContext());
    view.show();
    waitFor([&] { return view.isExposed(); });

    CartController cart;
    QElapsedTimer timer;
    QObject *sheet = nullptr;
    qint64 shownAfter = -1;
    QObject::connect(
        &view, &QQuickWindow::afterFrameEnd, &view,
        [&] {
            if (shownAfter < 0 && timer.isValid()) {
                sheet = view.contentItem()->findChild<QObject *>(QStringLiteral("options-sheet"));
                if (sheet && sheet->property("visible").toBool()) shownAfter = timer.nsecsElapsed();
            }
        },
        Qt::DirectConnection);

    openings.run([&](std::string &failure) -> std::optional<qint64> {
        shownAfter = -1;
        sheet = nullptr;
        timer.start();
        auto *controller = new OptionsSheetController(OptionsSheet(largest, std::nullopt, menu), cart);
        auto showing = showOptionsSheet(page.get(), controller);
        if (!waitFor([&] { return shownAfter >= 0; })) {
            failure = "the sheet drew no frame";
            return std::nullopt;
        }
        QMetaObject::invokeMethod(sheet, "close");
        waitFor([&] { return showing.isReady(); });
        timer.invalidate();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return shownAfter;
    });
}
} // namespace

BENCHMARK(openToFirstFrame)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(30);

int main(int argc, char **argv) {
    qputenv("QT_QUICK_BACKEND", "software");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
