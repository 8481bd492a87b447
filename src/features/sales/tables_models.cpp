/*
 * Serves one card per row to QML: a view asks for a role by name, roleNames turns the name into a
 * number, and data reads the matching field of the card that rowAt finds. A role needs an entry in
 * both places, or QML gets nothing for it.
 */
#include "features/sales/tables_models.h"

QVariant TableCardsModel::data(const QModelIndex &index, int role) const {
    const TableCard *card = rowAt(index);
    // An index with no card behind it answers an invalid QVariant, as an unknown role does.
    if (!card) return {};
    switch (role) {
    case KeyRole:
        return card->key;
    case Qt::DisplayRole:
    case HeadingRole:
        return card->heading;
    case AmountLabelRole:
        return card->amountLabel;
    case AmountRole:
        return card->amount;
    case MetaRole:
        return card->meta;
    case TagsRole:
        // The tags are converted first, since QML cannot read the fields of a plain C++ struct.
        return tagsForQml(card->tags);
    case DoubledRole:
        return card->doubled;
    case LocalRole:
        return card->local;
    case LabelRole:
        return card->label;
    case CanRecallRole:
        return card->canRecall;
    case CanBillRole:
        return card->canBill;
    case CanReprintKitchenRole:
        return card->canReprintKitchen;
    case CanDeclineRole:
        return card->canDecline;
    default:
        return {};
    }
}

QHash<int, QByteArray> TableCardsModel::roleNames() const {
    return {{KeyRole, "key"},
            {HeadingRole, "heading"},
            {AmountLabelRole, "amountLabel"},
            {AmountRole, "amount"},
            {MetaRole, "meta"},
            {TagsRole, "tags"},
            {DoubledRole, "doubled"},
            {LocalRole, "local"},
            {LabelRole, "label"},
            {CanRecallRole, "canRecall"},
            {CanBillRole, "canBill"},
            {CanReprintKitchenRole, "canReprintKitchen"},
            {CanDeclineRole, "canDecline"}};
}
