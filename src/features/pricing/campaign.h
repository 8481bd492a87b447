#pragma once

// A promotion as the menu bundle's "campaigns" list sends it. The service is loose with types here
// (numbers as text, nulls for defaults), so every field reads leniently and a campaign never
// refuses the menu.

#include "data/models/catalogue_json.h"

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

// One order channel a campaign runs on: "counter" for sales at the till, "channel" with the id of
// an order channel.
struct CampaignChannel {
    std::optional<std::int64_t> channelId{};
    QString kind{};

    bool operator==(const CampaignChannel &) const = default;
};

struct Campaign {
    std::int64_t id = 0;
    QString name{};
    QString scope{};
    QString discountType{};
    double discountValue = 0;
    std::optional<double> maxDiscountAmount{};
    std::optional<double> minOrderValue{};
    std::optional<QDateTime> startsOn{};
    std::optional<QDateTime> endsOn{};
    std::vector<std::int64_t> daysOfWeek{};
    std::optional<QString> startsAtTime{};
    std::optional<QString> endsAtTime{};
    std::vector<QString> orderTypes{};
    std::optional<std::int64_t> branchId{};
    std::int64_t priority = 0;
    bool isActive = true;
    std::vector<std::int64_t> categoryIds{};
    std::vector<std::int64_t> productIds{};
    QString rewardType{};
    std::int64_t freeQuantity = 1;
    std::optional<std::int64_t> buyQuantity{};
    bool rewardRepeats = false;
    std::vector<std::int64_t> rewardVariantIds{};
    std::vector<CampaignChannel> channels{};
    std::vector<QString> cardBins{};

    bool operator==(const Campaign &) const = default;

    // Never fails on a missing or odd value; only an entry that is no object is refused.
    static Campaign fromJson(const catalogue::Json &json);

    bool givesMoneyOff() const { return rewardType == u"discount"; }
    bool isCardOffer() const { return !cardBins.empty(); }
};
