// This till's sales and drawers as the sales screen reads them: the paid and voided orders of a
// business day or of a drawer, the till's drawers, and a drawer's figures as they stand.

#include "local_service/local_service.h"

#include "local_service/list_page.h"
#include "local_service/service_text.h"

#include <QStringList>

#include <algorithm>

namespace local_service {

namespace {

// "2024-03-05", the day of a stored time on this machine's calendar; empty when unreadable.
std::string localDayOf(const Json &time) {
    if (!time.is_string()) return {};
    const QDateTime at = utcFrom(QString::fromStdString(time.get<std::string>()));
    return at.isValid() ? text(at.toLocalTime().date().toString(Qt::ISODate)) : std::string();
}

std::optional<std::int64_t> wholeQuery(const QUrlQuery &query, const char *key) {
    const QString value = query.queryItemValue(QString::fromLatin1(key));
    bool ok = false;
    const qlonglong number = value.toLongLong(&ok);
    return ok ? std::optional<std::int64_t>(number) : std::nullopt;
}

} // namespace

Json LocalService::listedOrder(const OrderRecord &order) const {
    Json data = order.data;
    if (!data.contains("business_date")) {
        const Json &at = data.contains("completed_at") ? data["completed_at"] : data["created_at"];
        data["business_date"] = localDayOf(at);
    }
    data["shift"] = nullptr;
    for (const ShiftRecord &shift : m_state.shifts)
        if (order.shiftId == shift.id)
            data["shift"] = {{"id", shift.id},
                             {"opened_at", text(shift.openedAt)},
                             {"opened_by", shift.openedBy ? Json(text(*shift.openedBy)) : Json(nullptr)},
                             {"is_open", shift.open}};
    markOrderActions(data);
    return data;
}

LocalService::Answer LocalService::listOrders(Context &context) {
    const QUrlQuery &query = context.call.query;
    // The till sends the list's commas percent-encoded, which only a full decoding turns back.
    const QStringList statuses = query.queryItemValue(QStringLiteral("status"), QUrl::FullyDecoded)
                                     .split(QLatin1Char(','), Qt::SkipEmptyParts);
    const auto terminalId = wholeQuery(query, "terminal_id");
    const auto shiftId = wholeQuery(query, "shift_id");
    const QString day = query.queryItemValue(QStringLiteral("business_date"));
    const ListPaging paging = pagingOf(query, 50, 200);

    Json listed = Json::array();
    // Newest first, as the service lists them.
    for (auto order = m_state.orders.rbegin(); order != m_state.orders.rend(); ++order) {
        // A sale is this till's when this till took its money, wherever it was placed.
        if (terminalId && order->salesTill() != *terminalId) continue;
        if (shiftId && order->shiftId != *shiftId) continue;
        Json shown = listedOrder(*order);
        if (!statuses.isEmpty() &&
            !statuses.contains(QString::fromStdString(shown.value("status", std::string()))))
            continue;
        if (!day.isEmpty() && shown.value("business_date", std::string()) != text(day)) continue;
        listed.push_back(std::move(shown));
    }
    return {200, pagedAnswer(listed, paging, context.call.path, query)};
}

LocalService::Answer LocalService::listShifts(Context &context) {
    Json data = Json::array();
    for (auto shift = m_state.shifts.rbegin(); shift != m_state.shifts.rend(); ++shift)
        if (shift->terminalId == context.terminal->id) data.push_back(shiftJson(*shift));
    return {200, {{"data", std::move(data)}}};
}

LocalService::Answer LocalService::shiftDeclaration(Context &context) {
    for (const ShiftRecord &shift : m_state.shifts) {
        if (shift.id != context.pathId || shift.terminalId != context.terminal->id) continue;
        if (shift.totals.is_object()) return {200, {{"figures", shift.totals}}};
        return {200, {{"figures", totalsOf(shift, context.terminal->name, QString())}}};
    }
    return {404, {{"message", "This drawer is not known to the service."}}};
}

} // namespace local_service
