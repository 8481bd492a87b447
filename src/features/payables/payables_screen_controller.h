#pragma once

// The "Suppliers" screen's state: the company's active suppliers with what each is owed, read from
// the service only while the link is up, and the pay sheet for one of them.

#include "core/registry.h"
#include "features/payables/payables.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

#include <optional>

class PayablesScreenController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool online READ online NOTIFY stateChanged)
    // A listing runs while the link is up.
    Q_PROPERTY(bool loading READ loading NOTIFY stateChanged)
    Q_PROPERTY(QString error READ error NOTIFY stateChanged)
    Q_PROPERTY(bool empty READ empty NOTIFY stateChanged)
    // {name, terms, amount, standing} in the list's order.
    Q_PROPERTY(QVariantList rows READ rows NOTIFY stateChanged)
public:
    struct State {
        QList<PayableSupplier> suppliers;
        bool loading = true;
        std::optional<QString> error;
        // The service has answered with a list: only then can an empty one mean there are none.
        bool listed = false;
    };

    static inline const QString offlineText = QStringLiteral(
        "Paying a supplier needs the internet. What they are owed is counted from rows another till changes "
        "while this one is dark, so nothing here can be trusted offline. Pay them when the connection is "
        "back.");
    static inline const QString listPath = QStringLiteral("suppliers?active_only=1&per_page=200");

    // Works on the registry current when it is made.
    explicit PayablesScreenController(QObject *parent = nullptr);

    const State &state() const { return m_state; }

    bool online() const;
    bool loading() const { return online() && m_state.loading; }
    QString error() const { return m_state.error.value_or(QString()); }
    bool empty() const {
        return online() && m_state.listed && !m_state.loading && m_state.suppliers.isEmpty() &&
               !m_state.error;
    }
    QVariantList rows() const;

    Q_INVOKABLE void load();
    // The pay sheet for the supplier at `index`, over `host`'s window; nothing while the link is down.
    Q_INVOKABLE void pay(int index, QQuickItem *host);

signals:
    void stateChanged();

private:
    QCoro::Task<> listing();
    QCoro::Task<> paying(PayableSupplier supplier, QPointer<QQuickItem> host);
    Registry *registry() const;
    QString currencySymbol() const;
    void publish(State next);

    QPointer<Registry> m_registry;
    State m_state;
};
