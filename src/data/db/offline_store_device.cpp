// What belongs to this device rather than to the outbox: its drawers, its printers, the staff it
// may sign in offline, and the count of what it still holds before it may be reset.

#include "data/db/offline_store.h"

#include "data/db/offline_store_jobs.h"
#include "data/db/unknown_outcomes.h"

#include <array>
#include <stdexcept>

using namespace Qt::StringLiterals;
using namespace offline_store_detail;

// ---- drawers ------------------------------------------------------------------------------------

QCoro::Task<> OfflineStore::saveShift(LocalShiftsCompanion values) {
    // The scope is put on a copy of the values as the call is made, not when the job runs, so the
    // row belongs to the scope in force at that moment. insertOrUpdate rather than insert lets a
    // drawer be saved more than once.
    return m_db.run([values = values.copyWith(m_scope)](SqlSession &s) { s.insertOrUpdate(values); });
}

// The client uuid alone picks the row, with no company condition, and the scope is not stamped on
// the values as saveShift does. A uuid that matches no row changes nothing, and the caller is not
// told, since updateRows drops the number of rows changed.
QCoro::Task<> OfflineStore::updateShift(QString clientUuid, LocalShiftsCompanion values) {
    return updateRows(m_db, equals(&LocalShift::clientUuid, clientUuid), std::move(values));
}

// Finds the drawer whatever its status or company; none when the uuid is not stored.
QCoro::Task<std::optional<LocalShift>> OfflineStore::shiftFor(QString clientUuid) {
    return m_db.singleOrNone<LocalShiftsTable>({.where = equals(&LocalShift::clientUuid, clientUuid)});
}

// Should several rows be open for the terminal, the one opened last is taken, and of two opened at
// the same time the one stored last. None means the terminal has no open drawer in this scope.
QCoro::Task<std::optional<LocalShift>> OfflineStore::openShift(std::int64_t terminalId) {
    return m_db.run([where = mine(&LocalShift::companyId) && equals(&LocalShift::terminalId, terminalId) &&
                             equals(&LocalShift::status, u"open"_s)](SqlSession &s) {
        return firstOf(s.select<LocalShiftsTable>(
            {.where = where, .orderBy = {descending(&LocalShift::openedAt), storedLast()}, .limit = 1}));
    });
}

// Matches a drawer the service reports as open with the rows kept here, first by client uuid, then
// by service id, and stores it as new only when both fail. None comes back in one case only: the
// drawer was already counted and closed on this till. The values must carry a client uuid and a
// terminal id, as both are dereferenced without a check.
QCoro::Task<std::optional<LocalShift>> OfflineStore::adoptShift(LocalShiftsCompanion values) {
    values = values.copyWith(m_scope);
    // Set after the copy, so a status the caller passed is overridden. With closeSynced false,
    // shiftsToSync lists the adopted drawer even while it is open.
    values.status = u"open"_s;
    values.closeSynced = false;
    const QString uuid = *values.clientUuid.get();
    // An absent field and a present null both end as none here, and either way the look-up by
    // service id is skipped.
    const std::optional<std::int64_t> serverId =
        values.serverId.present() ? values.serverId.get() : std::nullopt;
    Condition holding = mine(&LocalShift::companyId) &&
                        equals(&LocalShift::terminalId, *values.terminalId.get()) &&
                        equals(&LocalShift::status, u"open"_s);
    // A drawer the service sent without an id cannot be told apart from another: it is taken as new.
    if (serverId) holding = holding && equals(&LocalShift::serverId, *serverId);
    // One transaction holds the look-ups and the write that depends on them, so no other write can
    // store the same drawer in between.
    return m_db.transaction([values = std::move(values), holding = std::move(holding), uuid,
                             check = serverId.has_value()](SqlSession &s) -> std::optional<LocalShift> {
        // The service names the drawer by the client uuid it was opened under, which may be one
        // of this till's own rows.
        const Condition same = equals(&LocalShift::clientUuid, uuid);
        if (std::optional<LocalShift> known =
                firstOf(s.select<LocalShiftsTable>({.where = same, .limit = 1}))) {
            // The stored row is returned as it is; the values from the service are not written
            // over it.
            if (known->status == u"open") return known;
            // Counted and closed here: that close stands and goes up later; the till has no
            // open drawer until it has.
            if (known->countedCash) return std::nullopt;
            // Ended here when the service seemed to have no drawer: it is open after all, and the
            // sales that name it belong to it again.
            LocalShiftsCompanion reopened = values;
            // The closing time is cleared with an explicit null, so that the reopened row does not
            // keep the one from its earlier end. The open status comes with the values, where it
            // was set before the job.
            reopened.closedAt = std::nullopt;
            s.update(same, reopened);
            return s.single<LocalShiftsTable>({.where = same});
        }
        // The uuid is unknown here, but the drawer may be stored under another one. If the service
        // sends id 41 with uuid B and this terminal has an open row A with service id 41, A is
        // returned and B is not stored.
        if (check) {
            std::optional<LocalShift> held = firstOf(
                s.select<LocalShiftsTable>({.where = holding,
                                            .orderBy = {descending(&LocalShift::openedAt), storedLast()},
                                            .limit = 1}));
            if (held) return held;
        }
        // A plain insert is enough, as the look-up above found no row with this uuid. The row is
        // then read back so that the caller gets it as stored.
        s.insert(values);
        return s.single<LocalShiftsTable>({.where = same});
    });
}

