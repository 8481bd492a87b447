/*
 * Turns a cart into the JSON documents that kitchen slips are printed from, using settings and
 * departments out of the bundle data. forSale places each line in a department, sorts the lines by
 * it, and wraps them in one combined slip or one slip per department name, all with the same
 * header. Separately, changesFor compares the cart's lines with its sent lines by signature and
 * returns carts that hold only the difference, with the kind of each. The object keeps its own
 * copies of the data and is not modified after construction.
 */
#include "features/outbox/offline_kitchen_ticket.h"

#include "core/json_values.h"
#include "features/printing/document_values.h"

#include <algorithm>
#include <cmath>
#include <map>

using namespace Qt::StringLiterals;
using Json = nlohmann::ordered_json;

namespace {

std::string kitchenUtf8(const QString &text) { return text.toStdString(); }

const Json &kitchenSettingsOf(const Json &data) {
    // Static because the function returns a reference, which has to outlive the call when there is
    // no settings map to point at.
    static const Json none = Json::object();
    const auto found = data.is_object() ? data.find("settings") : data.end();
    return found != data.end() && found->is_object() ? *found : none;
}

// A setting's value as text: text as it stands, anything else in its JSON form.
QString kitchenSettingText(const Json &settings, const char *key, const QString &fallback) {
    const auto found = settings.find(key);
    if (found == settings.end() || found->is_null()) return fallback;
    if (found->is_string()) return QString::fromStdString(found->get<std::string>());
    return QString::fromStdString(found->dump());
}

// A number, or text that spells one, cut to a whole number.
std::optional<std::int64_t> kitchenWholeNumber(const Json &value) {
    double read = 0;
    if (value.is_number()) {
        read = value.get<double>();
    } else if (value.is_string()) {
        bool ok = false;
        read = QString::fromStdString(value.get<std::string>()).trimmed().toDouble(&ok);
        if (!ok) return std::nullopt;
    } else {
        return std::nullopt;
    }
    // The bound keeps the cast to a 64-bit integer in range and lies below 2^53, up to which a
    // double holds whole numbers exactly. Text such as "nan" can parse as a number, hence the
    // finite check. "12.9" gives 12 and "-2.5" gives -2.
    if (!std::isfinite(read) || std::abs(read) > 9e15) return std::nullopt;
    if (value.is_number_integer()) return value.get<std::int64_t>();
    return std::int64_t(std::trunc(read));
}

// An id: a whole number, or text that spells one; none for anything else.
std::optional<std::int64_t> kitchenId(const Json &value) {
    if (value.is_string()) {
        bool ok = false;
        // Stricter than kitchenWholeNumber: " 12 " gives 12, but "7.5" gives none instead of being
        // cut to 7, so a malformed id cannot match another record.
        const qlonglong id = QString::fromStdString(value.get<std::string>()).trimmed().toLongLong(&ok);
        return ok ? std::optional<std::int64_t>(id) : std::nullopt;
    }
    return json_values::wholeId(value);
}

Json kitchenOptionalText(const std::optional<QString> &text) {
    return text ? Json(kitchenUtf8(*text)) : Json(nullptr);
}

// Every variant has a "Regular" one; the kitchen needs no word for it.
Json kitchenVariantName(const QString &name) {
    return name.isEmpty() || name == u"Regular" ? Json(nullptr) : Json(kitchenUtf8(name));
}

QString kitchenTypeWord(const QString &orderType) {
    if (orderType == u"dine_in") return u"Dine-in"_s;
    if (orderType == u"takeaway") return u"Takeaway"_s;
    if (orderType == u"delivery") return u"Delivery"_s;
    if (orderType == u"retail") return u"Retail"_s;
    return orderType;
}

// The modifiers grouped under their group's name on that product, groups in the order first met.
Json kitchenModifierGroups(const std::vector<Modifier> &modifiers, const Product *product) {
    // A vector searched by name, not a map, keeps the order first met. Cheese (Extras), Thin
    // (Crust), Olives (Extras) become Extras with Cheese and Olives, then Crust with Thin.
    // Modifiers whose group isn't found, or that come without a product, share one entry with no
    // name, written as a null group.
    std::vector<std::pair<std::optional<QString>, Json>> groups;
    for (const Modifier &modifier : modifiers) {
        std::optional<QString> name;
        if (product)
            for (const ModifierGroup &group : product->modifierGroups)
                if (group.id == modifier.groupId) {
                    name = group.name;
                    break;
                }
        auto group = std::ranges::find_if(groups, [&](const auto &g) { return g.first == name; });
        if (group == groups.end()) {
            groups.emplace_back(name, Json::array());
            // Taken afresh, since emplace_back may move the storage and leave the earlier iterator
            // dangling.
            group = groups.end() - 1;
        }
        group->second.push_back(kitchenUtf8(modifier.displayName()));
    }
    Json out = Json::array();
    for (auto &[name, options] : groups)
        out.push_back(Json{{"group", kitchenOptionalText(name)}, {"options", std::move(options)}});
    return out;
}

QString kitchenSortedIds(std::vector<std::int64_t> ids, QChar separator) {
    // Sorting the by-value copy makes the text independent of the order in which options were
    // picked: 7 then 3 and 3 then 7 both read "3,7" with a comma.
    std::ranges::sort(ids);
    QStringList parts;
    for (const std::int64_t id : ids)
        parts.append(QString::number(id));
    return parts.join(separator);
}

std::vector<std::int64_t> kitchenModifierIds(const std::vector<Modifier> &modifiers) {
    std::vector<std::int64_t> ids;
    for (const Modifier &modifier : modifiers)
        ids.push_back(modifier.id);
    return ids;
}

// Lines of `a` less the units of `b` with the same signature, each line keeping its own fields.
std::vector<CartLine> kitchenMinus(const std::vector<CartLine> &a, const std::vector<CartLine> &b) {
    // Units are pooled per signature, so it doesn't matter how they are split over lines. With 3
    // and 2 units of one signature in `a` and 4 in `b`, the first line uses up 3 and is dropped,
    // the second uses the last 1 and stays with quantity 1.
    std::map<QString, std::int64_t> left;
    for (const CartLine &line : b)
        left[OfflineKitchenTicket::signatureOf(line)] += line.quantity();
    std::vector<CartLine> out;
    for (const CartLine &line : a) {
        // A reference into the map, so what this line takes is gone for later lines of the same
        // signature. A signature that `b` lacks starts at 0 and the line is kept whole.
        std::int64_t &available = left[OfflineKitchenTicket::signatureOf(line)];
        const std::int64_t taken = std::min(line.quantity(), std::max<std::int64_t>(available, 0));
        available -= taken;
        if (line.quantity() - taken >= 1) out.push_back(line.copyWith({.quantity = line.quantity() - taken}));
    }
    return out;
}

Cart kitchenCartWith(const Cart &cart, std::vector<CartLine> lines) {
    Cart copy = cart;
    copy.lines = std::move(lines);
    return copy;
}

} // namespace

