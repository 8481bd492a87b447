#include "features/holds/changed_elsewhere.h"

#include "domain/cart_controller.h"
#include "features/outbox/offline_kitchen_ticket.h"

#include <QStringList>

using namespace Qt::StringLiterals;

namespace {

// What the cart had added to the order and the order's kitchen does not have yet.
std::vector<CartLine> unsentLinesOf(const Cart &cart) {
    for (const KitchenChange &change : OfflineKitchenTicket::changesFor(cart))
        if (change.kind != u"cancellation") return change.cart.lines;
    return {};
}

QString changedOrderName(const Cart &cart) {
    if (cart.tableNumber && !cart.tableNumber->isEmpty()) return u"Table "_s + *cart.tableNumber;
    if (cart.orderNo && !cart.orderNo->isEmpty()) return u"Order "_s + *cart.orderNo;
    return u"This order"_s;
}

// "1 × Cola was added", "2 × Margherita were taken off": the lines the order gained and lost
// between what this till knew of it and what the service holds now.
QStringList whatChanged(const std::vector<CartLine> &knew, const std::vector<CartLine> &holds) {
    Cart moved;
    moved.lines = holds;
    moved.sentLines = knew;
    QStringList said;
    for (const KitchenChange &change : OfflineKitchenTicket::changesFor(moved)) {
        const bool off = change.kind == u"cancellation";
        for (const CartLine &line : change.cart.lines) {
            const bool one = line.quantity() == 1;
            said.append(QString::number(line.quantity()) + u" × "_s + line.product().name +
                        (one ? u" was"_s : u" were"_s) + (off ? u" taken off"_s : u" added"_s));
        }
    }
    return said;
}

} // namespace

QString takeInTheChange(CartController &carts, const nlohmann::ordered_json &order,
                        const std::shared_ptr<const Menu> &menu, SendAgain again,
                        const nlohmann::ordered_json *knew) {
    Cart before = carts.cart();
    if (knew)
        before.sentLines =
            recallHeld(*knew, {.menu = menu, .current = before, .nextKey = [] { return QString(); }})
                .cart.sentLines;
    carts.loadHeldKeeping(order, menu, unsentLinesOf(before));
    const Cart &after = carts.cart();
    const QStringList said = whatChanged(before.sentLines, after.sentLines);
    QString sentence = changedOrderName(after) + u" was changed on another till"_s;
    if (!said.isEmpty()) sentence += u": "_s + said.join(u", "_s);
    return sentence + (again == SendAgain::send ? u". Check the order and send again."_s
                                                : u". Check the order and charge again."_s);
}
