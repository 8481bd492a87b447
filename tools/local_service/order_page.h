#pragma once

// The printed page of one order as the service renders it: the sale's receipt, or the pre-payment
// bill of an open order. Both list every line with its amount, its modifiers, halves and deal picks,
// then the discount, delivery, taxes and total; a receipt adds how it was paid, the cash handed over
// and the change.

#include "local_service/demo_data.h"

#include <QByteArray>
#include <QString>

namespace local_service {

struct OrderPage {
    QString companyName;
    QString branchName;
    int width = 48; // characters a line
    bool bill = false;
    bool cut = true;
};

// `order` as the service lists it; a deal's fixed items are named from `menu`.
QByteArray orderPageBytes(const Json &menu, const Json &order, const OrderPage &page);

} // namespace local_service
