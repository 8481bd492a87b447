#pragma once

// The form that opens a drawer, on the open-drawer screen and in the open-drawer sheet. When it is
// first shown it settles this till's drawer with the service; a drawer already open (kept on the
// till, or held by the service for it) is then offered to carry on with. Otherwise the cashier types
// the cash the drawer starts with and opens it; where the service cannot be reached or refuses, the
// drawer opens on the till and goes up later, so only a till that is not paired, an amount that is
// not a number or a failure on the till itself shows a message.

#include "core/registry.h"
#include "data/db/drawer_tables.h"
#include "domain/terminal_info.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

#include <optional>

class OpenShiftForm : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // Who opens the drawer; empty when nobody is signed in.
    Q_PROPERTY(QString cashierName READ cashierName WRITE setCashierName NOTIFY stateChanged)
    // The amount as typed.
    Q_PROPERTY(QString amount READ amount WRITE setAmount NOTIFY stateChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY stateChanged)
    // The last failure; empty when there is none.
    Q_PROPERTY(QString error READ error NOTIFY stateChanged)
    // A drawer already open on this till was found; the form offers to carry on with it.
    Q_PROPERTY(bool found READ found NOTIFY stateChanged)
    Q_PROPERTY(QString foundText READ foundText NOTIFY stateChanged)
    // The frames' texts about this till.
    Q_PROPERTY(QString subtitle READ subtitle NOTIFY stateChanged)
    Q_PROPERTY(QString sheetTitle READ sheetTitle NOTIFY stateChanged)
    // [{ label, value }, ...] for the set-up frame's side pane.
    Q_PROPERTY(QVariantList facts READ facts NOTIFY stateChanged)
public:
    struct State {
        QString amount;
        bool busy = false;
        std::optional<QString> error;
        std::optional<LocalShift> found;
    };

    static inline const QString notPairedMessage = QStringLiteral("This device is not paired to a till yet.");
    static inline const QString notANumberMessage = QStringLiteral("Enter the amount as a number.");
    // For an opening that failed without a sentence of its own (its technical text is logged).
    static inline const QString unexpectedMessage = QStringLiteral("Something went wrong.");

    // Works on the registry current when it is made.
    explicit OpenShiftForm(QObject *parent = nullptr);

    const State &state() const { return m_state; }

    QString cashierName() const { return m_cashierName; }
    void setCashierName(const QString &name);
    QString amount() const { return m_state.amount; }
    void setAmount(const QString &amount);
    bool busy() const { return m_state.busy; }
    QString error() const { return m_state.error.value_or(QString()); }
    bool found() const { return m_state.found.has_value(); }
    QString foundText() const { return m_state.found ? foundSentence(*m_state.found) : QString(); }
    QString subtitle() const;
    QString sheetTitle() const;
    QVariantList facts() const;

    // The look-up when the form is first shown; later calls do nothing. It never shows an error.
    Q_INVOKABLE void lookForOpenDrawer();
    // Opens the drawer with the typed amount (an empty amount is 0); nothing while busy.
    Q_INVOKABLE void open();
    // Makes the found drawer the current one and reports it opened.
    Q_INVOKABLE void carryOn();

    // The warning about a found drawer: its local opening time as "5/3 14:07", its opener (left out
    // when empty) and its float.
    static QString foundSentence(const LocalShift &shift);
    // The typed amount as a number: 0 when empty, none when it does not read as one.
    static std::optional<double> amountOf(const QString &typed);

signals:
    void stateChanged();
    // A drawer is current: the frame goes on (the boot screen to selling, the sheet closes).
    void opened();

private:
    QCoro::Task<> look();
    QCoro::Task<> openWith(double amount);
    std::optional<TerminalInfo> terminal() const;
    Registry *registry() const;
    void publish(State next);

    QPointer<Registry> m_registry;
    State m_state;
    QString m_cashierName;
    bool m_looked = false;
    // A drawer was made current from this form; a look-up answering later is of no use.
    bool m_done = false;
};
