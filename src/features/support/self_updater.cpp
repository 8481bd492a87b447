/*
 * Fetches an installer into a private folder, hashes it while it is written and gives it its final
 * name only when the digest matches. download() settles the update, the folder and the part file
 * before it sends the request; the reply's signals then feed one writer, and the coroutine wakes
 * when the reply has ended. File, hash, counter and flags are held by shared pointers because the
 * signal handlers and the coroutine both use them. A DownloadStop aborts the reply, and install()
 * passes the finished path to the launcher.
 */
#include "features/support/self_updater.h"

#include "core/completion.h"
#include "platform/installer_launcher.h"
#include "platform/platform_links.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QUrl>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
Q_LOGGING_CATEGORY(lcSelfUpdate, "tavrilo.support.selfupdate")

bool isSha256(const QString &text) {
    static const QRegularExpression hex(QStringLiteral("^[0-9a-fA-F]{64}$"));
    return hex.match(text.trimmed()).hasMatch();
}

// The folder, the owner's alone: made 0700 when missing; one that is a link or someone else's is
// not used.
bool makePrivateFolder(const QString &path) {
    const QByteArray native = QFile::encodeName(path);
    // A folder left from an earlier download is accepted here and judged by the checks below.
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST) return false;
    struct stat seen {};
    // lstat looks at a link itself, so a link to a folder fails the S_ISDIR test; stat would
    // follow it.
    if (::lstat(native.constData(), &seen) != 0) return false;
    if (!S_ISDIR(seen.st_mode) || seen.st_uid != ::geteuid()) return false;
    // Narrows a folder that already existed with wider rights.
    return ::chmod(native.constData(), 0700) == 0;
}

// A fresh file for the download: an earlier one (a stopped download) is removed first, and the new
// one is created exclusively, never through a link someone left in its place.
bool createFresh(const QString &path, QFile &file) {
    const QByteArray native = QFile::encodeName(path);
    if (::unlink(native.constData()) != 0 && errno != ENOENT) return false;
    // O_EXCL makes this fail if anything took the name again since the unlink.
    const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    // QFile owns the descriptor only once this open succeeds; until then it must be closed by
    // hand.
    if (!file.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return false;
    }
    return true;
}

void removeFile(const QString &path) { ::unlink(QFile::encodeName(path).constData()); }
} // namespace

void DownloadStop::stop() {
    if (m_stopped) return;
    // Set before the signal, so that a slot asking isStopped() already sees true.
    m_stopped = true;
    emit stopped();
}

SelfUpdater::SelfUpdater(InstallerLauncher &launcher, bool installedFromStore, QString folder, qint64 largest)
    : m_launcher(launcher), m_installedFromStore(installedFromStore), m_folder(std::move(folder)),
      m_largest(largest), m_network(std::make_unique<QNetworkAccessManager>()) {
    // The address is https (`canInstall`), and a redirect may not leave it: one to plain http fails.
    m_network->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
}

// Runs before the members go. Destroying m_network destroys its replies, which wakes the waiting
// downloads; they hold this flag themselves and can read it without the updater.
SelfUpdater::~SelfUpdater() { *m_alive = false; }

// download() relies on this check when it dereferences `url` and `sha256` without testing them
// again.
bool SelfUpdater::canInstall(const AppUpdate &update) const {
    if (m_installedFromStore || !update.updateAvailable) return false;
    if (!update.url || !update.url->startsWith(QLatin1String("https://"))) return false;
    return update.sha256 && isSha256(*update.sha256);
}

QString SelfUpdater::updatesFolder() const {
    const QString base =
        m_folder.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) : m_folder;
    return QDir(base).filePath(QStringLiteral("updates"));
}

QString SelfUpdater::fileNameFor(const AppUpdate &update) {
    QString name =
        QStringLiteral("tavrilo-") + (update.build ? QString::number(*update.build) : QStringLiteral("new"));
    static const QRegularExpression plainSuffix(QStringLiteral("^[A-Za-z0-9]{1,10}$"));
    if (update.url) {
        // Only the path counts, not a query, and only what follows the last dot: build 412 with
        // "/files/till.tar.gz" gives "tavrilo-412.gz". A suffix with other characters is dropped,
        // so the address cannot put separators into the name.
        const QString suffix = QFileInfo(QUrl(*update.url).path()).suffix();
        if (plainSuffix.match(suffix).hasMatch()) name += u'.' + suffix;
    }
    return name;
}

