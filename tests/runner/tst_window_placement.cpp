/*
 * Checks the window placement code from the stored bytes up to real windows. The first tables
 * compare the encoded record and what decoding accepts. The next ones call the decisions, normal
 * or maximised and where a first window goes, with made-up work areas, so the screen in use does
 * not matter. The rest take a QWindow through tracker, restore, show and save against an ini file
 * in a temporary folder. The tracker is attached before the window is shown, because saving takes
 * the normal rectangle from it even when the window is maximised by then.
 */
#include "runner/placement_record.h"
#include "runner/window_placement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>

#include <memory>

namespace {
// Writes the low byte first, so 40 at offset 0 becomes 28 00 00 00. The array is taken by value,
// which leaves the caller's record unchanged; the offset must leave room for four bytes.
QByteArray withU32At(QByteArray bytes, int offset, quint32 value) {
    for (int i = 0; i < 4; ++i)
        bytes[offset + i] = char((value >> (8 * i)) & 0xFF);
    return bytes;
}
} // namespace

class TestWindowPlacement : public QObject {
    Q_OBJECT

private slots:
    // The record is eleven 32-bit fields, 44 bytes in all: its own length, flags, show command,
    // the minimised and maximised positions, then left, top, right and bottom.
    void encodesTheRecordLittleEndian_data() {
        QTest::addColumn<WindowPlacement>("placement");
        QTest::addColumn<QByteArray>("bytes");

        // Right and bottom lie one past the last pixel, unlike QRect::right(): 10 + 1366 = 1376 is
        // 0x560 and 10 + 768 = 778 is 0x30a. Positions that are not set are written as -1.
        QTest::newRow("normal window")
            << placementRecord(WindowPlacement::showNormal, QRect(10, 10, 1366, 768))
            << QByteArray::fromHex("2c000000 00000000 01000000"
                                   "ffffffff ffffffff ffffffff ffffffff"
                                   "0a000000 0a000000 60050000 0a030000");
        // Negative numbers are stored in two's complement: -1920 is 0xfffff880, so its bytes read
        // 80 f8 ff ff. The right edge comes to -1920 + 1920 = 0 and the bottom to -40 + 1080 =
        // 1040, or 0x410.
        WindowPlacement left = placementRecord(WindowPlacement::showMaximized, QRect(-1920, -40, 1920, 1080));
        left.flags = WindowPlacement::restoreToMaximized;
        left.minPosition = {-32000, -32000};
        // 258 is 0x102, whose two lowest bytes differ, so a swapped byte order would show.
        left.maxPosition = {258, 1};
        QTest::newRow("maximised on a monitor to the left")
            << left
            << QByteArray::fromHex("2c000000 02000000 03000000"
                                   "0083ffff 0083ffff 02010000 01000000"
                                   "80f8ffff d8ffffff 00000000 10040000");
    }

    void encodesTheRecordLittleEndian() {
        QFETCH(WindowPlacement, placement);
        QFETCH(QByteArray, bytes);
        QCOMPARE(placement.encode(), bytes);
        QCOMPARE(WindowPlacement::decode(bytes), std::optional(placement));
    }

    void refusesAnythingButAValidRecord_data() {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<bool>("accepted");

        // Most rows below change one thing in this record. Offset 0 is the length field and offset
        // 8 the show command.
        const QByteArray valid =
            placementRecord(WindowPlacement::showNormal, QRect(100, 50, 640, 480)).encode();
        QTest::newRow("valid") << QVariant(valid) << true;
        QTest::newRow("minimised") << QVariant(withU32At(valid, 8, 2)) << true;
        QTest::newRow("maximised") << QVariant(withU32At(valid, 8, 3)) << true;
        QTest::newRow("nothing stored") << QVariant() << false;
        // One field short here and one field too many in the next row: the size has to be exactly
        // 44.
        QTest::newRow("40 bytes") << QVariant(valid.left(40)) << false;
        QTest::newRow("48 bytes") << QVariant(valid + QByteArray(4, '\0')) << false;
        QTest::newRow("length field 40") << QVariant(withU32At(valid, 0, 40)) << false;
        // Show commands 1 to 3 are accepted, so 0 and 4 test both sides of the range.
        QTest::newRow("show command hidden") << QVariant(withU32At(valid, 8, 0)) << false;
        QTest::newRow("show command 4") << QVariant(withU32At(valid, 8, 4)) << false;
        // The string has 44 characters, the size of a true record, so only its type can give it
        // away.
        QTest::newRow("text, not bytes") << QVariant(QString::fromLatin1(valid.toHex().left(44))) << false;
        QTest::newRow("a number") << QVariant(44) << false;
    }

