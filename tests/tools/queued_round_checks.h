#pragma once

// What the runs of tables whose rounds queue check at their end: what is wrong with a table's order
// on the service, and the figures of a run.

#include "local_service/service_state.h"
#include "support/order_run.h"

#include <QFile>
#include <QString>
#include <QStringList>

#include <cmath>
#include <functional>
#include <map>
#include <vector>

namespace queued_round_run {

using namespace Qt::StringLiterals;
using Json = nlohmann::ordered_json;

inline double paymentsOf(const Json &order) {
    double paid = 0;
    for (const Json &payment : order.value("payments", Json::array()))
        paid += payment.value("amount", 0.0);
    return paid;
}

// In cents, as the till and the service both round money to them.
inline bool sameMoney(double a, double b) { return std::llround(a * 100) == std::llround(b * 100); }

// The service's orders by the key each was created under; an order without one under "".
inline std::map<QString, std::vector<const local_service::OrderRecord *>>
ordersByKey(const local_service::ServiceState &state) {
    std::map<QString, std::vector<const local_service::OrderRecord *>> byKey;
    for (const local_service::OrderRecord &order : state.orders)
        byKey[order.clientUuid.value_or(QString())].push_back(&order);
    return byKey;
}

// What is wrong with a table's one order: it is not paid, its lines are not what `fits` takes
// (quantities by variant), its payments do not come to its total, or, when the pay sheet took the
// payment online and printed what the service answered (`printedOnline`), that answer told the
// kitchen lines again (nothing is added on the pay sheet in these runs, so a payment has nothing
// new for the kitchen; a payment held here prints the till's own tickets). Empty when all is well.
inline QStringList faultsOf(const local_service::OrderRecord &order,
                            const std::function<bool(const std::map<std::int64_t, std::int64_t> &)> &fits,
                            bool printedOnline) {
    QStringList faults;
    const Json &data = order.data;
    if (data.value("status", std::string()) != "completed")
        faults << u"is %1, not completed"_s.arg(QString::fromStdString(data.value("status", std::string())));
    if (!fits(order_run::linesByVariant(data)))
        faults << u"holds %1"_s.arg(QString::fromStdString(data.value("items", Json::array()).dump()));
    const double total = data.value("total", 0.0);
    if (!sameMoney(paymentsOf(data), total)) faults << u"is paid %1 of %2"_s.arg(paymentsOf(data)).arg(total);
    const Json told = order.kitchenTold.value("complete", Json::array());
    if (printedOnline && told.is_array() && !told.empty())
        faults << u"had its payment print %1 kitchen ticket(s) again"_s.arg(told.size());
    return faults;
}

inline QStringList prefixed(const QString &table, const QStringList &faults) {
    QStringList said;
    for (const QString &fault : faults)
        said << table + u' ' + fault;
    return said;
}

// The machine's load averages, for a run's closing line.
inline QString loadNow() {
    QFile file(u"/proc/loadavg"_s);
    if (!file.open(QIODevice::ReadOnly)) return u"unknown"_s;
    return QString::fromLatin1(file.readLine()).section(u' ', 0, 2);
}

} // namespace queued_round_run
