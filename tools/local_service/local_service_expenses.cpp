// What the expenses screens read and change besides recording one: the company's expense heads,
// the places money is paid out from, the list of expenses and the void.

#include "local_service/local_service.h"

#include "local_service/list_page.h"
#include "local_service/service_text.h"

#include <algorithm>

namespace local_service {

namespace {

// The places an expense may be paid out from, in the order the service offers them.
const Json &paidFromPlaces() {
    static const Json places = Json::array({{{"value", "till"}, {"label", "Till"}},
                                            {{"value", "safe"}, {"label", "Back safe"}},
                                            {{"value", "bank"}, {"label", "Bank account"}}});
    return places;
}

Json placeLabel(const Json &value) {
    for (const Json &place : paidFromPlaces())
        if (place["value"] == value) return place["label"];
    return Json(nullptr);
}

// The business day an expense belongs to: the day of its time taken, else of its recording.
QString dayOf(const Json &data) {
    for (const char *key : {"rung_at", "created_at"}) {
        const Json &value = data.value(key, Json());
        if (!value.is_string()) continue;
        const QDateTime at = utcFrom(QString::fromStdString(value.get<std::string>()));
        if (at.isValid()) return at.toLocalTime().date().toString(Qt::ISODate);
    }
    return {};
}

} // namespace

Json LocalService::expenseHeads() const {
    const Json &heads = m_data.menu.value("expense_categories", Json::array());
    return heads.is_array() ? heads : Json::array();
}

Json LocalService::listedExpense(const KeptRecord &expense) const {
    Json row = expense.data;
    row["paid_from_label"] = placeLabel(row.value("paid_from", Json()));
    row["category"] = nullptr;
    for (const Json &head : expenseHeads())
        if (head.value("id", Json()) == row.value("expense_category_id", Json()))
            row["category"] = head["name"];
    const bool voided = !row.value("voided_at", Json()).is_null();
    row["voided_at"] = row.value("voided_at", Json());
    row["may_void"] = !voided;
    return row;
}

LocalService::Answer LocalService::expenseCategories(Context &) { return {200, {{"data", expenseHeads()}}}; }

LocalService::Answer LocalService::expenseOptions(Context &) {
    return {200, {{"data", {{"paid_from", paidFromPlaces()}}}}};
}

LocalService::Answer LocalService::listExpenses(Context &context) {
    const QUrlQuery &query = context.call.query;
    bool byDrawer = false;
    const std::int64_t shiftId = query.queryItemValue(QStringLiteral("shift_id")).toLongLong(&byDrawer);
    const QString from = query.queryItemValue(QStringLiteral("from"));
    const QString to = query.queryItemValue(QStringLiteral("to"));
    Json data = Json::array();
    // Newest first, as the service lists them.
    for (auto kept = m_state.expenses.rbegin(); kept != m_state.expenses.rend(); ++kept) {
        if (byDrawer && kept->shiftId != shiftId) continue;
        const QString day = dayOf(kept->data);
        if (!from.isEmpty() && day < from) continue;
        if (!to.isEmpty() && day > to) continue;
        data.push_back(listedExpense(*kept));
    }
    // Without "per_page" the whole list is one page.
    const auto everything = std::max<std::int64_t>(1, std::int64_t(data.size()));
    return {200, pagedAnswer(data, pagingOf(query, everything, std::max<std::int64_t>(everything, 200)),
                             context.call.path, query)};
}

LocalService::Answer LocalService::voidExpense(Context &context) {
    KeptRecord *expense = nullptr;
    for (KeptRecord &kept : m_state.expenses)
        if (kept.id == context.pathId) expense = &kept;
    if (!expense) return {404, {{"message", "This expense is not known to the service."}}};
    const std::optional<QString> reason = textIn(context.call.body, "reason");
    if (!reason || reason->trimmed().isEmpty()) {
        Refusal refusal;
        refusal.add("reason", "Say why this expense is voided.");
        return {422, refusal.body()};
    }
    if (!expense->data.value("voided_at", Json()).is_null())
        return {422, {{"message", "This expense has been voided already."}}};
    expense->data["voided_at"] = text(isoText(now()));
    expense->data["void_reason"] = text(reason->trimmed());
    refreshFigures(expense->shiftId);
    persist();
    return {200, {{"data", listedExpense(*expense)}}};
}

} // namespace local_service
