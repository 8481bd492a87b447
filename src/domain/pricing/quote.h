#pragma once

// A cart priced on the till: its priced lines (with at most one free-gift line at the end), the
// discount, the delivery charge, the taxes and what the customer pays. The pay sheet and the
// offline receipt read it; it is a value, replaced and never changed.

#include "data/models/modifier_group.h"
#include "domain/pricing/discount_engine.h"

#include <nlohmann/json.hpp>

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

struct QuotedLine {
    std::int64_t productId = 0;
    std::int64_t variantId = 0;
    std::optional<std::int64_t> categoryId{};
    QString name{};
    QString variantName{};
    double quantity = 0;
    // One unit before modifiers and deal upgrades: the typed price, else the shelf price.
    double basePrice = 0;
    // One unit with its modifiers and upgrades, in cents, for the offline receipt; 0 on the gift.
    double unitPrice = 0;
    double modifiersTotal = 0;
    double upgradesTotal = 0;
    double grossAmount = 0;
    double discountAmount = 0;
    double netAmount = 0;
    double taxAmount = 0;
    double lineTotal = 0;
    std::vector<nlohmann::ordered_json> taxSnapshot{};
    // Gift line only.
    std::optional<double> freeUnitValue{};
    std::optional<nlohmann::ordered_json> freeOffer{};
    std::vector<Modifier> modifiers{};
    std::vector<std::int64_t> optionValueIds{};
};

struct Quote {
    std::vector<QuotedLine> lines{};
    double itemsTotal = 0;
    double discountAmount = 0;
    double deliveryCharge = 0;
    double deliveryWaived = 0;
    double netTotal = 0;
    double taxTotal = 0;
    double total = 0;
    std::vector<nlohmann::ordered_json> taxBreakdown{};
    DiscountResult discount{};

    const std::optional<FreeGift> &freeItem() const { return discount.freeGift; }
    const std::vector<CampaignOffer> &availableCampaigns() const { return discount.offers; }
};
