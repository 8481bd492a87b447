#pragma once

// The cashier's discount on the whole bill: a percentage, or an amount ("flat" from the discount
// sheet, or any other type word). The amount it takes never exceeds the bill it is taken from.

#include <QString>

#include <optional>

struct ManualDiscount {
    // "percent" for a percentage; anything else is an amount.
    QString type{};
    double value = 0;
    std::optional<QString> reason{};

    bool operator==(const ManualDiscount &) const = default;

    // A value that is not above 0 takes nothing off, whatever the type.
    bool isEmpty() const { return !(value > 0); }
    bool isPercent() const { return type == u"percent"; }

    // The money taken off `base`, in cents. A percentage above 100 takes the whole base and no
    // more, so a discount can never turn a bill negative.
    double amountOn(double base) const;
    // What `amountOn` is as a percentage of `base`, to 4 decimals; 0 when the base is not above 0.
    double percentOn(double base) const;
    // The percent that caps and PIN limits judge: for a percentage, the one typed (to 4 decimals,
    // at most 100), since the rounded amount can sit a hair above it (15% of 99.99 is 15.00, which
    // is 15.0015% of the bill); for an amount, `percentOn`. 0 when the base is not above 0.
    double judgedPercentOn(double base) const;
};
