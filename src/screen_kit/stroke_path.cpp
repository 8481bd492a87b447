/*
 * Turns path text into a shared image and shows it as a scene graph texture. A changed property or
 * size marks the look as changed and requests an update; updatePaintNode then asks image() for the
 * picture. image() gathers the properties into a StrokeLook, searches the cache common to the
 * items and, on a miss, has drawnStroke parse and paint the path. The cache has a lock and the
 * counter is atomic because this can run on the render thread, while parsing and painting stay
 * outside the lock.
 */
#include "screen_kit/stroke_path.h"

#include <QCache>
#include <QMutex>
#include <QPainter>
#include <QPen>
#include <QQuickWindow>
#include <QSGImageNode>

#include <atomic>
#include <cmath>
#include <numbers>
#include <optional>

namespace {
// A cursor over path text. Reads skip leading spaces and commas, and return nothing when the
// expected token is absent. It keeps a reference, so the text must outlive the reader.
class PathReader {
public:
    explicit PathReader(const QString &text) : m_text(text) {}

    bool atEnd() {
        skipSeparators();
        return m_pos >= m_text.size();
    }
    bool nextIsNumber() {
        skipSeparators();
        if (m_pos >= m_text.size()) return false;
        const QChar c = m_text[m_pos];
        return c.isDigit() || c == u'-' || c == u'+' || c == u'.';
    }
    std::optional<QChar> command() {
        skipSeparators();
        if (m_pos < m_text.size() && m_text[m_pos].isLetter()) return m_text[m_pos++];
        return std::nullopt;
    }
    // Takes the longest run that forms one number, so separators are optional: "-7-7" gives -7 and
    // -7, and "1.5.5" gives 1.5 and .5, as a second dot starts a new number. A failed read may
    // already have moved the position, so the caller must stop, not retry.
    std::optional<qreal> number() {
        skipSeparators();
        const qsizetype start = m_pos;
        if (m_pos < m_text.size() && (m_text[m_pos] == u'-' || m_text[m_pos] == u'+')) ++m_pos;
        bool dot = false;
        while (m_pos < m_text.size()) {
            const QChar c = m_text[m_pos];
            if (c.isDigit()) {
                ++m_pos;
            } else if (c == u'.' && !dot) {
                dot = true;
                ++m_pos;
            } else {
                break;
            }
        }
        if (m_pos < m_text.size() && (m_text[m_pos] == u'e' || m_text[m_pos] == u'E')) {
            ++m_pos;
            if (m_pos < m_text.size() && (m_text[m_pos] == u'-' || m_text[m_pos] == u'+')) ++m_pos;
            while (m_pos < m_text.size() && m_text[m_pos].isDigit())
                ++m_pos;
        }
        bool ok = false;
        const qreal value = m_text.mid(start, m_pos - start).toDouble(&ok);
        if (!ok) return std::nullopt;
        return value;
    }
    // An arc flag may stand without a separator before the next number ("0 1 1-18 0").
    std::optional<bool> flag() {
        skipSeparators();
        // Takes a single character, so "0110" gives the flags 0 and 1 and leaves 10 as the next
        // number.
        if (m_pos < m_text.size() && (m_text[m_pos] == u'0' || m_text[m_pos] == u'1'))
            return m_text[m_pos++] == u'1';
        return std::nullopt;
    }

private:
    void skipSeparators() {
        while (m_pos < m_text.size() && (m_text[m_pos].isSpace() || m_text[m_pos] == u','))
            ++m_pos;
    }

