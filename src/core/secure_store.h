#pragma once

// The till's device secrets and small settings, in front of the platform's secure store: a cache
// (a key is read from the store at most once while its value is known) and a queue that runs
// every store operation strictly one after the other. Other code reaches values only through the
// named accessors, never by key. No value ever reaches a log, an error text or the screen.

#include "core/registry.h"
#include "core/secret_backend.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

using OptionalText = std::optional<QString>;

class SecureStore {
public:
    // `backend` must outlive this object (not its operations): operations still waiting in the
    // queue when the store is destroyed end without touching the backend.
    explicit SecureStore(SecretBackend &backend);
    ~SecureStore();
    SecureStore(const SecureStore &) = delete;
    SecureStore &operator=(const SecureStore &) = delete;

    // Where its backend keeps the secrets, so a failure can name what failed.
    SecretPlace place() const;

    QCoro::Task<OptionalText> baseUrl();
    QCoro::Task<> setBaseUrl(OptionalText value);
    QCoro::Task<OptionalText> sessionToken();
    QCoro::Task<> setSessionToken(OptionalText value);
    QCoro::Task<OptionalText> session();
    QCoro::Task<> setSession(OptionalText value);
    QCoro::Task<OptionalText> pinEmail();
    QCoro::Task<> setPinEmail(OptionalText value);
    QCoro::Task<OptionalText> lastServerAt();
    QCoro::Task<> setLastServerAt(OptionalText value);
    QCoro::Task<OptionalText> databaseKey();
    // The same, for the database's opening, which must never take a store it could not read for
    // one without a key: none only when the store answered that it holds none; a failed read is
    // thrown to the caller as it came, and nothing is rewritten.
    QCoro::Task<OptionalText> databaseKeyOrFailure();
    QCoro::Task<> setDatabaseKey(OptionalText value);
    QCoro::Task<OptionalText> deviceKind();
    QCoro::Task<> setDeviceKind(OptionalText value);
    QCoro::Task<OptionalText> localPrinters();
    QCoro::Task<> setLocalPrinters(OptionalText value);
    QCoro::Task<OptionalText> terminal();
    QCoro::Task<> setTerminal(OptionalText value);
    QCoro::Task<OptionalText> deviceToken();
    QCoro::Task<> setDeviceToken(OptionalText value);
    QCoro::Task<OptionalText> claimSecret();
    QCoro::Task<> setClaimSecret(OptionalText value);
    QCoro::Task<OptionalText> serial();
    QCoro::Task<> setSerial(OptionalText value);
    QCoro::Task<OptionalText> serialSource();
    QCoro::Task<> setSerialSource(OptionalText value);

    // Removes "tavrilo.auth.token", then "tavrilo.auth.session".
    QCoro::Task<> clearSession();
    // Forgets every cached value and deletes every key of the store.
    QCoro::Task<> wipe();

private:
    struct Shared;
    // What a read does when the store fails: answer none after rewriting the store from memory
    // (what the named readers do), or throw the failure.
    enum class OnFailure { answerNone, report };
    QCoro::Task<OptionalText> read(QString key, OnFailure onFailure = OnFailure::answerNone);
    QCoro::Task<> write(QString key, OptionalText value);
    // Held by queued operations too, so work in flight outlives a store taken down with its registry.
    std::shared_ptr<Shared> m_shared;
};

// The platform store behind the app's SecureStore; tests put an in-memory one here.
inline const Provider<SecretBackend> secretBackendProvider{
    "secretBackend", [](Registry &) { return makePlatformSecretBackend(); }};

inline const Provider<SecureStore> secureStoreProvider{
    "secureStore", [](Registry &r) { return std::make_unique<SecureStore>(r.read(secretBackendProvider)); }};
