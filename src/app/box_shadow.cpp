/*
 * Paints soft shadows in software for a rounded rectangle inset in the item. setShadows() works
 * out the margin the widest shadow needs, and paint() takes that margin off the item's bounds to
 * find the surface. Each shadow is then drawn as an alpha mask, blurred, tinted and placed at its
 * offset, in list order.
 */
#include "app/box_shadow.h"

#include "app/theme/tavrilo_tokens.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {
// One pass of a running-sum box blur over the rows (or, transposed, the columns) of an 8-bit
// image. Three passes come close to a gaussian.
void boxBlur(QImage &image, int radius, bool horizontal) {
    if (radius < 1) return;
    const int w = image.width();
    const int h = image.height();
    const int lines = horizontal ? h : w;
    const int length = horizontal ? w : h;
    const int window = 2 * radius + 1;
    // The line is copied first because results overwrite the image while later windows still need
    // the old values.
    std::vector<int> source(size_t(length), 0);
    for (int line = 0; line < lines; ++line) {
        for (int i = 0; i < length; ++i)
            source[size_t(i)] = horizontal ? image.scanLine(line)[i] : image.scanLine(i)[line];
        int sum = 0;
        // Pixels beyond the ends count as transparent. With radius 1, a line of 0, 255, 0 becomes
        // 85, 85, 85.
        for (int i = -radius; i <= radius; ++i)
            sum += (i >= 0 && i < length) ? source[size_t(i)] : 0;
        for (int i = 0; i < length; ++i) {
            const uchar value = uchar(sum / window);
            if (horizontal)
                image.scanLine(line)[i] = value;
            else
                image.scanLine(i)[line] = value;
            // Slides the window to i + 1 by dropping its first pixel and adding the next, so the
            // cost does not grow with the radius.
            const int out = i - radius;
            const int in = i + radius + 1;
            if (out >= 0) sum -= source[size_t(out)];
            if (in < length) sum += source[size_t(in)];
        }
    }
}

void gaussianApprox(QImage &alpha, qreal sigma) {
    // Box width giving the same variance over three passes.
    const int radius = int(std::lround(std::sqrt(sigma * sigma * 4 + 1) / 2));
    for (int pass = 0; pass < 3; ++pass) {
        boxBlur(alpha, radius, true);
        boxBlur(alpha, radius, false);
    }
}
} // namespace

BoxShadow::BoxShadow(QQuickItem *parent) : QQuickPaintedItem(parent) { setAntialiasing(true); }

void BoxShadow::setShadows(const QVariantList &shadows) {
    if (shadows == m_shadows) return;
    m_shadows = shadows;
    qreal extent = 0;
    for (const QVariant &v : m_shadows) {
        const Shadow s = v.value<Shadow>();
        // Sigma 4, spread 2 and offset (0, 6) reach 12 + 2 + 6 = 20. The larger offset axis serves
        // all four sides.
        const qreal reach =
            3 * sigmaFor(s.blur) + s.spread + std::max(std::abs(s.offset.x()), std::abs(s.offset.y()));
        extent = std::max(extent, std::ceil(reach));
    }
    m_extent = extent;
    emit shadowsChanged();
    update();
}

void BoxShadow::setRadius(qreal radius) {
    if (qFuzzyCompare(radius, m_radius)) return;
    m_radius = radius;
    emit radiusChanged();
    update();
}

void BoxShadow::paint(QPainter *painter) {
    const QRectF surface = boundingRect().adjusted(m_extent, m_extent, -m_extent, -m_extent);
    if (surface.isEmpty()) return;
    for (const QVariant &v : m_shadows) {
        const Shadow s = v.value<Shadow>();
        if (s.color.alpha() == 0) continue;
        const qreal sigma = sigmaFor(s.blur);
        // Room for the blur to fade out before the image's edge would cut it off.
        const int pad = int(std::ceil(3 * sigma)) + 1;
        const QRectF shape = surface.adjusted(-s.spread, -s.spread, s.spread, s.spread);
        QImage alpha(int(std::ceil(shape.width())) + 2 * pad, int(std::ceil(shape.height())) + 2 * pad,
                     QImage::Format_Alpha8);
        alpha.fill(0);
        {
            QPainter p(&alpha);
            p.setRenderHint(QPainter::Antialiasing);
            QPainterPath path;
            path.addRoundedRect(QRectF(pad, pad, shape.width(), shape.height()), m_radius + s.spread,
                                m_radius + s.spread);
            p.fillPath(path, Qt::black);
        }
        // Without this test a sharp shadow would be softened too, as sigma 0 still rounds to
        // radius 1.
        if (sigma > 0) gaussianApprox(alpha, sigma);
        QImage tinted(alpha.size(), QImage::Format_ARGB32_Premultiplied);
        tinted.fill(s.color);
        {
            QPainter p(&tinted);
            // Keeps the flat colour only in proportion to the mask's alpha.
            p.setCompositionMode(QPainter::CompositionMode_DestinationIn);
            p.drawImage(0, 0, alpha);
        }
        // Subtracting the pad puts the shape, not the image's corner, at the shadow's offset.
        painter->drawImage(shape.topLeft() + s.offset - QPointF(pad, pad), tinted);
    }
}
