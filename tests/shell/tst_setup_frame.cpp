// The set-up frame and its form parts: split or stacked by the window, the side panes, the logo
// fallback, the busy submit button, the focus outline of fields and the inline notice.

#include "core/app_restart.h"
#include "screen_kit/theme/theme_providers.h"
#include "support/qml_harness.h"

#include <QQuickItem>
#include <QTest>

namespace {
// A frame with one field and a submit button, shared by the tests of the split and of the logo
// word. Turning withDetails on fills the details list with two rows, and that is what swaps the
// brand pane for the details pane. The submit has an action that does nothing, because without one
// it would be disabled.
constexpr auto scaffoldSource = R"(
import QtQuick
import QtQuick.Layouts
import Tavrilo
SetupScaffold {
    id: frame
    property bool withDetails: false
    title: "Pair this till"
    subtitle: "Enter the branch code from Admin."
    details: withDetails ? [{ label: "Device", value: "linux-4f2a9c" }, { label: "Version", value: "1.0.48" }] : []
    SetupField {
        objectName: "code-field"
        Layout.fillWidth: true
        label: "Branch code"
        BareInput { objectName: "code-input"; hint: "ABC-123" }
    }
    SetupSubmit { objectName: "submit"; Layout.fillWidth: true; Layout.topMargin: 16; label: "Register"; pressAction: () => {} }
}
)";

} // namespace

// Covers the frame as a whole first and then its parts in small windows of their own. The tests
// change root properties after loading and read the result from items found by name. Colours are
// compared with the theme's tokens, so a new shade there needs no change here, except where plain
// white is expected.
class TestSetupFrame : public QObject {
    Q_OBJECT
private slots:
    // The limits are 880 wide and 560 high, and both must be met. One less in either direction,
    // 879x900 or 1400x559, stacks the frame. The pane column names the lockup expected in the side
    // pane and is empty when there is no side pane.
    void splitOrStackedByTheWindow_data() {
        QTest::addColumn<QSize>("window");
        QTest::addColumn<bool>("withDetails");
        QTest::addColumn<QString>("pane");
        QTest::newRow("880x560 sign-in: brand pane") << QSize(880, 560) << false << "brand-pane-lockup";
        QTest::newRow("1366x768 pairing: details pane") << QSize(1366, 768) << true << "details-pane-lockup";
        QTest::newRow("879x900 stacked") << QSize(879, 900) << false << "";
        QTest::newRow("1400x559 stacked") << QSize(1400, 559) << true << "";
        QTest::newRow("500x800 stacked") << QSize(500, 800) << true << "";
    }
    void splitOrStackedByTheWindow() {
        QFETCH(QSize, window);
        QFETCH(bool, withDetails);
        QFETCH(QString, pane);
        QmlHarness h(window);
        QVERIFY(h.loadSource(scaffoldSource));
        // Set after loading, so the frame has to choose its pane again while it is already built.
        h.root()->setProperty("withDetails", withDetails);
        const bool split = !pane.isEmpty();
        QCOMPARE(shown(h.find(QStringLiteral("setup-scaffold-split"))), split);
        QCOMPARE(shown(h.find(QStringLiteral("setup-scaffold-stacked"))), !split);
        // The mark above the form stands in for the side pane, so it shows only when stacked.
        QCOMPARE(shown(h.find(QStringLiteral("setup-brand-mark"))), !split);
        QCOMPARE(shown(h.find(QStringLiteral("brand-pane-lockup"))),
                 pane == QLatin1String("brand-pane-lockup"));
        QCOMPARE(shown(h.find(QStringLiteral("details-pane-lockup"))),
                 pane == QLatin1String("details-pane-lockup"));
        auto *surface = h.find(QStringLiteral("setup-surface"));
        // The surface keeps 80 free across the window, up to a cap of 880 split or 460 stacked. A
        // split window of 880 gives 800 and one of 1366 gives 880. Stacked, 879 gives 460 and 500
        // gives 420.
        QCOMPARE(surface->width(),
                 split ? std::min(880.0, window.width() - 80.0) : std::min(460.0, window.width() - 80.0));
        // The side pane is measured only when split. It keeps a fixed width of 320 and runs the
        // full height of the surface.
        if (split) {
            auto *side = h.find(QStringLiteral("setup-side-pane"));
            QCOMPARE(side->width(), 320.0);
            QCOMPARE(side->height(), surface->height());
        }
        // The last part of the name follows withDetails, not the pane on screen, so the stacked
        // 879x900 window is saved as "setup-879x900-brand".
        QVERIFY(!h.screenshot(QStringLiteral("setup-%1x%2-%3")
                                  .arg(window.width())
                                  .arg(window.height())
                                  .arg(withDetails ? QStringLiteral("details") : QStringLiteral("brand")))
                     .isEmpty());
        QML_VERIFY_CLEAN(h);
    }

