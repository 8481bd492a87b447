/*
 * Turns the sales known to the till into what the board shows: lanes of cards by order type, and a
 * row of money figures. For the lanes, salesShownOf() picks the service's list,
 * salesWaitingShownOf() adds the outbox sales that list lacks, and laneLayoutsOf() sorts both into
 * lanes and decides how many show. Only then does salesLanesOf() make cards, while
 * salesWaitingCardsMissing() walks the same layout to name the waiting cards not made yet. The
 * layouts point into the picture and the shown list, so both must outlive them. The figures take a
 * separate path through salesFiguresOf().
 */
#include "features/sales/sales_board.h"

#include "core/money.h"
#include "domain/menu.h"
#include "domain/order_settings.h"
#include "features/outbox/sync_json.h"
#include "features/printing/document_values.h"
#include "features/shifts/declaration_view.h"

#include <QVariantMap>

#include <algorithm>
#include <cmath>

namespace dv = document_values;

QVariantList tagsForQml(const QList<SalesTag> &tags) {
    QVariantList out;
    for (const SalesTag &tag : tags)
        out.append(QVariantMap{{QStringLiteral("label"), tag.label}, {QStringLiteral("tone"), tag.tone}});
    return out;
}

namespace {

QString textOf(const SalesJson &value) { return dv::text(value); }

// A sale without a type gives an empty text, which laneFor() then treats like any other type word.
QString typeOf(const SalesJson &order) {
    const SalesJson &type = dv::at(order, "type");
    return type.is_null() ? QString() : textOf(type);
}

bool isCopy(const std::optional<UtcTime> &at) { return at.has_value(); }

// The first three labels, then "+n more" for the rest.
QStringList chipsOf(const QStringList &labels) {
    // Four labels already give three chips and "+1 more"; five give "+2 more".
    if (labels.size() <= 3) return labels;
    QStringList chips = labels.mid(0, 3);
    chips.append(QStringLiteral("+%1 more").arg(labels.size() - 3));
    return chips;
}

// One tag per payment, so a sale split over two cards carries two. The tone ignores case because
// the text may be a label such as "Cash" or a method word such as "cash".
QList<SalesTag> paidTags(const QStringList &methods) {
    QList<SalesTag> tags;
    for (const QString &method : methods)
        tags.append({QStringLiteral("Paid ") + method,
                     method.toLower() == u"cash" ? QStringLiteral("success") : QStringLiteral("info")});
    return tags;
}

// Keeps a missing figure apart from a real 0: callers leave out or mark the first and show the
// second.
std::optional<double> figureOf(const SalesJson &figures, const char *key) {
    const SalesJson &value = dv::at(figures, key);
    if (value.is_null()) return std::nullopt;
    return dv::number(value);
}

// What was counted in a closed drawer, and how far it was from what was expected.
SalesFigure countedFigure(const SalesJson &figures, const QString &symbol) {
    SalesFigure counted{.label = QStringLiteral("Counted"),
                        .amount = figureOf(figures, "counted_cash"),
                        .tone = QStringLiteral("warning")};
    // A drawer can be closed without a count, as salesDrawerClosed() accepts a closing time alone.
    // The warning tone set above then stays.
    if (!counted.amount) {
        counted.lines.append(QStringLiteral("Not counted"));
        return counted;
    }
    // Rounded before the comparison, so that a tiny remainder of floating-point arithmetic reads
    // as "Balanced" and not as short or over.
    const double variance = Money::round(dv::number(dv::at(figures, "cash_variance")));
    if (variance == 0) {
        counted.tone = QStringLiteral("success");
        counted.lines.append(QStringLiteral("Balanced"));
    } else {
        // The word carries the sign, so the amount is shown without it: -50 reads "Short" with 50,
        // and 50 reads "Over" with 50.
        counted.lines.append((variance < 0 ? QStringLiteral("Short ") : QStringLiteral("Over ")) +
                             Money::format(std::abs(variance), symbol));
    }
    return counted;
}

} // namespace

// Either sign is enough: a closing time, or a counted amount even when no closing time came with
// it.
bool salesDrawerClosed(const SalesJson &figures) {
    return dv::at(figures, "closed_at").is_string() || dv::at(figures, "counted_cash").is_number();
}

