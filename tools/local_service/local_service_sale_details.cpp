// The lists behind the till's sale-details sheet: the sales channels, the customers who may buy
// on account, and a staff member's meal allowance found by staff code.

#include "local_service/local_service.h"

#include "local_service/service_text.h"

#include <algorithm>

namespace local_service {

namespace {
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
    bool paged = false;
    const int perPage = query.queryItemValue(QStringLiteral("per_page")).toInt(&paged);
    const std::size_t limit = paged && perPage > 0 ? std::size_t(std::min(perPage, 200)) : 50;
    Json data = Json::array();
    for (const Json &customer : m_data.customers) {
        if (data.size() >= limit) break;
        if (creditOnly && !(amountOf(customer, "credit_limit") > 0)) continue;
        data.push_back(customer);
    }
    return {200, {{"data", std::move(data)}}};
}

LocalService::Answer LocalService::lookUpEmployee(Context &context) {
    const QString code =
        context.call.query.queryItemValue(QStringLiteral("code"), QUrl::FullyDecoded).trimmed();
    if (code.isEmpty()) {
        Refusal refusal;
        refusal.add("code", "Type a staff code.");
        return {422, refusal.body()};
    }
    for (const Json &employee : m_data.employees)
        if (textIn(employee, "code").value_or(QString()).compare(code, Qt::CaseInsensitive) == 0)
            return {200, {{"data", employee}}};
    return {404, {{"message", "No staff member has that code."}}};
}

} // namespace local_service
