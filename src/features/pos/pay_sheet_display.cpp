/*
 * Builds the customer's screen for a sale in payment: both public calls feed one show(), which
 * combines cart, menu and quote, remembers the result and hands it on with the brand. Paying
 * should be shown before paid, because the remembered lines stand in for an emptied cart.
 */
#include "features/pos/pay_sheet_display.h"

#include "app/theme/theme_providers.h"
#include "domain/menu.h"
#include "features/display/customer_display.h"

CustomerPayDisplay::CustomerPayDisplay(Registry &registry, std::shared_ptr<const Menu> menu)
    : m_registry(&registry), m_menu(std::move(menu)) {}

void CustomerPayDisplay::showPaying(const Cart &cart, const PayQuote &quote) {
    show(DisplayPhase::paying, cart, quote);
}

void CustomerPayDisplay::showPaid(const Cart &cart, const PayQuote &quote) {
    show(DisplayPhase::paid, cart, quote);
}

void CustomerPayDisplay::show(DisplayPhase phase, const Cart &cart, const PayQuote &quote) {
    if (!m_registry || m_registry->isTornDown() || !m_menu) return;
    DisplayState next = cartState(cart, *m_menu);
    // After the sale the cart is empty: the customer still sees what they paid for.
    if (cart.isEmpty()) next.lines = m_shown.lines;
    next.phase = phase;
    next.total = quote.total;
    // Copied before the move below, which leaves next without reliable contents.
    m_shown = next;
    auto showing =
        m_registry->read(customerDisplayProvider).show(std::move(next), m_registry->read(brandProvider));
}
