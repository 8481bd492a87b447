#pragma once

// How the main action opens the pay sheet: the opener shows the sheet over the window of `context`
// for the cart as it stands and completes when the sheet has closed. It is the till's pay sheet;
// tests put an opener of their own in its place.

#include "core/registry.h"
#include "features/pay_sheet/open_pay_sheet.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class Menu;
class QQuickItem;

using PaySheetOpener = std::function<QCoro::Task<void>(QQuickItem *context, std::shared_ptr<const Menu> menu,
                                                       std::optional<QString> cashierName)>;

inline const StateProvider<PaySheetOpener> paySheetOpenerProvider{"paySheetOpener",
                                                                  PaySheetOpener{&openPaySheet}};
