#pragma once

// Shows the open-drawer sheet over the window of `context`, with the signed-in cashier's name as
// the drawer's opener; completes when the sheet closes (a drawer opened, carried on with, or the
// sheet dismissed). QML reaches it through the `ShiftSheets` singleton.

#include <QObject>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

QCoro::Task<> openOpenShiftSheet(QQuickItem *context);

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
