/*
 * Builds a display state from the cart and the menu and passes it on for showing. The constructor
 * subscribes to the cart, the menu and the brand, then calls `mirror` once; `mirror` reads all
 * three afresh, so it does not matter which of them changed.
 */
#include "features/display/customer_display_bridge.h"

#include "domain/cart_controller.h"
#include "domain/menu_bundle.h"
#include "features/display/customer_display.h"

CustomerDisplayBridge::CustomerDisplayBridge(QObject *parent)
    : QObject(parent), m_registry(Registry::currentOrNull()) {
    if (!m_registry || m_registry->isTornDown()) return;
    connect(&m_registry->read(cartProvider), &CartController::stateChanged, this,
            &CustomerDisplayBridge::mirror);
    connect(&m_registry->read(menuProvider), &MenuHolder::changed, this, &CustomerDisplayBridge::mirror);
    m_registry->listen(brandProvider, this, [this](const Brand &) { mirror(); });
    mirror();
}

void CustomerDisplayBridge::mirror() {
    if (!m_registry || m_registry->isTornDown()) return;
    const auto menu = m_registry->read(menuProvider).value();
    // Without a menu there is no shop name or currency symbol to send; the menu's own change calls
    // `mirror` again.
    if (!menu) return;
    const DisplayState state = cartState(m_registry->read(cartProvider).cart(), *menu);
    // The sender completes on its own; nothing here waits for a display.
    auto showing = m_registry->read(customerDisplayProvider).show(state, m_registry->read(brandProvider));
}
