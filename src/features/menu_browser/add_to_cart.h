#pragma once

// The one way a tapped or scanned product becomes a cart line: added at once when there is
// nothing to choose (its variant known, no modifier group offered on it, no deal item to answer,
// no product to pair it with as a second half), else through the options sheet, which adds the
// line itself when the cashier taps "Add". A product without a variant has no price to sell at:
// it is refused with a warning and no sheet opens.

#include "core/registry.h"
#include "domain/menu.h"

#include <QQuickItem>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class CartController;
class MenuHolder;
class OptionsSheetController;

enum class AddRoute { added, sheet, refused };

inline const QString noPriceMessage = QStringLiteral("This item has no price on this till yet.");

// Adds the product at once when nothing is to be chosen; otherwise changes nothing and answers
// whether the sheet should open, or that the product cannot be sold (it has no variant). `menu`
// may be null while none is loaded: a product then has no half partners.
AddRoute addDirectly(CartController &cart, const std::shared_ptr<const Menu> &menu,
                     const std::shared_ptr<const Product> &product, const std::optional<Variant> &variant);

// `addDirectly` on the registry's cart and menu; opens the options sheet over the window of
// `context` when it asks for it. Completes with true once a line was added, with false when the
// sheet was closed without adding or the product was refused (which also shows the warning).
QCoro::Task<bool> addToCart(QQuickItem *context, Registry &registry, std::shared_ptr<const Product> product,
                            std::optional<Variant> variant = std::nullopt);

// Shows the sheet of `controller` over the window of `context` and completes when it closes:
// true when it added the line. The sheet holds the controller from then on. A new menu of
// `menu`, when given, reaches the sheet while it is open.
QCoro::Task<bool> showOptionsSheet(QQuickItem *context, OptionsSheetController *controller,
                                   MenuHolder *menu = nullptr);
