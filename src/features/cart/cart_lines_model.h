#pragma once

// The cart panel's lines as a list model, newest first: the cart's last line is row 0. A new cart
// changes only the rows that changed: an added line is one inserted row, a quantity one changed
// row, a removed line one removed row; only a cart whose lines moved resets the model (`KeyedRows`).

#include "domain/cart_line_card.h"
#include "screen_kit/keyed_rows.h"

#include <QtQml/qqmlregistration.h>

#include <vector>

class CartLinesModel : public KeyedRows<CartLineCard> {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("the cart panel's controller holds it")
public:
    enum Role { KeyRole = Qt::UserRole + 1, CardRole };

    using KeyedRows::KeyedRows;

    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    const std::vector<CartLineCard> &cards() const { return rows(); }
};
