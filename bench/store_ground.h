#pragma once

// The till's database and query layer over a fresh file in a folder of their own, with a secret
// store that answers at once: the ground of the benchmarks that store sales. The file is opened
// before anything is measured and closed when the ground goes.

#include "counting_secret_backend.h"
#include "data/db/offline_store.h"
#include "support/await_task.h"

#include <QTemporaryDir>

struct StoreGround {
    QTemporaryDir dir;
    CountingBackend backend;
    SecureStore secure{backend};
    TavriloDatabase db{secure, dir.path()};
    SystemDeviceClock clock;
    OfflineStore store{db, clock};

    StoreGround() { awaitTask(db.count<OutboxOrdersTable>()); }
    ~StoreGround() { awaitTask(db.close()); }
    StoreGround(const StoreGround &) = delete;
    StoreGround &operator=(const StoreGround &) = delete;
};
