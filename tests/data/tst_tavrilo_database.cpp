// The encrypted database file: its key, its opening, the schema and its versions, closing, the
// worker's order of jobs and the device wipe.

#include "data/db/tavrilo_database.h"

#include "core/bounded_json.h"
#include "data/db/offline_store.h"

#include "core/file_secret_backend.h"
#include "support/file_modes_bind.h"
#include "support/in_memory_secret_backend.h"
#include "support/task_watch.h"
#include "support/test_registry.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <atomic>
#include <memory>
#include <sys/stat.h>

using namespace Qt::StringLiterals;
using Op = InMemorySecrets::Op;

#if defined(__SANITIZE_ADDRESS__)
#define TAVRILO_HEAP_PEAK 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TAVRILO_HEAP_PEAK 1
#endif
#endif

#ifdef TAVRILO_HEAP_PEAK
#include <sanitizer/allocator_interface.h>
#endif

namespace {
// The most the heap held, over what it held as the watch began, while the watch lives: the
// sanitizer's allocator counts every thread's blocks, and is asked at each allocation.
class HeapPeak {
public:
    static constexpr bool available() {
#ifdef TAVRILO_HEAP_PEAK
        return true;
#else
        return false;
#endif
    }
    HeapPeak() {
#ifdef TAVRILO_HEAP_PEAK
        // Hooks cannot be taken out again: one is put in once, and counts while a watch lives.
        static const bool installed = __sanitizer_install_malloc_and_free_hooks(
                                          &HeapPeak::allocated, [](const volatile void *) {}) != 0;
        if (!installed) qFatal("the sanitizer took no allocation hook");
        s_base = __sanitizer_get_current_allocated_bytes();
        s_peak = s_base.load();
        s_watching = true;
#endif
    }
    ~HeapPeak() { s_watching = false; }
    HeapPeak(const HeapPeak &) = delete;
    HeapPeak &operator=(const HeapPeak &) = delete;
    std::size_t growth() const { return s_peak - s_base; }

private:
    static void allocated(const volatile void *, std::size_t) {
#ifdef TAVRILO_HEAP_PEAK
        if (!s_watching.load(std::memory_order_relaxed)) return;
        const std::size_t now = __sanitizer_get_current_allocated_bytes();
        std::size_t peak = s_peak.load(std::memory_order_relaxed);
        while (now > peak && !s_peak.compare_exchange_weak(peak, now, std::memory_order_relaxed)) {
        }
#endif
    }
    static inline std::atomic<std::size_t> s_base = 0;
    static inline std::atomic<std::size_t> s_peak = 0;
    static inline std::atomic<bool> s_watching = false;
};
} // namespace

