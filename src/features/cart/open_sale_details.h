#pragma once

// The one way into the sale-details sheet: the totals' sale-details bar and the F9 key call it.

#include <QQuickItem>

#include <qcoro/qcorotask.h>

// Shows the sheet over the window of `context` for the registry's cart and completes when it has
// closed; whatever was chosen is already in the cart.
QCoro::Task<> openSaleDetails(QQuickItem *context);
