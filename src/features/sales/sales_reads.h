#pragma once

// The sales screen's reads of the service: this till's orders of a day or of a drawer, and a
// drawer's figures. Every answer is kept in the read cache under its own key; when the service
// cannot be reached (offline, failing, session refused) the copy of that very key stands in, with
// the time it was kept. A copy of another day, drawer or till never does.

#include "core/api_failure.h"
#include "core/date_time.h"
#include "core/registry.h"
#include "core/tavrilo_api.h"
#include "features/sales/sales_texts.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <vector>

// An answer of the service that is not the list it should be ("data" that is not a list).
class SalesAnswerError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One list read: the orders (from the service, or a copy with its time), or the failure.
struct SalesRead {
    std::optional<UtcTime> copyFrom{};
    std::optional<ApiFailure> failure{};
    std::optional<std::vector<SalesJson>> orders{};
};

// A drawer's figures and, when they are a copy, its time; no figures when none could be had.
struct SalesFigures {
    std::optional<SalesJson> figures{};
    std::optional<UtcTime> copiedAt{};
};

// The sentence for a day that could not be read and has no copy.
inline const QString salesNoConnectionProblem = QStringLiteral(
    "This till has not read this day's sales from the server yet, and there is no connection to "
    "read them now. Anything rung here and still waiting to go up is under Held sales.");
// The sentence for a day whose answer could not be read.
inline const QString salesUnreadableProblem =
    QStringLiteral("The server's answer for this day's sales could not be read. Try again in a moment.");

// The day's query: "status", "terminal_id" when known, "business_date" when a day is picked,
// "per_page".
ApiQuery salesDayQuery(std::optional<std::int64_t> terminalId, const std::optional<QString> &day);
ApiQuery salesShiftQuery(std::optional<std::int64_t> terminalId, std::int64_t shiftId);
// "sales:<terminal id or 0>:<day or latest>".
QString salesDayKey(std::optional<std::int64_t> terminalId, const std::optional<QString> &day);
QString salesShiftKey(std::int64_t shiftId);
QString salesDeclarationKey(std::int64_t shiftId);

// GET "orders" with the query, on the services of `registry`. Throws SalesAnswerError for an
// answer whose "data" is not a list; errors other than an ApiFailure pass on. Once the registry's
// generation is taken down it answers an empty record and touches nothing more.
QCoro::Task<SalesRead> readSalesOrders(Registry &registry, QString key, ApiQuery query);
// GET "shifts/<id>/declaration"'s "figures", likewise.
QCoro::Task<SalesFigures> readSalesDeclaration(Registry &registry, std::int64_t shiftId);
