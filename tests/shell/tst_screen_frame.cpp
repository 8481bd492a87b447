// The screen frame and the small building blocks: what each shows at which window size and how
// it answers taps.

#include "core/app_restart.h"
#include "screen_kit/theme/tavrilo_tokens.h"
#include "support/qml_harness.h"

#include <QGuiApplication>
#include <QPointingDevice>
#include <QQuickItem>
#include <QTest>
#include <QWheelEvent>

namespace {
// Two pages of a stack: the first shows a scaffold opened as the first page; `open()` pushes a
// second one over it. Both carry a rail.
constexpr auto stackSource = R"(
import QtQuick
import QtQuick.Controls.Basic
import Tavrilo
StackView {
    id: stack
    property bool closeAllowed: true
    property bool fitCards: false
    property int pressed: 0
    initialItem: page
    Component {
        id: page
        ScreenScaffold {
            title: "Expenses this week, by supplier and by category, with their receipts"
            closeAllowed: stack.closeAllowed
            fitCards: stack.fitCards
            rail: Component { Rectangle { objectName: "rail"; implicitWidth: 88; color: TavriloTheme.tokens.surface } }
            actions: [
                ScreenAction { objectName: "add"; icon.name: "add"; label: "Add expense"; pressAction: () => stack.pressed++ },
                ScreenAction { objectName: "print"; icon.name: "print"; label: "Print"; busy: true; pressAction: () => stack.pressed++ }
            ]
            Rectangle { anchors.fill: parent; color: "transparent" }
        }
    }
    function open() { push(page, {}, StackView.Immediate) }
}
)";

// Searches the item's descendants at any depth by objectName and gives null when there is none.
// Starting from one page matters because both pages of the stack carry the same names, such as
// "rail" and "add". The item itself must not be null.
QQuickItem *within(QQuickItem *item, const char *name) {
    return item->findChild<QQuickItem *>(QString::fromLatin1(name));
}

// Scene coordinates make items with different parents comparable, for instance a title and a
// button that sit in different rows.
QRectF sceneRect(QQuickItem *item) {
    return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
}

// Read again after each push or pop: the current item changes with the stack, and a pointer kept
// from before would still mean the old page.
QQuickItem *topPage(QmlHarness &h) { return h.root()->property("currentItem").value<QQuickItem *>(); }
} // namespace

// Each test builds its own window from a short piece of QML, so no state passes from one to the
// next. The tests drive it through root properties and taps, then read sizes, texts and counters
// back from the items by objectName. A slot ending in _data supplies the rows for the slot of the
// same name without that ending, which then runs once per row.
class TestScreenFrame : public QObject {
    Q_OBJECT
private slots:
    void railOrBack_data() {
        QTest::addColumn<QSize>("window");
        QTest::addColumn<bool>("pushed");
        QTest::addColumn<bool>("rail");
        QTest::addColumn<bool>("back");
        // This page could go back, since it lies over another, but where the rail is there it
        // takes the place of Back.
        QTest::newRow("1366x768 over another page: rail, no Back")
            << QSize(1366, 768) << true << true << false;
        QTest::newRow("800x600 over another page: Back, no rail") << QSize(800, 600) << true << false << true;
        // The same window as the row above but with nothing underneath, so there is no page to go
        // back to.
        QTest::newRow("800x600 first page: neither") << QSize(800, 600) << false << false << false;
        QTest::newRow("500x800 over another page: Back") << QSize(500, 800) << true << false << true;
    }
    void railOrBack() {
        QFETCH(QSize, window);
        QFETCH(bool, pushed);
        QFETCH(bool, rail);
        QFETCH(bool, back);
        QmlHarness h(window);
        QVERIFY(h.loadSource(stackSource));
        // The push is immediate, without a transition, so topPage already returns the second page
        // on the next line.
        if (pushed) QMetaObject::invokeMethod(h.root(), "open");
        auto *page = topPage(h);
        QVERIFY(page);
        QCOMPARE(shown(within(page, "rail")), rail);
        QCOMPARE(shown(within(page, "screen-scaffold-back")), back);
        auto *title = within(page, "screen-scaffold-title");
        QCOMPARE(title->property("elide").toInt(), int(Qt::ElideRight));
        // The title has to be cut off in every row, the 1366 wide one included. Shortening the
        // text in stackSource until it fits would fail this check.
        QVERIFY(title->property("truncated").toBool());
        QML_VERIFY_CLEAN(h);
    }

