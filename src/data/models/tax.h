#pragma once

// A tax of the menu bundle and the lines it falls on. Rates are percentages, one for cash and one
// for card payments.

#include "data/models/catalogue_json.h"

struct Tax {
    std::int64_t id = 0;
    QString name{};
    double rateCash = 0;
    double rateCard = 0;
    bool isInclusive = false;
    QString authority{};
    QString appliesTo{};
    std::vector<std::int64_t> appliesToIds{};
    bool operator==(const Tax &) const = default;

    static Tax fromJson(const catalogue::Json &json);

    // "category": lines of the listed categories (never a line without one); "product": lines of
    // the listed products; any other value, "all" among them: every line.
    bool appliesToLine(std::optional<std::int64_t> categoryId, std::int64_t productId) const;
};
