#pragma once

// The waiter screen: a device signed in as a waiter picks a table, rings items into the app-wide
// cart and sends them to the counter as a confirmed dine-in order; later sends post the whole item
// list again as that order's lines. It can list the branch's open tables, recall one into the cart
// and print its bill before payment. It never takes payment and keeps nothing for later sending.
//
// The first send of a table carries a client uuid made once and reused on every send until the
// screen is bound to the order, so an answer lost on the way never places a second order.
// Whatever an awaited call brings after the screen has gone is dropped.

#include "core/latest_answer.h"
#include "core/registry.h"
#include "features/waiter/waiter_orders.h"
#include "screen_kit/keyed_rows.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

#include <cstdint>
#include <exception>
#include <optional>
#include <vector>

// One row of the tables sheet.
struct WaiterTableRow {
    QString key;
    QString title;
    QString subtitle;

    bool operator==(const WaiterTableRow &) const = default;
};

class WaiterTablesModel : public KeyedRows<WaiterTableRow> {
    Q_OBJECT
public:
    enum Role { keyRole = Qt::UserRole + 1, titleRole, subtitleRole };
    using KeyedRows::KeyedRows;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
};

namespace waiter_text {
inline const QString offline = QStringLiteral(
    "No connection. An order has to reach the counter to be cooked and paid for, so it cannot be taken "
    "until the network is back.");
// A send whose answer did not come (or was not the service's) may have reached the counter; sent
// again, it goes under the same key and the kitchen is told only what it lacks.
inline const QString notSent =
    QStringLiteral("The counter did not answer, so this device cannot tell whether the order went through. "
                   "Send again: it cannot be taken twice, and the kitchen is only told what is new.");
inline const QString noOutlet = QStringLiteral("This account is not bound to an outlet. Ask a manager.");
// The order changed on another till while the waiter changed the cart too: nothing was sent.
inline const QString changedElsewhere =
    QStringLiteral("This table was changed on another till. Open it again from the tables and send again.");
inline const QString noTable = QStringLiteral("Which table is this for?");
inline const QString menuUnloaded = QStringLiteral("The menu could not be loaded.");
inline const QString noTables = QStringLiteral("No tables are open. Punch an order and it will show here.");
QString sent(const QString &number);
QString cartSummary(std::int64_t items, int lines);
QString itemCount(int items);
QString leftOut(int skipped);
QString billPrinted(const QString &table);
} // namespace waiter_text

class WaiterScreenController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString table READ table NOTIFY stateChanged)
    Q_PROPERTY(bool sending READ sending NOTIFY stateChanged)
    Q_PROPERTY(bool loadingTables READ loadingTables NOTIFY stateChanged)
    Q_PROPERTY(QString message READ message NOTIFY stateChanged)
    Q_PROPERTY(bool bound READ bound NOTIFY stateChanged)
    // The success notice; empty while no order was sent or recalled.
    Q_PROPERTY(QString sentNotice READ sentNotice NOTIFY stateChanged)
    Q_PROPERTY(bool offline READ offline NOTIFY stateChanged)
    Q_PROPERTY(bool cartEmpty READ cartEmpty NOTIFY stateChanged)
    Q_PROPERTY(QString cartSummary READ cartSummary NOTIFY stateChanged)
    // The order's lines, first rung first: each {key, text ("2 × Margherita — Large"), detail (its
    // options and picks), amount (empty where prices are not shown)}.
    Q_PROPERTY(QVariantList cartLines READ cartLines NOTIFY stateChanged)
    // What the lines come to, with the currency symbol; empty with no lines or no prices shown.
    Q_PROPERTY(QString cartTotal READ cartTotal NOTIFY stateChanged)
    Q_PROPERTY(QString sendLabel READ sendLabel NOTIFY stateChanged)
    Q_PROPERTY(bool canSend READ canSend NOTIFY stateChanged)
    Q_PROPERTY(bool canOpenTables READ canOpenTables NOTIFY stateChanged)
    // "loading", "failed" or "loaded".
    Q_PROPERTY(QString menuView READ menuView NOTIFY stateChanged)
    Q_PROPERTY(QString menuError READ menuError NOTIFY stateChanged)
    Q_PROPERTY(bool showsPrices READ showsPrices NOTIFY stateChanged)
    // A receipt printer with its address filled: the tables sheet offers bills.
    Q_PROPERTY(bool printsBills READ printsBills NOTIFY stateChanged)
    Q_PROPERTY(bool signingOut READ signingOut NOTIFY stateChanged)
    // The signed-in waiter's branch, for the kitchen pass; none without a session.
    Q_PROPERTY(QVariant passBranchId READ passBranchId NOTIFY stateChanged)
    Q_PROPERTY(WaiterTablesModel *tables READ tablesModel CONSTANT)
    Q_PROPERTY(QString tablesEmptyText READ tablesEmptyText CONSTANT)
