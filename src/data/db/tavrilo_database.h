#pragma once

// The till's encrypted local database: the file "tavrilo.db" in the application data folder,
// encrypted with SQLCipher under a passphrase kept in the secure store, with the fifteen tables of
// the schema. Everything that must survive while the service is out of reach lives here. The file
// is the owner's alone (0600, in a folder closed to others).
//
// A key is made only while no "tavrilo.db" exists. Failures a cashier meets (the key cannot be
// read or is missing, the file is damaged, the folder takes no writes) come as the till's own
// types (TillFailure), whose sentence is the one to show; the engine's own words go to the log.
//
// All work runs on the database's own worker thread, one job at a time and in order; callers
// co_await results on their own thread. The first job opens the file (key, probe, schema version);
// a failed opening is final for the object, and a closed object fails every later query.
//
//     const Select query{.where = equals(&OutboxOrder::status, u"pending"_s),
//                        .orderBy = {ascending(&OutboxOrder::rungAt)}, .limit = 1};
//     auto reading = db.select<OutboxOrdersTable>(query);
//     const std::vector<OutboxOrder> next = co_await reading;
//     auto saving = db.transaction([=](SqlSession &s) { s.remove<...>(...); s.insert(...); });
//     co_await saving;
//
// Start a job, then co_await it by name: GCC 12 destroys the temporaries of a co_await expression
// twice, and a job's lambda or a companion written inside one would be among them.

#include "core/failure_sentence.h"
#include "core/folder_not_writable.h"
#include "core/registry.h"
#include "core/secure_store.h"
#include "data/db/schema.h"
#include "data/db/sql_session.h"

#include <qcoro/qcorotask.h>

#include <QObject>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <type_traits>
#include <vector>

// Thrown by every query on a database object that has been closed.
class DatabaseClosed : public std::runtime_error {
public:
    DatabaseClosed()
        : std::runtime_error("The database has been closed; a closed database cannot be opened again.") {}
};

// The passphrase in the secure store is not 64 lower-case hexadecimal digits. The file is not
// touched: a new key would orphan it.
class DatabaseKeyDamaged : public TillFailure {
public:
    DatabaseKeyDamaged()
        : TillFailure(QStringLiteral(
              "The key of this till's data in the secure store is damaged, so the data cannot be "
              "opened.")) {}
};

// The secure store could not be read for the key (a locked keyring, a dismissed unlock prompt, an
// unreadable secrets file); the sentence names the store's place when it is known. Nothing was
// made or written: a new key would orphan the file.
class DatabaseKeyUnreadable : public TillFailure {
public:
    explicit DatabaseKeyUnreadable(SecretPlace place = SecretPlace::unknown)
        : TillFailure(sentenceFor(place)) {}

    // The secrets file is there but damaged: no permission is at fault, and a copy is kept.
    struct DamagedFile {};
    explicit DatabaseKeyUnreadable(DamagedFile)
        : TillFailure(QStringLiteral("Tavrilo cannot read its secrets file on this computer: the file is "
                                     "damaged, so this till's data "
                                     "was not opened. A copy of the file was kept beside it as it was, so "
                                     "support can recover the key "
                                     "from it. Nothing was changed. Call support.")) {}

private:
    static QString sentenceFor(SecretPlace place) {
        switch (place) {
        case SecretPlace::keyring:
            return QStringLiteral("Tavrilo could not read the key to this till's data from this computer's "
                                  "keyring, so the data was not opened. Nothing was changed. If the "
                                  "keyring is locked, unlock it, then try again.");
        case SecretPlace::file:
            return QStringLiteral("Tavrilo could not read the key to this till's data from its secrets "
                                  "file on this computer, so the data was not opened. Nothing was "
                                  "changed. Check that this user can read that file, then try again.");
        case SecretPlace::unknown:
            break;
        }
        return QStringLiteral("Tavrilo could not read the key to this till's data from this computer's "
                              "secure store, so the data was not opened. Nothing was changed. If the "
                              "keyring is locked, unlock it, then try again.");
    }
};

// The secure store holds no key while "tavrilo.db" is there. No key is made: the file could never
// be opened with a new one.
class DatabaseKeyMissing : public TillFailure {
public:
    DatabaseKeyMissing()
        : TillFailure(
              QStringLiteral("The key to this till's data is missing from this computer's secure store, "
                             "so the data cannot be opened. Nothing was deleted. Call support.")) {}
};

// The engine finds "tavrilo.db" damaged or not a database under this key. The file is left as it is.
class DatabaseDamaged : public TillFailure {
public:
    DatabaseDamaged()
        : TillFailure(
              QStringLiteral("This till's data on this computer is damaged and cannot be read. Nothing "
                             "was deleted. Call support.")) {}
};

// Whether the opening is bringing a file of an older version up to this build's: a till that has
// kept years of sales takes a while at its first start after an update, and says so. It lives on
// the thread its database object was made on, and hears of the upgrade once the worker has begun
// it and again once it has ended, done or failed.
class SchemaUpgradeNotice : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    bool running() const { return m_running; }
    // Called by the database as it hears from its worker.
    void setRunning(bool running);

signals:
    void runningChanged();

private:
    bool m_running = false;
};

// How the device wipe reaches the files; tests replace the remover and the wait.
struct WipeOptions {
    // The application data folder when empty.
    QString folder{};
    // Deletes one file; false is a file-system error (the pass is retried), an exception any other error.
    std::function<bool(const QString &path)> remove{};
    // The pause between passes.
    std::function<QCoro::Task<>(std::chrono::milliseconds)> wait{};
};

class TavriloDatabase {
public:
    static constexpr const char *fileName = "tavrilo.db";

