#pragma once

// Opens one sale of the sales list as a whole page over the window of `context` and completes
// when the cashier goes back from it, with whether an action of the page went through on the
// service (a return, a change of payment, the sale sent to the authority). The page works only on
// the order map it is given and on the service's answers to its own actions: it asks the service
// for nothing when it opens.

#include <QQuickItem>
#include <QString>

#include <qcoro/qcorotask.h>

#include <nlohmann/json.hpp>

// `order` is the sale as the sales list read it; `symbol` the currency symbol of every amount.
QCoro::Task<bool> openOrder(QQuickItem *context, nlohmann::ordered_json order, QString symbol);
