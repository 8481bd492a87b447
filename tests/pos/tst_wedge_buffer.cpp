// The scanner's small rules: what a burst is, and how a scanned code is cleaned and judged.

#include "screen_kit/widgets/wedge_buffer.h"

#include <QTest>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

// Each slot ending in _data fills a table, and Qt Test then calls the slot of the same name once
// per row. QFETCH finds a column by its name, so a renamed column must be renamed in both slots.
class TestWedgeBuffer : public QObject {
    Q_OBJECT
private slots:
    void bursts_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QList<int>>("gapsMs"); // before each character after the first
        QTest::addColumn<QString>("burst");     // "-" for none
        QTest::newRow("four fast characters") << u"ab12"_s << QList<int>{5, 5, 5} << u"ab12"_s;
        QTest::newRow("three are too few") << u"123"_s << QList<int>{5, 5} << u"-"_s;
        QTest::newRow("a gap of 60 ms still belongs")
            << u"12345"_s << QList<int>{60, 60, 60, 60} << u"12345"_s;
        // The 61 ms gap stands before the fourth character: 1, 2 and 3 are dropped and 4 opens a
        // new run, which ends with exactly four characters.
        QTest::newRow("a gap above 60 ms starts again")
            << u"1234567"_s << QList<int>{5, 5, 61, 5, 5, 5} << u"4567"_s;
        QTest::newRow("too little left after the restart")
            << u"123456"_s << QList<int>{5, 5, 70, 5, 5} << u"-"_s;
    }
    void bursts() {
        QFETCH(QString, typed);
        QFETCH(QList<int>, gapsMs);
        QFETCH(QString, burst);
        WedgeBuffer buffer;
        UtcTime at = UtcTime::fromMilliseconds(1'000'000);
        for (int i = 0; i < typed.size(); ++i) {
            // gapsMs must hold one entry fewer than typed has characters; the first character has
            // no gap before it.
            if (i > 0) at = at + Microseconds(std::chrono::milliseconds(gapsMs[i - 1]));
            buffer.character(typed.mid(i, 1), at);
        }
        const std::optional<ScanBurst> finished = buffer.submit();
        QCOMPARE(finished ? finished->text : u"-"_s, burst);
        // Holds for rows without a burst too: submitting empties the buffer whether or not the
        // text was long enough.
        QVERIFY(buffer.isEmpty());
        // Submitting forgets the last time too: a late character starts nothing stale.
        buffer.character(u"9"_s, at + Microseconds(1s));
        QCOMPARE(buffer.submit().has_value(), false);
    }

    void cleaningAndJudging_data() {
        QTest::addColumn<QString>("scanned");
        QTest::addColumn<QString>("normal");
        QTest::addColumn<bool>("barcode");
        QTest::newRow("plain digits") << u"5449000000996"_s << u"5449000000996"_s << true;
        // Eight digits remain once the controls and the leading space are gone, enough for a
        // barcode, while the seven in the next row are not.
        QTest::newRow("control characters and spaces go")
            << u"\u0002 12345678\r\n\u007f"_s << u"12345678"_s << true;
        QTest::newRow("seven digits are short") << u"1234567"_s << u"1234567"_s << false;
        QTest::newRow("letters are no barcode") << u"ABC12345678"_s << u"ABC12345678"_s << false;
        QTest::newRow("inner space stays") << u" 1234 5678 "_s << u"1234 5678"_s << false;
        // A null QString equals an empty one, so the row accepts either.
        QTest::newRow("nothing left") << u"\t\r"_s << QString() << false;
    }
    void cleaningAndJudging() {
        QFETCH(QString, scanned);
        QFETCH(QString, normal);
        QFETCH(bool, barcode);
        QCOMPARE(normaliseScan(scanned), normal);
        QCOMPARE(looksLikeBarcode(normaliseScan(scanned)), barcode);
    }
};

QTEST_MAIN(TestWedgeBuffer)
#include "tst_wedge_buffer.moc"
