#pragma once

// The one query layer over the till's local database: every read and write the application makes
// on its tables goes through `OfflineStore`, one method per query. The store holds no cache; besides
// the database it keeps the company scope and the branch of this till's terminal.
//
// The company scope. A till can be re-paired to another company while rows of the old one wait to
// go up; scoped queries then see the rows of the scope's company and the rows that carry no company
// (written while unscoped). Sales in the outbox are never scoped: every company's sales go up.
//
// Every operation is one job on the database worker (a few are one transaction, said where they
// are). Errors of the database reach the caller through the task. Values that the caller passes
// are copied into the job, so nothing a task uses goes away before it ends.

#include "core/date_time.h"
#include "core/device_clock.h"
#include "core/registry.h"
#include "data/db/cache_tables.h"
#include "data/db/delivery_tables.h"
#include "data/db/device_tables.h"
#include "data/db/drawer_tables.h"
#include "data/db/outbox_tables.h"
#include "data/db/tavrilo_database.h"
#include "data/db/terminal_place.h"
#include "data/db/till_holding.h"

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

// A menu bundle kept for its branch, as the menu reads it back.
class CachedBundle {
public:
    explicit CachedBundle(BundleSnapshot row);

    const BundleSnapshot &row() const { return m_row; }
    // The copy cannot be read back whole (cut, garbled, no JSON map): it is no copy at all, and
    // the store never hands it out (`KeptBundleDamaged`).
    bool isDamaged() const { return m_damaged; }
    // The bundle's map; an empty object for a copy of JSON null, and for a damaged one.
    const nlohmann::ordered_json &payload() const { return m_payload; }
    // Hands the map over without a copy (a large menu's takes a good part of a second to copy);
    // the payload is null afterwards.
    nlohmann::ordered_json takePayload() { return std::move(m_payload); }
    // How long ago the service generated the bundle (not when the till fetched it).
    Microseconds age(const StoredDateTime &now) const;
    // Older than the bundle's own "max_age_hours"; a bundle exactly that old is still fresh.
    bool isStaleAt(const StoredDateTime &now) const;

private:
    BundleSnapshot m_row;
    nlohmann::ordered_json m_payload;
    bool m_damaged = false;
};

// The copy kept for a branch cannot be read (`CachedBundle::isDamaged`): there is no copy to stand
// in for the service.
class KeptBundleDamaged : public std::runtime_error {
public:
    KeptBundleDamaged() : std::runtime_error("the menu bundle kept for offline use cannot be read") {}
};

// A server answer kept under its key, with the time it was stored.
struct StoredRead {
    StoredDateTime fetchedAt;
    nlohmann::ordered_json payload;
};

// A bundle field of the wrong type; `saveBundle` throws it before writing anything.
class BundleFormatError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A sale for the outbox whose local reference is made when it is stored (`holdNumberedSale`).
struct NumberedSale {
    std::int64_t branchId = 0;
    QString clientUuid{};
    nlohmann::ordered_json payload{};
    nlohmann::ordered_json quotedTotals{};
    StoredDateTime rungAt = UtcTime();
    std::optional<QString> settlesHoldUuid{};
    std::optional<std::int64_t> settlesOrderId{};
    // The reference's date group (yyMMdd): the day whose serials count.
    QString dayTag{};
    // The reference for a serial.
    std::function<QString(std::int64_t serial)> reference{};
};

struct LocalHoldsQuery {
    std::optional<std::int64_t> branchId{};
    bool includeClosed = false;
};

struct RiderStepDetails {
    std::optional<std::int64_t> orderId{};
    std::optional<QString> orderNo{};
    std::optional<double> pinAccuracy{};
    std::optional<std::int64_t> reasonId{};
    std::optional<QString> reasonName{};
    std::optional<std::int64_t> riderId{};
    // The key the step was first sent under; a new one for a step that was never sent.
    std::optional<QString> clientUuid{};
};

