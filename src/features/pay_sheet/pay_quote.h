#pragma once

// The priced cart the pay sheet shows and takes payment for: read from the service's
// "orders/quote" answer, or made from the till's own pricing when the service cannot be reached.
// It is a value: a new quote replaces the old one whole.

#include "domain/pricing/free_gift.h"

#include <QString>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <vector>

class Menu;
struct Cart;
struct Quote;

// A line of the quote that a campaign gives free.
struct FreeLine {
    // "Pizza · Large"; the name alone for a "Regular" or unnamed variant.
    QString title{};
    double quantity = 1;
    double lineTotal = 0;
    QString offerName{};
    std::vector<QString> modifiers{};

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

struct PayQuote {
    double itemsTotal = 0;
    double discountAmount = 0;
    double taxAmount = 0;
    double total = 0;
    double deliveryCharge = 0;
    double deliveryWaived = 0;
    std::vector<nlohmann::ordered_json> taxBreakdown{};
    std::vector<Offer> offers{};
    bool requiresCampaignChoice = false;
    std::optional<std::int64_t> campaignId{};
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
    std::vector<FreeLine> freeLines{};
    std::optional<FreeGift> freeGift{};
    bool cardOfferRunning = false;
    // Present when a bank card offer was applied for that card.
    std::optional<QString> cardOfferBin{};

    // The service's answer ("data" of "orders/quote"). Amounts read as numbers or numeric text; an
    // absent or null value takes its default. None when the answer still cannot be read: "data"
    // is no object, a block that must be an object or a list is something else, or an amount is
    // neither a number nor numeric text.
    static std::optional<PayQuote> fromJson(const nlohmann::ordered_json &data);
    // The till's own pricing of `cart` on `menu`. Never promo, staff meal, channel or credit.
    static PayQuote fromTill(const Quote &quote, const Menu &menu, const Cart &cart);

    // "VAT 16%" for a breakdown of exactly one named entry; none otherwise.
    std::optional<QString> taxLabel() const;
    // "Promo code", else the name of the offer the applied campaign names; none otherwise.
    std::optional<QString> discountLabel() const;
};
