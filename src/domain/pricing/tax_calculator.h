#pragma once

// Taxes of a sale priced on the till. Each tax has a cash rate and a card rate; a sale pays the
// blend of the two by how it is paid (the payment mix). Snapshots and breakdown entries carry the
// service's own keys, so screens and receipts show either without telling them apart.

#include "data/models/tax.h"

#include <nlohmann/json.hpp>

#include <QString>

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

// Shares of a sale paid in cash and by card. An absent share counts as 0 in a rate; the result's
// mix reads an absent cash share as 1 and an absent card share as 0.
struct PaymentMix {
    std::optional<double> cash{};
    std::optional<double> card{};

    bool operator==(const PaymentMix &) const = default;
};

// A payment method key with its amount (or share), as the pay sheet holds them.
using PaymentAmounts = std::vector<std::pair<QString, double>>;

struct TaxableLine {
    int index = 0;
    double amount = 0; // after discount
    std::optional<std::int64_t> categoryId{};
    std::int64_t productId = 0;
};

struct TaxedLine {
    int index = 0;
    double netAmount = 0;
    double taxAmount = 0;
    double lineTotal = 0;
    // One per tax applied: the inclusive ones first, then the exclusive ones, each in menu order.
    std::vector<nlohmann::ordered_json> snapshots{};
};

struct TaxResult {
    std::vector<TaxedLine> lines{};
    std::vector<nlohmann::ordered_json> breakdown{};
    nlohmann::ordered_json mix{}; // {"cash": share, "card": share}, 6 decimals
    double netTotal = 0;
    double taxTotal = 0;
    double grandTotal = 0;
};

class TaxCalculator {
public:
    explicit TaxCalculator(std::vector<Tax> taxes) : m_taxes(std::move(taxes)) {}

    // Card, wallet and bank payments (any letter case) are card; every other method is cash. Only
    // amounts above 0 count; with none the sale is wholly cash.
    static PaymentMix paymentMix(const PaymentAmounts &payments);
    // In percent, to 4 decimals.
    static double effectiveRate(const Tax &tax, const PaymentMix &mix);

    TaxResult calculate(const std::vector<TaxableLine> &lines, const PaymentMix &mix) const;

    // One entry per tax (by id, by name when the id is null), in the order first met; amounts
    // added up with cents kept after every addition.
    static std::vector<nlohmann::ordered_json>
    breakdown(const std::vector<nlohmann::ordered_json> &snapshots);

private:
    TaxedLine taxLine(const TaxableLine &line, const PaymentMix &mix) const;

    std::vector<Tax> m_taxes;
};
