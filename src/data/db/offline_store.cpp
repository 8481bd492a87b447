// The store's scope and the outbox of sales taken offline.

#include "data/db/offline_store.h"

#include "core/json_values.h"
#include "data/db/offline_store_jobs.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <optional>

using namespace Qt::StringLiterals;
using namespace offline_store_detail;

namespace {
// 00:00 UTC of the day "yyMMdd" of this century; none for other text.
std::optional<UtcTime> utcMidnightOf(const QString &dayTag) {
    if (dayTag.size() != 6) return std::nullopt;
    bool digits[3] = {};
    const int yy = dayTag.sliced(0, 2).toInt(&digits[0]);
    const int mm = dayTag.sliced(2, 2).toInt(&digits[1]);
    const int dd = dayTag.sliced(4, 2).toInt(&digits[2]);
    const std::chrono::year_month_day date{std::chrono::year(2000 + yy), std::chrono::month(unsigned(mm)),
                                           std::chrono::day(unsigned(dd))};
    if (!digits[0] || !digits[1] || !digits[2] || !date.ok()) return std::nullopt;
    const auto since = std::chrono::sys_days(date).time_since_epoch();
    return UtcTime::fromMicroseconds(std::chrono::duration_cast<std::chrono::microseconds>(since).count());
}
} // namespace

OfflineStore::OfflineStore(TavriloDatabase &database, const DeviceClock &clock)
    : m_db(database), m_clock(clock) {}

// ---- scope --------------------------------------------------------------------------------------

QCoro::Task<> OfflineStore::scopeTo(std::optional<std::int64_t> companyId) {
    m_scope = companyId;
    if (!companyId) co_return;
    // Nothing of the store is touched after the wait: the stamping may outlive it.
    auto claiming = m_db.run([c = *companyId](SqlSession &s) { claimUnstamped(s, c); });
    co_await claiming;
}

void OfflineStore::claimUnstamped(SqlSession &s, std::int64_t companyId) {
    // Only the tables whose rows belong to one company's till work; rounds, dispatch events and
    // boards keep the company they were written under, and cached reads use 0 for "none".
    s.update(isNull(&LocalShift::companyId), LocalShiftsCompanion{.companyId = companyId});
    s.update(isNull(&LocalHold::companyId), LocalHoldsCompanion{.companyId = companyId});
    s.update(isNull(&ServerHold::companyId), ServerHoldsCompanion{.companyId = companyId});
    s.update(isNull(&OutboxSpend::companyId), OutboxSpendsCompanion{.companyId = companyId});
    s.update(isNull(&OutboxCashMovement::companyId), OutboxCashMovementsCompanion{.companyId = companyId});
}

QCoro::Task<> OfflineStore::followTerminal(std::optional<TerminalPlace> terminal) {
    m_terminalBranch = terminal ? terminal->branchId : std::nullopt;
    return scopeTo(terminal ? terminal->companyId : std::nullopt);
}

void followTerminalPlace(Registry &registry, OfflineStore &store) {
    // The store is no QObject: this one listens for it and goes at teardown, before the store does.
    auto *listener = new QObject;
    registry.onDispose([listener] { delete listener; });
    // The scoping is started and not awaited.
    registry.listen(
        terminalPlaceProvider, listener,
        [&store](const std::optional<TerminalPlace> &place) { auto scoping = store.followTerminal(place); },
        ListenNow::Yes);
}

// ---- outbox sales -------------------------------------------------------------------------------

QCoro::Task<> OfflineStore::holdSale(std::int64_t branchId, QString clientUuid, QString localRef,
                                     Json payload, Json quotedTotals, StoredDateTime rungAt,
                                     std::optional<QString> settlesHoldUuid,
                                     std::optional<std::int64_t> settlesOrderId) {
    return m_db.run([=, now = now()](SqlSession &s) {
        auto sale = OutboxOrdersCompanion::insert(clientUuid, branchId, rungAt.instant(), jsonText(payload),
                                                  jsonText(quotedTotals), localRef, now);
        sale.settlesHoldUuid = settlesHoldUuid;
        sale.settlesOrderId = settlesOrderId;
        s.insertOrIgnore(sale);
    });
}

QCoro::Task<QString> OfflineStore::holdNumberedSale(NumberedSale sale) {
    return m_db.transaction([sale = std::move(sale), now = now()](SqlSession &s) {
        const auto stored =
            s.singleOrNone<OutboxOrdersTable>({.where = equals(&OutboxOrder::clientUuid, sale.clientUuid)});
        if (stored) return stored->localRef;
        const QString localRef = sale.reference(takeSerialIn(s, sale.dayTag, now));
        auto row =
            OutboxOrdersCompanion::insert(sale.clientUuid, sale.branchId, sale.rungAt.instant(),
                                          jsonText(sale.payload), jsonText(sale.quotedTotals), localRef, now);
        row.settlesHoldUuid = sale.settlesHoldUuid;
        row.settlesOrderId = sale.settlesOrderId;
        s.insert(row);
        return localRef;
    });
}