    // Uses 800x600 because Back is shown there over another page, as the rows of railOrBack have
    // it. The stack's depth tells whether the page was closed.
    void backClosesThePageUnlessItRefuses() {
        QmlHarness h({800, 600});
        QVERIFY(h.loadSource(stackSource));
        QMetaObject::invokeMethod(h.root(), "open");
        QCOMPARE(h.root()->property("depth").toInt(), 2);

        // The page's closeAllowed is bound to the stack's, so setting it on the root reaches the
        // page that is open now.
        h.root()->setProperty("closeAllowed", false);
        QVERIFY(h.tap(within(topPage(h), "screen-scaffold-back")));
        // Still 2: the tap was delivered, but the page refused to close.
        QCOMPARE(h.root()->property("depth").toInt(), 2);

        h.root()->setProperty("closeAllowed", true);
        QVERIFY(h.tap(within(topPage(h), "screen-scaffold-back")));
        // Polls instead of comparing at once, as the stack may need the event loop to finish the
        // pop.
        QTRY_COMPARE(h.root()->property("depth").toInt(), 1);
        QML_VERIFY_CLEAN(h);
    }

    // The 700x700 row keeps the actions beside the title, so of these sizes only the 500 wide
    // window puts them underneath.
    void actionsWrapUnderTheTitleOnCompactWindows_data() {
        QTest::addColumn<QSize>("window");
        QTest::addColumn<bool>("underTitle");
        QTest::newRow("500x800") << QSize(500, 800) << true;
        QTest::newRow("700x700") << QSize(700, 700) << false;
        QTest::newRow("1366x768") << QSize(1366, 768) << false;
    }
    void actionsWrapUnderTheTitleOnCompactWindows() {
        QFETCH(QSize, window);
        QFETCH(bool, underTitle);
        QmlHarness h(window);
        QVERIFY(h.loadSource(stackSource));
        auto *page = topPage(h);
        auto *header = within(page, "screen-scaffold-header");
        const QRectF title = sceneRect(within(page, "screen-scaffold-title"));
        const QRectF add = sceneRect(within(page, "add"));
        const QRectF print = sceneRect(within(page, "print"));
        // 72 is the least height in both arrangements. Beside the title it is also the exact
        // height, while a header with its actions underneath may grow.
        QVERIFY(header->height() >= 72);
        if (underTitle) {
            // Underneath means at least 12 below the title and starting 16 from the left edge of
            // the window.
            QVERIFY(add.top() >= title.bottom() + 12);
            QCOMPARE(add.left(), 16.0);
            // Compares a scene position with a plain height, which works because the header starts
            // at the top of the scene.
            QVERIFY(add.bottom() <= header->height());
        } else {
            QCOMPARE(header->height(), 72.0);
            QVERIFY(add.left() >= title.right() + 12);
            // Equal centres keep title and buttons on one line even though their heights may
            // differ.
            QCOMPARE(add.center().y(), title.center().y());
        }
        // Holds in both arrangements: the two actions stand side by side, 12 apart, also when they
        // are under the title.
        QCOMPARE(print.left() - add.right(), 12.0);
        QML_VERIFY_CLEAN(h);
    }

    void actionsThatDoNotFitTakeAnotherLine() {
        // 260 is too narrow for both buttons in one line, whereas the 500 wide window above still
        // holds them next to each other.
        QmlHarness h({260, 700});
        QVERIFY(h.loadSource(stackSource));
        auto *page = topPage(h);
        const QRectF add = sceneRect(within(page, "add"));
        const QRectF print = sceneRect(within(page, "print"));
        // The second button starts again at the left edge of the first, 8 below it. The gap
        // between lines is therefore smaller than the 12 between neighbours.
        QCOMPARE(print.left(), add.left());
        QCOMPARE(print.top() - add.bottom(), 8.0);
        QML_VERIFY_CLEAN(h);
    }

