#include "screen_kit/box_shadow.h"

#include "screen_kit/theme/tavrilo_tokens.h"

#include <QCache>
#include <QMutex>
#include <QPainter>
#include <QPainterPath>
#include <QQuickWindow>
#include <QSGImageNode>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <vector>

namespace {
// One pass of a running-sum box blur over the rows (or, transposed, the columns) of an 8-bit
// image. Three passes come close to a gaussian. The pixels are reached through one pointer: a
// scanLine() per pixel checks for sharing every time and made a card's shadow cost milliseconds.
void boxBlur(QImage &image, int radius, bool horizontal) {
    if (radius < 1) return;
    const int w = image.width();
    const int h = image.height();
    const int lines = horizontal ? h : w;
    const int length = horizontal ? w : h;
    const int window = 2 * radius + 1;
    uchar *const bits = image.bits();
    const qsizetype stride = image.bytesPerLine();
    // From one pixel of a line to the next, and from one line to the next.
    const qsizetype along = horizontal ? 1 : stride;
    const qsizetype across = horizontal ? stride : 1;
    std::vector<int> source(size_t(length), 0);
    for (int line = 0; line < lines; ++line) {
        uchar *const first = bits + line * across;
        for (int i = 0; i < length; ++i)
            source[size_t(i)] = first[i * along];
        int sum = 0;
        for (int i = -radius; i <= radius; ++i)
            sum += (i >= 0 && i < length) ? source[size_t(i)] : 0;
        for (int i = 0; i < length; ++i) {
            first[i * along] = uchar(sum / window);
            const int out = i - radius;
            const int in = i + radius + 1;
            if (out >= 0) sum -= source[size_t(out)];
            if (in < length) sum += source[size_t(in)];
        }
    }
}

// The box radius giving a gaussian's variance over three passes.
int boxRadius(qreal sigma) { return int(std::lround(std::sqrt(sigma * sigma * 4 + 1) / 2)); }

// How many pixels away a pixel's blurred value still takes from: three passes of the box.
int blurReach(qreal sigma) { return sigma > 0 ? 3 * boxRadius(sigma) : 0; }

void gaussianApprox(QImage &alpha, qreal sigma) {
    const int radius = boxRadius(sigma);
    for (int pass = 0; pass < 3; ++pass) {
        boxBlur(alpha, radius, true);
        boxBlur(alpha, radius, false);
    }
}
} // namespace

BoxShadow::BoxShadow(QQuickItem *parent) : QQuickItem(parent) { setFlag(ItemHasContents); }

void BoxShadow::lookChanged() {
    m_lookChanged = true;
    update();
}

void BoxShadow::setShadows(const QVariantList &shadows) {
    if (shadows == m_shadows) return;
    m_shadows = shadows;
    qreal extent = 0;
    for (const QVariant &v : m_shadows) {
        const Shadow s = v.value<Shadow>();
        const qreal reach =
            3 * sigmaFor(s.blur) + s.spread + std::max(std::abs(s.offset.x()), std::abs(s.offset.y()));
        extent = std::max(extent, std::ceil(reach));
    }
    m_extent = extent;
    emit shadowsChanged();
    lookChanged();
}

void BoxShadow::setRadius(qreal radius) {
    if (qFuzzyCompare(radius, m_radius)) return;
    m_radius = radius;
    emit radiusChanged();
    lookChanged();
}

namespace {
// What a shadow's tinted image depends on; its offset only moves it.
struct ShadowKey {
    qreal width;
    qreal height;
    qreal radius;
    qreal sigma;
    QRgb color;

