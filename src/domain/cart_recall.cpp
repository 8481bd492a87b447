/*
 * Rebuilds a Cart from order JSON by looking each item up on the menu given in the RecallGround.
 * Both recallHeld and recallParked walk "items", resolve the variant through MenuFinder, collect
 * the parts whose keys differ between the two shapes, and let lineOf read the keys they share and
 * make the line. All reading goes through field(), which turns a missing key into null, so the
 * small typed readers alone decide what a missing or mistyped value means. The sent lines are
 * copied from the cart's lines once the walk is over. recallHeldWithRound reads the round with
 * recallParked and then combines the result with the held order's identity.
 */
#include "domain/cart_recall.h"

#include "core/json_values.h"
#include "core/money.h"
#include "domain/half_and_half.h"
#include "domain/menu.h"

#include <algorithm>
#include <unordered_map>

using Json = nlohmann::ordered_json;
using namespace Qt::StringLiterals;

namespace {
// Hands back a reference, either into `object` or to one shared null, so the object has to outlive
// the result. Asking a value that is no object also gives that null, which lets calls be nested
// without checks in between.
const Json &field(const Json &object, const char *key) {
    // Static because it is returned by reference; a local would be gone by the time the caller
    // reads it.
    static const Json missing;
    if (!object.is_object()) return missing;
    const auto found = object.find(key);
    return found == object.end() ? missing : *found;
}

// An id only when the number is a whole one within the 64-bit range.
std::optional<std::int64_t> recallId(const Json &value) { return json_values::wholeId(value); }

std::int64_t recallIdOr(const Json &value, std::int64_t fallback) {
    return recallId(value).value_or(fallback);
}

// A count: any number, its fraction cut off; anything else reads as 1.
std::int64_t countOf(const Json &value) { return value.is_number() ? catalogue::readInt(value) : 1; }

// A recalled line's quantity as the till could have rung it: missing reads as 1 and more than a
// line can hold as the most; below 1 there is no line to ring, so none.
std::optional<std::int64_t> lineQuantity(const Json &value) {
    // The cut comes before the bound: 2.7 rings as 2, while 0.5 becomes 0 and the line is left
    // out. A text such as "3" is no number and reads as 1.
    const std::int64_t quantity = countOf(value);
    if (quantity < 1) return std::nullopt;
    return std::min(quantity, CartLine::maxQuantity);
}

// A deal pick's quantity within the same bounds, below 1 as 1: a pick is part of its line and is
// never left out.
std::int64_t pickQuantity(const Json &value) {
    // Where lineQuantity gives none for 0 or -2, this gives 1; above the maximum both give the
    // maximum.
    return std::clamp<std::int64_t>(countOf(value), 1, CartLine::maxQuantity);
}

// An amount sent as text, such as "12.5", gives none, as does a number that Money does not accept
// as an amount.
std::optional<double> optionalAmount(const Json &value) {
    if (!value.is_number()) return std::nullopt;
    const double amount = value.get<double>();
    return Money::isAmount(amount) ? std::optional(amount) : std::nullopt;
}

// None stands for null, which is also what field() gives for a missing key, so the callers'
// value_or fallbacks cover both cases.
std::optional<QString> optionalText(const Json &value) {
    if (value.is_null()) return std::nullopt;
    return catalogue::textForm(value);
}

QString textOrEmpty(const Json &value) { return optionalText(value).value_or(QString()); }

// Keeps three states apart: true, false and not told. A 1 or a "true" in quotes counts as not
// told.
std::optional<bool> optionalFlag(const Json &value) {
    if (!value.is_boolean()) return std::nullopt;
    return value.get<bool>();
}

// The numbers of a list, as integers; anything else in it, or a value that is no list, gives none.
std::vector<std::int64_t> numbersIn(const Json &value, const char *key = nullptr) {
    std::vector<std::int64_t> ids;
    if (!value.is_array()) return ids;
    // With a key, the number is read from inside each entry: for "id", [{"id":4},{},{"id":9}]
    // gives 4 and 9. Order and repeats are kept.
    for (const Json &entry : value)
        if (const auto id = recallId(key ? field(entry, key) : entry)) ids.push_back(*id);
    return ids;
}

// A product of the menu and one of its variants, the product held through the menu.
struct Found {
    std::shared_ptr<const Product> product;
    // Points into `product`, so it is valid only as long as that product is held.
    const Variant *variant = nullptr;
};

class MenuFinder {
public:
    // A null menu is replaced by an empty one, so variant() can dereference m_menu without a check
    // and simply finds nothing.
    explicit MenuFinder(std::shared_ptr<const Menu> menu)
        : m_menu(menu ? std::move(menu) : std::make_shared<const Menu>()) {}

