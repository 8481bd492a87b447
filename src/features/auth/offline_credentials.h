#pragma once

// Lets staff sign in on the till while the service cannot be reached. Every online sign-in leaves a
// salted Argon2id hash of the password (and, once used online, of the PIN) in the local database,
// with the time of the last online password sign-in; offline, a typed secret is checked against
// them within a limit of days that the caller gives. Manager approvals without the service use the
// same hashes. Rows are read and written only through the offline store.

#include "core/device_clock.h"
#include "core/registry.h"
#include "core/service_lifetime.h"
#include "core/trusted_clock.h"
#include "data/db/offline_store.h"
#include "features/auth/argon2_text.h"
#include "features/auth/guess_limiter.h"

#include <QByteArray>
#include <QString>

#include <qcoro/qcorotask.h>

#include <cstdint>
#include <optional>

// Exactly one of the two is set.
struct OfflineSignIn {
    std::optional<OfflineCredential> credential;
    // The sentence for the cashier when the check did not pass.
    std::optional<QString> message;
};

class OfflineCredentials {
public:
    static const Argon2Params defaultArgon2;

    // Without a trusted clock the device's time is used. Tests may give cheaper Argon2 parameters
    // and the clock that times the guess limiter's waits.
    OfflineCredentials(OfflineStore &store, const TrustedClock *trusted, const DeviceClock &device,
                       Argon2Params argon2 = defaultArgon2, GuessLimiter::Clock monotonic = {});

    // The hash text of `text` as typed; a fresh salt unless one is given. Derives on a worker.
    QCoro::Task<QString> hash(QString text, std::optional<QByteArray> salt = std::nullopt);
    // Recomputes with the current parameters and compares whole texts. A malformed text is false
    // and costs no derivation.
    QCoro::Task<bool> verify(QString typed, QString stored);

    QCoro::Task<OfflineSignIn> signIn(std::int64_t limitDays, QString email, QString password);
    QCoro::Task<OfflineSignIn> signInWithPin(std::int64_t limitDays, QString email, QString pin);
    // The row while its user may stay signed in offline; no secret is checked.
    QCoro::Task<std::optional<OfflineCredential>> stillSignedIn(std::int64_t limitDays, QString email);

    QCoro::Task<> rememberSignIn(std::int64_t userId, QString email, QString name, QString role,
                                 std::optional<std::int64_t> branchId, QString password);
    // Writes only when a row for the e-mail exists.
    QCoro::Task<> rememberPin(QString email, QString pin);

    // The first remembered manager inside the limit whose PIN hash matches and who may approve for
    // `branchId`: an owner, or a branch manager of that branch or of none.
    QCoro::Task<std::optional<OfflineCredential>> approve(std::int64_t limitDays, QString pin,
                                                          std::int64_t branchId);
    // After an online approval: the approver's PIN hash, kept so they can approve offline later.
    QCoro::Task<> rememberApproval(std::int64_t userId, QString name, QString pin);

    // The trusted clock's time, else the device's.
    UtcTime now() const;
    static QString normalise(const QString &email);
    static std::int64_t daysSinceOnline(const OfflineCredential &row, UtcTime now);

    GuessLimiter &guesses() { return m_guesses; }

private:
    enum class Secret { password, pin };
    QCoro::Task<OfflineSignIn> check(Secret kind, std::int64_t limitDays, QString email, QString typed);
    static QByteArray salt();

    OfflineStore &m_store;
    const TrustedClock *m_trusted;
    const DeviceClock &m_device;
    Argon2Params m_argon2;
    GuessLimiter m_guesses;
    ServiceLifetime m_lifetime{"the offline credentials"};
};

// The shop's limit in days for signing in and approving on the till, from the stored menu bundle.
QCoro::Task<std::int64_t> offlineLoginDays(OfflineStore &store);

inline const Provider<OfflineCredentials> offlineCredentialsProvider{
    "offlineCredentials", [](Registry &r) {
        return std::make_unique<OfflineCredentials>(
            r.read(offlineStoreProvider), &r.read(trustedClockProvider), r.read(deviceClockProvider));
    }};
