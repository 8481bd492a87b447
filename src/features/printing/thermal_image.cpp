/*
 * Paints a page of text and rules and packs it into one-bit rows for a thermal printer. A layout
 * callback stacks the drawing methods, each taking a y and handing back the y below what it drew.
 * paint runs that callback twice, first without a canvas to learn the height and then on a real
 * image. For that to work, a drawing method must advance y the same way whether or not it has a
 * canvas. Measuring and drawing both get their text from the engine given to the constructor,
 * which must outlive this object.
 */
#include "features/printing/thermal_image.h"

#include "features/printing/receipt_fonts.h"

#include <QPainter>
#include <QRegularExpression>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace {

// Draws on the page image through one painter.
class PainterCanvas final : public ThermalCanvas {
public:
    explicit PainterCanvas(QPainter &painter) : m_painter(painter) {}

    void fill(const QRectF &rect, QColor colour) override { m_painter.fillRect(rect, colour); }

    void text(const ThermalLine &line, QPointF topLeft, QColor colour) override {
        // A line may come without a layout; there is then nothing to draw.
        if (!line.layout) return;
        m_painter.setPen(colour);
        line.layout->draw(&m_painter, topLeft);
    }

    void image(const QImage &image, QPoint topLeft) override { m_painter.drawImage(topLeft, image); }

private:
    QPainter &m_painter;
};

// Any run of white space separates words, line breaks included, so breaks in the source text do
// not survive wrapping.
QList<QString> words(const QString &text) {
    static const QRegularExpression space(QStringLiteral("\\s+"));
    return text.split(space, Qt::SkipEmptyParts);
}

} // namespace

ThermalImage::ThermalImage(const TextEngine &engine) : m_engine(engine) {}

// Built on the first call and shared by all later ones until the program ends, so a reference to
// it can be kept.
const TextEngine &ThermalImage::fontEngine() {
    static const ReceiptFontEngine engine;
    return engine;
}

// Both widths are whole bytes, 72 and 48 a row. Any other paper gives 0, for which paint returns
// no picture.
int ThermalImage::pageWidthFor(QStringView paper) {
    if (paper == u"80mm") return 576;
    if (paper == u"58mm") return 384;
    return 0;
}

std::optional<RasterBitmap> ThermalImage::paint(int width, const Layout &layout) const {
    // Rounds down to whole bytes, 580 to 576, because pack takes its row length from width / 8.
    width = width / 8 * 8;
    if (width < 8) return std::nullopt;
    const double scale = width / 576.0;
    // The measuring pass. Scale is relative to the 576-dot page, so 384 dots give two thirds.
    const int height = layout(nullptr, width, scale);
    if (height < 1) return std::nullopt;

    QImage page = ReceiptFontEngine::pageImage(width, height);
    if (page.isNull()) return std::nullopt;
    page.fill(Qt::white);
    {
        // The inner block ends the painter before the pixels are read below; until then the page
        // is still being painted on.
        QPainter painter(&page);
        ReceiptFontEngine::prepare(painter);
        PainterCanvas canvas(painter);
        layout(&canvas, width, scale);
    }
    // pack reads four bytes a pixel with no gap between rows, so the image has to hold at least
    // that much.
    if (page.sizeInBytes() < qsizetype(width) * height * 4) return std::nullopt;
    // Wraps the page's memory without copying it, so the page must live until pack has returned
    // its own array.
    const QByteArray pixels = QByteArray::fromRawData(reinterpret_cast<const char *>(page.constBits()),
                                                      qsizetype(width) * height * 4);
    return RasterBitmap{width, height, pack(pixels, width, height)};
}

