/*
 * Works out what the kitchen has to make or drop when an order changes, and renders it as a ticket
 * for each kitchen printer. The item lists before and after are compared in both directions: what
 * the new one has beyond the old is added, what the old has beyond the new is cancelled. Items are
 * matched by a text key built from what is made, so a changed note shows up as one cancelled and
 * one added item. Nothing is remembered between calls; the caller supplies both lists.
 */
#include "local_service/kitchen_jobs.h"

#include "local_service/escpos_bytes.h"
#include "local_service/half_lines.h"
#include "local_service/order_pricing.h"

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace local_service {

namespace {

// What tells two items apart for the kitchen: what is made, not its price or its quantity.
std::string kitchenKeyOf(const Json &item) {
    // Fields go in by the fixed order of this loop, so two items give the same text even when
    // their own keys are ordered differently. Modifiers and components keep their listed order,
    // which is therefore part of the key.
    Json key = Json::object();
    for (const char *field : {"product_variant_id", "half_variant_id", "half_modifier_ids", "notes"})
        if (item.contains(field)) key[field] = item[field];
    Json modifiers = Json::array();
    for (const Json &modifier : item.value("modifiers", Json::array()))
        modifiers.push_back(modifier.value("id", Json()));
    key["modifiers"] = std::move(modifiers);
    Json components = Json::array();
    for (const Json &component : item.value("components", Json::array()))
        components.push_back({component.value("deal_item_id", Json()), component.value("variant_id", Json()),
                              component.value("half_variant_id", Json()),
                              component.value("quantity", Json())});
    key["components"] = std::move(components);
    // A free unit is kept apart from a paid one of the same variant.
    key["free"] = item.value("free_offer", Json()).is_object();
    return key.dump();
}

// A missing or non-numeric quantity counts as 0, so such an item never reaches a ticket.
std::int64_t kitchenUnits(const Json &item) {
    const auto found = item.find("quantity");
    return found != item.end() && found->is_number() ? found->get<std::int64_t>() : 0;
}

// The units of `a` beyond those of `b`, per kind of item, in the order of `a`.
std::vector<std::pair<Json, std::int64_t>> kitchenBeyond(const Json &a, const Json &b) {
    // Units of `b` not yet matched, summed per key, so it does not matter how they are split over
    // lines.
    std::map<std::string, std::int64_t> left;
    if (b.is_array())
        for (const Json &item : b)
            if (item.is_object()) left[kitchenKeyOf(item)] += kitchenUnits(item);
    std::vector<std::pair<Json, std::int64_t>> out;
    if (!a.is_array()) return out;
    for (const Json &item : a) {
        if (!item.is_object()) continue;
        // A kind that `b` lacks starts at 0 here. With 3 units in `b` and two lines of 2 in `a`,
        // the first line takes 2, the second takes the last 1, and 1 unit of the second line is
        // left over.
        std::int64_t &available = left[kitchenKeyOf(item)];
        const std::int64_t taken = std::min(kitchenUnits(item), std::max<std::int64_t>(available, 0));
        available -= taken;
        if (kitchenUnits(item) - taken > 0) out.emplace_back(item, kitchenUnits(item) - taken);
    }
    return out;
}

QString kitchenText(const Json &value) {
    return value.is_string()           ? QString::fromStdString(value.get<std::string>())
           : value.is_number_integer() ? QString::number(value.get<std::int64_t>())
                                       : QString();
}

QString kitchenNameOf(const Json &item) {
    // Trimming drops the joining space when either name is missing. With both missing, "Item"
    // keeps the row from being a bare quantity.
    const QString name =
        (kitchenText(item.value("name", Json())) + u' ' + kitchenText(item.value("variant_name", Json())))
            .trimmed();
    return name.isEmpty() ? QStringLiteral("Item") : name;
}

QByteArray kitchenTicket(const QString &title, const QString &orderNo, const QString &table,
                         const QString &type, const std::vector<std::pair<Json, std::int64_t>> &items,
                         int width) {
    QByteArray out = escpos::reset();
    // The text becomes one byte per character before it is cut, so the cut falls on a printed
    // column. Printer commands are appended to `out` directly, since this conversion and cut are
    // meant for text alone.
    const auto line = [&](const QString &text) { out += escpos::ascii(text).left(width) + '\n'; };
    out += escpos::bold(true);
    line(title);
    out += escpos::bold(false);
    line(QStringLiteral("Order ") + orderNo);
    if (!table.isEmpty()) line(QStringLiteral("Table ") + table);
    // A delivery's food leaves the shop: the kitchen packs it as such.
    if (!type.isEmpty()) {
        if (type == u"delivery") out += escpos::bold(true);
        line(QStringLiteral("Type ") + orderTypeLabel(type));
        if (type == u"delivery") out += escpos::bold(false);
    }
    line(QString(width, QLatin1Char('-')));
    for (const auto &[item, units] : items) {
        line(QString::number(units) + QStringLiteral(" x ") + kitchenNameOf(item));
        for (const QString &half : halfLines(item, QStringLiteral("   ")))
            line(half);
        for (const Json &modifier : item.value("modifiers", Json::array()))
            line(QStringLiteral("   + ") + kitchenText(modifier.value("name", Json())));
        for (const Json &component : item.value("components", Json::array())) {
            // The component's quantity is printed as listed, not multiplied by the units of the
            // line above; a missing one prints as 1.
            line(QStringLiteral("   ") + kitchenText(component.value("quantity", Json(1))) +
                 QStringLiteral(" x ") + kitchenNameOf(component));
            for (const QString &half : halfLines(component, QStringLiteral("      ")))
                line(half);
        }
        if (const auto notes = item.find("notes"); notes != item.end() && notes->is_string())
            line(QStringLiteral("   ") + QString::fromStdString(notes->get<std::string>()));
    }
    line(QString(width, QLatin1Char('-')));
    out += escpos::feedAndCut();
    return out;
}

} // namespace

QString orderTypeLabel(const QString &type) {
    if (type == u"dine_in") return QStringLiteral("Dine-in");
    if (type == u"takeaway") return QStringLiteral("Takeaway");
    if (type == u"delivery") return QStringLiteral("Delivery");
    if (type == u"retail") return QStringLiteral("Retail");
    // An unknown type is returned as it is, so it still shows on the ticket.
    return type;
}

Json kitchenJobs(const DemoData &data, const Json &before, const Json &after, const QString &orderNo,
                 const QString &table, const QString &type) {
    // Judged by the old list alone: an order that was emptied and then filled again prints as new.
    const bool fresh = !before.is_array() || before.empty();
    // The kitchen makes a deal's fixed items too; both sides name them, so they change nothing alone.
    const Json had = withDealItems(data.menu, before);
    const Json has = withDealItems(data.menu, after);
    const auto added = kitchenBeyond(has, had);
    const auto taken = kitchenBeyond(had, has);
    Json jobs = Json::array();
    if (!data.printers.is_array()) return jobs;
    for (const Json &printer : data.printers) {
        if (!printer.is_object() || printer.value("role", std::string()) != "kitchen") continue;
        const int width = printer.value("paper", std::string()) == "58mm" ? 32 : 48;
        const Json target{{"id", printer.value("id", Json())}, {"name", printer.value("name", Json())}};
        const auto job = [&](const QString &title, const std::vector<std::pair<Json, std::int64_t>> &items) {
            // Rendered anew for each printer because the paper width differs. Base64 carries the
            // control bytes, among them the closing zero of the cut command, through a JSON
            // string.
            const QByteArray bytes = kitchenTicket(title, orderNo, table, type, items, width);
            jobs.push_back(
                Json{{"escpos", bytes.toBase64().toStdString()}, {"printer", target}, {"note", nullptr}});
        };
        // Going from 2 units to 3 prints one "ADDED TO ORDER" ticket for 1 unit. A swap prints two
        // tickets, additions first, and an unchanged order prints none.
        if (!added.empty())
            job(fresh ? QStringLiteral("NEW ORDER") : QStringLiteral("ADDED TO ORDER"), added);
        if (!taken.empty()) job(QStringLiteral("CANCELLED"), taken);
    }
    return jobs;
}

} // namespace local_service
