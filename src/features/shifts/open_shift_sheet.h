#pragma once

// Shows the open-drawer sheet over the window of `context`, with the signed-in cashier's name as
// the drawer's opener; completes when the sheet closes (a drawer opened, carried on with, or the
// sheet dismissed).

#include <QQuickItem>

#include <qcoro/qcorotask.h>

QCoro::Task<> openOpenShiftSheet(QQuickItem *context);

// Before cash goes into the till: where the shop requires a drawer and none is open here, the
// open-drawer sheet comes first, so the cash lands in a drawer's declaration. True when a drawer
// is open (or none is required) once the sheet has closed; false when it was dismissed without one.
QCoro::Task<bool> drawerReadyOver(QQuickItem *context);
