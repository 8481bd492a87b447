/*
 * Offers the outbox cards to a Qt view, one role per card field. `data` finds the card of a row
 * and picks the field, and `roleNames` gives the names by which QML delegates reach the roles, so
 * a new field needs an entry in both.
 */
#include "features/outbox/outbox_cards_model.h"

#include "core/json_values.h"

// A row without a card and an unknown role both answer an invalid QVariant. Fields that belong to
// the other kind of card answer their defaults: a sale's `roundName` is empty.
QVariant OutboxCardsModel::data(const QModelIndex &index, int role) const {
    const OutboxCard *found = rowAt(index);
    if (!found) return {};
    const OutboxCard &card = *found;
    switch (role) {
    case KindRole:
        return card.kind == OutboxCard::Kind::round ? QStringLiteral("round") : QStringLiteral("sale");
    // The id is not handed over as a raw 64-bit integer; a JavaScript number is exact only up to
    // 2^53.
    case ItemIdRole:
        return json_values::idText(card.id);
    case Qt::DisplayRole:
    case TitleRole:
        return card.title;
    case TagRole:
        return card.tag;
    case ToneRole:
        return card.tone;
    case FactsRole:
        return card.facts;
    case DiscrepancyRole:
        return card.discrepancy;
    case RejectedRole:
        return card.rejected;
    case RejectionRole:
        return card.rejection;
    case WaitsRole:
        return card.waits;
    case RoundNameRole:
        return card.roundName;
    case TextRole:
        return card.text;
    case RefusedRole:
        return card.refused;
    case DropTitleRole:
        return card.dropTitle;
    default:
        return {};
    }
}

// `Qt::DisplayRole` is answered with the title but gets no name here, so delegates use "title".
QHash<int, QByteArray> OutboxCardsModel::roleNames() const {
    return {{KindRole, "kind"},
            {ItemIdRole, "itemId"},
            {TitleRole, "title"},
            {TagRole, "tag"},
            {ToneRole, "tone"},
            {FactsRole, "facts"},
            {DiscrepancyRole, "discrepancy"},
            {RejectedRole, "rejected"},
            {RejectionRole, "rejection"},
            {WaitsRole, "waits"},
            {RoundNameRole, "roundName"},
            {TextRole, "text"},
            {RefusedRole, "refused"},
            {DropTitleRole, "dropTitle"}};
}
