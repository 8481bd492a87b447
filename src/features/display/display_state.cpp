#include "features/display/display_state.h"

#include "core/money.h"
#include "domain/cart.h"
#include "domain/cart_line_card.h"
#include "domain/menu.h"

namespace {
DisplayLine displayLineOf(const CartLine &line) {
    DisplayLine shown{.title = line.title(),
                      .quantity = line.quantity(),
                      .total = Money::round(line.unitPrice() * double(line.quantity()))};
    shown.answers = line.halfLabels();
    for (const Modifier &modifier : line.modifiers())
        shown.answers.append(modifier.displayName());
    for (const DealPick &pick : line.dealPicks())
        shown.answers.append(dealPickText(pick));
    return shown;
}
} // namespace

DisplayState cartState(const Cart &cart, const Menu &menu) {
    DisplayState state{.companyName = menu.companyName, .currencySymbol = menu.currencySymbol};
    if (cart.isEmpty()) return state;
    state.phase = DisplayPhase::cart;
    state.lines.reserve(cart.lines.size());
    for (const CartLine &line : cart.lines)
        state.lines.push_back(displayLineOf(line));
    state.total = cart.itemsTotal();
    return state;
}
