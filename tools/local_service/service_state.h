#pragma once

// What the local service remembers between calls: paired terminals, registrations waiting for approval,
// sessions, drawers, the orders, cash movements and expenses the tills sent, and the riders' cash counts.
// Tokens and claim secrets are kept only as SHA-256 digests, so neither memory dumps nor the state file hold
// anything a till could be impersonated with.

#include "local_service/demo_data.h"

#include <QDateTime>
#include <QFile>
#include <QString>

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <vector>

namespace local_service {

struct TerminalRecord {
    std::int64_t id = 0;
    QString name;
    QString serial;
    QString serialSource;
    QString label;
    QByteArray tokenHash;
};

struct WaitingRegistration {
    QByteArray secretHash;
    QString serial;
    QString serialSource;
    QString label;
    QString name;
    std::optional<QDateTime> approveAt; // none: only the operator approves it
    bool approved = false;
};

struct SessionRecord {
    QByteArray tokenHash;
    std::int64_t userId = 0;
    std::int64_t terminalId = 0;
};

struct ShiftRecord {
    std::int64_t id = 0;
    std::int64_t terminalId = 0;
    QString clientUuid;
    double openingFloat = 0;
    QString openedAt; // UTC ISO-8601
    std::optional<QString> openedBy;
    bool open = true;
    std::optional<double> countedCash;
    std::optional<QString> closedAt;
    Json totals; // null until closed
};

// A dispatch step taken on an order under a key, so that the key is that step's and no other's.
struct StepKey {
    QString clientUuid;
    // The step taken; empty for a key kept before steps were kept with their keys.
    QString action;
};

// An order the service took: held, placed for delivery, or paid. `data` is the order as answered.
struct OrderRecord {
    std::int64_t id = 0;
    // The till that placed it.
    std::int64_t terminalId = 0;
    // The drawer the order was paid into.
    std::optional<std::int64_t> shiftId;
    // The key it was created under, and the key of the sale that paid it when that came later.
    std::optional<QString> clientUuid;
    std::optional<QString> paidClientUuid;
    Json data;
    // The keys of the dispatch steps taken on it, so that a step sent again is not taken twice.
    std::vector<StepKey> stepKeys{};
    // The kitchen jobs answered to the request that created it and to the one that paid it ("create",
    // "complete"), kept with their keys: a request sent again after a lost answer prints them.
    Json kitchenTold = Json::object();
    // The till that took the payment when it came after the order was placed: a waiter's table is
    // placed on the waiter's device and paid at the counter.
    std::optional<std::int64_t> paidTerminalId{};

    // The till whose sales list shows it: the one that took the money, else the one that placed it.
    std::int64_t salesTill() const { return paidTerminalId.value_or(terminalId); }
};

// A cash movement or an expense; `data` is the record as answered.
struct KeptRecord {
    std::int64_t id = 0;
    std::int64_t terminalId = 0;
    std::optional<std::int64_t> shiftId;
    std::optional<QString> clientUuid;
    Json data;
};

// A plate the kitchen has marked ready, waiting at the pass; `data` is the plate as listed.
struct PlateRecord {
    std::int64_t id = 0;
    // The till whose order it is; none: any till's.
    std::optional<std::int64_t> terminalId;
    Json data;
};

struct ServiceState {
    std::int64_t nextTerminalId = 1;
    std::int64_t nextShiftId = 1;
    std::int64_t nextOrderId = 1;
    std::int64_t nextCashMovementId = 1;
    std::int64_t nextExpenseId = 1;
    std::vector<TerminalRecord> terminals;
    std::vector<WaitingRegistration> waiting;
    std::vector<SessionRecord> sessions;
    std::vector<ShiftRecord> shifts;
    std::vector<OrderRecord> orders;
    std::vector<KeptRecord> cashMovements;
    std::vector<KeptRecord> expenses;
    std::int64_t nextPlateId = 1;
    std::vector<PlateRecord> plates;
    // Riders' cash counts as the service took them, oldest first, each with the key it was sent under.
    std::vector<Json> riderCounts;
    // Payments to suppliers, oldest first: `data` holds "paid_from", "amount" and the answer given,
    // `shiftId` the drawer the cash left when it came out of the till.
    std::vector<KeptRecord> supplierPayments;

    Json toJson() const;
    // Throws std::runtime_error when the value is not a state this program wrote.
    static ServiceState fromJson(const Json &json);

    // A missing file is an empty state; an unreadable or malformed one throws std::runtime_error.
    static ServiceState load(const QString &path);
    // Written atomically and readable by the owner only; false with a reason when it could not be.
    bool save(const QString &path, QString *error) const;
};

// Keeps the state in its file as a whole copy and, beside it ("<file>.log"), one line per call of
// what that call changed: a call costs a short line however long the day has been, where writing
// the whole state again grew with every order. The log is folded into the whole copy when the store
// opens and whenever it has grown past that copy. Orders are only ever added, and change only
// through the service's look-ups, which name them in `touchedOrders`; the other lists are short and
// are compared with what was written.
class StateStore {
public:
    explicit StateStore(QString path);

    // The whole copy with the log played over it (a last line cut short by a crash is left out),
    // then folded. Throws std::runtime_error as ServiceState::load does.
    ServiceState open();
    // Appends what changed since the last save; false with a reason when it could not be written.
    bool save(const ServiceState &state, const std::set<std::int64_t> &touchedOrders, QString *error);

    QString logPath() const { return m_path + QStringLiteral(".log"); }

private:
    bool fold(const ServiceState &state, QString *error);
    void remember(const ServiceState &state);

    QString m_path;
    QFile m_log;
    qint64 m_copyBytes = 0;
    // What the file holds: the short part by key, the cash movements and expenses by id, and how
    // many orders.
    Json m_shortWritten;
    std::map<std::int64_t, Json> m_movementsWritten;
    std::map<std::int64_t, Json> m_expensesWritten;
    std::size_t m_ordersWritten = 0;
};

// A fresh random secret (256 bits, hexadecimal) for device tokens, sessions, claims and approvals.
QString newSecret();
// The form under which a secret is kept: its SHA-256 digest in hexadecimal.
QByteArray digestOf(const QString &secret);

} // namespace local_service
