#pragma once

// What the sales screen's board shows, worked out in one place from the screen's reads: which of
// the service's sales and of the outbox's sales stand for the day and drawer picked, the lanes by
// order type with their cards (a lane longer than eight is cut until the cashier opens it), and
// the cells of the drawer figures.

#include "core/date_time.h"
#include "data/db/outbox_tables.h"
#include "features/sales/sales_texts.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <vector>

class Menu;

// A status tag: its label and its tone ("success", "info", "warning", "danger").
struct SalesTag {
    QString label;
    QString tone;
    bool operator==(const SalesTag &) const = default;
};

// Tags as a card's delegate reads them: a list of {label, tone}.
QVariantList tagsForQml(const QList<SalesTag> &tags);

struct SalesCard {
    enum class Kind { sale, waiting, more };

    Kind kind = Kind::sale;
    // The same card across pictures: "sale-<id>", "waiting-<client uuid>", "more".
    QString key{};
    // A sale: its "id" (0 when absent), which "Print again" prints.
    std::int64_t orderId = 0;
    QString title{};
    std::optional<double> total{};
    bool voided = false;
    QStringList meta{};
    QStringList chips{};
    QList<SalesTag> tags{};
    QString cashier{};
    bool printing = false;
    // The "Show n more" card: how many cards the lane leaves out.
    int hidden = 0;
    // A sale: the order map as the list read it, which a tap opens.
    SalesJson order{};

    bool operator==(const SalesCard &) const = default;
};

struct SalesLane {
    // The order type, or "other".
    QString key{};
    QString title{};
    QString hint{};
    std::vector<SalesCard> cards{};

    bool operator==(const SalesLane &) const = default;
};

struct SalesFigure {
    QString label{};
    std::optional<double> amount{};
    // "primary", "success", "info", "warning".
    QString tone{};
    QStringList lines{};

    bool operator==(const SalesFigure &) const = default;
};

// The screen's reads as the board takes them.
struct SalesPicture {
    std::optional<QString> pickedDay{};
    std::optional<std::int64_t> pickedShiftId{};
    std::optional<std::vector<SalesJson>> daySales{};
    std::optional<UtcTime> dayCopiedAt{};
    std::optional<std::vector<SalesJson>> shiftSales{};
    std::optional<UtcTime> shiftCopiedAt{};
    // Newest rung first, as the store reads them for the board: without their payloads.
    std::vector<OutboxOrder> waiting{};
    // The cards of waiting sales read whole, by row id. Only the cards a lane shows are made; a
    // waiting sale shown without one here is made from its row, which then needs its payload.
    std::map<std::int64_t, SalesCard> waitingCards{};
    std::set<QString> openLanes{};
    std::set<std::int64_t> printing{};
};

// Where the till stands: its business date, the service id of its open drawer, the shop's order
// types and the menu that names the outbox sales' products.
struct SalesPlace {
    std::optional<QString> businessDate{};
    std::optional<std::int64_t> currentShiftId{};
    QStringList enabledTypes{};
    const Menu *menu = nullptr;
};

// The service's sales shown, and the time of the copy they came from when they are one.
struct SalesShown {
    std::vector<SalesJson> sales{};
    std::optional<UtcTime> copiedAt{};
};

inline constexpr int salesLaneCut = 8;

SalesShown salesShownOf(const SalesPicture &picture);
// Outbox sales stand only on the business date and the current drawer (or the whole day); a sale
// the shown list has already is left out, and a sent one stands only while the list is a copy
// older than its sending.
std::vector<const OutboxOrder *> salesWaitingShownOf(const SalesPicture &picture, const SalesPlace &place,
                                                     const SalesShown &shown);
SalesCard salesSaleCard(const SalesJson &order, const std::optional<QString> &shownDay, bool printing);
SalesCard salesWaitingCard(const OutboxOrder &row, const Menu *menu);
// One lane per enabled type in the shop's order, then "Other" when a shown sale needs it. Cards are
// made only for what a lane shows: its first eight, or all of an opened lane.
std::vector<SalesLane> salesLanesOf(const SalesPicture &picture, const SalesPlace &place);
// True when a drawer's figures are those of a closed drawer: they tell its closing or its count.
bool salesDrawerClosed(const SalesJson &figures);
// The waiting sales the lanes show that have no card in `waitingCards` yet, by row id.
std::vector<std::int64_t> salesWaitingCardsMissing(const SalesPicture &picture, const SalesPlace &place);
std::vector<SalesFigure> salesFiguresOf(const SalesJson &figures, const QString &symbol);
