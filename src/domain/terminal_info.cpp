#include "domain/terminal_info.h"

#include <cmath>
#include <limits>

using nlohmann::ordered_json;

namespace {
// Any JSON number, truncated towards zero; none for anything else or a value no integer can hold.
std::optional<qint64> integerAt(const ordered_json &json, const char *key) {
    const auto found = json.find(key);
    if (found == json.end() || !found->is_number()) return std::nullopt;
    if (found->is_number_integer()) {
        if (found->is_number_unsigned() &&
            found->get<std::uint64_t>() > std::uint64_t(std::numeric_limits<qint64>::max()))
            return std::nullopt;
        return found->get<qint64>();
    }
    const double value = std::trunc(found->get<double>());
    // 2^63 is the first double past the range; its negative is still inside.
    if (!std::isfinite(value) || value >= 9223372036854775808.0 || value < -9223372036854775808.0)
        return std::nullopt;
    return qint64(value);
}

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
    info.offlineSelling = !(offline != json.end() && offline->is_boolean() && !offline->get<bool>());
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
