/*
 * Builds what the cart panel shows from the cart, the order settings, the price permission and the
 * menu. A cart change first settles the selection and then refreshes; a change in the other
 * sources refreshes directly. Edits go to the cart controller and reach the panel again through
 * its signal, while tapping a line touches only the panel's own selection.
 */
#include "features/cart/cart_panel_controller.h"

#include "domain/cart_controller.h"
#include "domain/menu_bundle.h"
#include "features/cart/cart_totals_controller.h"

#include <QVariantMap>

using namespace Qt::StringLiterals;

CartPanelView cartPanelOf(const Cart &cart, const OrderTypes &types, bool tableRequired) {
    CartPanelView view;
    view.itemCount = cart.itemCount();
    view.countText = QString::number(view.itemCount) + (view.itemCount == 1 ? u" ITEM"_s : u" ITEMS"_s);
    view.clearText = clearOrderText(cart);
    view.newOrder = !cart.orderId && !cart.parkedUuid;
    view.orderType = cart.orderType;
    view.types = types.enabled;
    // With only takeaway enabled, a recalled delivery order gets two types and so shows the
    // segments; a new order's unlisted type is not added.
    if (!view.newOrder && !view.types.contains(cart.orderType)) view.types.append(cart.orderType);
    view.segmentsShown = view.types.size() >= 2;
    view.tableRowShown = cart.orderType == u"dine_in" && tableRequired;
    view.tableNumber = cart.tableNumber.value_or(QString());
    // A table number of spaces alone counts as missing, though the view keeps the text as typed.
    view.tableMissing = view.newOrder && cart.orderType == u"dine_in" && view.tableNumber.trimmed().isEmpty();
    return view;
}

std::optional<QString> newLineKey(const QSet<QString> &previous, const Cart &next) {
    std::optional<QString> last;
    // Runs to the end without stopping, so a later new line wins: from {a} to a, b, c the result
    // is c.
    for (const CartLine &line : next.lines)
        if (!previous.contains(line.key())) last = line.key();
    return last;
}

CartPanelController::CartPanelController(QObject *parent)
    : QObject(parent), m_registry(Registry::currentOrNull()) {
    Registry *r = registry();
    if (!r) return;
    connect(&r->read(cartProvider), &CartController::stateChanged, this, &CartPanelController::followCart);
    for (DerivedValueBase *source : std::initializer_list<DerivedValueBase *>{
             &r->read(orderTypesProvider), &r->read(tableRequiredProvider), &r->read(priceOverrideProvider)})
        connect(source, &DerivedValueBase::changed, this, &CartPanelController::refresh);
    connect(&r->read(menuProvider), &MenuHolder::changed, this, &CartPanelController::refresh);
    // The lines already on the cart are not new: nothing starts selected.
    for (const CartLine &line : r->read(cartProvider).cart().lines)
        m_keys.insert(line.key());
    refresh();
}

Registry *CartPanelController::registry() const {
    // The pointer clears itself when the registry is destroyed; the second check covers one that
    // is torn down but still exists. Callers do nothing on null.
    return m_registry && !m_registry->isTornDown() ? m_registry.data() : nullptr;
}

void CartPanelController::followCart() {
    Registry *r = registry();
    if (!r) return;
    const Cart &cart = r->read(cartProvider).cart();
    // Must run before m_keys is rebuilt, or no line would look new. Without a new key the
    // selection stays.
    if (auto key = newLineKey(m_keys, cart)) m_selected = std::move(key);
    // Rebuilt from nothing, so a line that was removed and comes back counts as new and is
    // selected again.
    m_keys.clear();
    for (const CartLine &line : cart.lines)
        m_keys.insert(line.key());
    refresh();
}

void CartPanelController::refresh() {
    Registry *r = registry();
    if (!r) return;
    const Cart &cart = r->read(cartProvider).cart();
    const auto menu = r->read(menuProvider).value();
    m_symbol = menu ? menu->currencySymbol : u"Rs"_s;
    m_priceAllowed = r->read(priceOverrideProvider).value().allowed;
    m_view = cartPanelOf(cart, r->read(orderTypesProvider).value(), r->read(tableRequiredProvider).value());
    std::vector<CartLineCard> cards;
    cards.reserve(cart.lines.size());
    for (auto line = cart.lines.rbegin(); line != cart.lines.rend(); ++line)
        cards.push_back(CartLineCard::of(*line, m_symbol));
    // The rows are replaced before the signal, because hasLines reads them when its bindings are
    // evaluated again.
    m_lines.replace(std::move(cards));
    emit stateChanged();
}

QVariantList CartPanelController::segments() const {
    QVariantList out;
    for (const QString &type : m_view.types)
        out.append(QVariantMap{{u"label"_s, orderTypeLabel(type)}, {u"value"_s, type}});
    return out;
}

void CartPanelController::tapLine(const QString &key) {
    if (m_selected == key)
        m_selected.reset();
    else
        m_selected = key;
    // The cart has not changed, so no refresh will announce the new selection.
    emit stateChanged();
}

void CartPanelController::setQuantity(const QString &key, int quantity) {
    if (Registry *r = registry()) r->read(cartProvider).setQuantity(key, quantity);
}

void CartPanelController::remove(const QString &key) {
    if (Registry *r = registry()) r->read(cartProvider).remove(key);
}

void CartPanelController::setOrderType(const QString &type) {
    // Tests the view of the last refresh, which follows every change the cart signals.
    if (Registry *r = registry(); r && m_view.newOrder) r->read(cartProvider).setOrderType(type);
}

void CartPanelController::setTableNumber(const QString &text) {
    if (Registry *r = registry(); r && m_view.newOrder) r->read(cartProvider).setTableNumber(text);
}

void CartPanelController::clear() {
    if (Registry *r = registry()) r->read(cartProvider).clear();
}
