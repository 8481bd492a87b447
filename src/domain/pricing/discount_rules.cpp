/*
 * Turns a JSON settings object into discount limits and PIN switches, then judges discounts and
 * free-of-charge sales by them. An approving role skips the PIN checks whatever the settings say,
 * while refuse takes no role and so holds for everyone. Both percent checks let a discount that
 * sits exactly on the limit pass.
 */
#include "domain/pricing/discount_rules.h"

#include "domain/pricing/discount_engine.h"

#include <cmath>
#include <string>

using Json = nlohmann::ordered_json;

namespace {
// Accepts a JSON number or numeric text, so " 12.5 " reads as 12.5.
double percentSetting(const Json &settings, const char *key, double fallback) {
    const auto it = settings.find(key);
    if (it == settings.end()) return fallback;
    double number = fallback;
    if (it->is_number()) {
        number = it->get<double>();
    } else if (it->is_string()) {
        bool ok = false;
        number = QString::fromStdString(it->get_ref<const std::string &>()).trimmed().toDouble(&ok);
        if (!ok) return fallback;
    } else {
        return fallback;
    }
    // Text such as "nan" parses as a double, and a NaN limit would make every "above the limit"
    // test false, switching the cap off.
    return std::isfinite(number) ? number : fallback;
}

// The text "false" or the number 0 leaves the PIN on.
bool pinSetting(const Json &settings, const char *key) {
    const auto it = settings.find(key);
    return !(it != settings.end() && it->is_boolean() && !it->get<bool>());
}
} // namespace

DiscountRules DiscountRules::fromSettings(const Json *settings) {
    if (!settings || !settings->is_object()) return {};
    // Each dotted name is one flat key, not a path into nested objects.
    return {.maxDiscountPercent = percentSetting(*settings, "discounts.max_discount_percent", 100),
            .cashierMaxDiscountPercent =
                percentSetting(*settings, "approvals.cashier_max_discount_percent", 0),
            .discountRequiresPin = pinSetting(*settings, "approvals.discount_requires_pin"),
            .focRequiresPin = pinSetting(*settings, "approvals.foc_requires_pin")};
}

bool DiscountRules::approvesOwnActions(const QString &role) {
    return role == u"company_owner" || role == u"branch_manager" || role == u"platform_admin";
}

bool DiscountRules::needsPinForFoc(const QString &role) const {
    return !approvesOwnActions(role) && focRequiresPin;
}

bool DiscountRules::needsPinForDiscount(const ManualDiscount &discount, const QString &role,
                                        double base) const {
    // With the default limit of 0, a discount judged at any percent above 0 needs the PIN; with
    // 10, exactly 10 does not.
    return !approvesOwnActions(role) && discountRequiresPin &&
           discount.judgedPercentOn(base) > cashierMaxDiscountPercent;
}

std::optional<QString> DiscountRules::refuse(const ManualDiscount &discount, double base) const {
    if (discount.judgedPercentOn(base) > maxDiscountPercent) return companyCapMessage(maxDiscountPercent);
    return std::nullopt;
}
