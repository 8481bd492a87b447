#pragma once

// What the order detail shows of one order map, worked out in one place: its title, the heading
// of the sold lines, the headline's facts and notes, each sold line, the totals, the returns and
// which actions the service allows. Every value is read through the lenient readers, so an order
// with odd or missing fields still shows what it can.

#include "features/sales/order_fields.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

// "order_no", else "call_ref", else "Sale".
QString orderDetailTitle(const order_fields::Json &order);
// "3 lines · 5", "1 line · 0.5".
QString orderUnitsText(const std::vector<order_fields::Json> &items);
bool orderIsVoided(const order_fields::Json &order);

// A small line under the headline: its text and tone ("danger" or "muted").
struct OrderNote {
    QString text{};
    QString tone{};
    bool operator==(const OrderNote &) const = default;
};

struct OrderHeadline {
    QString typeLabel{};
    bool voided = false;
    // Business day, time, table, channel, cashier and till; the empty ones are left to the line.
    QStringList facts{};
    std::vector<OrderNote> notes{};
};
OrderHeadline orderHeadline(const order_fields::Json &order);

// One row under a sold line's name. Kinds: "variant", "half", "answer" (a modifier or a deal's
// pick, with its price text, empty for a price of 0), "note", "each".
struct OrderLineRow {
    QString kind{};
    QString text{};
    QString price{};
    bool operator==(const OrderLineRow &) const = default;
};

struct OrderSoldLine {
    // "2 ×".
    QString quantity{};
    QString name{};
    std::vector<OrderLineRow> rows{};
    double subtotal = 0;
    std::optional<double> originalUnitPrice{};
};
OrderSoldLine orderSoldLine(const order_fields::Json &item, const QString &symbol);

// A row of the totals card. Kinds: "row", "total" (emphasised, a gap above), "payment" (muted; the
// first has a divider above), "change" (muted).
struct OrderTotalRow {
    QString kind{};
    QString label{};
    double amount = 0;
    bool dividerAbove = false;
    bool operator==(const OrderTotalRow &) const = default;
};
std::vector<OrderTotalRow> orderTotals(const order_fields::Json &order);

struct OrderReturnCard {
    // "return-" and the text of its "id".
    QString key{};
    QString returnNo{};
    // "2024-03-05 · by Asha · approved by Bilal".
    QString meta{};
    QStringList items{};
    QString reason{};
    // "Credited to the account" or "Cash given back".
    QString refundLabel{};
    // The return's "total" negated.
    double amount = 0;
};
std::vector<OrderReturnCard> orderReturns(const order_fields::Json &order);
// "net_after_returns" when it is a number.
std::optional<double> orderNetAfterReturns(const order_fields::Json &order);

bool orderMayReturn(const order_fields::Json &order);
bool orderMayChangeMethod(const order_fields::Json &order);
// "may_send_to_authority" when it is a bool; otherwise a completed sale kept back at the counter
// whose invoice has no number yet.
bool orderMaySend(const order_fields::Json &order);
QString orderFiscalSentence(const order_fields::Json &order);
