// The driver's "waiter" path: tables sent from the waiter's screen, a dish first and then a drink,
// each send tapped again while the screen says it was not sent. It prints "sent <table> dish" and
// "sent <table> drink" once the screen shows each sent; after a restart it first opens the open
// tables, recalls each of its own and sends what the screen shows is not there yet.

#include "order_driver.h"

#include "domain/cart_controller.h"
#include "domain/menu_bundle.h"
#include "domain/terminal_notifier.h"
#include "features/auth/session.h"
#include "features/waiter/waiter_screen_controller.h"

#include <map>
#include <stdexcept>

using namespace Qt::StringLiterals;
using Json = nlohmann::ordered_json;

namespace order_driver {

namespace {

// Rings a unit of the product into the cart, as a tap on its tile does.
void ring(Registry &registry, std::int64_t productId) {
    const std::shared_ptr<const Menu> menu = registry.read(menuProvider).value();
    for (const Product &product : menu->products)
        if (product.id == productId) {
            registry.read(cartProvider)
                .add(std::shared_ptr<const Product>(menu, &product), product.variants.at(0));
            return;
        }
    throw std::runtime_error("no such product on the menu");
}

const char *nameOf(std::int64_t productId) { return productId == order_run::zinger ? "dish" : "drink"; }

// Rings the product and sends it, again while the screen says it was not sent.
QCoro::Task<> ringAndSend(Registry &registry, WaiterScreenController &screen, std::int64_t productId) {
    ring(registry, productId);
    for (int tap = 0;; ++tap) {
        auto sending = screen.place();
        co_await sending;
        if (screen.message().isEmpty() && screen.bound()) break;
        if (tap >= order_run::tries) throw std::runtime_error(qPrintable(u"not sent: "_s + screen.message()));
    }
    say(u"sent %1 %2"_s.arg(screen.table(), QString::fromLatin1(nameOf(productId))));
}

// The waiter's own tables still open on the service, each recalled and given what it lacks.
QCoro::Task<> finishOpenTables(Registry &registry, WaiterScreenController &screen) {
    for (int tap = 0;; ++tap) {
        auto loading = screen.loadTables();
        co_await loading;
        if (screen.message().isEmpty()) break;
        if (tap >= order_run::tries) throw std::runtime_error("the open tables could not be read");
    }
    const std::vector<WaiterOpenOrder> listed = screen.listedTables();
    for (std::size_t row = 0; row < listed.size(); ++row) {
        const WaiterOpenOrder &open = listed[row];
        if (!open.table.startsWith(u'W')) continue;
        const std::map<std::int64_t, std::int64_t> lines = order_run::linesByVariant(open.order);
        screen.clear();
        const QModelIndex index = screen.tablesModel()->index(int(row));
        screen.recall(screen.tablesModel()->data(index, WaiterTablesModel::keyRole).toString());
        if (!screen.bound()) throw std::runtime_error("an open table could not be recalled");
        for (const auto &[product, variant] : {std::pair(order_run::zinger, order_run::zingerVariant),
                                               std::pair(order_run::water, order_run::waterVariant)})
            if (!lines.contains(variant)) {
                auto sending = ringAndSend(registry, screen, product);
                co_await sending;
            }
    }
}

} // namespace

QCoro::Task<> waiterTables(Registry &registry, int first, int count) {
    Session waiter;
    waiter.userName = u"Walt"_s;
    waiter.role = u"waiter"_s;
    waiter.branchId = registry.read(terminalProvider).terminal()->branchId;
    registry.set(sessionProvider, std::optional<Session>(waiter));
    WaiterScreenController screen;
    auto finishing = finishOpenTables(registry, screen);
    co_await finishing;
    for (int t = first; t < first + count; ++t) {
        screen.clear();
        screen.setTable(u"W%1"_s.arg(t));
        for (const std::int64_t product : {order_run::zinger, order_run::water}) {
            auto sending = ringAndSend(registry, screen, product);
            co_await sending;
        }
    }
}

} // namespace order_driver
