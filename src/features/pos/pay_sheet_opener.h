#pragma once

// How the main action opens the pay sheet: the opener shows the sheet over the window of `context`
// for the cart as it stands and completes when the sheet has closed. The pay sheet's screen sets it
// when the till starts; until then it is empty and a tap on "Pay" opens nothing.

#include "app/registry.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class Menu;
class QQuickItem;

using PaySheetOpener = std::function<QCoro::Task<void>(QQuickItem *context, std::shared_ptr<const Menu> menu,
                                                       std::optional<QString> cashierName)>;

inline const StateProvider<PaySheetOpener> paySheetOpenerProvider{"paySheetOpener", PaySheetOpener{}};
