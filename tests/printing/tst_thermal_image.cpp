// The raster page under every picture the till prints: packing pixels into printer dots, the two
// passes of a page, and the placing, wrapping and spacing of text, checked to the dot with a
// fixed-advance text engine; then the shipped fonts themselves.

#include "features/printing/receipt_fonts.h"
#include "features/printing/thermal_image.h"
#include "support/thermal_fakes.h"

#include <QRawFont>
#include <QTest>
#include <QTextLayout>

using namespace Qt::StringLiterals;

namespace {

// One row of 8 dots: the first is the given pixel, the rest white.
QByteArray rowStartingWith(int r, int g, int b, int a) {
    QByteArray pixels;
    pixels.append(char(r)).append(char(g)).append(char(b)).append(char(a));
    for (int k = 1; k < 8; ++k)
        pixels.append(4, char(255));
    return pixels;
}

const QString urdu = u"\u0633\u0644\u0627\u0645"_s; // "salaam"

} // namespace

class TestThermalImage : public QObject {
    Q_OBJECT
private slots:
    void packBlackByAlphaAndLuminance_data() {
        QTest::addColumn<QByteArray>("pixels");
        QTest::addColumn<int>("byte");
        QTest::newRow("black at alpha 61 is white") << rowStartingWith(0, 0, 0, 61) << 0x00;
        QTest::newRow("grey 159 at alpha 62 is black") << rowStartingWith(159, 159, 159, 62) << 0x80;
        QTest::newRow("grey 160 is white") << rowStartingWith(160, 160, 160, 255) << 0x00;
        // 0.299 R + 0.587 G + 0.114 B: green alone is 149.7, green and blue 178.7.
        QTest::newRow("green is black") << rowStartingWith(0, 255, 0, 255) << 0x80;
        QTest::newRow("cyan is white") << rowStartingWith(0, 255, 255, 255) << 0x00;
        QTest::newRow("red is black") << rowStartingWith(255, 0, 0, 255) << 0x80;
    }
    void packBlackByAlphaAndLuminance() {
        QFETCH(QByteArray, pixels);
        QFETCH(int, byte);
        QCOMPARE(ThermalImage::pack(pixels, 8, 1), QByteArray(1, char(byte)));
    }

    // Dot 0 is the top bit of the first byte, dot 9 the second bit of the next; pixels missing from
    // the data are white.
    void packBitOrderAndShortData() {
        QByteArray row;
        for (int c = 0; c < 16; ++c)
            row.append(c == 0 || c == 9 ? QByteArray("\0\0\0\xff", 4) : QByteArray(4, char(255)));
        QCOMPARE(ThermalImage::pack(row, 16, 1), QByteArray("\x80\x40", 2));
        QCOMPARE(ThermalImage::pack(row, 16, 2), QByteArray("\x80\x40\0\0", 4));
        QCOMPARE(ThermalImage::pack(row.left(4 * 9 + 3), 16, 1), QByteArray("\x80\0", 2));
    }

    // 570 dots are drawn as 568, at the scale of 568 dots; the layout draws on a white page.
    void paintTakesTheWidthDownToWholeBytes() {
        FixedAdvanceEngine engine;
        const ThermalImage page(engine);
        QList<std::tuple<bool, int, double>> calls;
        const auto bitmap = page.paint(570, [&](ThermalCanvas *canvas, int width, double scale) {
            calls.append({canvas != nullptr, width, scale});
            if (canvas) canvas->fill(QRectF(8, 1, 8, 1), Qt::black);
            return 3;
        });
        QVERIFY(bitmap);
        QCOMPARE(bitmap->width, 568);
        QCOMPARE(bitmap->height, 3);
        QByteArray expected(71 * 3, '\0');
        expected[71 + 1] = char(0xFF);
        QCOMPARE(bitmap->bytes, expected);
        const double scale = 568 / 576.0;
        QCOMPARE(calls, (QList<std::tuple<bool, int, double>>{{false, 568, scale}, {true, 568, scale}}));
    }