// Wraps the text between two equal margins and returns the y under its last line. An empty text
// still takes up one line, because wrap never returns an empty list.
int ThermalImage::text(ThermalCanvas *canvas, const QString &text, int margin, int y, int pageWidth,
                       ThermalStyle style) const {
    const double scale = pageWidth / 576.0;
    const QList<QString> lines = wrap(text, style.size, style.bold, pageWidth - 2 * margin);
    const double x = style.align == ThermalAlign::left     ? margin
                     : style.align == ThermalAlign::center ? pageWidth / 2
                                                           : pageWidth - margin;
    for (const QString &line : lines) {
        put(canvas, line, x, y, style);
        y += stepFor(line, style.size, style.bold, scale, style.leading);
    }
    return y;
}

// Neither side is wrapped, so the caller has to make sure that both fit in the span. The taller of
// the two decides the step.
int ThermalImage::pair(ThermalCanvas *canvas, const QString &left, const QString &right, int y,
                       ThermalSpan span, ThermalStyle style) const {
    put(canvas, left, span.left, y, {style.size, style.bold, ThermalAlign::left});
    put(canvas, right, span.right, y, {style.size, style.bold, ThermalAlign::right});
    return y + std::max(stepFor(left, style.size, style.bold, span.scale, style.leading),
                        stepFor(right, style.size, style.bold, span.scale, style.leading));
}

// The label stays whole on the first line and the value wraps in what is left, flush right. In a
// span from 24 to 552 at scale 1, a label 100 dots wide leaves 528 - 100 - 16 = 412. The room is
// never below 1, so a label that fills the span still gives a width to wrap to.
int ThermalImage::pairWrapped(ThermalCanvas *canvas, const QString &label, const QString &value, int y,
                              ThermalSpan span, int size) const {
    const int gap = scaled(16, span.scale);
    const int labelWidth = int(std::lround(measure(label, size, false)));
    const int room = std::max(span.right - span.left - labelWidth - gap, 1);
    const QList<QString> lines = wrap(breakLongWords(value, size, room), size, false, room);
    put(canvas, label, span.left, y, {size});
    for (const QString &line : lines) {
        put(canvas, line, span.right, y, {size, false, ThermalAlign::right});
        y += stepFor(line, size, false, span.scale, 1.6);
    }
    return y;
}

int ThermalImage::rule(ThermalCanvas *canvas, int y, ThermalSpan span) const {
    // The right edge belongs to the span, hence the extra dot in the width.
    if (canvas) canvas->fill(QRectF(span.left, y, span.right - span.left + 1, 1), Qt::black);
    return y + std::max(scaled(8, span.scale), 2);
}

// y is the top of the line, and x is its left edge, middle or right edge, depending on the
// alignment. Latin text is shifted so that its baseline falls at y + size: with size 24, y 100 and
// a baseline 30 below the layout's top, the top goes to 94 and the baseline to 124.
void ThermalImage::put(ThermalCanvas *canvas, const QString &text, double x, int y, ThermalStyle style,
                       QColor colour) const {
    if (!canvas || text.isEmpty()) return;
    const ThermalLine line = paragraph(text, style.size, style.bold);
    const double left = style.align == ThermalAlign::left     ? x
                        : style.align == ThermalAlign::center ? x - line.width / 2
                                                              : x - line.width;
    // Arabic script sits higher in its line than Latin does; its top goes just above y instead.
    const double top = isUrdu(text) ? y - 0.1 * line.height : y + style.size - line.baseline;
    canvas->text(line, QPointF(left, top), colour);
}

double ThermalImage::measure(const QString &text, int size, bool bold) const {
    return text.isEmpty() ? 0 : paragraph(text, size, bold).width;
}

// Fills each line with as many words as fit. A single word wider than the limit stays whole on its
// own line, so a caller that cannot allow this runs breakLongWords first.
QList<QString> ThermalImage::wrap(const QString &text, int size, bool bold, double maxWidth) const {
    const QList<QString> all = words(text);
    if (all.isEmpty()) return {QString()};
    QList<QString> lines;
    QString current;
    for (const QString &word : all) {
        const QString candidate = current.isEmpty() ? word : current + u' ' + word;
        if (!current.isEmpty() && measure(candidate, size, bold) > maxWidth) {
            lines.append(current);
            current = word;
        } else {
            current = candidate;
        }
    }
    lines.append(current);
    return lines;
}

