/*
 * Finds a cart line by its key in the current registry and starts the note or price dialog for it
 * as a coroutine that is not awaited. Each dialog works on its own copy of the line and gets the
 * cart to write to.
 */
#include "features/cart/line_dialogs.h"

#include "core/registry.h"
#include "domain/cart_controller.h"
#include "domain/menu_bundle.h"
#include "features/cart/note_dialog_controller.h"
#include "features/cart/price_dialog_controller.h"

#include <QQuickItem>

#include <algorithm>
#include <optional>

namespace {
// Returns a copy, because a pointer into the cart's lines could dangle once the cart changes under
// an open dialog.
std::optional<CartLine> cartLineWithKey(const CartController &cart, const QString &key) {
    const auto &lines = cart.cart().lines;
    const auto found = std::ranges::find_if(lines, [&](const CartLine &line) { return line.key() == key; });
    if (found == lines.end()) return std::nullopt;
    return *found;
}

// Started and not awaited: the dialog holds what it changes by guarded pointers.
QCoro::Task<> showNoteDialog(QQuickItem *context, CartLine line, CartController &cart) {
    // The line is a by-value parameter, so it lives in the coroutine's frame after openNote() has
    // returned.
    co_await openNoteDialog(context, std::move(line), cart);
}

QCoro::Task<> showPriceDialog(QQuickItem *context, CartLine line, QString symbol, CartController &cart,
                              DerivedValue<PriceOverride> &rights) {
    co_await openPriceDialog(context, std::move(line), std::move(symbol), cart, rights);
}
} // namespace

void LineDialogs::openNote(QQuickItem *context, const QString &key) {
    Registry *registry = Registry::currentOrNull();
    if (!registry || !context || !context->window()) return;
    CartController &cart = registry->read(cartProvider);
    if (auto line = cartLineWithKey(cart, key)) showNoteDialog(context, std::move(*line), cart);
}

void LineDialogs::openPrice(QQuickItem *context, const QString &key) {
    Registry *registry = Registry::currentOrNull();
    if (!registry || !context || !context->window()) return;
    CartController &cart = registry->read(cartProvider);
    const auto line = cartLineWithKey(cart, key);
    if (!line) return;
    const auto menu = registry->read(menuProvider).value();
    // Read once at opening: a menu loaded later does not change the symbol in an open dialog.
    QString symbol = menu ? menu->currencySymbol : QStringLiteral("Rs");
    showPriceDialog(context, *line, std::move(symbol), cart, registry->read(priceOverrideProvider));
}