    void refusesAnythingButAValidRecord() {
        QFETCH(QVariant, stored);
        QFETCH(bool, accepted);
        const auto decoded = WindowPlacement::decode(stored);
        QCOMPARE(decoded.has_value(), accepted);
        // The right and bottom edges, 740 and 530, must turn back into a width of 640 and a height
        // of 480.
        if (accepted) QCOMPARE(decoded->normalPosition, QRect(100, 50, 640, 480));
    }

    void describesTheWindowState_data() {
        QTest::addColumn<Qt::WindowStates>("states");
        QTest::addColumn<quint32>("showCmd");
        QTest::addColumn<quint32>("flags");

        QTest::newRow("normal") << Qt::WindowStates(Qt::WindowNoState) << WindowPlacement::showNormal << 0u;
        QTest::newRow("maximised") << Qt::WindowStates(Qt::WindowMaximized) << WindowPlacement::showMaximized
                                   << 0u;
        QTest::newRow("minimised") << Qt::WindowStates(Qt::WindowMinimized) << WindowPlacement::showMinimized
                                   << 0u;
        // Minimised wins when both states are set, and the flag is what remembers that the window
        // was maximised before.
        QTest::newRow("minimised from maximised")
            << (Qt::WindowMinimized | Qt::WindowMaximized) << WindowPlacement::showMinimized
            << WindowPlacement::restoreToMaximized;
    }

    void describesTheWindowState() {
        QFETCH(Qt::WindowStates, states);
        QFETCH(quint32, showCmd);
        QFETCH(quint32, flags);
        const WindowPlacement placement = placementOf(states, QRect(5, 6, 700, 500));
        QCOMPARE(placement.showCmd, showCmd);
        QCOMPARE(placement.flags, flags);
        QCOMPARE(placement.normalPosition, QRect(5, 6, 700, 500));
    }

    void decidesBetweenNormalAndMaximised_data() {
        QTest::addColumn<Qt::WindowStates>("states");
        QTest::addColumn<QRect>("window");
        QTest::addColumn<bool>("hasWorkArea");
        QTest::addColumn<bool>("maximised");

        const auto normal = Qt::WindowStates(Qt::WindowNoState);
        // Work area used below: 1920 x 1040 at the origin (right 1919, bottom 1039).
        QTest::newRow("fits") << normal << QRect(10, 10, 1366, 768) << true << false;
        QTest::newRow("stored maximised")
            << Qt::WindowStates(Qt::WindowMaximized) << QRect(10, 10, 800, 600) << true << true;
        // Up to 16 pixels beyond the work area still count as fitting: 1936 - 1920 = 16.
        QTest::newRow("wider by 16") << normal << QRect(-8, 0, 1936, 600) << true << false;
        // Starting at -100 puts the right edge at 1836, well inside, so only the excess width of
        // 17 can decide. The next row does the same for height, with its bottom edge at 956.
        QTest::newRow("wider by 17") << normal << QRect(-100, 0, 1937, 600) << true << true;
        QTest::newRow("taller by 17") << normal << QRect(0, -100, 800, 1057) << true << true;
        // The last column is 1136 + 800 - 1 = 1935, which is 16 past 1919. One pixel further right
        // tips it over.
        QTest::newRow("right edge off by 16") << normal << QRect(1136, 10, 800, 600) << true << false;
        QTest::newRow("right edge off by 17") << normal << QRect(1137, 10, 800, 600) << true << true;
        QTest::newRow("bottom edge off by 17") << normal << QRect(10, 457, 800, 600) << true << true;
        // Only the right and bottom edges are judged, so a window hanging far off the left or top
        // stays normal.
        QTest::newRow("left edge far off") << normal << QRect(-700, 10, 800, 600) << true << false;
        QTest::newRow("top edge far off") << normal << QRect(10, -500, 800, 600) << true << false;
        // The created rectangle of 10,10 1366x768 multiplied by 1.5.
        QTest::newRow("150% size on a 1080p work area")
            << normal << QRect(15, 15, 2049, 1152) << true << true;
        // Without a work area there is nothing to measure against, so the stored state alone
        // decides.
        QTest::newRow("no monitor") << normal << QRect(0, 0, 5000, 5000) << false << false;
        QTest::newRow("no monitor, stored maximised")
            << Qt::WindowStates(Qt::WindowMaximized) << QRect(0, 0, 800, 600) << false << true;
    }

    void decidesBetweenNormalAndMaximised() {
        QFETCH(Qt::WindowStates, states);
        QFETCH(QRect, window);
        QFETCH(bool, hasWorkArea);
        QFETCH(bool, maximised);
        const auto workArea = hasWorkArea ? std::optional(QRect(0, 0, 1920, 1040)) : std::nullopt;
        QCOMPARE(showsMaximised(states, window, workArea), maximised);
    }

