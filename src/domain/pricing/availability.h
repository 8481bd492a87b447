#pragma once

// Whether a product is sold at this till's place and at a moment. The till still shows a closed
// product (dimmed, with the reason) rather than hiding it. Days and hours are judged on the UTC
// calendar fields of the moment, not on the till's local time.

#include "core/date_time.h"
#include "data/models/product.h"

#include <QString>

#include <cstdint>
#include <optional>

// A product without places is sold everywhere, and so is any product on a till whose menu has no
// branch; otherwise the till's branch must be listed, or its city (trimmed, any letter case).
bool soldAt(const Product &product, const std::optional<QString> &city, std::optional<std::int64_t> branchId);

// Within the product's weekdays (1 Monday to 7 Sunday) and its daily window, both ends included at
// minute resolution; a window whose start is later than its end runs over midnight. A window needs
// both ends: one alone is no window.
bool openAt(const Product &product, UtcTime moment);

// None when the product is sold here at that moment, else the words the browser shows.
std::optional<QString> closedReason(const Product &product, const std::optional<QString> &city,
                                    std::optional<std::int64_t> branchId, UtcTime moment);

// Whether judging the menu needs the moment to move on: any product with weekdays or a window start.
bool hasTimedAvailability(const Product &product);
