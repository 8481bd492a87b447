/*
 * Maps a key press to an intent or a sheet and answers whether the key was used. The answer
 * matters to the caller's event filter: true swallows the key, false lets the focused control have
 * it. Conditions are therefore tested before anything is sent or opened, and state is read from
 * the registry at each press.
 */
#include "features/shell/till_shortcuts.h"

#include "domain/cart_controller.h"
#include "domain/terminal_notifier.h"
#include "features/cart/discount_sheet_controller.h"
#include "features/cart/open_sale_details.h"
#include "features/menu_browser/till_intents.h"
#include "features/shifts/close_shift_sheet.h"
#include "features/shifts/current_shift.h"
#include "features/shifts/open_shift_sheet.h"

#include <QKeyEvent>

namespace {
bool cartHasLines(Registry &registry) { return !registry.read(cartProvider).cart().isEmpty(); }

// The intent goes out only with lines in the cart; on an empty cart nothing is sent and the key
// passes on.
bool sendIntentWithLines(Registry &registry, TillIntent intent) {
    if (!cartHasLines(registry)) return false;
    registry.read(tillIntentsProvider).send(intent);
    return true;
}

bool manageDrawer(Registry &registry, QQuickItem *context) {
    // Both conditions come before the shift is looked at, so F7 stays an ordinary key in shops
    // without drawers or on an unpaired till.
    if (!registry.read(shiftsRequiredProvider).value() || !registry.read(terminalProvider).terminal())
        return false;
    if (registry.read(currentShiftProvider).state()) {
        auto closing = openCloseShiftSheet(context);
        return true;
    }
    auto opening = openOpenShiftSheet(context);
    return true;
}
} // namespace

bool runTillShortcut(const QKeyEvent &event, Registry &registry, QQuickItem *context) {
    const bool enter = event.key() == Qt::Key_Return || event.key() == Qt::Key_Enter;
    if (enter) {
        // Plain Enter belongs to the focused control. Only the Control flag is tested, so
        // Ctrl+Shift+Enter pays as well.
        if (!event.modifiers().testFlag(Qt::ControlModifier)) return false;
        return sendIntentWithLines(registry, TillIntent::pay);
    }
    switch (event.key()) {
    case Qt::Key_F2:
        return sendIntentWithLines(registry, TillIntent::pay);
    case Qt::Key_F3:
        registry.read(tillIntentsProvider).send(TillIntent::focusSearch);
        return true;
    case Qt::Key_F4: {
        if (!cartHasLines(registry)) return false;
        auto opening = openDiscountSheet(context);
        return true;
    }
    case Qt::Key_F6:
        return sendIntentWithLines(registry, TillIntent::hold);
    case Qt::Key_F7:
        return manageDrawer(registry, context);
    case Qt::Key_F9: {
        // Even with an empty cart: the customer's details may come before the first item.
        auto opening = openSaleDetails(context);
        return true;
    }
    default:
        return false;
    }
}
