#pragma once

// The "Cash in / out" screen's state: the open drawer's movements (the service's, else its last
// copy on the till, and those still waiting here), the totals in and out, and the two roads into
// the sheet: a new movement, which then prints its slip and opens the drawer as the shop asks,
// and a change of one the service allows to be changed.

#include "core/date_time.h"
#include "core/registry.h"
#include "features/cash_movements/cash_move.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

#include <optional>

class CashMovementsScreenController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool drawerOpen READ drawerOpen NOTIFY stateChanged)
    Q_PROPERTY(bool online READ online NOTIFY stateChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY stateChanged)
    // The notice while the link is down; empty while it is up.
    Q_PROPERTY(QString offlineText READ offlineText NOTIFY stateChanged)
    Q_PROPERTY(bool showsTotals READ showsTotals NOTIFY stateChanged)
    Q_PROPERTY(QString totalIn READ totalIn NOTIFY stateChanged)
    Q_PROPERTY(QString totalOut READ totalOut NOTIFY stateChanged)
    Q_PROPERTY(bool empty READ empty NOTIFY stateChanged)
    // Newest first: {title, cashIn, waiting, edited, detail, error, amount, mayChange, at,
    // clientUuid, refused, mayDrop} where `at` is the movement's place in the listing and `refused`
    // marks a held one the service turned away, which a manager may drop.
    Q_PROPERTY(QVariantList rows READ rows NOTIFY stateChanged)
public:
    struct State {
        QList<CashMove> moves;
        std::optional<UtcTime> readAt;
        bool loading = true;
    };

    static inline const QString noDrawerText = QStringLiteral(
        "No drawer is open on this till. Open the drawer first — cash in and cash out belong to a drawer.");
    static inline const QString offlineNotice = QStringLiteral(
        "No connection. Cash in and cash out are still written down here and go up by themselves when the "
        "line is back. Changing one needs the internet.");
    static inline const QString lastReadSentence = QStringLiteral(" The list below is as it was last read.");

    // Works on the registry current when it is made.
    explicit CashMovementsScreenController(QObject *parent = nullptr);

    const State &state() const { return m_state; }

    bool drawerOpen() const;
    bool online() const;
    bool loading() const { return m_state.loading; }
    QString offlineText() const;
    bool showsTotals() const { return !m_state.loading && !m_state.moves.isEmpty(); }
    QString totalIn() const;
    QString totalOut() const;
    bool empty() const { return !m_state.loading && m_state.moves.isEmpty(); }
    QVariantList rows() const;
    QString currencySymbol() const;

    Q_INVOKABLE void load();
    // `host` is the screen: the sheet opens over its window.
    Q_INVOKABLE void record(bool cashIn, QQuickItem *host);
    Q_INVOKABLE void change(int at, QQuickItem *host);
    // On a held movement the service refused, named by its client uuid: clears the refusal and
    // starts a pass, or, for a manager, throws it away for good.
    Q_INVOKABLE void sendAgain(const QString &clientUuid);
    Q_INVOKABLE void drop(const QString &clientUuid);

signals:
    void stateChanged();

private:
    QCoro::Task<> listing();
    QCoro::Task<> recording(CashDirection direction, QPointer<QQuickItem> host);
    QCoro::Task<> changing(CashMove move, QPointer<QQuickItem> host);
    QCoro::Task<> paper(CashMove move);
    QCoro::Task<> settleRefused(QString clientUuid, bool dropping);
    // The held movement the service refused under this uuid, from the list as shown.
    const CashMove *refused(const QString &clientUuid) const;
    bool managerSignedIn() const;
    Registry *registry() const;
    void publish(State next);

    QPointer<Registry> m_registry;
    State m_state;
    // Listings under way: each replaces the list as it ends; loading lasts until the last ends.
    int m_listings = 0;
};
