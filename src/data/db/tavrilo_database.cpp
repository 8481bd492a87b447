#include "data/db/tavrilo_database.h"

#include "core/completion.h"
#include "core/owner_only.h"
#include "data/db/sql_worker.h"

#include <sqlcipher/sqlite3.h>

#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotimer.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QtConcurrent/QtConcurrentRun>

#include <array>
#include <atomic>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

// ---- The shared state ---------------------------------------------------------------------------

namespace {
Q_LOGGING_CATEGORY(lcDatabase, "tavrilo.database")

std::atomic<int> coresAlive{0};
} // namespace

struct TavriloDatabase::Core {
    enum class State { NotOpened, Opening, Open, Failed, Closed };

    Core() { ++coresAlive; }
    ~Core() { --coresAlive; }
    Core(const Core &) = delete;
    Core &operator=(const Core &) = delete;

    // Nulled when the database object goes: an opening still waiting on the store then gives up.
    SecureStore *store = nullptr;
    // As given; empty for the application data folder, which the opening fills in.
    QString folder;
    State state = State::NotOpened;
    bool closeRequested = false;
    // Settled once by the opening; everyone who waits for it resumes in the order they came, and a
    // failure reaches each of them.
    Completion<> opened;
    // Made on the database object's thread; the worker only queues calls to it, while a job of
    // this core runs, so it is there to take them.
    SchemaUpgradeNotice upgradeNotice;
    // Touched only by jobs on the worker.
    std::unique_ptr<SqlConnection> connection;
    // Declared last: destroyed first, so its thread has stopped before the connection goes.
    SqlWorker worker;
};

