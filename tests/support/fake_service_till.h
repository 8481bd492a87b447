#pragma once

// A till on the fake service for tests that need the whole registry: the secure store in memory,
// a device clock the test moves (starting at real time, so the Date of the fake's answers does
// not run the trusted clock past it), the database in the registry's own folder and the service
// client pointed at the fake. The till starts unpaired; `pair` gives it a terminal record.

#include "core/device_clock.h"
#include "core/secure_store.h"
#include "core/tavrilo_api.h"
#include "data/db/offline_store.h"
#include "domain/terminal_notifier.h"
#include "support/await_task.h"
#include "support/fake_service.h"
#include "support/in_memory_secret_backend.h"
#include "support/manual_clock.h"
#include "support/test_registry.h"

#include <QDateTime>
#include <QTemporaryDir>

#include <nlohmann/json.hpp>

#include <memory>
#include <optional>

// What a till keeps across a restart: its secure store and the folder of its database. A till
// made over it after an earlier one has gone is that till started again.
struct KeptTill {
    std::shared_ptr<InMemorySecrets> secrets = std::make_shared<InMemorySecrets>();
    QTemporaryDir folder;
};

struct FakeServiceTill {
    FakeService service;
    std::shared_ptr<InMemorySecrets> secrets;
    TestRegistry registry;
    ManualClock *clock = nullptr;
    // Closed at the end, unless the test closed it itself and set this to null.
    TavriloDatabase *database = nullptr;

    // On files of its own, or on those `kept` holds.
    explicit FakeServiceTill(KeptTill *kept = nullptr)
        : secrets(kept ? kept->secrets : std::make_shared<InMemorySecrets>()) {
        registry->put(secretBackendProvider,
                      std::unique_ptr<SecretBackend>(std::make_unique<InMemorySecretBackend>(secrets)));
        auto manual =
            std::make_unique<ManualClock>(UtcTime::fromMilliseconds(QDateTime::currentMSecsSinceEpoch()));
        clock = manual.get();
        registry->put<DeviceClock>(deviceClockProvider, std::move(manual));
        database = &registry->put(databaseProvider, std::make_unique<TavriloDatabase>(
                                                        registry->read(secureStoreProvider),
                                                        kept ? kept->folder.path() : registry.tempPath()));
        if (!registry->read(apiProvider).setBaseUrl(service.baseUrl()))
            qFatal("the fake service's address was refused");
    }
    ~FakeServiceTill() {
        if (database) awaitTask(database->close());
    }
    FakeServiceTill(const FakeServiceTill &) = delete;
    FakeServiceTill &operator=(const FakeServiceTill &) = delete;

    // Keeps this terminal record as the till's own and publishes it (none forgets it).
    void pair(const std::optional<nlohmann::ordered_json> &terminal) {
        awaitTask(registry->read(secureStoreProvider)
                      .setTerminal(terminal ? std::optional(QString::fromStdString(terminal->dump()))
                                            : std::nullopt));
        awaitTask(registry->read(terminalProvider).loadCached());
    }

    OfflineStore &store() { return registry->read(offlineStoreProvider); }
};
