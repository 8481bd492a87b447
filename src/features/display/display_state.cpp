/*
 * Makes the picture of a cart that the customer sees and carries it to and from JSON. On the
 * till's side `cartState` turns each cart line into a `DisplayLine` and `toJson` writes the
 * result; on the display's side `fromJson` reads it back. Reading is all or nothing: missing
 * values fall back to the struct's defaults, while one value of the wrong kind gives no state at
 * all. The keys written and read are spelled out separately in the two methods and have to match.
 */
#include "features/display/display_state.h"

#include "core/json_values.h"
#include "core/money.h"
#include "domain/cart.h"
#include "domain/menu.h"

#include <array>

using json_values::Json;

namespace {
// The phases `fromJson` tries by name. A new phase has to be added here as well as in
// `displayPhaseName`, or the display reads it as idle.
constexpr std::array displayPhases{DisplayPhase::idle, DisplayPhase::cart, DisplayPhase::paying,
                                   DisplayPhase::paid};

bool absent(const Json &value) { return value.is_null(); }

// A money value of the state: none when it is not a number an amount can be, so a state from
// outside never draws "Rs inf".
std::optional<double> amountIn(const Json &value) {
    if (!value.is_number()) return std::nullopt;
    const double amount = value.get<double>();
    if (!Money::isAmount(amount)) return std::nullopt;
    return amount;
}

// The halves are given a line of their own in the cart's answers; a deal's pick is one answer, its
// count shown only when more than one was picked.
QString pickAnswer(const DealPick &pick) {
    // A pick of two halves reads "½ Fajita + ½ Tikka"; the first half falls back to the pick's
    // label when it has no name of its own. The count is not shown for such a pick.
    if (pick.halfVariantId) {
        const QString first = pick.name.isEmpty() ? pick.label : pick.name;
        return QStringLiteral("½ ") + first + QStringLiteral(" + ½ ") + pick.halfName;
    }
    // Two of a pick labelled Cola read "2 × Cola", a single one just "Cola".
    if (pick.quantity >= 2) return QString::number(pick.quantity) + QStringLiteral(" × ") + pick.label;
    return pick.label;
}

DisplayLine displayLineOf(const CartLine &line) {
    // The product is rounded, not the unit price: 3 at 450.50 show 1351.50.
    DisplayLine shown{.name = line.title(),
                      .quantity = line.quantity(),
                      .amount = Money::round(line.unitPrice() * double(line.quantity()))};
    // The order of these three steps is the order the customer reads: halves, options, deal picks.
    shown.answers = line.halfLabels();
    for (const Modifier &modifier : line.modifiers())
        shown.answers.append(modifier.displayName());
    for (const DealPick &pick : line.dealPicks())
        shown.answers.append(pickAnswer(pick));
    return shown;
}
} // namespace

QString displayPhaseName(DisplayPhase phase) {
    switch (phase) {
    case DisplayPhase::idle:
        return QStringLiteral("idle");
    case DisplayPhase::cart:
        return QStringLiteral("cart");
    case DisplayPhase::paying:
        return QStringLiteral("paying");
    case DisplayPhase::paid:
        return QStringLiteral("paid");
    }
    // Reached only by a value outside the enum, which the switch does not catch.
    return QStringLiteral("idle");
}

Json DisplayLine::toJson() const {
    Json map = Json::object();
    map["name"] = name.toStdString();
    map["quantity"] = quantity;
    map["amount"] = amount;
    // Left out when empty; `fromJson` then keeps the default empty list, so the line reads back
    // equal.
    if (!answers.isEmpty()) {
        Json texts = Json::array();
        for (const QString &answer : answers)
            texts.push_back(answer.toStdString());
        map["answers"] = std::move(texts);
    }
    return map;
}

std::optional<DisplayLine> DisplayLine::fromJson(const Json &map) {
    if (!map.is_object()) return std::nullopt;
    DisplayLine line{.name = json_values::textForm(json_values::at(map, "name"))};
    // Without a quantity the line keeps its default of 1. One that is present but gives no whole
    // number refuses the line, and with it the whole state.
    if (const Json &quantity = json_values::at(map, "quantity"); !absent(quantity)) {
        const std::optional<std::int64_t> whole = json_values::integerPart(quantity);
        if (!whole) return std::nullopt;
        line.quantity = *whole;
    }
    if (const Json &amount = json_values::at(map, "amount"); !absent(amount)) {
        const std::optional<double> read = amountIn(amount);
        if (!read) return std::nullopt;
        line.amount = *read;
    }
    // The list itself must be an array, but its entries may be of other kinds than text: each is
    // taken in its text form.
    if (const Json &answers = json_values::at(map, "answers"); !absent(answers)) {
        if (!answers.is_array()) return std::nullopt;
        for (const Json &answer : answers)
            line.answers.append(json_values::textForm(answer));
    }
    return line;
}

