// Copies of what the service last answered, for screens to show while it cannot be reached: reads
// kept by key, the menu bundle of each branch and the dispatch board of each branch.

#include "data/db/offline_store.h"

#include "data/db/offline_store_jobs.h"

#include <QLoggingCategory>

#include <algorithm>
#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;
using namespace offline_store_detail;

// ---- CachedBundle -------------------------------------------------------------------------------

namespace {
Q_LOGGING_CATEGORY(lcCaches, "tavrilo.store")
} // namespace

// Unpacks and parses once, so later calls work on a ready object while m_row keeps the packed
// bytes. A payload of JSON null counts as an empty bundle, not a damaged one. Anything else that
// is no object, such as a list, sets m_damaged and leaves m_payload an empty object, so field
// lookups still have an object to work on.
CachedBundle::CachedBundle(BundleSnapshot row) : m_row(std::move(row)) {
    // A copy that does not unpack is no text, and no text is no JSON.
    Json payload = bounded_json::parse(unpackBundleText(m_row.payload));
    if (payload.is_null()) payload = Json::object();
    m_damaged = !payload.is_object();
    m_payload = m_damaged ? Json::object() : std::move(payload);
}

// Counted from the bundle's generatedAt, not from when it was fetched. It is negative when now
// lies before that time.
Microseconds CachedBundle::age(const StoredDateTime &now) const {
    return now.instant() - m_row.generatedAt.instant();
}

// The limit itself still counts as fresh: with 24 hours the window is 86,400,000,000 microseconds,
// and a bundle of exactly that age is not stale, one microsecond more is.
bool CachedBundle::isStaleAt(const StoredDateTime &now) const {
    constexpr std::int64_t hour = 3'600'000'000;
    // The product below fits 64 bits up to 2,562,047,788 hours, so both bounds are tested before
    // multiplying; signed overflow would be undefined.
    const std::int64_t hours = m_row.maxAgeHours;
    // A window beyond what microseconds can hold never ends (and one below never began).
    if (hours > std::numeric_limits<std::int64_t>::max() / hour) return false;
    if (hours < std::numeric_limits<std::int64_t>::min() / hour) return true;
    return age(now) > Microseconds(hours * hour);
}

// ---- server reads -------------------------------------------------------------------------------

namespace {
// Cached reads key "no company" as 0, so the key pair stays whole.
std::int64_t readCompany(std::optional<std::int64_t> scope) { return scope.value_or(0); }

// A missing key and a null value both give none, so the caller can put in a default. A value of
// another type throws instead, which stops the save.
std::optional<QString> textField(const Json &bundle, const char *key) {
    const auto found = bundle.find(key);
    if (found == bundle.end() || found->is_null()) return std::nullopt;
    if (!found->is_string())
        throw BundleFormatError("The menu bundle's \"" + std::string(key) + "\" is not text.");
    return QString::fromStdString(found->get<std::string>());
}

// Same contract as textField for missing, null and wrongly typed values. Fractions are cut toward
// zero: 36.9 becomes 36 and -1.5 becomes -1.
std::optional<std::int64_t> wholeField(const Json &bundle, const char *key) {
    const auto found = bundle.find(key);
    if (found == bundle.end() || found->is_null()) return std::nullopt;
    if (!found->is_number())
        throw BundleFormatError("The menu bundle's \"" + std::string(key) + "\" is not a number.");
    if (found->is_number_integer()) return found->get<std::int64_t>();
    // Cut the fraction; a value past what the column holds stops at its bound.
    const double value = std::trunc(found->get<double>());
    // Just under 2^63 (about 9.223e18), so the cast after the clamp stays in range; casting a
    // double beyond it would be undefined.
    constexpr double top = 9.2e18;
    return std::int64_t(std::clamp(value, -top, top));
}

// The row of a bundle. Every field is read before the write, so a bundle of the wrong shape leaves
// the old one.
BundleSnapshotsCompanion bundleRow(std::int64_t branchId, const Json &bundle, SqlBlob payload, UtcTime now) {
    // Stands in for a bundle that is no object. It is static because fields only refers to it.
    // Such a bundle gets an empty version, now as its generated time and 24 hours.
    static const Json noFields = Json::object();
    const Json &fields = bundle.is_object() ? bundle : noFields;
    const QString version = textField(fields, "version").value_or(QString());
    const auto generatedText = textField(fields, "generated_at");
    // Text that does not parse as a time is treated like a missing one: the row takes now, so its
    // age counts from the save.
    const auto generated = generatedText ? parseIsoToUtc(*generatedText) : std::nullopt;
    // The 24 applies only to a missing or null field; an explicit 0 is kept, and makes the bundle
    // stale as soon as its age is above zero.
    const std::int64_t maxAgeHours = wholeField(fields, "max_age_hours").value_or(24);
    auto row = BundleSnapshotsCompanion::insert(version, generated.value_or(now), now, std::move(payload));
    row.branchId = branchId;
    row.maxAgeHours = maxAgeHours;
    return row;
}
} // namespace

