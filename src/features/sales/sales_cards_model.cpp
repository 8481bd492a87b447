#include "features/sales/sales_cards_model.h"

#include <QVariantMap>

QVariant SalesCardsModel::data(const QModelIndex &index, int role) const {
    const SalesCard *card = rowAt(index);
    if (!card) return {};
    switch (role) {
    case KindRole:
        switch (card->kind) {
        case SalesCard::Kind::sale:
            return QStringLiteral("sale");
        case SalesCard::Kind::waiting:
            return QStringLiteral("waiting");
        case SalesCard::Kind::more:
            return QStringLiteral("more");
        }
        return {};
    case OrderIdRole:
        return QVariant::fromValue(qint64(card->orderId));
    case Qt::DisplayRole:
    case TitleRole:
        return card->title;
    case HasTotalRole:
        return card->total.has_value();
    case TotalRole:
        return card->total.value_or(0);
    case VoidedRole:
        return card->voided;
    case MetaRole:
        return card->meta;
    case ChipsRole:
        return card->chips;
    case TagsRole: {
        QVariantList tags;
        for (const SalesTag &tag : card->tags)
            tags.append(
                QVariantMap{{QStringLiteral("label"), tag.label}, {QStringLiteral("tone"), tag.tone}});
        return tags;
    }
    case CashierRole:
        return card->cashier;
    case PrintingRole:
        return card->printing;
    case HiddenRole:
        return card->hidden;
    case CardKeyRole:
        return card->key;
    default:
        return {};
    }
}

QHash<int, QByteArray> SalesCardsModel::roleNames() const {
    return {{KindRole, "kind"},         {OrderIdRole, "orderId"},   {TitleRole, "title"},
            {HasTotalRole, "hasTotal"}, {TotalRole, "total"},       {VoidedRole, "voided"},
            {MetaRole, "meta"},         {ChipsRole, "chips"},       {TagsRole, "tags"},
            {CashierRole, "cashier"},   {PrintingRole, "printing"}, {HiddenRole, "hidden"},
            {CardKeyRole, "cardKey"}};
}

QVariant SalesLanesModel::data(const QModelIndex &index, int role) const {
    const SalesLaneRow *lane = rowAt(index);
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

QHash<int, QByteArray> SalesLanesModel::roleNames() const {
    return {{KeyRole, "key"},
            {TitleRole, "title"},
            {HintRole, "hint"},
            {CountRole, "count"},
            {CardsRole, "cards"}};
}

void SalesLanesModel::show(const std::vector<SalesLane> &lanes) {
    std::vector<SalesLaneRow> rows;
    for (const SalesLane &lane : lanes) {
        auto &cards = m_cards[lane.key];
        if (!cards) cards = new SalesCardsModel(this);
        rows.push_back({lane.key, lane.title, lane.hint, int(lane.cards.size())});
    }
    // The lanes stand before their cards change, so a new lane's row finds its model.
    replace(std::move(rows));
    for (const SalesLane &lane : lanes)
        m_cards[lane.key]->replace(lane.cards);
}

SalesCardsModel *SalesLanesModel::cardsOf(const QString &key) const {
    const auto found = m_cards.find(key);
    return found == m_cards.end() ? nullptr : found->second;
}