// One sale of a drawer as the drawer's figures read it: the service's order id once it went up, and
// its payments and quoted totals as parsed from their stored texts (null when the sale keeps no
// payments, discarded when a text is not JSON).
struct DrawerSaleFigures {
    std::optional<std::int64_t> serverOrderId{};
    nlohmann::ordered_json payments{};
    nlohmann::ordered_json quotedTotals{};
};

class OfflineStore {
public:
    using Json = nlohmann::ordered_json;

    // The store never opens, closes or migrates the database. "Now" for the times it writes comes
    // from `clock`. Both must outlive the store.
    OfflineStore(TavriloDatabase &database, const DeviceClock &clock);
    OfflineStore(const OfflineStore &) = delete;
    OfflineStore &operator=(const OfflineStore &) = delete;

    // ---- scope -----------------------------------------------------------------------------------

    // The scope changes at once, for every query started after the call; with a company, the rows
    // that carry none are then stamped with it (the task ends after that).
    QCoro::Task<> scopeTo(std::optional<std::int64_t> companyId);
    // Takes this till's terminal (none when there is no terminal record): its branch for
    // `anyBundle`, its company for `scopeTo`.
    QCoro::Task<> followTerminal(std::optional<TerminalPlace> terminal);

    // ---- outbox sales ----------------------------------------------------------------------------

    // A repeated client UUID writes nothing and is no error: the first sale stays as it was.
    QCoro::Task<> holdSale(std::int64_t branchId, QString clientUuid, QString localRef, Json payload,
                           Json quotedTotals, StoredDateTime rungAt, std::optional<QString> settlesHoldUuid,
                           std::optional<std::int64_t> settlesOrderId);
    // Numbers and stores the sale in one transaction, so two sales taken at once never share a
    // serial: the serial is taken as `takeSerial` takes it. A client UUID already stored writes
    // nothing and takes no serial; either way the task yields the stored row's reference.
    QCoro::Task<QString> holdNumberedSale(NumberedSale sale);
    // Takes the next serial of that day (yyMMdd), in one transaction: 1 + the highest the day has
    // given. The highest given is kept in the database, so a serial never comes back, not even
    // when the parked order that had it has gone up and been deleted; a day numbered before it
    // was kept starts above its stored references (sales and parked orders, closed ones included).
    QCoro::Task<std::int64_t> takeSerial(QString dayTag);
    // Newest first.
    QCoro::Task<std::vector<OutboxOrder>> allHeld();
    // The `limit` newest, in `allHeld`'s order, without their payloads: what a list of them shows.
    // Sales that went up stay for the till's life, so a list reads a page of them, never them all.
    QCoro::Task<std::vector<OutboxOrder>> heldPage(std::int64_t limit);
    // Read from the counts the database keeps as sales are written: no sale is read.
    QCoro::Task<OutboxCounts> outboxCounts();
    // The sales that have not gone up (pending, half-sent, refused), and those that went up at or
    // after `sentSince` (none: none of them), in `allHeld`'s order. Only what the sales board sorts
    // them by is read, from an index: id, client UUID, state, time sent and order type; the cards it
    // shows read their sales whole with `heldSales`.
    QCoro::Task<std::vector<OutboxOrder>> heldForSales(std::optional<StoredDateTime> sentSince);
    // The sales of these ids, whole, in `allHeld`'s order; an id no sale has is left out.
    QCoro::Task<std::vector<OutboxOrder>> heldSales(std::vector<std::int64_t> ids);
    // The sales of one drawer, in `allHeld`'s order, whatever their state.
    QCoro::Task<std::vector<OutboxOrder>> drawerSales(QString drawerUuid);
    // The same sales as their drawer's figures read them, from an index and parsed on the
    // database's worker: no payload is read.
    QCoro::Task<std::vector<DrawerSaleFigures>> drawerSaleFigures(QString drawerUuid);
    // The drawer's sales that have not gone up (neither sent nor priced differently).
    QCoro::Task<std::int64_t> drawerUnsentCount(QString drawerUuid);
    // The oldest sale that may go now, or none: a sale settling a parked order waits for that
    // order's server id, one settling a server order waits while a kitchen round for it is queued.
    QCoro::Task<std::vector<OutboxOrder>> nextToSync();
    QCoro::Task<> markSyncing(std::int64_t id);
    QCoro::Task<> markSynced(std::int64_t id, std::optional<QString> orderNo, std::int64_t serverOrderId);
    QCoro::Task<> markDiscrepancy(std::int64_t id, std::optional<QString> orderNo, std::int64_t serverOrderId,
                                  Json serverTotals);
    QCoro::Task<> markRejected(std::int64_t id, QString error);
    // Fails (RowCountError) when no sale has that id.
    QCoro::Task<> markFailed(std::int64_t id, QString error);
    QCoro::Task<> retry(std::int64_t id);
    // The sale pays that order of the service's: it goes up as the order's payment.
    QCoro::Task<> settleOrder(std::int64_t id, std::int64_t serverOrderId);
    // Sales left half-sent when the application stopped go back to pending.
    QCoro::Task<> recoverInterrupted();
    // Unsent sales of every company, plus this scope's spends, cash movements and dispatch events.
    QCoro::Task<std::int64_t> pendingCount();

