// The driver's "pay" path: tables held and paid from the pay sheet, as the cashier recalls a table
// and charges it: a table parked on this till (its hold's answer lost) from the till's own copy,
// one the service holds from the service's order. Whatever the sheet cannot send is held in the
// outbox and goes with the passes. It prints "held <table> <client UUID>" once a hold has
// returned and "paid <table> parked|held online|outbox" once the sheet shows it paid (recalled from
// the till's parked copy or the service's held order; saved on the service or held here); after a
// restart it first pays the tables the open orders board still shows.

#include "order_driver.h"

#include "core/bounded_json.h"
#include "core/json_values.h"
#include "data/db/offline_store.h"
#include "domain/cart_controller.h"
#include "domain/terminal_notifier.h"
#include "features/holds/hold_service.h"
#include "features/outbox/offline_sale.h"
#include "features/pay_sheet/pay_sheet_controller.h"
#include "features/sales/tables_reads.h"

#include <stdexcept>

using namespace Qt::StringLiterals;
using Json = nlohmann::ordered_json;

namespace order_driver {

namespace {

// Charges what the cart holds in cash, tapping Charge again while the sheet says it failed; says
// where the sale went: "online", or "outbox" when it was held here.
QCoro::Task<QString> payOnSheet(Registry &registry) {
    PaySheetController sheet(registry, {.cashierName = u"Cara"_s, .holdOffline = holdOnTill(registry)});
    for (int tap = 0;; ++tap) {
        auto quoting = until([&] { return !sheet.quoting(); }, "the pay sheet's quote did not end");
        co_await quoting;
        if (sheet.paid()) co_return sheet.localRef().isEmpty() ? u"online"_s : u"outbox"_s;
        if (tap >= order_run::tries) throw std::runtime_error(qPrintable(u"not paid: "_s + sheet.error()));
        if (!sheet.hasQuote()) {
            auto requoting = sheet.requote();
            co_await requoting;
            continue;
        }
        auto saving = sheet.save();
        co_await saving;
    }
}

// The service's order under `id`, read as a recall from the open orders reads it.
QCoro::Task<Json> serviceOrder(TavriloApi &api, std::int64_t id) {
    auto reading = tapping([&] { return api.getObject(u"orders/%1"_s.arg(id)); });
    const Json answer = co_await reading;
    co_return json_values::at(answer, "data");
}

QCoro::Task<> payServiceOrder(Registry &registry, Json order) {
    CartController &cart = registry.read(cartProvider);
    cart.clear();
    cart.loadHeld(order, registry.read(menuProvider).value());
    auto paying = payOnSheet(registry);
    const QString went = co_await paying;
    say(u"paid %1 held %2"_s.arg(QString::fromStdString(order.value("table_number", std::string())), went));
}

// The table under `key`: parked here, or on the service.
QCoro::Task<> payTable(Registry &registry, QString table, QString key) {
    auto looking = registry.read(offlineStoreProvider).localHold(key);
    if (const std::optional<LocalHold> parked = co_await looking) {
        CartController &cart = registry.read(cartProvider);
        cart.clear();
        cart.loadParked(bounded_json::parse(parked->payload.toUtf8()), registry.read(menuProvider).value(),
                        key);
        auto paying = payOnSheet(registry);
        const QString went = co_await paying;
        say(u"paid %1 parked %2"_s.arg(table, went));
        co_return;
    }
    TavriloApi &api = registry.read(apiProvider);
    auto finding = orderIdOf(api, key);
    const std::int64_t id = co_await finding;
    if (id == 0) throw std::runtime_error("a held table is neither here nor on the service");
    auto reading = serviceOrder(api, id);
    auto paying = payServiceOrder(registry, co_await reading);
    co_await paying;
}

} // namespace

QCoro::Task<> payTables(Registry &registry, int first, int count) {
    TavriloApi &api = registry.read(apiProvider);
    // What the cashier finds still open on the open orders board after the restart is paid first.
    const std::int64_t branch = registry.read(terminalProvider).terminal()->branchId;
    std::optional<TablesRead> board;
    for (int tap = 0; !board || board->error || board->notice; ++tap) {
        if (tap >= order_run::tries) throw std::runtime_error("the open orders could not be read");
        auto reading = readOpenOrders(registry, branch);
        board = co_await reading;
    }
    for (const OpenOrder &open : board->orders) {
        if (open.isLocal() || !open.tableNumber().value_or(QString()).startsWith(u'P')) continue;
        auto reading = serviceOrder(api, *open.orderId());
        auto paying = payServiceOrder(registry, co_await reading);
        co_await paying;
    }
    auto passing = pass(registry);
    co_await passing;

    HoldService holds(registry);
    const std::shared_ptr<const Menu> menu = registry.read(menuProvider).value();
    for (int t = first; t < first + count; ++t) {
        const QString table = u"P%1"_s.arg(t);
        Cart cart;
        cart.orderType = u"dine_in"_s;
        cart.tableNumber = table;
        cart.lines = {*order_run::lineOf(menu, order_run::zinger, 1),
                      *order_run::lineOf(menu, order_run::water, 2)};
        cart.saleUuid = OfflineSale::newUuid();
        auto holding = tapping([&] { return holds.holdOrder(cart); });
        co_await holding;
        say(u"held %1 %2"_s.arg(table, *cart.saleUuid));
        auto paying = payTable(registry, table, *cart.saleUuid);
        co_await paying;
        auto after = pass(registry);
        co_await after;
    }
}

} // namespace order_driver