Json DisplayState::toJson() const {
    Json map = Json::object();
    map["phase"] = displayPhaseName(phase).toStdString();
    map["shop"] = shop.toStdString();
    map["symbol"] = symbol.toStdString();
    Json shownLines = Json::array();
    for (const DisplayLine &line : lines)
        shownLines.push_back(line.toJson());
    map["lines"] = std::move(shownLines);
    map["items_total"] = itemsTotal;
    map["discount"] = discount;
    map["tax"] = tax;
    map["total"] = total;
    // An unset value leaves its key out, so the display can tell a sale not yet paid from one paid
    // with 0.
    if (paid) map["paid"] = *paid;
    if (change) map["change"] = *change;
    if (method) map["method"] = method->toStdString();
    if (orderNo) map["order_no"] = orderNo->toStdString();
    if (primary) map["primary"] = *primary;
    return map;
}

std::optional<DisplayState> DisplayState::fromJson(const Json &map) {
    if (!map.is_object()) return std::nullopt;
    DisplayState state;
    const Json &phase = json_values::at(map, "phase");
    // A phase that is not text, or matches no name exactly, leaves the default idle and does not
    // refuse the state: "Cart" reads as idle, "cart" as cart.
    if (phase.is_string())
        for (const DisplayPhase candidate : displayPhases)
            if (QString::fromStdString(phase.get<std::string>()) == displayPhaseName(candidate)) {
                state.phase = candidate;
                break;
            }
    if (const Json &shop = json_values::at(map, "shop"); !absent(shop))
        state.shop = json_values::textForm(shop);
    if (const Json &symbol = json_values::at(map, "symbol"); !absent(symbol))
        state.symbol = json_values::textForm(symbol);

    if (const Json &lines = json_values::at(map, "lines"); !absent(lines)) {
        if (!lines.is_array()) return std::nullopt;
        for (const Json &entry : lines) {
            std::optional<DisplayLine> line = DisplayLine::fromJson(entry);
            // One unreadable line refuses the state, so the customer is not shown an order with a
            // line missing.
            if (!line) return std::nullopt;
            state.lines.push_back(std::move(*line));
        }
    }

    // Reads one figure into `into`, which keeps its default of 0 when the key is absent. False
    // means a value is there but is no amount.
    const auto money = [&map](const char *key, double &into) {
        const Json &value = json_values::at(map, key);
        if (absent(value)) return true;
        const std::optional<double> read = amountIn(value);
        if (read) into = *read;
        return read.has_value();
    };
    // As `money`, but an absent key leaves the figure unset instead of 0.
    const auto optionalMoney = [&map](const char *key, std::optional<double> &into) {
        const Json &value = json_values::at(map, key);
        if (absent(value)) return true;
        into = amountIn(value);
        return into.has_value();
    };
    // Stops at the first figure that does not read. `state` is local, so what was filled in before
    // it is simply discarded.
    if (!money("items_total", state.itemsTotal) || !money("discount", state.discount) ||
        !money("tax", state.tax) || !money("total", state.total) || !optionalMoney("paid", state.paid) ||
        !optionalMoney("change", state.change))
        return std::nullopt;

    if (const Json &method = json_values::at(map, "method"); !absent(method))
        state.method = json_values::textForm(method);
    if (const Json &orderNo = json_values::at(map, "order_no"); !absent(orderNo))
        state.orderNo = json_values::textForm(orderNo);
    if (const Json &primary = json_values::at(map, "primary"); !absent(primary)) {
        state.primary = json_values::integerPart(primary);
        // `integerPart` gives none for a colour it cannot read. Without this check that would pass
        // for a state that has no brand colour.
        if (!state.primary) return std::nullopt;
    }
    return state;
}

DisplayState cartState(const Cart &cart, const Menu &menu) {
    DisplayState state{.shop = menu.companyName, .symbol = menu.currencySymbol};
    // An empty cart still carries the shop's name and symbol, with the phase left at idle for the
    // welcome.
    if (cart.isEmpty()) return state;
    state.phase = DisplayPhase::cart;
    state.lines.reserve(cart.lines.size());
    for (const CartLine &line : cart.lines)
        state.lines.push_back(displayLineOf(line));
    // Only the items total is set; discount, tax and total stay 0 and paid and change unset.
    state.itemsTotal = cart.itemsTotal();
    return state;
}
