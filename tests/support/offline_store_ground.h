#pragma once

// An offline store over a fresh database file in a temporary folder, with a device clock the test
// sets. Rows the store has no query for are arranged and checked with the database itself.

#include "data/db/offline_store.h"
#include "support/await_task.h"
#include "support/in_memory_secret_backend.h"
#include "support/manual_clock.h"

#include <QTemporaryDir>

#include <chrono>

struct OfflineStoreGround {
    QTemporaryDir dir;
    InMemorySecretBackend backend;
    SecureStore secure{backend};
    TavriloDatabase db{secure, dir.path()};
    ManualClock clock;
    OfflineStore store{db, clock};

    OfflineStoreGround() = default;
    ~OfflineStoreGround() { awaitTask(db.close()); }
    OfflineStoreGround(const OfflineStoreGround &) = delete;
    OfflineStoreGround &operator=(const OfflineStoreGround &) = delete;

    // A whole minute after the clock's start: tests name times by minutes.
    UtcTime at(int minutes) const { return start + std::chrono::minutes(minutes); }

    // Every value of one column, in storage order.
    std::vector<SqlValue> column(const QString &table, const QString &name) {
        std::vector<SqlValue> out;
        for (const auto &row : awaitTask(db.query(
                 QStringLiteral("SELECT %1 FROM %2 ORDER BY rowid").arg(quoted(name), quoted(table)))))
            out.push_back(row.at(name));
        return out;
    }

    const UtcTime start = UtcTime::fromMilliseconds(1'700'000'000'000);
};

// One field of each row, in the order of the list.
template <class R, class F> QList<F> fieldOf(const std::vector<R> &rows, F R::*field) {
    QList<F> out;
    for (const auto &row : rows)
        out.append(row.*field);
    return out;
}

inline QStringList uuidsOf(const std::vector<LocalHold> &rows) {
    return fieldOf(rows, &LocalHold::clientUuid);
}

// Shorthand for the JSON values tests pass.
using Json = nlohmann::ordered_json;