// The company and the time are captured when the call is made, so a change of m_scope before the
// job runs does not move the row to another company.
QCoro::Task<> OfflineStore::rememberRead(QString key, Json value) {
    return m_db.run([key, value, company = readCompany(m_scope), now = now()](SqlSession &s) {
        auto row = ServerReadsCompanion::insert(key, jsonText(value), now);
        row.companyId = company;
        s.insertOrUpdate(row);
    });
}

namespace {
// The writer and the reader of a drawer's refunds both build the key here, and it must stay the
// same for them to meet in one row. The supplier payments have their own prefix, so the two kinds
// never share a row.
QString refundsKey(const QString &drawerUuid) { return u"drawer-cash-refunds/"_s + drawerUuid; }
QString supplierCashKey(const QString &drawerUuid) { return u"drawer-supplier-cash/"_s + drawerUuid; }
} // namespace

// Adds one entry to a JSON object kept as a single server read. An entryKey already present is
// overwritten, not added again, so repeating a call does not count the money twice.
QCoro::Task<> OfflineStore::keepEntry(QString key, QString entryKey, Json entry) {
    const Condition where =
        equals(&ServerRead::key, key) && equals(&ServerRead::companyId, readCompany(m_scope));
    // Read and written in one job: two entries in a row both stay.
    return m_db.run(
        [key, where, entryKey, entry, company = readCompany(m_scope), now = now()](SqlSession &s) {
            const auto kept = s.singleOrNone<ServerReadsTable>({.where = where});
            Json entries = kept ? decodeJson(kept->payload) : Json::object();
            // A kept payload of another shape, such as a list, is dropped and the object starts
            // afresh with this one entry.
            if (!entries.is_object()) entries = Json::object();
            entries[entryKey.toStdString()] = entry;
            auto row = ServerReadsCompanion::insert(key, jsonText(entries), now);
            row.companyId = company;
            s.insertOrUpdate(row);
        });
}

// Entries are told apart by returnKey, not by order. Two returns of one order stay as two entries,
// while the same returnKey sent with 500 and then 450 leaves only 450.
QCoro::Task<> OfflineStore::keepCashRefund(QString drawerUuid, std::int64_t orderId, QString returnKey,
                                           double amount) {
    return keepEntry(refundsKey(drawerUuid), std::move(returnKey),
                     Json{{"order_id", orderId}, {"amount", amount}});
}

// Gives one pair per readable entry and does not sum them, so an order with two returns appears
// twice. No kept row gives an empty list, and entries with a missing or wrongly typed field are
// skipped.
QCoro::Task<std::vector<std::pair<std::int64_t, double>>> OfflineStore::cashRefunds(QString drawerUuid) {
    auto reading = lastRead(refundsKey(drawerUuid));
    const std::optional<StoredRead> kept = co_await reading;
    std::vector<std::pair<std::int64_t, double>> refunds;
    if (!kept || !kept->payload.is_object()) co_return refunds;
    for (const auto &[key, refund] : kept->payload.items()) {
        if (!refund.is_object()) continue;
        // The contains test must come first: operator[] on a const object does not add a missing
        // key, and reading one is undefined. The null Json used instead fails the type checks
        // below.
        const Json &order = refund.contains("order_id") ? refund["order_id"] : Json();
        const Json &amount = refund.contains("amount") ? refund["amount"] : Json();
        if (order.is_number_integer() && amount.is_number())
            refunds.emplace_back(order.get<std::int64_t>(), amount.get<double>());
    }
    co_return refunds;
}

