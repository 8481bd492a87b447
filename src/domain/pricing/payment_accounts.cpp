/*
 * Reads payment accounts out of the bundle's JSON and answers lookups on the resulting list by
 * method or by id. Each search is linear and follows bundle order, so that order settles ties. The
 * lookups return copies, which stay valid after the list changes.
 */
#include "domain/pricing/payment_accounts.h"

#include "core/json_values.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <string>

using namespace Qt::StringLiterals;
using Json = nlohmann::ordered_json;

namespace {
std::optional<QString> textAt(const Json &entry, const char *key) {
    const auto it = entry.find(key);
    if (it == entry.end() || !it->is_string()) return std::nullopt;
    return QString::fromStdString(it->get_ref<const std::string &>());
}
} // namespace

// Skips a bad entry on its own, so one broken account does not hide the rest.
std::vector<PaymentAccountOption> PaymentAccountOption::fromBundle(const Json *data) {
    std::vector<PaymentAccountOption> options;
    if (!data || !data->is_object()) return options;
    const auto list = data->find("payment_accounts");
    if (list == data->end() || !list->is_array()) return options;
    for (const Json &entry : *list) {
        if (!entry.is_object()) continue;
        const auto id = entry.find("id");
        const std::optional<QString> name = textAt(entry, "name");
        const std::optional<std::int64_t> number =
            id == entry.end() ? std::nullopt : json_values::wholeId(*id);
        if (!number || !name) continue;
        const auto isDefault = entry.find("is_default");
        // The fallback is for a missing or non-text value only: an empty "method" is kept as empty
        // and does not fall through to "kind".
        options.push_back(
            {.id = *number,
             .name = *name,
             .method = textAt(entry, "method").value_or(textAt(entry, "kind").value_or(u"wallet"_s)),
             .isDefault = isDefault != entry.end() && isDefault->is_boolean() && isDefault->get<bool>()});
    }
    return options;
}

std::vector<PaymentAccountOption> PaymentAccountList::ofMethod(const QString &method) const {
    std::vector<PaymentAccountOption> out;
    std::ranges::copy_if(accounts, std::back_inserter(out),
                         [&](const PaymentAccountOption &o) { return o.method == method; });
    return out;
}

std::optional<PaymentAccountOption> PaymentAccountList::defaultFor(const QString &method) const {
    const std::vector<PaymentAccountOption> of = ofMethod(method);
    if (of.empty()) return std::nullopt;
    // When several accounts of the method are marked default, the first in bundle order wins.
    const auto marked = std::ranges::find_if(of, &PaymentAccountOption::isDefault);
    return marked != of.end() ? *marked : of.front();
}

std::optional<PaymentAccountOption> PaymentAccountList::byId(std::optional<std::int64_t> id) const {
    if (!id) return std::nullopt;
    // With a duplicate id, the first account is returned.
    const auto found = std::ranges::find(accounts, *id, &PaymentAccountOption::id);
    if (found == accounts.end()) return std::nullopt;
    return *found;
}

bool PaymentAccountList::offers(const QString &method) const {
    // In this case defaultFor("card") still finds nothing, so a caller has to cope with an offered
    // method that has no account.
    if (accounts.empty()) return method == u"card";
    return std::ranges::any_of(accounts, [&](const PaymentAccountOption &o) { return o.method == method; });
}