    // A database over "tavrilo.db" in `folder` (the application data folder when empty), its key in
    // `store`. Nothing is read or opened until the first query. The store must outlive the object.
    explicit TavriloDatabase(SecureStore &store, QString folder = {});
    // Starts `close` when nobody has; the work in flight keeps what it needs.
    ~TavriloDatabase();
    TavriloDatabase(const TavriloDatabase &) = delete;
    TavriloDatabase &operator=(const TavriloDatabase &) = delete;

    // One job on the worker: `job(SqlSession &)` runs there and its result comes back.
    template <class F> auto run(F job) -> QCoro::Task<std::invoke_result_t<F &, SqlSession &>> {
        return runOn(m_core, std::move(job), false);
    }
    // One job inside one transaction: all its statements or none.
    template <class F> auto transaction(F job) -> QCoro::Task<std::invoke_result_t<F &, SqlSession &>> {
        return runOn(m_core, std::move(job), true);
    }

    // Single statements, each one job (see SqlSession for what they do).
    template <TableDescription Table>
    QCoro::Task<std::vector<typename Table::Record>> select(Select query = {}) {
        return run([query = std::move(query)](SqlSession &s) { return s.select<Table>(query); });
    }
    template <TableDescription Table> QCoro::Task<typename Table::Record> single(Select query = {}) {
        return run([query = std::move(query)](SqlSession &s) { return s.single<Table>(query); });
    }
    template <TableDescription Table>
    QCoro::Task<std::optional<typename Table::Record>> singleOrNone(Select query = {}) {
        return run([query = std::move(query)](SqlSession &s) { return s.singleOrNone<Table>(query); });
    }
    template <TableDescription Table> QCoro::Task<std::int64_t> count(Condition where = Condition::always()) {
        return run([where = std::move(where)](SqlSession &s) { return s.count<Table>(where); });
    }
    template <TableCompanion C> QCoro::Task<std::int64_t> insert(C companion) {
        return run([c = std::move(companion)](SqlSession &s) { return s.insert(c); });
    }
    template <TableCompanion C> QCoro::Task<std::optional<std::int64_t>> insertOrIgnore(C companion) {
        return run([c = std::move(companion)](SqlSession &s) { return s.insertOrIgnore(c); });
    }
    template <TableCompanion C> QCoro::Task<> insertOrUpdate(C companion) {
        return run([c = std::move(companion)](SqlSession &s) { s.insertOrUpdate(c); });
    }
    template <TableCompanion C> QCoro::Task<int> update(Condition where, C companion) {
        return run(
            [w = std::move(where), c = std::move(companion)](SqlSession &s) { return s.update(w, c); });
    }
    template <TableDescription Table> QCoro::Task<int> remove(Condition where) {
        return run([w = std::move(where)](SqlSession &s) { return s.remove<Table>(w); });
    }
    QCoro::Task<int> execute(QString sql, std::vector<SqlValue> args = {});
    QCoro::Task<std::vector<SqlRow>> query(QString sql, std::vector<SqlValue> args = {});

    // Follows the opening's upgrade of an older file, if it has one to make.
    SchemaUpgradeNotice &upgradeNotice();

    // Ends the connection after the jobs already queued. An object never opened closes without
    // touching the file; one whose opening is under way closes once it has finished.
    QCoro::Task<> close();

    // Deletes "tavrilo.db" and its "-wal", "-shm" and "-journal" companions; true when they are gone,
    // false after 15 passes that each met a file-system error (200 ms apart). Every database object
    // over the file must have been closed first.
    static QCoro::Task<bool> deleteDeviceDatabase(WipeOptions options = {});

    // Database objects whose work has not ended: alive, or gone with a job or a close still running.
    static int objectsInFlight();

private:
    struct Core;

    // The application data folder.
    static QString directory();

    template <class F>
    static auto runOn(std::shared_ptr<Core> core, F job, bool inTransaction)
        -> QCoro::Task<std::invoke_result_t<F &, SqlSession &>> {
        using Result = std::invoke_result_t<F &, SqlSession &>;
        // Awaited by name: GCC 12 destroys temporaries of a co_await expression twice.
        if constexpr (std::is_void_v<Result>) {
            auto performing = perform(
                std::move(core), [&job](SqlSession &s) { job(s); }, inTransaction);
            co_await performing;
        } else {
            std::optional<Result> result;
            auto performing = perform(
                std::move(core), [&](SqlSession &s) { result.emplace(job(s)); }, inTransaction);
            co_await performing;
            co_return std::move(*result);
        }
    }
    static QCoro::Task<> perform(std::shared_ptr<Core> core, std::function<void(SqlSession &)> job,
                                 bool inTransaction);
    static QCoro::Task<> ready(std::shared_ptr<Core> core);
    static QCoro::Task<> open(std::shared_ptr<Core> core);
    // The key the secure store holds (none when it holds none); a store that could not be read
    // fails with DatabaseKeyUnreadable.
    static QCoro::Task<OptionalText> storedKey(std::shared_ptr<Core> core);
    // A new key, stored before any file is made with it.
    static QCoro::Task<QString> madeKey(std::shared_ptr<Core> core);
    static QCoro::Task<> closeCore(std::shared_ptr<Core> core);

    // Shared with every job in flight, so work outlives an object torn down with its registry.
    std::shared_ptr<Core> m_core;
};

// The registry's database; its dispose hook closes it when the registry is taken down.
inline const Provider<TavriloDatabase> databaseProvider{
    "database", [](Registry &r) {
        auto database = std::make_unique<TavriloDatabase>(r.read(secureStoreProvider));
        r.onDispose([db = database.get()] { auto closing = db->close(); });
        return database;
    }};
