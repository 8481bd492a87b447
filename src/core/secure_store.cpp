/*
 * Answers reads from a cache and sends everything else through one queue to the backend. A setter
 * changes the cache first and then queues the store write; a read that misses the cache queues a
 * store read, which fills it. Cache, queue, wipe ticket and backend pointer sit in Shared, which
 * each queued lambda holds, so waiting work survives the store object and finds the pointer null.
 * A wipe empties the cache at once and queues the removal behind the work already waiting.
 */
#include "core/secure_store.h"

#include "core/latest_answer.h"
#include "core/serial_queue.h"

#include <QLoggingCategory>

#include <exception>
#include <map>

namespace {
Q_LOGGING_CATEGORY(lcSecureStore, "tavrilo.secure_store")

const QString kBaseUrl = QStringLiteral("tavrilo.api.base_url");
// These texts are the keys that saved values lie under: change one, and what was saved under the
// old text is no longer found.
const QString kSessionToken = QStringLiteral("tavrilo.auth.token");
const QString kSession = QStringLiteral("tavrilo.auth.session");
const QString kPinEmail = QStringLiteral("tavrilo.auth.pin_email");
const QString kLastServerAt = QStringLiteral("tavrilo.clock.last_server_at");
const QString kDatabaseKey = QStringLiteral("tavrilo.db.key");
const QString kDeviceKind = QStringLiteral("tavrilo.device.kind");
const QString kLocalPrinters = QStringLiteral("tavrilo.printing.local_printers");
const QString kTerminal = QStringLiteral("tavrilo.terminal.info");
const QString kDeviceToken = QStringLiteral("tavrilo.terminal.device_token");
const QString kClaimSecret = QStringLiteral("tavrilo.terminal.claim_secret");
const QString kSerial = QStringLiteral("tavrilo.terminal.serial");
const QString kSerialSource = QStringLiteral("tavrilo.terminal.serial_source");
} // namespace

// Everything queued work needs, shared with it so that it outlives the store object.
struct SecureStore::Shared {
    // Null once the store object is gone: work that had not started by then must not reach a
    // backend that its registry is about to destroy.
    SecretBackend *backend = nullptr;
    // An entry holding none means the key is known to be absent and is answered without the store;
    // a missing entry means the store has yet to be asked.
    std::map<QString, OptionalText> cache;
    // Moves on at every wipe, so a store read that straddles a wipe does not refill the emptied cache.
    LatestAnswer wipes;
    // Waiting lambdas own the Shared that owns this queue; the cycle ends as the queue takes each
    // one out and runs it.
    SerialQueue queue;

    // Static, with the pointer taken by value: the coroutine's frame keeps Shared alive over its
    // waits, which `this` would not.
    static QCoro::Task<OptionalText> readFromStore(std::shared_ptr<Shared> self, QString key,
                                                   OnFailure onFailure);
    static QCoro::Task<> persist(std::shared_ptr<Shared> self, QString key, OptionalText value);
    static QCoro::Task<> restore(std::shared_ptr<Shared> self);
    static QCoro::Task<> removeAll(std::shared_ptr<Shared> self);
};

SecureStore::SecureStore(SecretBackend &backend) : m_shared(std::make_shared<Shared>()) {
    m_shared->backend = &backend;
}

// Work that is already waiting inside the backend goes on; whatever comes after that wait has to
// look at the pointer again.
SecureStore::~SecureStore() { m_shared->backend = nullptr; }

SecretPlace SecureStore::place() const {
    return m_shared->backend ? m_shared->backend->place() : SecretPlace::unknown;
}

// Cached values are answered as copies: QCoro 0.8 moves from an lvalue given to co_return.

QCoro::Task<OptionalText> SecureStore::read(QString key, OnFailure onFailure) {
    // A hit skips the queue, so it also answers a value whose write is still waiting there.
    if (auto found = m_shared->cache.find(key); found != m_shared->cache.end())
        co_return OptionalText(found->second);
    // Copied before the wait, since the store object may be gone when the coroutine resumes;
    // nothing after this line uses a member.
    std::shared_ptr<Shared> shared = m_shared;
    // Lambdas stay out of co_await expressions: GCC 12 destroys such temporaries twice.
    auto queued = shared->queue.run<OptionalText>(
        [shared, key, onFailure] { return Shared::readFromStore(shared, key, onFailure); });
    co_return co_await queued;
}