public:
    struct State {
        QString table;
        bool sending = false;
        bool loadingTables = false;
        std::optional<QString> message{};
        std::optional<WaiterOpenOrder> open{};
        std::optional<QString> sentNumber{};
    };

    // On the registry of the current generation. The cart turns dine-in right after.
    explicit WaiterScreenController(QObject *parent = nullptr);

    const State &state() const { return m_state; }
    // The client uuid the next first send goes with; empty until one is made.
    QString pendingUuid() const { return m_pendingUuid; }
    const std::vector<WaiterOpenOrder> &listedTables() const { return m_listed; }

    QString table() const { return m_state.table; }
    bool sending() const { return m_state.sending; }
    bool loadingTables() const { return m_state.loadingTables; }
    QString message() const { return m_state.message.value_or(QString()); }
    bool bound() const { return m_state.open.has_value(); }
    QString sentNotice() const;
    bool offline() const;
    bool cartEmpty() const;
    QString cartSummary() const;
    QVariantList cartLines() const;
    QString cartTotal() const;
    QString sendLabel() const;
    bool canSend() const;
    bool canOpenTables() const;
    QString menuView() const;
    QString menuError() const;
    bool showsPrices() const;
    bool printsBills() const;
    bool signingOut() const { return m_signingOut; }
    WaiterTablesModel *tablesModel() { return &m_tables; }
    QString tablesEmptyText() const { return waiter_text::noTables; }

    // Letters are kept as capitals; a bound table's text does not change.
    Q_INVOKABLE void setTable(const QString &text);
    Q_INVOKABLE void send();
    // "Clear" and "Done": an empty dine-in cart, no table, unbound; the message stays.
    Q_INVOKABLE void clear();
    Q_INVOKABLE void openTables();
    // A row of the tables sheet, by its key.
    Q_INVOKABLE void recall(const QString &key);
    Q_INVOKABLE void printBill(const QString &key);
    // The tables sheet closed: a bill's outcome after it is not told.
    Q_INVOKABLE void sheetClosed() { m_sheets.invalidate(); }
    Q_INVOKABLE void retryMenu();
    Q_INVOKABLE void signOut();

    QVariant passBranchId() const;

    // The send, the tables' read and a bill's print as steps that can be awaited; the buttons
    // start them without waiting.
    QCoro::Task<> place();
    QCoro::Task<> loadTables();
    QCoro::Task<> printing(std::int64_t orderId, QString table);

signals:
    void stateChanged();
    // The open tables were read: the sheet opens on them.
    void tablesReady();
    // Signed out: the boot screen shows sign-in.
    void signedOut();

private:
    Registry *registry() const;
    void publish(State next);
    std::optional<std::int64_t> branchId() const;
    const WaiterOpenOrder *listed(const QString &key) const;
    void followMenu();
    // Binds the screen to the order a send's answer names (an id is there).
    State boundTo(State next, const WaiterSent &answer, const QString &typed);
    QCoro::Task<> signingOutTask();

    QPointer<Registry> m_registry;
    State m_state;
    QString m_pendingUuid;
    // A send of lines to the open order went without an answer: the service may hold it, so a
    // refusal as changed is read back for it before it is put down to another till.
    // The item lists of the open order's sends whose answers were lost since it was last bound.
    std::vector<nlohmann::ordered_json> m_unanswered;
    std::vector<WaiterOpenOrder> m_listed;
    WaiterTablesModel m_tables;
    // Moves on as a sheet closes, so a bill's outcome is told only while its sheet is still up.
    LatestAnswer m_sheets;
    bool m_signingOut = false;
    std::exception_ptr m_menuFailure;
    QString m_menuError;
};
