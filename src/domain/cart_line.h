#pragma once

// One line of the cart: a product in a chosen variant with its modifiers, deal picks and, for a
// half-and-half item, its second half. A line never changes once made; `copyWith` makes another.
// Copies share one frozen set of fields, so a cart of many lines is cheap to copy on every tap.

#include "data/models/modifier_group.h"
#include "data/models/product.h"
#include "data/models/product_variant.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

// The component chosen for one slot of a deal.
struct DealPick {
    std::int64_t dealItemId = 0;
    std::int64_t variantId = 0;
    // The other half's variant when the pick is half-and-half.
    std::optional<std::int64_t> halfVariantId{};
    // Product name of the other half, "" when none.
    QString halfName{};
    QString label{};
    QString name{};
    QString variantName{};
    std::int64_t quantity = 1;
    // Extra price of one unit of this pick.
    double priceDelta = 0;

    bool operator==(const DealPick &) const = default;
};

// What a line is made of. The products are shared with whoever made the line (usually the menu
// they came from) and are never changed through it.
struct CartLineFields {
    QString key{};
    std::shared_ptr<const Product> product{};
    // The first half of a half-and-half line.
    Variant variant{};
    std::int64_t quantity = 1;
    std::vector<Modifier> modifiers{};
    std::vector<DealPick> dealPicks{};
    std::optional<QString> notes{};
    // A unit price typed by the cashier in place of the shelf price.
    std::optional<double> typedPrice{};
    std::shared_ptr<const Product> halfProduct{};
    // Makes the line a half-and-half line.
    std::optional<Variant> halfVariant{};
    // Modifiers of the first and of the second half, one list each.
    std::vector<std::vector<Modifier>> halfModifiers{};
};

class CartLine {
public:
    // The most of one line the cashier can ring: the quantity dialog takes four digits.
    static constexpr std::int64_t maxQuantity = 9999;

    // A line without a product stands for an empty product.
    explicit CartLine(CartLineFields fields);

    // Given values replace, absent ones keep; a clear flag empties its field and wins.
    struct Changes {
        std::optional<QString> key{};
        std::optional<std::int64_t> quantity{};
        std::optional<QString> notes{};
        std::optional<double> typedPrice{};
        bool clearNotes = false;
        bool clearTypedPrice = false;
    };
    CartLine copyWith(const Changes &changes) const;

    const QString &key() const { return m_fields->key; }
    const Product &product() const { return *m_fields->product; }
    const Variant &variant() const { return m_fields->variant; }
    std::int64_t quantity() const { return m_fields->quantity; }
    const std::vector<Modifier> &modifiers() const { return m_fields->modifiers; }
    const std::vector<DealPick> &dealPicks() const { return m_fields->dealPicks; }
    const std::optional<QString> &notes() const { return m_fields->notes; }
    const std::optional<double> &typedPrice() const { return m_fields->typedPrice; }
    // Null when the line has no second-half product.
    const Product *halfProduct() const { return m_fields->halfProduct.get(); }
    const std::optional<Variant> &halfVariant() const { return m_fields->halfVariant; }
    const std::vector<std::vector<Modifier>> &halfModifiers() const { return m_fields->halfModifiers; }

    bool isHalfAndHalf() const { return m_fields->halfVariant.has_value(); }

    // Prices of one unit, rounded to cents at each step in this order.
    // The menu price; for a half-and-half line the half-and-half price of both variants.
    double shelfPrice() const;
    // The typed price when there is one, else the shelf price.
    double basePrice() const;
    // A typed price 0.005 or more away from the shelf price; a nearer one is the shelf price typed.
    bool isOverridden() const;
    // The half-and-half price of each half's own modifiers; 0 without a second half or any of them.
    double halfOptionsEach() const;
    // The whole item's modifiers at the variant's option values, plus the halves' options.
    double modifiersEach() const;
    // The deal picks' extra prices times their units.
    double upgradesEach() const;
    double unitPrice() const;
    // The unit price times the quantity.
    double subtotal() const;

    // "Half & Half — Large", "Cola" (a single variant), or "Margherita — Large".
    QString title() const;
    // "½ Margherita + Olives" and "½ Pepperoni" for a half-and-half line; empty otherwise.
    QStringList halfLabels() const;
    // Each half's modifier ids in their order; none when no half has any.
    std::optional<std::vector<std::vector<std::int64_t>>> halfModifierIds() const;

private:
    explicit CartLine(std::shared_ptr<const CartLineFields> fields) : m_fields(std::move(fields)) {}

    std::shared_ptr<const CartLineFields> m_fields;
};
