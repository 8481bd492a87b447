#pragma once

// The cards of the "Held sales" screen as a list model. A new picture of the outbox changes only
// the rows that changed: a sale that went up is one changed row, a new sale one inserted row, a
// dropped round one removed row; only a picture that reorders the cards resets the model.

#include "features/outbox/outbox_cards.h"
#include "screen_kit/keyed_rows.h"

#include <QtQml/qqmlregistration.h>

#include <vector>

class OutboxCardsModel : public KeyedRows<OutboxCard> {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("the outbox screen's controller holds it")
public:
    enum Role {
        KindRole = Qt::UserRole + 1,
        ItemIdRole,
        TitleRole,
        TagRole,
        ToneRole,
        FactsRole,
        DiscrepancyRole,
        RejectedRole,
        RejectionRole,
        WaitsRole,
        RoundNameRole,
        TextRole,
        RefusedRole,
        DropTitleRole,
    };

    using KeyedRows::KeyedRows;

    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    const std::vector<OutboxCard> &cards() const { return rows(); }
};
