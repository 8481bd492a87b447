#pragma once

// Shows the close-drawer sheet over the window of `context`; completes when the sheet closes
// (after the close and its "Done", or dismissed at any time).

#include <QQuickItem>

#include <qcoro/qcorotask.h>

QCoro::Task<> openCloseShiftSheet(QQuickItem *context);
