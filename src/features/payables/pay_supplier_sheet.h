#pragma once

// The sheet that records one payment to a supplier, on the service only: the amount handed over,
// where it came from, what it settles (the account, or one open bill) and the supplier's reference.
// It reads the supplier's balance and open bills first. `openSupplierPaySheet` answers true when a
// payment was recorded, false after "Cancel", nothing when the sheet was dismissed.

#include "app/registry.h"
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

class PaySupplierSheetForm : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by openSupplierPaySheet")
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QString balanceLine READ balanceLine NOTIFY stateChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY stateChanged)
    // One pile: "Out of the till."; several: their chips.
    Q_PROPERTY(QString onePileText READ onePileText CONSTANT)
    // Each {label, value, selected}.
    Q_PROPERTY(QVariantList piles READ piles NOTIFY stateChanged)
    Q_PROPERTY(bool accountChosen READ accountChosen NOTIFY stateChanged)
    // Each {ref, label, caption, pastDue, selected}, in the service's order.
    Q_PROPERTY(QVariantList bills READ bills NOTIFY stateChanged)
    Q_PROPERTY(QString error READ error NOTIFY stateChanged)
    Q_PROPERTY(bool paying READ paying NOTIFY stateChanged)
public:
    struct State {
        QList<OpenSupplierBill> bills;
        double shownBalance = 0;
        QString chosenPile;
        std::optional<QString> billRef;
        QString amount;
        QString reference;
        bool loading = true;
        bool paying = false;
        std::optional<QString> error;
    };

    static inline const QString nothingMessage =
        QStringLiteral("A payment of nothing is not a payment. Enter what was handed over.");

    // For `supplier`, on `registry`.
    PaySupplierSheetForm(Registry &registry, PayableSupplier supplier, QObject *parent = nullptr);

    const State &state() const { return m_state; }
    // True once a payment was recorded, false after "Cancel".
    const std::optional<bool> &result() const { return m_result; }

    QString title() const { return m_supplier.name; }
    QString balanceLine() const;
    bool loading() const { return m_state.loading; }
    QString onePileText() const;
    QVariantList piles() const;
    bool accountChosen() const { return !chosen(); }
    QVariantList bills() const;
    QString error() const { return m_state.error.value_or(QString()); }
    bool paying() const { return m_state.paying; }

    // The body of the payment as it would be sent now.
    nlohmann::ordered_json body(double amount) const;

    // Reads the open bills; the sheet calls it once it is shown.
    Q_INVOKABLE void start();
    Q_INVOKABLE void choosePile(const QString &value);
    // An empty key chooses the account.
    Q_INVOKABLE void chooseBill(const QString &ref);
    Q_INVOKABLE void setAmount(const QString &amount);
    Q_INVOKABLE void setReference(const QString &reference);
    Q_INVOKABLE void pay();
    Q_INVOKABLE void cancel();

signals:
    void stateChanged();
    // The sheet closes.
    void finished();

private:
    const OpenSupplierBill *chosen() const;
    QCoro::Task<> loadBills();
    QCoro::Task<> send(double amount);
    Registry *registry() const;
    void readShop(Registry &registry);
    void publish(State next);

    QPointer<Registry> m_registry;
    PayableSupplier m_supplier;
    QList<SupplierPile> m_piles;
    QString m_symbol = QStringLiteral("Rs");
    State m_state;
    std::optional<bool> m_result;
    // The payment's key, made on its first attempt and kept for every attempt after it.
    QString m_paymentUuid;
    bool m_started = false;
};

// Shows the sheet over the window of `context`.
QCoro::Task<std::optional<bool>> openSupplierPaySheet(QQuickItem *context, PayableSupplier supplier);
