// Notices: how long they stay, where they float, how a new one replaces the one on screen, and
// the window's host that shows them.

#include "core/app_restart.h"
#include "screen_kit/notices/notice_messenger.h"
#include "support/qml_harness.h"

#include <QQuickItem>
#include <QSignalSpy>
#include <QTest>

using namespace std::chrono_literals;

namespace {
// Builds a message of an exact length in UTF-16 units, to land on either side of the limit between
// the two durations.
QString repeated(int units) { return QString(units, u'x'); }
} // namespace

class TestNotices : public QObject {
    Q_OBJECT
private slots:
    void durationGrowsWithTheMessage_data() {
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("seconds");
        QTest::newRow("short") << "Copied." << 4;
        QTest::newRow("90 units") << repeated(90) << 4;
        // One unit over 90 moves the message from 4 to 7 seconds; 90 itself still counts as short.
        QTest::newRow("91 units") << repeated(91) << 7;
        // Counted in UTF-16 code units: 45 characters outside the basic plane are 90 units.
        QTest::newRow("45 emoji are 90 units") << QStringLiteral("😀").repeated(45) << 4;
        // 45 emoji at two units each make 90 and the letter makes 91, so this passes the limit
        // though only 46 characters are seen.
        QTest::newRow("45 emoji and a letter") << QStringLiteral("😀").repeated(45) + u'a' << 7;
        QTest::newRow("empty") << "" << 4;
    }
    void durationGrowsWithTheMessage() {
        QFETCH(QString, message);
        QFETCH(int, seconds);
        QCOMPARE(NoticeMessenger::durationFor(message), std::chrono::milliseconds(seconds * 1000));
    }

    void noticeIsCentredOrKeepsToTheSides_data() {
        QTest::addColumn<double>("width");
        QTest::addColumn<double>("side");
        QTest::addColumn<double>("bottom");
        // 508 is the least width that leaves 24 on both sides of a 460 wide notice: (508 - 460) /
        // 2 = 24.
        QTest::newRow("508: centred, 460 wide") << 508.0 << 24.0 << 24.0;
        // One less and the margins drop to 12, which makes the notice 507 - 24 = 483 wide, wider
        // than the centred one.
        QTest::newRow("507: close to the sides") << 507.0 << 12.0 << 12.0;
        // Centred again: (1366 - 460) / 2 = 453 on each side.
        QTest::newRow("1366") << 1366.0 << 453.0 << 24.0;
        QTest::newRow("320") << 320.0 << 12.0 << 12.0;
    }
    void noticeIsCentredOrKeepsToTheSides() {
        QFETCH(double, width);
        QFETCH(double, side);
        QFETCH(double, bottom);
        const QMarginsF m = NoticeMessenger::marginsFor(width);
        QCOMPARE(m.left(), side);
        QCOMPARE(m.right(), side);
        QCOMPARE(m.top(), 0.0);
        QCOMPARE(m.bottom(), bottom);
    }

    void aNewNoticeReplacesTheOneOnScreen() {
        NoticeMessenger messenger;
        // These 60 ms end well inside the 150 ms wait below, while the second notice's 10 s do
        // not, so a timer left over from the first would show up as a change.
        messenger.showNotice(QStringLiteral("Menu updated."), NoticeTone::success, 60ms);
        messenger.showNotice(QStringLiteral("Copied."), NoticeTone::info, 10s);
        QVERIFY(messenger.shown());
        QCOMPARE(messenger.message(), QStringLiteral("Copied."));
        QCOMPARE(toString(messenger.tone()), toString(NoticeTone::info));
        QCOMPARE(messenger.state().duration, 10s);
        // The first notice's time running out must not take the second one away, nor bring
        // the first back. Nothing is to happen, so there is no signal to wait for: wait past it.
        QSignalSpy changes(&messenger, &NoticeMessenger::stateChanged);
        QTest::qWait(150);
        QVERIFY(messenger.shown());
        QCOMPARE(messenger.message(), QStringLiteral("Copied."));
        // No state change at all also rules out a notice that went and came back between the two
        // looks.
        QCOMPARE(changes.size(), 0);
    }

    void aNoticeGoesWhenItsTimeEndsOrItIsClosed() {
        NoticeMessenger messenger;
        messenger.showNotice(QStringLiteral("Scanned."), NoticeTone::success, 50ms);
        QVERIFY(messenger.shown());
        QTRY_VERIFY(!messenger.shown());

        // With no duration given the notice gets 4 s, which is what durationFor() gives a message
        // this short (16 units).
        messenger.showNotice(QStringLiteral("Printer offline."), NoticeTone::danger);
        QCOMPARE(messenger.state().duration, 4s);
        messenger.dismiss();
        QVERIFY(!messenger.shown());
    }

    void textForms_data() {
        QTest::addColumn<int>("tone");
        QTest::addColumn<QString>("text");
        QTest::newRow("info") << int(NoticeTone::info) << "NoticeTone.info";
        QTest::newRow("success") << int(NoticeTone::success) << "NoticeTone.success";
        QTest::newRow("warning") << int(NoticeTone::warning) << "NoticeTone.warning";
        QTest::newRow("danger") << int(NoticeTone::danger) << "NoticeTone.danger";
    }
    void textForms() {
        QFETCH(int, tone);
        QFETCH(QString, text);
        QCOMPARE(toString(NoticeTone(tone)), text);
    }

    void theWindowShowsTheNoticeOfItsGeneration() {
        AppRestart root(nullptr);
        // 508 is the narrowest window that still centres the notice, which gives the margins of 24
        // checked below.
        QmlHarness h({508, 700});
        root.setWindow(&h.view());
        QVERIFY(h.loadSource(R"(
import QtQuick
import Tavrilo
Item {
    NoticeHost {}
    function notify() { Notices.showNotice("<img src='https://x.example/a.png'>Menu updated.", NoticeTone.Success) }
}
)"));
        // A controller reaches the same messenger through the registry.
        auto &messenger = root.registry().read(noticeMessengerProvider);
        // The notice is raised from the QML side and read through the registry, so separate
        // messengers behind the two would fail the next check.
        QMetaObject::invokeMethod(h.root(), "notify");
        QVERIFY(messenger.shown());
        QCOMPARE(toString(messenger.tone()), toString(NoticeTone::success));

        QTRY_VERIFY(h.findVisible(QStringLiteral("notice-message")));
        auto *message = h.find(QStringLiteral("notice-message"));
        QCOMPARE(message->property("text").toString(), messenger.message());
        // The message holds an img tag; as plain text it is shown as typed, where rich text would
        // parse it and try to load the picture.
        QCOMPARE(message->property("textFormat").toInt(), int(Qt::PlainText));

        // Centred 460 wide, 24 above the foot of the window.
        auto *bar = message->parentItem()->parentItem();
        // Mapping to the scene gives window coordinates, so the checks hold however deep the bar
        // is nested.
        const QRectF rect = bar->mapRectToScene(QRectF(0, 0, bar->width(), bar->height()));
        QCOMPARE(rect.left(), 24.0);
        QCOMPARE(rect.width(), 460.0);
        QCOMPARE(rect.bottom(), 700.0 - 24.0);

        QVERIFY(h.click(QStringLiteral("notice-close")));
        QVERIFY(!messenger.shown());
        // The messenger's state ends at once, but the item may take longer to leave the screen,
        // hence the polling.
        QTRY_VERIFY(!h.findVisible(QStringLiteral("notice-message")));
        QML_VERIFY_CLEAN(h);
    }
};

QTEST_MAIN(TestNotices)
#include "tst_notices.moc"
