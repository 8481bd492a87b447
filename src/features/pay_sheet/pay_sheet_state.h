#pragma once

// What the pay sheet holds between the cashier's taps: the payment choice and the fields typed
// for it, the latest quote, and where the quote cycle and the save stand. A plain value: the sheet
// replaces it whole after every change, and its sections read it.

#include "domain/pricing/quote.h"

#include <QString>

#include <cstdint>
#include <optional>

struct PaySheetState {
    // The most a transaction ID keeps.
    static constexpr int referenceLength = 120;

    QString method = QStringLiteral("cash");
    std::optional<std::int64_t> accountId{};
    std::optional<std::int64_t> splitCardAccountId{};
    // The six fields the cashier types into, as typed.
    QString reference{};
    QString salaryAmount{};
    QString cardBin{};
    bool split = false;
    QString splitCard{};
    QString promoCode{};
    QString received{};
    double change = 0;
    std::optional<double> mixedOn{};
    int settleRounds = 0;
    std::optional<Quote> quote{};
    bool quoting = true;
    bool saving = false;
    std::optional<QString> error{};
    // Set once paid.
    std::optional<QString> orderNo{};
    std::optional<std::int64_t> orderId{};
    bool quotedHere = false;
    // Set only for a sale held on the till.
    std::optional<QString> localRef{};
};
