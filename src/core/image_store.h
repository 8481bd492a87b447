#pragma once

// The till's own copy of the menu's pictures, so they show offline and are not fetched on every
// start: one file per picture in the folder "images" of the application data, named by the SHA-1 of
// its address. After every menu fetch `sync` brings the folder in line with the pictures the menu
// names. The store lives outside the registry, for the whole process; when its folder cannot be made
// there is none and pictures come straight from the network.
//
// Only pictures that can do no harm are fetched: https addresses with a host (plain http to this
// machine only, for the local service), at most 10 MB, and only bytes that decode as an image are
// kept. The client sends no credentials and follows no redirect to another origin.

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <memory>
#include <optional>

class QNetworkAccessManager;

using PictureBytes = std::optional<QByteArray>;

// Downloads single pictures with a client of its own, apart from the service's.
class PictureDownloader {
public:
    static constexpr qint64 maxBytes = 10 * 1024 * 1024;

    struct Timeouts {
        // Until the request is on the wire.
        std::chrono::milliseconds connect{10'000};
        // Longest silence while waiting for and reading the answer.
        std::chrono::milliseconds receive{30'000};
    };

    PictureDownloader();
    ~PictureDownloader();
    PictureDownloader(const PictureDownloader &) = delete;
    PictureDownloader &operator=(const PictureDownloader &) = delete;

    // https with a host, or http to a loopback host; nothing else (file:, qrc:, data:, relative).
    static bool isFetchable(const QString &url);

    void setTimeouts(Timeouts timeouts) { m_timeouts = timeouts; }

    // Ends every download in flight as failed, and any later one at once.
    void stop();

    // The body of a 200 answer that is not empty and not over `maxBytes`; none for anything else.
    QCoro::Task<PictureBytes> download(QString url);

private:
    std::unique_ptr<QNetworkAccessManager> m_manager;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    Timeouts m_timeouts;
};

// Decodes a picture to the width the till draws pictures at, the height in proportion, turned
// upright as its metadata says. A null image when the bytes are not a picture.
QImage decodePicture(const QByteArray &bytes, int width = 400);

class ImageStore {
public:
    explicit ImageStore(QString folder);
    // Later results of reads in flight are dropped; downloads in flight end at once.
    ~ImageStore();
    ImageStore(const ImageStore &) = delete;
    ImageStore &operator=(const ImageStore &) = delete;

    // "images" in the application data folder.
    static QString defaultFolder();
    // Makes the folder (off the UI thread) and sets `instance`; none when the folder cannot be made.
    // Never fails outward. A later call replaces the store.
    static QCoro::Task<> init();
    static QCoro::Task<> init(QString folder);
    // The one store, or none.
    static ImageStore *instance();
    // Completes once no `init` is running, so a picture asked for early knows whether to use a store.
    static QCoro::Task<> initialized();

    // The SHA-1 of the address's UTF-8 bytes as 40 lower-case hexadecimal digits.
    static QString fileNameFor(const QString &url);

    QString folder() const;
    QString pathFor(const QString &url) const;

    // The picture from its file, or downloaded and kept; none when it can be had neither way.
    // Concurrent calls for one address share one read.
    QCoro::Task<PictureBytes> bytes(QString url);
    // Whether the picture's file exists; false when that cannot be told.
    QCoro::Task<bool> has(QString url);
    // Deletes the files of pictures not named (never a ".part" file), then fetches the missing
    // ones, three at a time.
    QCoro::Task<> sync(QStringList urls);
    // Deletes everything in the folder; the folder stays.
    QCoro::Task<> clear();

    // What reads in flight hold, so they can finish after the store has gone.
    struct Shared;

private:
    std::shared_ptr<Shared> m_shared;
};