    std::optional<Found> variant(std::int64_t id) const {
        const auto found = MenuLookup::byVariantId(*m_menu, id);
        if (!found) return std::nullopt;
        // The aliasing constructor of shared_ptr points at the product but shares ownership of the
        // whole menu. A cart line therefore keeps its menu alive after a newer one has been
        // loaded, and no product is copied.
        return Found{std::shared_ptr<const Product>(m_menu, found->product), found->variant};
    }

private:
    std::shared_ptr<const Menu> m_menu;
};

// Every modifier of every modifier group of a product, by id.
class ModifierIndex {
public:
    // A null product leaves the index empty, which halfModifiersOf relies on when there is no
    // second half. The map points into the product, so the index must not outlive it.
    explicit ModifierIndex(const Product *product) {
        if (!product) return;
        // try_emplace keeps the first entry, so a modifier id found in several groups answers with
        // the one from the earliest group.
        for (const ModifierGroup &group : product->modifierGroups)
            for (const Modifier &modifier : group.modifiers)
                m_byId.try_emplace(modifier.id, &modifier);
    }

    // Each number of the list, or the "id" of each object of it with `key`, in list order.
    std::vector<Modifier> named(const Json &list, const char *key = nullptr) const {
        // Ids the product does not have are skipped, and an id listed twice gives its modifier
        // twice. The modifiers are copied, so the result does not depend on the index.
        std::vector<Modifier> modifiers;
        for (std::int64_t id : numbersIn(list, key))
            if (const auto found = m_byId.find(id); found != m_byId.end())
                modifiers.push_back(*found->second);
        return modifiers;
    }

private:
    std::unordered_map<std::int64_t, const Modifier *> m_byId;
};

// The first half's modifiers from the line's product, the second's from the second half's product
// (none without it); nothing when neither half has any.
std::vector<std::vector<Modifier>> halfModifiersOf(const Product &product, const Product *halfProduct,
                                                   const Json &ids) {
    // Indexing a const array past its end is undefined, hence the check for an empty list here and
    // the size check before ids[1].
    if (!ids.is_array() || ids.empty()) return {};
    std::vector<Modifier> first = ModifierIndex(&product).named(ids[0]);
    std::vector<Modifier> second =
        ids.size() > 1 ? ModifierIndex(halfProduct).named(ids[1]) : std::vector<Modifier>{};
    // The position tells the half, so an empty half keeps its place beside a filled one: [[],[7]]
    // gives an empty first list and a second with modifier 7, if the second half's product has it.
    // [[],[]] gives no lists at all.
    if (first.empty() && second.empty()) return {};
    return {std::move(first), std::move(second)};
}

std::optional<CartCustomer> customerOf(const Json &value) {
    if (!value.is_object()) return std::nullopt;
    CartCustomer customer{.id = recallId(field(value, "id")),
                          .name = textOrEmpty(field(value, "name")),
                          .phone = textOrEmpty(field(value, "phone")),
                          .address = textOrEmpty(field(value, "address"))};
    // A customer object whose fields all read as blank or missing is treated as no customer.
    if (customer.isEmpty()) return std::nullopt;
    return customer;
}

// A held order's delivery charge is the cashier's own only when the service also kept the charge
// it would have taken.
std::optional<double> heldDeliveryCharge(const Json &order) {
    // With a standard charge of 5 and a charge of 3, the 3 is kept as typed; with no standard
    // charge, a charge of 5 is not taken as typed.
    if (field(order, "standard_delivery_charge").is_null()) return std::nullopt;
    return optionalAmount(field(order, "delivery_charge"));
}

// Carries what the held and the parked shape name differently; lineOf reads the rest from `item`
// itself. The item is held by reference, so this is meant to live only for the call.
struct LineParts {
    Found found;
    const Json &item;
    std::int64_t quantity;
    std::vector<Modifier> modifiers;
    std::vector<DealPick> dealPicks;
    std::optional<double> typedPrice;
};

// A line of a recalled order; its second half only when that variant is on the menu.
CartLine lineOf(LineParts parts, const MenuFinder &menu, const RecallGround &ground) {
    // nextKey is called once for each line made. The callers check variant and quantity first, so
    // an item that is left out uses up no key.
    CartLineFields fields{.key = ground.nextKey(),
                          .product = parts.found.product,
                          .variant = *parts.found.variant,
                          .quantity = parts.quantity,
                          .modifiers = std::move(parts.modifiers),
                          .dealPicks = std::move(parts.dealPicks),
                          .notes = optionalText(field(parts.item, "notes")),
                          .typedPrice = parts.typedPrice,
                          .halfProduct = {},
                          .halfVariant = {},
                          .halfModifiers = {}};
    // When the second half is not found, halfProduct stays null and the line comes back as its
    // first half alone.
    if (const auto halfId = recallId(field(parts.item, "half_variant_id")))
        if (const auto half = menu.variant(*halfId)) {
            fields.halfProduct = half->product;
            fields.halfVariant = *half->variant;
        }
    // Has to follow the lookup above, because the second half's modifiers are searched in
    // fields.halfProduct.
    fields.halfModifiers =
        halfModifiersOf(*fields.product, fields.halfProduct.get(), field(parts.item, "half_modifier_ids"));
    return CartLine(std::move(fields));
}

// Names and upgrade price come from the order itself, not from the menu, so a component no longer
// sold still reads as it was ordered.
DealPick heldPick(const Json &component) {
    // Only the second entry is used, as the name of the second half; with fewer than two entries
    // that name stays empty.
    const Json &halves = field(component, "halves");
    const QString name = textOrEmpty(field(component, "name"));
    return {.dealItemId = recallIdOr(field(component, "deal_item_id"), 0),
            .variantId = recallIdOr(field(component, "variant_id"), 0),
            .halfVariantId = recallId(field(component, "half_variant_id")),
            .halfName =
                halves.is_array() && halves.size() >= 2 ? textOrEmpty(field(halves[1], "name")) : QString(),
            .label = name,
            .name = name,
            .variantName = textOrEmpty(field(component, "variant_name")),
            .quantity = pickQuantity(field(component, "quantity")),
            .priceDelta = optionalAmount(field(component, "price_delta")).value_or(0)};
}

// Matches the deal item first and then the option within it, as the same variant may be offered
// under several items at different prices.
const DealOption *dealOption(const Product &product, std::int64_t dealItemId, std::int64_t variantId) {
    for (const DealItem &item : product.dealItems) {
        if (item.id != dealItemId) continue;
        for (const DealOption &option : item.options)
            if (option.variantId == variantId) return &option;
        // The item was found without this option, so no later item is searched.
        return nullptr;
    }
    return nullptr;
}

// A payload keeps only what was chosen; the deal on the menu gives back what it cost and what it
// was called, a second half at the half-and-half rule of both options' upgrade prices.
DealPick parkedPick(const Json &selection, const Product &product, const MenuFinder &menu) {
    DealPick pick{.dealItemId = recallIdOr(field(selection, "deal_item_id"), 0),
                  .variantId = recallIdOr(field(selection, "product_variant_id"), 0),
                  .halfVariantId = recallId(field(selection, "half_variant_id")),
                  .halfName = {},
                  .label = {},
                  .name = {},
                  .variantName = {},
                  .quantity = pickQuantity(field(selection, "quantity")),
                  .priceDelta = 0};
    // When the menu lacks this variant, the id is kept and only the name stays empty.
    if (pick.halfVariantId)
        if (const auto half = menu.variant(*pick.halfVariantId)) pick.halfName = half->product->name;
    if (const DealOption *option = dealOption(product, pick.dealItemId, pick.variantId)) {
        pick.label = option->label();
        pick.name = option->name;
        pick.variantName = option->variantName;
        pick.priceDelta = option->priceDelta;
        // If the partner is not among the same item's options, the first option's upgrade price
        // stands alone.
        if (pick.halfVariantId)
            if (const DealOption *partner = dealOption(product, pick.dealItemId, *pick.halfVariantId))
                pick.priceDelta = HalfAndHalf::price(option->priceDelta, partner->priceDelta);
    } else if (const auto chosen = menu.variant(pick.variantId)) {
        // Reached when the deal lacks the option; the upgrade price stays 0. If the menu lacks the
        // variant as well, the pick is still kept, with its ids and empty names.
        pick.label = chosen->product->name;
        pick.name = chosen->product->name;
        pick.variantName = chosen->variant->name;
    }
    return pick;
}
} // namespace

