/*
 * Chooses an order type from the bundle's shop settings and sets it through the cart controller.
 * Both the bundle's change signal and a zero-delay timer, which fires once control is back in the
 * event loop, lead to the same step.
 */
#include "features/cart/cart_defaults.h"

#include "data/models/catalogue_json.h"
#include "domain/bundle_rule.h"

#include <QStringList>
#include <QTimer>

std::optional<QString> branchOrderTypeFor(const Cart &cart, const CachedMenuBundle *bundle) {
    const nlohmann::ordered_json *settings = shopSettingsOf(bundle);
    if (!settings) return std::nullopt;
    QStringList enabled;
    if (const auto types = settings->find("order.enabled_types");
        types != settings->end() && types->is_array())
        for (const auto &type : *types)
            enabled.append(catalogue::textForm(type));
    QString preferred;
    if (const auto type = settings->find("order.default_type"); type != settings->end() && !type->is_null())
        preferred = catalogue::textForm(*type);
    // A type already on offer stays, even when it is not the default.
    if (!cart.isEmpty() || cart.orderId || cart.parkedUuid || enabled.isEmpty() ||
        enabled.contains(cart.orderType))
        return std::nullopt;
    // With takeaway and delivery enabled and dine_in as default, a dine_in cart moves to takeaway.
    return enabled.contains(preferred) ? preferred : enabled.first();
}

CartDefaults::CartDefaults(CartController &cart, BundleHolder &bundle, QObject *parent)
    : QObject(parent), m_cart(cart), m_bundle(bundle) {
    connect(&m_bundle, &BundleHolder::changed, this, [this] {
        // Compares pointers; m_seen keeps its bundle alive, so a new one cannot reuse that address
        // and pass for it.
        if (m_bundle.value() != m_seen) apply();
    });
    // After whoever made it has finished, and never once it is gone.
    QTimer::singleShot(0, this, &CartDefaults::apply);
}

void CartDefaults::apply() {
    m_seen = m_bundle.value();
    if (const auto type = branchOrderTypeFor(m_cart.cart(), m_seen.get())) m_cart.setOrderType(*type);
}