// The settings are read from m_data, not from the parameter, which has been moved from by then.
// This relies on m_data being declared before m_settings.
OfflineKitchenTicket::OfflineKitchenTicket(Json bundleData, std::vector<Category> categories)
    : m_data(std::move(bundleData)), m_settings(kitchenSettingsOf(m_data)),
      m_categories(std::move(categories)) {}

bool OfflineKitchenTicket::isEnabled() const {
    const auto found = m_settings.find("kitchen.enabled");
    if (found == m_settings.end() || found->is_null()) return false;
    if (found->is_boolean()) return found->get<bool>();
    if (found->is_number()) return found->get<double>() != 0;
    if (found->is_string()) {
        const std::string value = found->get<std::string>();
        return !value.empty() && value != "0";
    }
    // What is left here, such as an array or an object, counts as on.
    return true;
}

bool OfflineKitchenTicket::byDepartment() const {
    return kitchenSettingText(m_settings, "kitchen.ticket_mode", u"combined"_s) == u"by_department";
}

bool OfflineKitchenTicket::drawsPictures() const {
    return kitchenSettingText(m_settings, "kitchen.render", u"text"_s) == u"image";
}

OfflineKitchenTicket::Department OfflineKitchenTicket::departmentFor(const Product &product) const {
    // The product's own department wins; its category's is consulted only when it has none. With
    // no id, or an id the bundle does not list, the result is "Kitchen" with sort order 9999 and
    // no printer.
    std::optional<std::int64_t> id = product.departmentId;
    if (!id && product.categoryId)
        for (const Category &category : m_categories)
            if (category.id == *product.categoryId) {
                id = category.departmentId;
                break;
            }
    Department department{.name = u"Kitchen"_s};
    if (!id) return department;
    const auto list = m_data.is_object() ? m_data.find("departments") : m_data.end();
    if (list == m_data.end() || !list->is_array()) return department;
    for (const Json &entry : *list) {
        if (!entry.is_object()) continue;
        const auto entryId = entry.find("id");
        // `id` holds a value at this point, so an entry whose own id can't be read never matches.
        // Ids may be numbers or text: an entry with "4" matches 4.
        if (entryId == entry.end() || kitchenId(*entryId) != id) continue;
        // An entry without a name keeps "Kitchen" but still brings its own sort order and printer.
        if (const QString name = document_values::text(document_values::at(entry, "name")); !name.isEmpty())
            department.name = name;
        department.sortOrder = kitchenWholeNumber(document_values::at(entry, "sort_order")).value_or(9999);
        department.printerId = kitchenId(document_values::at(entry, "printer_id"));
        break;
    }
    return department;
}

