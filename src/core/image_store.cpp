#include "core/image_store.h"

#include "core/reply_watch.h"

#include "core/completion.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QImageReader>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QSet>
#include <QStandardPaths>
#include <QTimer>
#include <QUrl>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>
#include <qcoro/qcoronetworkreply.h>

#include <algorithm>
#include <exception>
#include <filesystem>
#include <map>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace {
const QString partSuffix = QStringLiteral(".part");
constexpr qsizetype batchSize = 3;

fs::path toPath(const QString &path) { return fs::path(path.toStdU16String()); }

// --- file work, on a worker thread ---

// The file's bytes; none when it is missing, empty or unreadable (the caller downloads instead).
PictureBytes readPictureFile(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError || bytes.isEmpty()) return std::nullopt;
    return bytes;
}

// Writes a downloaded picture beside its final name, then moves it over that name, so a reader
// never sees half a picture. Bytes that are no picture are not kept.
bool keepPicture(const QString &path, const QByteArray &bytes) {
    if (decodePicture(bytes).isNull()) return false;
    const QString partPath = path + partSuffix;
    QFile part(partPath);
    if (!part.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    const bool written = part.write(bytes) == bytes.size() && part.flush();
    part.close();
    std::error_code error;
    if (written && part.error() == QFileDevice::NoError) {
        fs::rename(toPath(partPath), toPath(path), error);
        if (!error) return true;
    }
    fs::remove(toPath(partPath), error);
    return false;
}

bool fileExists(const QString &path) {
    std::error_code error;
    return fs::exists(toPath(path), error) && !error;
}

// The addresses once each, in the order first met, without the empty one.
QStringList distinctUrls(const QStringList &urls) {
    QStringList wanted;
    QSet<QString> seen;
    seen.reserve(urls.size());
    for (const QString &url : urls)
        if (!url.isEmpty() && !seen.contains(url)) {
            seen.insert(url);
            wanted << url;
        }
    return wanted;
}

// Deletes the complete picture files whose names are not kept; answers, in order, the indexes of
// the wanted names that have no file afterwards. Folders, links and ".part" files stay.
std::vector<qsizetype> prune(const QString &folder, const QStringList &wantedNames) {
    const QSet<QString> keep(wantedNames.begin(), wantedNames.end());
    std::error_code error;
    std::vector<fs::path> stale;
    fs::directory_iterator entries(toPath(folder), error);
    for (; !error && entries != fs::directory_iterator(); entries.increment(error)) {
        const fs::directory_entry &entry = *entries;
        std::error_code typeError;
        if (!entry.is_regular_file(typeError) || entry.is_symlink(typeError)) continue;
        const QString name = QString::fromStdU16String(entry.path().filename().u16string());
        if (!keep.contains(name) && !name.endsWith(partSuffix)) stale.push_back(entry.path());
    }
    if (!error) {
        for (const fs::path &path : stale)
            if (!fs::remove(path, error) && error) break;
    }

    std::vector<qsizetype> missing;
    for (qsizetype i = 0; i < wantedNames.size(); ++i)
        if (!fileExists(folder + QLatin1Char('/') + wantedNames.at(i))) missing.push_back(i);
    return missing;
}

void removeEverythingIn(const QString &folder) {
    std::error_code error;
    std::vector<fs::path> entries;
    fs::directory_iterator listing(toPath(folder), error);
    for (; !error && listing != fs::directory_iterator(); listing.increment(error))
        entries.push_back(listing->path());
    if (error) return;
    for (const fs::path &entry : entries) {
        std::error_code ignored;
        fs::remove_all(entry, ignored); // a link goes, not what it points at
    }
}

bool makeFolder(const QString &folder) { return QDir().mkpath(folder) && QFileInfo(folder).isDir(); }

// Runs `job` on the worker pool; the GCC 12 rule keeps lambdas out of co_await expressions.
template <class Job> auto onWorker(Job job) -> QCoro::Task<decltype(job())> {
    const auto running = QtConcurrent::run(std::move(job));
    co_return co_await running;
}

std::unique_ptr<ImageStore> &storeSlot() {
    static std::unique_ptr<ImageStore> store;
    return store;
}

std::optional<Completion<>> &initSlot() {
    static std::optional<Completion<>> pending;
    return pending;
}
} // namespace

// --- downloads ---

PictureDownloader::PictureDownloader() : m_manager(std::make_unique<QNetworkAccessManager>()) {}

