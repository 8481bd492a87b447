#pragma once

// Ground for tests that run the till's own start through the registry: every generation gets the
// same in-memory secret store (kept across generations, as the platform's is) and a database in
// one temporary folder, closed when its generation goes. The fixture waits for those closings
// when it goes, so declare it before the registry or root it serves.
//
//     FakeService service;
//     TillGround ground;
//     AppRestart root(nullptr);
//     ground.follow(root);
//     ground.useService(service);
//
// `GroundedApp` is that, with the window the application shows in.

#include "core/app_restart.h"
#include "core/secure_store.h"
#include "data/db/tavrilo_database.h"
#include "support/fake_service.h"
#include "support/in_memory_secret_backend.h"
#include "support/patience.h"
#include "support/qml_harness.h"
#include "support/task_watch.h"

#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <memory>
#include <vector>

class TillGround {
public:
    TillGround() { QStandardPaths::setTestModeEnabled(true); }
    ~TillGround() {
        const bool closed = QTest::qWaitFor(
            [this] {
                return std::ranges::all_of(m_closings, [](const TaskWatch<> &c) { return c.isDone(); });
            },
            patient(10'000));
        if (!closed) qWarning("TillGround: a database did not close in 10 s");
    }
    TillGround(const TillGround &) = delete;
    TillGround &operator=(const TillGround &) = delete;

    InMemorySecrets &secrets() { return *m_secrets; }
    std::shared_ptr<InMemorySecrets> sharedSecrets() const { return m_secrets; }
    QString folder() const { return m_folder.path(); }

    // Puts the secret store and the database into a registry nothing has read them from yet.
    void prepare(Registry &registry) {
        registry.put<SecretBackend>(secretBackendProvider,
                                    std::make_unique<InMemorySecretBackend>(m_secrets));
        auto &database =
            registry.put(databaseProvider,
                         std::make_unique<TavriloDatabase>(registry.read(secureStoreProvider), folder()));
        registry.onDispose([this, db = &database] { m_closings.emplace_back(db->close()); });
    }

    // Prepares the root's current registry and every one it builds later.
    void follow(AppRestart &root) {
        prepare(root.registry());
        QObject::connect(&root, &AppRestart::registryReplaced, &root,
                         [this, &root] { prepare(root.registry()); });
    }

    // The service address the till finds stored: the fake's.
    void useService(const FakeService &service) {
        store(QStringLiteral("tavrilo.api.base_url"), service.baseUrl());
    }
    void store(const QString &key, const QString &value) { m_secrets->values.insert_or_assign(key, value); }

private:
    std::shared_ptr<InMemorySecrets> m_secrets = std::make_shared<InMemorySecrets>();
    QTemporaryDir m_folder;
    std::vector<TaskWatch<>> m_closings;
};

// The application as the entry point builds it, on test ground and the fake service: load
// "app/AppRoot.qml" into `h` to show it.
struct GroundedApp {
    FakeService service;
    TillGround ground;
    AppRestart root{nullptr};
    QmlHarness h;

    GroundedApp() {
        ground.follow(root);
        ground.useService(service);
        root.setWindow(&h.view());
    }
    bool load() { return h.load(QStringLiteral("app/AppRoot.qml")); }
};
