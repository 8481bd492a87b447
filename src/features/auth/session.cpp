/*
 * Turns a session into JSON and back. toJson() writes an absent optional as null and fromJson()
 * reads null back as absent, so both functions must keep the same key names.
 */
#include "features/auth/session.h"

#include "core/json_values.h"

using nlohmann::ordered_json;

namespace {
// An empty string counts as present text; null or a number gives nullopt.
std::optional<QString> optionalText(const ordered_json &value) {
    if (!value.is_string()) return std::nullopt;
    return QString::fromStdString(value.get<std::string>());
}

ordered_json orNull(const std::optional<QString> &text) {
    return text ? ordered_json(text->toStdString()) : ordered_json();
}
} // namespace

Session Session::fromJson(const ordered_json &json) {
    using json_values::at;
    Session s;
    s.userName = json_values::textForm(at(json, "user_name"));
    s.roleLabel = json_values::textForm(at(json, "role_label"));
    s.role = json_values::textForm(at(json, "role"));
    s.branchName = optionalText(at(json, "branch_name"));
    s.branchId = json_values::wholeId(at(json, "branch_id"));
    // Only a JSON true grants this: 1 or the string "true" compares unequal and leaves it false.
    s.mayOverridePrice = at(json, "may_override_price") == ordered_json(true);
    s.isOffline = at(json, "is_offline") == ordered_json(true);
    s.email = optionalText(at(json, "email"));
    return s;
}

ordered_json Session::toJson() const {
    ordered_json json = ordered_json::object();
    json["user_name"] = userName.toStdString();
    json["role_label"] = roleLabel.toStdString();
    json["role"] = role.toStdString();
    json["branch_name"] = orNull(branchName);
    // A missing id is written as null, so it cannot be mistaken for id 0.
    json["branch_id"] = branchId ? ordered_json(*branchId) : ordered_json();
    json["may_override_price"] = mayOverridePrice;
    json["is_offline"] = isOffline;
    json["email"] = orNull(email);
    return json;
}
