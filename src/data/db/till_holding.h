#pragma once

// What the till still holds that the service has not got. A device reset wipes the database, so it
// refuses while any of these counts is above 0 and shows `lines()` to say why.

#include <QStringList>

#include <cstdint>

struct TillHolding {
    std::int64_t unsentSales = 0;
    std::int64_t parkedTables = 0;
    std::int64_t kitchenRounds = 0;
    std::int64_t spends = 0;
    std::int64_t cashMovements = 0;
    std::int64_t deliverySteps = 0;
    std::int64_t openDrawers = 0;
    std::int64_t closedDrawersNotSent = 0;
    // Payments to suppliers and riders' counts sent without an answer: their keys are kept here
    // until the outcome is known, and a reset would have them sent again under new ones.
    std::int64_t supplierPayments = 0;
    std::int64_t riderCounts = 0;
    // Sales charged at the pay sheet without an answer, kept under their keys until settled: after a
    // reset the same sale charged again would be a second one.
    std::int64_t unknownSales = 0;
    // Call-centre orders accepted here whose outcome or kitchen tickets are not settled yet: after a
    // reset nothing would print their tickets.
    std::int64_t keptAccepts = 0;

    // True when every count is 0: nothing would be lost by a reset.
    bool isEmpty() const;
    // One sentence per count above 0, in the order of the members: "2 sales not sent to the server".
    QStringList lines() const;

    bool operator==(const TillHolding &) const = default;
};