// Items here name their variant "product_variant_id" and list modifiers as objects with an "id",
// unlike the payload that recallParked reads.
Recalled recallHeld(const Json &order, const RecallGround &ground) {
    const MenuFinder menu(ground.menu);
    Recalled recalled{.cart = {}, .counts = {}};
    Cart &cart = recalled.cart;
    std::optional<CartLine> gift;
    const Json &items = field(order, "items");
    // The conditional yields a copy of the list that lives until the loop ends, so nothing may
    // keep a reference to `item` beyond it.
    for (const Json &item : items.is_array() ? items : Json::array()) {
        const std::int64_t variantId = recallIdOr(field(item, "product_variant_id"), 0);
        const auto found = menu.variant(variantId);
        // Comes before the check for left-out lines, so a gift that has gone from the menu is not
        // counted. Its variant id and modifier ids are still kept as the choice; only the sent
        // line for it is missing.
        if (field(item, "free_offer").is_object()) {
            cart.freeVariantId = variantId;
            cart.freeModifierIds = numbersIn(field(item, "modifiers"), "id");
            const std::optional<std::int64_t> quantity = lineQuantity(field(item, "quantity"));
            if (found && quantity)
                gift = CartLine(CartLineFields{
                    .key = u"free-"_s + QString::number(variantId),
                    .product = found->product,
                    .variant = *found->variant,
                    .quantity = *quantity,
                    .modifiers = ModifierIndex(found->product.get()).named(field(item, "modifiers"), "id")});
            continue;
        }
        const std::optional<std::int64_t> quantity = lineQuantity(field(item, "quantity"));
        if (!found || !quantity) {
            ++recalled.counts.leftOut;
            continue;
        }
        std::vector<DealPick> picks;
        if (const Json &components = field(item, "components"); components.is_array())
            for (const Json &component : components)
                if (component.is_object()) picks.push_back(heldPick(component));
        // "unit_price" alone does not show an override. With an original price of 10 and a unit
        // price of 8 the typed price is 8; with no original price there is none.
        const bool keptTypedPrice = !field(item, "original_unit_price").is_null();
        cart.lines.push_back(
            lineOf({.found = *found,
                    .item = item,
                    .quantity = *quantity,
                    .modifiers = ModifierIndex(found->product.get()).named(field(item, "modifiers"), "id"),
                    .dealPicks = std::move(picks),
                    .typedPrice = keptTypedPrice ? optionalAmount(field(item, "unit_price")) : std::nullopt},
                   menu, ground));
    }
    cart.orderType = optionalText(field(order, "type")).value_or(ground.current.orderType);
    cart.tableNumber = optionalText(field(order, "table_number"));
    cart.orderId = recallId(field(order, "id"));
    cart.clientUuid = optionalText(field(order, "client_uuid"));
    cart.orderNo = optionalText(field(order, "order_no"));
    // Copied after the loop, when the lines are complete, and before the gift is added, so the
    // gift stands among the sent lines but not in the cart's own.
    cart.sentLines = cart.lines;
    if (gift) cart.sentLines.push_back(*gift);
    cart.linesVersion = optionalText(field(order, "lines_version"));
    cart.serverTakesRounds = optionalFlag(field(order, "takes_rounds"));
    cart.areaId = recallId(field(order, "area_id"));
    cart.typedDeliveryCharge = heldDeliveryCharge(order);
    cart.cardBin = optionalText(field(order, "card_bin"));
    // Two lines found, one gone from the menu and a gift on the menu give loaded 2, leftOut 1 and
    // three sent lines.
    recalled.counts.loaded = int(cart.lines.size());
    return recalled;
}