    // ---- parked orders ---------------------------------------------------------------------------

    // A client UUID already parked fails as a duplicate key.
    QCoro::Task<> parkTable(std::int64_t branchId, std::optional<QString> cashierName, QString clientUuid,
                            StoredDateTime heldAt, QString localRef, QString orderType, Json payload,
                            Json quotedTotals, std::optional<QString> shiftClientUuid,
                            std::optional<QString> tableNumber);
    // Oldest first.
    QCoro::Task<std::vector<LocalHold>> localHolds(LocalHoldsQuery query = {});
    QCoro::Task<std::optional<LocalHold>> localHold(QString clientUuid);
    // False when the parked order is no longer on this till (it went up meanwhile).
    QCoro::Task<bool> updateParkedTable(QString clientUuid, Json payload, Json quotedTotals);
    // The order stays and still goes up.
    QCoro::Task<> closeHold(QString clientUuid);
    QCoro::Task<> dropHold(QString clientUuid);
    // Drops the parked order only while its payload is still `payload`, the one a pass sent; false
    // when a round written to it since keeps it.
    QCoro::Task<bool> dropHoldAsSent(QString clientUuid, QString payload);
    QCoro::Task<> markHoldPushFailed(QString clientUuid, QString error);
    // The 20 parked first, closed ones and refused ones included.
    QCoro::Task<std::vector<LocalHold>> holdsToPush();
    // The parked order went up as `orderId`: its dispatch events and the sales that settle it get it.
    QCoro::Task<> linkHold(QString holdUuid, std::int64_t orderId);
    // Whether a dine-in order of this till, or one remembered from the service, has that table.
    QCoro::Task<bool> tableHeldLocally(std::int64_t branchId, QString tableNumber);

    // ---- remembered server holds -----------------------------------------------------------------

    // An order whose "id" is not a positive number is skipped.
    QCoro::Task<> rememberServerHold(std::int64_t branchId, Json order);
    // Replaces the branch's remembered holds as a whole, in one transaction.
    // With `whole` false the list may lack an order that is still open (it moved while it was read,
    // or was cut short): what it does not list is kept.
    QCoro::Task<> rememberServerHolds(std::int64_t branchId, std::vector<Json> orders, bool whole = true);
    QCoro::Task<std::vector<ServerHold>> rememberedHolds(std::int64_t branchId);
    QCoro::Task<> forgetServerHold(std::int64_t orderId);

    // ---- kitchen rounds --------------------------------------------------------------------------

