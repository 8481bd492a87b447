#pragma once

// The "Held sales" screen's logic: it reads the outbox picture and hands the cashier's taps to the
// outbox owner. It keeps nothing of its own; every picture the owner publishes (a pass ending
// while the screen is open included) updates the cards, the summary and the button at once.

#include "core/registry.h"
#include "features/outbox/outbox_cards_model.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

#include <cstdint>

class BackgroundSync;
class LinkMonitor;
class OutboxNotifier;

class OutboxScreenController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool syncing READ syncing NOTIFY stateChanged)
    Q_PROPERTY(bool isEmpty READ isEmpty NOTIFY stateChanged)
    Q_PROPERTY(QString summaryText READ summaryText NOTIFY stateChanged)
    // A `NoticeTone` value as QML reads it.
    Q_PROPERTY(int summaryTone READ summaryTone NOTIFY stateChanged)
    // Sales wait and nothing sends them while the application is closed.
    Q_PROPERTY(bool foregroundOnly READ foregroundOnly NOTIFY stateChanged)
    // Why what waits did not go up: no connection when "Sync now" was pressed, or what stopped the
    // last pass; empty otherwise.
    Q_PROPERTY(QString stoppedText READ stoppedText NOTIFY stateChanged)
    Q_PROPERTY(OutboxCardsModel *cards READ cards CONSTANT)
public:
    // On the outbox of the current registry generation.
    explicit OutboxScreenController(QObject *parent = nullptr);
    // All outlive the controller; without a link monitor "Sync now" always runs a pass.
    OutboxScreenController(OutboxNotifier &outbox, BackgroundSync &background, LinkMonitor *link = nullptr,
                           QObject *parent = nullptr);

    bool syncing() const;
    bool isEmpty() const;
    QString summaryText() const { return m_summary.text; }
    int summaryTone() const { return int(m_summary.tone); }
    bool foregroundOnly() const;
    QString stoppedText() const;
    OutboxCardsModel *cards() { return &m_cards; }

    // Reads the picture; the screen asks once it is shown.
    Q_INVOKABLE void load();
    // The list was scrolled to its end: the next page of older sales joins it.
    Q_INVOKABLE void listOlder();
    // "Sync now". While the till is offline it looks at the link once more and, still finding
    // none, says so and runs no pass: a sale is not counted a try that never left the till.
    Q_INVOKABLE void sync();
    // The card actions take the card's "itemId" text; one that is no id does nothing.
    // "Send again" on a refused sale.
    Q_INVOKABLE void retry(const QString &id);
    // "Send anyway" on a refused round.
    Q_INVOKABLE void retryRound(const QString &orderId);
    // "Drop", once the cashier has confirmed it.
    Q_INVOKABLE void dropRound(const QString &orderId);

signals:
    void stateChanged();

private:
    void follow();
    void refresh();
    bool live() const;
    // Runs an action of the outbox without waiting for it; its error is logged.
    static QCoro::Task<> runLogged(QCoro::Task<> action);
    QCoro::Task<> syncWhenOnline();

    QPointer<Registry> m_registry;
    bool m_fromRegistry = false;
    QPointer<OutboxNotifier> m_outbox;
    BackgroundSync *m_background = nullptr;
    QPointer<LinkMonitor> m_link;
    // A look at the link runs before a pass.
    bool m_checking = false;
    // "Sync now" found no connection; until the next pass starts.
    bool m_noConnection = false;
    OutboxCardsModel m_cards;
    OutboxSummary m_summary;
};