// Reads the keys that itemOf and toPayload write. As they write a price or a delivery charge only
// when it was typed, the presence of a valid amount is enough here, without the extra key
// recallHeld looks for.
Recalled recallParked(const Json &payload, const QString &parkedUuid, const RecallGround &ground) {
    const MenuFinder menu(ground.menu);
    Recalled recalled{.cart = {}, .counts = {}};
    Cart &cart = recalled.cart;
    const Json &items = field(payload, "items");
    for (const Json &item : items.is_array() ? items : Json::array()) {
        const auto found = menu.variant(recallIdOr(field(item, "variant_id"), 0));
        const std::optional<std::int64_t> quantity = lineQuantity(field(item, "quantity"));
        if (!found || !quantity) {
            ++recalled.counts.leftOut;
            continue;
        }
        std::vector<DealPick> picks;
        // An entry that is no object is skipped without being counted; the line itself stays.
        if (const Json &selections = field(item, "deal_selections"); selections.is_array())
            for (const Json &selection : selections)
                if (selection.is_object()) picks.push_back(parkedPick(selection, *found->product, menu));
        cart.lines.push_back(
            lineOf({.found = *found,
                    .item = item,
                    .quantity = *quantity,
                    .modifiers = ModifierIndex(found->product.get()).named(field(item, "modifier_ids")),
                    .dealPicks = std::move(picks),
                    .typedPrice = optionalAmount(field(item, "unit_price"))},
                   menu, ground));
    }
    cart.orderType = optionalText(field(payload, "type")).value_or(ground.current.orderType);
    cart.tableNumber = optionalText(field(payload, "table_number"));
    cart.sentLines = cart.lines;
    cart.areaId = recallId(field(payload, "area_id"));
    cart.typedDeliveryCharge = optionalAmount(field(payload, "delivery_charge"));
    cart.customer = customerOf(field(payload, "customer"));
    cart.channelId = recallId(field(payload, "channel_id"));
    cart.channelRef = optionalText(field(payload, "channel_ref"));
    // The gift comes back as ids only: no line is built for it, so the sent lines equal the cart's
    // lines.
    cart.freeVariantId = recallId(field(payload, "free_variant_id"));
    cart.freeModifierIds = numbersIn(field(payload, "free_modifier_ids"));
    cart.cardBin = optionalText(field(payload, "card_bin"));
    // An empty uuid leaves the field unset rather than holding "".
    if (!parkedUuid.isEmpty()) cart.parkedUuid = parkedUuid;
    recalled.counts.loaded = int(cart.lines.size());
    return recalled;
}

