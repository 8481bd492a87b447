#include "features/sales/tables_models.h"

#include <QVariantMap>

QVariant TableCardsModel::data(const QModelIndex &index, int role) const {
    const TableCard *card = rowAt(index);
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
    case TagsRole: {
        QVariantList tags;
        for (const SalesTag &tag : card->tags)
            tags.append(
                QVariantMap{{QStringLiteral("label"), tag.label}, {QStringLiteral("tone"), tag.tone}});
        return tags;
    }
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

QVariant TablesLanesModel::data(const QModelIndex &index, int role) const {
    const TablesLaneRow *lane = rowAt(index);
    if (!lane) return {};
    switch (role) {
    case KeyRole:
        return lane->key;
    case Qt::DisplayRole:
    case TitleRole:
        return lane->title;
    case HintRole:
        return lane->hint;
    case CountRole:
        return lane->count;
    case CardsRole:
        return QVariant::fromValue(static_cast<QObject *>(cardsOf(lane->key)));
    default:
        return {};
    }
}

QHash<int, QByteArray> TablesLanesModel::roleNames() const {
    return {{KeyRole, "key"},
            {TitleRole, "title"},
            {HintRole, "hint"},
            {CountRole, "count"},
            {CardsRole, "cards"}};
}

void TablesLanesModel::show(const std::vector<TablesLane> &lanes) {
    std::vector<TablesLaneRow> rows;
    for (const TablesLane &lane : lanes) {
        auto &cards = m_cards[lane.key];
        if (!cards) cards = new TableCardsModel(this);
        rows.push_back({lane.key, lane.title, lane.hint, int(lane.cards.size())});
    }
    // The lanes stand before their cards change, so a new lane's row finds its model.
    replace(std::move(rows));
    for (const TablesLane &lane : lanes)
        m_cards[lane.key]->replace(lane.cards);
}

TableCardsModel *TablesLanesModel::cardsOf(const QString &key) const {
    const auto found = m_cards.find(key);
    return found == m_cards.end() ? nullptr : found->second;
}