    void paintOfNoHeightIsNoPage_data() {
        QTest::addColumn<int>("height");
        QTest::newRow("0") << 0;
        QTest::newRow("negative") << -4;
    }
    void paintOfNoHeightIsNoPage() {
        QFETCH(int, height);
        FixedAdvanceEngine engine;
        int passes = 0;
        const auto bitmap = ThermalImage(engine).paint(576, [&](ThermalCanvas *, int, double) {
            ++passes;
            return height;
        });
        QVERIFY(!bitmap);
        QCOMPARE(passes, 1);
    }

    // An empty or blank text draws nothing and takes one line.
    void textOfNothingTakesOneLine_data() {
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << QString();
        QTest::newRow("blank") << u"  \t "_s;
    }
    void textOfNothingTakesOneLine() {
        QFETCH(QString, text);
        FixedAdvanceEngine engine;
        RecordingCanvas canvas;
        const int y =
            ThermalImage(engine).text(&canvas, text, 8, 100, 384, {15, false, ThermalAlign::left, 1.6});
        QVERIFY(canvas.texts.isEmpty());
        QCOMPARE(y, 100 + ThermalImage::lineHeight(15, 384 / 576.0, 1.6));
        QCOMPARE(y, 100 + 24 + 1);
    }

    // Each wrapped line is placed by the alignment; the baseline falls `size` below y.
    void textPlacesEachLine_data() {
        QTest::addColumn<int>("align");
        QTest::addColumn<QList<double>>("lefts");
        // Size 20: 10 dots a character, so "one two" is 70 wide and "three" 50. A page of 200 with
        // margins of 60 leaves 80: two lines, centred on 100 or ending at 140.
        QTest::newRow("left") << int(ThermalAlign::left) << QList<double>{60, 60};
        QTest::newRow("center") << int(ThermalAlign::center) << QList<double>{65, 75};
        QTest::newRow("right") << int(ThermalAlign::right) << QList<double>{70, 90};
    }
    void textPlacesEachLine() {
        QFETCH(int, align);
        QFETCH(QList<double>, lefts);
        FixedAdvanceEngine engine;
        RecordingCanvas canvas;
        const int y = ThermalImage(engine).text(&canvas, u"one two three"_s, 60, 50, 200,
                                                {20, true, ThermalAlign(align), 1.35});
        QCOMPARE(canvas.strings(), (QStringList{u"one two"_s, u"three"_s}));
        // 20 × 1.35 = 27, and 2 dots at the scale of 200 / 576 round to 1.
        const int step = 28;
        QCOMPARE(ThermalImage::lineHeight(20, 200 / 576.0), step);
        QCOMPARE(y, 50 + 2 * step);
        // The baseline (0.8 of the size below the top) falls 20 below y.
        QCOMPARE(canvas.texts[0].topLeft, QPointF(lefts[0], 54));
        QCOMPARE(canvas.texts[1].topLeft, QPointF(lefts[1], 54 + step));
        QVERIFY(canvas.texts[0].bold);
        // Measured without a canvas, the page moves on just as far.
        QCOMPARE(ThermalImage(engine).text(nullptr, u"one two three"_s, 60, 50, 200,
                                           {20, true, ThermalAlign(align), 1.35}),
                 y);
    }