// Without a picked shift the day's list is used, empty while it has not been read. A picked shift
// uses its own list when there is one, and otherwise the matching sales of the day's list.
SalesShown salesShownOf(const SalesPicture &picture) {
    if (!picture.pickedShiftId)
        return {picture.daySales.value_or(std::vector<SalesJson>{}), picture.dayCopiedAt};
    if (picture.shiftSales) return {*picture.shiftSales, picture.shiftCopiedAt};
    // These rows come from the day's list, so its copy time goes with them; salesWaitingShownOf()
    // compares against that time.
    SalesShown shown{.copiedAt = picture.dayCopiedAt};
    if (picture.daySales)
        for (const SalesJson &order : *picture.daySales)
            if (salesIdOf(dv::at(order, "shift_id")) == picture.pickedShiftId) shown.sales.push_back(order);
    return shown;
}

// The pointers returned point into picture.waiting, so the picture must outlive them.
std::vector<const OutboxOrder *> salesWaitingShownOf(const SalesPicture &picture, const SalesPlace &place,
                                                     const SalesShown &shown) {
    std::vector<const OutboxOrder *> rows;
    // Waiting sales are shown only with the current business day and the current shift. Having
    // nothing picked counts as current for either.
    if (picture.pickedDay && picture.pickedDay != place.businessDate) return rows;
    if (picture.pickedShiftId && picture.pickedShiftId != place.currentShiftId) return rows;
    // A sale the service already lists is recognised by its client uuid and left out of the
    // waiting rows, or it would appear twice.
    std::set<QString> onTheList;
    for (const SalesJson &order : shown.sales)
        if (const SalesJson &uuid = dv::at(order, "client_uuid"); !uuid.is_null())
            onTheList.insert(textOf(uuid));
    for (const OutboxOrder &row : picture.waiting) {
        if (onTheList.contains(row.clientUuid)) continue;
        const bool sent = row.status == u"synced" || row.status == u"discrepancy";
        // A sent sale should be in the service's list, so it is normally skipped. The exception is
        // a list that is a stored copy older than the sync: with a copy of 10:00, a sale synced at
        // 10:05 still shows as waiting, while one synced at 9:55 does not. With a live list, or
        // without a sync time, a sent sale is skipped.
        if (sent && !(isCopy(shown.copiedAt) && row.syncedAt && row.syncedAt->instant() > *shown.copiedAt))
            continue;
        rows.push_back(&row);
    }
    return rows;
}

SalesCard salesSaleCard(const SalesJson &order, const std::optional<QString> &shownDay, bool printing) {
    SalesCard card{.kind = SalesCard::Kind::sale, .order = order};
    // A sale without a readable id gets 0, so several may share the key "sale-0"; salesLanesOf()
    // makes such keys distinct.
    card.orderId = salesIdOf(dv::at(order, "id")).value_or(0);
    card.key = QStringLiteral("sale-%1").arg(card.orderId);
    card.voided = textOf(dv::at(order, "status")) == u"voided";
    const SalesJson &number = dv::at(order, "order_no");
    card.title = number.is_null() ? QStringLiteral("—") : textOf(number);
    card.total = dv::number(dv::at(order, "total"));

    if (const SalesJson &table = dv::at(order, "table_number"); !table.is_null())
        card.meta.append(QStringLiteral("Table ") + textOf(table));
    card.meta.append(textOf(dv::at(order, "channel")));
    const QString businessDate = textOf(dv::at(order, "business_date"));
    // The date is added only when it differs from the day shown. With no day given it is left out.
    if (shownDay && !businessDate.isEmpty() && businessDate != *shownDay)
        card.meta.append(salesDayOf(businessDate));
    QString clock;
    // The first of these times that is present wins, so a completed sale shows when it was
    // completed and not when it was rung.
    for (const char *key : {"completed_at", "rung_at", "created_at"}) {
        if (!dv::at(order, key).is_null()) {
            clock = salesClockOf(dv::at(order, key));
            break;
        }
    }
    card.meta.append(clock);
    double count = 0;
    QStringList labels;
    for (const SalesJson &item : dv::maps(dv::at(order, "items"))) {
        count += dv::number(dv::at(item, "quantity"));
        const SalesJson &name = dv::at(item, "name");
        const SalesJson &quantity = dv::at(item, "quantity");
        labels.append((name.is_null() ? QStringLiteral("Item") : textOf(name)) + QStringLiteral(" ×") +
                      (quantity.is_null() ? QStringLiteral("1") : salesQuantityText(dv::number(quantity))));
    }
    card.meta.append(salesItemCount(count));
    // Drops the parts that came out empty, such as a missing channel or clock, so the view gets no
    // blank entries.
    card.meta.removeAll(QString());
    card.chips = chipsOf(labels);

    if (card.voided) card.tags.append({QStringLiteral("Voided"), QStringLiteral("danger")});
    if (const SalesJson &returns = dv::at(order, "returns"); returns.is_array() && !returns.empty())
        card.tags.append({QStringLiteral("Returned"), QStringLiteral("warning")});
    // A voided sale shows no payment tags, only that it was voided and, if so, returned.
    if (!card.voided) {
        QStringList methods;
        for (const SalesJson &payment : dv::maps(dv::at(order, "payments"))) {
            // The service's label is preferred, with the bare method word as the fallback.
            const SalesJson &label = dv::at(payment, "method_label");
            methods.append(textOf(label.is_null() ? dv::at(payment, "method") : label));
        }
        card.tags.append(paidTags(methods));
    }
    if (const SalesJson &cashier = dv::at(order, "cashier"); cashier.is_string())
        card.cashier = QString::fromStdString(cashier.get<std::string>());
    card.printing = printing;
    return card;
}

