#pragma once

// The cards of one lane of the sales board, and the lanes themselves, as list models changed by
// rows: a sale that finishes printing is one changed card, a new lane one inserted row.

#include "app/keyed_rows.h"
#include "features/sales/sales_board.h"

#include <QtQml/qqmlregistration.h>

#include <map>

class SalesCardsModel : public KeyedRows<SalesCard> {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("the sales screen's controller holds it")
public:
    enum Role {
        KindRole = Qt::UserRole + 1,
        OrderIdRole,
        TitleRole,
        HasTotalRole,
        TotalRole,
        VoidedRole,
        MetaRole,
        ChipsRole,
        TagsRole,
        CashierRole,
        PrintingRole,
        HiddenRole,
        CardKeyRole,
    };

    using KeyedRows::KeyedRows;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
};

// One row per lane; each lane keeps its cards model for the screen's life, so the cards of a lane
// change by rows too.
struct SalesLaneRow {
    QString key{};
    QString title{};
    QString hint{};
    int count = 0;
    bool operator==(const SalesLaneRow &) const = default;
};

class SalesLanesModel : public KeyedRows<SalesLaneRow> {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("the sales screen's controller holds it")
public:
    enum Role { KeyRole = Qt::UserRole + 1, TitleRole, HintRole, CountRole, CardsRole };

    using KeyedRows::KeyedRows;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    void show(const std::vector<SalesLane> &lanes);
    // The cards of a lane shown; none for another key.
    SalesCardsModel *cardsOf(const QString &key) const;

private:
    // Children of the lanes model, so QML never takes them as its own.
    std::map<QString, SalesCardsModel *> m_cards;
};
