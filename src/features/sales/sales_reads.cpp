/*
 * Fetches orders and drawer figures from the service, and keeps each good answer in the offline
 * store under a key built from what was asked. When a request fails in a way that allows it, the
 * copy under the same key is returned instead, with its time. Query and key therefore belong
 * together: a caller passes both for the same day or drawer. Both reads check after the service
 * answers that the registry is still up before they touch its providers again.
 */
#include "features/sales/sales_reads.h"

#include "data/db/offline_store.h"

#include <QLoggingCategory>

#include <exception>

Q_LOGGING_CATEGORY(lcSalesReads, "tavrilo.sales.reads")

namespace {

// The order maps of a list; anything else in it is left out.
std::vector<SalesJson> ordersOf(const SalesJson &list) {
    std::vector<SalesJson> orders;
    // A value that is not a list gives no orders. From [{"id": 1}, null, 7] only the first entry
    // is kept.
    if (!list.is_array()) return orders;
    for (const SalesJson &order : list)
        if (order.is_object()) orders.push_back(order);
    return orders;
}

QString terminalText(std::optional<std::int64_t> terminalId) {
    // An unknown till is written as 0, so its copies have a key of their own.
    return QString::number(terminalId.value_or(0));
}

} // namespace

// No page number is sent and no further page is asked for, so the one answer is all the caller
// gets.
ApiQuery salesDayQuery(std::optional<std::int64_t> terminalId, const std::optional<QString> &day) {
    ApiQuery query{{QStringLiteral("status"), QStringLiteral("completed,voided")}};
    if (terminalId) query.append({QStringLiteral("terminal_id"), QString::number(*terminalId)});
    if (day) query.append({QStringLiteral("business_date"), *day});
    query.append({QStringLiteral("per_page"), QStringLiteral("200")});
    return query;
}

ApiQuery salesShiftQuery(std::optional<std::int64_t> terminalId, std::int64_t shiftId) {
    ApiQuery query{{QStringLiteral("status"), QStringLiteral("completed,voided")}};
    if (terminalId) query.append({QStringLiteral("terminal_id"), QString::number(*terminalId)});
    query.append({QStringLiteral("shift_id"), QString::number(shiftId)});
    query.append({QStringLiteral("per_page"), QStringLiteral("200")});
    return query;
}

QString salesDayKey(std::optional<std::int64_t> terminalId, const std::optional<QString> &day) {
    return QStringLiteral("sales:") + terminalText(terminalId) + u':' +
           day.value_or(QStringLiteral("latest"));
}

QString salesShiftKey(std::int64_t shiftId) {
    return QStringLiteral("sales:shift:") + QString::number(shiftId);
}

QString salesDeclarationKey(std::int64_t shiftId) {
    return QStringLiteral("declaration:") + QString::number(shiftId);
}

namespace {

// Key and value are taken by value, since the coroutine must own them while the write is
// suspended.
QCoro::Task<> remember(OfflineStore &store, QString key, SalesJson value) {
    try {
        auto writing = store.rememberRead(key, std::move(value));
        co_await writing;
    } catch (const std::exception &error) {
        // The answer still shows; only a later offline read misses it.
        qCWarning(lcSalesReads) << "a read could not be kept under" << key << ":" << error.what();
    }
}

} // namespace

// The failure is carried out of the catch block in an optional because C++ does not allow co_await
// inside a handler, and looking up the copy needs one.
QCoro::Task<SalesRead> readSalesOrders(Registry &registry, QString key, ApiQuery query) {
    const GenerationGuard alive(registry);
    std::optional<ApiFailure> failure;
    try {
        auto asking = registry.read(apiProvider).getObject(QStringLiteral("orders"), query);
        const SalesJson answer = co_await asking;
        if (!alive) co_return SalesRead{};
        const auto data = answer.find("data");
        if (data != answer.end() && !data->is_array())
            throw SalesAnswerError("the orders answer's \"data\" is not a list");
        // An answer without "data" counts as an empty list, not as an error, and is kept like one.
        std::vector<SalesJson> orders = data == answer.end() ? std::vector<SalesJson>{} : ordersOf(*data);
        auto keeping = remember(registry.read(offlineStoreProvider), key, SalesJson(orders));
        co_await keeping;
        co_return SalesRead{.orders = std::move(orders)};
    } catch (const ApiFailure &caught) {
        failure.emplace(caught);
    }
    if (!alive) co_return SalesRead{};
    if (failure->mayFallBackOffline()) {
        try {
            auto looking = registry.read(offlineStoreProvider).lastRead(key);
            const std::optional<StoredRead> copy = co_await looking;
            if (copy)
                co_return SalesRead{.copyFrom = copy->fetchedAt.instant(), .orders = ordersOf(copy->payload)};
        } catch (const std::exception &error) {
            qCWarning(lcSalesReads) << "the copy under" << key << "could not be read:" << error.what();
        }
    }
    // Reached when the failure allows no copy, when none is kept, or when looking it up failed;
    // the caller gets the service's failure in each case.
    co_return SalesRead{.failure = std::move(failure)};
}

QCoro::Task<SalesFigures> readSalesDeclaration(Registry &registry, std::int64_t shiftId) {
    const GenerationGuard alive(registry);
    const QString key = salesDeclarationKey(shiftId);
    std::optional<ApiFailure> failure;
    try {
        auto asking = registry.read(apiProvider).get(QStringLiteral("shifts/%1/declaration").arg(shiftId));
        const SalesJson answer = co_await asking;
        const auto figures = answer.find("figures");
        // An answer without a "figures" object ends here with no figures: it is not a failed
        // request, so no copy stands in.
        if (!alive || figures == answer.end() || !figures->is_object()) co_return SalesFigures{};
        auto keeping = remember(registry.read(offlineStoreProvider), key, *figures);
        co_await keeping;
        co_return SalesFigures{.figures = *figures};
    } catch (const ApiFailure &caught) {
        failure.emplace(caught);
    }
    if (!alive || !failure->mayFallBackOffline()) co_return SalesFigures{};
    auto looking = registry.read(offlineStoreProvider).lastRead(key);
    // An exception from the store is not caught here and goes to the caller.
    const std::optional<StoredRead> copy = co_await looking;
    if (!copy || !copy->payload.is_object()) co_return SalesFigures{};
    co_return SalesFigures{.figures = copy->payload, .copiedAt = copy->fetchedAt.instant()};
}
