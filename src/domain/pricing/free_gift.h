#pragma once

// What a free-item campaign gives: some units of one variant, chosen among the campaign's options.

#include <QString>

#include <cstdint>
#include <vector>

// One variant a free-item campaign can give, with its menu price.
struct FreeOption {
    std::int64_t variantId = 0;
    QString name{};
    double price = 0;

    bool operator==(const FreeOption &) const = default;
};

struct FreeGift {
    int units = 0;
    std::int64_t variantId = 0;
    QString name{};
    // The cashier has not chosen among several options yet; the first one stands in meanwhile.
    bool needsChoice = false;
    std::vector<FreeOption> options{};
    // The given option's price × units, in cents.
    double value = 0;

    bool operator==(const FreeGift &) const = default;
};
