#pragma once

// The shop's caps and manager-PIN rules for a cashier's discount and for free of charge. The
// discount sheet asks them before it sets a discount; the discount engine enforces the same cap.

#include "domain/manual_discount.h"

#include <nlohmann/json.hpp>

#include <QString>

#include <optional>

struct DiscountRules {
    double maxDiscountPercent = 100;
    double cashierMaxDiscountPercent = 0;
    bool discountRequiresPin = true;
    bool focRequiresPin = true;

    bool operator==(const DiscountRules &) const = default;

    // From the bundle's "settings" object; a missing map, or a setting missing or unreadable,
    // keeps the default. A PIN rule is off only when it is the boolean false.
    static DiscountRules fromSettings(const nlohmann::ordered_json *settings);

    // Owners, branch managers and platform admins approve their own discounts and write-offs.
    static bool approvesOwnActions(const QString &role);
    bool needsPinForFoc(const QString &role) const;
    bool needsPinForDiscount(const ManualDiscount &discount, const QString &role, double base) const;
    // The company-cap sentence when the discount is above the cap, else none.
    std::optional<QString> refuse(const ManualDiscount &discount, double base) const;
};
