/*
 * Loads the merged order into the cart, then builds one sentence from the order's name, the lines
 * the other till added or took off, and what to do next.
 */
#include "features/holds/changed_elsewhere.h"

#include "domain/cart_controller.h"

#include <QStringList>

using namespace Qt::StringLiterals;

namespace {

// The table number wins over the order number, and an empty text counts as not given.
QString changedOrderName(const Cart &cart) {
    if (cart.tableNumber && !cart.tableNumber->isEmpty()) return u"Table "_s + *cart.tableNumber;
    if (cart.orderNo && !cart.orderNo->isEmpty()) return u"Order "_s + *cart.orderNo;
    return u"This order"_s;
}

// "1 × Cola was added", "2 × Margherita were taken off": what the other till changed.
void sayLines(QStringList &said, const std::vector<CartLine> &lines, bool off) {
    for (const CartLine &line : lines) {
        const bool one = line.quantity() == 1;
        said.append(QString::number(line.quantity()) + u" × "_s + line.product().name +
                    (one ? u" was"_s : u" were"_s) + (off ? u" taken off"_s : u" added"_s));
    }
}

} // namespace

QString takeInTheChange(CartController &carts, const ChangedElsewhere &changed,
                        const std::shared_ptr<const Menu> &menu, SendAgain again) {
    // The load comes first, because the name in the sentence is read from the cart as it stands
    // afterwards.
    carts.loadHeldMerged(changed.order, menu, changed.back.merged);
    const Cart &after = carts.cart();
    QStringList said;
    // Without a menu no lines are listed, and the sentence reads "Table 4 was changed on another
    // till. Check the order and send again."
    if (menu) {
        sayLines(said, carts.linesOf(changed.back.theirsAdded, menu), false);
        sayLines(said, carts.linesOf(changed.back.theirsTaken, menu), true);
    }
    QString sentence = changedOrderName(after) + u" was changed on another till"_s;
    if (!said.isEmpty()) sentence += u": "_s + said.join(u", "_s);
    return sentence + (again == SendAgain::send ? u". Check the order and send again."_s
                                                : u". Check the order and charge again."_s);
}
