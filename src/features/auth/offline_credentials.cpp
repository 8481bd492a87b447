/*
 * Checks typed passwords and PINs against hashes kept in the offline store, and writes new hashes
 * for later checks. Both sign-ins go through one private check, which asks the guess limiter,
 * reads the row, applies the day limit and only then derives a hash on a worker thread; manager
 * approval runs the same derivation over the remembered managers. A method that touches members
 * after a suspension takes a lifetime token first and checks it once resumed, so a new co_await
 * needs its own check before the next member access.
 */
#include "features/auth/offline_credentials.h"

#include "features/auth/auth_json.h"

#include <QRandomGenerator>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

#include <exception>

namespace {
const QString noPasswordMessage =
    QStringLiteral("This till cannot sign you in without the internet. Ask a manager, or connect it.");
const QString noPinMessage =
    QStringLiteral("This till cannot check your PIN without the internet. Use your password.");
const QString wrongPasswordMessage = QStringLiteral("That password was not accepted.");
const QString wrongPinMessage = QStringLiteral("That PIN was not accepted.");

QString daysMessage(std::int64_t days) {
    return QStringLiteral("You have not signed in on this till for %1 days. Connect it to the internet once.")
        .arg(days);
}

// A derivation's outcome carried back from the worker; its failure is rethrown on the UI thread.
struct Derived {
    // Stays empty when the derivation threw.
    QString text;
    // Thrown again on the caller's thread.
    std::exception_ptr error;
};

// An absent hash and an empty one both count as none; rememberApproval stores an empty password
// hash for an approver who had no row.
bool hasText(const std::optional<QString> &text) { return text && !text->isEmpty(); }

// Starts a rewrite from the stored values, so rememberPin can replace the PIN hash alone and keep
// the password hash, role, branch and last online time.
OfflineCredentialsCompanion companionOf(const OfflineCredential &row) {
    OfflineCredentialsCompanion values;
    values.userId = row.userId;
    values.email = row.email;
    values.name = row.name;
    values.role = row.role;
    values.branchId = Value<std::int64_t>(row.branchId);
    values.passwordHash = row.passwordHash;
    values.pinHash = Value<QString>(row.pinHash);
    values.lastOnlineAt = row.lastOnlineAt;
    return values;
}
} // namespace

const Argon2Params OfflineCredentials::defaultArgon2{};

// The limiter's wall clock calls back into this object, so waits are dated by the same clock as
// the day limit. The callback holds `this`, which ties the limiter to this very instance.
OfflineCredentials::OfflineCredentials(OfflineStore &store, const TrustedClock *trusted,
                                       const DeviceClock &device, Argon2Params argon2,
                                       GuessLimiter::Clock monotonic)
    : m_store(store), m_trusted(trusted), m_device(device), m_argon2(argon2),
      m_guesses(
          store, [this] { return now(); }, std::move(monotonic)) {}

// The worker gets its own copies of the secret, salt and parameters and touches no member, so the
// derivation can finish even if this object goes meanwhile. The token is checked before the
// outcome is used, whether that is a text or a failure.
QCoro::Task<QString> OfflineCredentials::hash(QString text, std::optional<QByteArray> salt) {
    const auto alive = m_lifetime.token();
    auto deriving = QtConcurrent::run(
        [secret = text.toUtf8(), salt = salt.value_or(this->salt()), params = m_argon2]() mutable {
            Derived out;
            try {
                out.text = argon2HashText(secret, salt, params);
            } catch (...) {
                out.error = std::current_exception();
            }
            // Reached on failure too, because the catch above only stores the exception. It
            // overwrites the worker's UTF-8 copy, not the QString the caller typed into; the
            // lambda is mutable for this.
            secret.fill('\0');
            return out;
        });
    const Derived derived = co_await deriving;
    alive.check();
    if (derived.error) std::rethrow_exception(derived.error);
    co_return QString(derived.text);
}

// Derives with the salt taken out of the stored text, since a fresh salt would give a different
// text even for the right secret.
QCoro::Task<bool> OfflineCredentials::verify(QString typed, QString stored) {
    const std::optional<QByteArray> salt = argon2SaltToCheck(stored, m_argon2);
    if (!salt) co_return false;
    auto hashing = hash(typed, *salt);
    const QString computed = co_await hashing;
    co_return constantTimeEquals(computed, stored);
}

QCoro::Task<OfflineSignIn> OfflineCredentials::signIn(std::int64_t limitDays, QString email,
                                                      QString password) {
    auto checking = check(Secret::password, limitDays, email, password);
    co_return co_await checking;
}

