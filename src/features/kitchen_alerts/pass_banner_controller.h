#pragma once

// The ready plates of a branch as a strip of cards; tapping a card marks that plate collected.
// While a pass banner is on screen it keeps the pass poller running for its branch. The till
// shows it for its own branch with `mine` on; a waiter's screen places it for the waiter's branch.

#include "core/registry.h"
#include "features/kitchen_alerts/kitchen_pass.h"
#include "screen_kit/keyed_rows.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <optional>

struct PlateRow {
    QString key{};
    qint64 plateId = 0;
    // "2×": the quantity without its fraction.
    QString count{};
    QString name{};
    // "Table 4 · 7m".
    QString line{};
    bool late = false;
    // "Collected: 2 × Burger · Large for Table 4".
    QString label{};

    bool operator==(const PlateRow &) const = default;

    static PlateRow of(const Plate &plate, UtcTime now, int warnMinutes);
};

class PlateRowsModel : public KeyedRows<PlateRow> {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("the pass banner's controller holds it")
public:
    enum Role { PlateIdRole = Qt::UserRole + 1, CountRole, NameRole, LineRole, LateRole, LabelRole };

    using KeyedRows::KeyedRows;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
};

class PassBannerController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // The branch's id as text (a number past 2^53 would not be the branch's), or null/undefined
    // for none (then nothing is polled).
    Q_PROPERTY(QVariant branchId READ branchId WRITE setBranchId NOTIFY tuningChanged)
    Q_PROPERTY(bool mine READ mine WRITE setMine NOTIFY tuningChanged)
    Q_PROPERTY(PlateRowsModel *rows READ rows CONSTANT)
    Q_PROPERTY(int count READ count NOTIFY stateChanged)
    Q_PROPERTY(QString title READ title NOTIFY stateChanged)
public:
    explicit PassBannerController(QObject *parent = nullptr);
    ~PassBannerController() override;

    QVariant branchId() const;
    void setBranchId(const QVariant &branchId);
    bool mine() const { return m_mine; }
    void setMine(bool mine);

    PlateRowsModel *rows() { return &m_rows; }
    int count() const { return int(m_rows.rows().size()); }
    // "Ready to collect · 3".
    QString title() const { return QStringLiteral("Ready to collect · ") + QString::number(count()); }

    // `plateId` is a card's "plateId" text; one that is no id collects nothing.
    Q_INVOKABLE void collect(const QString &plateId);

signals:
    void tuningChanged();
    void stateChanged();

private:
    void tune();
    void rebuild();

    QPointer<Registry> m_registry;
    QPointer<PassNotifier> m_notifier;
    std::optional<qint64> m_branchId;
    bool m_mine = false;
    // Tuning waits for the first frame; later changes of the branch or `mine` tune at once.
    bool m_tuned = false;
    PlateRowsModel m_rows;
};
