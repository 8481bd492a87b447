/*
 * Turns a cart line into the texts and figures its tile shows. `CartLineCard::of` takes prices and
 * title from the line and has `lineDetailsOf` build the detail rows, which `detailList` then wraps
 * for QML. The card copies what it needs, so it does not depend on the line afterwards.
 */
#include "domain/cart_line_card.h"

#include "core/money.h"

namespace {
QString amountText(double amount, const QString &symbol) {
    return amount > 0 ? Money::format(amount, symbol) : QString();
}
} // namespace

QString dealPickText(const DealPick &pick) {
    const QString units = QString::number(pick.quantity);
    if (!pick.halfVariantId) return units + QStringLiteral(" × ") + pick.label;
    // A half-and-half pick names its first half by product, falling back to the label when the
    // name is empty.
    const QString first = pick.name.isEmpty() ? pick.label : pick.name;
    return units + QStringLiteral(" × ½ ") + first + QStringLiteral(" + ½ ") + pick.halfName;
}

std::vector<LineDetail> lineDetailsOf(const CartLine &line, const QString &symbol) {
    std::vector<LineDetail> details;
    for (const Modifier &modifier : line.modifiers())
        details.push_back(
            {.text = QStringLiteral("+ ") + modifier.displayName(),
             .amountText = amountText(modifier.priceFor(line.variant().optionValueIds), symbol)});
    for (const QString &half : line.halfLabels())
        details.push_back({.text = half});
    // The amount is for one unit of the line: a pick of 2 at 0.50 shows 1.00 whatever the line's
    // quantity.
    for (const DealPick &pick : line.dealPicks())
        details.push_back(
            {.text = dealPickText(pick),
             .amountText = amountText(Money::round(pick.priceDelta * double(pick.quantity)), symbol)});
    if (line.notes() && !line.notes()->isEmpty()) details.push_back({.text = *line.notes(), .italic = true});
    // For a single unit the subtotal is already the unit price, so no row repeats it.
    if (line.quantity() > 1)
        details.push_back(
            {.text = Money::format(line.unitPrice(), symbol) + QStringLiteral(" EACH"), .singleLine = true});
    return details;
}

CartLineCard CartLineCard::of(const CartLine &line, const QString &symbol) {
    // Same test as for the note row in `lineDetailsOf`, so the flag and the row agree.
    const bool hasNote = line.notes() && !line.notes()->isEmpty();
    return {.key = line.key(),
            .title = line.title(),
            .quantity = int(line.quantity()),
            .productName = line.product().name,
            .imageUrl = line.product().imageUrl.value_or(QString()),
            .details = lineDetailsOf(line, symbol),
            .subtotal = line.subtotal(),
            .overridden = line.isOverridden(),
            .shelfTotalText =
                Money::format(Money::round(line.shelfPrice() * double(line.quantity())), symbol),
            .hasNote = hasNote};
}

// Each detail is boxed in a QVariant and keeps its order.
QVariantList CartLineCard::detailList() const {
    QVariantList list;
    list.reserve(qsizetype(details.size()));
    for (const LineDetail &detail : details)
        list.append(QVariant::fromValue(detail));
    return list;
}