    void busyOrActionlessHeaderActionsIgnoreTaps() {
        QmlHarness h({1366, 768});
        QVERIFY(h.loadSource(stackSource));
        auto *page = topPage(h);
        // The tap returns true although the action is busy, so its result says nothing about
        // whether the action ran. That is what the counter is for.
        QVERIFY(h.tap(within(page, "print")));
        QCOMPARE(h.root()->property("pressed").toInt(), 0);
        QVERIFY(shown(within(within(page, "print"), "screen-action-spinner")));
        QVERIFY(!within(page, "print")->isEnabled());
        // Both actions raise the same counter. Going from 0 to 1 here shows that it works and that
        // the earlier 0 came from the busy state.
        QVERIFY(h.tap(within(page, "add")));
        QCOMPARE(h.root()->property("pressed").toInt(), 1);
        QML_VERIFY_CLEAN(h);
    }

    // With fitCards the expected widths lie 576 apart: 608, 1184 and 1760. A 1366 window gets 1184
    // because 1760 would not fit, and a 1000 window gets 608 because 1184 would not. Without
    // fitCards, or in the medium window, the body stops at 720.
    void cardPagesGrowByWholeColumns_data() {
        QTest::addColumn<QSize>("window");
        QTest::addColumn<bool>("fitCards");
        QTest::addColumn<double>("width");
        QTest::newRow("1366x768") << QSize(1366, 768) << true << 1184.0;
        QTest::newRow("1920x1080") << QSize(1920, 1080) << true << 1760.0;
        QTest::newRow("1000x700") << QSize(1000, 700) << true << 608.0;
        QTest::newRow("800x600 medium: maxWidth") << QSize(800, 600) << true << 720.0;
        QTest::newRow("1920x1080 without fitCards: maxWidth") << QSize(1920, 1080) << false << 720.0;
        // Below the cap the body simply takes the full width of the window, 500 here.
        QTest::newRow("500x800 narrower than the cap") << QSize(500, 800) << true << 500.0;
    }
    void cardPagesGrowByWholeColumns() {
        QFETCH(QSize, window);
        QFETCH(bool, fitCards);
        QFETCH(double, width);
        QmlHarness h(window);
        QVERIFY(h.loadSource(stackSource));
        // Set after loading, so this also covers a page that changes its width while it is open.
        // The width is read straight away, without waiting.
        h.root()->setProperty("fitCards", fitCards);
        auto *page = topPage(h);
        auto *body = within(page, "screen-scaffold-body");
        QCOMPARE(body->width(), width);
        QML_VERIFY_CLEAN(h);
    }

