#pragma once

// The "Held sales" screen's logic: it reads the outbox picture and hands the cashier's taps to the
// outbox owner. It keeps nothing of its own; every picture the owner publishes (a pass ending
// while the screen is open included) updates the cards, the summary and the button at once.

#include "app/registry.h"
#include "features/outbox/outbox_cards_model.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

#include <cstdint>

class BackgroundSync;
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
    Q_PROPERTY(OutboxCardsModel *cards READ cards CONSTANT)
public:
    // On the outbox of the current registry generation.
    explicit OutboxScreenController(QObject *parent = nullptr);
    // Both outlive the controller.
    OutboxScreenController(OutboxNotifier &outbox, BackgroundSync &background, QObject *parent = nullptr);

    bool syncing() const;
    bool isEmpty() const;
    QString summaryText() const { return m_summary.text; }
    int summaryTone() const { return int(m_summary.tone); }
    bool foregroundOnly() const;
    OutboxCardsModel *cards() { return &m_cards; }

    // Reads the picture; the screen asks once it is shown.
    Q_INVOKABLE void load();
    // "Sync now".
    Q_INVOKABLE void sync();
    // "Send again" on a refused sale.
    Q_INVOKABLE void retry(qint64 id);
    // "Send anyway" on a refused round.
    Q_INVOKABLE void retryRound(qint64 orderId);
    // "Drop", once the cashier has confirmed it.
    Q_INVOKABLE void dropRound(qint64 orderId);

signals:
    void stateChanged();

private:
    void follow();
    void refresh();
    bool live() const;
    // Runs an action of the outbox without waiting for it; its error is logged.
    static QCoro::Task<> runLogged(QCoro::Task<> action);

    QPointer<Registry> m_registry;
    bool m_fromRegistry = false;
    QPointer<OutboxNotifier> m_outbox;
    BackgroundSync *m_background = nullptr;
    OutboxCardsModel m_cards;
    OutboxSummary m_summary;
};
