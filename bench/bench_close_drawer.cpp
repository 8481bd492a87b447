// The close-drawer sheet over a drawer whose sales (the argument: how many, all cash) are still
// held on the till, so the till builds the figures from them and warns of them, on the fake
// service at 1366x768, headless on the software renderer as the tests draw, no receipt printer.
// Goals at 200: opened within 50 ms, a key of the count shown within one 16 ms frame; a busy drawer's
// sheet opened within 50 ms at 1,000 sales and within 100 ms at 10,000.
//
// "open": from the sheet asked for to the end of the first frame that shows the drawer's figures
// and the warning of the sales still on the till.
// "count": a key typed into the counted cash until the frame that shows it (and the figures with
// the count so far) has been drawn. The cashier types "1234.50" key by key; each round is one key,
// and the field is emptied (untimed) before the amount is typed again.

#include "data/db/offline_store.h"
#include "features/shifts/close_shift_form.h"
#include "features/shifts/close_shift_sheet.h"
#include "features/shifts/current_shift.h"
#include "frame_timer.h"
#include "shifts/shift_till.h"
#include "support/qml_harness.h"
#include "support/task_watch.h"

#include <benchmark/benchmark.h>

#include <QTest>

#include <algorithm>
#include <optional>

namespace {
using Json = nlohmann::ordered_json;

constexpr auto typed = "1234.50";

// An open drawer of 1,000 that never reached the service, with its sales held on the till.
struct DrawerBench : ShiftTill {
    QmlHarness h;
    std::optional<TaskWatch<>> sheet;

    explicit DrawerBench(int sales) {
        serveSettings(Json{{"shifts.required", true}});
        auto row = LocalShiftsCompanion::insert(QStringLiteral("d-1"), 3, 7, clock->now());
        row.terminalName = QStringLiteral("Front till");
        row.openedBy = QStringLiteral("Ayesha");
        row.openingFloat = 1000;
        awaitTask(store().saveShift(row));
        registry->read(currentShiftProvider).replace(awaitTask(store().shiftFor(QStringLiteral("d-1"))));
        for (int i = 0; i < sales; ++i) {
            const QString uuid = QStringLiteral("s-") + QString::number(i);
            const int amount = 100 + i % 50;
            awaitTask(store().holdSale(
                3, uuid, QStringLiteral("L-") + uuid,
                Json{{"shift_client_uuid", "d-1"},
                     {"payments", Json::array({{{"method", "cash"}, {"amount", amount}}})}},
                Json{{"items_total", amount}, {"discount_amount", 0}, {"tax_amount", 0}, {"total", amount}},
                clock->now(), std::nullopt, std::nullopt));
        }
        h.loadSource("import QtQuick\nRectangle { color: \"#dde3ea\" }\n");
    }

    CloseShiftForm *form() {
        return h.view().contentItem()->findChild<CloseShiftForm *>(QStringLiteral("close-shift-form"));
    }
    // The figures and the warning of the held sales are on the sheet.
    bool figuresShown() {
        CloseShiftForm *shown = form();
        return shown && shown->figuresKnown() && !shown->pendingText().isEmpty();
    }
    void open() { sheet.emplace(openCloseShiftSheet(h.root())); }
    bool close() {
        QObject *popup = h.view().contentItem()->findChild<QObject *>(QStringLiteral("close-shift-sheet"));
        if (popup) QMetaObject::invokeMethod(popup, "close");
        const bool ended = waitFor([&] { return sheet->isDone(); });
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return ended;
    }
};

void openCloseSheet(benchmark::State &state) {
    DrawerBench bench(int(state.range(0)));
    if (!bench.h.root()) {
        state.SkipWithError("the page did not load");
        return;
    }
    FrameTimer frames(bench.h.view());
    qint64 slowest = 0;
    for (auto _ : state) {
        frames.start([&] { return bench.figuresShown(); });
        bench.open();
        const auto shown = frames.wait();
        if (!shown) {
            state.SkipWithError("the sheet drew no figures");
            break;
        }
        state.SetIterationTime(double(*shown) / 1e9);
        slowest = std::max(slowest, *shown);
        if (!bench.close()) {
            state.SkipWithError("the sheet did not close");
            break;
        }
    }
    state.counters["slowest_ms"] = double(slowest) / 1e6;
}

void countTyped(benchmark::State &state) {
    DrawerBench bench(int(state.range(0)));
    if (!bench.h.root()) {
        state.SkipWithError("the page did not load");
        return;
    }
    bench.open();
    if (!waitFor([&] {
            return bench.figuresShown() && bench.h.findVisible(QStringLiteral("close-shift-count"));
        })) {
        state.SkipWithError("the sheet showed no count");
        return;
    }
    QQuickWindow &window = bench.h.view();
    QQuickItem *field = bench.h.findVisible(QStringLiteral("close-shift-count"));
    field->forceActiveFocus();
    FrameTimer frames(window);
    QString expected;
    const auto fieldShows = [&] { return field->property("text").toString() == expected; };

    const QString keys = QString::fromLatin1(typed);
    qsizetype next = 0;
    qint64 slowest = 0;
    for (auto _ : state) {
        if (next == keys.size()) {
            // Empties the field and waits until that is drawn, outside the measure.
            expected.clear();
            frames.start(fieldShows);
            QMetaObject::invokeMethod(field, "selectAll");
            QTest::keyClick(&window, Qt::Key_Backspace);
            if (!frames.wait()) {
                state.SkipWithError("the emptied field drew no frame");
                break;
            }
            next = 0;
        }
        expected = keys.left(next + 1);
        frames.start(fieldShows);
        QTest::keyClick(&window, keys.at(next).toLatin1());
        const auto shown = frames.wait();
        if (!shown) {
            state.SkipWithError("the key drew no frame");
            break;
        }
        state.SetIterationTime(double(*shown) / 1e9);
        slowest = std::max(slowest, *shown);
        ++next;
    }
    state.counters["slowest_ms"] = double(slowest) / 1e6;
}
} // namespace

BENCHMARK(openCloseSheet)
    ->Arg(20)
    ->Arg(200)
    ->Arg(1'000)
    ->Arg(2000)
    ->Arg(10'000)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(20);
BENCHMARK(countTyped)
    ->Arg(20)
    ->Arg(200)
    ->Arg(2000)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(70);