QCoro::Task<std::int64_t> OfflineStore::takeSerial(QString dayTag) {
    return m_db.transaction([dayTag, now = now()](SqlSession &s) { return takeSerialIn(s, dayTag, now); });
}

std::int64_t OfflineStore::takeSerialIn(SqlSession &s, const QString &dayTag, UtcTime now) {
    // The day's mark is a row of server_reads under no company (0): the serials are this till's,
    // whatever the company, and that table keeps a value under a key without a schema change.
    const QString key = u"local_ref:"_s + dayTag;
    const auto mark = s.singleOrNone<ServerReadsTable>(
        {.where = equals(&ServerRead::key, key) && equals(&ServerRead::companyId, std::int64_t(0))});
    // Every serial of a day with a mark was taken here, so the mark is the day's highest and the
    // kept references stay unread, however many there are. A day numbered before its mark was
    // kept starts above its stored references.
    const std::optional<std::int64_t> given =
        mark ? json_values::integerPart(decodeJson(mark->payload)) : std::nullopt;
    const std::int64_t next = (given ? *given : highestSerialIn(s, dayTag)) + 1;
    auto row = ServerReadsCompanion::insert(key, jsonText(Json(next)), now);
    row.companyId = std::int64_t(0);
    s.insertOrUpdate(row);
    return next;
}

std::int64_t OfflineStore::highestSerialIn(SqlSession &s, const QString &dayTag) {
    // A reference is prefix-yyMMdd-serial and its prefix holds no "-", so the day's references
    // are the ones with "-yyMMdd-" in them. Not scoped: the serials are this till's, whatever the
    // company, and a parked order keeps its serial after it is closed.
    // A sale's reference names the local day of its ring time, and local days lie within a day of
    // their UTC day (zones run from UTC-12:00 to UTC+14:00): the ring-time index finds the day's
    // sales among all those kept. Parked orders leave their table when they have gone up, so the
    // few there are are all looked at.
    std::vector<SqlValue> args{u"%-"_s + dayTag + u"-%"_s};
    QString sales = u"SELECT local_ref FROM outbox_orders WHERE local_ref LIKE ?1"_s;
    if (const std::optional<UtcTime> midnight = utcMidnightOf(dayTag)) {
        sales += u" AND rung_at >= ?2 AND rung_at < ?3"_s;
        args.push_back(toSqlValue(StoredDateTime(*midnight - std::chrono::hours(24))));
        args.push_back(toSqlValue(StoredDateTime(*midnight + std::chrono::hours(48))));
    }
    std::int64_t highest = 0;
    for (const SqlRow &row :
         s.query(sales + u" UNION ALL SELECT local_ref FROM local_holds WHERE local_ref LIKE ?1"_s, args)) {
        const auto *text = std::get_if<QString>(&row.at(u"local_ref"));
        if (!text) continue;
        bool number = false;
        const std::int64_t serial = text->sliced(text->lastIndexOf(u'-') + 1).toLongLong(&number);
        if (number) highest = std::max(highest, serial);
    }
    return highest;
}

QCoro::Task<std::vector<OutboxOrder>> OfflineStore::allHeld() {
    return m_db.select<OutboxOrdersTable>({.orderBy = {descending(&OutboxOrder::rungAt), storedLast()}});
}

QCoro::Task<std::vector<OutboxOrder>> OfflineStore::heldPage(std::int64_t limit) {
    return m_db.run([limit](SqlSession &s) {
        std::vector<OutboxOrder> rows = s.select<OutboxOrdersTable>(
            {.orderBy = {descending(&OutboxOrder::rungAt), storedLast()}, .limit = limit});
        for (OutboxOrder &row : rows)
            row.payload.clear();
        return rows;
    });
}

QCoro::Task<OutboxCounts> OfflineStore::outboxCounts() {
    return m_db.run([](SqlSession &s) {
        OutboxCounts counts;
        for (const SqlRow &row : s.query(u"SELECT status, n FROM outbox_tally"_s)) {
            const auto *status = std::get_if<QString>(&row.at(u"status"_s));
            const std::int64_t n = std::get<std::int64_t>(row.at(u"n"_s));
            counts.all += n;
            switch (outboxStatusFrom(status ? QStringView(*status) : QStringView())) {
            case OutboxStatus::pending:
            case OutboxStatus::syncing:
                counts.unsent += n;
                break;
            case OutboxStatus::rejected:
                counts.rejected += n;
                break;
            case OutboxStatus::discrepancy:
                counts.discrepancy += n;
                break;
            case OutboxStatus::synced:
                break;
            }
        }
        return counts;
    });
}

