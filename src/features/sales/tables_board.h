#pragma once

// What the open-orders board shows, worked out from the orders read: one lane per order type the
// shop enables, then "Another till" for the rest; on each card its heading, amount, small facts,
// tags and which actions it offers. Two orders of one table are "Two bills"; an order of a type
// this shop does not name cannot be recalled here.

#include "features/sales/open_order.h"
#include "features/sales/sales_board.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

// An order on the board with the key its card keeps across reads.
struct OpenOrderEntry {
    QString key;
    OpenOrder order;
};

struct TableCard {
    QString key{};
    QString heading{};
    // What the decline dialogs name it by: "Table 4", else the type's label.
    QString label{};
    // Parked on this till alone: declining drops it here.
    bool local = false;
    // "GOODS" for a table parked on this till, "TOTAL" for the others.
    QString amountLabel{};
    double amount = 0;
    QStringList meta{};
    QList<SalesTag> tags{};
    bool doubled = false;
    bool canRecall = false;
    bool canBill = false;
    bool canReprintKitchen = false;
    bool canDecline = false;

    bool operator==(const TableCard &) const = default;
};

struct TablesLane {
    // The order type, or "another" for "Another till".
    QString key{};
    QString title{};
    QString hint{};
    std::vector<TableCard> cards{};

    bool operator==(const TablesLane &) const = default;
};

// What the board is judged against.
struct TablesPlace {
    // The shop's enabled order types, in its order.
    QStringList enabledTypes{};
    // The types "order.enabled_types" names; none when it names none (every type is takeable).
    std::optional<QStringList> knownTypes{};
    // A complete kitchen printer on this till: kitchen slips can be reprinted.
    bool kitchenPrinter = false;
};

// Keys unique within the list: "local-<uuid>", "server-<id>", "remembered-<id>", with "#<n>" after
// a key already given.
std::vector<OpenOrderEntry> openOrderEntries(std::vector<OpenOrder> orders);
// Table numbers (not empty) on two or more orders, of whatever kind.
QSet<QString> doubledTables(const std::vector<OpenOrderEntry> &orders);
bool takeableWith(const OpenOrder &order, const std::optional<QStringList> &knownTypes);
TableCard tableCardOf(const OpenOrderEntry &entry, bool doubled, const TablesPlace &place);
std::vector<TablesLane> tablesLanesOf(const std::vector<OpenOrderEntry> &orders, const TablesPlace &place);