Json OfflineKitchenTicket::header(const Cart &cart, const KitchenTicketFacts &facts) const {
    const Json &branch = document_values::at(m_data, "branch");
    const QDateTime wallClock = facts.time.toQDateTime();
    Json header = Json::object();
    header["branch"] = document_values::at(branch, "name");
    header["order_no"] = kitchenUtf8(facts.orderNo);
    header["table_number"] = kitchenOptionalText(cart.tableNumber);
    header["type"] = kitchenUtf8(kitchenTypeWord(cart.orderType));
    header["customer"] = nullptr;
    header["cashier"] = kitchenUtf8(facts.cashierName);
    header["terminal"] = kitchenUtf8(facts.terminalName);
    header["time"] = kitchenUtf8(document_values::clockText(wallClock.time()));
    header["date"] = kitchenUtf8(document_values::dateText(wallClock.date()));
    header["notes"] = nullptr;
    return header;
}

// Describes one cart line for the kitchen, without any price. Missing texts are written as null
// and missing lists as empty arrays; half_modifiers is the exception, being left out unless a half
// has modifiers of its own.
Json OfflineKitchenTicket::lineMap(const CartLine &line, const QString &department) {
    Json map = Json::object();
    map["quantity"] = double(line.quantity());
    map["name"] = line.isHalfAndHalf() ? "Half & Half" : kitchenUtf8(line.product().name);
    map["variant_name"] = kitchenVariantName(line.variant().name);
    Json halves = Json::array();
    if (line.isHalfAndHalf()) {
        halves.push_back(kitchenUtf8(line.product().name));
        halves.push_back(line.halfProduct() ? kitchenUtf8(line.halfProduct()->name) : std::string());
    }
    map["halves"] = std::move(halves);
    const auto &halfModifiers = line.halfModifiers();
    if (line.isHalfAndHalf() &&
        std::ranges::any_of(halfModifiers, [](const auto &l) { return !l.empty(); })) {
        // Group names are looked up on the product of the half concerned; without a second product
        // the first one serves for both.
        const Product *second = line.halfProduct() ? line.halfProduct() : &line.product();
        Json perHalf = Json::array();
        // Two entries are written even if one half has nothing, so that positions match `halves`:
        // modifiers on the second half alone give an empty array followed by its groups.
        perHalf.push_back(halfModifiers.size() > 0 ? kitchenModifierGroups(halfModifiers[0], &line.product())
                                                   : Json::array());
        perHalf.push_back(halfModifiers.size() > 1 ? kitchenModifierGroups(halfModifiers[1], second)
                                                   : Json::array());
        map["half_modifiers"] = std::move(perHalf);
    }
    map["department"] = kitchenUtf8(department);
    map["modifiers"] = kitchenModifierGroups(line.modifiers(), &line.product());
    Json components = Json::array();
    for (const DealPick &pick : line.dealPicks()) {
        // The pick's own name is preferred and its label stands in when that is empty. For a
        // half-and-half pick this text becomes the first half, as the component itself is called
        // "Half & Half".
        const QString named = pick.name.isEmpty() ? pick.label : pick.name;
        Json component = Json::object();
        component["quantity"] = double(pick.quantity);
        component["name"] = pick.halfVariantId ? std::string("Half & Half") : kitchenUtf8(named);
        component["variant_name"] = kitchenVariantName(pick.variantName);
        component["halves"] = pick.halfVariantId
                                  ? Json::array({kitchenUtf8(named), kitchenUtf8(pick.halfName)})
                                  : Json::array();
        component["modifiers"] = Json::array();
        components.push_back(std::move(component));
    }
    map["components"] = std::move(components);
    map["notes"] = kitchenOptionalText(line.notes());
    return map;
}

