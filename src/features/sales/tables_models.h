#pragma once

// The open-orders board as list models changed by rows: a card that changes is one changed row,
// a voided order one removed row, and each lane keeps its cards model for the screen's life.

#include "features/sales/tables_board.h"
#include "screen_kit/keyed_rows.h"
#include "screen_kit/lane_rows.h"

#include <QtQml/qqmlregistration.h>

#include <map>

class TableCardsModel : public KeyedRows<TableCard> {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("the open-orders screen's controller holds it")
public:
    enum Role {
        KeyRole = Qt::UserRole + 1,
        HeadingRole,
        AmountLabelRole,
        AmountRole,
        MetaRole,
        TagsRole,
        DoubledRole,
        LocalRole,
        LabelRole,
        CanRecallRole,
        CanBillRole,
        CanReprintKitchenRole,
        CanDeclineRole,
    };

    using KeyedRows::KeyedRows;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
};

class TablesLanesModel : public LaneRows<TablesLane, TableCardsModel> {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("the open-orders screen's controller holds it")
public:
    using LaneRows::LaneRows;
};
