#pragma once

// The page a document is drawn on when it prints as one picture: text placed in dots, wrapped by
// words, rules, and the packing of the page into the printer's 1-bit dots.
//
// A layout routine runs twice: once without a canvas to measure the page's height and once to
// draw it. Every operation that draws takes the canvas first and, given none, draws nothing but
// answers exactly the same positions, so the two passes cannot disagree. Text is measured and
// drawn by a `TextEngine`: the shipped fonts on the till, a fixed-advance one where a test checks
// the arithmetic of a layout.
//
// All positions and sizes are in dots, x to the right, y downwards; distances are given for the
// 576-dot page and scaled by the page width / 576.

#include "features/printing/raster_bitmap.h"

#include <QColor>
#include <QImage>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QTextLayout;

enum class ThermalAlign { left, center, right };

// One line of text laid out in a size and weight: its intrinsic width, its height and the depth of
// its baseline below its top. `layout` is what draws it; a measuring-only engine leaves it empty.
struct ThermalLine {
    QString text;
    int size = 0;
    bool bold = false;
    double width = 0;
    double height = 0;
    double baseline = 0;
    std::shared_ptr<const QTextLayout> layout{};
};

// Lays out one line of unbounded width in the family that suits the text.
class TextEngine {
public:
    virtual ~TextEngine() = default;
    virtual ThermalLine lay(const QString &text, int size, bool bold) const = 0;
};

// What a layout draws on.
class ThermalCanvas {
public:
    virtual ~ThermalCanvas() = default;
    virtual void fill(const QRectF &rect, QColor colour) = 0;
    virtual void text(const ThermalLine &line, QPointF topLeft, QColor colour) = 0;
    // At the image's own pixel size.
    virtual void image(const QImage &image, QPoint topLeft) = 0;
};

// How one text is set: its size in dots, weight, alignment and line spacing.
struct ThermalStyle {
    int size = 0;
    bool bold = false;
    ThermalAlign align = ThermalAlign::left;
    double leading = 1.35;
};

// A stretch of the page from a left x to a right x, and the page's scale.
struct ThermalSpan {
    int left = 0;
    int right = 0;
    double scale = 1;
};

class ThermalImage {
public:
    // The layout routine: (canvas or none, page width, scale) → page height in rows.
    using Layout = std::function<int(ThermalCanvas *canvas, int width, double scale)>;

    // `engine` must outlive the image; by default the shipped fonts.
    explicit ThermalImage(const TextEngine &engine = fontEngine());

    // The engine of the shipped "ReceiptSans" and "ReceiptUrdu" fonts, registering them first.
    static const TextEngine &fontEngine();

    // The page width in dots of a paper: 576 for "80mm", 384 for "58mm", 0 (no picture) otherwise.
    static int pageWidthFor(QStringView paper);

    // The page as dots: measured, drawn on white and packed. None for a page of no height or when
    // no pixels come back. The width is taken down to a multiple of 8.
    std::optional<RasterBitmap> paint(int width, const Layout &layout) const;

    // A text wrapped between the margins, each line placed by the alignment; the new y.
    int text(ThermalCanvas *canvas, const QString &text, int margin, int y, int pageWidth,
             ThermalStyle style) const;
    // Left text from the span's left, right text ending at its right, on one line, unwrapped.
    int pair(ThermalCanvas *canvas, const QString &left, const QString &right, int y, ThermalSpan span,
             ThermalStyle style) const;
    // The label at the left, the value broken and wrapped into the room to its right.
    int pairWrapped(ThermalCanvas *canvas, const QString &label, const QString &value, int y,
                    ThermalSpan span, int size) const;
    // A line one dot high.
    int rule(ThermalCanvas *canvas, int y, ThermalSpan span) const;
    // One line of text; its top is placed so that the baseline falls `size` below y.
    void put(ThermalCanvas *canvas, const QString &text, double x, int y, ThermalStyle style,
             QColor colour = Qt::black) const;

    double measure(const QString &text, int size, bool bold) const;
    QList<QString> wrap(const QString &text, int size, bool bold, double maxWidth) const;
    QString breakLongWords(const QString &text, int size, double maxWidth) const;
    int stepFor(const QString &text, int size, bool bold, double scale, double leading = 1.35) const;
    ThermalLine paragraph(const QString &text, int size, bool bold) const;

    static int lineHeight(int size, double scale, double leading = 1.35);
    // N dots of the 576-dot page on this page, halves away from zero.
    static int scaled(double dots, double scale);
    static int atLeast(int minimum, int value) { return value < minimum ? minimum : value; }
    // Holds a character of the Arabic, Arabic Supplement or Arabic Presentation Forms blocks.
    static bool isUrdu(QStringView text);
    // RGBA pixels, row after row, to 1-bit rows: a dot is black when its alpha is above 61 and its
    // luminance below 160; the leftmost dot of 8 in the byte's top bit. Missing pixels are white.
    static QByteArray pack(const QByteArray &rgba, int width, int height);

private:
    const TextEngine &m_engine;
};