QCoro::Task<OfflineSignIn> OfflineCredentials::signInWithPin(std::int64_t limitDays, QString email,
                                                             QString pin) {
    auto checking = check(Secret::pin, limitDays, email, pin);
    co_return co_await checking;
}

// Cheap refusals come before the costly derivation, and only a failed comparison counts as a miss:
// a missing row, a missing hash or a passed day limit leaves the count alone.
QCoro::Task<OfflineSignIn> OfflineCredentials::check(Secret kind, std::int64_t limitDays, QString email,
                                                     QString typed) {
    const auto alive = m_lifetime.token();
    auto limiting = m_guesses.refusal();
    if (std::optional<QString> wait = co_await limiting) co_return OfflineSignIn{std::nullopt, *wait};
    alive.check();
    const UtcTime at = now();
    auto reading = m_store.credentialFor(email);
    const std::optional<OfflineCredential> row = co_await reading;
    alive.check();

    const bool isPin = kind == Secret::pin;
    // No row and a row without this kind of hash end in the same message, so the answer does not
    // tell whether the e-mail is known here.
    const std::optional<QString> stored = !row    ? std::optional<QString>()
                                          : isPin ? row->pinHash
                                                  : std::optional(row->passwordHash);
    if (!hasText(stored)) co_return OfflineSignIn{std::nullopt, isPin ? noPinMessage : noPasswordMessage};
    // The day rule first: past the limit nothing typed matters, and no derivation is spent.
    if (const std::int64_t days = daysSinceOnline(*row, at); days >= limitDays)
        co_return OfflineSignIn{std::nullopt, daysMessage(days)};
    // Checked again: a lock may have started while the row was read.
    auto limitingAgain = m_guesses.refusal();
    if (std::optional<QString> wait = co_await limitingAgain) co_return OfflineSignIn{std::nullopt, *wait};
    alive.check();

    auto verifying = verify(typed, *stored);
    const bool matches = co_await verifying;
    alive.check();
    if (!matches) {
        // Awaited before answering, so the miss is already stored when the cashier reads the
        // message and a restart cannot drop it.
        auto counting = m_guesses.missed();
        co_await counting;
        co_return OfflineSignIn{std::nullopt, isPin ? wrongPinMessage : wrongPasswordMessage};
    }
    auto clearing = m_guesses.reset();
    co_await clearing;
    co_return OfflineSignIn{OfflineCredential(*row), std::nullopt};
}

// An empty password hash gives nothing, so a row made only by rememberApproval does not count as a
// signed-in user.
QCoro::Task<std::optional<OfflineCredential>> OfflineCredentials::stillSignedIn(std::int64_t limitDays,
                                                                                QString email) {
    const auto alive = m_lifetime.token();
    const UtcTime at = now();
    auto reading = m_store.credentialFor(email);
    const std::optional<OfflineCredential> row = co_await reading;
    alive.check();
    if (!row || row->passwordHash.isEmpty() || daysSinceOnline(*row, at) >= limitDays) co_return std::nullopt;
    co_return OfflineCredential(*row);
}

// The row is read after the slow derivation rather than before it, so a PIN hash stored in the
// meantime is still carried over.
QCoro::Task<> OfflineCredentials::rememberSignIn(std::int64_t userId, QString email, QString name,
                                                 QString role, std::optional<std::int64_t> branchId,
                                                 QString password) {
    const auto alive = m_lifetime.token();
    auto hashing = hash(password);
    const QString passwordHash = co_await hashing;
    alive.check();
    // The PIN hash carried over is this user's own: a row found by e-mail may belong to another
    // account (an address moved to a new user), and its PIN must not open this one.
    auto reading = m_store.credentialForUser(userId);
    const std::optional<OfflineCredential> previous = co_await reading;
    alive.check();

    OfflineCredentialsCompanion values;
    values.userId = userId;
    values.email = normalise(email);
    values.name = name;
    values.role = role;
    values.branchId = Value<std::int64_t>(branchId);
    values.passwordHash = passwordHash;
    values.pinHash = Value<QString>(previous ? previous->pinHash : std::nullopt);
    values.lastOnlineAt = StoredDateTime(now());
    auto writing = m_store.rememberUser(values);
    co_await writing;
    alive.check();
    // The service took the secret: a count of wrong guesses kept from before is over.
    auto settling = m_guesses.settle();
    co_await settling;
}

