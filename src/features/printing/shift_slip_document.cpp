/*
 * Flattens a drawer declaration into the texts and rows that a slip prints. fromDeclaration joins
 * the declaration with the facts given beside it, formats the times and calls rowsFor for the
 * grouped figures. Totals, expected cash and variance are taken from the declaration, not worked
 * out again from the rows. Whether "counted_cash" is present decides in both methods if the slip
 * shows a count and a difference.
 */
#include "features/printing/shift_slip_document.h"

#include "core/money.h"
#include "features/printing/document_values.h"

#include <QHashFunctions>

#include <algorithm>
#include <cmath>

using namespace document_values;
using namespace Qt::StringLiterals;
using Json = ShiftSlipDocument::Json;

QString ShiftSlipRow::toString() const { return group + u" / "_s + label + u" / "_s + Money::trim(amount); }

// Mixes the same three fields that the defaulted equality compares; a field added to the row
// belongs here only if equality sees it too.
size_t qHash(const ShiftSlipRow &row, size_t seed) noexcept {
    return qHashMulti(seed, row.group, row.label, row.amount);
}

namespace {

// A declaration's key as a number; null counts as missing, which is 0.
double n(const Json &declaration, const char *key) { return number(at(declaration, key)); }

bool present(const Json &declaration, const char *key) { return !at(declaration, key).is_null(); }

// " (12)", " (2.5)", nothing for a count of 0.
QString countSuffix(const Json &entry) {
    const double count = number(at(entry, "count"));
    return count == 0 ? QString() : u" ("_s + Money::trim(count) + u')';
}

// The label, then the trimmed reference in brackets when there is one.
QString withReference(const Json &entry, const char *key) {
    const QString reference = text(at(entry, key)).trimmed();
    return text(at(entry, "label")) + (reference.isEmpty() ? QString() : u" ("_s + reference + u')');
}

} // namespace

// Rows of one group are appended next to each other. The slip's renderer prints a heading whenever
// the group changes, so a row added out of place would repeat a heading.
QList<ShiftSlipRow> ShiftSlipDocument::rowsFor(const Json &declaration) {
    QList<ShiftSlipRow> rows;
    const auto add = [&rows](const QString &group, const QString &label, double amount) {
        rows.append({group, label, amount});
    };
    const auto entries = [&declaration](const char *key) { return maps(at(declaration, key)); };

    add(u"Opening"_s, u"Cash the drawer started with"_s, n(declaration, "opening_float"));
    for (const auto &entry : entries("by_payment_method"))
        add(u"Sales by mode"_s, text(at(entry, "label")) + countSuffix(entry), number(at(entry, "amount")));
    for (const auto &entry : entries("by_payment_account"))
        add(u"Paid into"_s, text(at(entry, "name")) + countSuffix(entry), number(at(entry, "amount")));
    for (const auto &entry : entries("by_discount_source"))
        add(u"Given away"_s, text(at(entry, "label")) + countSuffix(entry), number(at(entry, "amount")));
    // Expenses are stored as positive amounts and turned here: 500 becomes -500. The cash
    // movements below keep the sign they come with.
    for (const auto &entry : entries("paid_out_lines"))
        add(u"Paid out"_s, withReference(entry, "expense_no"), -number(at(entry, "amount")));
    for (const auto &entry : entries("cash_movement_lines"))
        add(u"Cash in / out"_s, withReference(entry, "movement_no"), number(at(entry, "amount")));

    const QString drawer = u"The drawer"_s;
    add(drawer, u"Cash taken"_s, n(declaration, "cash_sales"));
    // Each figure below shows only when something moved; money that left carries a minus.
    const struct {
        const char *key;
        const char16_t *label;
        double sign;
    } moves[] = {
        {"cash_refunds", u"Cash refunded", -1},  {"cash_receipts", u"Paid in on account", 1},
        {"cash_paid_out", u"Paid out", -1},      {"cash_to_suppliers", u"Paid to suppliers", -1},
        {"cash_to_staff", u"Paid to staff", -1}, {"cash_banked", u"Banked", -1},
        {"cash_in_total", u"Cash in", 1},        {"cash_out_total", u"Cash out", -1},
    };
    // The test is on the stored amount, before the sign is applied: "cash_banked" of 2000 gives a
    // row of -2000, while zero, missing and negative amounts give none.
    for (const auto &move : moves)
        if (const double amount = n(declaration, move.key); amount > 0)
            add(drawer, QString::fromUtf16(move.label), move.sign * amount);
    add(drawer, u"Expected in the drawer"_s, n(declaration, "expected_cash"));

    // An uncounted drawer ends with the expected cash. A stored count of 0 is still a count and
    // gets its rows.
    if (present(declaration, "counted_cash")) {
        const QList<Json> corrections = entries("corrections");
        // After corrections the count made at the close is shown, and each correction under it.
        const bool corrected = !corrections.isEmpty() && present(declaration, "counted_at_close");
        // If 4800 was counted at the close and a correction of 150 made it 4950, the rows read
        // 4800, then 150. Without "counted_at_close" the present count is shown, and the
        // corrections are still listed under it.
        add(drawer, u"Counted"_s, n(declaration, corrected ? "counted_at_close" : "counted_cash"));
        for (const auto &correction : corrections)
            add(drawer, u"Corrected later \u00b7 "_s + text(at(correction, "reason")),
                number(at(correction, "amount")));
        add(drawer, u"Difference"_s, n(declaration, "cash_variance"));
    }
    return rows;
}

// The sale figures come from the declaration, the names and times mostly from the facts. The
// closing time is only in the facts and the closer's name only in the declaration, so either can
// be set without the other.
ShiftSlipDocument ShiftSlipDocument::fromDeclaration(const Json &declaration, const ShiftSlipFacts &facts) {
    ShiftSlipDocument slip;
    slip.company = facts.company;
    slip.branch = facts.branch;
    slip.terminal = facts.terminal;
    slip.openedAt = moment(facts.openedAt);
    slip.openedBy = facts.openedBy;
    if (!slip.openedBy && present(declaration, "opened_by"))
        slip.openedBy = text(at(declaration, "opened_by"));
    if (present(declaration, "closed_by")) slip.closedBy = text(at(declaration, "closed_by"));
    if (facts.closedAt) slip.closedAt = moment(*facts.closedAt);
    slip.printedAt = moment(facts.printedAt);
    slip.rows = rowsFor(declaration);
    // Converting a double that does not fit an int is undefined, so the value is first held within
    // two thousand million either way, which a 32-bit int can hold.
    slip.ordersCount = int(std::clamp(std::trunc(n(declaration, "orders_count")), -2e9, 2e9));
    slip.totalSales = n(declaration, "total_sales");
    // Exactly one of variance and note gets set, so the slip either states a difference or says
    // why it has none.
    if (present(declaration, "counted_cash"))
        slip.variance = n(declaration, "cash_variance");
    else
        slip.note = u"the drawer has not been counted yet"_s;
    return slip;
}

// The sign is decided after rounding: -0.004 is below zero but writes as 0.00, so it gets no
// minus.
QString ShiftSlipDocument::money(double amount) {
    const QString magnitude = groupedMoney(amount);
    return amount < 0 && magnitude != u"0.00" ? u"-"_s + magnitude : magnitude;
}

QString ShiftSlipDocument::moment(UtcTime time) {
    const QDateTime at = LocalTime::fromUtc(time).toQDateTime();
    return dateText(at.date()) + u' ' + clockText(at.time());
}
