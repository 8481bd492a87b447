#pragma once

// A list model whose rows carry a key: a new list changes only the rows that changed (a changed
// row is one dataChanged, a new one one insert, a gone one one removal); only a list that moves
// rows about resets the model.

#include <QAbstractListModel>
#include <QString>

#include <algorithm>
#include <set>
#include <vector>

template <class Row> class KeyedRows : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex &parent = {}) const override {
        return parent.isValid() ? 0 : int(m_rows.size());
    }
    const std::vector<Row> &rows() const { return m_rows; }

    // Keys must be unique within `next`.
    void replace(std::vector<Row> next) {
        // The same keys in the same order, as most new lists of a polled board: only the rows that
        // differ change, and no key is looked up.
        if (std::ranges::equal(m_rows, next, {}, &Row::key, &Row::key)) {
            for (std::size_t at = 0; at < next.size(); ++at) {
                if (m_rows[at] == next[at]) continue;
                m_rows[at] = std::move(next[at]);
                const QModelIndex changed = index(int(at));
                emit dataChanged(changed, changed);
            }
            return;
        }
        std::set<QString> nextKeys;
        for (const Row &row : next)
            nextKeys.insert(row.key);
        for (int at = int(m_rows.size()) - 1; at >= 0; --at) {
            if (nextKeys.contains(m_rows[std::size_t(at)].key)) continue;
            beginRemoveRows({}, at, at);
            m_rows.erase(m_rows.begin() + at);
            endRemoveRows();
        }
        std::set<QString> kept;
        for (const Row &row : m_rows)
            kept.insert(row.key);
        std::vector<QString> keptInNextOrder;
        for (const Row &row : next)
            if (kept.contains(row.key)) keptInNextOrder.push_back(row.key);
        if (!std::ranges::equal(m_rows, keptInNextOrder, {}, &Row::key)) {
            beginResetModel();
            m_rows = std::move(next);
            endResetModel();
            return;
        }
        for (std::size_t at = 0; at < next.size(); ++at) {
            if (at >= m_rows.size() || m_rows[at].key != next[at].key) {
                beginInsertRows({}, int(at), int(at));
                m_rows.insert(m_rows.begin() + std::ptrdiff_t(at), next[at]);
                endInsertRows();
            } else if (!(m_rows[at] == next[at])) {
                m_rows[at] = next[at];
                const QModelIndex changed = index(int(at));
                emit dataChanged(changed, changed);
            }
        }
    }

protected:
    const Row *rowAt(const QModelIndex &index) const {
        if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
            return nullptr;
        return &m_rows[std::size_t(index.row())];
    }

private:
    std::vector<Row> m_rows;
};
