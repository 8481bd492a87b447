#pragma once

// One pickable entry of the sale-details sheet: a sales channel of the service or a delivery area of
// the menu bundle.

#include <QString>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <vector>

struct SaleOption {
    std::int64_t id = 0;
    QString name{};
    // A line under the chosen entry (an area's hours, say); none when missing or blank.
    std::optional<QString> summary{};

    bool operator==(const SaleOption &) const = default;

    // One per entry of a list that is an object, in order; anything else gives none. An entry's
    // "id" counts only as a number (truncated), a missing "name" reads as "".
    static std::vector<SaleOption> listOf(const nlohmann::ordered_json &value);
};
