// The driver's "queued" path: tables held, then given rounds from the cart as a cashier gives them
// (recalled from Open orders, a drink rung, the cart's main action), the first with the service out
// of reach so that it queues here, an odd table's second through the faults while the first may
// still wait; then recalled once more and paid on the pay sheet. It prints "held <table> <client
// UUID>" once a hold has returned, "round <table>" once the cart shows a round gone or kept, "paid
// <table> online|outbox" once the sheet shows it paid, and "worded <table> another-till <count>"
// when any tap was answered as changed on another till. After a restart it first pays the tables
// the open orders board still shows.

#include "order_driver.h"

#include "domain/menu_bundle.h"
#include "domain/terminal_notifier.h"
#include "features/sales/tables_reads.h"
#include "queued_round_run.h"

#include <stdexcept>

using namespace Qt::StringLiterals;
using Json = nlohmann::ordered_json;

namespace order_driver {

namespace {

using namespace queued_round_run;

void ringDrink(Registry &registry) {
    const std::shared_ptr<const Menu> menu = registry.read(menuProvider).value();
    for (const Product &product : menu->products)
        if (product.id == order_run::water) {
            registry.read(cartProvider)
                .add(std::shared_ptr<const Product>(menu, &product), product.variants.at(0));
            return;
        }
    throw std::runtime_error("no drink on the menu");
}

void tellWords(const QString &table, const Taps &taps) {
    if (taps.anotherTill > 0) say(u"worded %1 another-till %2"_s.arg(table).arg(taps.anotherTill));
}

QCoro::Task<> payQueuedTable(Registry &registry, QString table, std::int64_t orderId, Reach reach,
                             std::function<void()> backOnline) {
    auto recalling = recallTable(registry, orderId);
    if (!co_await recalling) throw std::runtime_error("a table could not be recalled to pay");
    auto paying = chargeOnPaySheet(registry, u"cash"_s, std::move(reach), std::move(backOnline));
    const Taps paid = co_await paying;
    tellWords(table, paid);
    if (!paid.done) throw std::runtime_error(qPrintable(u"not paid: "_s + paid.last));
    say(u"paid %1 %2"_s.arg(table, paid.online ? u"online"_s : u"outbox"_s));
}

} // namespace

QCoro::Task<> queuedTables(Registry &registry, int first, int count) {
    TavriloApi &api = registry.read(apiProvider);
    const QString online = api.baseUrl();
    const QString dead = deadAddressNear(QUrl(online));
    bool outOfReach = false;
    const Reach reach = [&](int tap) { api.setBaseUrl(tap == 0 && outOfReach ? dead : online); };
    const std::function<void()> backOnline = [&] { api.setBaseUrl(online); };

    // What the cashier finds still open on the board after the restart is paid first.
    const std::int64_t branch = registry.read(terminalProvider).terminal()->branchId;
    std::optional<TablesRead> board;
    for (int tap = 0; !board || board->error || board->notice; ++tap) {
        if (tap >= order_run::tries) throw std::runtime_error("the open orders could not be read");
        auto reading = readOpenOrders(registry, branch);
        board = co_await reading;
    }
    for (const OpenOrder &open : board->orders) {
        const QString table = open.tableNumber().value_or(QString());
        if (open.isLocal() || !table.startsWith(u'Q')) continue;
        auto paying = payQueuedTable(registry, table, *open.orderId(), reach, backOnline);
        co_await paying;
    }
    auto passing = pass(registry);
    co_await passing;

    const std::shared_ptr<const Menu> menu = registry.read(menuProvider).value();
    for (int t = first; t < first + count; ++t) {
        const QString table = u"Q%1"_s.arg(t);
        auto holding = holdTable(registry, table, {*order_run::lineOf(menu, order_run::zinger, 1)});
        const QString key = co_await holding;
        auto held = pass(registry);
        co_await held;
        auto finding = orderIdOf(api, key);
        const std::int64_t orderId = co_await finding;
        if (orderId == 0) throw std::runtime_error("a held table is not on the service");

        for (int round = 0; round < 1 + t % 2; ++round) {
            auto recalling = recallTable(registry, orderId);
            if (!co_await recalling) throw std::runtime_error("a table could not be recalled for a round");
            ringDrink(registry);
            outOfReach = round == 0;
            auto sending = sendRoundFromCart(registry, reach, backOnline);
            const Taps sent = co_await sending;
            outOfReach = false;
            tellWords(table, sent);
            if (!sent.done) throw std::runtime_error(qPrintable(u"round not sent: "_s + sent.last));
            say(u"round %1"_s.arg(table));
        }
        auto paying = payQueuedTable(registry, table, orderId, reach, backOnline);
        co_await paying;
        auto after = pass(registry);
        co_await after;
    }
}

} // namespace order_driver
