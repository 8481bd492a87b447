/*
 * Turns the cart, the price right and the menu's currency symbol into one CartTotalsView and
 * announces it when it differs from the last one. The text functions and cartTotalsOf work from
 * their arguments alone, so a view can be computed without a controller. Once the controller has
 * its sources, follow() connects them to refresh() and runs it for the first view. refresh()
 * rebuilds the whole view each time instead of patching single fields.
 */
#include "features/cart/cart_totals_controller.h"

#include "core/money.h"
#include "domain/cart_controller.h"
#include "domain/menu_bundle.h"
#include "features/outbox/offline_kitchen_ticket.h"

#include <QStringList>

#include <algorithm>

namespace {
// A table number of spaces counts as none: " 12 " gives "Settling Table 12", while "  " gives the
// general text.
QString settlingTextOf(const Cart &cart) {
    const QString table = cart.tableNumber.value_or(QString()).trimmed();
    if (table.isEmpty()) return QStringLiteral("Settling a placed order");
    return QStringLiteral("Settling Table ") + table;
}

// Channel and area show as fixed words because only their ids are looked at here. A staff meal for
// a customer with a blank name reads "Staff meal · Customer".
QString saleDetailsTextOf(const Cart &cart) {
    QStringList parts;
    if (cart.employeeId) parts.append(QStringLiteral("Staff meal"));
    if (cart.channelId) parts.append(QStringLiteral("Channel"));
    if (cart.areaId) parts.append(QStringLiteral("Area"));
    if (cart.customer && cart.customer->isNotEmpty()) {
        const QString name = cart.customer->name.trimmed();
        parts.append(name.isEmpty() ? QStringLiteral("Customer") : name);
    }
    return parts.join(QStringLiteral(" · "));
}

QString discountStripTextOf(const Cart &cart, const QString &symbol) {
    // Tested first, so a cart with both a write-off and a discount shows only the write-off.
    if (cart.isFoc) return QStringLiteral("Written off — ") + cart.focReason.value_or(QString());
    if (!cart.discount || cart.discount->isEmpty()) return {};
    const ManualDiscount &discount = *cart.discount;
    if (discount.isPercent()) return Money::trim(discount.value) + QStringLiteral("% off");
    // The strip shows what the discount takes off the present items total, so it has to be rebuilt
    // whenever the lines change.
    return Money::format(discount.amountOn(cart.itemsTotal()), symbol) + QStringLiteral(" off");
}
} // namespace

QString clearOrderText(const Cart &cart) {
    // Tested before the recalled-order case, so a recalled order whose charge got no answer still
    // gets the warning that it may be paid.
    if (cart.saleOutcomeUnknown)
        return QString::number(cart.itemCount()) +
               QStringLiteral(" item(s) come off the screen. This sale may already be paid: the service did "
                              "not answer when it was charged. The till asks the service again by itself and "
                              "says what became of it.");
    // A recalled order lives on beyond this screen, and another till may have paid it meanwhile:
    // only what clearing does is said of it.
    if (cart.orderId || cart.parkedUuid)
        return QString::number(cart.itemCount()) +
               QStringLiteral(" item(s) come off the screen. The order itself stays as it is: clearing it "
                              "here neither pays it nor cancels it.");
    return QString::number(cart.itemCount()) +
           QStringLiteral(" item(s) come off the screen. Nothing has been paid for.");
}

CartTotalsView cartTotalsOf(const Cart &cart, const PriceOverride &rights, const QString &symbol) {
    const bool settling = cart.orderId.has_value() || cart.parkedUuid.has_value();
    const bool approved = cart.approvalToken.has_value() || cart.focApprovalToken.has_value() ||
                          cart.offlineApproval.has_value();
    // Designated initializers must keep the order in which CartTotalsView declares its fields.
    // leaveText is filled even when leaveAsks is false.
    return {.hasLines = !cart.isEmpty(),
            .goods = cart.itemsTotal(),
            .settling = settling,
            .settlingText = settling ? settlingTextOf(cart) : QString(),
            .detailsText = saleDetailsTextOf(cart),
            .typedPriceNeedsNetwork = !cart.isEmpty() && rights.needsNetwork,
            .stripText = discountStripTextOf(cart, symbol),
            .writtenOff = cart.isFoc,
            .approved = approved,
            .leaveAsks = hasUnsentLines(cart),
            .leaveText = clearOrderText(cart)};
}

CartTotalsController::CartTotalsController(QObject *parent) : QObject(parent) {
    Registry *registry = Registry::currentOrNull();
    // Without a live registry nothing is connected, and the view keeps its defaults: no lines, no
    // texts and "Rs".
    if (!registry || registry->isTornDown()) return;
    m_cart = &registry->read(cartProvider);
    m_rights = &registry->read(priceOverrideProvider);
    m_menu = &registry->read(menuProvider);
    follow();
}

CartTotalsController::CartTotalsController(CartController &cart, DerivedValue<PriceOverride> &rights,
                                           MenuHolder *menu, QObject *parent)
    : QObject(parent), m_cart(&cart), m_rights(&rights), m_menu(menu) {
    follow();
}

void CartTotalsController::follow() {
    connect(m_cart, &CartController::stateChanged, this, &CartTotalsController::refresh);
    connect(m_rights, &DerivedValueBase::changed, this, &CartTotalsController::refresh);
    if (m_menu) connect(m_menu, &MenuHolder::changed, this, &CartTotalsController::refresh);
    // The signals tell only of later changes, so the first view is built here.
    refresh();
}

void CartTotalsController::refresh() {
    // The guarded pointers turn null when a source is destroyed. Without a cart the last view
    // stays; without a menu or a price right, defaults stand in.
    if (!m_cart) return;
    const auto menu = m_menu ? m_menu->value() : nullptr;
    QString symbol = menu ? menu->currencySymbol : QStringLiteral("Rs");
    CartTotalsView next =
        cartTotalsOf(m_cart->cart(), m_rights ? m_rights->value() : PriceOverride{}, symbol);
    // The symbol is compared on its own because it is not a field of the view: with no discount, a
    // new currency leaves the view equal.
    if (next == m_view && symbol == m_symbol) return;
    // Stored before the signal, so slots that read the properties get the new values.
    m_view = std::move(next);
    m_symbol = std::move(symbol);
    emit stateChanged();
}

void CartTotalsController::leave() {
    // m_view is not touched here: the foot follows when the cart reports its change.
    if (m_cart) m_cart->clear();
}