QCoro::Task<QString> SelfUpdater::download(AppUpdate update, DownloadStop *stopToken,
                                           std::function<void(double)> onProgress) {
    if (!canInstall(update)) throw UpdateFailure(notInstallableMessage);
    // Copied before the wait, because m_alive itself cannot be read once the updater is gone.
    const std::shared_ptr<bool> alive = m_alive;
    QPointer<DownloadStop> stop(stopToken);

    const QString folder = updatesFolder();
    // mkpath makes the parent only; the last folder is left to makePrivateFolder, so that it
    // starts out as 0700.
    if (!QDir().mkpath(QFileInfo(folder).path()) || !makePrivateFolder(folder)) {
        qCWarning(lcSelfUpdate) << "the updates folder could not be made private";
        throw UpdateFailure(installFailedMessage);
    }
    const QString target = QDir(folder).filePath(fileNameFor(update));
    const QString part = target + QStringLiteral(".part");
    auto file = std::make_shared<QFile>();
    if (!createFresh(part, *file)) {
        qCWarning(lcSelfUpdate) << "the download file could not be created";
        throw UpdateFailure(installFailedMessage);
    }

    QNetworkRequest request{QUrl(*update.url)};
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setMaximumRedirectsAllowed(5);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    QPointer<QNetworkReply> reply = m_network->get(request);
    auto hash = std::make_shared<QCryptographicHash>(QCryptographicHash::Sha256);
    auto writeFailed = std::make_shared<bool>(false);
    auto tooLarge = std::make_shared<bool>(false);
    auto written = std::make_shared<qint64>(0);
    // Writes what came unless it takes the file past the size the answer announced, or past the
    // largest installer when it announced none (or more than that).
    const auto take = [reply, file, hash, writeFailed, tooLarge, written,
                       largest = m_largest](const QByteArray &chunk) {
        // After a refusal nothing more is taken, even if further data is signalled.
        if (*writeFailed || *tooLarge) return false;
        const qint64 announced = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong();
        // A missing length reads as 0 and leaves `largest` as the limit. With 1000 bytes announced
        // and 900 written, a chunk of 100 still fits, while one of 101 sets `tooLarge`.
        const qint64 limit = announced > 0 ? std::min(announced, largest) : largest;
        if (announced > largest || *written + chunk.size() > limit) {
            *tooLarge = true;
            return false;
        }
        if (file->write(chunk) != chunk.size()) {
            *writeFailed = true;
            return false;
        }
        *written += chunk.size();
        // Only bytes the file accepted are hashed, so the digest describes what was written.
        hash->addData(chunk);
        return true;
    };

    QObject::connect(reply, &QNetworkReply::readyRead, reply, [reply, take] {
        if (!take(reply->readAll())) reply->abort();
    });
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply,
                     [onProgress](qint64 received, qint64 total) {
                         // An unknown total comes as -1, and zero would divide by zero; neither is
                         // reported.
                         if (total > 0 && onProgress) onProgress(double(received) / double(total));
                     });
    if (stop) {
        if (stop->isStopped()) reply->abort();
        // With the reply as context, the connection goes when the reply does, so a later stop
        // finds nothing to abort.
        QObject::connect(stop, &DownloadStop::stopped, reply, [reply] { reply->abort(); });
    }

    // Resumed from the event loop, never inside the reply's own signals.
    Completion<> ended;
    const auto endLater = [ended] {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [ended]() mutable { ended.resolve(); }, Qt::QueuedConnection);
    };
    QObject::connect(reply, &QNetworkReply::finished, reply, endLater);
    // A reply deleted along with its network manager may never signal finished(); this ends the
    // wait for it as well.
    QObject::connect(reply, &QObject::destroyed, endLater);
    co_await ended;

    // `reply` turns null when the reply is destroyed. Testing `gone` first keeps the calls on it
    // below from running then.
    const bool gone = !*alive || !reply;
    bool failed = gone || reply->error() != QNetworkReply::NoError;
    if (!gone && failed) qCInfo(lcSelfUpdate) << "the download failed:" << reply->error();
    if (!failed) {
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        // A missing status reads as 0 and fails too.
        failed = status < 200 || status > 299;
    }
    if (reply) {
        // Takes the bytes no readyRead has delivered yet. This can still set `tooLarge` or
        // `writeFailed`, so both are looked at only afterwards.
        if (!failed && reply->bytesAvailable() > 0) take(reply->readAll());
        reply->deleteLater();
    }
    // flush empties QFile's buffer and fsync brings the data to the disk, both before the rename,
    // so the final name does not point to content still waiting to be written. The handle is
    // needed for it, so close() comes after.
    const bool flushed =
        !failed && !*writeFailed && !*tooLarge && file->flush() && ::fsync(file->handle()) == 0;
    file->close();

    // Refusing a chunk aborts the reply, which sets `failed` as well. These two causes are
    // therefore tested first, or they would be reported as a bad connection.
    if (*tooLarge) {
        removeFile(part);
        qCWarning(lcSelfUpdate) << "the download passed its size and was stopped";
        throw UpdateFailure(tooLargeMessage);
    }
    // `flushed` is also false after a failed download, hence the test of `failed` beside it.
    if (*writeFailed || (!failed && !flushed)) {
        removeFile(part);
        throw UpdateFailure(installFailedMessage);
    }
    if (failed) {
        removeFile(part);
        // An abort by the person looks like any other reply error; only the token tells them
        // apart.
        if (stop && stop->isStopped()) throw UpdateFailure(stoppedMessage);
        throw UpdateFailure(downloadFailedMessage);
    }
    const QByteArray digest = hash->result().toHex();
    // toHex() gives lowercase digits, while isSha256 lets capitals and surrounding blanks through,
    // so the published digest is brought to the same form.
    if (QString::fromLatin1(digest) != update.sha256->trimmed().toLower()) {
        removeFile(part);
        throw UpdateFailure(mismatchMessage);
    }
    // Replaces an installer of an earlier download only now that this one is whole and checked.
    if (std::rename(QFile::encodeName(part).constData(), QFile::encodeName(target).constData()) != 0) {
        removeFile(part);
        throw UpdateFailure(installFailedMessage);
    }
    co_return target;
}

QString SelfUpdater::install(const QString &file) { return m_launcher.launch(file); }

std::unique_ptr<SelfUpdater> buildSelfUpdater(Registry &registry) {
    return std::make_unique<SelfUpdater>(registry.read(installerLauncherProvider), installedFromStore());
}