// Built from what the outbox stored when the sale was rung. A payload or totals text that cannot
// be read becomes an empty object, so the sale still gets a card with its title and status.
SalesCard salesWaitingCard(const OutboxOrder &row, const Menu *menu) {
    SalesCard card{.kind = SalesCard::Kind::waiting};
    card.key = QStringLiteral("waiting-") + row.clientUuid;
    // Until the sale has an order number, its local reference stands as the title.
    card.title = row.orderNo.value_or(row.localRef);
    const SalesJson payload = sync_json::storedObject(row.payload).value_or(SalesJson::object());
    const SalesJson totals = sync_json::storedObject(row.quotedTotals).value_or(SalesJson::object());
    if (const SalesJson &total = dv::at(totals, "total"); total.is_number()) card.total = total.get<double>();

    if (const SalesJson &table = dv::at(payload, "table_number"); !table.is_null())
        card.meta.append(QStringLiteral("Table ") + textOf(table));
    // The zone is looked up only for a time stored without its own offset.
    const std::optional<LocalTime> local = row.rungAt.local();
    const LocalTime rung = local ? *local : LocalTime::fromUtc(row.rungAt.instant());
    card.meta.append(salesClockText(rung.toQDateTime()));
    double count = 0;
    QStringList labels;
    for (const SalesJson &item : dv::maps(dv::at(payload, "items"))) {
        const SalesJson &quantity = dv::at(item, "quantity");
        count += dv::number(quantity);
        QString name = QStringLiteral("Item");
        // The name comes from the menu by variant id. Without a menu, an id or a match the label
        // stays "Item", so `menu` may be null.
        if (const auto variant = salesIdOf(dv::at(item, "variant_id")); variant && menu)
            if (const auto match = MenuLookup::byVariantId(*menu, *variant); match && match->product)
                name = match->product->name;
        labels.append(name + QStringLiteral(" ×") +
                      (quantity.is_null() ? QStringLiteral("1") : salesQuantityText(dv::number(quantity))));
    }
    card.meta.append(salesItemCount(count));
    card.meta.removeAll(QString());
    card.chips = chipsOf(labels);

    // Any status but "rejected" reads as waiting to sync, including a sent sale that is shown
    // because the list is an older copy.
    card.tags.append(row.status == u"rejected"
                         ? SalesTag{QStringLiteral("Needs a manager"), QStringLiteral("danger")}
                         : SalesTag{QStringLiteral("Waiting to sync"), QStringLiteral("warning")});
    QStringList methods;
    for (const SalesJson &payment : dv::maps(dv::at(payload, "payments")))
        methods.append(textOf(dv::at(payment, "method")));
    card.tags.append(paidTags(methods));
    return card;
}

namespace {

// One card of a lane before it is made: a waiting sale or one of the service's. Its key is made
// only for a card the lane shows: a lane of thousands shows eight.
struct LaneEntry {
    // Exactly one of the two pointers is set. They refer to rows of the picture and of the shown
    // list and own nothing.
    const OutboxOrder *waiting = nullptr;
    const SalesJson *sale = nullptr;

