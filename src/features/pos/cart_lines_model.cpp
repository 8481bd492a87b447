/*
 * Shows the cart's lines as list rows and turns a new cart into single row removals, inserts and
 * updates where it can. replace() matches lines by key: it drops the rows that are gone, checks
 * that the rest stand in the new order, then walks the new list to insert or update. The order
 * check has to come before the walk, because the walk cannot move a row.
 */
#include "features/pos/cart_lines_model.h"

#include <algorithm>
#include <set>

int CartLinesModel::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : int(m_cards.size());
}

QVariant CartLinesModel::data(const QModelIndex &index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) return {};
    const CartLineCard &card = m_cards[std::size_t(index.row())];
    switch (role) {
    case KeyRole:
        return card.key;
    case Qt::DisplayRole:
        return card.title;
    case CardRole:
        return QVariant::fromValue(card);
    default:
        return {};
    }
}

QHash<int, QByteArray> CartLinesModel::roleNames() const { return {{KeyRole, "key"}, {CardRole, "card"}}; }

void CartLinesModel::replace(std::vector<CartLineCard> next) {
    std::set<QString> nextKeys;
    for (const CartLineCard &card : next)
        nextKeys.insert(card.key);

    // Goes from the end, so an erase shifts only rows already looked at.
    for (int row = int(m_cards.size()) - 1; row >= 0; --row) {
        if (nextKeys.contains(m_cards[std::size_t(row)].key)) continue;
        beginRemoveRows({}, row, row);
        m_cards.erase(m_cards.begin() + row);
        endRemoveRows();
    }

    // What is left must stand in the new order; a line that moved resets the list.
    std::set<QString> kept;
    for (const CartLineCard &card : m_cards)
        kept.insert(card.key);
    std::vector<QString> keptInNextOrder;
    for (const CartLineCard &card : next)
        if (kept.contains(card.key)) keptInNextOrder.push_back(card.key);
    // From A, B, C to A, C, D the row B is gone and A, C match, so only D is inserted; from A, B
    // to B, A the list resets.
    if (!std::ranges::equal(m_cards, keptInNextOrder, {}, &CartLineCard::key)) {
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