    // The white column tells whether the word must be pure white. That holds for the brand pane in
    // both looks and for the details pane in the dark one. Only the light details pane uses the
    // theme's ink.
    void missingLogosShowTheWord_data() {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QString>("lockup");
        QTest::addColumn<bool>("white");
        QTest::newRow("brand pane, light") << false << "brand-pane-lockup" << true;
        QTest::newRow("details pane, light") << false << "details-pane-lockup" << false;
        QTest::newRow("details pane, dark") << true << "details-pane-lockup" << true;
        QTest::newRow("brand pane, dark") << true << "brand-pane-lockup" << true;
    }
    void missingLogosShowTheWord() {
        QFETCH(bool, dark);
        QFETCH(QString, lockup);
        QFETCH(bool, white);
        // Comes before the harness so that it is destroyed last, and carries the theme mode that
        // must be set before the QML is loaded.
        AppRestart root(nullptr);
        root.registry().set(themeModeProvider, dark ? ThemeMode::dark : ThemeMode::light);
        QmlHarness h({1366, 768});
        root.setWindow(&h.view());
        QVERIFY(h.loadSource(scaffoldSource));
        // The lockup under test decides which pane is needed. The window is 1366x768 because a
        // side pane exists only when the frame is split.
        h.root()->setProperty("withDetails", lockup == QLatin1String("details-pane-lockup"));
        auto *word = itemIn(h.find(lockup), "brand-lockup-word");
        QVERIFY(shown(word));
        QCOMPARE(word->property("text").toString(), QStringLiteral("Tavrilo"));
        const TavriloTokens &tokens = dark ? TavriloTokens::dark : TavriloTokens::light;
        QCOMPARE(word->property("color").value<QColor>(), white ? QColor(Qt::white) : tokens.ink);
        QML_VERIFY_CLEAN(h);
    }