// Cuts words into pieces that fit and joins them with blanks, where wrap can then break. It goes
// by code points so that a surrogate pair is not torn apart. A piece holds at least one character,
// even one wider than the limit, so the loop cannot stall. Widths are measured in the regular
// weight, so bold text could come out too wide.
QString ThermalImage::breakLongWords(const QString &text, int size, double maxWidth) const {
    QList<QString> pieces;
    for (const QString &word : words(text)) {
        QString piece;
        for (const char32_t c : word.toUcs4()) {
            const QString character = QString::fromUcs4(&c, 1);
            if (!piece.isEmpty() && measure(piece + character, size, false) > maxWidth) {
                pieces.append(piece);
                piece.clear();
            }
            piece += character;
        }
        pieces.append(piece);
    }
    return pieces.join(u' ');
}

int ThermalImage::stepFor(const QString &text, int size, bool bold, double scale, double leading) const {
    const int height = lineHeight(size, scale, leading);
    if (text.isEmpty() || !isUrdu(text)) return height;
    return std::max(height, int(std::lround(0.8 * paragraph(text, size, bold).height)) + scaled(8, scale));
}

ThermalLine ThermalImage::paragraph(const QString &text, int size, bool bold) const {
    return m_engine.lay(text, size, bold);
}

// The size is already in dots of this page and is not scaled again; only the gap of 2 is. Size 24
// with leading 1.6 gives 38 + 2 = 40 at full scale.
int ThermalImage::lineHeight(int size, double scale, double leading) {
    return int(std::lround(size * leading)) + scaled(2, scale);
}

int ThermalImage::scaled(double dots, double scale) { return int(std::lround(dots * scale)); }

// One character from these Arabic blocks is enough to treat the whole text as such, even when the
// rest is Latin. All the ranges lie below the surrogates' partners' reach of two units, so testing
// single UTF-16 units is enough.
bool ThermalImage::isUrdu(QStringView text) {
    return std::any_of(text.begin(), text.end(), [](QChar c) {
        const char16_t u = c.unicode();
        return (u >= 0x0600 && u <= 0x06FF) || (u >= 0x0750 && u <= 0x077F) || (u >= 0xFB50 && u <= 0xFDFF) ||
               (u >= 0xFE70 && u <= 0xFEFF);
    });
}

// A set bit is a black dot and the highest bit of a byte is the leftmost: column 10 goes to byte 1
// with the mask 0x80 >> 2 = 0x20. The array starts all white, so only dark pixels are written.
QByteArray ThermalImage::pack(const QByteArray &rgba, int width, int height) {
    const int rowBytes = width / 8;
    QByteArray out(qsizetype(rowBytes) * height, '\0');
    const auto *pixels = reinterpret_cast<const unsigned char *>(rgba.constData());
    // Counts whole pixels only; a partial one at the end of the data is not read.
    const qsizetype available = rgba.size() / 4;
    auto *bytes = reinterpret_cast<unsigned char *>(out.data());
    for (int r = 0; r < height; ++r) {
        const qsizetype rowStart = qsizetype(r) * width;
        // Pixels past the end of the data stay white.
        const qsizetype dots = std::clamp<qsizetype>(available - rowStart, 0, qsizetype(rowBytes) * 8);
        const unsigned char *p = pixels + 4 * rowStart;
        unsigned char *row = bytes + qsizetype(r) * rowBytes;
        // Nearly transparent pixels stay white whatever their colour. Among the others a grey of
        // 159 gives 159000 and prints, while 160 gives exactly 160000 and does not.
        for (qsizetype c = 0; c < dots; ++c, p += 4) {
            // The luminance 0.299 R + 0.587 G + 0.114 B below 160, in thousandths so that it is exact.
            if (p[3] > 61 && 299 * p[0] + 587 * p[1] + 114 * p[2] < 160000) row[c / 8] |= 0x80 >> (c % 8);
        }
    }
    return out;
}
