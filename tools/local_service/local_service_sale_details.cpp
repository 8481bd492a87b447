// The lists behind the till's sale-details sheet: the sales channels, the customers who may buy
// on account, and a staff member's meal allowance found by staff code.

#include "local_service/local_service.h"

#include "local_service/list_page.h"
#include "local_service/service_text.h"

#include <algorithm>

namespace local_service {

namespace {
// Reads three lists of m_data and changes none of them. Channels and customers are filtered by a
// query switch that counts as on only when it is exactly "1"; the employee lookup gives one entry
// or a 404. A flag that is missing or not a boolean reads as false, so such a channel is left out
// of the active ones.
bool flagged(const Json &entry, const char *key) {
    const auto found = entry.find(key);
    return found != entry.end() && found->is_boolean() && found->get<bool>();
}

double amountOf(const Json &entry, const char *key) { return numberIn(entry, key).value_or(0); }
} // namespace

LocalService::Answer LocalService::channels(Context &context) {
    const bool activeOnly = context.call.query.queryItemValue(QStringLiteral("active_only")) == u"1";
    Json data = Json::array();
    for (const Json &channel : m_data.channels) {
        if (activeOnly && !flagged(channel, "is_active")) continue;
        data.push_back(channel);
    }
    return {200, {{"data", std::move(data)}}};
}

LocalService::Answer LocalService::customers(Context &context) {
    const QUrlQuery &query = context.call.query;
    const bool creditOnly = query.queryItemValue(QStringLiteral("credit_only")) == u"1";
    Json listed = Json::array();
    // A customer without a numeric credit_limit counts as 0 and is left out when only credit
    // customers are asked for. Filtering comes before paging, so pages are cut from the matching
    // customers.
    for (const Json &customer : m_data.customers)
        if (!creditOnly || amountOf(customer, "credit_limit") > 0) listed.push_back(customer);
    return {200, pagedAnswer(listed, pagingOf(query, 50, 200), context.call.path, query)};
}

LocalService::Answer LocalService::lookUpEmployee(Context &context) {
    const QString code =
        context.call.query.queryItemValue(QStringLiteral("code"), QUrl::FullyDecoded).trimmed();
    // An empty code must stop here: employees without a code compare as empty text below, and the
    // first of them would match.
    if (code.isEmpty()) {
        Refusal refusal;
        refusal.add("code", "Type a staff code.");
        return {422, refusal.body()};
    }
    // Upper and lower case are the same, and the first match in the list wins.
    for (const Json &employee : m_data.employees)
        if (textIn(employee, "code").value_or(QString()).compare(code, Qt::CaseInsensitive) == 0)
            return {200, {{"data", employee}}};
    return {404, {{"message", "No staff member has that code."}}};
}

} // namespace local_service