    // The first start, with nothing stored: the window fits the screen's work area with its frame,
    // and one the work area cannot hold opens maximised, made no larger than the work area, so it
    // fits even where nothing maximises it.
    void firstPlacementFitsTheWorkArea_data() {
        QTest::addColumn<QRect>("workArea");
        QTest::addColumn<QMargins>("frame");
        QTest::addColumn<QRect>("placed");
        QTest::addColumn<bool>("maximised");
        const QRect created(10, 10, 1366, 768);
        const QMargins none;
        // Margins in the order left, top, right, bottom: the frame adds 16 to the width and 39 to
        // the height.
        const QMargins titled(8, 31, 8, 8);
        QTest::newRow("a 1366x768 screen")
            << QRect(0, 0, 1366, 768) << none << QRect(0, 0, 1366, 768) << true;
        QTest::newRow("a taskbar under it")
            << QRect(0, 0, 1366, 728) << none << QRect(0, 0, 1366, 728) << true;
        // The frame comes off the work area: 1366 - 16 = 1350 and 768 - 39 = 729, placed at 8,31
        // so that the frame begins at the corner.
        QTest::newRow("a 1366x768 screen, titled")
            << QRect(0, 0, 1366, 768) << titled << QRect(8, 31, 1350, 729) << true;
        // With its frame the window needs 1382 by 807, which fits. Only the top moves, from 10 to
        // 31, to bring the title bar onto the screen.
        QTest::newRow("room for the title bar too")
            << QRect(0, 0, 1600, 900) << titled << QRect(10, 31, 1366, 768) << false;
        // The framed height of 807 exceeds 800, so the height shrinks to 800 - 39 = 761 and the
        // window opens maximised. The width fits and stays as it was.
        QTest::newRow("no room for the title bar")
            << QRect(0, 0, 1400, 800) << titled << QRect(10, 31, 1366, 761) << true;
        QTest::newRow("a second 1366x768 screen to the right")
            << QRect(1920, 0, 1366, 768) << none << QRect(1920, 0, 1366, 768) << true;
        // The created top of 10 lies above this work area, so it moves down to 40 while the size
        // stays.
        QTest::newRow("a panel at the top")
            << QRect(0, 40, 1920, 1040) << none << QRect(10, 40, 1366, 768) << false;
        QTest::newRow("a large screen") << QRect(0, 0, 1920, 1040) << none << created << false;
        QTest::newRow("a second screen to the right")
            << QRect(1920, 0, 1920, 1080) << none << QRect(1920, 10, 1366, 768) << false;
        QTest::newRow("no work area") << QRect() << none << created << false;
    }
    void firstPlacementFitsTheWorkArea() {
        QFETCH(QRect, workArea);
        QFETCH(QMargins, frame);
        QFETCH(QRect, placed);
        QFETCH(bool, maximised);
        const FirstPlacement first = firstPlacement(QRect(10, 10, 1366, 768), workArea, frame);
        QCOMPARE(first.geometry, placed);
        QCOMPARE(first.maximised, maximised);
        // The frame is added back here, since it is the framed window that must stay inside. An
        // empty work area contains nothing and is left out.
        if (!workArea.isEmpty()) QVERIFY(workArea.contains(first.geometry.marginsAdded(frame)));
    }

    // A first start on a screen no larger than the window: it opens maximised, not reaching past the
    // screen's foot.
    void firstStartOnASmallScreen() {
        QTemporaryDir dir;
        QSettings settings(dir.filePath(QStringLiteral("placement.ini")), QSettings::IniFormat);
        const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
        QWindow window;
        // As large as the work area but shifted by 10, so it overruns by less than the 16 pixels
        // that the normal-or-maximised decision lets pass. It has to open maximised all the same.
        window.setGeometry(QRect(available.topLeft() + QPoint(10, 10), available.size()));
        NormalGeometryTracker tracker(&window);
        RestoreWindowPlacement(settings, tracker);
        ShowWindowFitted(window);
        QVERIFY(QTest::qWaitForWindowExposed(&window, patient(5000)));
        QCOMPARE(window.windowStates(), Qt::WindowStates(Qt::WindowMaximized));
    }

