#pragma once

// The till's main action: the big button that pays or places the order, and beside it the actions
// that hold it, pay at once instead of placing, or send a placed table's next round to the kitchen.
// Which is which follows the cart and the shop's order settings. The till's one guard (TillOrders)
// is busy while a hold, a delivery, a round, a pay sheet or a sale being saved is under way, from
// whichever control: then every action is disabled and the shortcut keys are ignored. The outcome
// is told by TillOrders, so it holds when this control has gone. Only a control on screen answers
// the keys.

#include "core/registry.h"
#include "domain/cart.h"
#include "features/holds/till_orders.h"

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

#include <optional>

enum class TillIntent;

// The main action's texts and which of its actions may run, for one cart.
struct PrimaryActionView {
    bool hasLines = false;
    // Neither a held order recalled from the service nor a table parked here and recalled.
    bool newOrder = true;
    // A new order that is placed (sent to the kitchen unpaid) before it is paid.
    bool placeFirst = false;
    bool takesRounds = false;
    // "Place order" (F6), "Pay" (F2) or, for a recalled dine-in order, "Pay the table" (F2).
    QString mainLabel{};
    QString mainKey{};
    // The main control places the order instead of paying.
    bool mainPlaces = false;
    // New orders only: "Hold" (pause, F6) or, when the order places first, "Pay now" (payments).
    QString secondLabel{};
    QString secondIcon{};
    QString secondKey{};
    bool secondPlaces = false;
    bool payEnabled = false;
    bool placeEnabled = false;
    bool roundEnabled = false;

    bool operator==(const PrimaryActionView &) const = default;
};

PrimaryActionView primaryActionOf(const Cart &cart, bool dineInHoldsFirst, bool deliveryPaysOnReturn,
                                  bool busy);

namespace primary_action_text {
inline const QString tableFirst = QStringLiteral("Enter the table number first.");
} // namespace primary_action_text

class PrimaryActionController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool busy READ busy NOTIFY stateChanged)
    Q_PROPERTY(bool hasLines READ hasLines NOTIFY stateChanged)
    Q_PROPERTY(bool newOrder READ newOrder NOTIFY stateChanged)
    Q_PROPERTY(bool placeFirst READ placeFirst NOTIFY stateChanged)
    Q_PROPERTY(bool takesRounds READ takesRounds NOTIFY stateChanged)
    Q_PROPERTY(QString mainLabel READ mainLabel NOTIFY stateChanged)
    Q_PROPERTY(QString mainKey READ mainKey NOTIFY stateChanged)
    Q_PROPERTY(bool mainEnabled READ mainEnabled NOTIFY stateChanged)
    Q_PROPERTY(QString secondLabel READ secondLabel NOTIFY stateChanged)
    Q_PROPERTY(QString secondIcon READ secondIcon NOTIFY stateChanged)
    Q_PROPERTY(QString secondKey READ secondKey NOTIFY stateChanged)
    Q_PROPERTY(bool secondEnabled READ secondEnabled NOTIFY stateChanged)
    Q_PROPERTY(bool roundEnabled READ roundEnabled NOTIFY stateChanged)
public:
    // On the cart, settings and shortcut keys of the current registry generation.
    explicit PrimaryActionController(QObject *parent = nullptr);

    const PrimaryActionView &view() const { return m_view; }
    bool busy() const { return m_orders && m_orders->busy(); }
    bool hasLines() const { return m_view.hasLines; }
    bool newOrder() const { return m_view.newOrder; }
    bool placeFirst() const { return m_view.placeFirst; }
    bool takesRounds() const { return m_view.takesRounds; }
    QString mainLabel() const { return m_view.mainLabel; }
    QString mainKey() const { return m_view.mainKey; }
    bool mainEnabled() const { return m_view.mainPlaces ? m_view.placeEnabled : m_view.payEnabled; }
    QString secondLabel() const { return m_view.secondLabel; }
    QString secondIcon() const { return m_view.secondIcon; }
    QString secondKey() const { return m_view.secondKey; }
    bool secondEnabled() const { return m_view.secondPlaces ? m_view.placeEnabled : m_view.payEnabled; }
    bool roundEnabled() const { return m_view.roundEnabled; }

    // The item whose window the pay sheet and the manager PIN dialog open on.
    Q_INVOKABLE void setContext(QQuickItem *context) { m_context = context; }
    Q_INVOKABLE void tapMain();
    Q_INVOKABLE void tapSecond();
    Q_INVOKABLE void sendRound();
    // Each does nothing while its action is absent (no lines, or busy).
    Q_INVOKABLE void pay();
    Q_INVOKABLE void place();

signals:
    void stateChanged();

private:
    Registry *registry() const;
    void refresh();
    void onIntent(TillIntent intent);
    // True, after telling the cashier, when a dine-in order lacks the table number the shop requires.
    bool missingTable(Registry &registry, const Cart &cart);
    TillOrders::RenewApproval renewal() const;

    QCoro::Task<> paying(TillOrders::Claim claim);

    QPointer<Registry> m_registry;
    QPointer<TillOrders> m_orders;
    QPointer<QQuickItem> m_context;
    bool m_shownBusy = false;
    PrimaryActionView m_view;
};
