/*
 * Converts the till's record between JSON and TerminalInfo, tolerating gaps on the way in.
 * fromJson reads fields through helpers that return nothing for an unusable value, then picks a
 * default or leaves the field absent; toJson writes the same keys back, so its output can be read
 * again.
 */
#include "domain/terminal_info.h"

#include "core/json_values.h"

using nlohmann::ordered_json;

namespace {
// An id under the key: a whole number within the 64-bit range; none for anything else.
std::optional<qint64> integerAt(const ordered_json &json, const char *key) {
    const auto found = json.find(key);
    if (found == json.end()) return std::nullopt;
    return json_values::wholeId(*found);
}

// Empty text counts as present, so the caller's default does not replace it.
std::optional<QString> textAt(const ordered_json &json, const char *key) {
    const auto found = json.find(key);
    if (found == json.end() || !found->is_string()) return std::nullopt;
    return QString::fromStdString(found->get<std::string>());
}
} // namespace

TerminalInfo TerminalInfo::fromJson(const ordered_json &json) {
    TerminalInfo info;
    if (!json.is_object()) return info;
    info.id = integerAt(json, "id").value_or(0);
    info.name = textAt(json, "name").value_or(QStringLiteral("Till"));
    info.branchId = integerAt(json, "branch_id").value_or(0);
    info.branch = textAt(json, "branch").value_or(QString());
    const auto offline = json.find("offline_selling");
    // Only an explicit false turns offline selling off; a missing key, null or the text "false"
    // leaves it on.
    info.offlineSelling = !(offline != json.end() && offline->is_boolean() && !offline->get<bool>());
    // Kept absent when unusable, unlike the two ids above, which fall back to 0.
    info.companyId = integerAt(json, "company_id");
    info.businessDate = textAt(json, "business_date");
    return info;
}

ordered_json TerminalInfo::toJson() const {
    ordered_json json = ordered_json::object();
    json["id"] = id;
    json["name"] = name.toStdString();
    json["branch_id"] = branchId;
    json["branch"] = branch.toStdString();
    json["offline_selling"] = offlineSelling;
    json["company_id"] = companyId ? ordered_json(*companyId) : ordered_json(nullptr);
    json["business_date"] = businessDate ? ordered_json(businessDate->toStdString()) : ordered_json(nullptr);
    return json;
}
