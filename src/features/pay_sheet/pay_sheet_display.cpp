/*
 * Turns each quote and the finished sale into one customer display state and sends it, remembering
 * the last state sent so that a paid view built from an emptied cart can reuse its lines.
 */
#include "features/pay_sheet/pay_sheet_display.h"

#include "domain/menu.h"
#include "features/display/customer_display.h"
#include "screen_kit/theme/theme_providers.h"

CustomerPayDisplay::CustomerPayDisplay(Registry &registry, std::shared_ptr<const Menu> menu)
    : m_registry(&registry), m_menu(std::move(menu)) {}

void CustomerPayDisplay::showPaying(const Cart &cart, const Quote &quote) {
    show(stateOf(DisplayPhase::paying, cart, quote));
}

void CustomerPayDisplay::showPaid(const Cart &cart, const Quote &quote, const PaidSale &sale) {
    DisplayState next = stateOf(DisplayPhase::paid, cart, quote);
    next.paid = sale.received;
    next.change = sale.change;
    // An empty method leaves whatever `stateOf` put there.
    if (!sale.method.isEmpty()) next.method = sale.method;
    next.orderNo = sale.orderNo;
    show(std::move(next));
}

DisplayState CustomerPayDisplay::stateOf(DisplayPhase phase, const Cart &cart, const Quote &quote) const {
    DisplayState next = m_menu ? cartState(cart, *m_menu) : DisplayState{};
    // After the sale the cart is empty: the customer still sees what they paid for.
    if (cart.isEmpty()) next.lines = m_shown.lines;
    next.phase = phase;
    // The amounts come from the quote, so they hold even when the cart is already empty.
    next.itemsTotal = quote.itemsTotal;
    next.discount = quote.discountAmount;
    next.tax = quote.taxTotal;
    next.total = quote.total;
    return next;
}

void CustomerPayDisplay::show(DisplayState next) {
    // Returning here also leaves `m_shown` as it was.
    if (!m_registry || m_registry->isTornDown() || !m_menu) return;
    // Copied before the move below empties `next`; a later call with an empty cart takes its lines
    // from here.
    m_shown = next;
    // The sender completes on its own; the sheet never waits for a display.
    auto showing =
        m_registry->read(customerDisplayProvider).show(std::move(next), m_registry->read(brandProvider));
}