QCoro::Task<> SecureStore::write(QString key, OptionalText value) {
    // The cache changes before the operation is queued, and QCoro tasks start at once, so a read
    // made right after the call already gets the new value. The entry stays if the store write
    // fails, and restore() may then write it again. None is cached as well, as a known absence.
    m_shared->cache.insert_or_assign(key, value);
    std::shared_ptr<Shared> shared = m_shared;
    auto queued =
        shared->queue.run<void>([shared, key, value] { return Shared::persist(shared, key, value); });
    co_await queued;
}

QCoro::Task<OptionalText> SecureStore::Shared::readFromStore(std::shared_ptr<Shared> self, QString key,
                                                             OnFailure onFailure) {
    // A write queued before this read has set the key by now.
    if (auto found = self->cache.find(key); found != self->cache.end()) co_return OptionalText(found->second);
    // With the store closed, only a reporting caller learns that nothing was read; the others get
    // the same none as for a missing key.
    if (!self->backend) {
        if (onFailure == OnFailure::report)
            throw SecretStoreError("the secure store closed before the value was read");
        co_return std::nullopt;
    }

    // Taken before the wait on the backend: wipe() moves the ticket on at once, outside the queue,
    // so one that comes during the wait shows up in isLatest() below.
    const LatestAnswer::Ticket wipesBefore = self->wipes.current();
    OptionalText value;
    std::exception_ptr failed;
    try {
        value = co_await self->backend->read(key);
    } catch (const std::exception &failure) {
        // Kept for after the handler, because C++ allows no co_await inside a catch block and
        // restore() has to be awaited.
        failed = std::current_exception();
        if (onFailure == OnFailure::report)
            qCWarning(lcSecureStore) << "reading" << key << "failed; the caller is told:" << failure.what();
        else
            qCWarning(lcSecureStore) << "reading" << key
                                     << "failed; rewriting the store from memory:" << failure.what();
    }
    // The key stays out of the cache either way, so the next read tries the store again.
    if (failed && onFailure == OnFailure::report) std::rethrow_exception(failed);
    if (!failed) {
        // A write made while the store was being read is newer than what the store answered, and
        // a wipe made meanwhile is about to empty the store: neither may be overwritten here.
        if (!self->wipes.isLatest(wipesBefore)) co_return value;
        // try_emplace leaves an existing entry alone. If the store answers "A" while a write made
        // during the wait has cached "B", the cache keeps "B" and the caller gets "B". With no
        // entry there, the store's answer is cached, even when it is none.
        co_return OptionalText(self->cache.try_emplace(key, value).first->second);
    }
    // Runs within this read's turn in the queue, so operations queued later start only after the
    // rewriting has ended. The key itself has a value afterwards only if a write cached one during
    // these waits.
    co_await restore(self);
    const auto found = self->cache.find(key);
    co_return found != self->cache.end() ? found->second : std::nullopt;
}

// A value is written under its key, while none removes the key from the store.
QCoro::Task<> SecureStore::Shared::persist(std::shared_ptr<Shared> self, QString key, OptionalText value) {
    // Throws instead of returning, so the caller does not take the change for saved.
    if (!self->backend) throw SecretStoreError("the secure store closed before the change was saved");
    if (value)
        co_await self->backend->write(key, *value);
    else
        co_await self->backend->remove(key);
}

QCoro::Task<> SecureStore::Shared::restore(std::shared_ptr<Shared> self) {
    // A copy, because write() and wipe() may change the cache during the waits below and
    // invalidate the loop's iterators. Their own store operations are queued behind this one, so
    // they take effect after the older values written here.
    const auto snapshot = self->cache;
    for (const auto &[key, value] : snapshot) {
        if (!value) continue;
        // Asked before each write, as the store object may have been destroyed during the one
        // before.
        if (!self->backend) co_return;
        try {
            co_await self->backend->write(key, *value);
        } catch (const std::exception &) {
            // Best effort: the next value may still get through.
        }
    }
}

