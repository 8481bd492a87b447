#pragma once

// The lanes of a board (the sales board, the open-orders board) as a list model changed by rows:
// one row per lane with its title, hint and count, and for each lane a cards model kept for the
// screen's life, so the cards of a lane change by rows too. `Lane` has `key`, `title`, `hint` and
// `cards`; `Cards` is a keyed-rows model of those cards.

#include "screen_kit/keyed_rows.h"

#include <QHash>
#include <QVariant>

#include <map>
#include <vector>

struct LaneRow {
    QString key{};
    QString title{};
    QString hint{};
    int count = 0;
    bool operator==(const LaneRow &) const = default;
};

template <class Lane, class Cards> class LaneRows : public KeyedRows<LaneRow> {
public:
    enum Role { KeyRole = Qt::UserRole + 1, TitleRole, HintRole, CountRole, CardsRole };

    using KeyedRows<LaneRow>::KeyedRows;

    QVariant data(const QModelIndex &index, int role) const override {
        const LaneRow *lane = rowAt(index);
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
    QHash<int, QByteArray> roleNames() const override {
        return {{KeyRole, "key"},
                {TitleRole, "title"},
                {HintRole, "hint"},
                {CountRole, "count"},
                {CardsRole, "cards"}};
    }

    void show(const std::vector<Lane> &lanes) {
        std::vector<LaneRow> rows;
        for (const Lane &lane : lanes) {
            auto &cards = m_cards[lane.key];
            if (!cards) cards = new Cards(this);
            rows.push_back({lane.key, lane.title, lane.hint, int(lane.cards.size())});
        }
        // The lanes stand before their cards change, so a new lane's row finds its model.
        replace(std::move(rows));
        for (const Lane &lane : lanes)
            m_cards[lane.key]->replace(lane.cards);
    }
    // The cards of a lane shown; none for another key.
    Cards *cardsOf(const QString &key) const {
        const auto found = m_cards.find(key);
        return found == m_cards.end() ? nullptr : found->second;
    }

private:
    // Children of the lanes model, so QML never takes them as its own.
    std::map<QString, Cards *> m_cards;
};
