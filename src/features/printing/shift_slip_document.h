#pragma once

// The printed declaration of one cash drawer: who opened and closed it and when, the sales by
// payment method, account and discount source, the cash that went in and out, what the drawer
// should hold, what was counted and the difference. Built from a drawer declaration map, from
// the till's own figures or the service's; a missing key is 0, no rows or nothing printed.

#include "core/date_time.h"

#include <QList>
#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

struct ShiftSlipRow {
    // The heading the row prints under.
    QString group;
    QString label;
    // Money that left the drawer is negative.
    double amount = 0;

    bool operator==(const ShiftSlipRow &) const = default;
    // "Opening / Cash the drawer started with / 5000".
    QString toString() const;
};
size_t qHash(const ShiftSlipRow &row, size_t seed = 0) noexcept;

// What the slip is made of besides the declaration.
struct ShiftSlipFacts {
    QString company{};
    std::optional<QString> branch{};
    std::optional<QString> terminal{};
    UtcTime openedAt{};
    // The declaration's "opened_by" when none is given.
    std::optional<QString> openedBy{};
    // None while the drawer is open.
    std::optional<UtcTime> closedAt{};
    UtcTime printedAt{};
};

class ShiftSlipDocument {
public:
    using Json = nlohmann::ordered_json;

    QString company;
    std::optional<QString> branch;
    std::optional<QString> terminal;
    QString openedAt;
    std::optional<QString> openedBy;
    std::optional<QString> closedAt;
    std::optional<QString> closedBy;
    QString printedAt;
    QList<ShiftSlipRow> rows;
    int ordersCount = 0;
    double totalSales = 0;
    // Counted minus expected; none while the drawer has not been counted.
    std::optional<double> variance;
    std::optional<QString> note;

    static ShiftSlipDocument fromDeclaration(const Json &declaration, const ShiftSlipFacts &facts);
    // The figures in print order, each under its heading.
    static QList<ShiftSlipRow> rowsFor(const Json &declaration);

    // "-1,234.50"; an amount that writes as 0.00 never carries a sign, unlike the receipt's money.
    static QString money(double amount);
    // The device's local time: "2024-03-05 02:07 PM".
    static QString moment(UtcTime time);
};