QCoro::Task<> SecureStore::Shared::removeAll(std::shared_ptr<Shared> self) {
    if (!self->backend) throw SecretStoreError("the secure store closed before it was wiped");
    co_await self->backend->removeAll();
}

QCoro::Task<> SecureStore::clearSession() {
    // Each removal takes its own turn in the queue. If this one throws, the session is left as it
    // was, in the cache and in the store.
    co_await setSessionToken(std::nullopt);
    co_await setSession(std::nullopt);
}

QCoro::Task<> SecureStore::wipe() {
    // Cache and ticket change before the first wait, while the removal takes its turn in the
    // queue. After setSerial("A"), wipe(), setSerial("B"), the store writes "A", removes
    // everything and then writes "B", so "B" remains.
    m_shared->cache.clear();
    m_shared->wipes.invalidate();
    std::shared_ptr<Shared> shared = m_shared;
    auto queued = shared->queue.run<void>([shared] { return Shared::removeAll(shared); });
    co_await queued;
}

// Each accessor is bound to one key; passing none to a setter removes that key.
QCoro::Task<OptionalText> SecureStore::baseUrl() { return read(kBaseUrl); }
QCoro::Task<> SecureStore::setBaseUrl(OptionalText value) { return write(kBaseUrl, std::move(value)); }
QCoro::Task<OptionalText> SecureStore::sessionToken() { return read(kSessionToken); }
QCoro::Task<> SecureStore::setSessionToken(OptionalText value) {
    return write(kSessionToken, std::move(value));
}
QCoro::Task<OptionalText> SecureStore::session() { return read(kSession); }
QCoro::Task<> SecureStore::setSession(OptionalText value) { return write(kSession, std::move(value)); }
QCoro::Task<OptionalText> SecureStore::pinEmail() { return read(kPinEmail); }
QCoro::Task<> SecureStore::setPinEmail(OptionalText value) { return write(kPinEmail, std::move(value)); }
QCoro::Task<OptionalText> SecureStore::lastServerAt() { return read(kLastServerAt); }
QCoro::Task<> SecureStore::setLastServerAt(OptionalText value) {
    return write(kLastServerAt, std::move(value));
}
QCoro::Task<OptionalText> SecureStore::databaseKey() { return read(kDatabaseKey); }
// Shares its cache entry with databaseKey(): a key that is already known is answered from there,
// so a store failure can come up only on a miss.
QCoro::Task<OptionalText> SecureStore::databaseKeyOrFailure() {
    return read(kDatabaseKey, OnFailure::report);
}
QCoro::Task<> SecureStore::setDatabaseKey(OptionalText value) {
    return write(kDatabaseKey, std::move(value));
}
QCoro::Task<OptionalText> SecureStore::deviceKind() { return read(kDeviceKind); }
QCoro::Task<> SecureStore::setDeviceKind(OptionalText value) { return write(kDeviceKind, std::move(value)); }
QCoro::Task<OptionalText> SecureStore::localPrinters() { return read(kLocalPrinters); }
QCoro::Task<> SecureStore::setLocalPrinters(OptionalText value) {
    return write(kLocalPrinters, std::move(value));
}
QCoro::Task<OptionalText> SecureStore::terminal() { return read(kTerminal); }
QCoro::Task<> SecureStore::setTerminal(OptionalText value) { return write(kTerminal, std::move(value)); }
QCoro::Task<OptionalText> SecureStore::deviceToken() { return read(kDeviceToken); }
QCoro::Task<> SecureStore::setDeviceToken(OptionalText value) {
    return write(kDeviceToken, std::move(value));
}
QCoro::Task<OptionalText> SecureStore::claimSecret() { return read(kClaimSecret); }
QCoro::Task<> SecureStore::setClaimSecret(OptionalText value) {
    return write(kClaimSecret, std::move(value));
}
QCoro::Task<OptionalText> SecureStore::serial() { return read(kSerial); }
QCoro::Task<> SecureStore::setSerial(OptionalText value) { return write(kSerial, std::move(value)); }
QCoro::Task<OptionalText> SecureStore::serialSource() { return read(kSerialSource); }
QCoro::Task<> SecureStore::setSerialSource(OptionalText value) {
    return write(kSerialSource, std::move(value));
}