    // Follows the same pattern as the keys in salesWaitingCard() and salesSaleCard(); change them
    // together.
    QString key() const {
        if (waiting) return QStringLiteral("waiting-") + waiting->clientUuid;
        return QStringLiteral("sale-%1").arg(salesIdOf(dv::at(*sale, "id")).value_or(0));
    }
};

struct LaneLayout {
    // Holds only the key, title and hint here; salesLanesOf() fills in the cards.
    SalesLane lane{};
    std::vector<LaneEntry> entries{};
    // How many of the entries the lane shows.
    std::size_t shown = 0;
};

// The lanes with what goes in each, in order, and how much of each shows.
std::vector<LaneLayout> laneLayoutsOf(const SalesPicture &picture, const SalesPlace &place,
                                      const SalesShown &shown) {
    const std::vector<const OutboxOrder *> waiting = salesWaitingShownOf(picture, place, shown);
    std::vector<LaneLayout> layouts;
    for (const QString &type : place.enabledTypes)
        layouts.push_back(
            {.lane = {.key = type, .title = orderTypeLabel(type), .hint = QStringLiteral("Nothing rung")}});
    // The lane of each type, found once: thousands of waiting sales share a handful of types.
    std::map<QString, std::size_t> laneOfType;
    // The reference returned is good only until the next call, which may add a lane and move the
    // vector's contents. That is also why the map remembers an index and not a pointer.
    const auto laneFor = [&](const QString &type) -> LaneLayout & {
        if (const auto known = laneOfType.find(type); known != laneOfType.end())
            return layouts[known->second];
        std::size_t at = 0;
        // Looks first for the lane of an enabled type with this key.
        while (at < layouts.size() && !(layouts[at].lane.key == type && place.enabledTypes.contains(type)))
            ++at;
        if (at == layouts.size()) {
            at = 0;
            // Otherwise the sale goes to the first lane that belongs to no enabled type, which is
            // the shared "Other" lane if one was made.
            while (at < layouts.size() && place.enabledTypes.contains(layouts[at].lane.key))
                ++at;
            // "Other" is made only when a sale needs it. With two enabled types, the first sale of
            // a third type adds it at index 2, and a sale of a fourth type then finds it there.
            if (at == layouts.size())
                layouts.push_back(
                    {.lane = {.key = QStringLiteral("other"), .title = QStringLiteral("Other")}});
        }
        laneOfType.emplace(type, at);
        return layouts[at];
    };
    // Waiting cards come first in every lane, so they go in before the service's sales.
    for (const OutboxOrder *row : waiting)
        laneFor(row->orderType.value_or(QString())).entries.push_back({.waiting = row});
    // Stores the address of the list's own element, so shown.sales must not change while the
    // layouts are in use.
    for (const SalesJson &order : shown.sales)
        laneFor(typeOf(order)).entries.push_back({.sale = &order});
    // Runs after every sale is placed, since the cut depends on the full count. A lane with
    // exactly salesLaneCut entries shows them all, and an opened lane is not cut.
    for (LaneLayout &layout : layouts) {
        const bool cut =
            layout.entries.size() > std::size_t(salesLaneCut) && !picture.openLanes.contains(layout.lane.key);
        layout.shown = cut ? std::size_t(salesLaneCut) : layout.entries.size();
    }
    return layouts;
}

} // namespace

std::vector<SalesLane> salesLanesOf(const SalesPicture &picture, const SalesPlace &place) {
    // Kept in a local for the whole loop because the entries point into its sales.
    const SalesShown shown = salesShownOf(picture);
    std::vector<SalesLane> lanes;
    for (LaneLayout &layout : laneLayoutsOf(picture, place, shown)) {
        // Only the lane part is moved out; the entries and the count of the layout are still read
        // below.
        SalesLane &lane = lanes.emplace_back(std::move(layout.lane));
        // Two cards of one key would confuse the rows of the lane's model.
        std::set<QString> keys;
        for (std::size_t i = 0; i < layout.shown; ++i) {
            const LaneEntry &entry = layout.entries[i];
            SalesCard card;
            if (entry.waiting) {
                // A card made earlier is reused by the row's id. Otherwise it is made here, which
                // means reading the stored payload and looking up names in the menu.
                const auto made = picture.waitingCards.find(entry.waiting->id);
                card = made != picture.waitingCards.end() ? made->second
                                                          : salesWaitingCard(*entry.waiting, place.menu);
            } else {
                const std::int64_t id = salesIdOf(dv::at(*entry.sale, "id")).value_or(0);
                card = salesSaleCard(*entry.sale, picture.pickedDay, picture.printing.contains(id));
            }
            const QString key = entry.key();
            card.key = key;
            // The first card keeps the plain key and repeats get a number: "sale-0", "sale-0#2",
            // "sale-0#3". insert() reports whether the key was still free, so the loop ends at the
            // first unused one.
            for (int n = 2; !keys.insert(card.key).second; ++n)
                card.key = key + QStringLiteral("#%1").arg(n);
            lane.cards.push_back(std::move(card));
        }
        // The closing card carries how many entries are hidden: 11 entries with 8 shown give 3.
        // Its key cannot clash, as the others start with "waiting-" or "sale-".
        if (layout.shown < layout.entries.size())
            lane.cards.push_back({.kind = SalesCard::Kind::more,
                                  .key = QStringLiteral("more"),
                                  .hidden = int(layout.entries.size() - layout.shown)});
    }
    return lanes;
}