    void lanesCountTheirCardsAndHintWhenEmpty() {
        QmlHarness h({1366, 768});
        QVERIFY(h.loadSource(R"(
import QtQuick
import Tavrilo
LaneBoard {
    width: 1366
    sideBySide: true
    Lane {
        objectName: "full"
        title: "Preparing"
        hint: "Nothing is being prepared."
        ListCard { width: parent.width; PlainText { text: "#1042" } }
        ListCard { width: parent.width; PlainText { text: "#1043" } }
    }
    Lane { objectName: "empty"; title: "Ready"; hint: "Orders that are ready show here." }
}
)"));
        auto *full = h.find(QStringLiteral("full"));
        auto *empty = h.find(QStringLiteral("empty"));
        // The count is a text and follows the cards declared inside the lane. An empty lane shows
        // "0" and does not leave the label blank.
        QCOMPARE(within(full, "lane-count")->property("text").toString(), QStringLiteral("2"));
        QCOMPARE(within(empty, "lane-count")->property("text").toString(), QStringLiteral("0"));
        QVERIFY(!shown(within(full, "lane-hint")));
        QVERIFY(shown(within(empty, "lane-hint")));
        // The card area gives way to the hint, so an empty lane does not show both.
        QVERIFY(!shown(within(empty, "lane-cards")));
        bool hintShown = false;
        // The item that carries the sentence has no name of its own, so all descendants of the
        // hint are searched. Items without a text property yield an empty string and cannot match.
        for (auto *text : within(empty, "lane-hint")->findChildren<QQuickItem *>())
            hintShown |=
                text->property("text").toString() == QStringLiteral("Orders that are ready show here.");
        QVERIFY(hintShown);
        // Side by side, in equal shares with 16 between them.
        QCOMPARE(full->width(), empty->width());
        // Taken in scene coordinates, from the right edge of the first lane to the left edge of
        // the second.
        QCOMPARE(sceneRect(empty).left() - sceneRect(full).right(), 16.0);
        QML_VERIFY_CLEAN(h);
    }

    // The parts column holds JavaScript array literals as source text, which the test pastes into
    // the QML. That way null and undefined reach the component as real values.
    void metaLineJoinsWhatIsThere_data() {
        QTest::addColumn<QString>("parts");
        QTest::addColumn<QString>("shownText");
        QTest::newRow("two parts") << R"(["Table 4", "2 guests"])"
                                   << "TABLE 4 · 2 GUESTS";
        // A text of spaces counts as absent, just like null, so nothing is left to join and the
        // line is empty.
        QTest::newRow("absent, empty and blank parts") << R"([null, undefined, "", "   "])"
                                                       << "";
        // Gaps go before joining, otherwise two separators would stand next to each other.
        QTest::newRow("gaps dropped") << R"(["Dine in", "", null, "3 items"])"
                                      << "DINE IN · 3 ITEMS";
        QTest::newRow("no parts") << "[]"
                                  << "";
        // The tags are turned to upper case along with the words, which shows they are handled as
        // ordinary characters.
        QTest::newRow("markup stays text") << R"(["<b>VIP</b>"])"
                                           << "<B>VIP</B>";
    }
    void metaLineJoinsWhatIsThere() {
        QFETCH(QString, parts);
        QFETCH(QString, shownText);
        QmlHarness h({400, 200});
        QVERIFY(h.loadSource(QStringLiteral(R"(
import QtQuick
import Tavrilo
Column {
    width: 400
    MetaLine { objectName: "meta"; width: parent.width; parts: %1 }
}
)")
                                 .arg(parts)
                                 .toUtf8()));
        auto *meta = h.find(QStringLiteral("meta"));
        QCOMPARE(meta->property("text").toString(), shownText);
        // An empty line hides itself and does not stay as a blank row.
        QCOMPARE(meta->isVisible(), !shownText.isEmpty());
        QCOMPARE(meta->property("textFormat").toInt(), int(Qt::PlainText));
        QCOMPARE(meta->property("maximumLineCount").toInt(), 1);
        QML_VERIFY_CLEAN(h);
    }

    // The segments are named after the control and their index, so "live-0" is Cash and "live-1"
    // is Card. The handler only records the value and leaves the selection at Card throughout.
    void segmentedReportsEveryTapButOnlyWithAnAction() {
        QmlHarness h({600, 200});
        QVERIFY(h.loadSource(R"(
import QtQuick
import Tavrilo
Column {
    width: 600
    property var reported: []
    Segmented {
        objectName: "live"
        width: parent.width
        options: [{ label: "Cash", value: "cash" }, { label: "Card", value: "card" }]
        selected: "card"
        changeAction: (value) => parent.reported = parent.reported.concat([value])
    }
    Segmented {
        objectName: "still"
        width: parent.width
        options: [{ label: "Cash", value: "cash" }, { label: "Card", value: "card" }]
        selected: "card"
    }
}
)"));
        // Card is already selected, yet this tap must be reported as well.
        QVERIFY(h.tap(h.find(QStringLiteral("live-1"))));
        QVERIFY(h.tap(h.find(QStringLiteral("live-0"))));
        QVERIFY(h.tap(h.find(QStringLiteral("still-0"))));
        // The order matters: first the tap on the selected segment, then the one on the other. The
        // tap on "still" adds nothing, as that control has no action.
        QCOMPARE(h.root()->property("reported").toStringList(), (QStringList{"card", "cash"}));
        QML_VERIFY_CLEAN(h);
    }

    void selectRowShowsThePlaceholderAndReportsTheChoice() {
        QmlHarness h({600, 600});
        QVERIFY(h.loadSource(R"(
import QtQuick
import Tavrilo
Column {
    width: 600
    property var reported: []
    property var current: 7
    SelectRow {
        objectName: "printer"
        width: parent.width
        icon.name: "print"
        options: [{ label: "Counter", value: 3 }, { label: "Kitchen", value: 4 }]
        value: parent.current
        placeholder: "Choose a printer"
        selectAction: (value) => parent.reported = parent.reported.concat([value])
    }
}
)"));
        auto *text = within(h.find(QStringLiteral("printer")), "select-row-text");
        // The current value 7 belongs to neither option (3 and 4), so the row falls back to the
        // placeholder in the muted colour.
        QCOMPARE(text->property("text").toString(), QStringLiteral("Choose a printer"));
        QCOMPARE(text->property("color").value<QColor>(), TavriloTokens::light.inkMuted);

        // 4 is the value of Kitchen, so the label and the normal ink colour replace the
        // placeholder without a reload.
        h.root()->setProperty("current", 4);
        QCOMPARE(text->property("text").toString(), QStringLiteral("Kitchen"));
        QCOMPARE(text->property("color").value<QColor>(), TavriloTokens::light.ink);

        // Choosing the entry that is already chosen still reports it.
        QVERIFY(h.click(QStringLiteral("printer")));
        // The list of options may need a moment to open, so its entry is waited for before it is
        // measured and clicked.
        QTRY_VERIFY(h.findVisible(QStringLiteral("printer-option-1")));
        QCOMPARE(h.find(QStringLiteral("printer-option-1"))->height(), 48.0);
        QVERIFY(h.click(QStringLiteral("printer-option-1")));
        // The reported 4 is the option's value. Its index, 1, only appears in the name of the
        // entry.
        QCOMPARE(h.root()->property("reported").toList(), (QVariantList{4}));
        QML_VERIFY_CLEAN(h);
    }

    void squareActionsIgnoreTapsWhileBusyOrWithoutAction() {
        QmlHarness h({600, 200});
        QVERIFY(h.loadSource(R"(
import QtQuick
import Tavrilo
Row {
    property int taps: 0
    property bool busy: false
    SquareAction { objectName: "live"; icon.name: "print"; tooltip: "Print"; busy: parent.busy; tapAction: () => parent.taps++ }
    SquareAction { objectName: "none"; icon.name: "print"; tooltip: "Print" }
}
)"));
        auto *live = h.find(QStringLiteral("live"));
        // The first tap happens while the button is idle and brings the counter to 1. The later
        // taps must leave it there, one because of the busy state and one because there is no
        // action.
        QVERIFY(h.tap(live));
        QCOMPARE(h.root()->property("taps").toInt(), 1);
        h.root()->setProperty("busy", true);
        QVERIFY(h.tap(live));
        QVERIFY(h.tap(h.find(QStringLiteral("none"))));
        QCOMPARE(h.root()->property("taps").toInt(), 1);
        QVERIFY(shown(within(live, "square-action-spinner")));
        QML_VERIFY_CLEAN(h);
    }

    void responsiveLayoutBuildsOnlyTheBreakpointsContent_data() {
        QTest::addColumn<QSize>("window");
        QTest::addColumn<QString>("built");
        QTest::newRow("500x800") << QSize(500, 800) << "compact";
        QTest::newRow("700x700") << QSize(700, 700) << "medium";
        QTest::newRow("1366x768") << QSize(1366, 768) << "expanded";
        // Wide but low: at 470 high the window counts as compact, although 1000 is wider than the
        // medium row's 700.
        QTest::newRow("1000x470") << QSize(1000, 470) << "compact";
    }
    void responsiveLayoutBuildsOnlyTheBreakpointsContent() {
        QFETCH(QSize, window);
        QFETCH(QString, built);
        QmlHarness h(window);
        QVERIFY(h.loadSource(R"(
import QtQuick
import Tavrilo
ResponsiveLayout {
    compact: Component { Item { objectName: "compact" } }
    medium: Component { Item { objectName: "medium" } }
    expanded: Component { Item { objectName: "expanded" } }
}
)"));
        // Checks existence, not visibility: the contents of the other two breakpoints must not be
        // created at all. Exactly one of the three names may be found.
        for (const char *name : {"compact", "medium", "expanded"})
            QCOMPARE(h.find(QString::fromLatin1(name)) != nullptr, built == QLatin1String(name));
        QML_VERIFY_CLEAN(h);
    }

    void aPlainWheelMovesTheStripSideways_data() {
        QTest::addColumn<QPoint>("angleDelta");
        QTest::addColumn<qreal>("startX");
        QTest::addColumn<qreal>("endX");
        // A wheel turned towards the user (negative) moves the strip on, as it would scroll a
        // page down.
        QTest::newRow("on by the delta") << QPoint(0, -120) << 0.0 << 120.0;
        // 300 less 120 gives 180, well inside the range, so no limit plays a part.
        QTest::newRow("back by the delta") << QPoint(0, 120) << 300.0 << 180.0;
        // 50 less 120 would be -70, which is held at 0.
        QTest::newRow("stops at the start") << QPoint(0, 120) << 50.0 << 0.0;
        // 1000 plus 360 would be 1360, but the content is 1500 wide and the strip 400, so it stops
        // at 1100.
        QTest::newRow("stops at the end") << QPoint(0, -360) << 1000.0 << 1100.0;
        // The -1 is a marker, not a position: it says that no exact end is expected. It has to be
        // negative because 0 is a real end position in another row.
        QTest::newRow("a sideways part is left to the strip") << QPoint(-30, -120) << 200.0 << -1.0;
    }
    void aPlainWheelMovesTheStripSideways() {
        QFETCH(QPoint, angleDelta);
        QFETCH(qreal, startX);
        QFETCH(qreal, endX);
        QmlHarness h({400, 100});
        QVERIFY(h.loadSource(R"(
import QtQuick
import Tavrilo
HorizontalScroll {
    width: 400
    height: 60
    Row {
        Repeater {
            model: 10
            Rectangle { width: 150; height: 60; color: index % 2 ? "gray" : "silver" }
        }
    }
}
)"));
        auto *strip = h.root();
        // Ten rectangles of 150. The 1100 limit in the rows depends on this width, so it is
        // checked before the wheel is turned.
        QCOMPARE(strip->property("contentWidth").toReal(), 1500.0);
        strip->setProperty("contentX", startX);
        // A point inside the strip, which is 400 by 60, so that the event lands on it.
        const QPointF at(200, 30);
        // The pixel delta is empty and there is no scroll phase, so only the angle delta says how
        // far to move, as with a plain mouse wheel.
        QWheelEvent wheel(at, h.view().mapToGlobal(at), QPoint(), angleDelta, Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false, Qt::MouseEventNotSynthesized,
                          QPointingDevice::primaryPointingDevice());
        // Delivered before the call returns, so contentX can be read on the next line.
        QGuiApplication::sendEvent(&h.view(), &wheel);
        if (endX >= 0) {
            QCOMPARE(strip->property("contentX").toReal(), endX);
        } else {
            // The strip's own handling takes it: whatever it does, it is not a jump by the
            // vertical delta.
            QVERIFY(strip->property("contentX").toReal() != startX + 120);
        }
        QML_VERIFY_CLEAN(h);
    }
};

QTEST_MAIN(TestScreenFrame)
#include "tst_screen_frame.moc"
