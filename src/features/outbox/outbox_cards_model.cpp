#include "features/outbox/outbox_cards_model.h"

#include <algorithm>
#include <set>

int OutboxCardsModel::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : int(m_cards.size());
}

QVariant OutboxCardsModel::data(const QModelIndex &index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) return {};
    const OutboxCard &card = m_cards[std::size_t(index.row())];
    switch (role) {
    case KindRole:
        return card.kind == OutboxCard::Kind::round ? QStringLiteral("round") : QStringLiteral("sale");
    case ItemIdRole:
        return QVariant::fromValue(qint64(card.id));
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
            {RoundNameRole, "roundName"},
            {TextRole, "text"},
            {RefusedRole, "refused"},
            {DropTitleRole, "dropTitle"}};
}

void OutboxCardsModel::replace(std::vector<OutboxCard> next) {
    std::set<QString> nextKeys;
    for (const OutboxCard &card : next)
        nextKeys.insert(card.key);

    for (int row = int(m_cards.size()) - 1; row >= 0; --row) {
        if (nextKeys.contains(m_cards[std::size_t(row)].key)) continue;
        beginRemoveRows({}, row, row);
        m_cards.erase(m_cards.begin() + row);
        endRemoveRows();
    }

    // What is left must stand in the new order; a card that moved resets the list.
    std::set<QString> kept;
    for (const OutboxCard &card : m_cards)
        kept.insert(card.key);
    std::vector<QString> keptInNextOrder;
    for (const OutboxCard &card : next)
        if (kept.contains(card.key)) keptInNextOrder.push_back(card.key);
    const bool sameOrder = std::ranges::equal(m_cards, keptInNextOrder, {}, &OutboxCard::key);
    if (!sameOrder) {
        beginResetModel();
        m_cards = std::move(next);
        endResetModel();
        return;
    }

    for (std::size_t row = 0; row < next.size(); ++row) {
        if (row >= m_cards.size() || m_cards[row].key != next[row].key) {
            beginInsertRows({}, int(row), int(row));
            m_cards.insert(m_cards.begin() + std::ptrdiff_t(row), next[row]);
            endInsertRows();
        } else if (!(m_cards[row] == next[row])) {
            m_cards[row] = next[row];
            const QModelIndex at = index(int(row));
            emit dataChanged(at, at);
        }
    }
}