QCoro::Task<> OfflineStore::keepSupplierCash(QString drawerUuid, QString paymentKey, double amount) {
    return keepEntry(supplierCashKey(drawerUuid), std::move(paymentKey), Json{{"amount", amount}});
}

// Reads what keepSupplierCash wrote: one amount per payment key, not summed, with unreadable
// entries left out. The payment keys themselves are not returned.
QCoro::Task<std::vector<double>> OfflineStore::supplierCash(QString drawerUuid) {
    auto reading = lastRead(supplierCashKey(drawerUuid));
    const std::optional<StoredRead> kept = co_await reading;
    std::vector<double> paid;
    if (!kept || !kept->payload.is_object()) co_return paid;
    for (const auto &[key, payment] : kept->payload.items())
        if (payment.is_object() && payment.contains("amount") && payment["amount"].is_number())
            paid.push_back(payment["amount"].get<double>());
    co_return paid;
}

// Removes the row of the current company only; the same key kept under another company stays.
QCoro::Task<> OfflineStore::forgetRead(QString key) {
    return removeRows<ServerReadsTable>(m_db, equals(&ServerRead::key, key) &&
                                                  equals(&ServerRead::companyId, readCompany(m_scope)));
}

// None means nothing was kept under this key for the current company. A kept row comes with its
// fetchedAt, so the caller can tell how old the answer is.
QCoro::Task<std::optional<StoredRead>> OfflineStore::lastRead(QString key) {
    const Condition where =
        equals(&ServerRead::key, key) && equals(&ServerRead::companyId, readCompany(m_scope));
    return m_db.run([where](SqlSession &s) -> std::optional<StoredRead> {
        const auto row = s.singleOrNone<ServerReadsTable>({.where = where});
        if (!row) return std::nullopt;
        return StoredRead{row->fetchedAt, decodeJson(row->payload)};
    });
}

// Finds the current company's reads by a key range instead of a pattern, in key order. An empty
// prefix sets no range and returns all of that company's reads.
QCoro::Task<std::vector<std::pair<QString, StoredRead>>> OfflineStore::readsUnder(QString prefix) {
    Condition where = equals(&ServerRead::companyId, readCompany(m_scope));
    if (!prefix.isEmpty()) {
        QString past = prefix;
        // Raising the last character gives the first key past the prefix: "orders/" becomes
        // "orders0", so "orders/7" falls inside the range and "orders0" does not. This relies on
        // keys being compared by character code.
        past.back() = QChar(past.back().unicode() + 1);
        where = std::move(where) && atLeast(&ServerRead::key, prefix) && below(&ServerRead::key, past);
    }
    return m_db.run([where](SqlSession &s) {
        std::vector<std::pair<QString, StoredRead>> reads;
        for (const ServerRead &row :
             s.select<ServerReadsTable>({.where = where, .orderBy = {ascending(&ServerRead::key)}}))
            reads.emplace_back(row.key, StoredRead{row.fetchedAt, decodeJson(row.payload)});
        return reads;
    });
}

// Looks under company 0 whatever m_scope is, so the value survives a change of company. Reads
// remembered with no company live under 0 too, so device keys must differ from theirs.
QCoro::Task<std::optional<Json>> OfflineStore::deviceValue(QString key) {
    const Condition where = equals(&ServerRead::key, key) && equals(&ServerRead::companyId, std::int64_t(0));
    return m_db.run([where](SqlSession &s) -> std::optional<Json> {
        const auto row = s.singleOrNone<ServerReadsTable>({.where = where});
        if (!row) return std::nullopt;
        return decodeJson(row->payload);
    });
}

QCoro::Task<> OfflineStore::keepDeviceValue(QString key, Json value) {
    return m_db.run([key, value, now = now()](SqlSession &s) {
        auto row = ServerReadsCompanion::insert(key, jsonText(value), now);
        row.companyId = std::int64_t(0);
        s.insertOrUpdate(row);
    });
}

