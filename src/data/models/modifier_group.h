#pragma once

// Modifier groups ("Extra toppings") with their modifiers. A modifier may cost another amount on
// some variant option values (a topping on a large pizza), and a group may be offered only on
// some option values.

#include "data/models/catalogue_json.h"

struct ModifierOptionPrice {
    std::int64_t optionValueId = 0;
    double priceDelta = 0;
    bool operator==(const ModifierOptionPrice &) const = default;

    // What a read names in its refusal.
    static constexpr std::string_view kind = "a modifier option price";
    static ModifierOptionPrice fromJson(const catalogue::Json &json);
    // Reads the record from `catalogue::JsonFields` or `catalogue::DomFields`, alike.
    template <class Fields> static ModifierOptionPrice read(const Fields &f);
};

struct Modifier {
    std::int64_t id = 0;
    std::int64_t groupId = 0;
    QString name{};
    // The bundle's "display_name" as sent; screens and receipts show displayName().
    std::optional<QString> rawDisplayName{};
    std::optional<QString> imageUrl{};
    double priceDelta = 0;
    bool isDefault = false;
    std::vector<ModifierOptionPrice> optionPrices{};
    bool operator==(const Modifier &) const = default;

    // What a read names in its refusal.
    static constexpr std::string_view kind = "a modifier";
    static Modifier fromJson(const catalogue::Json &json);
    // Reads the record from `catalogue::JsonFields` or `catalogue::DomFields`, alike.
    template <class Fields> static Modifier read(const Fields &f);

    // The display name trimmed, or `name` when that leaves nothing.
    QString displayName() const;
    // The delta of the first option price on a chosen value, in list order, even a 0 one; the
    // modifier's own delta when none is chosen.
    double priceFor(const std::vector<std::int64_t> &chosenValueIds) const;
};

struct ModifierGroup {
    std::int64_t id = 0;
    QString name{};
    std::int64_t minSelect = 0;
    std::int64_t maxSelect = 0;
    bool isRequired = false;
    bool perHalf = false;
    std::vector<Modifier> modifiers{};
    // The variant option value ids the group is offered on; empty: on every variant.
    std::vector<std::int64_t> optionScopes{};
    bool operator==(const ModifierGroup &) const = default;

    // What a read names in its refusal.
    static constexpr std::string_view kind = "a modifier group";
    static ModifierGroup fromJson(const catalogue::Json &json);
    // Reads the record from `catalogue::JsonFields` or `catalogue::DomFields`, alike.
    template <class Fields> static ModifierGroup read(const Fields &f);

    bool offeredOn(const std::vector<std::int64_t> &chosenValueIds) const;
};
