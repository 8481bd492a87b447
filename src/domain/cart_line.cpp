/*
 * Builds cart lines and works out their prices and texts from one frozen set of fields. Prices
 * build up from the shelf or typed price through modifiers and deal upgrades to the unit price,
 * and the subtotal multiplies that by the quantity. Nothing is cached: each call computes its
 * figure again from the fields.
 */
#include "domain/cart_line.h"

#include "core/money.h"
#include "domain/half_and_half.h"

#include <cmath>

using namespace Qt::StringLiterals;

namespace {
// Each modifier is priced for the given option values, so the same list can cost differently under
// another variant.
double modifierSum(const std::vector<Modifier> &modifiers, const std::vector<std::int64_t> &optionValueIds) {
    std::vector<double> prices;
    prices.reserve(modifiers.size());
    for (const Modifier &modifier : modifiers)
        prices.push_back(modifier.priceFor(optionValueIds));
    return Money::sum(prices);
}

const std::shared_ptr<const Product> &emptyProduct() {
    static const auto empty = std::make_shared<const Product>();
    return empty;
}
} // namespace

// The empty product is put in before the fields freeze, because `product()` dereferences the
// pointer without a check. `copyWith` skips this step, as its source already has a product.
CartLine::CartLine(CartLineFields fields) {
    if (!fields.product) fields.product = emptyProduct();
    m_fields = std::make_shared<const CartLineFields>(std::move(fields));
}

CartLine CartLine::copyWith(const Changes &changes) const {
    CartLineFields next = *m_fields;
    if (changes.key) next.key = *changes.key;
    if (changes.quantity) next.quantity = *changes.quantity;
    if (changes.notes) next.notes = changes.notes;
    // The clear flags come after the values, so a change carrying both ends up cleared.
    if (changes.clearNotes) next.notes.reset();
    if (changes.typedPrice) next.typedPrice = changes.typedPrice;
    if (changes.clearTypedPrice) next.typedPrice.reset();
    return CartLine(std::make_shared<const CartLineFields>(std::move(next)));
}

double CartLine::shelfPrice() const {
    const CartLineFields &f = *m_fields;
    return f.halfVariant ? HalfAndHalf::price(f.variant.price, f.halfVariant->price) : f.variant.price;
}

double CartLine::basePrice() const { return m_fields->typedPrice.value_or(shelfPrice()); }

bool CartLine::isOverridden() const {
    const std::optional<double> &typed = m_fields->typedPrice;
    // With a shelf price of 10.00, a typed 10.004 is no override but 10.01 is. `basePrice()` still
    // charges the typed figure either way.
    return typed && std::fabs(*typed - shelfPrice()) >= 0.005;
}

double CartLine::halfOptionsEach() const {
    const CartLineFields &f = *m_fields;
    if (!f.halfVariant) return 0;
    const auto &halves = f.halfModifiers;
    // Also true when there are no lists at all.
    if (std::ranges::all_of(halves, [](const auto &half) { return half.empty(); })) return 0;
    const double first = halves.size() > 0 ? modifierSum(halves[0], f.variant.optionValueIds) : 0;
    // The second half's modifiers are priced at its own variant's option values, not the first's.
    // A missing list counts as 0.
    const double second = halves.size() > 1 ? modifierSum(halves[1], f.halfVariant->optionValueIds) : 0;
    return HalfAndHalf::price(first, second);
}

double CartLine::modifiersEach() const {
    return Money::round(modifierSum(m_fields->modifiers, m_fields->variant.optionValueIds) +
                        halfOptionsEach());
}

double CartLine::upgradesEach() const {
    std::vector<double> upgrades;
    upgrades.reserve(m_fields->dealPicks.size());
    // Units here are those within one deal: a pick of 2 at 0.50 adds 1.00 to the unit price, and
    // the line's quantity multiplies it only in `subtotal()`.
    for (const DealPick &pick : m_fields->dealPicks)
        upgrades.push_back(pick.priceDelta * static_cast<double>(pick.quantity));
    return Money::sum(upgrades);
}

double CartLine::unitPrice() const { return Money::round(basePrice() + modifiersEach() + upgradesEach()); }

// The unit price is already rounded before multiplying: 8.00 with 1.50 of modifiers and 1.00 of
// upgrades is 10.50, so 3 units make 31.50.
double CartLine::subtotal() const { return Money::round(unitPrice() * static_cast<double>(quantity())); }

QString CartLine::title() const {
    const CartLineFields &f = *m_fields;
    if (f.halfVariant) return u"Half & Half — "_s + f.variant.name;
    // Covers the empty product too, which has no variants to tell apart.
    if (f.product->variants.size() < 2) return f.product->name;
    return f.product->name + u" — "_s + f.variant.name;
}

QStringList CartLine::halfLabels() const {
    const CartLineFields &f = *m_fields;
    if (!f.halfVariant) return {};
    QStringList labels;
    for (std::size_t half = 0; half < 2; ++half) {
        QString label = u"½ "_s;
        if (half == 0)
            label += f.product->name;
        else if (f.halfProduct)
            label += f.halfProduct->name;
        if (half < f.halfModifiers.size() && !f.halfModifiers[half].empty()) {
            QStringList names;
            for (const Modifier &modifier : f.halfModifiers[half])
                names.append(modifier.displayName());
            label += u" + "_s + names.join(u", "_s);
        }
        labels.append(label);
    }
    return labels;
}

std::optional<std::vector<std::vector<std::int64_t>>> CartLine::halfModifierIds() const {
    const auto &halves = m_fields->halfModifiers;
    // Once either half has a modifier, an empty half keeps its empty list, so the position still
    // tells the halves apart: [[], [7]] is a modifier on the second half.
    if (std::ranges::all_of(halves, [](const auto &half) { return half.empty(); })) return std::nullopt;
    std::vector<std::vector<std::int64_t>> ids;
    ids.reserve(halves.size());
    for (const auto &half : halves) {
        auto &own = ids.emplace_back();
        for (const Modifier &modifier : half)
            own.push_back(modifier.id);
    }
    return ids;
}