    const QString &m_text;
    qsizetype m_pos = 0;
};

// The signed angle from u to v in radians, between -pi and pi. The cross product gives the sign:
// from (1, 0) to (0, 1) it is positive, so the result is pi/2. The clamp keeps rounding from
// pushing the cosine past 1, where acos gives NaN.
qreal angleBetween(QPointF u, QPointF v) {
    const qreal sign = (u.x() * v.y() - u.y() * v.x()) < 0 ? -1 : 1;
    const qreal dot = u.x() * v.x() + u.y() * v.y();
    const qreal len = std::hypot(u.x(), u.y()) * std::hypot(v.x(), v.y());
    return sign * std::acos(std::clamp(dot / len, -1.0, 1.0));
}

// An SVG elliptical arc from the current point, turned into cubic pieces (the endpoint to centre
// conversion from the implementation notes of the SVG standard).
void arcTo(QPainterPath &path, qreal rx, qreal ry, qreal rotationDeg, bool largeArc, bool sweep, QPointF to) {
    const QPointF from = path.currentPosition();
    if (from == to) return;
    rx = std::abs(rx);
    ry = std::abs(ry);
    if (rx == 0 || ry == 0) {
        path.lineTo(to);
        return;
    }
    const qreal phi = rotationDeg * std::numbers::pi / 180;
    const qreal cosPhi = std::cos(phi), sinPhi = std::sin(phi);
    // Half the chord, turned into the ellipse's own axes, so that the centre can be found as if
    // the ellipse were not rotated.
    const qreal dx = (from.x() - to.x()) / 2, dy = (from.y() - to.y()) / 2;
    const qreal x1 = cosPhi * dx + sinPhi * dy;
    const qreal y1 = -sinPhi * dx + cosPhi * dy;
    // Above 1 the radii are too short to reach both ends. From (0, 0) to (10, 0) with radii 3, x1
    // is -5 and lambda 25/9, so both radii grow by 5/3 to 5, which just spans the chord.
    const qreal lambda = (x1 * x1) / (rx * rx) + (y1 * y1) / (ry * ry);
    if (lambda > 1) {
        rx *= std::sqrt(lambda);
        ry *= std::sqrt(lambda);
    }
    const qreal num = rx * rx * ry * ry - rx * rx * y1 * y1 - ry * ry * x1 * x1;
    const qreal den = rx * rx * y1 * y1 + ry * ry * x1 * x1;
    // After the radii have been enlarged the numerator is zero in theory and may round below it;
    // the max keeps the root real.
    qreal coef = std::sqrt(std::max<qreal>(0, num / den));
    // Two ellipses of these radii pass through both ends, with centres on opposite sides of the
    // chord. The two flags together pick the side.
    if (largeArc == sweep) coef = -coef;
    const qreal cx1 = coef * rx * y1 / ry;
    const qreal cy1 = -coef * ry * x1 / rx;
    const qreal cx = cosPhi * cx1 - sinPhi * cy1 + (from.x() + to.x()) / 2;
    const qreal cy = sinPhi * cx1 + cosPhi * cy1 + (from.y() + to.y()) / 2;
    const qreal theta1 = angleBetween({1, 0}, {(x1 - cx1) / rx, (y1 - cy1) / ry});
    qreal delta = angleBetween({(x1 - cx1) / rx, (y1 - cy1) / ry}, {(-x1 - cx1) / rx, (-y1 - cy1) / ry});
    // angleBetween gives the short way round, so a full turn is added or taken when its sign
    // disagrees with the sweep flag: -90 degrees with sweep set becomes 270.
    if (!sweep && delta > 0) delta -= 2 * std::numbers::pi;
    if (sweep && delta < 0) delta += 2 * std::numbers::pi;

    // One cubic covers at most a quarter turn, which keeps the curve close to the ellipse: 270
    // degrees makes three pieces of 90. For these, k is about 0.552, the share of the tangent at
    // which the control points sit.
    const int pieces = int(std::ceil(std::abs(delta) / (std::numbers::pi / 2)));
    const qreal step = delta / pieces;
    const qreal k = 4.0 / 3.0 * std::tan(step / 4);
    const auto point = [&](qreal t) {
        return QPointF(cx + rx * std::cos(t) * cosPhi - ry * std::sin(t) * sinPhi,
                       cy + rx * std::cos(t) * sinPhi + ry * std::sin(t) * cosPhi);
    };
    const auto derivative = [&](qreal t) {
        return QPointF(-rx * std::sin(t) * cosPhi - ry * std::cos(t) * sinPhi,
                       -rx * std::sin(t) * sinPhi + ry * std::cos(t) * cosPhi);
    };
    qreal t = theta1;
    for (int i = 0; i < pieces; ++i) {
        const qreal next = t + step;
        // The last piece ends on the given point itself, so rounding in the angles does not shift
        // the start of the next command.
        const QPointF p0 = point(t), p3 = i == pieces - 1 ? to : point(next);
        path.cubicTo(p0 + k * derivative(t), point(next) - k * derivative(next), p3);
        t = next;
    }
}

// What an image of the path depends on: the item's own size, as the path is scaled and centred
// in it, and the image's size in pixels.
struct StrokeLook {
    QString path;
    qreal width;
    qreal height;
    QSize pixels;
    qreal devicePixelRatio;
    QRgb color;
    qreal strokeWidth;
    qreal gridSize;
    QVector<qreal> dashPattern;
    bool filled;

