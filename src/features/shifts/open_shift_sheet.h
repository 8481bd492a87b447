#pragma once

// Shows the open-drawer sheet over the window of `context`, with the signed-in cashier's name as
// the drawer's opener; completes when the sheet closes (a drawer opened, carried on with, or the
// sheet dismissed). QML reaches it through the `ShiftSheets` singleton.

#include <QObject>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

QCoro::Task<> openOpenShiftSheet(QQuickItem *context);

// Before cash goes into the till: where the shop requires a drawer and none is open here, the
// open-drawer sheet comes first, so the cash lands in a drawer's declaration. True when a drawer
// is open (or none is required) once the sheet has closed; false when it was dismissed without one.
QCoro::Task<bool> drawerReadyOver(QQuickItem *context);

class ShiftSheets : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;

    // Started and not awaited; the sheet closes itself.
    Q_INVOKABLE void openOpenShiftSheet(QQuickItem *context);
    Q_INVOKABLE void openCloseShiftSheet(QQuickItem *context);
};
