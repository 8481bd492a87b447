#pragma once

// Keeps an empty new cart on an order type the branch offers: while it lives, every new menu bundle
// (and, once, the one at hand just after it is made) moves such a cart to the shop's default type,
// or to the first type offered when the default is not among them. A cart with lines, or a recalled
// order, keeps its type.

#include "core/registry.h"
#include "domain/cart_controller.h"
#include "domain/menu_bundle.h"

#include <QObject>
#include <QString>

#include <memory>
#include <optional>

// The type to move the cart to under the bundle's "order.enabled_types" and "order.default_type";
// none to leave it as it is.
std::optional<QString> branchOrderTypeFor(const Cart &cart, const CachedMenuBundle *bundle);

class CartDefaults : public QObject {
    Q_OBJECT
public:
    // Both outlive it.
    CartDefaults(CartController &cart, BundleHolder &bundle, QObject *parent = nullptr);

private:
    void apply();

    CartController &m_cart;
    BundleHolder &m_bundle;
    // The bundle last applied, so a fetch that only starts or fails applies nothing again.
    std::shared_ptr<const CachedMenuBundle> m_seen;
};

inline const Provider<CartDefaults> cartDefaultsProvider{
    "cartDefaults",
    [](Registry &r) { return std::make_unique<CartDefaults>(r.read(cartProvider), r.read(bundleProvider)); }};