// ---- menu bundles -------------------------------------------------------------------------------

QCoro::Task<> OfflineStore::saveBundle(std::int64_t branchId, Json bundle) {
    // Packed before the move on the next line, which gives the bundle away.
    SqlBlob packed = packBundleText(QByteArray::fromStdString(bundle.dump()));
    return savePackedBundle(branchId, std::move(bundle), std::move(packed));
}

// Stores packed as it comes and takes only the version, the generated time and the age limit from
// fields. The two are not compared here, so the caller must pass fields that belong to the packed
// text. A BundleFormatError is thrown inside the job, before the write.
QCoro::Task<> OfflineStore::savePackedBundle(std::int64_t branchId, Json fields, SqlBlob packed) {
    return m_db.run([branchId, fields = std::move(fields), packed = std::move(packed), now = now()](
                        SqlSession &s) { s.insertOrUpdate(bundleRow(branchId, fields, packed, now)); });
}

namespace {
// The copy of a row read back; none, logged, for one that cannot be read.
std::optional<CachedBundle> readableCopy(std::optional<BundleSnapshot> row) {
    if (!row) return std::nullopt;
    CachedBundle copy(std::move(*row));
    if (!copy.isDamaged()) return copy;
    qCWarning(lcCaches) << "the menu bundle kept for branch" << copy.row().branchId
                        << "cannot be read:" << copy.row().payload.bytes.size() << "bytes that are no bundle";
    return std::nullopt;
}
} // namespace

// Tells two cases apart for the caller: none when no bundle was ever kept for the branch,
// KeptBundleDamaged when one is there but cannot be read.
QCoro::Task<std::optional<CachedBundle>> OfflineStore::bundleFor(std::int64_t branchId) {
    return m_db.run([branchId](SqlSession &s) -> std::optional<CachedBundle> {
        auto row =
            s.singleOrNone<BundleSnapshotsTable>({.where = equals(&BundleSnapshot::branchId, branchId)});
        if (!row) return std::nullopt;
        std::optional<CachedBundle> copy = readableCopy(std::move(row));
        if (!copy) throw KeptBundleDamaged();
        return copy;
    });
}

// Unlike bundleFor, a damaged copy is no error here: the search moves on from the till's own
// branch to the latest fetch. Only one row is tried there, so if that one is damaged too the
// result is none.
QCoro::Task<std::optional<CachedBundle>> OfflineStore::anyBundle() {
    // A till re-paired to another branch keeps the old branch's bundle too: its own branch's comes
    // first, then the one fetched last.
    return m_db.run([branch = m_terminalBranch](SqlSession &s) -> std::optional<CachedBundle> {
        std::optional<CachedBundle> copy;
        if (branch)
            copy = readableCopy(
                s.singleOrNone<BundleSnapshotsTable>({.where = equals(&BundleSnapshot::branchId, *branch)}));
        if (!copy)
            copy = readableCopy(firstOf(s.select<BundleSnapshotsTable>(
                {.orderBy = {descending(&BundleSnapshot::fetchedAt), storedLast()}, .limit = 1})));
        return copy;
    });
}

// ---- dispatch boards ----------------------------------------------------------------------------

QCoro::Task<> OfflineStore::rememberBoard(std::int64_t branchId, std::optional<QString> businessDate,
                                          Json rows) {
    // The company column takes m_scope as it is, empty when there is none, unlike the server
    // reads, which store 0 for it.
    return m_db.run([branchId, businessDate, rows, scope = m_scope, now = now()](SqlSession &s) {
        auto row = BoardSnapshotsCompanion::insert(jsonText(rows), now);
        row.branchId = branchId;
        row.companyId = scope;
        row.businessDate = businessDate;
        s.insertOrUpdate(row);
    });
}

// Filters on the company as well as the branch, so the scope in force must match the one the board
// was remembered under. The row comes back as stored, its rows still JSON text.
QCoro::Task<std::optional<BoardSnapshot>> OfflineStore::board(std::int64_t branchId) {
    return m_db.singleOrNone<BoardSnapshotsTable>(
        {.where = equals(&BoardSnapshot::branchId, branchId) && mine(&BoardSnapshot::companyId)});
}
