/*
 * Answers a view's questions about the cards of one lane. Each request goes through rowAt() to the
 * stored SalesCard, and the role picks one field of it, converted where QML cannot take the C++
 * type as it stands: an enum becomes a word, an id becomes text, an absent amount becomes a flag
 * and a number. Nothing is cached here, so an answer is as fresh as the row.
 */
#include "features/sales/sales_cards_model.h"

#include "core/json_values.h"

namespace {

// The card's small line as the kit's MetaLine would join it: blank parts left out, " · " between
// the rest, in capitals. Joined here once per card rather than in script per card drawn.
QString metaLineOf(const QStringList &parts) {
    // {"Table 4", "  ", "12:30 pm"} becomes "TABLE 4 · 12:30 PM"; with only blank parts the line
    // is empty.
    QStringList kept;
    for (const QString &part : parts)
        if (!part.trimmed().isEmpty()) kept.append(part);
    return kept.join(QStringLiteral(" · ")).toUpper();
}

} // namespace

QVariant SalesCardsModel::data(const QModelIndex &index, int role) const {
    const SalesCard *card = rowAt(index);
    if (!card) return {};
    switch (role) {
    case KindRole:
        switch (card->kind) {
        case SalesCard::Kind::sale:
            return QStringLiteral("sale");
        case SalesCard::Kind::waiting:
            return QStringLiteral("waiting");
        case SalesCard::Kind::more:
            return QStringLiteral("more");
        }
        return {};
    case OrderIdRole:
        // Ids go out as text because a script number is a double and loses whole numbers above
        // 2^53.
        return json_values::idText(card->orderId);
    case Qt::DisplayRole:
    case TitleRole:
        return card->title;
    case HasTotalRole:
        return card->total.has_value();
    case TotalRole:
        // An absent total also reads as 0, so a delegate must ask hasTotal before showing this.
        return card->total.value_or(0);
    case VoidedRole:
        return card->voided;
    case MetaLineRole:
        return metaLineOf(card->meta);
    case ChipsRole:
        return card->chips;
    case TagsRole:
        return tagsForQml(card->tags);
    case CashierRole:
        return card->cashier;
    case PrintingRole:
        return card->printing;
    case HiddenRole:
        return card->hidden;
    case CardKeyRole:
        return card->key;
    default:
        return {};
    }
}

QHash<int, QByteArray> SalesCardsModel::roleNames() const {
    return {{KindRole, "kind"},         {OrderIdRole, "orderId"},   {TitleRole, "title"},
            {HasTotalRole, "hasTotal"}, {TotalRole, "total"},       {VoidedRole, "voided"},
            {MetaLineRole, "metaLine"}, {ChipsRole, "chips"},       {TagsRole, "tags"},
            {CashierRole, "cashier"},   {PrintingRole, "printing"}, {HiddenRole, "hidden"},
            {CardKeyRole, "cardKey"}};
}
