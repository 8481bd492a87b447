#pragma once

// The Expenses screen's state: what was paid out of the drawer looked at (by default the till's
// open one, followed as it changes) or, in a shop without drawers, on the business day, with the
// expenses still held on the till listed first and counted in the total; a drawer lists only what
// left its cash. Offline the service's list as last read stands beside the held ones, and the list
// is read again once a sync pass has run while held ones were listed. From here an expense is
// recorded, an older drawer picked and an expense voided on the service.

#include "core/registry.h"
#include "data/db/drawer_tables.h"
#include "features/expenses/spend.h"

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

#include <cstdint>
#include <optional>
#include <vector>

class ExpensesScreenController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool offline READ offline NOTIFY stateChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY stateChanged)
    Q_PROPERTY(QString error READ error NOTIFY stateChanged)
    Q_PROPERTY(bool byDay READ byDay NOTIFY stateChanged)
    Q_PROPERTY(bool mayRecord READ mayRecord NOTIFY stateChanged)
    Q_PROPERTY(QString drawerText READ drawerText NOTIFY stateChanged)
    Q_PROPERTY(QString heading READ heading NOTIFY stateChanged)
    Q_PROPERTY(double total READ total NOTIFY stateChanged)
    Q_PROPERTY(QString totalText READ totalText NOTIFY stateChanged)
    // Empty while the line does not show.
    Q_PROPERTY(QString emptyText READ emptyText NOTIFY stateChanged)
    // Each {number, waiting, voided, detail, amountText, voidable, index, id, clientUuid, error,
    // refused, mayDrop}: `id` is the service's id as text, empty for a held one; `refused` marks a
    // held one the service turned away, which a manager may drop.
    Q_PROPERTY(QVariantList rows READ rows NOTIFY stateChanged)
    // The "Older drawers" sheet's lines, each {title, subtitle, selected}; none ready: empty.
    Q_PROPERTY(QVariantList drawerChoices READ drawerChoices NOTIFY stateChanged)
public:
    struct State {
        std::vector<Spend> serverRows;
        std::vector<Spend> waitingRows;
        bool loading = true;
        std::optional<QString> error;
        std::optional<LocalShift> viewed;
        bool following = true;
        std::optional<QString> businessDate;
        // The drawers the "Older drawers" sheet offers, in its order.
        std::vector<LocalShift> choices;
    };

    static inline const QString unreadableMessage =
        QStringLiteral("The server's answer could not be read. Try again.");
    static constexpr std::int64_t olderDrawerSeconds = 2'592'000;

    // Works on the registry current when it is made.
    explicit ExpensesScreenController(QObject *parent = nullptr);

    const State &state() const { return m_state; }

    bool offline() const;
    bool loading() const { return m_state.loading; }
    QString error() const { return m_state.error.value_or(QString()); }
    bool byDay() const;
    bool mayRecord() const;
    QString drawerText() const;
    QString heading() const;
    double total() const;
    QString totalText() const;
    QString emptyText() const;
    QVariantList rows() const;
    QVariantList drawerChoices() const;
    // The held rows, oldest first, then the service's in its order.
    std::vector<Spend> allRows() const;

    // Once the screen is built: views the till's open drawer, takes the business date, loads.
    Q_INVOKABLE void start();
    // "Refresh".
    Q_INVOKABLE void refresh();
    // "Record what was paid out": the record sheet over `context`'s window.
    Q_INVOKABLE void record(QQuickItem *context);
    // "Older drawers": reads this till's drawers of the last 30 days; `choicesReady` follows.
    Q_INVOKABLE void pickDrawer();
    // A line of the "Older drawers" sheet.
    Q_INVOKABLE void chooseDrawer(int index);
    // The void dialog's reason for the expense whose row `id` was tapped. The list may have been
    // read again since: the void goes to that expense wherever it now stands, or, when it is no
    // longer listed or may no longer be voided, nowhere.
    Q_INVOKABLE void voidRow(const QString &id, const QString &reason);
    // On a held expense the service refused, named by its client uuid: clears the refusal and
    // starts a pass, or, for a manager, throws it away for good.
    Q_INVOKABLE void sendAgain(const QString &clientUuid);
    Q_INVOKABLE void drop(const QString &clientUuid);

signals:
    void stateChanged();
    void choicesReady();

private:
    Registry *registry() const;
    void publish(State next);
    std::optional<LocalShift> openDrawer() const;
    void follow();
    void view(std::optional<LocalShift> drawer, bool following);
    QCoro::Task<> load();
    QCoro::Task<> readChoices();
    QCoro::Task<> recordOver(QPointer<QQuickItem> context);
    QCoro::Task<> voidSpend(std::int64_t id, QString reason);
    QCoro::Task<> settleRefused(QString clientUuid, bool dropping);
    bool isRefused(const QString &clientUuid) const;
    bool managerSignedIn() const;

    QPointer<Registry> m_registry;
    State m_state;
    bool m_started = false;
    // A sync pass was running when the outbox last changed.
    bool m_outboxSyncing = false;
};