    bool operator==(const ShadowKey &) const = default;
};

size_t qHash(const ShadowKey &key, size_t seed = 0) {
    return qHashMulti(seed, key.width, key.height, key.radius, key.sigma, key.color);
}

// The blurred, tinted image of a rounded rectangle `key.width` by `key.height`, `pad` pixels of
// room on every side.
QImage tintedShadow(const ShadowKey &key, int pad) {
    QImage alpha(int(std::ceil(key.width)) + 2 * pad, int(std::ceil(key.height)) + 2 * pad,
                 QImage::Format_Alpha8);
    alpha.fill(0);
    {
        QPainter p(&alpha);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(pad, pad, key.width, key.height), key.radius, key.radius);
        p.fillPath(path, Qt::black);
    }
    if (key.sigma > 0) gaussianApprox(alpha, key.sigma);
    QImage tinted(alpha.size(), QImage::Format_ARGB32_Premultiplied);
    tinted.fill(QColor::fromRgba(key.color));
    {
        QPainter p(&tinted);
        p.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        p.drawImage(0, 0, alpha);
    }
    return tinted;
}

// Each shadow is blurred once, at the smallest size that holds its corners whole and one run of
// straight edge between them, and shared by every size; the first board of a screen, its cards of
// many heights, then blurs nothing of its own. Items may be drawn on the scene graph's render
// thread, hence the lock.
QMutex shadowsLock;
QCache<ShadowKey, QImage> &shadowCache() {
    // In kilobytes: a few hundred shadows of a surface's corners.
    static QCache<ShadowKey, QImage> cache(8 * 1024);
    return cache;
}
std::atomic<int> blurred{0};

// The blurred, tinted image of one shadow, blurred once per key.
QImage keptShadow(const ShadowKey &key, int pad) {
    {
        const QMutexLocker locked(&shadowsLock);
        if (const QImage *kept = shadowCache().object(key)) return *kept;
    }
    QImage tinted = tintedShadow(key, pad);
    ++blurred;
    const QMutexLocker locked(&shadowsLock);
    shadowCache().insert(key, new QImage(tinted), std::max<qsizetype>(1, tinted.sizeInBytes() / 1024));
    return tinted;
}

// Along one side: how many whole pixels of straight edge a surface `length` long has beyond the
// shortest one whose blurred middle pixel takes from straight edge alone, and where that middle
// pixel stands in the image of the shortest one. Past its corner's curve and the blur's reach every
// pixel of a side is that middle pixel again, so the shortest one's image, its middle pixel
// repeated, is the longer one's image to the pixel.
struct Straight {
    int extra = 0;
    int middle = 0;
};
Straight straightOf(qreal length, qreal radius, int reach, int pad) {
    const int curve = int(std::ceil(radius)) + 1;
    const qreal shortest = 2 * (curve + reach) + 1;
    if (length < shortest + 1) return {};
    return {.extra = int(std::floor(length - shortest)), .middle = pad + curve + reach};
}

// The small image with its middle column and row repeated to `x.extra` and `y.extra` more.
QImage stretched(const QImage &small, Straight x, Straight y) {
    if (x.extra == 0 && y.extra == 0) return small;
    QImage image(small.width() + x.extra, small.height() + y.extra, small.format());
    const int right = small.width() - x.middle;
    for (int row = 0; row < image.height(); ++row) {
        const int from = row < y.middle ? row : std::max(y.middle, row - y.extra);
        const auto *source = reinterpret_cast<const QRgb *>(small.constScanLine(from));
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(row));
        std::copy_n(source, x.middle, line);
        std::fill_n(line + x.middle, x.extra, source[x.middle]);
        std::copy_n(source + x.middle, right, line + x.middle + x.extra);
    }
    return image;
}

// The blurred, tinted image of a rounded rectangle `key.width` by `key.height`, `pad` pixels of
// room on every side, made of the shadow of its corners.
QImage shadowOfSize(const ShadowKey &key, int pad) {
    const int reach = blurReach(key.sigma);
    const Straight x = straightOf(key.width, key.radius, reach, pad);
    const Straight y = straightOf(key.height, key.radius, reach, pad);
    ShadowKey corners = key;
    corners.width -= x.extra;
    corners.height -= y.extra;
    return stretched(keptShadow(corners, pad), x, y);
}

// What the item's image depends on: its size, its radius and its shadows.
struct ShadowLook {
    qreal width;
    qreal height;
    qreal devicePixelRatio;
    qreal radius;
    qreal extent;
    QList<Shadow> shadows;