QList<KitchenSlip> OfflineKitchenTicket::forSale(const Cart &cart, const KitchenTicketFacts &facts) const {
    if (!isEnabled() || cart.lines.empty()) return {};
    // Built once and copied into every slip, so the slips of one sale agree on number, time and
    // cashier.
    const Json head = header(cart, facts);

    struct Placed {
        Department department;
        Json map;
    };
    std::vector<Placed> placed;
    for (const CartLine &line : cart.lines) {
        Department department = departmentFor(line.product());
        Json map = lineMap(line, department.name);
        placed.push_back({std::move(department), std::move(map)});
    }
    // Orders by department sort order, then by name where orders tie. The sort must be stable so
    // that lines of one department keep their cart order: Grill (2), Bar (1), Grill (2) becomes
    // Bar, then the two Grill lines as they were rung up.
    std::ranges::stable_sort(placed, [](const Placed &a, const Placed &b) {
        if (a.department.sortOrder != b.department.sortOrder)
            return a.department.sortOrder < b.department.sortOrder;
        return a.department.name < b.department.name;
    });

    const auto document = [&](QList<Json> lines, std::optional<QString> department, int sequence) {
        KitchenTicketDocument ticket;
        ticket.kind = facts.kind;
        ticket.header = head;
        ticket.lines = std::move(lines);
        ticket.department = std::move(department);
        ticket.sequence = sequence;
        ticket.asImage = drawsPictures();
        return ticket;
    };

    // The combined slip names no department and no printer, but its lines are still in department
    // order and each map carries its department's name.
    if (!byDepartment()) {
        QList<Json> lines;
        for (const Placed &p : placed)
            lines.append(p.map);
        return {KitchenSlip{document(std::move(lines), std::nullopt, 1), std::nullopt}};
    }
    // Slips are split by department name, in the sorted order, and numbered from 1 in that order.
    QStringList names;
    for (const Placed &p : placed)
        if (!names.contains(p.department.name)) names.append(p.department.name);
    QList<KitchenSlip> slips;
    for (qsizetype n = 0; n < names.size(); ++n) {
        QList<Json> lines;
        std::optional<std::int64_t> printerId;
        bool first = true;
        for (const Placed &p : placed) {
            if (p.department.name != names[n]) continue;
            // The flag marks the first line because an empty printerId can't: it may equally mean
            // that the department has no printer.
            if (first) printerId = p.department.printerId;
            first = false;
            lines.append(p.map);
        }
        slips.append(KitchenSlip{document(std::move(lines), names[n], int(n + 1)), printerId});
    }
    return slips;
}

std::vector<KitchenChange> OfflineKitchenTicket::changesFor(const Cart &cart) {
    if (cart.sentLines.empty()) {
        if (cart.lines.empty()) return {};
        return {KitchenChange{cart, u"new"_s}};
    }
    // With 2 teas sent and 3 teas and a cake in the cart, the result is one addition of 1 tea and
    // 1 cake. A line whose note or modifiers changed has a new signature, so it yields both an
    // addition of the new form and a cancellation of the old one.
    std::vector<KitchenChange> changes;
    if (auto added = kitchenMinus(cart.lines, cart.sentLines); !added.empty())
        changes.push_back({kitchenCartWith(cart, std::move(added)), u"addition"_s});
    if (auto taken = kitchenMinus(cart.sentLines, cart.lines); !taken.empty())
        changes.push_back({kitchenCartWith(cart, std::move(taken)), u"cancellation"_s});
    return changes;
}

// Quantity is left out on purpose of the comparison: kitchenMinus counts units per signature.
// Variant 12 with modifiers 7 and 3, the note "no salt", no picks and no half modifiers gives
// "12/|3,7||no salt|". Any field added here makes lines that differ in it separate for the
// kitchen.
QString OfflineKitchenTicket::signatureOf(const CartLine &line) {
    const QString variants = QString::number(line.variant().id) + u'/' +
                             (line.halfVariant() ? QString::number(line.halfVariant()->id) : QString());
    QStringList picks;
    for (const DealPick &pick : line.dealPicks())
        picks.append(QString::number(pick.dealItemId) + u'=' + QString::number(pick.variantId) + u'/' +
                     (pick.halfVariantId ? QString::number(*pick.halfVariantId) : QString()) + u'x' +
                     QString::number(pick.quantity));
    // Picks read like "5=9/x2" (deal item 5, variant 9, two units) and are sorted, so their order
    // in the cart makes no difference. The halves below are not sorted, since swapping their
    // modifiers is a different item.
    picks.sort();
    QStringList halves;
    for (const auto &half : line.halfModifiers())
        halves.append(kitchenSortedIds(kitchenModifierIds(half), u'.'));
    return QStringList{variants, kitchenSortedIds(kitchenModifierIds(line.modifiers()), u','),
                       picks.join(u','), line.notes().value_or(QString()).trimmed(), halves.join(u'/')}
        .join(u'|');
}

bool hasUnsentLines(const Cart &cart) {
    // A cart with neither an order id nor a parked uuid is not a recalled one, so its lines do not
    // count as unsent.
    if (!cart.orderId && !cart.parkedUuid) return false;
    // Units taken off don't count: 2 sent and 1 left in the cart is false, while 2 sent and 3 in
    // the cart is true.
    return std::ranges::any_of(OfflineKitchenTicket::changesFor(cart),
                               [](const KitchenChange &change) { return change.kind != u"cancellation"; });
}