    // A field added to the struct joins this comparison by itself. Anything that alters the
    // painting has to be a field, or two different looks would share one image.
    bool operator==(const StrokeLook &) const = default;
};

size_t qHash(const StrokeLook &look, size_t seed = 0) {
    return qHashMulti(seed, look.path, look.width, look.height, look.pixels.width(), look.pixels.height(),
                      look.devicePixelRatio, look.color, look.strokeWidth, look.gridSize, look.dashPattern,
                      look.filled);
}

QImage drawnStroke(const StrokeLook &look) {
    QImage image(look.pixels, QImage::Format_ARGB32_Premultiplied);
    // With the ratio set, the painter works in item units: at ratio 2, a 24 unit item covers 48
    // pixels.
    image.setDevicePixelRatio(look.devicePixelRatio);
    image.fill(Qt::transparent);
    const QPainterPath path = StrokePath::parse(look.path);
    if (path.isEmpty()) return image;
    QPainter painter(&image);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing |
                           QPainter::SmoothPixmapTransform);
    const QColor color = QColor::fromRgba(look.color);
    QPen pen(color, look.strokeWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    if (!look.dashPattern.isEmpty()) {
        // Round caps would lengthen a dash by half the stroke width at both ends and eat into the
        // gaps: with width 2 and pattern 4, 2, the gap of 4 would shrink to 2.
        pen.setCapStyle(Qt::FlatCap);
        pen.setDashPattern(look.dashPattern);
    }
    if (look.gridSize > 0) {
        // The smaller side sets the scale and the rest is split evenly. A grid of 24 in a 48 by 36
        // item gets scale 1.5, is 36 wide and starts at x 6. The translation comes first because
        // it is in item units. The pen scales too, so a width of 2 shows as 3.
        const qreal scale = std::min(look.width, look.height) / look.gridSize;
        painter.translate((look.width - look.gridSize * scale) / 2,
                          (look.height - look.gridSize * scale) / 2);
        painter.scale(scale, scale);
    }
    if (look.filled) painter.fillPath(path, color);
    painter.strokePath(path, pen);
    return image;
}

// Items may be drawn on the scene graph's render thread, hence the lock.
QMutex strokeLooksLock;
// Hold strokeLooksLock while using the cache, lookups included, since finding an entry also
// updates its order of use.
QCache<StrokeLook, QImage> &strokeLookCache() {
    // In kilobytes: a few thousand icons, or a few dozen outlines of cards.
    static QCache<StrokeLook, QImage> cache(8 * 1024);
    return cache;
}
std::atomic<int> strokeLooks{0};
} // namespace

// Without this flag the scene graph does not call updatePaintNode.
StrokePath::StrokePath(QQuickItem *parent) : QQuickItem(parent) { setFlag(ItemHasContents); }

int StrokePath::looksDrawn() { return strokeLooks.load(); }

QImage StrokePath::image(qreal devicePixelRatio) const {
    // Whole pixels of the item's size, as a painted item's texture is.
    const QSize size(qRound(width()), qRound(height()));
    if (size.isEmpty() || m_pathText.isEmpty() || m_color.alpha() == 0) return {};
    const StrokeLook look{.path = m_pathText,
                          .width = width(),
                          .height = height(),
                          .pixels = size * devicePixelRatio,
                          .devicePixelRatio = devicePixelRatio,
                          .color = m_color.rgba(),
                          .strokeWidth = m_strokeWidth,
                          .gridSize = m_gridSize,
                          .dashPattern = m_dashPattern,
                          .filled = m_filled};
    {
        const QMutexLocker locked(&strokeLooksLock);
        // The copy is made under the lock, as an insert on another thread may evict and delete the
        // kept image. It shares the pixels, so it is cheap.
        if (const QImage *kept = strokeLookCache().object(look)) return *kept;
    }
    // Drawn without the lock, so a slow path does not hold up other threads. Two threads that miss
    // the same look both draw it and both count; the later insert replaces the earlier.
    QImage image = drawnStroke(look);
    ++strokeLooks;
    const QMutexLocker locked(&strokeLooksLock);
    // The cache owns the new QImage and may delete it at once if its cost exceeds the limit, hence
    // the return of the local one. A 24 by 24 pixel image is 2304 bytes and costs 2; one below
    // 1024 bytes would cost 0 and escape the limit, so it is raised to 1.
    strokeLookCache().insert(look, new QImage(image), std::max<qsizetype>(1, image.sizeInBytes() / 1024));
    return image;
}

