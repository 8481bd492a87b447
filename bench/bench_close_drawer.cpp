// The close-drawer sheet over a drawer whose sales (the argument: how many, all cash) are still
// held on the till, each taken into the outbox as the pay sheet takes it, so the till builds the
// figures from them and warns of them, on the fake service at 1366x768, headless on the software
// renderer as the tests draw, no receipt printer, opened over the till screen (till_places.h). Goals at 200:
// opened within 50 ms, a key of the count shown within one 16 ms frame; a busy drawer's sheet opened within
// 50 ms at 1,000 sales and within 100 ms at 10,000; the first opening of a process under 100 ms and within 50
// ms of a drawer without sales.
//
// "open": from the sheet asked for to the end of the first frame that shows the drawer's figures
// and the warning of the sales still on the till; the first opening of a process beside the warm
// ones (screen_openings.h).
// "count": a key typed into the counted cash until the frame that shows it (and the figures with
// the count so far) has been drawn. The cashier types "1234.50" key by key; each round is one key,
// and the field is emptied (untimed) before the amount is typed again.

#include "cart_lines.h"
#include "data/db/offline_store.h"
#include "domain/menu.h"
#include "features/outbox/offline_sale.h"
#include "features/shifts/close_shift_form.h"
#include "features/shifts/close_shift_sheet.h"
#include "features/shifts/current_shift.h"
#include "frame_timer.h"
#include "screen_openings.h"
#include "shifts/shift_till.h"
#include "support/qml_harness.h"
#include "support/task_watch.h"
#include "till_places.h"

#include <benchmark/benchmark.h>

#include <QTest>

#include <algorithm>
#include <chrono>
#include <optional>

namespace {
using Json = nlohmann::ordered_json;

constexpr auto typed = "1234.50";

// An open drawer of 1,000 that never reached the service, with its sales held on the till.
struct DrawerBench : ShiftTill {
    QmlHarness h;
    std::optional<TaskWatch<>> sheet;
    int heldSales = 0;
    bool tillShown = false;

    explicit DrawerBench(int sales) {
        serveSettings(Json{{"shifts.required", true}});
        auto row = LocalShiftsCompanion::insert(QStringLiteral("d-1"), 3, 7, clock->now());
        row.terminalName = QStringLiteral("Front till");
        row.openedBy = QStringLiteral("Ayesha");
        row.openingFloat = 1000;
        awaitTask(store().saveShift(row));
        registry->read(currentShiftProvider).replace(awaitTask(store().shiftFor(QStringLiteral("d-1"))));
        hold(sales);
        tillShown = showTill(h);
    }

    // Taken one by one as the pay sheet takes them while the service is out of reach: twenty lines
    // paid in cash, rung a minute apart up to now.
    void hold(int sales) {
        const Menu menu =
            Menu::fromBundle(Json{{"products",
                                   {{{"id", 10},
                                     {"name", "Margherita"},
                                     {"variants", {{{"id", 100}, {"name", "Large"}, {"price", 850}}}}},
                                    {{"id", 20},
                                     {"name", "Cola"},
                                     {"variants", {{{"id", 200}, {"name", "Can"}, {"price", 120}}}}}}}});
        OfflineSale taking(store());
        SaleToTake sale{.branchId = 3,
                        .cart = cartOfLines(menu.products, 20),
                        .shiftClientUuid = QStringLiteral("d-1"),
                        .terminalName = QStringLiteral("Front till")};
        const UtcTime now = clock->now();
        for (int i = 0; i < sales; ++i) {
            sale.clientUuid = OfflineSale::newUuid();
            const double amount = 100 + i % 50;
            sale.payments = {{QStringLiteral("cash"), amount}};
            sale.quoted = {.itemsTotal = amount, .total = amount};
            sale.rungAt = LocalTime::fromUtc(now - std::chrono::minutes(sales - i));
            awaitTask(taking.take(sale));
        }
        heldSales = sales;
    }

    CloseShiftForm *form() {
        return h.view().contentItem()->findChild<CloseShiftForm *>(QStringLiteral("close-shift-form"));
    }
    // The figures and the warning of the held sales, when there are any, are on the sheet.
    bool figuresShown() {
        CloseShiftForm *shown = form();
        return shown && shown->figuresKnown() && (heldSales == 0 || !shown->pendingText().isEmpty());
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
    screen_openings::Openings openings(state, "openCloseSheet", state.range(0));
    DrawerBench bench(int(state.range(0)));
    if (!bench.tillShown) {
        state.SkipWithError("the till screen did not show");
        return;
    }
    FrameTimer frames(bench.h.view());
    openings.run([&](std::string &failure) -> std::optional<qint64> {
        frames.start([&] { return bench.figuresShown(); });
        bench.open();
        const auto shown = frames.wait();
        if (!shown) failure = "the sheet drew no figures";
        if (!bench.close()) {
            failure = "the sheet did not close";
            return std::nullopt;
        }
        return shown;
    });
}

void countTyped(benchmark::State &state) {
    DrawerBench bench(int(state.range(0)));
    if (!bench.tillShown) {
        state.SkipWithError("the till screen did not show");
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
    ->Arg(0)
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