// The lower bound is inclusive: a drawer closed exactly at `since` is listed. The drawer closed
// last comes first.
QCoro::Task<std::vector<LocalShift>> OfflineStore::closedShifts(StoredDateTime since,
                                                                std::int64_t terminalId) {
    return m_db.select<LocalShiftsTable>(
        {.where = mine(&LocalShift::companyId) && equals(&LocalShift::terminalId, terminalId) &&
                  equals(&LocalShift::status, u"closed"_s) &&
                  atLeast(&LocalShift::closedAt, StoredDateTime(since.instant())),
         .orderBy = {descending(&LocalShift::closedAt), storedLast()}});
}

// A drawer is listed while either its opening or its closing is not marked as synced, whatever its
// status. The oldest comes first, so that drawers can go up in the order they were opened.
QCoro::Task<std::vector<LocalShift>> OfflineStore::shiftsToSync(std::int64_t terminalId) {
    return m_db.select<LocalShiftsTable>(
        {.where = equals(&LocalShift::terminalId, terminalId) &&
                  (equals(&LocalShift::openSynced, false) || equals(&LocalShift::closeSynced, false)),
         .orderBy = {ascending(&LocalShift::openedAt), storedFirst()}});
}

// ---- printers -----------------------------------------------------------------------------------

QCoro::Task<std::vector<LocalPrinterRow>> OfflineStore::printers() {
    return m_db.select<LocalPrintersTable>();
}

// Keeps at most one default printer for each role: saving printer B as default takes the flag from
// printer A of the same role. Both writes share a transaction, so a failed save does not leave the
// role without its former default.
QCoro::Task<> OfflineStore::savePrinter(LocalPrintersCompanion values) {
    return m_db.transaction([values](SqlSession &s) {
        // Present is not enough: a field can be present and null, and both values are dereferenced
        // below. The throw comes before the first statement, so nothing has been written by then.
        const auto given = [](const Value<QString> &v) { return v.present() && !v.isNull(); };
        if (!given(values.id) || !given(values.role))
            throw std::invalid_argument("A printer is saved with its id and its role.");
        // An absent or null flag counts as not default, and the other printers of the role then
        // keep theirs.
        const bool isDefault = values.isDefault.present() && values.isDefault.get().value_or(false);
        if (isDefault)
            s.update(equals(&LocalPrinterRow::role, *values.role.get()) &&
                         !equals(&LocalPrinterRow::id, *values.id.get()),
                     LocalPrintersCompanion{.isDefault = false});
        s.insertOrUpdate(values);
    });
}

// When the default printer is removed, no other printer of its role takes its place.
QCoro::Task<> OfflineStore::removePrinter(QString id) {
    return removeRows<LocalPrintersTable>(m_db, equals(&LocalPrinterRow::id, id));
}

// ---- offline credentials ------------------------------------------------------------------------

