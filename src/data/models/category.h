#pragma once

// A category of the menu bundle. The bundle also sends "color", "browse_mode" and "sort_order" for
// it; the till shows categories its own way and does not keep them.

#include "data/models/catalogue_json.h"

struct Category {
    std::int64_t id = 0;
    QString name{};
    std::optional<QString> imageUrl{};
    std::optional<std::int64_t> departmentId{};
    bool operator==(const Category &) const = default;

    static Category fromJson(const catalogue::Json &json);
};
