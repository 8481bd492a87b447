#pragma once

// The cards of one lane of the sales board, and the lanes themselves, as list models changed by
// rows: a sale that finishes printing is one changed card, a new lane one inserted row.

#include "features/sales/sales_board.h"
#include "screen_kit/keyed_rows.h"
#include "screen_kit/lane_rows.h"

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
        MetaLineRole,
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

class SalesLanesModel : public LaneRows<SalesLane, SalesCardsModel> {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("the sales screen's controller holds it")
public:
    using LaneRows::LaneRows;
};
