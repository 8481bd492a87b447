// The driver's "dispatch" path: deliveries placed, then each taken through the board's steps,
// assign to the first rider, out and delivered, a pass after each. A step the board says failed is
// tapped again on a board read again, as the cashier would; one the board kept on the till goes
// with the passes. It prints "placed <customer> <client UUID>" once a delivery has returned and
// "step <customer> <action>" once the board took a step; after a restart it first takes every card
// on the board that is not delivered on from where the board shows it.

#include "order_driver.h"

#include "features/dispatch/dispatch_screen_controller.h"
#include "features/holds/hold_service.h"
#include "features/outbox/offline_sale.h"

#include <stdexcept>

using namespace Qt::StringLiterals;
using Json = nlohmann::ordered_json;

namespace order_driver {

namespace {

// The step after the one a card shows; none once it is delivered.
std::optional<QString> nextStep(const QString &status) {
    if (status == u"pending") return u"assign"_s;
    if (status == u"assigned") return u"out"_s;
    if (status == u"out") return u"delivered"_s;
    return std::nullopt;
}

// Reads the board again until it is live with its riders.
QCoro::Task<> reload(DispatchScreenController &board) {
    for (int tap = 0;; ++tap) {
        auto loading = board.runLoad(false);
        co_await loading;
        if (board.riderList().empty()) {
            auto picking = board.runPickers();
            co_await picking;
        }
        if (!board.offline() && !board.riderList().empty()) co_return;
        if (tap >= order_run::tries) throw std::runtime_error("the dispatch board could not be read");
    }
}

const DeliveryOrder *cardOf(const DispatchScreenController &board, const QString &customer) {
    for (const DeliveryOrder &card : board.orders())
        if (card.customerName == customer) return &card;
    return nullptr;
}

// Takes the customer's card through its steps from where the board shows it.
QCoro::Task<> walk(Registry &registry, DispatchScreenController &board, QString customer) {
    for (int tap = 0;;) {
        const DeliveryOrder *card = cardOf(board, customer);
        if (!card) throw std::runtime_error("a delivery is not on the board");
        const std::optional<QString> step = nextStep(card->status);
        if (!step) co_return;
        const std::optional<Rider> rider =
            *step == u"assign" ? std::optional(board.riderList().front()) : std::nullopt;
        auto stepping = board.act(card->key(), *step, rider);
        if (co_await stepping) {
            say(u"step %1 %2"_s.arg(customer, *step));
            auto passing = pass(registry);
            co_await passing;
        } else if (++tap >= order_run::tries) {
            throw std::runtime_error(qPrintable(u"a step was not taken: "_s + board.error()));
        }
        auto reading = reload(board);
        co_await reading;
    }
}

} // namespace

QCoro::Task<> dispatchOrders(Registry &registry, int first, int count) {
    DispatchScreenController board(registry);
    auto reading = reload(board);
    co_await reading;
    std::vector<QString> left;
    for (const DeliveryOrder &card : board.orders())
        if (card.customerName && nextStep(card.status)) left.push_back(*card.customerName);
    for (const QString &customer : left) {
        auto walking = walk(registry, board, customer);
        co_await walking;
    }

    HoldService holds(registry);
    const std::shared_ptr<const Menu> menu = registry.read(menuProvider).value();
    for (int d = first; d < first + count; ++d) {
        const QString customer = u"D%1"_s.arg(d);
        Cart cart;
        cart.orderType = u"delivery"_s;
        cart.lines = {*order_run::lineOf(menu, order_run::zinger, 1)};
        cart.customer = CartCustomer{.name = customer,
                                     .phone = u"0700%1"_s.arg(d, 6, 10, QChar(u'0')),
                                     .address = u"%1 Hill Road"_s.arg(d)};
        cart.saleUuid = OfflineSale::newUuid();
        auto placing = tapping([&] { return holds.placeDelivery(cart); });
        co_await placing;
        say(u"placed %1 %2"_s.arg(customer, *cart.saleUuid));
        auto passing = pass(registry);
        co_await passing;
        auto again = reload(board);
        co_await again;
        auto walking = walk(registry, board, customer);
        co_await walking;
    }
}

} // namespace order_driver
