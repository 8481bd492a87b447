/*
 * Runs one outbox pass on objects it builds itself. The session token is checked before the
 * database is opened; then the pass loads the clock, recovers interrupted rows and runs the sync,
 * and the database is closed whatever the outcome.
 */
#include "features/outbox/background_drain.h"

#include "core/device_clock.h"
#include "core/secret_backend.h"
#include "core/secure_store.h"
#include "core/tavrilo_api.h"
#include "core/trusted_clock.h"
#include "data/db/offline_store.h"
#include "data/db/tavrilo_database.h"
#include "features/outbox/sync_service.h"

#include <exception>
#include <memory>

namespace {

QCoro::Task<bool> passOn(TavriloDatabase &database, SecureStore &store, const DeviceClock &device) {
    TrustedClock clock(store, device);
    auto loadingClock = clock.load();
    co_await loadingClock;
    auto readingUrl = store.baseUrl();
    const std::optional<QString> baseUrl = co_await readingUrl;
    TavriloApi api(store, baseUrl);
    // The callback holds the clock by reference, which works because the clock is declared before
    // the client and so is destroyed after it.
    api.setOnServerTime([&clock](UtcTime time) { auto saving = clock.sawServerTime(time); });

    // Every company's rows: this pass knows no terminal to scope to.
    OfflineStore offline(database, device);
    // Interrupted rows are recovered before the sync service starts its run.
    auto recovering = offline.recoverInterrupted();
    co_await recovering;
    SyncService sync(api, offline, device);
    auto passing = sync.run();
    const SyncReport report = co_await passing;
    // A report that carries a reason means the pass stopped early, so the answer is false.
    co_return !report.reason.has_value();
}

} // namespace

QCoro::Task<bool> drainOutbox(DrainGround ground) {
    std::unique_ptr<SecretBackend> ownSecrets;
    if (!ground.secrets) ownSecrets = makePlatformSecretBackend();
    SecureStore store(ground.secrets ? *ground.secrets : *ownSecrets);
    auto readingToken = store.sessionToken();
    const std::optional<QString> token = co_await readingToken;
    if (!token) co_return true;

    SystemDeviceClock systemClock;
    const DeviceClock &device = ground.clock ? *ground.clock : systemClock;
    TavriloDatabase database(store, ground.databaseFolder);
    std::exception_ptr error;
    bool done = false;
    try {
        auto passing = passOn(database, store, device);
        done = co_await passing;
    } catch (...) {
        // A handler cannot contain co_await, so the error is kept here and rethrown once the
        // database has been closed.
        error = std::current_exception();
    }
    auto closing = database.close();
    co_await closing;
    if (error) std::rethrow_exception(error);
    co_return done;
}