// One round of the loop reads one segment. "M12 19l-7-7 7-7" moves to (12, 19), draws a line to
// (5, 12) and, as a number follows without a letter, repeats the command to (12, 5).
QPainterPath StrokePath::parse(const QString &data) {
    QPainterPath path;
    PathReader in(data);
    QChar command;
    QPointF start;
    while (!in.atEnd()) {
        if (const auto c = in.command()) {
            command = *c;
        } else if (command.isNull() || !in.nextIsNumber()) {
            break;
        }
        const bool relative = command.isLower();
        // Fixed for the whole segment, so the three pairs of a relative curve all count from its
        // start, not from one another.
        const QPointF origin = relative ? path.currentPosition() : QPointF();
        const auto pair = [&]() -> std::optional<QPointF> {
            const auto x = in.number();
            const auto y = x ? in.number() : std::nullopt;
            if (!y) return std::nullopt;
            return origin + QPointF(*x, *y);
        };
        switch (command.toUpper().unicode()) {
        case 'M': {
            const auto p = pair();
            if (!p) return path;
            path.moveTo(*p);
            start = *p;
            // Further pairs after a move are lines.
            command = relative ? u'l' : u'L';
            break;
        }
        case 'L': {
            const auto p = pair();
            if (!p) return path;
            path.lineTo(*p);
            break;
        }
        case 'H': {
            const auto x = in.number();
            if (!x) return path;
            path.lineTo((relative ? path.currentPosition().x() : 0) + *x, path.currentPosition().y());
            break;
        }
        case 'V': {
            const auto y = in.number();
            if (!y) return path;
            path.lineTo(path.currentPosition().x(), (relative ? path.currentPosition().y() : 0) + *y);
            break;
        }
        case 'C': {
            const auto c1 = pair();
            const auto c2 = c1 ? pair() : std::nullopt;
            const auto p = c2 ? pair() : std::nullopt;
            // An incomplete segment is dropped whole; what was read before it stays.
            if (!p) return path;
            path.cubicTo(*c1, *c2, *p);
            break;
        }
        case 'A': {
            const auto rx = in.number();
            const auto ry = rx ? in.number() : std::nullopt;
            const auto rotation = ry ? in.number() : std::nullopt;
            const auto large = rotation ? in.flag() : std::nullopt;
            const auto sweep = large ? in.flag() : std::nullopt;
            const auto p = sweep ? pair() : std::nullopt;
            if (!p) return path;
            arcTo(path, *rx, *ry, *rotation, *large, *sweep, *p);
            break;
        }
        case 'Z':
            path.closeSubpath();
            // A relative command after a close counts from the start of the closed outline.
            // Clearing the command makes a bare number after it end the parse.
            path.moveTo(start);
            command = QChar();
            break;
        default:
            return path;
        }
    }
    return path;
}

// The common end of the setters, which return early on an equal value. Several changes before the
// next frame lead to one new image, as they merely set the same flag.
void StrokePath::changedNow() {
    m_lookChanged = true;
    emit changed();
    update();
}

void StrokePath::setPath(const QString &path) {
    if (path == m_pathText) return;
    m_pathText = path;
    changedNow();
}
void StrokePath::setColor(const QColor &color) {
    if (color == m_color) return;
    m_color = color;
    changedNow();
}

void StrokePath::setStrokeWidth(qreal width) {
    if (qFuzzyCompare(width, m_strokeWidth)) return;
    m_strokeWidth = width;
    changedNow();
}

void StrokePath::setGridSize(qreal size) {
    if (qFuzzyCompare(size, m_gridSize)) return;
    m_gridSize = size;
    changedNow();
}

void StrokePath::setDashPattern(const QVector<qreal> &pattern) {
    if (pattern == m_dashPattern) return;
    m_dashPattern = pattern;
    changedNow();
}

void StrokePath::setFilled(bool filled) {
    if (filled == m_filled) return;
    m_filled = filled;
    changedNow();
}

void StrokePath::geometryChange(const QRectF &next, const QRectF &before) {
    QQuickItem::geometryChange(next, before);
    // A move alone keeps the image; a new size changes the scale and the pixels.
    if (next.size() == before.size()) return;
    m_lookChanged = true;
    update();
}

void StrokePath::itemChange(ItemChange change, const ItemChangeData &data) {
    QQuickItem::itemChange(change, data);
    if (change != ItemDevicePixelRatioHasChanged) return;
    // Another pixel ratio needs an image of a different pixel size, though the item's size is the
    // same.
    m_lookChanged = true;
    update();
}

// Qt calls this while the GUI thread is blocked, so the members can be read and the flag cleared
// without a lock.
QSGNode *StrokePath::updatePaintNode(QSGNode *old, UpdatePaintNodeData *) {
    auto *node = static_cast<QSGImageNode *>(old);
    // A missing node goes on to be built even when the look is unchanged.
    if (node && !m_lookChanged) return node;
    // A new look is a new node: the node owns its texture, made of the shared image.
    delete node;
    m_lookChanged = false;
    const QImage shown = image(window()->effectiveDevicePixelRatio());
    if (shown.isNull()) return nullptr;
    node = window()->createImageNode();
    // Deleting the node then frees its texture too; otherwise a change of look would leak one.
    node->setOwnsTexture(true);
    node->setTexture(window()->createTextureFromImage(shown));
    // The source is in texture pixels, the target in item units: at ratio 2, 48 pixels go onto 24
    // units. The target is rounded as in image(), so pixels map one to one.
    node->setSourceRect(QRectF(QPointF(), shown.size()));
    node->setRect(QRectF(0, 0, qRound(width()), qRound(height())));
    node->setFiltering(smooth() ? QSGTexture::Linear : QSGTexture::Nearest);
    return node;
}