    // One round per order: a later round replaces the payload and keeps the first round's lines
    // version and time. Read and write are one transaction, so a sync pass cannot drop the round
    // in between.
    QCoro::Task<> queueRound(std::int64_t branchId, std::optional<QString> expectedLinesVersion,
                             std::int64_t orderId, Json payload, std::optional<QString> tableNumber);
    QCoro::Task<std::optional<PendingRound>> pendingRound(std::int64_t orderId);
    // Oldest first, refused ones included.
    QCoro::Task<std::vector<PendingRound>> pendingRounds();
    QCoro::Task<> dropRound(std::int64_t orderId);
    QCoro::Task<> markRoundFailed(std::int64_t orderId, QString error);
    // Clears the error and the lines version, so the next push goes without one.
    QCoro::Task<> retryRound(std::int64_t orderId);

    // ---- queued spends, cash movements, dispatch events, rider records ---------------------------

    // The inserts yield the new row's id; a client UUID already queued fails as a duplicate key.
    QCoro::Task<std::int64_t> holdSpend(double amount, std::int64_t branchId,
                                        std::optional<QString> categoryName, QString clientUuid,
                                        std::optional<QString> payee, Json payload, StoredDateTime rungAt);
    // The 50 oldest; a refused one stays listed with its push error until it is sent again.
    QCoro::Task<std::vector<OutboxSpend>> spendsToPush();
    // Every one of this company's, oldest first: what the till lists, where the push takes batches.
    QCoro::Task<std::vector<OutboxSpend>> heldSpends();
    QCoro::Task<> markSpendPushFailed(QString clientUuid, QString error);
    // Clears the push error: the next pass sends it again.
    QCoro::Task<> retrySpend(QString clientUuid);
    QCoro::Task<> dropSpend(QString clientUuid);
    QCoro::Task<std::int64_t> pendingSpendCount();

    QCoro::Task<std::int64_t> holdCashMovement(double amount, std::int64_t branchId, QString clientUuid,
                                               QString direction, std::optional<QString> note,
                                               std::int64_t reasonId, QString reasonName,
                                               std::optional<QString> recordedBy, StoredDateTime rungAt,
                                               QString shiftClientUuid);
    QCoro::Task<std::vector<OutboxCashMovement>> cashMovementsToPush();
    QCoro::Task<std::vector<OutboxCashMovement>> cashMovementsForShift(QString shiftClientUuid);
    QCoro::Task<> markCashMovementPushFailed(QString clientUuid, QString error);
    // Clears the push error: the next pass sends it again.
    QCoro::Task<> retryCashMovement(QString clientUuid);
    QCoro::Task<> dropCashMovement(QString clientUuid);
    QCoro::Task<std::int64_t> pendingCashMovementCount();

    // `clientUuid` is the key the step was first sent under; a step that was never sent gets a new one.
    QCoro::Task<std::int64_t>
    queueDispatchEvent(QString action, std::int64_t branchId, std::optional<QString> holdUuid,
                       StoredDateTime occurredAt, std::optional<std::int64_t> orderId,
                       std::optional<std::int64_t> reasonId, std::optional<QString> reasonName,
                       std::optional<std::int64_t> riderId, std::optional<QString> riderName,
                       std::optional<QString> clientUuid = std::nullopt);
    // In the order they were taken, with no limit: the sender keeps one order's events in order and
    // skips, after a refused one, the rest of that order.
    QCoro::Task<std::vector<DispatchEvent>> dispatchEventsToPush(std::optional<std::int64_t> branchId = {});
    QCoro::Task<> markDispatchEventFailed(std::int64_t id, QString error);
    QCoro::Task<> retryDispatchEvent(std::int64_t id);
    QCoro::Task<> dropDispatchEvent(std::int64_t id);

    QCoro::Task<std::int64_t> queueRiderStep(QString action, std::optional<double> lat,
                                             std::optional<double> lng, StoredDateTime occurredAt,
                                             RiderStepDetails details = {});
    // With a rider: that rider's steps and those kept before steps carried their rider.
    QCoro::Task<std::vector<RiderStep>> riderSteps(std::optional<std::int64_t> riderId = {});
    QCoro::Task<> markRiderStepFailed(std::int64_t id, QString error);
    QCoro::Task<> retryRiderStep(std::int64_t id);
    QCoro::Task<> dropRiderStep(std::int64_t id);

