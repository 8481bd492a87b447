#pragma once

// A promotion as the menu bundle's "campaigns" list sends it. The service is loose with types here
// (numbers as text, nulls for defaults), so every field reads leniently and a campaign never
// refuses the menu.

#include "core/date_time.h"
#include "data/models/catalogue_json.h"

#include <QDateTime>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

// One order channel a campaign runs on: "counter" for sales at the till, "channel" with the id of
// an order channel.
struct CampaignChannel {
    std::optional<std::int64_t> channelId{};
    QString kind{};

    bool operator==(const CampaignChannel &) const = default;
};

// One sale line as a campaign sees it.
struct CampaignLine {
    double amount = 0;
    double quantity = 0;
    std::int64_t productId = 0;
    std::optional<std::int64_t> categoryId{};

    bool operator==(const CampaignLine &) const = default;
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

    // Whether it runs at `now`, judged on the UTC calendar fields of the trusted clock's time:
    // active, on or between its first and last day, on one of its weekdays, within its daily hours.
    bool runsAt(UtcTime now) const;
    // A campaign without a branch runs at every branch.
    bool takesBranch(std::int64_t branchId) const { return !this->branchId || *this->branchId == branchId; }
    bool appliesToType(const QString &orderType) const;
    // No channel is a sale at the counter.
    bool takesChannel(std::optional<std::int64_t> channelId) const;
    // A card offer takes only a sale paid by card alone with one of its BINs; any other campaign
    // takes every sale.
    bool takesCard(const std::optional<QString> &cardBin, bool cardOnly) const;
    // The covered lines by index, with their amounts: every line for the scope "all", else the
    // lines of a listed product or of a listed category.
    std::map<std::size_t, double> qualifyingLines(const std::vector<CampaignLine> &lines) const;

private:
    bool withinHours(const QDateTime &now) const;
};
