/*
 * Sorts the open orders into lanes of cards, one lane for each enabled order type and a last one
 * for the rest. openOrderEntries first gives each order a key; tablesLanesOf then finds the tables
 * with more than one order and builds the cards through tableCardOf. That count runs over the
 * whole list before any card is made, so two orders on one table are marked even when they fall in
 * different lanes.
 */
#include "features/sales/tables_board.h"

#include "domain/order_settings.h"
#include "features/sales/sales_texts.h"

#include <QHash>

namespace {

// The prefix keeps a server order and a remembered one with the same id apart. Orders without an
// id share the number 0, so this key alone may repeat; openOrderEntries tells such orders apart.
QString baseKeyOf(const OpenOrder &order) {
    switch (order.kind()) {
    case OpenOrder::Kind::local:
        return QStringLiteral("local-") + order.hold()->clientUuid;
    case OpenOrder::Kind::server:
        return QStringLiteral("server-") + QString::number(order.orderId().value_or(0));
    case OpenOrder::Kind::remembered:
        return QStringLiteral("remembered-") + QString::number(order.orderId().value_or(0));
    }
    return {};
}

QString countOf(std::int64_t count, const char *one, const char *many) {
    return QString::number(count) + u' ' + QString::fromLatin1(count == 1 ? one : many);
}

QString headingOf(const OpenOrder &order) {
    if (const std::optional<QString> table = order.tableNumber()) return QStringLiteral("Table ") + *table;
    return order.reference().value_or(order.typeLabel());
}

QList<SalesTag> tagsOf(const OpenOrder &order, bool doubled) {
    QList<SalesTag> tags;
    if (order.isLocal()) tags.append({QStringLiteral("This till only"), QStringLiteral("warning")});
    if (order.isConfirmed() && order.fromCallCentre())
        tags.append({QStringLiteral("Phone order"), QStringLiteral("info")});
    // The time seen is held in UTC and is converted first, so the tag shows the till's own clock.
    if (order.seenAt())
        tags.append(
            {QStringLiteral("Last seen ") + salesClockText(LocalTime::fromUtc(*order.seenAt()).toQDateTime()),
             QStringLiteral("warning")});
    // The danger tone is the only filled one.
    if (doubled) tags.append({QStringLiteral("Two bills"), QStringLiteral("danger")});
    return tags;
}

} // namespace

std::vector<OpenOrderEntry> openOrderEntries(std::vector<OpenOrder> orders) {
    std::vector<OpenOrderEntry> entries;
    QHash<QString, int> given;
    for (OpenOrder &order : orders) {
        const QString base = baseKeyOf(order);
        // A new key starts at 0 in the hash, and the count before the increment is used. Three
        // orders with the base "server-0" get "server-0", "server-0#1" and "server-0#2", so the
        // suffix follows the order of the list passed in.
        const int seen = given[base]++;
        entries.push_back({seen == 0 ? base : base + u'#' + QString::number(seen), std::move(order)});
    }
    return entries;
}

// Empty table texts are left out of the count, or orders without a real table would mark one
// another as doubled. Tables 4, 4, 7 and an empty one give only 4.
QSet<QString> doubledTables(const std::vector<OpenOrderEntry> &orders) {
    QHash<QString, int> counts;
    for (const OpenOrderEntry &entry : orders)
        if (const std::optional<QString> table = entry.order.tableNumber(); table && !table->isEmpty())
            ++counts[*table];
    QSet<QString> doubled;
    for (auto count = counts.cbegin(); count != counts.cend(); ++count)
        if (count.value() > 1) doubled.insert(count.key());
    return doubled;
}

bool takeableWith(const OpenOrder &order, const std::optional<QStringList> &knownTypes) {
    const QString type = order.orderType();
    // Without a list of known types nothing is ruled out, and an order that names no type can be
    // taken too.
    return !knownTypes || type.isEmpty() || knownTypes->contains(type);
}

TableCard tableCardOf(const OpenOrderEntry &entry, bool doubled, const TablesPlace &place) {
    const OpenOrder &order = entry.order;
    const std::int64_t lines = std::int64_t(order.items().size());
    // Lines count the entries and items count the units, so the two can differ on one card.
    QStringList meta{order.typeLabel(), countOf(lines, "line", "lines"),
                     countOf(order.units(), "item", "items"), order.cashier()};
    // hold() is read only after isLocal() has answered yes, as baseKeyOf reads it only for the
    // local kind.
    if (order.isLocal() && order.hold()->pushError) meta.append(QStringLiteral("Not sent up"));
    const bool hasId = order.orderId().has_value();
    // Billing and the kitchen reprint need an order id, and the reprint needs a kitchen printer as
    // well. Declining does not depend on an id: it is offered for an unconfirmed order, and for a
    // confirmed one only when it came from a waiter.
    return {.key = entry.key,
            .heading = headingOf(order),
            .label = order.label(),
            .local = order.isLocal(),
            .amountLabel = order.isLocal() ? QStringLiteral("GOODS") : QStringLiteral("TOTAL"),
            .amount = order.amount(),
            .meta = meta,
            .tags = tagsOf(order, doubled),
            .doubled = doubled,
            .canRecall = takeableWith(order, place.knownTypes),
            .canBill = hasId,
            .canReprintKitchen = hasId && place.kitchenPrinter,
            .canDecline = !order.isConfirmed() || order.fromWaiter()};
}

std::vector<TablesLane> tablesLanesOf(const std::vector<OpenOrderEntry> &orders, const TablesPlace &place) {
    const QSet<QString> doubled = doubledTables(orders);
    const auto cardOf = [&](const OpenOrderEntry &entry) {
        const std::optional<QString> table = entry.order.tableNumber();
        return tableCardOf(entry, table && doubled.contains(*table), place);
    };
    std::vector<TablesLane> lanes;
    for (const QString &type : place.enabledTypes) {
        // The lane is added even when no order matches its type, and the hint is there for that
        // case. Lanes follow the order of the enabled types, and cards follow the order of the
        // list.
        TablesLane lane{
            .key = type, .title = orderTypeLabel(type), .hint = QStringLiteral("Nothing waiting")};
        for (const OpenOrderEntry &entry : orders)
            if (entry.order.orderType() == type) lane.cards.push_back(cardOf(entry));
        lanes.push_back(std::move(lane));
    }
    // Takes the orders whose type is not enabled, which the loop above passed over, so no order
    // drops off the board. Unlike the other lanes it is left out when empty.
    TablesLane other{.key = QStringLiteral("another"), .title = QStringLiteral("Another till")};
    for (const OpenOrderEntry &entry : orders)
        if (!place.enabledTypes.contains(entry.order.orderType())) other.cards.push_back(cardOf(entry));
    if (!other.cards.empty()) lanes.push_back(std::move(other));
    return lanes;
}