    QCoro::Task<std::int64_t> addRiderPing(std::optional<double> accuracy,
                                           std::optional<std::int64_t> battery, std::optional<double> heading,
                                           double lat, double lng, StoredDateTime recordedAt,
                                           std::optional<double> speed,
                                           std::optional<std::int64_t> riderId = {});
    // The `limit` oldest; with a rider, of that rider and those kept before pings carried their rider.
    QCoro::Task<std::vector<RiderPing>> riderPings(std::int64_t limit,
                                                   std::optional<std::int64_t> riderId = {});
    QCoro::Task<> dropRiderPings(std::vector<std::int64_t> ids);
    // A ping recorded exactly at `time` stays.
    QCoro::Task<> dropRiderPingsBefore(StoredDateTime time);
    QCoro::Task<std::int64_t> riderPingCount(std::optional<std::int64_t> riderId = {});

    // ---- server reads, menu bundles, dispatch boards ---------------------------------------------

    // The cash a return of that order gave back from the drawer, under the return's key; a return
    // kept again replaces itself.
    QCoro::Task<> keepCashRefund(QString drawerUuid, std::int64_t orderId, QString returnKey, double amount);
    // The cash returns kept for the drawer: the order each gave back for, and the amount.
    QCoro::Task<std::vector<std::pair<std::int64_t, double>>> cashRefunds(QString drawerUuid);
    // The cash a supplier payment took out of the drawer, under the payment's key; a payment kept
    // again replaces itself.
    QCoro::Task<> keepSupplierCash(QString drawerUuid, QString paymentKey, double amount);
    // The amounts of the supplier payments kept for the drawer.
    QCoro::Task<std::vector<double>> supplierCash(QString drawerUuid);
    QCoro::Task<> rememberRead(QString key, Json value);
    // Matches the scope exactly: a value stored while unscoped is not one of company 7's.
    QCoro::Task<std::optional<StoredRead>> lastRead(QString key);
    // Every value of the current scope whose key starts with `prefix`, by key.
    QCoro::Task<std::vector<std::pair<QString, StoredRead>>> readsUnder(QString prefix);
    // Forgets the value stored under `key` in the current scope.
    QCoro::Task<> forgetRead(QString key);
    // A value of this device rather than of a company (a row under company 0): it stays through
    // sign-outs, a change of company and restarts.
    QCoro::Task<std::optional<Json>> deviceValue(QString key);
    QCoro::Task<> keepDeviceValue(QString key, Json value);
    // `bundle` is the bundle's "data" map. Throws BundleFormatError before writing when "version" or
    // "generated_at" is not text or "max_age_hours" not a number.
    QCoro::Task<> saveBundle(std::int64_t branchId, Json bundle);
    // The same for a bundle whose text is at hand (the service's answer as it came, not written out
    // again): `fields` is the bundle, or as much of it as holds the three fields the store files it
    // under, and `packed` its whole JSON text through `packBundleText`, which a large menu's caller
    // runs on a worker (a tenth of a second that neither the screen's thread nor the database's,
    // which every sale waits on, should spend).
    QCoro::Task<> savePackedBundle(std::int64_t branchId, Json fields, SqlBlob packed);
    // Throws KeptBundleDamaged when the branch's copy cannot be read.
    QCoro::Task<std::optional<CachedBundle>> bundleFor(std::int64_t branchId);
    // The terminal's branch's bundle when stored, else the one fetched last; a copy that cannot be
    // read counts as none.
    QCoro::Task<std::optional<CachedBundle>> anyBundle();
    QCoro::Task<> rememberBoard(std::int64_t branchId, std::optional<QString> businessDate, Json rows);
    QCoro::Task<std::optional<BoardSnapshot>> board(std::int64_t branchId);

    // ---- drawers ---------------------------------------------------------------------------------

