#pragma once

// What a cart line tile shows of a `CartLine`, worked out in one place: its title, the detail lines
// under it with their amounts, and its totals, as texts in the menu's currency symbol. QML reads it
// as a `cartLineCard` value; it never changes once made.

#include "domain/cart_line.h"

#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <optional>
#include <vector>

// One detail line under the title: a modifier, a half, a deal pick, the note or the unit price.
class LineDetail {
    Q_GADGET
    QML_VALUE_TYPE(lineDetail)
    Q_PROPERTY(QString text MEMBER text CONSTANT)
    // The amount formatted with the symbol; empty when the detail has no amount above zero.
    Q_PROPERTY(QString amountText MEMBER amountText CONSTANT)
    Q_PROPERTY(bool italic MEMBER italic CONSTANT)
    // Kept to one line (the unit price); every other detail wraps to at most two.
    Q_PROPERTY(bool singleLine MEMBER singleLine CONSTANT)
public:
    QString text{};
    QString amountText{};
    bool italic = false;
    bool singleLine = false;

    bool operator==(const LineDetail &) const = default;
};

// "2 × Cola", or "1 × ½ Margherita + ½ Pepperoni" for a half-and-half pick.
QString dealPickText(const DealPick &pick);

// In order: the chosen modifiers, the halves, the deal picks, the note, then the unit price when
// more than one unit is rung.
std::vector<LineDetail> lineDetailsOf(const CartLine &line, const QString &symbol);

class CartLineCard {
    Q_GADGET
    QML_VALUE_TYPE(cartLineCard)
    Q_PROPERTY(QString key MEMBER key CONSTANT)
    Q_PROPERTY(QString title MEMBER title CONSTANT)
    Q_PROPERTY(int quantity MEMBER quantity CONSTANT)
    Q_PROPERTY(QString productName MEMBER productName CONSTANT)
    Q_PROPERTY(QString imageUrl MEMBER imageUrl CONSTANT)
    Q_PROPERTY(QVariantList details READ detailList CONSTANT)
    Q_PROPERTY(double subtotal MEMBER subtotal CONSTANT)
    Q_PROPERTY(bool overridden MEMBER overridden CONSTANT)
    // The shelf price times the quantity, formatted; shown struck through under an overridden total.
    Q_PROPERTY(QString shelfTotalText MEMBER shelfTotalText CONSTANT)
    Q_PROPERTY(bool hasNote MEMBER hasNote CONSTANT)
public:
    QString key{};
    QString title{};
    int quantity = 0;
    QString productName{};
    QString imageUrl{};
    std::vector<LineDetail> details{};
    double subtotal = 0;
    bool overridden = false;
    QString shelfTotalText{};
    bool hasNote = false;

    static CartLineCard of(const CartLine &line, const QString &symbol);

    QVariantList detailList() const;
    bool operator==(const CartLineCard &) const = default;
};
