#include "core/file_secret_backend.h"

#include "core/durable_file.h"
#include "core/owner_only.h"
#include "core/secret_item.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QStandardPaths>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

#include <functional>
#include <string>

using namespace Qt::StringLiterals;

namespace {

Q_LOGGING_CATEGORY(lcSecretsFile, "tavrilo.secrets")

// What a job on the worker hands back; failures travel as fixed words, never with a value.
struct FileOutcome {
    std::optional<QString> value;
    std::string failure;
    // Set when the failure is a folder that takes no writes: the cashier is told which.
    QString unwritableFolder;
    // The file is there and does not read as one; a copy of it is kept beside it.
    bool damaged = false;
};

FileOutcome failed(std::string failure) {
    return {.value = {}, .failure = std::move(failure), .unwritableFolder = {}, .damaged = false};
}

FileOutcome unwritable(const QString &folder, std::string failure) {
    return {.value = {}, .failure = std::move(failure), .unwritableFolder = folder, .damaged = false};
}

QThreadPool &secretFileWorker() {
    struct OneThread : QThreadPool {
        OneThread() { setMaxThreadCount(1); }
    };
    static OneThread pool;
    return pool;
}

// Copies of secrets files that did not read, kept beside the file: "secrets.json.unreadable-<time>".
QString unreadableCopyPrefix(const QString &path) { return QFileInfo(path).fileName() + u".unreadable-"_s; }

// Keeps the unreadable bytes beside the file, once: a copy holding the same bytes is enough.
bool keepAside(const QString &path, const QByteArray &bytes) {
    const QDir folder = QFileInfo(path).dir();
    for (const QString &copy :
         folder.entryList({unreadableCopyPrefix(path) + u'*'}, QDir::Files | QDir::Hidden)) {
        QFile kept(folder.filePath(copy));
        if (kept.size() == bytes.size() && kept.open(QIODevice::ReadOnly) && kept.readAll() == bytes)
            return true;
    }
    const QString stamp = QDateTime::currentDateTimeUtc().toString(u"yyyyMMdd'T'hhmmsszzz'Z'"_s);
    // QFile::copy gives the copy the original's owner-only mode.
    return QFile::copy(path, folder.filePath(unreadableCopyPrefix(path) + stamp));
}

// The item in the file; a missing file is an empty item. A file that is not a JSON object fails a
// read, but a change starts over from an empty item: that is how the store recovers (the secure
// store rewrites what it knows after a failed read). The unreadable bytes are kept aside first: a
// file cut short may still hold the database key, and support can take it from there.
std::optional<nlohmann::ordered_json> loadItem(const QString &path, bool forChange, FileOutcome &outcome) {
    QFile file(path);
    if (!file.exists()) return nlohmann::ordered_json::object();
    if (!file.open(QIODevice::ReadOnly)) {
        outcome.failure = "the secrets file could not be opened";
        return std::nullopt;
    }
    const QByteArray bytes = file.readAll();
    auto item = secret_item::parse(bytes);
    if (item) return item;
    file.close();
    if (!keepAside(path, bytes)) {
        outcome.failure = "the unreadable secrets file could not be kept aside";
        return std::nullopt;
    }
    if (!forChange) {
        qCWarning(lcSecretsFile) << "the secrets file did not read; a copy is kept beside it";
        outcome.failure = "the secrets file is damaged";
        outcome.damaged = true;
        return std::nullopt;
    }
    qCWarning(lcSecretsFile) << "the secrets file did not read; a copy is kept beside it and it starts over";
    return nlohmann::ordered_json::object();
}

FileOutcome saveItem(const QString &path, const nlohmann::ordered_json &item,
                     const durable_file::DeviceMaker &device) {
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder)) return unwritable(folder, "the secrets folder could not be made");
    if (!closeToOthers(folder)) {
        const std::string failure = "the secrets folder could not be closed to others";
        return QFileInfo(folder).isWritable() ? failed(failure) : unwritable(folder, failure);
    }
    const auto failure = durable_file::replace(path, secret_item::dump(item), device);
    if (!failure) return {};
    const std::string what = std::string("the secrets file could not be written: ") + failure->what;
    return failure->folderNotWritable ? unwritable(folder, what) : failed(what);
}

