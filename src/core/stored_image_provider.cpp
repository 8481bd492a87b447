#include "core/stored_image_provider.h"

#include "core/image_store.h"

#include <QCoreApplication>
#include <QImage>
#include <QMutex>
#include <QMutexLocker>
#include <QQuickTextureFactory>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotask.h>

#include <memory>

namespace {
std::shared_ptr<PictureDownloader> &networkPicturesSlot() {
    static std::shared_ptr<PictureDownloader> downloader;
    return downloader;
}

// The downloader of a till without an image store, made on first need on the UI thread.
std::shared_ptr<PictureDownloader> networkPictures() {
    auto &downloader = networkPicturesSlot();
    if (!downloader) {
        downloader = std::make_shared<PictureDownloader>();
        // Its client must go while the application still exists.
        qAddPostRoutine([] { networkPicturesSlot().reset(); });
    }
    return downloader;
}

class PictureResponse;

// What the UI thread's work and the response (which lives on the reader thread and may be deleted
// there at any time, after a cancel) share.
struct ResponseLink {
    QMutex mutex;
    PictureResponse *response = nullptr;
};

class PictureResponse : public QQuickImageResponse {
public:
    explicit PictureResponse(std::shared_ptr<ResponseLink> link) : m_link(std::move(link)) {
        m_link->response = this;
    }
    ~PictureResponse() override {
        const QMutexLocker lock(&m_link->mutex);
        m_link->response = nullptr;
    }

    // The engine no longer wants the picture (its item went, or the engine itself is going). It
    // deletes a response only once the response has finished, so a cancelled one finishes now,
    // without a picture; the load still under way then delivers to nobody.
    void cancel() override {
        {
            const QMutexLocker lock(&m_link->mutex);
            if (m_finished) return;
            m_finished = true;
            m_error = QStringLiteral("The picture is no longer needed.");
        }
        emit finished();
    }

    QQuickTextureFactory *textureFactory() const override {
        return m_image.isNull() ? nullptr : QQuickTextureFactory::textureFactoryForImage(m_image);
    }
    QString errorString() const override { return m_error; }

    // From the UI thread: the outcome goes in while the response surely exists, and `finished` is
    // emitted on the reader's own thread, after it has connected to it.
    static void deliver(const std::shared_ptr<ResponseLink> &link, QImage image, QString error) {
        const QMutexLocker lock(&link->mutex);
        PictureResponse *response = link->response;
        if (!response || response->m_finished) return;
        response->m_finished = true;
        response->m_image = std::move(image);
        response->m_error = std::move(error);
        QMetaObject::invokeMethod(
            response, [response] { emit response->finished(); }, Qt::QueuedConnection);
    }

private:
    std::shared_ptr<ResponseLink> m_link;
    QImage m_image;
    QString m_error;
    // Under the link's mutex: an outcome or a cancel has gone in; nothing else may.
    bool m_finished = false;
};

// On the UI thread; started and not awaited, holding everything it uses.
QCoro::Task<> loadPicture(QString url, std::shared_ptr<ResponseLink> link) {
    auto ready = ImageStore::initialized();
    co_await ready;
    PictureBytes bytes;
    if (ImageStore *store = ImageStore::instance()) {
        auto reading = store->bytes(url);
        bytes = co_await reading;
    } else {
        const std::shared_ptr<PictureDownloader> downloader = networkPictures();
        auto downloading = downloader->download(url);
        bytes = co_await downloading;
    }
    QImage image;
    if (bytes) {
        const QByteArray data = *bytes;
        const auto decoding =
            QtConcurrent::run([data] { return decodePicture(data, StoredImageProvider::pictureWidth); });
        image = co_await decoding;
    }
    if (image.isNull())
        PictureResponse::deliver(
            link, {}, QStringLiteral("The picture at ") + url + QStringLiteral(" could not be loaded."));
    else
        PictureResponse::deliver(link, std::move(image), {});
}
} // namespace

QQuickImageResponse *StoredImageProvider::requestImageResponse(const QString &id, const QSize &) {
    const QString url = QUrl::fromPercentEncoding(id.toUtf8());
    auto link = std::make_shared<ResponseLink>();
    auto *response = new PictureResponse(link);
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [url, link] { loadPicture(url, link); }, Qt::QueuedConnection);
    return response;
}

QUrl cachedImage(const QString &url) {
    QUrl source;
    source.setScheme(QStringLiteral("image"));
    source.setHost(StoredImageProvider::providerName);
    source.setPath(QLatin1Char('/') + QString::fromLatin1(QUrl::toPercentEncoding(url)), QUrl::TolerantMode);
    return source;
}
