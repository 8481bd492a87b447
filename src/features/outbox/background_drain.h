#pragma once

// One pass of the outbox outside the running application, as a platform's background-task
// scheduler would start it in a process of its own. This till's platform has no such scheduler
// (`NoBackgroundSync`), so nothing starts it here; it is kept whole so that a platform which has
// one only needs to register it.

#include <QString>

#include <qcoro/qcorotask.h>

class DeviceClock;
class SecretBackend;

// Where the pass finds the till's data: by default the device's own secure store, database folder
// and clock.
struct DrainGround {
    SecretBackend *secrets = nullptr;
    QString databaseFolder{};
    const DeviceClock *clock = nullptr;
};

// Sends what the outbox holds, with its own store, database, clock, client and sync service.
// Nothing goes without a signed-in session (true at once, the database untouched). True when the
// pass went to its end, false when it stopped early and the scheduler should try again. An error
// other than a service failure closes the database and reaches the caller.
QCoro::Task<bool> drainOutbox(DrainGround ground = {});
