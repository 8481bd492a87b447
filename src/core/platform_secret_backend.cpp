// The keyring backend and the choice between it and the owner-only file.

#include "core/completion.h"
#include "core/file_secret_backend.h"
#include "core/secret_backend.h"
#include "core/secret_item.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>
#include <qt6keychain/keychain.h>

#include <chrono>
#include <string>

namespace {
Q_LOGGING_CATEGORY(lcSecrets, "tavrilo.secrets")

const QString kService = QStringLiteral("Tavrilo POS");
const QString kItem = QStringLiteral("tavrilo.secure_store");
// Left beside the secrets file once the keyring has been chosen, so a later start that finds the
// keyring slow or locked does not quietly begin a second, empty store in a file.
const QString kKeyringMarker = QStringLiteral("keyring");
// How long the first operation waits for the keyring to answer before the file is chosen.
constexpr std::chrono::milliseconds kProbeTimeout{4000};

struct KeyringAnswer {
    QKeychain::Error error = QKeychain::OtherError;
    QString text;
};

void prepare(QKeychain::Job *job) {
    job->setKey(kItem);
    job->setAutoDelete(true);
    job->setInsecureFallback(false); // never the plain-text settings file
}

// Starts the job and answers when it finishes (or, with a timeout, when that passes first). The
// job deletes itself once finished; the coroutine never touches it after its answer.
template <class Job>
QCoro::Task<KeyringAnswer> runJob(Job *job, std::optional<std::chrono::milliseconds> timeout = std::nullopt) {
    Completion<KeyringAnswer> done;
    QObject::connect(job, &QKeychain::Job::finished, job, [done, job]() mutable {
        KeyringAnswer answer{job->error(), {}};
        if constexpr (std::is_same_v<Job, QKeychain::ReadPasswordJob>) answer.text = job->textData();
        done.resolve(std::move(answer));
    });
    if (timeout) QTimer::singleShot(*timeout, job, [done]() mutable { done.resolve(KeyringAnswer{}); });
    job->start();
    co_return co_await done;
}

QCoro::Task<KeyringAnswer> readItem(std::optional<std::chrono::milliseconds> timeout = std::nullopt) {
    auto *job = new QKeychain::ReadPasswordJob(kService);
    prepare(job);
    co_return co_await runJob(job, timeout);
}

QCoro::Task<> writeItem(nlohmann::ordered_json item) {
    auto *job = new QKeychain::WritePasswordJob(kService);
    prepare(job);
    job->setTextData(QString::fromUtf8(secret_item::dump(item)));
    const KeyringAnswer answer = co_await runJob(job);
    if (answer.error != QKeychain::NoError)
        throw SecretStoreError("the keyring refused the change (error " + std::to_string(answer.error) + ")");
}

QCoro::Task<> deleteItem() {
    auto *job = new QKeychain::DeletePasswordJob(kService);
    prepare(job);
    const KeyringAnswer answer = co_await runJob(job);
    if (answer.error != QKeychain::NoError && answer.error != QKeychain::EntryNotFound)
        throw SecretStoreError("the keyring could not delete the secrets (error " +
                               std::to_string(answer.error) + ")");
}

// The item to change: an unreadable item starts over empty, as the file does.
QCoro::Task<nlohmann::ordered_json> itemForChange() {
    const KeyringAnswer answer = co_await readItem();
    if (answer.error == QKeychain::EntryNotFound) co_return nlohmann::ordered_json::object();
    if (answer.error != QKeychain::NoError)
        throw SecretStoreError("the keyring could not be read (error " + std::to_string(answer.error) + ")");
    co_return secret_item::parse(answer.text.toUtf8()).value_or(nlohmann::ordered_json::object());
}

QCoro::Task<std::optional<QString>> readKey(QString key) {
    const KeyringAnswer answer = co_await readItem();
    if (answer.error == QKeychain::EntryNotFound) co_return std::nullopt;
    if (answer.error != QKeychain::NoError)
        throw SecretStoreError("the keyring could not be read (error " + std::to_string(answer.error) + ")");
    const auto item = secret_item::parse(answer.text.toUtf8());
    if (!item) throw SecretStoreError("the keyring item is not readable");
    co_return secret_item::valueOf(*item, key);
}

QCoro::Task<> writeKey(QString key, QString value) {
    auto item = co_await itemForChange();
    secret_item::put(item, key, value);
    co_await writeItem(std::move(item));
}

QCoro::Task<> removeKey(QString key) {
    auto item = co_await itemForChange();
    if (!secret_item::erase(item, key)) co_return;
    if (item.empty())
        co_await deleteItem();
    else
        co_await writeItem(std::move(item));
}

// Every secret in one keyring item of the freedesktop Secret Service (or whatever QtKeychain
// finds), changed by read-modify-write; the secure store's queue keeps those from overlapping.
class KeyringSecretBackend final : public SecretBackend {
public:
    QCoro::Task<std::optional<QString>> read(QString key) override { return readKey(std::move(key)); }
    QCoro::Task<> write(QString key, QString value) override {
        return writeKey(std::move(key), std::move(value));
    }
    QCoro::Task<> remove(QString key) override { return removeKey(std::move(key)); }
    QCoro::Task<> removeAll() override { return deleteItem(); }
    SecretPlace place() const override { return SecretPlace::keyring; }
};

struct Surroundings {
    bool keyringChosenBefore = false;
    bool fileExists = false;
    bool sessionBusKnown = false;
};

Surroundings lookAround(const QString &filePath) {
    const QDir folder = QFileInfo(filePath).absoluteDir();
    Surroundings seen;
    seen.keyringChosenBefore = QFileInfo::exists(folder.filePath(kKeyringMarker));
    seen.fileExists = QFileInfo::exists(filePath);
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    seen.sessionBusKnown = !qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS") ||
                           (!runtime.isEmpty() && QFileInfo::exists(runtime + QStringLiteral("/bus")));
    return seen;
}

void leaveKeyringMarker(const QString &filePath) {
    const QString folder = QFileInfo(filePath).absolutePath();
    if (!QDir().mkpath(folder)) return;
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QFile marker(QDir(folder).filePath(kKeyringMarker));
    if (marker.open(QIODevice::WriteOnly)) marker.close();
}

// Decides once, on the first operation, without blocking the UI thread: the keyring when it was
// chosen before; the file when it already holds the secrets or no session bus is known (a headless
// machine: QtKeychain is then not even asked); otherwise the keyring when it answers in time.
QCoro::Task<bool> keyringShouldServe(QString filePath) {
    // Lambdas stay out of co_await expressions: GCC 12 destroys such temporaries twice.
    const QFuture<Surroundings> looking = QtConcurrent::run([filePath] { return lookAround(filePath); });
    const Surroundings seen = co_await looking;
    if (seen.keyringChosenBefore) co_return true;
    if (seen.fileExists || !seen.sessionBusKnown) co_return false;
    const KeyringAnswer answer = co_await readItem(kProbeTimeout);
    if (answer.error != QKeychain::NoError && answer.error != QKeychain::EntryNotFound) co_return false;
    const QFuture<void> marking = QtConcurrent::run([filePath] { leaveKeyringMarker(filePath); });
    co_await marking;
    co_return true;
}

struct Choice {
    QString filePath;
    std::unique_ptr<SecretBackend> chosen;
    std::optional<Completion<>> choosing;
};

QCoro::Task<SecretBackend *> chosenBackend(std::shared_ptr<Choice> choice) {
    if (choice->chosen) co_return choice->chosen.get();
    if (choice->choosing) {
        const Completion<> underway = *choice->choosing;
        co_await underway;
        co_return choice->chosen.get();
    }
    choice->choosing.emplace();
    Completion<> done = *choice->choosing;
    if (co_await keyringShouldServe(choice->filePath)) {
        choice->chosen = std::make_unique<KeyringSecretBackend>();
        qCInfo(lcSecrets) << "secrets are kept in the keyring";
    } else {
        choice->chosen = std::make_unique<FileSecretBackend>(choice->filePath);
        qCInfo(lcSecrets) << "secrets are kept in an owner-only file";
    }
    done.resolve();
    co_return choice->chosen.get();
}

QCoro::Task<std::optional<QString>> readVia(std::shared_ptr<Choice> choice, QString key) {
    SecretBackend *backend = co_await chosenBackend(choice);
    co_return co_await backend->read(std::move(key));
}

QCoro::Task<> writeVia(std::shared_ptr<Choice> choice, QString key, QString value) {
    SecretBackend *backend = co_await chosenBackend(choice);
    co_await backend->write(std::move(key), std::move(value));
}

QCoro::Task<> removeVia(std::shared_ptr<Choice> choice, QString key) {
    SecretBackend *backend = co_await chosenBackend(choice);
    co_await backend->remove(std::move(key));
}

QCoro::Task<> removeAllVia(std::shared_ptr<Choice> choice) {
    SecretBackend *backend = co_await chosenBackend(choice);
    co_await backend->removeAll();
}

// The chosen backend lives in the shared choice, held by every operation, so an operation in
// flight keeps it after this object is gone.
class PlatformSecretBackend final : public SecretBackend {
public:
    explicit PlatformSecretBackend(QString filePath) : m_choice(std::make_shared<Choice>()) {
        m_choice->filePath = std::move(filePath);
    }
    QCoro::Task<std::optional<QString>> read(QString key) override {
        return readVia(m_choice, std::move(key));
    }
    QCoro::Task<> write(QString key, QString value) override {
        return writeVia(m_choice, std::move(key), std::move(value));
    }
    QCoro::Task<> remove(QString key) override { return removeVia(m_choice, std::move(key)); }
    QCoro::Task<> removeAll() override { return removeAllVia(m_choice); }
    SecretPlace place() const override {
        return m_choice->chosen ? m_choice->chosen->place() : SecretPlace::unknown;
    }

private:
    std::shared_ptr<Choice> m_choice;
};

} // namespace

std::unique_ptr<SecretBackend> makePlatformSecretBackend() {
    return makePlatformSecretBackend(FileSecretBackend::defaultPath());
}

std::unique_ptr<SecretBackend> makePlatformSecretBackend(const QString &filePath) {
    return std::make_unique<PlatformSecretBackend>(filePath);
}
