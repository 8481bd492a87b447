#pragma once

// How screens draw the menu's pictures: `cachedImage(url)` gives an "image://tavrilo-images/..."
// source, and the provider answers it through the image store (or straight from the network when
// the till runs without one), decoded 400 pixels wide. A picture that cannot be had fails its load
// with a sentence; Qt drops a failed load from its pixmap cache once no item holds it, so showing
// the picture again tries again.

#include <QQuickAsyncImageProvider>
#include <QString>
#include <QUrl>

class StoredImageProvider : public QQuickAsyncImageProvider {
public:
    // The name the provider is registered under on the engine.
    static inline const QString providerName = QStringLiteral("tavrilo-images");
    static constexpr int pictureWidth = 400;

    // Called on Qt's image reader thread; the work itself runs on the UI thread.
    QQuickImageResponse *requestImageResponse(const QString &id, const QSize &requestedSize) override;
};

// The image source for a picture of the menu.
QUrl cachedImage(const QString &url);