// Leaves the last online time as it was: a remembered PIN does not extend the days allowed
// offline.
QCoro::Task<> OfflineCredentials::rememberPin(QString email, QString pin) {
    const auto alive = m_lifetime.token();
    auto reading = m_store.credentialFor(email);
    const std::optional<OfflineCredential> row = co_await reading;
    alive.check();
    if (!row) co_return;
    auto hashing = hash(pin);
    const QString pinHash = co_await hashing;
    alive.check();
    OfflineCredentialsCompanion values = companionOf(*row);
    values.email = normalise(row->email);
    values.pinHash = pinHash;
    auto writing = m_store.rememberUser(values);
    co_await writing;
    alive.check();
    auto settling = m_guesses.settle();
    co_await settling;
}

// Role, branch and day limit are tested first because each remaining row costs a full derivation.
// For branch 3, a branch manager of branch 3 or of none is tried, one of branch 5 is skipped, and
// an owner is tried whatever the branch. If two managers share a PIN, the earlier row in the
// store's order wins. An empty result does not say which test failed.
QCoro::Task<std::optional<OfflineCredential>> OfflineCredentials::approve(std::int64_t limitDays, QString pin,
                                                                          std::int64_t branchId) {
    const auto alive = m_lifetime.token();
    const UtcTime at = now();
    auto reading = m_store.managers();
    // Held by this frame, so the loop's `row` reference stays valid while each verification is
    // awaited.
    const std::vector<OfflineCredential> managers = co_await reading;
    alive.check();
    for (const OfflineCredential &row : managers) {
        if (!hasText(row.pinHash)) continue;
        if (daysSinceOnline(row, at) >= limitDays) continue;
        const bool mayApprove =
            row.role == u"company_owner" ||
            (row.role == u"branch_manager" && (!row.branchId || *row.branchId == branchId));
        if (!mayApprove) continue;
        auto verifying = verify(pin, *row.pinHash);
        const bool matches = co_await verifying;
        alive.check();
        if (matches) co_return OfflineCredential(row);
    }
    co_return std::nullopt;
}

// An approver without a row gets a made-up one: user 42 is stored under "approver-42" with an
// empty password hash, which check and stillSignedIn both turn down. An existing row keeps its
// e-mail, role, branch and password hash.
QCoro::Task<> OfflineCredentials::rememberApproval(std::int64_t userId, QString name, QString pin) {
    const auto alive = m_lifetime.token();
    auto reading = m_store.credentialForUser(userId);
    const std::optional<OfflineCredential> row = co_await reading;
    alive.check();
    auto hashing = hash(pin);
    const QString pinHash = co_await hashing;
    alive.check();

    OfflineCredentialsCompanion values;
    values.userId = userId;
    values.email = normalise(row ? row->email : QStringLiteral("approver-%1").arg(userId));
    values.name = name;
    values.role = row ? row->role : QStringLiteral("branch_manager");
    values.branchId = Value<std::int64_t>(row ? row->branchId : std::nullopt);
    values.passwordHash = row ? row->passwordHash : QString();
    values.pinHash = pinHash;
    values.lastOnlineAt = StoredDateTime(now());
    auto writing = m_store.rememberUser(values);
    co_await writing;
    alive.check();
    auto settling = m_guesses.settle();
    co_await settling;
}

UtcTime OfflineCredentials::now() const { return m_trusted ? m_trusted->now() : m_device.now(); }

QString OfflineCredentials::normalise(const QString &email) { return email.trimmed().toLower(); }

// The divisor is one day in microseconds. With a limit of 7, a sign-in 6 days and 23 hours ago
// counts as 6 and passes; at exactly 7 days the callers' `>=` refuses it.
std::int64_t OfflineCredentials::daysSinceOnline(const OfflineCredential &row, UtcTime now) {
    // Integer division rounds toward zero, as the day count must.
    return (now - row.lastOnlineAt.instant()).count() / 86'400'000'000LL;
}

// Drawn from the operating system's generator for each new hash, so two users with the same PIN
// get different texts.
QByteArray OfflineCredentials::salt() {
    QByteArray bytes(argon2SaltLength, '\0');
    QRandomGenerator::system()->generate(bytes.begin(), bytes.end());
    return bytes;
}

// Without a stored bundle it passes on no payload, and auth_json settles the number.
QCoro::Task<std::int64_t> offlineLoginDays(OfflineStore &store) {
    auto reading = store.anyBundle();
    const std::optional<CachedBundle> bundle = co_await reading;
    co_return auth_json::offlineLoginDays(bundle ? std::optional(bundle->payload()) : std::nullopt);
}
