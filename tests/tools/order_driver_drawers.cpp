// The driver's "drawers" path: drawer after drawer opened, sold under and counted, as the cashier
// does at the rail's drawer cell. Drawer n opens with n as its float, takes one or two cash sales
// (held on the till and sent by the passes; a drawer of two is counted while a pass sends them,
// one of one before its sale went up) and is counted at n + 1000.5, so that a drawer's figures
// name it and what a restart finds open can be finished from its float alone. It prints "opening
// <n>" before the drawer is asked for, "opened <n> <drawer UUID>", "sold <n> <drawer UUID> <sale
// UUID>" and "closed <n> <drawer UUID>" as each returns. After a restart it first settles the
// drawer with the service, as the till does at boot; a drawer still open on the till gets the
// sales it lacks and its count. Once done it shows the open-drawer form (which sends what is
// waiting of the drawers) until nothing of them waits, and prints "drawers unsent=<rows>
// open=<rows>".

#include "order_driver.h"

#include "domain/terminal_notifier.h"
#include "features/outbox/offline_sale.h"
#include "features/shifts/shift_service.h"

#include <QtMath>

#include <optional>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace order_driver {

namespace {

const QString kCashier = u"Cara"_s;

int salesOf(int drawer) { return 1 + drawer % 2; }
double countOf(int drawer) { return drawer + 1000.5; }

struct DrawerTill {
    Registry &registry;
    TerminalInfo terminal = *registry.read(terminalProvider).terminal();
    ShiftService &shifts = registry.read(shiftServiceProvider);
    OfflineStore &store = registry.read(offlineStoreProvider);

    // The drawer the till has open; asks nothing of the service.
    QCoro::Task<std::optional<LocalShift>> openOne() {
        auto reading = shifts.current(terminal.id);
        co_return co_await reading;
    }

    // Asks the service, sending what is waiting of the drawers first, as the boot and the
    // open-drawer form do.
    QCoro::Task<> reconcile() {
        auto reconciling = shifts.reconcile(terminal.branchId, terminal.id, terminal.name);
        co_await reconciling;
    }

    // A cash sale of one zinger under the drawer (650 and the shop's 16% on cash), taken as the pay
    // sheet takes one offline.
    QCoro::Task<> sell(int number, const LocalShift &drawer) {
        Cart cart;
        cart.lines = {*order_run::lineOf(registry.read(menuProvider).value(), order_run::zinger, 1)};
        cart.saleUuid = OfflineSale::newUuid();
        OfflineSale sale(store);
        auto taking = sale.take({.branchId = terminal.branchId,
                                 .cart = cart,
                                 .clientUuid = *cart.saleUuid,
                                 .payments = {{u"cash"_s, 754}},
                                 .quoted = {.itemsTotal = 650, .taxAmount = 104, .total = 754},
                                 .rungAt = {registry.read(deviceClockProvider).now(), 0},
                                 .shiftClientUuid = drawer.clientUuid,
                                 .terminalName = terminal.name});
        co_await taking;
        say(u"sold %1 %2 %3"_s.arg(number).arg(drawer.clientUuid, *cart.saleUuid));
    }

    // Rings what the drawer still lacks of its sales, then counts and closes it.
    QCoro::Task<> finish(int number, LocalShift drawer) {
        auto listing = store.drawerSales(drawer.clientUuid);
        for (int sold = int((co_await listing).size()); sold < salesOf(number); ++sold) {
            auto selling = sell(number, drawer);
            co_await selling;
        }
        // A drawer of two sales is counted while the timer's pass sends them; one of one sale
        // before any pass, as on a till that lost its link: its close goes up ahead of the sale.
        std::optional<QCoro::Task<>> passing;
        if (salesOf(number) > 1) passing.emplace(pass(registry));
        auto closing = shifts.close(drawer, countOf(number), kCashier, true);
        co_await closing;
        if (passing) co_await *passing;
        say(u"closed %1 %2"_s.arg(number).arg(drawer.clientUuid));
    }

    QCoro::Task<> openAndFinish(int number) {
        say(u"opening %1"_s.arg(number));
        auto opening = shifts.open(terminal.branchId, kCashier, terminal.id, terminal.name, number);
        const LocalShift drawer = co_await opening;
        // The open drawer form opens a new drawer only when none is open, here or on the service.
        if (qRound(drawer.openingFloat) != number)
            throw std::runtime_error(
                qPrintable(u"drawer %1 opened as one of float %2"_s.arg(number).arg(drawer.openingFloat)));
        say(u"opened %1 %2"_s.arg(number).arg(drawer.clientUuid));
        auto finishing = finish(number, drawer);
        co_await finishing;
    }

    // The cashier shows the open-drawer form until no drawer of the till waits to go up.
    QCoro::Task<> settle() {
        auto passing = pass(registry);
        co_await passing;
        for (int tap = 0;; ++tap) {
            auto listing = store.shiftsToSync(terminal.id);
            if ((co_await listing).empty() || tap >= order_run::tries) break;
            auto reconciling = reconcile();
            co_await reconciling;
        }
        auto listing = store.shiftsToSync(terminal.id);
        const std::size_t unsent = (co_await listing).size();
        auto finding = openOne();
        const bool open = (co_await finding).has_value();
        say(u"drawers unsent=%1 open=%2"_s.arg(unsent).arg(open ? 1 : 0));
    }
};

} // namespace

QCoro::Task<> drawersTill(Registry &registry, int first, int count) {
    DrawerTill till{registry};
    auto booting = till.reconcile();
    co_await booting;
    auto finding = till.openOne();
    if (const std::optional<LocalShift> left = co_await finding) {
        auto finishing = till.finish(qRound(left->openingFloat), *left);
        co_await finishing;
    }
    for (int number = first; number < first + count; ++number) {
        auto working = till.openAndFinish(number);
        co_await working;
    }
    auto settling = till.settle();
    co_await settling;
}

} // namespace order_driver
