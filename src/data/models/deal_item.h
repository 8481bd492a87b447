#pragma once

// The slots of a deal product. A fixed slot names its variant; a choice slot lists the variants the
// customer picks from, each at its own extra price.

#include "data/models/catalogue_json.h"

struct DealOption {
    std::int64_t variantId = 0;
    QString name{};
    QString variantName{};
    std::vector<std::int64_t> optionValueIds{};
    double priceDelta = 0;
    bool isDefault = false;
    bool operator==(const DealOption &) const = default;

    // What a read names in its refusal.
    static constexpr std::string_view kind = "a deal option";
    static DealOption fromJson(const catalogue::Json &json);
    // Reads the record from `catalogue::JsonFields` or `catalogue::DomFields`, alike.
    template <class Fields> static DealOption read(const Fields &f);

    // "Pizza — Large", or the name alone without a variant name.
    QString label() const;
};

struct DealItem {
    std::int64_t id = 0;
    bool isChoice = false;
    std::int64_t quantity = 0;
    std::optional<QString> name{};
    // Both none when the slot has no "variant" object.
    std::optional<QString> variantName{};
    std::optional<std::int64_t> productId{};
    std::vector<DealOption> options{};
    bool operator==(const DealItem &) const = default;

    // What a read names in its refusal.
    static constexpr std::string_view kind = "a deal item";
    static DealItem fromJson(const catalogue::Json &json);
    // Reads the record from `catalogue::JsonFields` or `catalogue::DomFields`, alike.
    template <class Fields> static DealItem read(const Fields &f);

    // A choice slot with nothing to choose from asks nothing.
    bool needsAnswer() const { return isChoice && !options.empty(); }
};
