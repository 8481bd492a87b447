/*
 * Pins the exact bytes and text that EscPos builds for a receipt printer. The building calls
 * append to one buffer and can be chained, so the tables take bytes() at the end of a chain while
 * they are being filled, and the checks only compare the result. Commands are compared as hex,
 * laid-out lines as text. State carries over between calls: big halves the columns that later
 * layout calls have to work with.
 */
#include "features/printing/esc_pos.h"

#include <QTest>

using namespace Qt::StringLiterals;

namespace {

QString hex(const QByteArray &bytes) { return QString::fromLatin1(bytes.toHex(' ').toUpper()); }

// The printed text of a stream of lines, each line feed shown as "|".
QString lines(const QByteArray &bytes) { return QString::fromLatin1(bytes).replace(u'\n', u'|'); }

} // namespace

class TestEscPos : public QObject {
    Q_OBJECT
private slots:
    void commands_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("expected");
        QTest::newRow("init") << EscPos(48).init().bytes() << u"1B 40"_s;
        QTest::newRow("center") << EscPos(48).align(u"center").bytes() << u"1B 61 01"_s;
        QTest::newRow("right") << EscPos(48).align(u"right").bytes() << u"1B 61 02"_s;
        // Names other than center and right fall back to left, the empty one included.
        QTest::newRow("left, justify, empty")
            << EscPos(48).align(u"left").align(u"justify").align(u"").bytes()
            << u"1B 61 00 1B 61 00 1B 61 00"_s;
        QTest::newRow("bold on, off") << EscPos(48).bold().bold(false).bytes() << u"1B 45 01 1B 45 00"_s;
        QTest::newRow("big on, off") << EscPos(48).big().big(false).bytes() << u"1D 21 11 1D 21 00"_s;
        QTest::newRow("feed") << EscPos(48).feed().bytes() << u"1B 64 01"_s;
        // The count travels in a single byte, so 300 is held at 255 (FF), and -2 in the next row
        // at 0. Plain truncation would turn 300 into 44.
        QTest::newRow("feed 300") << EscPos(48).feed(300).bytes() << u"1B 64 FF"_s;
        QTest::newRow("feed -2") << EscPos(48).feed(-2).bytes() << u"1B 64 00"_s;
        QTest::newRow("cut") << EscPos(48).cut().bytes() << u"1B 64 03 1D 56 42 00"_s;
        QTest::newRow("drawer") << EscPos(48).drawer().bytes() << u"1B 70 00 19 FA"_s;
        QTest::newRow("line") << EscPos(48).line(u"Hi").bytes() << u"48 69 0A"_s;
        QTest::newRow("empty line") << EscPos(48).line().bytes() << u"0A"_s;
        // 10 columns halve to 5 under big, and the floor lifts that to 8, hence eight "=" after
        // the three bytes of the big command.
        QTest::newRow("rule of 8 under big")
            << EscPos(10).big().rule(u'=').bytes() << u"1D 21 11 3D 3D 3D 3D 3D 3D 3D 3D 0A"_s;
        // 7 dots do not fill one byte, so there is no raster to send and a text rule takes the
        // bar's place.
        QTest::newRow("bar of 7 dots is a rule")
            << EscPos(8).bar(7).bytes() << u"3D 3D 3D 3D 3D 3D 3D 3D 0A"_s;
        // The header gives the bytes per row and then the rows, each as two bytes with the low one
        // first: 2 and 3 here, followed by 2 x 3 bytes of FF.
        QTest::newRow("bar of 16 dots")
            << EscPos(48).bar(16).bytes() << u"1D 76 30 00 02 00 03 00 FF FF FF FF FF FF"_s;
        QTest::newRow("raster nothing without width")
            << EscPos(48).raster(7, 3, "\xff\xff\xff").bytes() << u""_s;
        QTest::newRow("raster nothing without rows") << EscPos(48).raster(8, 0, "\xff").bytes() << u""_s;
        QTest::newRow("raster nothing without image") << EscPos(48).raster(8, 1, {}).bytes() << u""_s;
        // 12 dots hold one whole byte, so the last 4 of each row are left out and the image is
        // read as one byte per row.
        QTest::newRow("raster drops the last dots")
            << EscPos(48).raster(12, 2, "\x81\x42").bytes() << u"1D 76 30 00 01 00 02 00 81 42"_s;
        QTest::newRow("raster clipped to the image")
            << EscPos(48).raster(16, 2, "\x01\x02\x03").bytes() << u"1D 76 30 00 02 00 02 00 01 02 03"_s;
        QTest::newRow("creating appends nothing") << EscPos(48).bytes() << u""_s;
    }
    void commands() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, expected);
        QCOMPARE(hex(bytes), expected);
    }

    void widthFollowsBigAndNeverFallsBelowEight_data() {
        QTest::addColumn<int>("columns");
        QTest::addColumn<bool>("big");
        QTest::addColumn<int>("width");
        QTest::newRow("32") << 32 << false << 32;
        QTest::newRow("32 big") << 32 << true << 16;
        QTest::newRow("10 big") << 10 << true << 8;
        QTest::newRow("5") << 5 << false << 8;
        QTest::newRow("48 big") << 48 << true << 24;
    }
    void widthFollowsBigAndNeverFallsBelowEight() {
        QFETCH(int, columns);
        QFETCH(bool, big);
        QFETCH(int, width);
        EscPos out(columns);
        out.big(big);
        QCOMPARE(out.width(), width);
    }

    void columnsByPaper() {
        QCOMPARE(EscPos::columnsFor(u"58mm"), 32);
        QCOMPARE(EscPos::columnsFor(u"a4"), 80);
        QCOMPARE(EscPos::columnsFor(u"80mm"), 48);
        // Paper names are matched with their case: "A4" is not "a4" and gets 48 columns, as 80mm
        // does.
        QCOMPARE(EscPos::columnsFor(u"A4"), 48);
    }

    void printable_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        // The accented letter is dropped, not turned into a plain e, and the tab and line break
        // leave no space behind.
        QTest::newRow("accent, tab, line break dropped") << u"Caf\u00e9\tau\nlait"_s << u"Cafaulait"_s;
        QTest::newRow("dashes") << u"a\u2014b\u2013c\u2212d\u00b7e"_s << u"a-b-c-d-e"_s;
        QTest::newRow("quotes") << u"\u2018x\u2019 \u201cy\u201d"_s << uR"('x' "y")"_s;
        QTest::newRow("signs") << u"\u2026 2\u00d73 \u00bd \u20a8 \u20ac \u00a3"_s
                               << u"... 2x3 1/2 Rs EUR GBP"_s;
        QTest::newRow("no-break space") << u"a\u00a0b"_s << u"a b"_s;
        QTest::newRow("emoji is one character") << u"a\U0001F600b"_s << u"ab"_s;
        // A string literal may not contain half of a surrogate pair, so it is added as a QChar.
        QTest::newRow("lone surrogate dropped") << u"a"_s + QChar(0xD83D) + u"b"_s << u"ab"_s;
        // Only the foreign letters go; the spaces on both sides stay, which leaves two in a row.
        QTest::newRow("other scripts dropped") << u"Chai \u0686\u0627\u0626\u06d2 tea"_s << u"Chai  tea"_s;
        QTest::newRow("DEL dropped") << u"a\u007fb~"_s << u"ab~"_s;
    }
    void printable() {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(EscPos::printable(text), expected);
        // Cleaning the cleaned text must change nothing, so the replacements themselves have to be
        // printable characters.
        QCOMPARE(EscPos::printable(expected), expected);
    }

    void wordwrap_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("expected");
        QTest::newRow("hard breaks") << u"abcdefghij"_s << 4 << u"abcd\nefgh\nij"_s;
        QTest::newRow("at the last space") << u"one two three"_s << 8 << u"one two\nthree"_s;
        QTest::newRow("fits") << u"one two"_s << 7 << u"one two"_s;
        // The space right after the fourth character counts as a break, so a word that exactly
        // fills the width is not split.
        QTest::newRow("space at the width") << u"abcd efgh"_s << 4 << u"abcd\nefgh"_s;
        // Breaking at the leading space would give an empty line, so the word is cut at the width
        // instead.
        QTest::newRow("leading space is no break") << u" abcdef"_s << 4 << u" abc\ndef"_s;
        // The break uses up one space, the last that fits; the one before it stays at the end of
        // the line.
        QTest::newRow("double space keeps one") << u"ab  cdefg"_s << 5 << u"ab \ncdefg"_s;
        QTest::newRow("width 0 unchanged") << u"a b c"_s << 0 << u"a b c"_s;
        QTest::newRow("empty") << u""_s << 4 << u""_s;
    }
    void wordwrap() {
        QFETCH(QString, text);
        QFETCH(int, width);
        QFETCH(QString, expected);
        QCOMPARE(EscPos::wordwrap(text, width), expected);
    }

    void layouts_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("expected");
        // 41 characters left, 12 right on 32 columns: room 19, cut to 18 (no trailing space) and a point.
        QTest::newRow("pair shortens the left")
            << EscPos(32).pair(u"Chicken tikka masala with extra naan xxxx", u"Rs 12,345.00").bytes()
            << u"Chicken tikka masa. Rs 12,345.00|"_s;
        // The cut at 18 characters falls just after a space. That space goes before the point is
        // added, so the left part is 17 + 1 and is padded back to 19.
        QTest::newRow("pair trims before the point")
            << EscPos(32).pair(u"Chicken tikka mas a with extra naan", u"Rs 1,234.005").bytes()
            << u"Chicken tikka mas.  Rs 1,234.005|"_s;
        // 31 characters on the right and the gap fill all 32 columns. The left text is then kept
        // whole, and the line runs to 36 characters.
        QTest::newRow("pair whose right leaves no room")
            << EscPos(32).pair(u"Left", u"0123456789012345678901234567890").bytes()
            << u"Left 0123456789012345678901234567890|"_s;
        QTest::newRow("pair fits") << EscPos(32).pair(u"Cash", u"100.00").bytes()
                                   << u"Cash                      100.00|"_s;
        // On 32 columns the label ends at column 22 and the amount is right-aligned in the last
        // 10; on 48 the split is 36 and 12.
        QTest::newRow("total on 32") << EscPos(32).total(u"Total", u"1,200.00").bytes()
                                     << u"                 Total  1,200.00|"_s;
        QTest::newRow("total on 48") << EscPos(48).total(u"Subtotal", u"12.50").bytes()
                                     << u"                            Subtotal       12.50|"_s;
        // The amount is never cut: 13 characters and a space take 14 columns, which leaves 18 for
        // the label.
        QTest::newRow("total with a 13-character amount")
            << EscPos(32).total(u"A label longer than eighteen", u"1,234,567.891").bytes()
            << u"A label longer tha 1,234,567.891|"_s;
        // mid(3) skips the command that switches big on. The line is laid out for 24 columns, 14
        // and 10.
        QTest::newRow("total under big on 48")
            << EscPos(48).big().total(u"TOTAL", u"9.00").bytes().mid(3) << u"         TOTAL      9.00|"_s;
        // The quantity and its space take 4 columns and the amount 10, which leaves 18 for the
        // name. "Chicken tikka masala" has 20 characters, so it breaks before the last word; later
        // lines are indented by 4 to stay under the name.
        QTest::newRow("row on 32 wraps the name")
            << EscPos(32).row(u"2", u"Chicken tikka masala with garlic naan and raita", u"1,100.00").bytes()
            << u"  2 Chicken tikka       1,100.00|    masala with garlic|    naan and raita|"_s;
        QTest::newRow("row keeps three of the quantity")
            << EscPos(32).row(u"12.5", u"Rice", u"5.00").bytes() << u"12. Rice                    5.00|"_s;
        QTest::newRow("row with an empty name")
            << EscPos(32).row(u"1", u"", u"5.00").bytes() << u"  1                         5.00|"_s;
        QTest::newRow("row without quantity or amount")
            << EscPos(32).row(u"", u"+ extra cheese", u"").bytes() << u"    + extra cheese|"_s;
        QTest::newRow("row on 48") << EscPos(48).row(u"1", u"Tea", u"150.00").bytes()
                                   << u"  1 Tea                                   150.00|"_s;
        // The indent comes off the width before wrapping: 28 columns hold the first 26 characters,
        // but not "allergens" as well.
        QTest::newRow("wrapped with indent 4 on 32")
            << EscPos(32).wrapped(u"Please ask our staff about allergens before ordering", 4).bytes()
            << u"    Please ask our staff about|    allergens before ordering|"_s;
        QTest::newRow("wrapped empty") << EscPos(32).wrapped(u"").bytes() << u"|"_s;
        // An indent of 9 on 8 columns leaves no width to wrap to, so the text stays on one line.
        QTest::newRow("wrapped with no room")
            << EscPos(8).wrapped(u"a b c", 9).bytes() << u"         a b c|"_s;
    }
    void layouts() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, expected);
        QCOMPARE(lines(bytes), expected);
    }

    void rowLinesNeverEndInASpace() {
        const QString name = u"Extra large family pizza with olives and peppers"_s;
        QCOMPARE(name.size(), 48);
        const QList<QByteArray> printed = EscPos(32).row(u"1", name, u"2,400.00").bytes().split('\n');
        QCOMPARE(printed.size(), 4); // three lines and the empty rest after the last line feed
        QVERIFY(printed[0].startsWith("  1 ") && printed[0].endsWith("2,400.00"));
        for (int i = 1; i < 3; ++i) {
            QVERIFY(printed[i].startsWith("    "));
            QVERIFY(!printed[i].endsWith(' '));
            // After the indent of 4, a line has at most the 18 columns of the name.
            QVERIFY(printed[i].size() - 4 <= 18);
        }
    }

    void rasterGoesOutInBandsOf256Rows() {
        const int width = 576;
        const int height = 600;
        QByteArray image(width / 8 * height, '\0');
        // Each row starts with its number modulo 251. As 256 is no multiple of 251, the same row
        // of the next band gets another mark (row 0 has 0, row 256 has 5), so a band sent twice or
        // out of order is noticed.
        for (int row = 0; row < height; ++row)
            image[row * (width / 8)] = char(row % 251);
        const QByteArray bytes = EscPos(48).raster(width, height, image).bytes();
        // A full band is its 8-byte header and 256 rows of 72 bytes. 600 rows make bands of 256,
        // 256 and 88, and 88 is the 58 in the last header.
        const qsizetype band = 8 + 72 * 256;
        QCOMPARE(bytes.size(), 3 * 8 + image.size());
        QCOMPARE(hex(bytes.left(8)), u"1D 76 30 00 48 00 00 01"_s);
        QCOMPARE(hex(bytes.mid(band, 8)), u"1D 76 30 00 48 00 00 01"_s);
        QCOMPARE(hex(bytes.mid(2 * band, 8)), u"1D 76 30 00 48 00 58 00"_s);
        QCOMPARE(bytes.mid(8, 72 * 256), image.left(72 * 256));
        QCOMPARE(bytes.mid(band + 8, 72 * 256), image.mid(72 * 256, 72 * 256));
        QCOMPARE(bytes.mid(2 * band + 8), image.mid(2 * 72 * 256));
    }

    void barOf576Dots() {
        const QByteArray bytes = EscPos(48).bar(576).bytes();
        QCOMPARE(hex(bytes.left(8)), u"1D 76 30 00 48 00 03 00"_s);
        QCOMPARE(bytes.mid(8), QByteArray(216, char(0xFF)));
    }

    // 300 / 8 is 37, hex 25, so the last 4 dots are lost. The image must be packed at 37 bytes a
    // row, not 38.
    void rasterOf300DotsSends37BytesARow() {
        const QByteArray image(37 * 2, char(0xAA));
        const QByteArray bytes = EscPos(48).raster(300, 2, image).bytes();
        QCOMPARE(hex(bytes.left(8)), u"1D 76 30 00 25 00 02 00"_s);
        QCOMPARE(bytes.mid(8), image);
    }

    // Reading the buffer does not empty it: the second result holds the first command as well.
    void bytesCanBeTakenTwice() {
        EscPos out(32);
        out.init();
        QCOMPARE(hex(out.bytes()), u"1B 40"_s);
        out.drawer();
        QCOMPARE(hex(out.bytes()), u"1B 40 1B 70 00 19 FA"_s);
    }
};

// Building bytes and strings needs no window system, so a core application is enough.
QTEST_GUILESS_MAIN(TestEscPos)
#include "tst_esc_pos.moc"
