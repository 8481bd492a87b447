/*
 * Reads a drawer's figures out of loose JSON and shapes them twice: as sections of labelled
 * numeric rows, and as a banner built from the cash variance. sectionsOf does the reading and
 * ordering, taking the middle of its last section from cashMovesOf, and sectionsForView only
 * rewrites its rows as maps with money text. The banner goes its own way, through varianceOf and
 * then balanceOf. Nothing is kept between calls, so the functions can be called in any order.
 */
#include "features/shifts/declaration_view.h"

#include "core/json_values.h"
#include "core/money.h"
#include "features/shifts/cash_json.h"

using namespace Qt::StringLiterals;
using Json = nlohmann::ordered_json;

namespace declaration_view {

namespace {

double amountAt(const Json &object, const char *key) {
    return cash_json::money(json_values::at(object, key));
}

// Gives 0 when no whole number can be read, which countedRows takes as "no count to show".
std::int64_t countAt(const Json &object, const char *key) {
    return json_values::integerPart(json_values::at(object, key)).value_or(0);
}

// One row per entry of a payment-method or discount-source list, with its count when it has one.
QList<Row> countedRows(const Json &list) {
    // A list that is not an array gives no rows, and an entry that is not an object is passed
    // over, so one odd entry does not cost the others their rows.
    QList<Row> rows;
    if (!list.is_array()) return rows;
    for (const Json &entry : list) {
        if (!entry.is_object()) continue;
        QString label = json_values::textForm(json_values::at(entry, "label"));
        // Only a count of 1 or more is written: the label "Cash" with count 3 becomes "Cash (3)",
        // while a missing or zero count leaves plain "Cash".
        if (const std::int64_t count = countAt(entry, "count"); count >= 1)
            label += u" ("_s + QString::number(count) + u')';
        rows.append({label, amountAt(entry, "amount")});
    }
    return rows;
}

// Decides whether a section is worth a title. An array with entries but no object among them would
// give a heading with no rows under it, so testing for an empty array is not enough.
bool holdsAnObject(const Json &list) {
    if (!list.is_array()) return false;
    for (const Json &entry : list)
        if (entry.is_object()) return true;
    return false;
}

// Adds a record's number in brackets, "Taxi" and 12 giving "Taxi (12)"; a number without text
// leaves the label as it was.
QString withNumber(QString label, const Json &number) {
    const QString text = json_values::textForm(number);
    if (!text.isEmpty()) label += u" ("_s + text + u')';
    return label;
}

} // namespace

// The order of the appends is the order on the sheet. Opening, sales, discounts and the drawer are
// always present, even with no rows; the paid-out and cash-movement sections appear only when they
// have a line.
QList<Section> sectionsOf(const Json &figures) {
    QList<Section> sections;
    sections.append(
        {u"Opening"_s, {{u"Cash the drawer started with"_s, amountAt(figures, "opening_float")}}});
    sections.append({u"Sales by mode"_s, countedRows(json_values::at(figures, "by_payment_method"))});
    sections.append({u"Given away"_s, countedRows(json_values::at(figures, "by_discount_source"))});

    if (const Json &paidOut = json_values::at(figures, "paid_out_lines"); holdsAnObject(paidOut)) {
        Section section{u"Paid out"_s, {}};
        for (const Json &line : paidOut) {
            if (!line.is_object()) continue;
            const Json &label = json_values::at(line, "label");
            // Expense lines are turned negative here, so an amount of 250 shows as -250. Only a
            // null label falls back to "Expense".
            section.rows.append({withNumber(label.is_null() ? u"Expense"_s : json_values::textForm(label),
                                            json_values::at(line, "expense_no")),
                                 -amountAt(line, "amount")});
        }
        sections.append(section);
    }

    if (const Json &moves = json_values::at(figures, "cash_movement_lines"); holdsAnObject(moves)) {
        Section section{u"Cash in and out"_s, {}};
        for (const Json &line : moves) {
            if (!line.is_object()) continue;
            const Json &direction = json_values::at(line, "direction");
            // Only the exact text "out" reads as out; a missing or different direction is labelled
            // "In". This picks the label alone and leaves the amount's sign as it came.
            const bool out = direction.is_string() && direction.get<std::string>() == "out";
            const QString label =
                (out ? u"Out"_s : u"In"_s) + u" · "_s + json_values::textForm(json_values::at(line, "label"));
            // The till's own lines already carry cash out as a negative amount.
            section.rows.append(
                {withNumber(label, json_values::at(line, "movement_no")), amountAt(line, "amount")});
        }
        sections.append(section);
    }

    // The float leads the drawer's rows, so that they add up to what is expected in it.
    Section drawer{u"The drawer"_s,
                   {{u"Float"_s, amountAt(figures, "opening_float")},
                    {u"Cash taken"_s, amountAt(figures, "cash_sales")}}};
    // With a float of 1000, cash sales of 500 and 200 banked, the rows read 1000, 500, -200, and
    // then the expected 1300. That last figure is read from the JSON, not summed here, so a new
    // kind of cash move needs its row in cashMovesOf for the column to add up.
    drawer.rows.append(cashMovesOf(figures));
    drawer.rows.append({u"Expected in the drawer"_s, amountAt(figures, "expected_cash")});
    // The test is for null and not for zero: a drawer counted at 0 still gets its "Counted" row.
    if (!json_values::at(figures, "counted_cash").is_null())
        drawer.rows.append({u"Counted"_s, amountAt(figures, "counted_cash")});
    sections.append(drawer);
    return sections;
}

QList<Row> cashMovesOf(const Json &figures) {
    QList<Row> rows;
    // The figures hold each total as a positive number, and the sign given here says which way the
    // money went: cash_refunds of 50 becomes -50. A total of 0 or less adds no row.
    const auto ifAbove = [&](const QString &label, const char *key, int sign) {
        const double value = amountAt(figures, key);
        if (value > 0) rows.append({label, sign * value});
    };
    ifAbove(u"Cash refunded"_s, "cash_refunds", -1);
    ifAbove(u"Paid in on account"_s, "cash_receipts", 1);
    ifAbove(u"Cash in"_s, "cash_in_total", 1);
    ifAbove(u"Cash out"_s, "cash_out_total", -1);
    ifAbove(u"Paid out (expenses)"_s, "cash_paid_out", -1);
    ifAbove(u"Paid to suppliers"_s, "cash_to_suppliers", -1);
    ifAbove(u"Paid to staff"_s, "cash_to_staff", -1);
    ifAbove(u"Banked"_s, "cash_banked", -1);
    return rows;
}

std::optional<double> varianceOf(const Json &figures) {
    const Json &variance = json_values::at(figures, "cash_variance");
    // Null means not counted yet and must stay apart from 0, which means counted and balanced.
    if (variance.is_null()) return std::nullopt;
    return cash_json::money(variance);
}

// Compares with exactly 0 and no tolerance, so a variance of -0.01 is already short.
Balance balanceOf(double variance) {
    if (variance < 0) return Balance::shortOf;
    if (variance > 0) return Balance::over;
    return Balance::balanced;
}

QVariantList sectionsForView(const Json &figures) {
    QVariantList out;
    for (const Section &section : sectionsOf(figures)) {
        QVariantList rows;
        for (const Row &row : section.rows)
            rows.append(
                QVariantMap{{u"label"_s, row.label}, {u"amount"_s, Money::format(row.amount, u"Rs")}});
        out.append(QVariantMap{{u"title"_s, section.title}, {u"rows"_s, rows}});
    }
    return out;
}

QVariantMap bannerForView(const Json &figures) {
    const std::optional<double> variance = varianceOf(figures);
    // All four keys are present even when there is nothing to show, so the view can bind to them
    // without checking.
    if (!variance)
        return {
            {u"shown"_s, false}, {u"kind"_s, QString()}, {u"label"_s, QString()}, {u"amount"_s, QString()}};
    const Balance balance = balanceOf(*variance);
    const QString kind = balance == Balance::balanced  ? u"balanced"_s
                         : balance == Balance::shortOf ? u"short"_s
                                                       : u"over"_s;
    const QString label = balance == Balance::balanced  ? u"Balanced"_s
                          : balance == Balance::shortOf ? u"Short"_s
                                                        : u"Over"_s;
    // The amount keeps its sign, so a short drawer shows a negative sum beside the word "Short".
    return {{u"shown"_s, true},
            {u"kind"_s, kind},
            {u"label"_s, label},
            {u"amount"_s, Money::format(*variance, u"Rs")}};
}

} // namespace declaration_view