// Uses the same layout as salesLanesOf(), so it names only waiting rows a lane would show now, and
// not those behind a "more" card.
std::vector<std::int64_t> salesWaitingCardsMissing(const SalesPicture &picture, const SalesPlace &place) {
    std::vector<std::int64_t> missing;
    const SalesShown shown = salesShownOf(picture);
    for (const LaneLayout &layout : laneLayoutsOf(picture, place, shown))
        for (std::size_t i = 0; i < layout.shown; ++i)
            if (const OutboxOrder *row = layout.entries[i].waiting;
                row && !picture.waitingCards.contains(row->id))
                missing.push_back(row->id);
    return missing;
}

// The cells come in a fixed order: takings, cash, the count if the drawer is closed, payments
// other than cash, and cash refunds if the service gave a figure.
std::vector<SalesFigure> salesFiguresOf(const SalesJson &figures, const QString &symbol) {
    std::vector<SalesFigure> cells;
    const double orders = dv::number(dv::at(figures, "orders_count"));
    cells.push_back({.label = QStringLiteral("Takings"),
                     .amount = figureOf(figures, "total_sales"),
                     .tone = QStringLiteral("primary"),
                     .lines = {salesQuantityText(orders) +
                               (orders == 1 ? QStringLiteral(" sale") : QStringLiteral(" sales"))}});

    const bool closed = salesDrawerClosed(figures);
    // A closed drawer's cash is what was expected in it when it was counted, not what it holds now.
    SalesFigure cash{.label = closed ? QStringLiteral("Expected in the drawer")
                                     : QStringLiteral("Cash in the drawer"),
                     .amount = figureOf(figures, "expected_cash"),
                     .tone = QStringLiteral("success")};
    // A line is left out when its figure is missing, but a float of 0 is still shown.
    if (const auto opening = figureOf(figures, "opening_float"))
        cash.lines.append(QStringLiteral("Float ") + Money::format(*opening, symbol));
    if (const auto sales = figureOf(figures, "cash_sales"))
        cash.lines.append(QStringLiteral("Cash sales ") + Money::format(*sales, symbol));
    // Every other row that makes the figure, as the drawer's declaration lists them.
    for (const declaration_view::Row &move : declaration_view::cashMovesOf(figures))
        cash.lines.append(move.label + u' ' + Money::format(move.amount, symbol));
    cells.push_back(cash);
    if (closed) cells.push_back(countedFigure(figures, symbol));

    // Cash has its own cell above, and methods with nothing taken are left out, so one method in
    // use gets the single-method form below.
    std::vector<SalesJson> rows;
    for (const SalesJson &row : dv::maps(dv::at(figures, "by_payment_method")))
        if (textOf(dv::at(row, "method")) != u"cash" && dv::number(dv::at(row, "amount")) != 0)
            rows.push_back(row);
    const auto labelOf = [](const SalesJson &row) {
        const SalesJson &label = dv::at(row, "label");
        return textOf(label.is_null() ? dv::at(row, "method") : label);
    };
    SalesFigure notCash{.label = QStringLiteral("Not cash"), .tone = QStringLiteral("info")};
    // One method puts its amount in the large figure with its label below. Several leave the large
    // figure empty and list each with its own amount: 500 by one and 200 by another give two lines
    // and no total.
    if (rows.empty()) {
        notCash.lines.append(QStringLiteral("Nothing yet"));
    } else if (rows.size() == 1) {
        notCash.amount = dv::number(dv::at(rows.front(), "amount"));
        notCash.lines.append(labelOf(rows.front()));
    } else {
        for (const SalesJson &row : rows)
            notCash.lines.append(labelOf(row) + u' ' +
                                 Money::format(dv::number(dv::at(row, "amount")), symbol));
    }
    cells.push_back(notCash);

    // Depends on the figure being present, not on its size, so a given 0 still makes a cell.
    if (const auto refunds = figureOf(figures, "cash_refunds"))
        cells.push_back(
            {.label = QStringLiteral("Cash refunded"), .amount = refunds, .tone = QStringLiteral("warning")});
    return cells;
}
