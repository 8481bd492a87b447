#pragma once

// Signs staff in and out. Online it signs in against the service with an e-mail and a password or
// PIN and keeps the bearer token and the session in the secure store, leaving the secret's hash in
// the offline credentials; when the service cannot be reached at all it signs in against those
// instead and marks the session offline. It holds no session in memory: the secure store is the
// record, and the boot screen publishes the current session to the registry.

#include "core/api_failure.h"
#include "core/latest_answer.h"
#include "core/registry.h"
#include "core/secure_store.h"
#include "core/service_lifetime.h"
#include "core/tavrilo_api.h"
#include "data/db/offline_store.h"
#include "features/auth/offline_credentials.h"
#include "features/auth/session.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>

class AuthService {
public:
    AuthService(TavriloApi &api, SecureStore &store, OfflineCredentials &credentials,
                OfflineStore &offlineStore);

    // Throws ApiFailure; falls back to the remembered credentials only when no answer came.
    QCoro::Task<Session> signIn(QString email, QString password);
    QCoro::Task<Session> signInWithPin(QString email, QString pin);
    // The session the service now reports for the stored token, or none (also when the answer came
    // after the stored sign-in had changed).
    QCoro::Task<std::optional<Session>> refresh();
    // The stored session when it may still be used.
    QCoro::Task<std::optional<Session>> restore();
    QCoro::Task<> signOut();
    // The shop's limit for offline sign-in, from the stored menu bundle.
    QCoro::Task<std::int64_t> offlineDays();

private:
    enum class Secret { password, pin };
    QCoro::Task<Session> signInOnline(Secret kind, QString email, QString secret);
    QCoro::Task<Session> signInOffline(Secret kind, QString email, QString secret, ApiFailure cause);
    QCoro::Task<std::optional<Session>> stillOpen(Session session);
    QCoro::Task<std::optional<Session>> storedSession();
    // The stored token is still the one `token` was and nobody signed in or out since `signIns`.
    QCoro::Task<bool> unchangedSince(std::optional<QString> token, LatestAnswer::Ticket signIns);
    QCoro::Task<> storeSession(Session session);
    static Session sessionFrom(const nlohmann::ordered_json &user);
    static QString roleLabel(const QString &role);

    TavriloApi &m_api;
    SecureStore &m_store;
    OfflineCredentials &m_credentials;
    OfflineStore &m_offlineStore;
    // Moves on at every sign-in and sign-out, so a refresh answered late knows it has been overtaken.
    LatestAnswer m_signIns;
    ServiceLifetime m_lifetime{"the auth service"};
};

inline const Provider<AuthService> authServiceProvider{
    "authService", [](Registry &r) {
        return std::make_unique<AuthService>(r.read(apiProvider), r.read(secureStoreProvider),
                                             r.read(offlineCredentialsProvider),
                                             r.read(offlineStoreProvider));
    }};
