#pragma once

// A till's registry for the sign-in screens: an in-memory secret store, a database in a temporary
// folder, offline credentials with cheap Argon2 and their own guess limiter, and the service
// client on a fake service. The screens' controllers read it as the current registry.

#include "auth/ana_user.h"
#include "core/app_state.h"
#include "core/secure_store.h"
#include "core/tavrilo_api.h"
#include "data/db/offline_store.h"
#include "data/db/tavrilo_database.h"
#include "features/auth/auth_service.h"
#include "features/auth/offline_credentials.h"
#include "support/await_task.h"
#include "support/fake_service.h"
#include "support/in_memory_secret_backend.h"
#include "support/test_registry.h"

#include <QString>
#include <QTest>
#include <QWindow>

#include <nlohmann/json.hpp>

#include <memory>
#include <optional>

namespace sign_in_ground {
// Types `text` key by key into the window's focused item (Qt Test has keyClicks for widgets only).
inline void typeInto(QWindow *window, const QString &text) {
    for (const QChar c : text)
        QTest::keyClick(window, c.toLatin1());
}

inline const QString pinEmailKey = QStringLiteral("tavrilo.auth.pin_email");
} // namespace sign_in_ground

struct SignInGround {
    FakeService service;
    std::shared_ptr<InMemorySecrets> secrets = std::make_shared<InMemorySecrets>();
    TestRegistry registry;
    TavriloDatabase *database = nullptr;
    OfflineCredentials *credentials = nullptr;

    explicit SignInGround(std::optional<QString> pinEmail = std::nullopt) {
        if (pinEmail) secrets->values[sign_in_ground::pinEmailKey] = *pinEmail;
        registry->put<SecretBackend>(secretBackendProvider, std::make_unique<InMemorySecretBackend>(secrets));
        database = &registry->put(
            databaseProvider,
            std::make_unique<TavriloDatabase>(registry->read(secureStoreProvider), registry.tempPath()));
        credentials = &registry->put(offlineCredentialsProvider,
                                     std::make_unique<OfflineCredentials>(
                                         registry->read(offlineStoreProvider), nullptr,
                                         registry->read(deviceClockProvider), Argon2Params{64, 1, 1}));
        // The round trips tests make to let earlier requests arrive first.
        service.on("GET", QStringLiteral("health")).reply(200);
        if (!api().setBaseUrl(service.baseUrl())) qFatal("the fake service's address was refused");
    }
    ~SignInGround() { awaitTask(database->close()); }
    SignInGround(const SignInGround &) = delete;
    SignInGround &operator=(const SignInGround &) = delete;

    TavriloApi &api() { return registry->read(apiProvider); }
    AuthService &auth() { return registry->read(authServiceProvider); }

    std::optional<QString> stored(const QString &key) const {
        const auto found = secrets->values.find(key);
        return found == secrets->values.end() ? std::nullopt : std::optional(found->second);
    }

    // Ana signed in online once with a password and once with her PIN: the till remembers both.
    void rememberAna(const QString &password, const QString &pin) {
        awaitTask(credentials->rememberSignIn(12, QStringLiteral("ana@shop.test"), QStringLiteral("Ana"),
                                              QStringLiteral("cashier"), 3, password));
        awaitTask(credentials->rememberPin(QStringLiteral("ana@shop.test"), pin));
    }

    // An answer of "auth/login" or "auth/pin" that signs Ana in.
    static nlohmann::ordered_json signedIn() { return {{"token", "tok-ana"}, {"user", anaUser}}; }
};
