/*
 * Turns the counts of a TillHolding into a yes-or-no answer and into sentences for a person. One
 * table ties each count to its words, and isEmpty and lines walk that same table, so a till that
 * is not empty has at least one line to show. A count added to the struct but not to the table
 * would be missed by both.
 */
#include "data/db/till_holding.h"

#include <array>

using namespace Qt::StringLiterals;

namespace {
struct Wording {
    std::int64_t TillHolding::*count;
    QString singular;
    QString plural;
    QString rest;
};

// Built once, on the first call. The array size must match the rows: a spare element would hold a
// null member pointer, which the loops would then read through.
const std::array<Wording, 12> &wordings() {
    static const std::array<Wording, 12> all{{
        {&TillHolding::unsentSales, u"sale"_s, u"sales"_s, u"not sent to the server"_s},
        {&TillHolding::parkedTables, u"table"_s, u"tables"_s, u"parked on this till alone"_s},
        {&TillHolding::kitchenRounds, u"round"_s, u"rounds"_s, u"for the kitchen not sent"_s},
        {&TillHolding::spends, u"spend"_s, u"spends"_s, u"out of the drawer not sent"_s},
        {&TillHolding::cashMovements, u"cash in or out"_s, u"cash ins and outs"_s, u"not sent"_s},
        {&TillHolding::deliverySteps, u"delivery step"_s, u"delivery steps"_s, u"not sent"_s},
        {&TillHolding::openDrawers, u"drawer"_s, u"drawers"_s, u"still open — close it first"_s},
        {&TillHolding::closedDrawersNotSent, u"closed drawer"_s, u"closed drawers"_s, u"not sent"_s},
        {&TillHolding::supplierPayments, u"supplier payment"_s, u"supplier payments"_s,
         u"not known to have reached the server"_s},
        {&TillHolding::riderCounts, u"rider's count"_s, u"riders' counts"_s,
         u"not known to have reached the server"_s},
        {&TillHolding::unknownSales, u"sale"_s, u"sales"_s, u"charged without an answer from the server"_s},
        {&TillHolding::keptAccepts, u"call-centre accept"_s, u"call-centre accepts"_s,
         u"not settled (kitchen tickets not printed)"_s},
    }};
    return all;
}
} // namespace

bool TillHolding::isEmpty() const {
    for (const auto &w : wordings())
        if (this->*(w.count) != 0) return false;
    return true;
}

QStringList TillHolding::lines() const {
    QStringList out;
    for (const auto &w : wordings()) {
        const std::int64_t n = this->*(w.count);
        if (n == 0) continue;
        // Exactly 1 takes the singular: "1 table parked on this till alone", but "2 tables parked
        // on this till alone".
        out.append(QString::number(n) + u' ' + (n == 1 ? w.singular : w.plural) + u' ' + w.rest);
    }
    return out;
}
