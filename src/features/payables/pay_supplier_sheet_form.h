#pragma once

// The sheet that records one payment to a supplier, on the service only: the amount handed over,
// where it came from, what it settles (the account, or one open bill) and the supplier's reference.
// It reads the supplier's balance and open bills first. `openSupplierPaySheet` answers true when a
// payment was recorded, false after "Cancel", nothing when the sheet was dismissed.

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
    // While a payment got no answer that says whether it was taken: the amount, pile, bill and
    // reference are those of that payment, and "Record the payment" sends it again as it was.
    Q_PROPERTY(bool locked READ locked NOTIFY stateChanged)
    Q_PROPERTY(QString amount READ amount NOTIFY stateChanged)
    Q_PROPERTY(QString reference READ reference NOTIFY stateChanged)
    // Once a payment was recorded with something of it not kept on the till: what and why. The
    // sheet then only closes, and answers that a payment was recorded.
    Q_PROPERTY(QString recordedNote READ recordedNote NOTIFY stateChanged)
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
        // The payment whose outcome is unknown, sent again as it was under its key; after a
        // payment was recorded, that payment.
        std::optional<nlohmann::ordered_json> lockedBody;
        std::optional<QString> heldUuid;
        // Set once a payment was recorded and something of it could not be kept on the till.
        std::optional<QString> recordedNote;
    };

    static inline const QString nothingMessage =
        QStringLiteral("A payment of nothing is not a payment. Enter what was handed over.");
    static inline const QString unknownOutcomeMessage = QStringLiteral(
        "No answer came back, so it is not known whether this payment was recorded. Look at what this "
        "supplier is owed on the Suppliers list before paying them anything else. \"Record the payment\" "
        "sends this same payment again, and the service never records it twice.");

    static inline const QString recordedShareLeftOutMessage = QStringLiteral(
        "The payment was recorded. Its cash could not be taken off this drawer's figures on this till, "
        "so the drawer's expected cash worked out here leaves it out.");
    static inline const QString shareNotKeptMessage =
        QStringLiteral("Tavrilo could not write it on this computer.");

    // For `supplier`, on `registry`.
    PaySupplierSheetForm(Registry &registry, PayableSupplier supplier, QObject *parent = nullptr);

    const State &state() const { return m_state; }
    // True once a payment was recorded, false after "Cancel" of a sheet that recorded none.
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
    bool locked() const { return m_state.lockedBody.has_value(); }
    QString amount() const { return m_state.amount; }
    QString reference() const { return m_state.reference; }
    QString recordedNote() const { return m_state.recordedNote.value_or(QString()); }

    // The body of the payment as it would be sent now (without its key).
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
    QCoro::Task<> send(nlohmann::ordered_json body);
    // What the payments of this supplier are held under while their outcome is unknown.
    QString outcomeKey() const;
    void lockTo(State &state, const nlohmann::ordered_json &body) const;
    Registry *registry() const;
    void readShop(Registry &registry);
    void publish(State next);

    QPointer<Registry> m_registry;
    PayableSupplier m_supplier;
    QList<SupplierPile> m_piles;
    QString m_symbol = QStringLiteral("Rs");
    State m_state;
    std::optional<bool> m_result;
    bool m_started = false;
};

// Shows the sheet over the window of `context`.
QCoro::Task<std::optional<bool>> openSupplierPaySheet(QQuickItem *context, PayableSupplier supplier);
