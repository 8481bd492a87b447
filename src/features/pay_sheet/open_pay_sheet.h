#pragma once

// Opening the pay sheet over the till.

#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class Menu;
class QQuickItem;

// Shows the pay sheet for `menu` (none: the current one) and the cashier's name over the window
// of `context`; completes when the sheet closes. A sale saved or held meanwhile has emptied the
// cart; a sheet closed before that leaves the cart as it was. Where the shop requires a drawer and
// none is open, the open-drawer sheet comes first, and the pay sheet only once a drawer is open.
QCoro::Task<void> openPaySheet(QQuickItem *context, std::shared_ptr<const Menu> menu,
                               std::optional<QString> cashierName);