    void wrapByWords_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("width");
        QTest::addColumn<QStringList>("lines");
        // Size 10: 5 dots a character.
        QTest::newRow("runs of space, fits") << u"  a   b  "_s << 15.0 << QStringList{u"a b"_s};
        QTest::newRow("runs of space, too narrow") << u"  a   b  "_s << 14.0 << QStringList{u"a"_s, u"b"_s};
        QTest::newRow("a long word stays whole") << u"abcdefghij"_s << 20.0 << QStringList{u"abcdefghij"_s};
        QTest::newRow("greedy") << u"ab cd ef gh"_s << 39.0 << QStringList{u"ab cd"_s, u"ef gh"_s};
        QTest::newRow("empty") << QString() << 40.0 << QStringList{QString()};
    }
    void wrapByWords() {
        QFETCH(QString, text);
        QFETCH(double, width);
        QFETCH(QStringList, lines);
        FixedAdvanceEngine engine;
        QCOMPARE(ThermalImage(engine).wrap(text, 10, false, width), lines);
    }

    void breakLongWordsIntoPiecesThatFit_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("width");
        QTest::addColumn<QString>("broken");
        QTest::newRow("pieces of four") << u"abcdefghij"_s << 20.0 << u"abcd efgh ij"_s;
        QTest::newRow("a character wider than the width") << u"abc"_s << 3.0 << u"a b c"_s;
        QTest::newRow("space runs become one") << u" ab \t  cd "_s << 20.0 << u"ab cd"_s;
        // A character outside the basic plane is one piece, not two halves.
        QTest::newRow("code points") << u"a\U0001F600b"_s << 5.0 << u"a \U0001F600 b"_s;
    }
    void breakLongWordsIntoPiecesThatFit() {
        QFETCH(QString, text);
        QFETCH(double, width);
        QFETCH(QString, broken);
        FixedAdvanceEngine engine;
        QCOMPARE(ThermalImage(engine).breakLongWords(text, 10, width), broken);
    }

    // Arabic script is placed a tenth of its line above y and takes at least 0.8 of its height
    // and a scaled 8 dots.
    void anArabicScriptLineSitsHigherAndStepsFurther() {
        FixedAdvanceEngine engine;
        const ThermalImage page(engine);
        RecordingCanvas canvas;
        page.put(&canvas, urdu, 50, 100, {20});
        QCOMPARE(canvas.texts[0].topLeft, QPointF(50, 100 - 0.1 * 40));
        QCOMPARE(page.stepFor(urdu, 20, false, 1), 32 + 8);
        QCOMPARE(page.stepFor(u"salaam"_s, 20, false, 1), ThermalImage::lineHeight(20, 1));
        // Where the ordinary line is taller, it wins.
        QCOMPARE(page.stepFor(urdu, 20, false, 1, 3.0), 60 + 2);
    }

    void isUrdu_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("urdu");
        QTest::newRow("latin") << u"Chicken tikka \u00bd"_s << false;
        QTest::newRow("arabic") << u"Tikka \u0628"_s << true;
        QTest::newRow("arabic supplement") << u"\u0750"_s << true;
        QTest::newRow("presentation forms a") << u"\uFB50"_s << true;
        QTest::newRow("presentation forms b") << u"\uFEFF"_s << true;
        QTest::newRow("syriac") << u"\u0710"_s << false;
    }
    void isUrdu() {
        QFETCH(QString, text);
        QFETCH(bool, urdu);
        QCOMPARE(ThermalImage::isUrdu(text), urdu);
    }

    void ruleIsOneDotHighAndStepsAtLeastTwo_data() {
        QTest::addColumn<double>("scale");
        QTest::addColumn<int>("step");
        QTest::newRow("80mm") << 1.0 << 8;
        QTest::newRow("58mm") << 384 / 576.0 << 5;
        QTest::newRow("8 x scale below 1.5") << 0.18 << 2;
    }
    void ruleIsOneDotHighAndStepsAtLeastTwo() {
        QFETCH(double, scale);
        QFETCH(int, step);
        FixedAdvanceEngine engine;
        RecordingCanvas canvas;
        QCOMPARE(ThermalImage(engine).rule(&canvas, 40, {8, 376, scale}), 40 + step);
        QCOMPARE(canvas.fills.size(), 1);
        QCOMPARE(canvas.fills[0].rect, QRectF(8, 40, 369, 1));
        QCOMPARE(ThermalImage(engine).rule(nullptr, 40, {8, 376, scale}), 40 + step);
    }

    // The label at the left; the value broken to fit the room beside it and right-aligned.
    void pairWrapped() {
        FixedAdvanceEngine engine;
        const ThermalImage page(engine);
        RecordingCanvas canvas;
        // "Address" is 35 wide at size 10, the gap 16: 49 dots of room, 9 characters.
        const int y = page.pairWrapped(&canvas, u"Address"_s, u"abcdefghijklmno pq"_s, 20, {0, 100, 1}, 10);
        QCOMPARE(canvas.strings(), (QStringList{u"Address"_s, u"abcdefghi"_s, u"jklmno pq"_s}));
        QCOMPARE(canvas.texts[0].topLeft, QPointF(0, 22));
        QCOMPARE(canvas.texts[1].right(), 100.0);
        QCOMPARE(canvas.texts[2].topLeft.y(), 22.0 + 18);
        QCOMPARE(y, 20 + 2 * 18);

        canvas.texts.clear();
        QCOMPARE(page.pairWrapped(&canvas, u"Note"_s, {}, 20, {0, 100, 1}, 10),
                 20 + ThermalImage::lineHeight(10, 1, 1.6));
        QCOMPARE(canvas.strings(), QStringList{u"Note"_s});
    }

    // Both texts on one line, unwrapped; the taller step wins.
    void pairTakesTheTallerStep() {
        FixedAdvanceEngine engine;
        RecordingCanvas canvas;
        const int y =
            ThermalImage(engine).pair(&canvas, u"Customer"_s, urdu, 10, {12, 564, 1}, {19, false, {}, 1.6});
        QCOMPARE(canvas.texts[0].topLeft.x(), 12.0);
        QCOMPARE(canvas.texts[1].right(), 564.0);
        QCOMPARE(y, 10 + std::max(ThermalImage::lineHeight(19, 1, 1.6), 30 + 8));
    }

    // The shipped faces are what the names resolve to, each covering what it is there for, and a
    // line measures the same every time it is laid out.
    void theShippedFontsServeTheirText() {
        const TextEngine &engine = ThermalImage::fontEngine();
        const ThermalLine latin = engine.lay(u"\u00bd \u2014 \u00d7 \u2022 \u2212 \u20a8"_s, 22, false);
        QVERIFY(latin.layout);
        const QFont sans = latin.layout->font();
        QCOMPARE(sans.families(), QStringList{u"ReceiptSans"_s});
        QCOMPARE(sans.hintingPreference(), QFont::PreferNoHinting);
        const QRawFont rawSans = QRawFont::fromFont(sans);
        QCOMPARE(rawSans.familyName(), u"ReceiptSans"_s);
        for (const QChar c : u"\u00bd\u2014\u00d7\u2022\u2212\u20a8\u20ac\u00a3"_s)
            QVERIFY2(rawSans.supportsCharacter(c), qPrintable(QString::number(c.unicode(), 16)));

        const ThermalLine arabic = engine.lay(u"\u0686\u0627\u0626\u06d2 \u06af\u0631\u0645"_s, 22, true);
        QCOMPARE(arabic.layout->font().families(), (QStringList{u"ReceiptUrdu"_s, u"ReceiptSans"_s}));
        const QRawFont rawUrdu = QRawFont::fromFont(arabic.layout->font());
        QCOMPARE(rawUrdu.familyName(), u"ReceiptUrdu"_s);
        for (const QChar c : u"\u0679\u0688\u0691\u06ba\u06be\u06c1\u06cc\u06d2\u0686\u06af"_s)
            QVERIFY2(rawUrdu.supportsCharacter(c), qPrintable(QString::number(c.unicode(), 16)));

        const ThermalLine again = engine.lay(latin.text, 22, false);
        QCOMPARE(again.width, latin.width);
        QCOMPARE(again.height, latin.height);
        QVERIFY(latin.width > 0 && latin.baseline > 0 && latin.height > latin.baseline);
        QVERIFY(engine.lay(latin.text, 22, true).width > latin.width);
    }
};

QTEST_MAIN(TestThermalImage)
#include "tst_thermal_image.moc"