    // A window that starts from the stored placement and is closed straight away stores what it was
    // shown as.
    void restoresShowsAndSavesAgain_data() {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<Qt::WindowState>("shownAs");
        QTest::addColumn<WindowPlacement>("saved");

        const QRect inside(40, 30, 400, 300);
        const QRect created(10, 10, 300, 200);
        const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
        // Its right edge ends 199 pixels past the screen's, far over the 16 allowed.
        const QRect offRight(available.right() - 200, 30, 400, 300);

        QTest::newRow("normal") << QVariant(placementRecord(1, inside).encode()) << Qt::WindowNoState
                                << placementRecord(1, inside);
        QTest::newRow("maximised") << QVariant(placementRecord(3, inside).encode()) << Qt::WindowMaximized
                                   << placementRecord(3, inside);
        // A window closed while minimised comes back as a normal one, and show command 2 is
        // replaced by 1 on saving.
        QTest::newRow("closed minimised opens normal") << QVariant(placementRecord(2, inside).encode())
                                                       << Qt::WindowNoState << placementRecord(1, inside);
        // The saved record keeps the rectangle as it was stored, off the edge, and only the show
        // command changes to 3.
        QTest::newRow("off the right edge opens maximised")
            << QVariant(placementRecord(1, offRight).encode()) << Qt::WindowMaximized
            << placementRecord(3, offRight);
        QTest::newRow("nothing stored") << QVariant() << Qt::WindowNoState << placementRecord(1, created);
        QTest::newRow("wrong size keeps the created place")
            << QVariant(placementRecord(3, inside).encode().left(40)) << Qt::WindowNoState
            << placementRecord(1, created);
    }

    void restoresShowsAndSavesAgain() {
        QFETCH(QVariant, stored);
        QFETCH(Qt::WindowState, shownAs);
        QFETCH(WindowPlacement, saved);

        QTemporaryDir dir;
        QSettings settings(dir.filePath(QStringLiteral("placement.ini")), QSettings::IniFormat);
        if (stored.isValid()) settings.setValue(QLatin1String(windowPlacementValue), stored);

        QWindow window;
        // Must equal the created rectangle in the data table, which the rows without a usable
        // record expect back.
        window.setGeometry(10, 10, 300, 200);
        // The tracker comes first, as restoring works through it and saving asks it for the normal
        // rectangle later.
        NormalGeometryTracker tracker(&window);
        RestoreWindowPlacement(settings, tracker);
        ShowWindowFitted(window);
        QVERIFY(QTest::qWaitForWindowExposed(&window, patient(5000)));
        QCOMPARE(window.windowStates(), Qt::WindowStates(shownAs));

        SaveWindowPlacement(settings, tracker);
        QCOMPARE(WindowPlacement::decode(settings.value(QLatin1String(windowPlacementValue))),
                 std::optional(saved));
    }

    // Maximising or minimising a shown window must not lose the rectangle it goes back to.
    void keepsTheNormalRectangleWhileMaximisedOrMinimised_data() {
        QTest::addColumn<Qt::WindowState>("state");
        QTest::addColumn<quint32>("showCmd");
        QTest::newRow("maximised") << Qt::WindowMaximized << WindowPlacement::showMaximized;
        // Saved as normal, although placementOf reports showMinimized for the same state, so the
        // next start does not open minimised.
        QTest::newRow("minimised") << Qt::WindowMinimized << WindowPlacement::showNormal;
    }

    void keepsTheNormalRectangleWhileMaximisedOrMinimised() {
        QFETCH(Qt::WindowState, state);
        QFETCH(quint32, showCmd);

        QWindow window;
        NormalGeometryTracker tracker(&window);
        window.setGeometry(60, 70, 320, 240);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window, patient(5000)));
        // The move is made while shown, so Qt reports it only through the event loop.
        QSignalSpy resized(&window, &QWindow::widthChanged);
        // The width goes from 320 to 360 because a mere move would not emit widthChanged. The
        // saved rectangle must be this one, not the one the window was first shown with.
        window.setGeometry(80, 90, 360, 250);
        QVERIFY(resized.wait(patient(5000)));
        window.setWindowStates(state);
        // Saving before the maximised geometry arrives would pass even if the window's current
        // rectangle were stored by mistake. Minimising is given no such wait.
        if (state == Qt::WindowMaximized) QTRY_VERIFY(window.geometry() != QRect(80, 90, 360, 250));

        QTemporaryDir dir;
        QSettings settings(dir.filePath(QStringLiteral("placement.ini")), QSettings::IniFormat);
        SaveWindowPlacement(settings, tracker);
        const auto saved = WindowPlacement::decode(settings.value(QLatin1String(windowPlacementValue)));
        QVERIFY(saved);
        QCOMPARE(saved->showCmd, showCmd);
        QCOMPARE(saved->normalPosition, QRect(80, 90, 360, 250));
    }
};

QTEST_MAIN(TestWindowPlacement)
#include "tst_window_placement.moc"