// Fields are copied one by one into a fresh cart, so a field added to Cart stays at its default
// here until it is copied too.
Recalled recallHeldWithRound(const Json &order, const Json &round, const QString &linesVersion,
                             const RecallGround &ground) {
    Recalled parked = recallParked(round, QString(), ground);
    const Cart &loaded = parked.cart;
    Cart cart;
    cart.lines = loaded.lines;
    // The held order's type wins, then the round's. `loaded` has already fallen back to the
    // current cart's type, so there is always a value.
    cart.orderType = optionalText(field(order, "type")).value_or(loaded.orderType);
    // Here the round comes first and the held order only fills the gap.
    cart.tableNumber = loaded.tableNumber ? loaded.tableNumber : optionalText(field(order, "table_number"));
    cart.orderId = recallId(field(order, "id"));
    cart.clientUuid = optionalText(field(order, "client_uuid"));
    cart.orderNo = optionalText(field(order, "order_no"));
    cart.serverTakesRounds = optionalFlag(field(order, "takes_rounds"));
    // The waiting round is the kitchen's already.
    cart.sentLines = loaded.lines;
    // Taken from the caller; the order's own "lines_version" is not read.
    cart.linesVersion = linesVersion;
    cart.areaId = recallId(field(order, "area_id"));
    // Presence decides, not the amount: a charge of 0 in the round still wins over the held
    // order's.
    cart.typedDeliveryCharge =
        loaded.typedDeliveryCharge ? loaded.typedDeliveryCharge : heldDeliveryCharge(order);
    // The counts cover the round's lines only, not those of the held order.
    return {.cart = std::move(cart), .counts = parked.counts};
}
