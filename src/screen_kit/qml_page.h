#pragma once

// A whole-window page of the app's QML module (a route over the till), shown until the cashier
// goes back from it.

#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

class QQuickItem;

// Builds the page `file` (a path under src/) over the window of `context`, in its QML context, and
// completes when the page has closed or gone with its window; the page is then deleted. When
// `makeController` gives a controller, the page gets it as its "controller" property and owns it;
// it is made only once the page can be shown. A page that cannot be made is logged (`what` names
// it) and the task completes at once.
QCoro::Task<> showQmlPage(QQuickItem *context, QString file, const char *what,
                          std::function<std::unique_ptr<QObject>()> makeController = {});