PictureDownloader::~PictureDownloader() { stop(); }

void PictureDownloader::stop() {
    *m_alive = false;
    const auto replies = m_manager->findChildren<QNetworkReply *>(Qt::FindDirectChildrenOnly);
    for (const QPointer<QNetworkReply> reply : replies)
        if (reply) reply->abort();
}

bool PictureDownloader::isFetchable(const QString &url) {
    const QUrl parsed(url, QUrl::StrictMode);
    if (!parsed.isValid() || parsed.isRelative() || parsed.host().isEmpty()) return false;
    const QString scheme = parsed.scheme().toLower();
    if (scheme == QLatin1String("https")) return true;
    if (scheme != QLatin1String("http")) return false;
    if (parsed.host().compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0) return true;
    const QHostAddress address(parsed.host());
    return !address.isNull() && address.isLoopback();
}

QCoro::Task<PictureBytes> PictureDownloader::download(QString url) {
    const std::shared_ptr<bool> alive = m_alive;
    if (!*alive || !isFetchable(url)) co_return std::nullopt;

    QNetworkRequest request{QUrl(url, QUrl::StrictMode)};
    // A picture goes to whoever serves it: no cookie, no stored credentials, no other origin.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::AuthenticationReuseAttribute, QNetworkRequest::Manual);
    // HTTP/1.1 keeps "the request is on the wire" observable, which the connect time-out needs.
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);

    QNetworkReply *sent = m_manager->get(request);
    ReplyWatch watch(sent, m_timeouts.connect, m_timeouts.receive);
    // An answer that says or shows it is too big is not read to its end.
    QObject::connect(sent, &QNetworkReply::downloadProgress, sent, [&watch](qint64 received, qint64 total) {
        if (received > maxBytes || total > maxBytes) watch.cutOff();
    });

    co_await sent;
    watch.stop();
    QNetworkReply *reply = watch.reply();
    if (!*alive || !reply || reply->error() != QNetworkReply::NoError) co_return std::nullopt;
    if (reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() != 200) co_return std::nullopt;
    const QByteArray bytes = reply->readAll();
    if (bytes.isEmpty() || bytes.size() > maxBytes) co_return std::nullopt;
    co_return bytes;
}

QImage decodePicture(const QByteArray &bytes, int width) {
    QBuffer buffer;
    buffer.setData(bytes);
    if (!buffer.open(QIODevice::ReadOnly)) return {};
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    const QSize stored = reader.size();
    if (stored.isValid() && !stored.isEmpty()) {
        // The size is read before turning; a quarter turn swaps what width means.
        const bool turned = reader.transformation() & QImageIOHandler::TransformationRotate90;
        const QSize upright = turned ? stored.transposed() : stored;
        const QSize target(width, std::max(1, qRound(double(upright.height()) * width / upright.width())));
        reader.setScaledSize(turned ? target.transposed() : target);
    }
    QImage image = reader.read();
    if (!image.isNull() && image.width() != width)
        image = image.scaledToWidth(width, Qt::SmoothTransformation);
    return image;
}

// --- the store ---

struct ImageStore::Shared {
    QString folder;
    PictureDownloader downloader;
    // Reads in progress by address; each leaves when it completes.
    std::map<QString, Completion<PictureBytes>> inFlight;
    bool alive = true;

    QString pathFor(const QString &url) const { return folder + QLatin1Char('/') + fileNameFor(url); }
};

namespace {
using StatePtr = std::shared_ptr<ImageStore::Shared>;
}