QCoro::Task<> OfflineStore::rememberUser(OfflineCredentialsCompanion values) {
    // The email is written as given, while credentialFor searches for the trimmed, lower-case
    // form, so callers pass it in that form.
    return m_db.insertOrUpdate(std::move(values));
}

// Several users may be stored under one email. The one who was online last is taken, and on equal
// times the one with the higher user id.
QCoro::Task<std::optional<OfflineCredential>> OfflineStore::credentialFor(QString email) {
    return m_db.run([email = email.trimmed().toLower()](SqlSession &s) {
        return firstOf(
            s.select<OfflineCredentialsTable>({.where = equals(&OfflineCredential::email, email),
                                               .orderBy = {descending(&OfflineCredential::lastOnlineAt),
                                                           descending(&OfflineCredential::userId)},
                                               .limit = 1}));
    });
}

QCoro::Task<std::optional<OfflineCredential>> OfflineStore::credentialForUser(std::int64_t userId) {
    return m_db.singleOrNone<OfflineCredentialsTable>({.where = equals(&OfflineCredential::userId, userId)});
}

QCoro::Task<std::vector<OfflineCredential>> OfflineStore::managers() {
    const std::array<QString, 2> roles{u"company_owner"_s, u"branch_manager"_s};
    return m_db.select<OfflineCredentialsTable>({.where = isIn(&OfflineCredential::role, roles)});
}

// ---- reset check --------------------------------------------------------------------------------

namespace {
// The rows of writes of unknown outcome kept under `what`, a prefix of what they are for.
Condition keptUnder(const QString &what) {
    // The prefix becomes a half-open range by raising its last character by one. For a key "ab:"
    // the range runs from "ab:" up to but not including "ab;", so "ab:7" is inside and "ac" is
    // not. The key must have at least one character, as its last one is changed.
    const QString from = UnknownOutcomes::keyOf(what);
    QString to = from;
    to.back() = QChar(to.back().unicode() + 1);
    return atLeast(&ServerRead::key, from) && below(&ServerRead::key, to);
}
// The call-centre accepts kept in every company's list.
std::int64_t keptAccepts(SqlSession &s) {
    std::int64_t count = 0;
    for (const ServerRead &row :
         s.select<ServerReadsTable>({.where = equals(&ServerRead::key, OfflineStore::keptAcceptsKey)})) {
        // A payload that does not parse decodes to null. Such a row, like one without an `orders`
        // array, adds nothing to the count.
        const Json kept = decodeJson(row.payload);
        const auto orders = kept.is_object() ? kept.find("orders") : kept.end();
        if (kept.is_object() && orders != kept.end() && orders->is_array())
            count += std::int64_t(orders->size());
    }
    return count;
}
} // namespace

QCoro::Task<TillHolding> OfflineStore::holdingForReset() {
    // The counts are taken in one job and without a company condition, so they cover what the
    // device holds for every company.
    return m_db.run([](SqlSession &s) {
        // Sales are counted by what they are not: a status outside these two is taken as unsent,
        // so a newly added status counts as still held until it is listed here.
        const std::array<QString, 2> wentUp{u"synced"_s, u"discrepancy"_s};
        const auto open = equals(&LocalShift::status, u"open"_s);
        return TillHolding{
            .unsentSales = s.count<OutboxOrdersTable>(isNotIn(&OutboxOrder::status, wentUp)),
            .parkedTables = s.count<LocalHoldsTable>(),
            .kitchenRounds = s.count<PendingRoundsTable>(),
            .spends = s.count<OutboxSpendsTable>(),
            .cashMovements = s.count<OutboxCashMovementsTable>(),
            .deliverySteps = s.count<DispatchEventsTable>() + s.count<RiderStepsTable>(),
            .openDrawers = s.count<LocalShiftsTable>(open),
            .closedDrawersNotSent =
                s.count<LocalShiftsTable>(!open && equals(&LocalShift::closeSynced, false)),
            .supplierPayments = s.count<ServerReadsTable>(keptUnder(UnknownOutcomes::supplierPayments)),
            .riderCounts = s.count<ServerReadsTable>(keptUnder(UnknownOutcomes::riderCounts)),
            .unknownSales = s.count<ServerReadsTable>(keptUnder(UnknownOutcomes::sales)),
            .keptAccepts = keptAccepts(s),
        };
    });
}