    void busySubmitShowsItsLabelBesideTheSpinnerAndIgnoresPresses() {
        QmlHarness h({600, 400});
        QVERIFY(h.loadSource(R"(
import QtQuick
import Tavrilo
Column {
    width: 600
    property int presses: 0
    property bool busy: true
    SetupSubmit { objectName: "submit"; label: "Sign in"; busy: parent.busy; pressAction: () => parent.presses++ }
    SetupSubmit { objectName: "idle"; label: "Sign in" }
}
)"));
        auto *submit = h.find(QStringLiteral("submit"));
        // The source gives the button no width, so the 600 shows that it fills its parent by
        // itself.
        QCOMPARE(submit->width(), 600.0);
        QCOMPARE(submit->height(), 64.0);
        QVERIFY(shown(itemIn(submit, "setup-submit-spinner")));
        // The label stays beside the spinner, so the button still says what it is doing.
        QCOMPARE(itemIn(submit, "setup-submit-label")->property("text").toString(),
                 QStringLiteral("Sign in"));
        QVERIFY(h.tap(submit));
        QCOMPARE(h.root()->property("presses").toInt(), 0);

        // The same tap now counts once, which shows that the earlier 0 was due to the busy state
        // and not to a tap that missed.
        h.root()->setProperty("busy", false);
        QVERIFY(!shown(itemIn(submit, "setup-submit-spinner")));
        QVERIFY(h.tap(submit));
        QCOMPARE(h.root()->property("presses").toInt(), 1);
        // Without an action there is nothing to press.
        QVERIFY(!h.find(QStringLiteral("idle"))->isEnabled());
        QML_VERIFY_CLEAN(h);
    }

    void fieldOutlineFollowsTheKeyboardFocus() {
        QmlHarness h({600, 400});
        QVERIFY(h.loadSource(R"(
import QtQuick
import QtQuick.Controls.Basic
import Tavrilo
Column {
    width: 600
    spacing: 12
    TextField { objectName: "before"; focus: true }
    SetupField {
        objectName: "field"
        width: parent.width
        label: "PIN"
        boxHeight: 64
        BareInput { objectName: "pin"; hint: "4 digits" }
    }
    TextField { objectName: "after" }
}
)"));
        auto *box = h.find(QStringLiteral("setup-field-box"));
        auto *pin = h.find(QStringLiteral("pin"));
        // The border is a grouped property, reached as an object of its own. Reading it afresh on
        // each call gives the colour and width of that moment.
        const auto border = [&] {
            return std::pair(box->property("border").value<QObject *>()->property("color").value<QColor>(),
                             box->property("border").value<QObject *>()->property("width").toReal());
        };
        QCOMPARE(box->height(), 64.0);
        // No theme mode is set in this test, so the light colours are the ones expected.
        QCOMPARE(border(), std::pair(TavriloTokens::light.line, 1.0));

        // Tab moves on from the item that has the focus, so the first field must really have it
        // before the key is sent. The window may become active only a little later, hence the
        // waiting.
        QTRY_VERIFY(h.find(QStringLiteral("before"))->hasActiveFocus());
        QTest::keyClick(&h.view(), Qt::Key_Tab);
        // The box is no tab stop: the focus goes straight to the input.
        QTRY_VERIFY(pin->hasActiveFocus());
        // Colour and width change together, from a line of 1 to the primary colour at 2. Leaving
        // the input with the next Tab must bring both back.
        QCOMPARE(border(), std::pair(TavriloTokens::light.primary, 2.0));

        QTest::keyClick(&h.view(), Qt::Key_Tab);
        QTRY_VERIFY(h.find(QStringLiteral("after"))->hasActiveFocus());
        QCOMPARE(border(), std::pair(TavriloTokens::light.line, 1.0));
        QML_VERIFY_CLEAN(h);
    }

    void longInlineNoticeWrapsUnderItsIcon() {
        QmlHarness h({360, 400});
        QVERIFY(h.loadSource(R"(
import QtQuick
import Tavrilo
Column {
    width: 360
    InlineNotice {
        objectName: "notice"
        width: parent.width
        tone: NoticeTone.Danger
        message: "That code has expired. Ask the owner for a new branch code in Admin, then enter it here again."
    }
}
)"));
        auto *notice = h.find(QStringLiteral("notice"));
        auto *message = itemIn(notice, "inline-notice-message");
        auto *icon = itemIn(notice, "inline-notice-icon");
        // Comes first because the checks on the icon's place mean something only when the message
        // takes more than one line.
        QVERIFY(message->property("lineCount").toInt() > 1);
        QCOMPARE(message->property("textFormat").toInt(), int(Qt::PlainText));
        QCOMPARE(message->property("color").value<QColor>(), TavriloTokens::light.danger);
        QCOMPARE(notice->property("color").value<QColor>(), TavriloTokens::light.dangerSoft);
        // The icon stays beside the first line, not in the middle of the box.
        QVERIFY(icon->y() < 12 + message->property("lineHeight").toReal());
        // With an icon 20 high the box must be more than 64 high, so it has to grow with the
        // wrapped text and not just enclose the icon.
        QVERIFY(notice->height() > 2 * icon->height() + 24);
        QML_VERIFY_CLEAN(h);
    }
};

// Supplies the main function that runs the slots above. The moc file is included below it because
// the class with Q_OBJECT is declared in a source file, not in a header.
QTEST_MAIN(TestSetupFrame)
#include "tst_setup_frame.moc"