// Free coroutines holding the shared state: work in flight outlives a replaced store and finds out
// after each wait whether its result still matters.
namespace image_store_detail {
QCoro::Task<PictureBytes> readPicture(StatePtr shared, QString url) {
    if (!PictureDownloader::isFetchable(url)) co_return std::nullopt;
    const QString path = shared->pathFor(url);
    auto reading = onWorker([path] { return readPictureFile(path); });
    const PictureBytes stored = co_await reading;
    if (!shared->alive) co_return std::nullopt;
    if (stored) co_return PictureBytes(*stored);

    auto downloading = shared->downloader.download(url);
    const PictureBytes downloaded = co_await downloading;
    if (!downloaded || !shared->alive) co_return std::nullopt;
    const QByteArray bytes = *downloaded;
    auto keeping = onWorker([path, bytes] { return keepPicture(path, bytes); });
    const bool kept = co_await keeping;
    if (!kept) co_return std::nullopt;
    co_return PictureBytes(bytes);
}

// Started and not awaited: settles the shared read for everyone waiting on it.
QCoro::Task<> settleRead(StatePtr shared, QString url, Completion<PictureBytes> pending) {
    PictureBytes result;
    std::exception_ptr failure;
    try {
        auto reading = readPicture(shared, url);
        result = co_await reading;
    } catch (...) {
        failure = std::current_exception();
    }
    // Leaves before the waiters hear, so one that asks again starts afresh.
    shared->inFlight.erase(url);
    if (failure)
        pending.fail(failure);
    else
        pending.resolve(result);
}

QCoro::Task<PictureBytes> sharedRead(StatePtr shared, QString url) {
    Completion<PictureBytes> pending;
    if (const auto found = shared->inFlight.find(url); found != shared->inFlight.end()) {
        pending = found->second;
    } else {
        shared->inFlight.emplace(url, pending);
        settleRead(shared, url, pending);
    }
    co_return co_await pending;
}

QCoro::Task<> syncFolder(StatePtr shared, QStringList urls) {
    // A large menu names tens of thousands of pictures: naming them, hashing each address, takes
    // the screen's thread too long, so it is done on the worker with the pruning.
    const QString folder = shared->folder;
    auto pruning = onWorker([folder, urls = std::move(urls)] {
        const QStringList wanted = distinctUrls(urls);
        QStringList names;
        names.reserve(wanted.size());
        for (const QString &url : wanted)
            names << ImageStore::fileNameFor(url);
        QStringList missing;
        for (const qsizetype index : prune(folder, names))
            missing << wanted.at(index);
        return missing;
    });
    const QStringList missing = co_await pruning;

    for (qsizetype start = 0; start < missing.size() && shared->alive; start += batchSize) {
        std::vector<QCoro::Task<PictureBytes>> batch;
        for (qsizetype i = start; i < std::min(missing.size(), start + batchSize); ++i)
            batch.push_back(sharedRead(shared, missing.at(i)));
        for (auto &read : batch) {
            try {
                co_await read;
            } catch (...) {
                // A picture that cannot be had is simply not there; the next ones still come.
            }
        }
    }
}
} // namespace image_store_detail

using namespace image_store_detail;

ImageStore::ImageStore(QString folder) : m_shared(std::make_shared<Shared>()) {
    m_shared->folder = std::move(folder);
}

ImageStore::~ImageStore() {
    // Held here so the state outlives the reads that the aborts below finish at once.
    const StatePtr shared = m_shared;
    shared->alive = false;
    shared->downloader.stop();
    m_shared.reset();
}

QString ImageStore::defaultFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/images");
}

QCoro::Task<> ImageStore::init() { return init(defaultFolder()); }

QCoro::Task<> ImageStore::init(QString folder) {
    static bool cleanupRegistered = false;
    if (!cleanupRegistered && QCoreApplication::instance()) {
        // The store's client must go while the application still exists.
        qAddPostRoutine([] {
            storeSlot().reset();
            initSlot().reset();
        });
        cleanupRegistered = true;
    }
    Completion<> done;
    initSlot() = done;
    bool made = false;
    try {
        auto making = onWorker([folder] { return makeFolder(folder); });
        made = co_await making;
    } catch (...) {
        made = false;
    }
    storeSlot() = made ? std::make_unique<ImageStore>(folder) : nullptr;
    done.resolve();
}

ImageStore *ImageStore::instance() { return storeSlot().get(); }

QCoro::Task<> ImageStore::initialized() {
    if (const auto pending = initSlot()) co_await *pending;
}

QString ImageStore::fileNameFor(const QString &url) {
    return QString::fromLatin1(QCryptographicHash::hash(url.toUtf8(), QCryptographicHash::Sha1).toHex());
}

QString ImageStore::folder() const { return m_shared->folder; }

QString ImageStore::pathFor(const QString &url) const { return m_shared->pathFor(url); }

QCoro::Task<PictureBytes> ImageStore::bytes(QString url) { return sharedRead(m_shared, std::move(url)); }

QCoro::Task<bool> ImageStore::has(QString url) {
    const QString path = pathFor(url);
    return onWorker([path] { return fileExists(path); });
}

QCoro::Task<> ImageStore::sync(QStringList urls) { return syncFolder(m_shared, std::move(urls)); }

QCoro::Task<> ImageStore::clear() {
    const QString folder = m_shared->folder;
    return onWorker([folder] { removeEverythingIn(folder); });
}
