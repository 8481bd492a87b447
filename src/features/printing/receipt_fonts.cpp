/*
 * Lays out single lines of receipt text in the bundled fonts and sets up the images they are drawn
 * on. lay() loads the fonts on first use, picks the family by script and measures against one
 * small shared image made by pageImage(), so the widths hold on any page from that same function.
 * The finished layout travels inside the returned line.
 */
#include "features/printing/receipt_fonts.h"

#include <QFontDatabase>
#include <QLoggingCategory>
#include <QPainter>
#include <QTextLayout>

using namespace Qt::StringLiterals;

namespace {

Q_LOGGING_CATEGORY(lcReceiptFonts, "tavrilo.printing.fonts")

// 96 dots per inch: a point size of n then fills n × 4/3 pixels, the size the pages ask for.
constexpr int dotsPerMeter = 3780;
constexpr double dotsPerInch = 96;

// The device every line is laid out against, in the measuring pass and the drawing pass alike.
const QImage &referenceDevice() {
    // Only the resolution matters, so 8 by 8 dots are enough; being static, it stays alive for the
    // layouts that are given its address.
    static const QImage device = ReceiptFontEngine::pageImage(8, 8);
    return device;
}

QFont fontFor(const QString &text, int size, bool bold) {
    QFont font;
    font.setFamilies(ThermalImage::isUrdu(text) ? QStringList{u"ReceiptUrdu"_s, u"ReceiptSans"_s}
                                                : QStringList{u"ReceiptSans"_s});
    // The factors cancel out, 4/3 × 72 / 96 = 1, so size 22 is 22 points, or about 29.3 pixels.
    font.setPointSizeF(size * 4.0 / 3.0 * 72.0 / dotsPerInch);
    font.setWeight(bold ? QFont::Bold : QFont::Normal);
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setStyleStrategy(QFont::StyleStrategy(QFont::PreferAntialias | QFont::NoSubpixelAntialias));
    return font;
}

} // namespace

void registerReceiptFonts() {
    // The result is true even when a face failed to load, so a failure is logged once and not
    // tried again.
    static const bool loaded = [] {
        for (const char *name :
             {"ReceiptSans-Regular", "ReceiptSans-Bold", "ReceiptUrdu-Regular", "ReceiptUrdu-Bold"}) {
            const QString path = u":/receipt-fonts/"_s + QLatin1String(name) + u".ttf"_s;
            if (QFontDatabase::addApplicationFont(path) < 0)
                qCWarning(lcReceiptFonts) << "could not load the receipt font" << path;
        }
        return true;
    }();
    Q_UNUSED(loaded);
}

ThermalLine ReceiptFontEngine::lay(const QString &text, int size, bool bold) const {
    registerReceiptFonts();
    auto layout = std::make_shared<QTextLayout>(text, fontFor(text, size, bold), &referenceDevice());
    // Absolute left: a right-to-left line starts at its left edge too, where it is placed.
    QTextOption option(Qt::AlignLeft | Qt::AlignAbsolute);
    option.setWrapMode(QTextOption::NoWrap);
    layout->setTextOption(option);
    layout->setCacheEnabled(true);
    layout->beginLayout();
    QTextLine line = layout->createLine();
    // Far wider than a page, so the natural width read below is the text's own. An invalid line
    // leaves the measures at their defaults.
    if (line.isValid()) line.setLineWidth(1e6);
    layout->endLayout();
    ThermalLine out{.text = text, .size = size, .bold = bold};
    if (line.isValid()) {
        out.width = line.naturalTextWidth();
        out.height = line.height();
        out.baseline = line.ascent();
    }
    out.layout = std::move(layout);
    return out;
}

QImage ReceiptFontEngine::pageImage(int width, int height) {
    // The pixels of a new QImage are uninitialised; the caller must fill them before drawing.
    QImage page(width, height, QImage::Format_RGBA8888);
    if (page.isNull()) return page;
    page.setDotsPerMeterX(dotsPerMeter);
    page.setDotsPerMeterY(dotsPerMeter);
    return page;
}

void ReceiptFontEngine::prepare(QPainter &painter) {
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
}
