/*
 * Serves a row's key, title or whole card by role, and an invalid QVariant when the row is not
 * found or the role is another.
 */
#include "features/cart/cart_lines_model.h"

QVariant CartLinesModel::data(const QModelIndex &index, int role) const {
    const CartLineCard *found = rowAt(index);
    if (!found) return {};
    const CartLineCard &card = *found;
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
