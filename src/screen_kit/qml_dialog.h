#pragma once

// A dialog of the app's QML module over its C++ controller, shown on the window of an item.

#include <QMetaObject>
#include <QObject>
#include <QString>

#include <memory>

class QQuickItem;
class QQuickWindow;

// Builds the popup `file` (a path under src/) on the window of `context`, hands it `controller` as
// its "controller" property and opens it. The popup belongs to the window's content item and the
// controller to the popup, so closing the window destroys both; a closed popup deletes itself.
// Returns the popup. Throws std::invalid_argument when `context` is not shown in a QML window
// (`what` names the dialog in that message) and std::runtime_error when the file does not load.
QObject *showQmlDialog(QQuickItem *context, const QString &file, std::unique_ptr<QObject> controller,
                       const char *what);

// The same for a controller that asks its dialog to close with a closeRequested() signal.
template <typename Controller>
QObject *openQmlDialog(QQuickItem *context, const QString &file, std::unique_ptr<Controller> controller,
                       const char *what) {
    Controller *logic = controller.get();
    QObject *dialog = showQmlDialog(context, file, std::move(controller), what);
    QObject::connect(logic, &Controller::closeRequested, dialog,
                     [dialog] { QMetaObject::invokeMethod(dialog, "close"); });
    return dialog;
}

// The popup (a sheet, a dialog) that `item` belongs to, or none.
QObject *popupOf(const QObject *item);

// The modal popup in front on `window`: of the shown ones, the highest stacked, and of equals the
// last opened. None while no modal popup is shown.
QObject *frontModalPopup(const QQuickWindow &window);

// The active focus of `window` is in a popup other than `popup` (any popup when it is none).
bool focusInOtherPopup(const QQuickWindow &window, const QObject *popup);