FileOutcome readJob(const QString &path, const QString &key) {
    FileOutcome outcome;
    if (auto item = loadItem(path, false, outcome)) outcome.value = secret_item::valueOf(*item, key);
    return outcome;
}

// A write when `value` is set, else a removal.
FileOutcome changeJob(const QString &path, const QString &key, const std::optional<QString> &value,
                      const durable_file::DeviceMaker &device) {
    FileOutcome outcome;
    auto item = loadItem(path, true, outcome);
    if (!item) return outcome;
    if (value)
        secret_item::put(*item, key, *value);
    else if (!secret_item::erase(*item, key))
        return outcome;
    return saveItem(path, *item, device);
}

FileOutcome removeAllJob(const QString &path) {
    FileOutcome outcome;
    QFile file(path);
    if (file.exists() && !file.remove()) outcome.failure = "the secrets file could not be removed";
    // A wipe leaves no secret behind, the kept unreadable copies included.
    const QDir folder = QFileInfo(path).dir();
    for (const QString &copy :
         folder.entryList({unreadableCopyPrefix(path) + u'*'}, QDir::Files | QDir::Hidden))
        if (!QFile::remove(folder.filePath(copy)))
            outcome.failure = "a kept secrets file could not be removed";
    return outcome;
}

// Free coroutines rather than members: they must not touch the backend object after they wait.
// (Lambdas stay out of co_await expressions: GCC 12 destroys such temporaries twice.)
QCoro::Task<FileOutcome> onWorker(std::function<FileOutcome()> job) {
    const QFuture<FileOutcome> running = QtConcurrent::run(&secretFileWorker(), std::move(job));
    FileOutcome outcome = co_await running;
    if (!outcome.unwritableFolder.isEmpty()) {
        qCWarning(lcSecretsFile) << "the secrets folder takes no writes:" << outcome.failure.c_str();
        throw SecretsFolderNotWritable(outcome.unwritableFolder);
    }
    if (outcome.damaged) throw SecretsFileDamaged(outcome.failure);
    if (!outcome.failure.empty()) throw SecretStoreError(outcome.failure);
    co_return outcome;
}

QCoro::Task<std::optional<QString>> readFile(QString path, QString key) {
    auto reading = onWorker([path, key] { return readJob(path, key); });
    const FileOutcome outcome = co_await reading;
    co_return outcome.value;
}

QCoro::Task<> changeFile(QString path, QString key, std::optional<QString> value,
                         durable_file::DeviceMaker device) {
    auto changing = onWorker([path, key, value, device] { return changeJob(path, key, value, device); });
    co_await changing;
}

QCoro::Task<> removeFile(QString path) {
    auto removing = onWorker([path] { return removeAllJob(path); });
    co_await removing;
}

} // namespace

FileSecretBackend::FileSecretBackend(QString path, durable_file::DeviceMaker device)
    : m_path(std::move(path)), m_device(std::move(device)) {}

QString FileSecretBackend::defaultPath() {
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) +
           QStringLiteral("/secure/secrets.json");
}

QCoro::Task<std::optional<QString>> FileSecretBackend::read(QString key) {
    return readFile(m_path, std::move(key));
}

QCoro::Task<> FileSecretBackend::write(QString key, QString value) {
    return changeFile(m_path, std::move(key), std::move(value), m_device);
}

QCoro::Task<> FileSecretBackend::remove(QString key) {
    return changeFile(m_path, std::move(key), std::nullopt, m_device);
}

QCoro::Task<> FileSecretBackend::removeAll() { return removeFile(m_path); }
