#pragma once

// A priced cart: what the customer pays, the discount, the delivery charge and the taxes, and the
// choices the sale leaves open (the offers, the free item) with the notes the pay sheet shows.
// The till's own pricing makes one with its priced lines (at most one free-gift line at the end)
// and how the discount was worked out; the service's answer to a quote is read into one without
// them, and only the service knows the promo code, staff meal, channel, credit and prepaid parts.
// The pay sheet and the offline receipt read it; it is a value, replaced and never changed.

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

// A line of the quote that a campaign gives free.
struct FreeLine {
    // "Pizza · Large"; the name alone for a "Regular" or unnamed variant.
    QString title{};
    double quantity = 1;
    double lineTotal = 0;
    QString offerName{};
    std::vector<QString> modifiers{};

    static QString titleOf(const QString &name, const QString &variantName);

    bool operator==(const FreeLine &) const = default;
};

// A campaign the customer may pick.
struct Offer {
    std::int64_t id = 0;
    QString name{};
    QString reward = QStringLiteral("discount");
    double worth = 0;
    double amount = 0;

    bool operator==(const Offer &) const = default;
};

struct Quote {
    // The till's own pricing only: one per cart line, then the free gift's.
    std::vector<QuotedLine> lines{};
    double itemsTotal = 0;
    double discountAmount = 0;
    double deliveryCharge = 0;
    double deliveryWaived = 0;
    // The till's own pricing only.
    double netTotal = 0;
    double taxTotal = 0;
    double total = 0;
    std::vector<nlohmann::ordered_json> taxBreakdown{};
    // The till's own pricing only: how the discount was worked out, for its receipt.
    DiscountResult discount{};

    // The campaigns the customer may pick, and the one applied.
    std::vector<Offer> offers{};
    bool requiresCampaignChoice = false;
    std::optional<std::int64_t> campaignId{};
    std::vector<FreeLine> freeLines{};
    std::optional<FreeGift> freeGift{};
    bool cardOfferRunning = false;
    // Present when a bank card offer was applied for that card.
    std::optional<QString> cardOfferBin{};

    bool promoApplied = false;
    std::optional<QString> promoError{};
    // Present on a staff meal: how much of it the allowance covers.
    std::optional<double> staffMealCovered{};
    bool salaryAllowed = false;
    std::optional<double> salaryLeft{};
    // Present on a sales-channel order.
    std::optional<nlohmann::ordered_json> channel{};
    // The on-account customer's position.
    std::optional<nlohmann::ordered_json> credit{};
    // Paid outside the till.
    bool prepaid = false;
    std::optional<QString> prepaidAccountName{};
};