QCoro::Task<std::vector<OutboxOrder>> OfflineStore::drawerSales(QString drawerUuid) {
    return m_db.select<OutboxOrdersTable>({.where = equals(&OutboxOrder::shiftClientUuid, drawerUuid),
                                           .orderBy = {descending(&OutboxOrder::rungAt), storedLast()}});
}

QCoro::Task<std::int64_t> OfflineStore::drawerUnsentCount(QString drawerUuid) {
    const std::array<QString, 2> wentUp{u"synced"_s, u"discrepancy"_s};
    return m_db.count<OutboxOrdersTable>(equals(&OutboxOrder::shiftClientUuid, drawerUuid) &&
                                         isNotIn(&OutboxOrder::status, wentUp));
}

QCoro::Task<std::vector<OutboxOrder>> OfflineStore::nextToSync() {
    // The order (status, rung_at, id) is the index "outbox_pending" itself: the first row that
    // passes the two waiting rules is the answer, with no sort. A table's payment waits for its
    // round only while the round may still go: behind a refused one, which waits for somebody to
    // look at it, it would wait unseen (the service may even hold it already), so it goes, and its
    // own answer says what became of it.
    const Condition mayGo =
        equals(&OutboxOrder::status, u"pending"_s) &&
        (isNull(&OutboxOrder::settlesHoldUuid) || isNotNull(&OutboxOrder::settlesOrderId)) &&
        (isNull(&OutboxOrder::settlesOrderId) ||
         isNotInSelect(&OutboxOrder::settlesOrderId, &PendingRound::orderId,
                       isNull(&PendingRound::pushError)));
    return m_db.select<OutboxOrdersTable>(
        {.where = mayGo,
         .orderBy = {ascending(&OutboxOrder::rungAt), ascending(&OutboxOrder::id)},
         .limit = 1});
}

QCoro::Task<> OfflineStore::update(std::int64_t id, OutboxOrdersCompanion values) {
    return updateRows(m_db, equals(&OutboxOrder::id, id), std::move(values));
}

QCoro::Task<> OfflineStore::markSyncing(std::int64_t id) { return update(id, {.status = u"syncing"_s}); }

QCoro::Task<> OfflineStore::markSynced(std::int64_t id, std::optional<QString> orderNo,
                                       std::int64_t serverOrderId) {
    return update(id, {.status = u"synced"_s,
                       .lastError = std::nullopt,
                       .serverOrderId = serverOrderId,
                       .orderNo = orderNo,
                       .syncedAt = StoredDateTime(now())});
}

QCoro::Task<> OfflineStore::markDiscrepancy(std::int64_t id, std::optional<QString> orderNo,
                                            std::int64_t serverOrderId, Json serverTotals) {
    return update(id, {.status = u"discrepancy"_s,
                       .serverOrderId = serverOrderId,
                       .orderNo = orderNo,
                       .serverTotals = jsonText(serverTotals),
                       .syncedAt = StoredDateTime(now())});
}

QCoro::Task<> OfflineStore::markRejected(std::int64_t id, QString error) {
    return update(id, {.status = u"rejected"_s, .lastError = error});
}

QCoro::Task<> OfflineStore::markFailed(std::int64_t id, QString error) {
    // Read and write in one job: nothing else reaches the worker in between.
    return m_db.run([id, error](SqlSession &s) {
        const auto where = equals(&OutboxOrder::id, id);
        const OutboxOrder sale = s.single<OutboxOrdersTable>({.where = where});
        s.update(where, OutboxOrdersCompanion{
                            .status = u"pending"_s, .attempts = sale.attempts + 1, .lastError = error});
    });
}

QCoro::Task<> OfflineStore::retry(std::int64_t id) {
    return update(id, {.status = u"pending"_s, .lastError = std::nullopt});
}

QCoro::Task<> OfflineStore::settleOrder(std::int64_t id, std::int64_t serverOrderId) {
    return update(id, {.settlesOrderId = serverOrderId});
}

QCoro::Task<> OfflineStore::recoverInterrupted() {
    return updateRows(m_db, equals(&OutboxOrder::status, u"syncing"_s),
                      OutboxOrdersCompanion{.status = u"pending"_s});
}

QCoro::Task<std::int64_t> OfflineStore::pendingCount() {
    const std::array<QString, 2> unsent{u"pending"_s, u"syncing"_s};
    return m_db.run([sales = isIn(&OutboxOrder::status, unsent), spends = mine(&OutboxSpend::companyId),
                     moves = mine(&OutboxCashMovement::companyId),
                     events = mine(&DispatchEvent::companyId)](SqlSession &s) {
        return s.count<OutboxOrdersTable>(sales) + s.count<OutboxSpendsTable>(spends) +
               s.count<OutboxCashMovementsTable>(moves) + s.count<DispatchEventsTable>(events);
    });
}
