#pragma once

// What a product is sold as: its variants, and the axes (a size, a crust) whose values a variant
// combines.

#include "data/models/catalogue_json.h"

struct Variant {
    std::int64_t id = 0;
    std::int64_t productId = 0;
    QString name{};
    double price = 0;
    std::vector<std::int64_t> optionValueIds{};
    bool isDefault = false;
    std::optional<QString> sku{};
    std::optional<QString> barcode{};
    // The bundle had a "price" key, even a null one; a product whose variants all lack it shows no
    // price.
    bool hasPrice = false;
    bool operator==(const Variant &) const = default;

    // What a read names in its refusal.
    static constexpr std::string_view kind = "a variant";
    static Variant fromJson(const catalogue::Json &json);
    // Reads the record from `catalogue::JsonFields` or `catalogue::DomFields`, alike.
    template <class Fields> static Variant read(const Fields &f);
};

// One value of an axis. Its "sort_order" is not kept: the bundle sends values in their order.
struct VariantOptionValue {
    std::int64_t id = 0;
    QString name{};
    std::optional<QString> imageUrl{};
    bool halfAndHalf = false;
    bool operator==(const VariantOptionValue &) const = default;

    // What a read names in its refusal.
    static constexpr std::string_view kind = "a variant option value";
    static VariantOptionValue fromJson(const catalogue::Json &json);
    // Reads the record from `catalogue::JsonFields` or `catalogue::DomFields`, alike.
    template <class Fields> static VariantOptionValue read(const Fields &f);
};

struct VariantOptionType {
    std::int64_t id = 0;
    QString name{};
    std::int64_t sortOrder = 0;
    std::vector<VariantOptionValue> values{};
    bool operator==(const VariantOptionType &) const = default;

    // What a read names in its refusal.
    static constexpr std::string_view kind = "a variant option type";
    static VariantOptionType fromJson(const catalogue::Json &json);
    // Reads the record from `catalogue::JsonFields` or `catalogue::DomFields`, alike.
    template <class Fields> static VariantOptionType read(const Fields &f);
};