namespace {

bool wellFormedKey(const QString &key) {
    if (key.size() != 64) return false;
    for (const QChar ch : key)
        if (!((ch >= u'0' && ch <= u'9') || (ch >= u'a' && ch <= u'f'))) return false;
    return true;
}

QString newKey() {
    std::array<quint32, 8> words{};
    QRandomGenerator::system()->fillRange(words.data(), words.size());
    QString key;
    key.reserve(64);
    for (const quint32 word : words)
        for (int shift = 24; shift >= 0; shift -= 8)
            key += QString::number((word >> shift) & 0xff, 16).rightJustified(2, u'0');
    return key;
}

QString filePath(const QString &folder) {
    return QDir(folder).filePath(QString::fromLatin1(TavriloDatabase::fileName));
}

// What the opening learns before the key is read. Nothing is changed but a missing folder, made
// owner-only; a folder or file that takes no writes stops the opening before anything is touched.
bool prepareFolder(const QString &folder) {
    const QFileInfo folderInfo(folder);
    const QFileInfo fileInfo(filePath(folder));
    if (folderInfo.isDir()) {
        if (!folderInfo.isWritable() || (fileInfo.exists() && !fileInfo.isWritable())) {
            qCWarning(lcDatabase) << "the data folder or its database file takes no writes:" << folder;
            throw DataFolderNotWritable(folder);
        }
        return fileInfo.exists();
    }
    const QString parent = folderInfo.absolutePath();
    if (!QDir().mkpath(parent) ||
        !QDir().mkdir(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner)) {
        qCWarning(lcDatabase) << "the data folder could not be made:" << folder;
        throw DataFolderNotWritable(folder);
    }
    return false;
}

bool isWal(const SqlValue &mode) {
    const auto *name = std::get_if<QString>(&mode);
    return name && name->compare(u"wal"_s, Qt::CaseInsensitive) == 0;
}

// The opening's work on the file, in its order: the file (made owner-only when new), the key, the
// probe that fails under a wrong key, the lock wait, durability, then the schema version.
std::unique_ptr<SqlConnection> openFile(const QString &folder, const QString &key,
                                        SchemaUpgradeNotice &notice) {
    const QString path = filePath(folder);
    if (!QFileInfo::exists(path)) {
        // A write-ahead log or journal left by a file that is gone belongs to another key: the
        // engine would replay its pages into the new file and find it damaged.
        for (const char *ending : {"-wal", "-shm", "-journal"})
            if (QFileInfo::exists(path + QLatin1StringView(ending)) &&
                !QFile::remove(path + QLatin1StringView(ending))) {
                qCWarning(lcDatabase) << "a leftover of an earlier database file could not be removed";
                throw DataFolderNotWritable(folder);
            }
        // SQLite would make it with the umask's wider mode; an empty file is a new database to it.
        QFile made(path);
        if (!made.open(QIODevice::WriteOnly | QIODevice::NewOnly,
                       QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
            qCWarning(lcDatabase) << "the database file could not be made:" << made.errorString();
            throw DataFolderNotWritable(folder);
        }
    }
    auto connection = SqlConnection::open(path);
    connection->applyKey(key.toLatin1());
    connection->scalar(u"SELECT count(*) FROM sqlite_master"_s);
    // The background pass keeps a connection of its own: a writer waits for the other one's
    // transaction instead of failing on the lock.
    connection->execute(u"PRAGMA busy_timeout = 5000"_s);
    connection->execute(u"PRAGMA synchronous = FULL"_s);
    // A busy day's board and drawer indexes outgrow the engine's 2 MB of pages, and every page read
    // again is decrypted again: 16 MB keeps them (8 MB did not), at most, for a connection's life.
    connection->execute(u"PRAGMA cache_size = -16000"_s);
    // Only once the file is known to be ours and of a version this build reads: the switch writes.
    bool upgrading = false;
    const auto tell = [&notice](bool running) {
        QMetaObject::invokeMethod(
            &notice, [&notice, running] { notice.setRunning(running); }, Qt::QueuedConnection);
    };
    const auto ended = qScopeGuard([&] {
        if (upgrading) tell(false);
    });
    migrateSchema(*connection, [&] {
        upgrading = true;
        tell(true);
    });
    // A sale committed to the outbox must survive a power cut: every commit waits for the disk. With
    // the write-ahead log that is one flush per commit (the rollback journal took several), and
    // readers never wait for a writer. The mode is kept in the file, so only a file written by an
    // older build changes. The change writes the file's header, so such a file is read through once
    // before: one damaged further in is left exactly as it was.
    if (!isWal(connection->scalar(u"PRAGMA journal_mode"_s))) {
        const SqlValue check = connection->scalar(u"PRAGMA quick_check"_s);
        if (sqlValueText(check) != u"'ok'"_s)
            throw SqlError(SQLITE_CORRUPT, u"quick_check: "_s + sqlValueText(check));
        const SqlValue mode = connection->scalar(u"PRAGMA journal_mode = WAL"_s);
        if (!isWal(mode))
            qCWarning(lcDatabase) << "the database stays in its journal mode:" << sqlValueText(mode);
    }
    // A file or folder left open to others by an older build is closed now that it is known good.
    if (!closeToOthers(folder) || !closeToOthers(path))
        qCWarning(lcDatabase) << "the data folder or its database file could not be closed to others";
    return connection;
}

// The engine's words for a damaged file or a folder that takes no writes, in the till's: throws the
// till's failure when one applies (the engine's text goes to the log), else returns.
void throwInTillWords(const SqlError &failure, const QString &folder) {
    switch (failure.code()) {
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
        qCWarning(lcDatabase) << "the database file cannot be read:" << failure.what();
        throw DatabaseDamaged();
    case SQLITE_READONLY:
    case SQLITE_CANTOPEN:
    case SQLITE_PERM:
        qCWarning(lcDatabase) << "the database file cannot be written:" << failure.what();
        throw DataFolderNotWritable(folder);
    default:
        return;
    }
}

} // namespace

// ---- The object ---------------------------------------------------------------------------------

TavriloDatabase::TavriloDatabase(SecureStore &store, QString folder) : m_core(std::make_shared<Core>()) {
    m_core->store = &store;
    m_core->folder = std::move(folder);
}

TavriloDatabase::~TavriloDatabase() {
    m_core->store = nullptr;
    if (!m_core->closeRequested) {
        auto closing = closeCore(m_core);
    }
}

int TavriloDatabase::objectsInFlight() { return coresAlive; }

QString TavriloDatabase::directory() {
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}

QCoro::Task<int> TavriloDatabase::execute(QString sql, std::vector<SqlValue> args) {
    return run(
        [sql = std::move(sql), args = std::move(args)](SqlSession &s) { return s.execute(sql, args); });
}

QCoro::Task<std::vector<SqlRow>> TavriloDatabase::query(QString sql, std::vector<SqlValue> args) {
    return run([sql = std::move(sql), args = std::move(args)](SqlSession &s) { return s.query(sql, args); });
}

QCoro::Task<> TavriloDatabase::close() { return closeCore(m_core); }

SchemaUpgradeNotice &TavriloDatabase::upgradeNotice() { return m_core->upgradeNotice; }

void SchemaUpgradeNotice::setRunning(bool running) {
    if (m_running == running) return;
    m_running = running;
    emit runningChanged();
}

QCoro::Task<> TavriloDatabase::perform(std::shared_ptr<Core> core, std::function<void(SqlSession &)> job,
                                       bool inTransaction) {
    if (core->closeRequested) throw DatabaseClosed();
    auto opening = ready(core);
    co_await opening;
    Core *c = core.get();
    // Awaited by name: GCC 12 destroys temporaries of a co_await expression twice.
    WorkerCall call(c->worker, [c, &job, inTransaction] {
        if (!c->connection) throw DatabaseClosed();
        SqlSession session(*c->connection);
        if (inTransaction)
            c->connection->transaction([&] { job(session); });
        else
            job(session);
    });
    try {
        co_await call;
    } catch (const SqlError &failure) {
        // Damage deep in the file shows only when a query reaches it.
        throwInTillWords(failure, c->folder);
        throw;
    }
}

QCoro::Task<> TavriloDatabase::ready(std::shared_ptr<Core> core) {
    if (core->state == Core::State::NotOpened) {
        // The opening runs on its own; whoever started it waits in line like everyone after it, so
        // the jobs that waited reach the worker in the order they were asked for.
        auto opening = open(core);
    }
    co_await core->opened;
}

QCoro::Task<> TavriloDatabase::open(std::shared_ptr<Core> core) {
    core->state = Core::State::Opening;
    try {
        if (core->folder.isEmpty()) core->folder = directory();
        const QString folder = core->folder;
        Core *c = core.get();
        // Read before anything waits on the disk: a till that has its key needs the store no further,
        // so an opening still finishes when the store goes with its registry meanwhile.
        auto reading = storedKey(core);
        const OptionalText stored = co_await reading;
        bool fileExists = false;
        WorkerCall preparing(c->worker, [folder, &fileExists] { fileExists = prepareFolder(folder); });
        co_await preparing;
        QString key;
        if (stored && !stored->isEmpty()) {
            key = *stored;
        } else {
            // A new key would never open the file that is there.
            if (fileExists) throw DatabaseKeyMissing();
            auto making = madeKey(core);
            key = co_await making;
        }
        if (!wellFormedKey(key)) throw DatabaseKeyDamaged();
        WorkerCall call(c->worker,
                        [c, folder, key] { c->connection = openFile(folder, key, c->upgradeNotice); });
        try {
            co_await call;
        } catch (const SqlError &failure) {
            throwInTillWords(failure, folder);
            throw;
        }
        core->state = Core::State::Open;
        core->opened.resolve();
    } catch (...) {
        core->state = Core::State::Failed;
        core->opened.fail(std::current_exception());
    }
}

QCoro::Task<OptionalText> TavriloDatabase::storedKey(std::shared_ptr<Core> core) {
    if (!core->store) throw DatabaseClosed();
    OptionalText stored;
    bool unreadable = false;
    bool damaged = false;
    try {
        auto reading = core->store->databaseKeyOrFailure();
        stored = co_await reading;
    } catch (const SecretsFileDamaged &failure) {
        qCWarning(lcDatabase) << "the key could not be read from the secure store:" << failure.what();
        damaged = true;
    } catch (const std::exception &failure) {
        qCWarning(lcDatabase) << "the key could not be read from the secure store:" << failure.what();
        unreadable = true;
    }
    // Read as "no key", a store that did not answer would have a new key replace the one the file
    // was made with, and the file could never be opened again.
    if (damaged) throw DatabaseKeyUnreadable(DatabaseKeyUnreadable::DamagedFile{});
    if (unreadable) throw DatabaseKeyUnreadable(core->store ? core->store->place() : SecretPlace::unknown);
    co_return stored;
}

QCoro::Task<QString> TavriloDatabase::madeKey(std::shared_ptr<Core> core) {
    // The object went away while the store or the disk answered: make no key for nobody.
    if (!core->store) throw DatabaseClosed();
    const QString made = newKey();
    auto saving = core->store->setDatabaseKey(made);
    co_await saving;
    co_return made;
}

QCoro::Task<> TavriloDatabase::closeCore(std::shared_ptr<Core> given) {
    // A parameter lives as long as the frame, and the frame outlasts the resumption of whoever
    // awaits the close: a caller that lets the object go right after would find the core still
    // held, by this frame, for as long as it went on. A local goes before that resumption.
    const std::shared_ptr<Core> core = std::move(given);
    core->closeRequested = true;
    // A never-opened object has no opening to wait for, the second time either.
    if (core->state == Core::State::Closed) co_return;
    if (core->state == Core::State::NotOpened) {
        core->state = Core::State::Closed;
        co_return;
    }
    try {
        co_await core->opened;
    } catch (...) {
        co_return; // a failed opening left nothing open
    }
    // Queued after every job already posted; a second close simply finds nothing left to close.
    Core *c = core.get();
    WorkerCall call(c->worker, [c] { c->connection.reset(); });
    co_await call;
    core->state = Core::State::Closed;
}

// ---- Device wipe --------------------------------------------------------------------------------

namespace {

struct WipePass {
    bool clean = true;
    std::exception_ptr error;
};

WipePass wipePass(const QString &folder, const std::function<bool(const QString &)> &remove) {
    WipePass result;
    try {
        // The companions first: a log left beside a file that is gone would be replayed into the
        // next database made here.
        for (const char *ending : {"-wal", "-shm", "-journal", ""}) {
            const QString path = QDir(folder).filePath(QString::fromLatin1(TavriloDatabase::fileName) +
                                                       QLatin1StringView(ending));
            if (!QFileInfo::exists(path)) continue;
            if (!remove(path)) {
                result.clean = false;
                return result;
            }
        }
    } catch (...) {
        result.error = std::current_exception();
    }
    return result;
}

QCoro::Task<> sleepBetweenPasses(std::chrono::milliseconds pause) {
    auto sleeping = QCoro::sleepFor(pause);
    co_await sleeping;
}

} // namespace

QCoro::Task<bool> TavriloDatabase::deleteDeviceDatabase(WipeOptions options) {
    const QString folder = options.folder.isEmpty() ? directory() : options.folder;
    const auto remove =
        options.remove
            ? options.remove
            : std::function<bool(const QString &)>([](const QString &path) { return QFile::remove(path); });
    const auto wait = options.wait ? options.wait : std::function(sleepBetweenPasses);
    constexpr int passes = 15;
    for (int pass = 1; pass <= passes; ++pass) {
        // File-system calls stay off the UI thread.
        auto running = QtConcurrent::run([folder, remove] { return wipePass(folder, remove); });
        const WipePass done = co_await running;
        if (done.error) std::rethrow_exception(done.error);
        if (done.clean) co_return true;
        auto pausing = wait(200ms);
        co_await pausing;
    }
    co_return false;
}