    // Inserts the drawer, or writes the present values into the row of its client UUID; the
    // company is always the scope's.
    QCoro::Task<> saveShift(LocalShiftsCompanion values);
    QCoro::Task<> updateShift(QString clientUuid, LocalShiftsCompanion values);
    QCoro::Task<std::optional<LocalShift>> shiftFor(QString clientUuid);
    // The terminal's open drawer opened last.
    QCoro::Task<std::optional<LocalShift>> openShift(std::int64_t terminalId);
    // Takes over the service's drawer that `values` describes (client UUID, terminal and server id
    // given) as an open drawer whose close has not gone up, unless an open drawer of the terminal
    // already holds that server id or a row already has that client UUID. An open row is answered
    // as it is; an abandoned one (closed without a count) is opened again with `values`; one the
    // cashier closed with a count stays closed and the answer is none. Look and write are one
    // transaction, so two hands taking over the same drawer leave one row.
    QCoro::Task<std::optional<LocalShift>> adoptShift(LocalShiftsCompanion values);
    // Closed at or after `since`, newest first.
    QCoro::Task<std::vector<LocalShift>> closedShifts(StoredDateTime since, std::int64_t terminalId);
    // Drawers whose opening or closing has not gone up, oldest first; every company.
    QCoro::Task<std::vector<LocalShift>> shiftsToSync(std::int64_t terminalId);

    // ---- printers --------------------------------------------------------------------------------

    QCoro::Task<std::vector<LocalPrinterRow>> printers();
    // `values` must give "id" and "role". Saving a default printer takes the mark from the other
    // printers of its role, in the same transaction.
    QCoro::Task<> savePrinter(LocalPrintersCompanion values);
    QCoro::Task<> removePrinter(QString id);

    // ---- offline credentials ---------------------------------------------------------------------

    QCoro::Task<> rememberUser(OfflineCredentialsCompanion values);
    // Trimmed and lower-cased before the match. A user re-created under a new id leaves two rows
    // with one address: the one online last wins.
    QCoro::Task<std::optional<OfflineCredential>> credentialFor(QString email);
    QCoro::Task<std::optional<OfflineCredential>> credentialForUser(std::int64_t userId);
    QCoro::Task<std::vector<OfflineCredential>> managers();

    // ---- reset check -----------------------------------------------------------------------------

    // Counted over every company and terminal.
    QCoro::Task<TillHolding> holdingForReset();
    // The read the call-centre accepts of unknown outcome are kept under ({"orders": [...]}).
    static inline const QString keptAcceptsKey = QStringLiteral("callcentre_unknown_accepts");

private:
    // The scope filter on a table's "company_id": rows of the scope's company and rows of none.
    template <TableRecord R> Condition mine(std::optional<std::int64_t> R::*column) const {
        if (!m_scope) return Condition::always();
        return isNull(column) || equals(column, *m_scope);
    }
    static void claimUnstamped(SqlSession &session, std::int64_t companyId);
    static std::int64_t highestSerialIn(SqlSession &session, const QString &dayTag);
    static std::int64_t takeSerialIn(SqlSession &session, const QString &dayTag, UtcTime now);
    QCoro::Task<> update(std::int64_t id, OutboxOrdersCompanion values);
    // One entry of the object kept under `key`, read and written in one job.
    QCoro::Task<> keepEntry(QString key, QString entryKey, Json entry);
    UtcTime now() const { return m_clock.now(); }

    TavriloDatabase &m_db;
    const DeviceClock &m_clock;
    std::optional<std::int64_t> m_scope;
    std::optional<std::int64_t> m_terminalBranch;
};

// Passes this till's place to the store at once and on every change, for as long as the registry is
// up. This is the one place that listens to it.
void followTerminalPlace(Registry &registry, OfflineStore &store);

inline const Provider<OfflineStore> offlineStoreProvider{
    "offlineStore", [](Registry &r) {
        auto store = std::make_unique<OfflineStore>(r.read(databaseProvider), r.read(deviceClockProvider));
        followTerminalPlace(r, *store);
        return store;
    }};