namespace {
const QString keyName = u"tavrilo.db.key"_s;
const QString fixtureKey = u"00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff"_s;
const QString otherKey = u"ffeeddccbbaa99887766554433221100ffeeddccbbaa99887766554433221100"_s;
const QStringList schemaOrder{
    u"bundle_snapshots"_s, u"outbox_orders"_s,       u"local_holds"_s,           u"server_holds"_s,
    u"local_shifts"_s,     u"offline_credentials"_s, u"local_printers"_s,        u"outbox_spends"_s,
    u"dispatch_events"_s,  u"board_snapshots"_s,     u"pending_rounds"_s,        u"server_reads"_s,
    u"rider_pings"_s,      u"rider_steps"_s,         u"outbox_cash_movements"_s,
};

// Runs the event loop until the task has ended, or `limit` (stretched by the suite's patience) has
// passed.
template <class T> TaskWatch<T> finish(QCoro::Task<T> task, int limit = 20000) {
    TaskWatch<T> watch(std::move(task));
    [[maybe_unused]] const bool ended = QTest::qWaitFor([&] { return watch.isDone(); }, patient(limit));
    return watch;
}

template <class T> QString failureText(const TaskWatch<T> &watch) {
    if (!watch.isDone()) return u"(still running)"_s;
    if (!watch.failure()) return {};
    try {
        std::rethrow_exception(watch.failure());
    } catch (const std::exception &e) {
        return QString::fromStdString(e.what());
    } catch (...) {
        return u"(not a std::exception)"_s;
    }
}

// A plain connection to the file, outside any database object.
std::unique_ptr<SqlConnection> rawOpen(const QString &path, const QString &key) {
    auto connection = SqlConnection::open(path);
    connection->applyKey(key.toLatin1());
    return connection;
}

std::int64_t userVersion(SqlConnection &c) {
    return std::get<std::int64_t>(c.scalar(u"PRAGMA user_version"_s));
}

QStringList columnsOf(SqlConnection &c, const QString &table) {
    QStringList names;
    for (const auto &row : c.query(u"PRAGMA table_info(%1)"_s.arg(quoted(table))))
        names.append(std::get<QString>(row.at(u"name")));
    return names;
}

QStringList tablesOf(SqlConnection &c) {
    QStringList names;
    for (
        const auto &row : c.query(
            u"SELECT name FROM sqlite_master WHERE type = 'table' AND name <> 'sqlite_sequence' ORDER BY rowid"_s))
        names.append(std::get<QString>(row.at(u"name")));
    return names;
}

QByteArray fileDigest(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

// One temporary folder, an in-memory secret store and the secure store over it.
struct Ground {
    QTemporaryDir dir;
    std::shared_ptr<InMemorySecrets> secrets = std::make_shared<InMemorySecrets>();
    InMemorySecretBackend backend{secrets};
    SecureStore store{backend};

    QString file() const { return dir.filePath(u"tavrilo.db"_s); }
    std::unique_ptr<TavriloDatabase> database() {
        return std::make_unique<TavriloDatabase>(store, dir.path());
    }
    QString storedKey() const {
        const auto found = secrets->values.find(keyName);
        return found == secrets->values.end() ? QString() : found->second;
    }
};

// The tables as an older version had them: the current column lists without the tables and
// columns that later versions brought. Absent columns are listed in the order the upgrade adds them.
struct History {
    QStringList absentTables;
    QStringList absentColumns; // "table.column"
};

History historyOf(int version) {
    switch (version) {
    case 1:
        return {{u"local_holds"_s, u"server_holds"_s, u"local_shifts"_s, u"outbox_spends"_s,
                 u"dispatch_events"_s, u"board_snapshots"_s, u"pending_rounds"_s, u"server_reads"_s,
                 u"rider_pings"_s, u"rider_steps"_s, u"outbox_cash_movements"_s},
                {u"local_printers.queue"_s, u"outbox_orders.settles_order_id"_s,
                 u"outbox_orders.settles_hold_uuid"_s, u"outbox_orders.shift_client_uuid"_s,
                 u"outbox_orders.order_type"_s, u"outbox_orders.payments"_s}};
    case 4:
        return {{u"server_holds"_s, u"outbox_spends"_s, u"dispatch_events"_s, u"board_snapshots"_s,
                 u"pending_rounds"_s, u"server_reads"_s, u"rider_pings"_s, u"rider_steps"_s,
                 u"outbox_cash_movements"_s},
                {u"outbox_orders.settles_order_id"_s, u"local_shifts.company_id"_s,
                 u"local_holds.company_id"_s, u"outbox_orders.settles_hold_uuid"_s,
                 u"local_holds.closed_at"_s, u"outbox_orders.shift_client_uuid"_s,
                 u"outbox_orders.order_type"_s, u"outbox_orders.payments"_s}};
    case 11:
        return {{u"outbox_cash_movements"_s},
                {u"rider_steps.pin_accuracy"_s, u"rider_steps.rider_id"_s, u"rider_pings.rider_id"_s,
                 u"outbox_orders.shift_client_uuid"_s, u"dispatch_events.client_uuid"_s,
                 u"rider_steps.client_uuid"_s, u"outbox_orders.order_type"_s, u"outbox_orders.payments"_s}};
    case 12:
        return {{u"outbox_cash_movements"_s},
                {u"rider_steps.rider_id"_s, u"rider_pings.rider_id"_s, u"outbox_orders.shift_client_uuid"_s,
                 u"dispatch_events.client_uuid"_s, u"rider_steps.client_uuid"_s,
                 u"outbox_orders.order_type"_s, u"outbox_orders.payments"_s}};
    case 13:
        return {{},
                {u"rider_steps.rider_id"_s, u"rider_pings.rider_id"_s, u"outbox_orders.shift_client_uuid"_s,
                 u"dispatch_events.client_uuid"_s, u"rider_steps.client_uuid"_s,
                 u"outbox_orders.order_type"_s, u"outbox_orders.payments"_s}};
    case 14:
        return {{},
                {u"outbox_orders.shift_client_uuid"_s, u"dispatch_events.client_uuid"_s,
                 u"rider_steps.client_uuid"_s, u"outbox_orders.order_type"_s, u"outbox_orders.payments"_s}};
    case 15:
        return {{},
                {u"dispatch_events.client_uuid"_s, u"rider_steps.client_uuid"_s,
                 u"outbox_orders.order_type"_s, u"outbox_orders.payments"_s}};
    case 16:
    case 17:
        return {{}, {u"outbox_orders.order_type"_s, u"outbox_orders.payments"_s}};
    default:
        return {};
    }
}

TableSpec withoutColumns(const TableSpec &table, const QStringList &absentColumns) {
    TableSpec old = table;
    std::erase_if(old.columns,
                  [&](const ColumnSpec &c) { return absentColumns.contains(table.name + u'.' + c.name); });
    return old;
}

// The indexes a file has, besides those of the keys, in the order they were made.
QStringList indexesOf(SqlConnection &c) {
    QStringList out;
    for (const SqlRow &row :
         c.query(u"SELECT sql FROM sqlite_master WHERE type = 'index' AND sql IS NOT NULL ORDER BY rowid"_s))
        out << std::get<QString>(row.at(u"sql"));
    return out;
}

// The outbox's kept counts, "status n" by status.
QStringList tallyOf(SqlConnection &c) {
    QStringList out;
    for (const SqlRow &row : c.query(u"SELECT status, n FROM outbox_tally ORDER BY status"_s))
        out << std::get<QString>(row.at(u"status")) + u' ' +
                   QString::number(std::get<std::int64_t>(row.at(u"n")));
    return out;
}

// The indexes of the outbox's reads a file got at 15.
const QStringList outboxReadIndexes{
    u"CREATE INDEX outbox_drawer ON outbox_orders (shift_client_uuid, status)"_s,
    u"CREATE INDEX outbox_sent ON outbox_orders (status, synced_at)"_s,
    u"CREATE INDEX outbox_rung ON outbox_orders (rung_at)"_s};

// The indexes of the sales board and the drawer's figures, which a file gets at 18.
const QStringList outboxCoveringIndexes{
    u"CREATE INDEX outbox_board ON outbox_orders (status, synced_at, rung_at, order_type, client_uuid)"_s,
    u"CREATE INDEX outbox_figures ON outbox_orders (shift_client_uuid, rung_at, server_order_id, payments, "
    u"quoted_totals)"_s};

// The indexes that keep the outbox's reads from reading every sale, on a new file and an upgraded
// one: none repeats what the sales hold, each written by every sale taken.
const QStringList outboxIndexes{
    u"CREATE INDEX outbox_rung ON outbox_orders (rung_at)"_s,
    u"CREATE INDEX outbox_board ON outbox_orders (status, synced_at, rung_at, order_type, client_uuid)"_s,
    u"CREATE INDEX outbox_drawer_sales ON outbox_orders (shift_client_uuid, rung_at, status)"_s};

// Before 19 a kept menu bundle was its whole text, in a column before the time of its fetch.
const QString unpackedBundles =
    u"CREATE TABLE \"bundle_snapshots\" (\"branch_id\" INTEGER NOT NULL, \"version\" TEXT NOT NULL, "
    u"\"generated_at\" TEXT NOT NULL, \"max_age_hours\" INTEGER NOT NULL DEFAULT 24, \"payload\" TEXT NOT "
    u"NULL, \"fetched_at\" TEXT NOT NULL, PRIMARY KEY (\"branch_id\"))"_s;
const QByteArray keptBundleText = R"({"version":"v7","name":"Café ☕","products":[{"id":1}]})";

// Builds a file of `version` with the historical tables, one sale in outbox_orders and the kept
// bundle of branch 3 (packed from 19 on).
void buildFixture(const QString &path, int version, const QString &key) {
    const History history = historyOf(version);
    auto c = rawOpen(path, key);
    const bool packed = version >= 19;
    for (const auto *table : allSchemaEntities())
        if (table->name == u"bundle_snapshots"_s && !packed)
            c->execute(unpackedBundles);
        else if (!history.absentTables.contains(table->name))
            c->execute(withoutColumns(*table, history.absentColumns).createStatement());
    c->execute(
        u"INSERT INTO bundle_snapshots (branch_id, version, generated_at, max_age_hours, payload, "
        u"fetched_at) VALUES (3, 'v7', '2024-03-05T10:00:00.000Z', 48, ?, '2024-03-05T11:00:00.000Z')"_s,
        {packed ? SqlValue(packBundleText(keptBundleText)) : SqlValue(QString::fromUtf8(keptBundleText))});
    c->execute(
        u"INSERT INTO outbox_orders (client_uuid, branch_id, rung_at, payload, quoted_totals, local_ref, "
        u"created_at) VALUES ('old-sale', 3, '2024-03-05T14:07:09.000Z', '{\"shift_client_uuid\": "
        u"\"drawer-9\", \"type\": \"delivery\", \"payments\": [{\"method\": \"cash\", \"amount\": 5}]}', "
        u"'{}', 'T-1', "
        u"'2024-03-05T14:07:09.000Z')"_s);
    // From version 15 on a sale is stored with its drawer beside its payload.
    if (version >= 15) {
        c->execute(u"UPDATE outbox_orders SET shift_client_uuid = 'drawer-9'"_s);
        // A file made at 15 has its read indexes from the start; later upgrades leave them as they are.
        for (const QString &index : outboxReadIndexes)
            c->execute(index);
    }
    // From version 17 on the outbox's counts by state are kept, and count the sale already there.
    if (version >= 17) keepOutboxTally(*c);
    // From version 18 on its lane and payments are kept beside it too, under the covering indexes.
    if (version >= 18) {
        c->execute(
            uR"(UPDATE outbox_orders SET order_type = 'delivery', payments = '[{"method":"cash","amount":5}]')"_s);
        for (const QString &index : outboxCoveringIndexes)
            c->execute(index);
    }
    c->execute(u"PRAGMA user_version = %1"_s.arg(version));
}

// Adds `count` takeaway sales of drawer-9 to a file of 17, each payload padded to `bytes`.
void addSales(const QString &path, int count, std::size_t bytes) {
    auto c = rawOpen(path, fixtureKey);
    const std::string notes(bytes, 'x');
    c->transaction([&] {
        for (int i = 0; i < count; ++i)
            c->execute(u"INSERT INTO outbox_orders (client_uuid, branch_id, rung_at, payload, quoted_totals, "
                       u"local_ref, created_at) VALUES (?, 3, '2024-03-05T14:07:09.000Z', ?, '{}', 'T-2', "
                       u"'2024-03-05T14:07:09.000Z')"_s,
                       {u"sale-%1"_s.arg(i),
                        QString::fromStdString(nlohmann::ordered_json{{"shift_client_uuid", "drawer-9"},
                                                                      {"type", "takeaway"},
                                                                      {"notes", notes},
                                                                      {"payments", {{{"method", "cash"}}}}}
                                                   .dump())});
    });
}

// The sales whose drawer and lane the upgrade read out of their payloads.
std::int64_t filledSales(SqlConnection &c) {
    return std::get<std::int64_t>(c.scalar(
        u"SELECT count(*) FROM outbox_orders WHERE order_type = 'takeaway' AND shift_client_uuid = 'drawer-9'"_s));
}

QString upgradeDriver() { return QCoreApplication::applicationDirPath() + u"/data_upgrade_driver"_s; }

OutboxOrdersCompanion sale(const QString &uuid) {
    return OutboxOrdersCompanion::insert(uuid, 1, UtcTime::fromMicroseconds(0), u"{}"_s, u"{}"_s, u"R"_s,
                                         UtcTime::fromMicroseconds(0));
}

QByteArray contentsOf(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void overwrite(const QString &path, const QByteArray &bytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        qFatal("could not write the fixture");
}

int modeOf(const QString &path) {
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0) return -1;
    return int(info.st_mode & 0777);
}

constexpr auto kReadOnly = QFileDevice::ReadOwner | QFileDevice::ExeOwner;
constexpr auto kOwnerAll = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;

const QString keyUnreadable =
    u"Tavrilo could not read the key to this till's data from this computer's secure store, so the "
    u"data was not opened. Nothing was changed. If the keyring is locked, unlock it, then try again."_s;
// A damaged file is not a question of who may read it: the sentence says what is wrong and where
// the bytes went.
const QString keyFileDamaged =
    u"Tavrilo cannot read its secrets file on this computer: the file is damaged, so this till's data was "
    u"not opened. A copy of the file was kept beside it as it was, so support can recover the key from it. "
    u"Nothing was changed. Call support."_s;
const QString keyMissing = u"The key to this till's data is missing from this computer's secure store, so "
                           u"the data cannot be opened. Nothing was deleted. Call support."_s;
const QString damaged =
    u"This till's data on this computer is damaged and cannot be read. Nothing was deleted. Call support."_s;
QString notWritable(const QString &folder) {
    return u"Tavrilo cannot write to its data folder (%1). Nothing was deleted. Ask whoever looks after "
           u"this computer to let this user write to that folder, then try again."_s.arg(folder);
}

enum class Damage { garbage, cutShort, laterPage };
enum class SecretsDamage { deleted, truncated, garbled };
enum class Unwritable { folderWithFile, file, folderWithoutFile, parentOfMissingFolder };
} // namespace

Q_DECLARE_METATYPE(Damage)
Q_DECLARE_METATYPE(SecretsDamage)
Q_DECLARE_METATYPE(Unwritable)

class TestTavriloDatabase : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        QStandardPaths::setTestModeEnabled(true);
        // Before any thread starts: folder modes must bind this test as they bind a cashier.
        QVERIFY(makeFileModesBind());
    }

    void cleanup() {
        // Every test leaves no database work behind: closes and jobs in flight have all ended.
        QTRY_COMPARE(TavriloDatabase::objectsInFlight(), 0);
    }

    void firstStartMakesTheKeyTheTablesAndTheVersion() {
        Ground g;
        auto db = g.database();
        const auto counted = finish(db->count<OutboxOrdersTable>());
        QVERIFY2(counted.succeeded(), qPrintable(failureText(counted)));
        QCOMPARE(counted.value(), 0);

        QVERIFY(QRegularExpression(u"^[0-9a-f]{64}$"_s).match(g.storedKey()).hasMatch());
        QCOMPARE(g.secrets->calls(Op::Write, keyName), 1);
        auto raw = rawOpen(g.file(), g.storedKey());
        QCOMPARE(tablesOf(*raw), schemaOrder + QStringList{u"outbox_tally"_s});
        QCOMPARE(indexesOf(*raw),
                 QStringList{u"CREATE INDEX outbox_pending ON outbox_orders (status, rung_at)"_s} +
                     outboxIndexes);
        QCOMPARE(userVersion(*raw), schemaVersion);

        // Durability of the database's own connection: write-ahead log, every commit synced.
        const auto pragmas = finish(db->run([](SqlSession &s) {
            return std::pair(s.connection().scalar(u"PRAGMA synchronous"_s),
                             s.connection().scalar(u"PRAGMA journal_mode"_s));
        }));
        QVERIFY(pragmas.succeeded());
        QCOMPARE(std::get<std::int64_t>(pragmas.value().first), 2); // FULL
        QCOMPARE(std::get<QString>(pragmas.value().second), u"wal"_s);
        QVERIFY(finish(db->close()).succeeded());
    }

    void theShellOpensTheFileOnlyWithTheKey() {
        const QString shell = QStandardPaths::findExecutable(u"sqlcipher"_s);
        QVERIFY2(!shell.isEmpty(), "the sqlcipher shell is missing; scripts/setup installs it");
        Ground g;
        auto db = g.database();
        QVERIFY(finish(db->insert(sale(u"s-1"_s))).succeeded());

        auto runShell = [&](const QString &input) {
            QProcess process;
            process.start(shell, {u"-batch"_s, g.file()});
            process.write(input.toUtf8());
            process.closeWriteChannel();
            process.waitForFinished(patient(20000));
            return std::pair(process.exitCode(), QString::fromUtf8(process.readAllStandardOutput() +
                                                                   process.readAllStandardError()));
        };
        const QString keyedQuery =
            u"PRAGMA key = '"_s + g.storedKey() + u"';\nSELECT client_uuid FROM outbox_orders;\n"_s;
        // While the till has it open the sale may be only in the write-ahead log; then in the file.
        for (const bool open : {true, false}) {
            if (!open) QVERIFY(finish(db->close()).succeeded());
            const auto [keyedCode, keyed] = runShell(keyedQuery);
            QCOMPARE(keyedCode, 0);
            QVERIFY2(keyed.trimmed().endsWith(u"s-1"_s), qPrintable(keyed));
        }
        const auto [plainCode, plain] = runShell(u"SELECT client_uuid FROM outbox_orders;\n"_s);
        QVERIFY(plainCode != 0);
        QVERIFY2(plain.contains(u"file is encrypted or is not a database"_s), qPrintable(plain));
    }

    void createStatementsAreTheDescribedText_data() {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("sql");
        QTest::newRow("outbox_orders")
            << u"outbox_orders"_s
            << u"CREATE TABLE \"outbox_orders\" (\"id\" INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, "
               u"\"client_uuid\" "
               u"TEXT NOT NULL UNIQUE, \"branch_id\" INTEGER NOT NULL, \"rung_at\" TEXT NOT NULL, "
               u"\"payload\" TEXT NOT "
               u"NULL, \"quoted_totals\" TEXT NOT NULL, \"local_ref\" TEXT NOT NULL, \"status\" TEXT NOT "
               u"NULL DEFAULT "
               u"'pending', \"attempts\" INTEGER NOT NULL DEFAULT 0, \"last_error\" TEXT NULL, "
               u"\"settles_order_id\" "
               u"INTEGER NULL, \"settles_hold_uuid\" TEXT NULL, \"server_order_id\" INTEGER NULL, "
               u"\"order_no\" TEXT "
               u"NULL, \"server_totals\" TEXT NULL, \"synced_at\" TEXT NULL, \"created_at\" TEXT NOT NULL, "
               u"\"shift_client_uuid\" TEXT NULL, \"order_type\" TEXT NULL, \"payments\" TEXT NULL)"_s;
        QTest::newRow("bundle_snapshots")
            << u"bundle_snapshots"_s
            << u"CREATE TABLE \"bundle_snapshots\" (\"branch_id\" INTEGER NOT NULL, \"version\" TEXT NOT "
               u"NULL, "
               u"\"generated_at\" TEXT NOT NULL, \"max_age_hours\" INTEGER NOT NULL DEFAULT 24, "
               u"\"fetched_at\" "
               u"TEXT NOT NULL, \"payload\" BLOB NOT NULL, PRIMARY KEY (\"branch_id\"))"_s;
        QTest::newRow("local_printers") << u"local_printers"_s
                                        << u"CREATE TABLE \"local_printers\" (\"id\" TEXT NOT NULL, \"name\" "
                                           u"TEXT NOT NULL, \"role\" TEXT NOT "
                                           u"NULL, \"transport\" TEXT NOT NULL, \"paper\" TEXT NOT NULL "
                                           u"DEFAULT '80mm', \"host\" TEXT NULL, "
                                           u"\"port\" INTEGER NOT NULL DEFAULT 9100, \"mac\" TEXT NULL, "
                                           u"\"queue\" TEXT NULL, \"copies\" INTEGER "
                                           u"NOT NULL DEFAULT 1, \"cut_paper\" INTEGER NOT NULL DEFAULT 1 "
                                           u"CHECK (\"cut_paper\" IN (0, 1)), "
                                           u"\"open_drawer\" INTEGER NOT NULL DEFAULT 0 CHECK "
                                           u"(\"open_drawer\" IN (0, 1)), \"is_default\" INTEGER "
                                           u"NOT NULL DEFAULT 1 CHECK (\"is_default\" IN (0, 1)), "
                                           u"\"server_printer_id\" INTEGER NULL, PRIMARY KEY "
                                           u"(\"id\"))"_s;
        QTest::newRow("server_reads")
            << u"server_reads"_s
            << u"CREATE TABLE \"server_reads\" (\"key\" TEXT NOT NULL, \"company_id\" "
               u"INTEGER NOT NULL DEFAULT 0, \"payload\" TEXT NOT NULL, \"fetched_at\" TEXT "
               u"NOT NULL, PRIMARY KEY (\"key\", \"company_id\"))"_s;
        QTest::newRow("local_shifts")
            << u"local_shifts"_s
            << u"CREATE TABLE \"local_shifts\" (\"client_uuid\" TEXT NOT NULL, \"server_id\" INTEGER NULL, "
               u"\"company_id\" INTEGER NULL, \"branch_id\" INTEGER NOT NULL, \"terminal_id\" INTEGER NOT "
               u"NULL, "
               u"\"terminal_name\" TEXT NOT NULL DEFAULT '', \"opened_by\" TEXT NULL, \"opened_at\" TEXT NOT "
               u"NULL, "
               u"\"opening_float\" REAL NOT NULL DEFAULT 0.0, \"closed_at\" TEXT NULL, \"counted_cash\" REAL "
               u"NULL, "
               u"\"status\" TEXT NOT NULL DEFAULT 'open', \"open_synced\" INTEGER NOT NULL DEFAULT 0 CHECK "
               u"(\"open_synced\" IN (0, 1)), \"close_synced\" INTEGER NOT NULL DEFAULT 0 CHECK "
               u"(\"close_synced\" IN "
               u"(0, 1)), \"totals\" TEXT NULL, PRIMARY KEY (\"client_uuid\"))"_s;
    }
    void createStatementsAreTheDescribedText() {
        QFETCH(QString, table);
        QFETCH(QString, sql);
        Ground g;
        auto db = g.database();
        const auto stored = finish(db->query(u"SELECT sql FROM sqlite_master WHERE name = ?"_s, {table}));
        QVERIFY2(stored.succeeded(), qPrintable(failureText(stored)));
        QCOMPARE(std::get<QString>(stored.value().front().at(u"sql")), sql);
        QVERIFY(finish(db->close()).succeeded());
    }

    void anEmptyStoredKeyIsReplaced() {
        Ground g;
        g.secrets->values[keyName] = QString();
        auto db = g.database();
        QVERIFY(finish(db->count<LocalPrintersTable>()).succeeded());
        QCOMPARE(g.storedKey().size(), 64);
        QVERIFY(finish(db->close()).succeeded());
    }

    void aStoredKeyIsUsedAsItIs() {
        Ground g;
        g.secrets->values[keyName] = fixtureKey;
        auto db = g.database();
        QVERIFY(finish(db->insert(sale(u"s-1"_s))).succeeded());
        QVERIFY(finish(db->close()).succeeded());
        QCOMPARE(g.storedKey(), fixtureKey);
        QCOMPARE(g.secrets->calls(Op::Write), 0);
        QCOMPARE(std::get<std::int64_t>(
                     rawOpen(g.file(), fixtureKey)->scalar(u"SELECT count(*) FROM outbox_orders"_s)),
                 1);
    }

    void aDamagedKeyIsNeverReplaced_data() {
        QTest::addColumn<QString>("stored");
        QTest::newRow("upper case") << fixtureKey.toUpper();
        QTest::newRow("too short") << fixtureKey.left(63);
        QTest::newRow("not hexadecimal") << fixtureKey.left(63) + u'g';
    }
    void aDamagedKeyIsNeverReplaced() {
        QFETCH(QString, stored);
        Ground g;
        g.secrets->values[keyName] = stored;
        auto db = g.database();
        const auto first = finish(db->count<OutboxOrdersTable>());
        QVERIFY(first.failedWith<DatabaseKeyDamaged>());
        QVERIFY(!failureText(first).contains(stored));
        QVERIFY(finish(db->count<OutboxOrdersTable>()).failedWith<DatabaseKeyDamaged>());
        QCOMPARE(g.storedKey(), stored);
        QVERIFY(!QFile::exists(g.file()));
    }

    void openingAtTheCurrentVersionWritesNothing() {
        Ground g;
        {
            auto db = g.database();
            QVERIFY(finish(db->insert(sale(u"s-1"_s))).succeeded());
            QVERIFY(finish(db->close()).succeeded());
        }
        const QByteArray before = fileDigest(g.file());
        auto db = g.database();
        const auto counted = finish(db->count<OutboxOrdersTable>());
        QVERIFY2(counted.succeeded(), qPrintable(failureText(counted)));
        QCOMPARE(counted.value(), 1);
        QVERIFY(finish(db->close()).succeeded());
        QCOMPARE(fileDigest(g.file()), before);
    }

    void olderFilesAreUpgradedInPlace_data() {
        QTest::addColumn<int>("version");
        QTest::newRow("from 1") << 1;
        QTest::newRow("from 4") << 4;
        QTest::newRow("from 11") << 11;
        QTest::newRow("from 12") << 12;
        QTest::newRow("from 13") << 13;
        QTest::newRow("from 14") << 14;
        QTest::newRow("from 15") << 15;
        QTest::newRow("from 16") << 16;
        QTest::newRow("from 17") << 17;
        QTest::newRow("from 18") << 18;
        QTest::newRow("from 19") << 19;
    }
    void olderFilesAreUpgradedInPlace() {
        QFETCH(int, version);
        Ground g;
        buildFixture(g.file(), version, fixtureKey);
        g.secrets->values[keyName] = fixtureKey;

        auto db = g.database();
        const auto old = finish(db->single<OutboxOrdersTable>());
        QVERIFY2(old.succeeded(), qPrintable(failureText(old)));
        QCOMPARE(old.value().clientUuid, u"old-sale"_s);
        QCOMPARE(old.value().status, u"pending"_s);
        QVERIFY(!old.value().settlesOrderId && !old.value().settlesHoldUuid);
        // Its drawer is read out of its payload, so the close finds it by the drawer's index.
        QCOMPARE(old.value().shiftClientUuid, std::optional(u"drawer-9"_s));
        // So are its lane on the sales board and its payments, which the drawer's figures sum.
        QCOMPARE(old.value().orderType, std::optional(u"delivery"_s));
        QCOMPARE(old.value().payments, std::optional(uR"([{"method":"cash","amount":5}])"_s));

        // Rows go in and come back by column name, whatever order the upgrade left the columns in.
        auto printer = LocalPrintersCompanion::insert(u"p1"_s, u"Bar"_s, u"kitchen"_s, u"usb"_s);
        printer.queue = u"Kitchen queue"_s;
        QVERIFY(finish(db->insert(printer)).succeeded());
        const auto printers = finish(db->select<LocalPrintersTable>());
        QVERIFY2(printers.succeeded(), qPrintable(failureText(printers)));
        QCOMPARE(printers.value().front().queue, std::optional(u"Kitchen queue"_s));
        QCOMPARE(printers.value().front().port, 9100);
        // The outbox's counts by state start from the sales the file held and follow the writes.
        QVERIFY(finish(db->insert(sale(u"new-sale"_s))).succeeded());
        QVERIFY(finish(db->execute(
                           u"UPDATE outbox_orders SET status = 'synced' WHERE client_uuid = 'old-sale'"_s))
                    .succeeded());
        // The kept bundle is packed with its fields, and a till without the service starts from it.
        const auto kept = finish(db->single<BundleSnapshotsTable>());
        QVERIFY2(kept.succeeded(), qPrintable(failureText(kept)));
        QCOMPARE(kept.value().branchId, 3);
        QCOMPARE(kept.value().version, u"v7"_s);
        QCOMPARE(kept.value().maxAgeHours, 48);
        QCOMPARE(kept.value().generatedAt.toDatabaseText(), u"2024-03-05T10:00:00.000Z"_s);
        QCOMPARE(kept.value().fetchedAt.toDatabaseText(), u"2024-03-05T11:00:00.000Z"_s);
        QCOMPARE(unpackBundleText(kept.value().payload), keptBundleText);
        QVERIFY(CachedBundle(kept.value()).payload() == bounded_json::parse(keptBundleText));
        QVERIFY(finish(db->close()).succeeded());

        const History history = historyOf(version);
        auto raw = rawOpen(g.file(), fixtureKey);
        QCOMPARE(tallyOf(*raw), (QStringList{u"pending 1"_s, u"synced 1"_s}));
        QCOMPARE(userVersion(*raw), schemaVersion);
        QVERIFY(isNull(raw->scalar(u"SELECT sql FROM sqlite_master WHERE name = 'outbox_pending'"_s)));
        QCOMPARE(indexesOf(*raw), outboxIndexes);
        QStringList tables = tablesOf(*raw);
        tables.sort();
        QStringList expectedTables = schemaOrder + QStringList{u"outbox_tally"_s};
        expectedTables.sort();
        QCOMPARE(tables, expectedTables);
        for (const auto *table : allSchemaEntities()) {
            // A table the upgrade created has its full column list in order; one it extended has its
            // old columns, then the added ones in the order the steps ran.
            // The bundles' table is made again whatever the version.
            const bool created =
                history.absentTables.contains(table->name) || table->name == u"bundle_snapshots"_s;
            QStringList expected;
            for (const auto &c : (created ? *table : withoutColumns(*table, history.absentColumns)).columns)
                expected.append(c.name);
            if (!created)
                for (const auto &added : history.absentColumns)
                    if (added.startsWith(table->name + u'.')) expected.append(added.section(u'.', 1));
            QCOMPARE(columnsOf(*raw, table->name), expected);
        }
    }

    void aFailingUpgradeStepLeavesTheFileAsItWas() {
        Ground g;
        buildFixture(g.file(), 4, fixtureKey);
        // The column step 13 would add is already there, so that step fails.
        rawOpen(g.file(), fixtureKey)->execute(u"ALTER TABLE local_holds ADD COLUMN closed_at TEXT NULL"_s);
        g.secrets->values[keyName] = fixtureKey;

        auto db = g.database();
        const auto first = finish(db->count<OutboxOrdersTable>());
        QVERIFY(first.failedWith<SqlError>());
        QVERIFY2(failureText(first).contains(u"duplicate column name: closed_at"_s),
                 qPrintable(failureText(first)));
        QVERIFY(finish(db->close()).succeeded());

        auto raw = rawOpen(g.file(), fixtureKey);
        QCOMPARE(userVersion(*raw), 4);
        QVERIFY(!columnsOf(*raw, u"outbox_orders"_s).contains(u"settles_order_id"_s));
        QVERIFY(!columnsOf(*raw, u"local_shifts"_s).contains(u"company_id"_s));
        QVERIFY(!tablesOf(*raw).contains(u"server_holds"_s));
    }

    // A till keeps its sales for its whole life: the upgrade that reads their payloads for the
    // columns kept beside them reads them a piece at a time, so what it holds does not grow with
    // them. 1,500 sales of 32 KB each are 48 MB of payloads.
    void anUpgradeHoldsNoMoreForMoreSales() {
        if (!HeapPeak::available()) QSKIP("the heap is measured only under the address sanitizer");
        Ground g;
        buildFixture(g.file(), 17, fixtureKey);
        addSales(g.file(), 1'500, 32 * 1024);
        g.secrets->values[keyName] = fixtureKey;

        auto db = g.database();
        std::size_t growth = 0;
        {
            HeapPeak peak;
            // 48 MB of sales read under the heap's watch: minutes on a busy machine, not a hang.
            const auto counted = finish(db->count<OutboxOrdersTable>(), 180'000);
            QVERIFY2(counted.succeeded(), qPrintable(failureText(counted)));
            QCOMPARE(counted.value(), 1'501);
            growth = peak.growth();
        }
        qInfo("the upgrade held %zu KB at most", growth / 1024);
        // The engine's own cache (16 MB) and a piece of sales; not the 96 MB the payloads take as text.
        QVERIFY2(growth < 32u * 1024 * 1024, qPrintable(u"%1 KB"_s.arg(growth / 1024)));
        const auto filled =
            finish(db->count<OutboxOrdersTable>(equals(&OutboxOrder::orderType, u"takeaway"_s) &&
                                                equals(&OutboxOrder::shiftClientUuid, u"drawer-9"_s)));
        QVERIFY2(filled.succeeded(), qPrintable(failureText(filled)));
        QCOMPARE(filled.value(), 1'500);
        QVERIFY(finish(db->close()).succeeded());
    }

    // The upgrade is one transaction: killed anywhere in it, it leaves the file at 17 with every
    // sale, and the next start makes it whole.
    void anUpgradeKilledMidwayIsMadeWholeByTheNextStart() {
        Ground g;
        buildFixture(g.file(), 17, fixtureKey);
        addSales(g.file(), 4'000, 2 * 1024);
        int killedMidway = 0;
        // Each kill comes this long after the upgrade has begun (a point to stop at, not a wait
        // for anything); one that comes after its end finds the file upgraded.
        for (const int after : {0, 30, 120, 480}) {
            QProcess driver;
            driver.start(upgradeDriver(), {g.file(), fixtureKey});
            QVERIFY2(driver.waitForStarted(patient(10'000)), qPrintable(driver.errorString()));
            QByteArray said;
            QTRY_VERIFY_WITH_TIMEOUT((said += driver.readAllStandardOutput()).contains("upgrading"),
                                     patient(20'000));
            QThread::msleep(after);
            driver.kill();
            QVERIFY(driver.waitForFinished(patient(20'000)));
            auto raw = rawOpen(g.file(), fixtureKey);
            QCOMPARE(std::get<std::int64_t>(raw->scalar(u"SELECT count(*) FROM outbox_orders"_s)), 4'001);
            if (userVersion(*raw) == schemaVersion) break;
            QCOMPARE(userVersion(*raw), 17);
            QVERIFY(!columnsOf(*raw, u"outbox_orders"_s).contains(u"order_type"_s));
            ++killedMidway;
        }
        QVERIFY(killedMidway > 0);

        g.secrets->values[keyName] = fixtureKey;
        auto db = g.database();
        const auto counted = finish(db->count<OutboxOrdersTable>());
        QVERIFY2(counted.succeeded(), qPrintable(failureText(counted)));
        QCOMPARE(counted.value(), 4'001);
        QVERIFY(finish(db->close()).succeeded());
        auto raw = rawOpen(g.file(), fixtureKey);
        QCOMPARE(userVersion(*raw), schemaVersion);
        QCOMPARE(filledSales(*raw), 4'000);
        QCOMPARE(tallyOf(*raw), QStringList{u"pending 4001"_s});
    }

    void aFileOfANewerVersionIsRefusedAndLeftAlone() {
        Ground g;
        buildFixture(g.file(), 12, fixtureKey);
        rawOpen(g.file(), fixtureKey)->execute(u"PRAGMA user_version = %1"_s.arg(schemaVersion + 1));
        g.secrets->values[keyName] = fixtureKey;
        const QByteArray before = fileDigest(g.file());

        auto db = g.database();
        const auto first = finish(db->count<OutboxOrdersTable>());
        QVERIFY(first.failedWith<NewerSchemaError>());
        QCOMPARE(failureText(first),
                 u"This till's data was written by a newer version of Tavrilo. Update Tavrilo to go on."_s);
        QVERIFY(finish(db->count<OutboxOrdersTable>()).failedWith<NewerSchemaError>());
        QVERIFY(finish(db->close()).succeeded());
        QCOMPARE(fileDigest(g.file()), before);
        QCOMPARE(userVersion(*rawOpen(g.file(), fixtureKey)), schemaVersion + 1);
    }

    void aWrongKeyFailsOnTheProbeAndStaysFailed() {
        Ground g;
        buildFixture(g.file(), 13, fixtureKey);
        g.secrets->values[keyName] = otherKey;
        const QByteArray before = fileDigest(g.file());

        auto db = g.database();
        const auto first = finish(db->count<OutboxOrdersTable>());
        // The engine says "file is encrypted or is not a database"; the cashier reads the till's words.
        QVERIFY(first.failedWith<DatabaseDamaged>());
        QCOMPARE(failureText(first), damaged);
        // The right key is back in the store, but this object stays failed.
        g.secrets->values[keyName] = fixtureKey;
        const auto second = finish(db->count<OutboxOrdersTable>());
        QCOMPARE(failureText(second), failureText(first));
        QCOMPARE(g.secrets->calls(Op::Write), 0);
        QVERIFY(finish(db->close()).succeeded());
        QCOMPARE(fileDigest(g.file()), before);
    }

    // The sentence names what could not be read: the keyring, or the owner-only secrets file; a
    // store whose place is not known yet names neither for sure.
    void aFailedKeyReadNamesWhatFailed_data() {
        QTest::addColumn<int>("place");
        QTest::addColumn<QString>("names");
        QTest::addColumn<QString>("neverNames");
        QTest::newRow("keyring") << int(SecretPlace::keyring) << u"keyring"_s << u"file"_s;
        QTest::newRow("secrets file") << int(SecretPlace::file) << u"secrets file"_s << u"keyring"_s;
        QTest::newRow("not chosen yet") << int(SecretPlace::unknown) << u"secure store"_s << u"file"_s;
    }
    void aFailedKeyReadNamesWhatFailed() {
        QFETCH(int, place);
        QFETCH(QString, names);
        QFETCH(QString, neverNames);
        Ground g;
        buildFixture(g.file(), 13, fixtureKey);
        g.secrets->values[keyName] = fixtureKey;
        g.secrets->place = SecretPlace(place);
        g.secrets->failNext(Op::Read);
        auto db = g.database();
        const auto failed = finish(db->count<OutboxOrdersTable>());
        QVERIFY(failed.failedWith<DatabaseKeyUnreadable>());
        QVERIFY2(failureText(failed).contains(names), qPrintable(failureText(failed)));
        QVERIFY2(!failureText(failed).contains(neverNames), qPrintable(failureText(failed)));
        QVERIFY(finish(db->close()).succeeded());
    }

    // A store that could not answer (a locked keyring, a dismissed unlock prompt) once read as "no
    // key": a new key replaced the old one and the file could never be opened again.
    void aFailedKeyReadNeverReplacesTheKey() {
        Ground g;
        buildFixture(g.file(), 13, fixtureKey);
        g.secrets->values[keyName] = fixtureKey;
        const QByteArray before = fileDigest(g.file());
        g.secrets->failNext(Op::Read);

        auto db = g.database();
        const auto first = finish(db->count<OutboxOrdersTable>());
        QVERIFY(first.failedWith<DatabaseKeyUnreadable>());
        QCOMPARE(failureText(first), keyUnreadable);
        QVERIFY(finish(db->close()).succeeded());
        QCOMPARE(g.secrets->calls(Op::Write), 0);
        QCOMPARE(g.storedKey(), fixtureKey);
        QCOMPARE(fileDigest(g.file()), before);

        // Tried again once the store answers: the same key opens the same data.
        auto again = g.database();
        const auto counted = finish(again->count<OutboxOrdersTable>());
        QVERIFY2(counted.succeeded(), qPrintable(failureText(counted)));
        QCOMPARE(counted.value(), 1);
        QVERIFY(finish(again->close()).succeeded());
    }

    void noKeyIsMadeWhileTheFileIsThere_data() {
        QTest::addColumn<OptionalText>("stored");
        QTest::newRow("no key") << OptionalText();
        QTest::newRow("empty key") << OptionalText(u""_s);
    }
    void noKeyIsMadeWhileTheFileIsThere() {
        QFETCH(OptionalText, stored);
        Ground g;
        buildFixture(g.file(), 13, fixtureKey);
        if (stored) g.secrets->values[keyName] = *stored;
        const QByteArray before = fileDigest(g.file());

        auto db = g.database();
        const auto first = finish(db->count<OutboxOrdersTable>());
        QVERIFY(first.failedWith<DatabaseKeyMissing>());
        QCOMPARE(failureText(first), keyMissing);
        QVERIFY(finish(db->close()).succeeded());
        QCOMPARE(g.secrets->calls(Op::Write), 0);
        QCOMPARE(fileDigest(g.file()), before);
    }

    // The secrets file as a till may find it after a crash or a full disk, on the real file store.
    void aDamagedSecretsFileNeverCostsTheKey_data() {
        QTest::addColumn<SecretsDamage>("damage");
        QTest::addColumn<QString>("sentence");
        QTest::newRow("deleted") << SecretsDamage::deleted << keyMissing;
        QTest::newRow("truncated") << SecretsDamage::truncated << keyFileDamaged;
        QTest::newRow("garbled") << SecretsDamage::garbled << keyFileDamaged;
    }
    void aDamagedSecretsFileNeverCostsTheKey() {
        QFETCH(SecretsDamage, damage);
        QFETCH(QString, sentence);
        QTemporaryDir dir;
        const QString secretsFile = dir.filePath(u"secure/secrets.json"_s);
        const QString file = dir.filePath(u"tavrilo.db"_s);
        {
            FileSecretBackend backend(secretsFile);
            SecureStore store(backend);
            TavriloDatabase db(store, dir.path());
            QVERIFY(finish(db.insert(sale(u"s-1"_s))).succeeded());
            QVERIFY(finish(store.setDeviceToken(u"device-token"_s)).succeeded());
            QVERIFY(finish(db.close()).succeeded());
        }
        const QByteArray good = contentsOf(secretsFile);
        QVERIFY(good.contains("tavrilo.db.key"));
        switch (damage) {
        case SecretsDamage::deleted:
            QVERIFY(QFile::remove(secretsFile));
            break;
        case SecretsDamage::truncated:
            overwrite(secretsFile, good.left(good.size() / 2));
            break;
        case SecretsDamage::garbled:
            overwrite(secretsFile, QByteArray(good).replace('"', '\xff'));
            break;
        }
        const QByteArray secretsBefore = contentsOf(secretsFile);
        const QByteArray before = fileDigest(file);

        FileSecretBackend backend(secretsFile);
        SecureStore store(backend);
        TavriloDatabase db(store, dir.path());
        const auto first = finish(db.count<OutboxOrdersTable>());
        QCOMPARE(failureText(first), sentence);
        QVERIFY(finish(db.close()).succeeded());
        // Nothing was written: the secrets file is as it was found, and so is the data.
        QCOMPARE(QFile::exists(secretsFile), damage != SecretsDamage::deleted);
        QCOMPARE(contentsOf(secretsFile), secretsBefore);
        QCOMPARE(fileDigest(file), before);
        const QDir secrets = QFileInfo(secretsFile).dir();
        const QStringList kept = secrets.entryList({u"secrets.json.unreadable-*"_s}, QDir::Files);
        QCOMPARE(kept.size(), damage == SecretsDamage::deleted ? 0 : 1);
        if (!kept.isEmpty()) QCOMPARE(contentsOf(secrets.filePath(kept.first())), secretsBefore);
    }

    void aDamagedFileSaysSoAndIsLeftAlone_data() {
        QTest::addColumn<Damage>("damage");
        QTest::newRow("not a database") << Damage::garbage;
        QTest::newRow("cut short") << Damage::cutShort;
        QTest::newRow("a later page damaged") << Damage::laterPage;
    }
    void aDamagedFileSaysSoAndIsLeftAlone() {
        QFETCH(Damage, damage);
        Ground g;
        g.secrets->values[keyName] = fixtureKey;
        {
            auto c = rawOpen(g.file(), fixtureKey);
            for (const auto *table : allSchemaEntities())
                c->execute(table->createStatement());
            c->execute(u"PRAGMA user_version = %1"_s.arg(schemaVersion));
            c->transaction([&] {
                for (int i = 0; i < 300; ++i)
                    c->execute(
                        u"INSERT INTO outbox_orders (client_uuid, branch_id, rung_at, payload, "
                        u"quoted_totals, local_ref, created_at) VALUES (?, 3, 'r', ?, '{}', 'T', 'c')"_s,
                        {u"sale-%1"_s.arg(i), QString(500, u'x')});
            });
        }
        QByteArray bytes = contentsOf(g.file());
        QVERIFY(bytes.size() > 100'000);
        switch (damage) {
        case Damage::garbage:
            bytes = QByteArray(bytes.size(), '\x5a');
            break;
        case Damage::cutShort:
            bytes.truncate(bytes.size() / 2 + 100);
            break;
        case Damage::laterPage:
            for (qsizetype i = 0; i < 64; ++i)
                bytes[bytes.size() / 2 + i] = char(bytes[bytes.size() / 2 + i] ^ 0x5a);
            break;
        }
        overwrite(g.file(), bytes);

        auto db = g.database();
        const auto first = finish(db->count<OutboxOrdersTable>());
        QVERIFY2(first.failedWith<DatabaseDamaged>(), qPrintable(failureText(first)));
        QCOMPARE(failureText(first), damaged);
        QVERIFY(finish(db->count<OutboxOrdersTable>()).failedWith<DatabaseDamaged>());
        QVERIFY(finish(db->close()).succeeded());
        QCOMPARE(contentsOf(g.file()), bytes);
        QCOMPARE(g.secrets->calls(Op::Write), 0);
    }

    void aFolderThatTakesNoWritesSaysSo_data() {
        QTest::addColumn<Unwritable>("place");
        QTest::newRow("read-only folder") << Unwritable::folderWithFile;
        QTest::newRow("read-only file") << Unwritable::file;
        QTest::newRow("read-only folder, no file yet") << Unwritable::folderWithoutFile;
        QTest::newRow("folder to be made in a read-only one") << Unwritable::parentOfMissingFolder;
    }
    void aFolderThatTakesNoWritesSaysSo() {
        QFETCH(Unwritable, place);
        Ground g;
        QString folder = g.dir.path();
        QString readOnly = folder;
        const bool withFile = place == Unwritable::folderWithFile || place == Unwritable::file;
        if (withFile) {
            buildFixture(g.file(), 13, fixtureKey);
            g.secrets->values[keyName] = fixtureKey;
        }
        if (place == Unwritable::file) readOnly = g.file();
        if (place == Unwritable::parentOfMissingFolder) folder = g.dir.filePath(u"data"_s);
        const QByteArray before = fileDigest(g.file());
        QVERIFY(
            QFile::setPermissions(readOnly, place == Unwritable::file ? QFileDevice::ReadOwner : kReadOnly));

        TavriloDatabase db(g.store, folder);
        const auto first = finish(db.count<OutboxOrdersTable>());
        QVERIFY(QFile::setPermissions(readOnly, place == Unwritable::file
                                                    ? QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                    : kOwnerAll));
        QVERIFY2(first.failedWith<DataFolderNotWritable>(), qPrintable(failureText(first)));
        QCOMPARE(failureText(first), notWritable(folder));
        QVERIFY(finish(db.close()).succeeded());
        // No key was made for a file that could not be, and nothing there was touched.
        QCOMPARE(g.secrets->calls(Op::Write), 0);
        QCOMPARE(fileDigest(g.file()), before);
        QCOMPARE(QDir(g.dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                 withFile ? QStringList{u"tavrilo.db"_s} : QStringList{});
    }

    void theFileAndItsFolderAreTheOwners_data() {
        QTest::addColumn<bool>("leftOpenBefore");
        QTest::newRow("made new") << false;
        QTest::newRow("left open to others by an older build") << true;
    }
    void theFileAndItsFolderAreTheOwners() {
        QFETCH(bool, leftOpenBefore);
        Ground g;
        const QString folder = g.dir.filePath(u"data"_s);
        const QString file = QDir(folder).filePath(u"tavrilo.db"_s);
        if (leftOpenBefore) {
            QVERIFY(QDir().mkdir(folder, kOwnerAll | QFileDevice::ReadGroup | QFileDevice::ExeGroup |
                                             QFileDevice::ReadOther | QFileDevice::ExeOther));
            buildFixture(file, 13, fixtureKey);
            QVERIFY(QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                    QFileDevice::ReadGroup | QFileDevice::ReadOther));
            g.secrets->values[keyName] = fixtureKey;
        }
        const mode_t umaskBefore = ::umask(022); // the usual umask leaves new files readable by all
        TavriloDatabase db(g.store, folder);
        const auto inserted = finish(db.insert(sale(u"s-1"_s)));
        ::umask(umaskBefore);
        QVERIFY2(inserted.succeeded(), qPrintable(failureText(inserted)));
        QVERIFY(finish(db.close()).succeeded());
        QCOMPARE(modeOf(folder), 0700);
        QCOMPARE(modeOf(file), 0600);
    }

    void theLogAndItsIndexAreTheOwnersToo() {
        Ground g;
        const mode_t umaskBefore = ::umask(022);
        auto db = g.database();
        const auto inserted = finish(db->insert(sale(u"s-1"_s)));
        ::umask(umaskBefore);
        QVERIFY2(inserted.succeeded(), qPrintable(failureText(inserted)));
        // While the object is open, the committed sale may live only in the log.
        QCOMPARE(modeOf(g.file() + u"-wal"_s), 0600);
        QCOMPARE(modeOf(g.file() + u"-shm"_s), 0600);
        QVERIFY(finish(db->close()).succeeded());
        QVERIFY(!QFileInfo::exists(g.file() + u"-wal"_s));
    }

    void aLogLeftByAGoneFileIsNeverReplayed() {
        Ground g;
        auto old = g.database();
        QVERIFY(finish(old->insert(sale(u"old"_s))).succeeded());
        const QByteArray log = contentsOf(g.file() + u"-wal"_s);
        QVERIFY(!log.isEmpty());
        QVERIFY(finish(old->close()).succeeded());
        // The file went (a wipe cut short, a hand) and its log stayed; the key stays too, so the
        // engine could read the old pages straight into the new file.
        QVERIFY(QFile::remove(g.file()));
        overwrite(g.file() + u"-wal"_s, log);

        auto db = g.database();
        const auto counted = finish(db->count<OutboxOrdersTable>());
        QVERIFY2(counted.succeeded(), qPrintable(failureText(counted)));
        QCOMPARE(counted.value(), 0);
        QVERIFY(finish(db->insert(sale(u"new"_s))).succeeded());
        QVERIFY(finish(db->close()).succeeded());
        QCOMPARE(std::get<std::int64_t>(
                     rawOpen(g.file(), g.storedKey())->scalar(u"SELECT count(*) FROM outbox_orders"_s)),
                 1);
    }

    void twoObjectsOverOneFileBothWrite() {
        // The background pass opens its own object over the file while the till's keeps writing.
        Ground g;
        auto till = g.database();
        auto background = g.database();
        QVERIFY(finish(till->count<OutboxOrdersTable>()).succeeded());
        // A long transaction on one side: the other's writes wait for it instead of failing.
        auto holding = background->transaction([](SqlSession &s) {
            s.insert(sale(u"held"_s));
            QThread::msleep(300);
        });
        std::vector<QCoro::Task<std::int64_t>> writes;
        for (int i = 0; i < 40; ++i)
            writes.push_back((i % 2 ? till : background)->insert(sale(u"s-%1"_s.arg(i))));
        QVERIFY(finish(std::move(holding)).succeeded());
        for (auto &write : writes) {
            const auto written = finish(std::move(write));
            QVERIFY2(written.succeeded(), qPrintable(failureText(written)));
        }
        const auto counted = finish(till->count<OutboxOrdersTable>());
        QCOMPARE(counted.value(), 41);
        QVERIFY(finish(till->close()).succeeded());
        QVERIFY(finish(background->close()).succeeded());
    }

    void queriesWaitingForTheFirstOpeningOpenOnce() {
        Ground g;
        g.secrets->hold(Op::Read);
        auto db = g.database();
        TaskWatch<std::int64_t> first(db->count<OutboxOrdersTable>());
        TaskWatch<std::int64_t> second(db->count<RiderStepsTable>());
        QTRY_VERIFY(g.secrets->isHolding());
        g.secrets->release();
        QTRY_VERIFY(first.isDone() && second.isDone());
        QVERIFY2(first.succeeded() && second.succeeded(),
                 qPrintable(failureText(first) + failureText(second)));
        QCOMPARE(g.secrets->calls(Op::Read, keyName), 1);
        QCOMPARE(g.secrets->calls(Op::Write, keyName), 1);
        QVERIFY(finish(db->close()).succeeded());

        // The key in the store is the one the file was made with.
        auto again = g.database();
        QVERIFY(finish(again->count<OutboxOrdersTable>()).succeeded());
        QVERIFY(finish(again->close()).succeeded());
    }

    void jobsRunInTheOrderTheyWereAsked() {
        Ground g;
        auto db = g.database();
        std::vector<TaskWatch<std::int64_t>> inserts;
        for (int i = 0; i < 20; ++i)
            inserts.emplace_back(
                db->insert(RiderPingsCompanion::insert(UtcTime::fromMicroseconds(0), double(i), 0)));
        TaskWatch<std::vector<RiderPing>> read(db->select<RiderPingsTable>());
        QTRY_VERIFY(read.isDone());
        QVERIFY2(read.succeeded(), qPrintable(failureText(read)));
        QCOMPARE(read.value().size(), 20u);
        for (int i = 0; i < 20; ++i) {
            QVERIFY(inserts[std::size_t(i)].succeeded());
            QCOMPARE(inserts[std::size_t(i)].value(), i + 1);
            QCOMPARE(read.value()[std::size_t(i)].lat, double(i));
        }
        QVERIFY(finish(db->close()).succeeded());
    }

    void aTransactionIsAllOrNothing() {
        Ground g;
        auto db = g.database();
        const auto failed = finish(db->transaction([](SqlSession &s) {
            s.insert(sale(u"a"_s));
            s.insert(sale(u"a"_s)); // the same UUID: UNIQUE fails
        }));
        QVERIFY(failed.failedWith<SqlError>());
        QCOMPARE(finish(db->count<OutboxOrdersTable>()).value(), 0);

        const auto done = finish(db->transaction([](SqlSession &s) {
            s.insert(sale(u"a"_s));
            s.insertOrUpdate(ServerReadsCompanion::insert(u"k"_s, u"{}"_s, UtcTime::fromMicroseconds(0)));
            return s.count<OutboxOrdersTable>();
        }));
        QVERIFY2(done.succeeded(), qPrintable(failureText(done)));
        QCOMPARE(done.value(), 1);
        QCOMPARE(finish(db->count<ServerReadsTable>()).value(), 1);
        QVERIFY(finish(db->close()).succeeded());
    }

    void aNeverOpenedObjectClosesWithoutTouchingTheFile() {
        Ground g;
        auto db = g.database();
        QVERIFY(finish(db->close()).succeeded());
        QVERIFY(finish(db->close()).succeeded()); // a second close ends too
        QVERIFY(!QFile::exists(g.file()));
        QVERIFY(g.secrets->log.isEmpty());
        QVERIFY(finish(db->count<OutboxOrdersTable>()).failedWith<DatabaseClosed>());
    }

    void aClosedObjectFailsEveryQuery() {
        Ground g;
        auto db = g.database();
        QVERIFY(finish(db->insert(sale(u"a"_s))).succeeded());
        QVERIFY(finish(db->close()).succeeded());
        QVERIFY(finish(db->close()).succeeded());
        QVERIFY(finish(db->count<OutboxOrdersTable>()).failedWith<DatabaseClosed>());
        QVERIFY(finish(db->insert(sale(u"b"_s))).failedWith<DatabaseClosed>());
    }

    void closingDuringTheOpeningWaitsForIt() {
        Ground g;
        g.secrets->hold(Op::Read);
        auto db = g.database();
        TaskWatch<std::int64_t> asked(db->insert(sale(u"a"_s)));
        QTRY_VERIFY(g.secrets->isHolding());
        TaskWatch<> closing(db->close());
        TaskWatch<std::int64_t> late(db->count<OutboxOrdersTable>());
        QVERIFY(late.failedWith<DatabaseClosed>());
        g.secrets->release();
        QTRY_VERIFY(asked.isDone() && closing.isDone());
        QVERIFY2(asked.succeeded(), qPrintable(failureText(asked)));
        QVERIFY(closing.succeeded());
        QCOMPARE(std::get<std::int64_t>(
                     rawOpen(g.file(), g.storedKey())->scalar(u"SELECT count(*) FROM outbox_orders"_s)),
                 1);
    }

    void theRegistryClosesItsDatabaseWhenTakenDown() {
        const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
        QVERIFY(finish(TavriloDatabase::deleteDeviceDatabase({.folder = folder})).value());
        // A till that has its key: the opening needs the store only to read it, which it does at once.
        // (A till still without one first asks the disk whether a file is there, and a store gone by
        // then makes no key: see anObjectGoneWhileTheStoreAnswersMakesNoKey.)
        auto secrets = std::make_shared<InMemorySecrets>();
        secrets->values[keyName] = fixtureKey;
        std::optional<TaskWatch<std::int64_t>> inFlight;
        {
            TestRegistry registry;
            registry->put(secretBackendProvider,
                          std::unique_ptr<SecretBackend>(new InMemorySecretBackend(secrets)));
            auto &db = registry->read(databaseProvider);
            inFlight.emplace(db.insert(sale(u"a"_s)));
            // Taken down with the insert under way: the work finishes, the object closes, nothing dangles.
        }
        QTRY_VERIFY(inFlight->isDone());
        QVERIFY2(inFlight->succeeded(), qPrintable(failureText(*inFlight)));
        QTRY_COMPARE(TavriloDatabase::objectsInFlight(), 0);
        QVERIFY(QFile::exists(QDir(folder).filePath(u"tavrilo.db"_s)));
        QVERIFY(finish(TavriloDatabase::deleteDeviceDatabase()).value());
        QVERIFY(!QFile::exists(QDir(folder).filePath(u"tavrilo.db"_s)));
    }

    void anObjectGoneWhileTheStoreAnswersMakesNoKey() {
        Ground g;
        g.secrets->hold(Op::Read);
        auto db = g.database();
        TaskWatch<std::int64_t> asked(db->count<OutboxOrdersTable>());
        QTRY_VERIFY(g.secrets->isHolding());
        db.reset();
        g.secrets->release();
        QTRY_VERIFY(asked.isDone());
        QVERIFY(asked.failedWith<DatabaseClosed>());
        QCOMPARE(g.secrets->calls(Op::Write), 0);
        QVERIFY(!QFile::exists(g.file()));
    }

    void wipeDeletesTheFileAndItsCompanions() {
        Ground g;
        auto db = g.database();
        QVERIFY(finish(db->insert(sale(u"a"_s))).succeeded());
        QVERIFY(finish(db->close()).succeeded());
        for (const char *ending : {"-wal", "-shm", "-journal"}) {
            QFile companion(g.file() + QLatin1StringView(ending));
            QVERIFY(companion.open(QIODevice::WriteOnly));
        }
        QFile unrelated(g.dir.filePath(u"tavrilo.db.bak"_s));
        QVERIFY(unrelated.open(QIODevice::WriteOnly));
        unrelated.close();

        int waits = 0;
        const auto wiped = finish(TavriloDatabase::deleteDeviceDatabase(
            {.folder = g.dir.path(), .remove = {}, .wait = [&](std::chrono::milliseconds) -> QCoro::Task<> {
                 ++waits;
                 co_return;
             }}));
        QVERIFY(wiped.value());
        QCOMPARE(waits, 0);
        QCOMPARE(QDir(g.dir.path()).entryList(QDir::Files), QStringList{u"tavrilo.db.bak"_s});
        // Nothing there: done at once.
        QVERIFY(finish(TavriloDatabase::deleteDeviceDatabase({.folder = g.dir.path()})).value());
    }

    void wipeRetriesPassesThatMetAFileSystemError_data() {
        QTest::addColumn<int>("failingPasses");
        QTest::addColumn<bool>("result");
        QTest::addColumn<int>("passes");
        QTest::newRow("only the first pass fails") << 1 << true << 2;
        QTest::newRow("every pass fails") << 1000 << false << 15;
    }
    void wipeRetriesPassesThatMetAFileSystemError() {
        QFETCH(int, failingPasses);
        QFETCH(bool, result);
        QFETCH(int, passes);
        Ground g;
        for (const char *name : {"tavrilo.db", "tavrilo.db-journal"}) {
            QFile file(g.dir.filePath(QLatin1StringView(name)));
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        std::atomic<int> attempts{0};
        std::vector<std::chrono::milliseconds> waits;
        const auto wiped = finish(TavriloDatabase::deleteDeviceDatabase(
            {.folder = g.dir.path(),
             .remove =
                 [&](const QString &path) {
                     if (path.endsWith(u"/tavrilo.db"_s) && ++attempts <= failingPasses) return false;
                     return QFile::remove(path);
                 },
             .wait = [&](std::chrono::milliseconds pause) -> QCoro::Task<> {
                 waits.push_back(pause);
                 co_return;
             }}));
        QVERIFY2(wiped.succeeded(), qPrintable(failureText(wiped)));
        QCOMPARE(wiped.value(), result);
        QCOMPARE(attempts.load(), passes);
        QCOMPARE(waits, std::vector<std::chrono::milliseconds>(std::size_t(result ? passes - 1 : passes),
                                                               std::chrono::milliseconds(200)));
        QCOMPARE(QFile::exists(g.file()), !result);
        // The companions go first in every pass: a file that stays never keeps a journal beside it.
        QVERIFY(!QFile::exists(g.file() + u"-journal"_s));
    }

    void wipeTakesTheLogBeforeTheFile() {
        Ground g;
        for (const char *ending : {"", "-wal", "-shm", "-journal"}) {
            QFile file(g.file() + QLatin1StringView(ending));
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        // The wipe stops at the file: what is left must not be a log without its file.
        const auto wiped = finish(TavriloDatabase::deleteDeviceDatabase(
            {.folder = g.dir.path(), .remove = [&](const QString &path) -> bool {
                 if (path == g.file()) throw std::runtime_error("the disk went away");
                 return QFile::remove(path);
             }}));
        QCOMPARE(failureText(wiped), u"the disk went away"_s);
        QCOMPARE(QDir(g.dir.path()).entryList(QDir::Files), QStringList{u"tavrilo.db"_s});
    }

    void wipeEndsOnAnyOtherError() {
        Ground g;
        QFile file(g.file());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        int waits = 0;
        const auto wiped = finish(TavriloDatabase::deleteDeviceDatabase(
            {.folder = g.dir.path(),
             .remove = [](const QString &) -> bool { throw std::runtime_error("the disk went away"); },
             .wait = [&](std::chrono::milliseconds) -> QCoro::Task<> {
                 ++waits;
                 co_return;
             }}));
        QCOMPARE(failureText(wiped), u"the disk went away"_s);
        QCOMPARE(waits, 0);
    }
};

QTEST_GUILESS_MAIN(TestTavriloDatabase)
#include "tst_tavrilo_database.moc"