    bool operator==(const ShadowLook &) const = default;
};

size_t qHash(const ShadowLook &look, size_t seed = 0) {
    seed = qHashMulti(seed, look.width, look.height, look.devicePixelRatio, look.radius, look.extent);
    for (const Shadow &s : look.shadows)
        seed = qHashMulti(seed, s.color.rgba(), s.offset.x(), s.offset.y(), s.blur, s.spread);
    return seed;
}

// The item's shadows drawn together, as a painted item would draw them at the item's size.
QImage composed(const ShadowLook &look) {
    QImage image(QSize(qRound(look.width), qRound(look.height)) * look.devicePixelRatio,
                 QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(look.devicePixelRatio);
    image.fill(Qt::transparent);
    const QRectF surface =
        QRectF(0, 0, look.width, look.height).adjusted(look.extent, look.extent, -look.extent, -look.extent);
    if (surface.isEmpty()) return image;
    QPainter painter(&image);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing |
                           QPainter::SmoothPixmapTransform);
    for (const Shadow &s : look.shadows) {
        if (s.color.alpha() == 0) continue;
        const qreal sigma = BoxShadow::sigmaFor(s.blur);
        const int pad = int(std::ceil(3 * sigma)) + 1;
        const QRectF shape = surface.adjusted(-s.spread, -s.spread, s.spread, s.spread);
        const ShadowKey key{shape.width(), shape.height(), look.radius + s.spread, sigma, s.color.rgba()};
        painter.drawImage(shape.topLeft() + s.offset - QPointF(pad, pad), shadowOfSize(key, pad));
    }
    return image;
}

// The images of the looks shown: the cards of a board share one.
QMutex shadowLooksLock;
QCache<ShadowLook, QImage> &shadowLookCache() {
    // In kilobytes: the shadows of a few dozen card sizes.
    static QCache<ShadowLook, QImage> cache(16 * 1024);
    return cache;
}
} // namespace

int BoxShadow::shadowsBlurred() { return blurred.load(); }

QImage BoxShadow::image(qreal devicePixelRatio) const {
    if (qRound(width()) <= 0 || qRound(height()) <= 0) return {};
    ShadowLook look{.width = width(),
                    .height = height(),
                    .devicePixelRatio = devicePixelRatio,
                    .radius = m_radius,
                    .extent = m_extent,
                    .shadows = {}};
    for (const QVariant &v : m_shadows)
        look.shadows.append(v.value<Shadow>());
    {
        const QMutexLocker locked(&shadowLooksLock);
        if (const QImage *kept = shadowLookCache().object(look)) return *kept;
    }
    QImage image = composed(look);
    const QMutexLocker locked(&shadowLooksLock);
    shadowLookCache().insert(look, new QImage(image), std::max<qsizetype>(1, image.sizeInBytes() / 1024));
    return image;
}

void BoxShadow::geometryChange(const QRectF &next, const QRectF &before) {
    QQuickItem::geometryChange(next, before);
    if (next.size() != before.size()) lookChanged();
}

void BoxShadow::itemChange(ItemChange change, const ItemChangeData &data) {
    QQuickItem::itemChange(change, data);
    if (change == ItemDevicePixelRatioHasChanged) lookChanged();
}

QSGNode *BoxShadow::updatePaintNode(QSGNode *old, UpdatePaintNodeData *) {
    auto *node = static_cast<QSGImageNode *>(old);
    if (node && !m_lookChanged) return node;
    // A new look is a new node: the node owns its texture, made of the shared image.
    delete node;
    m_lookChanged = false;
    const QImage shown = image(window()->effectiveDevicePixelRatio());
    if (shown.isNull()) return nullptr;
    node = window()->createImageNode();
    node->setOwnsTexture(true);
    node->setTexture(window()->createTextureFromImage(shown));
    node->setSourceRect(QRectF(QPointF(), shown.size()));
    node->setRect(QRectF(0, 0, qRound(width()), qRound(height())));
    node->setFiltering(smooth() ? QSGTexture::Linear : QSGTexture::Nearest);
    return node;
}
