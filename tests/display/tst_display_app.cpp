// The customer display application as its entry point builds it: it starts on the welcome, says it
// is ready once, and draws every state it is given as "render" text, by phase; a text that is no
// state leaves the screen as it was.

#include "app/entry_points.h"
#include "features/display/customer_display.h"
#include "features/display/customer_display_app.h"
#include "screen_kit/theme/tavrilo_tokens.h"
#include "support/qml_harness.h"

#include <QAbstractItemModelTester>
#include <QColor>
#include <QFile>
#include <QFont>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {
// The customer display on a harness window, started through the library's entry point.
struct DisplayWindow {
    // The app object found below belongs to this harness's root object, so `app` is only good
    // while `h` lives. Every test keeps both together by holding one DisplayWindow on its stack.
    QmlHarness h{QSize(1024, 600)};
    CustomerDisplayAppState *app = nullptr;
    // Starts at -1 so that the 0 a test expects can only have come from the entry point.
    int started = -1;
    int readySaid = 0;

    // The entry point runs first, because the app object does not exist before it. The counter is
    // connected after that call has returned, so a `ready` emitted inside the call would not be
    // counted.
    DisplayWindow() {
        started = tavrilo_customer_display_main(&h.view(), 0, nullptr);
        // Without a root object `app` stays null, which the first test checks before it uses it.
        if (h.root()) app = h.root()->findChild<CustomerDisplayAppState *>();
        // `app` is also the context object, so the connection ends with it. The lambda holds
        // `this`, so a DisplayWindow must stay where it was built and not be copied or moved.
        if (app) QObject::connect(app, &CustomerDisplayAppState::ready, app, [this] { ++readySaid; });
        h.view().show();
        // QVERIFY would only return from the constructor and let the test go on without a window,
        // so a failure here ends the whole run.
        if (!QTest::qWaitForWindowExposed(&h.view(), patient(5000)))
            qFatal("the display window did not show");
    }

    // Every text the customer can see, in item order.
    QStringList shownTexts() { return visibleTexts(h.view().contentItem()); }
    // Gives nothing while no such item is visible, which lets a test wait for a screen with
    // QTRY_VERIFY.
    QQuickItem *shownItem(const QString &objectName) { return h.findVisible(objectName); }
    // `child` below the visible item `parent`.
    QQuickItem *inside(const QString &parent, const QString &child) {
        // Looking below a named parent keeps the search to that one part of the screen, even where
        // another part uses the same child name.
        return itemIn(shownItem(parent), child);
    }
};

// A sale of two burgers with cheese and olives, and a tea, in the given phase with these figures.
QString saleIn(const QString &phase, const QString &figures) {
    // `figures` is pasted right behind the items total, so it is either empty or starts with a
    // comma. Each amount is for the whole line, not for one piece: 1000 for both burgers and 120
    // for the tea give 1120. Passing both texts in one arg() call keeps a percent sign in the
    // first from being replaced by the second.
    return uR"({"phase": "%1", "shop": "Mama Oliech", "symbol": "KES",
        "lines": [{"name": "Burger", "quantity": 2, "amount": 1000, "answers": ["Cheese", "Olives"]},
                  {"name": "Tea", "quantity": 1, "amount": 120}],
        "items_total": 1120%2})"_s.arg(phase, figures);
}
} // namespace

// Each test builds its own DisplayWindow, so no state carries over. Most hand JSON straight to
// render(), while the till test goes through the local socket. What render() returns and what
// state() holds can be checked at once; drawn texts are mostly waited for, because the scene
// catches up on later turns of the event loop.
class TestDisplayApp : public QObject {
    Q_OBJECT
private slots:
    void itStartsOnTheWelcomeAndSaysReadyOnce() {
        DisplayWindow display;
        QCOMPARE(display.started, 0);
        QVERIFY(display.app);
        QCOMPARE(display.h.view().title(), u"Tavrilo"_s);
        // The signal may still be on its way once the window is exposed, so the count is waited
        // for.
        QTRY_COMPARE(display.readySaid, 1);
        // Nothing has been rendered yet, so this is the default state. The "Tavrilo" on the screen
        // is its default shop name.
        QCOMPARE(display.app->state(), DisplayState{});
        const QStringList texts = display.shownTexts();
        QVERIFY2(texts.contains(u"Welcome"_s), qPrintable(texts.join(u" | "_s)));
        QVERIFY(texts.contains(u"Tavrilo"_s));
        QML_VERIFY_CLEAN(display.h);
    }

    // The till that sent the shop's welcome goes (wiped back to new, its registry down): the display
    // drops the shop's name and shows the welcome of no shop until a till speaks again.
    void aTillThatGoesTakesItsShopAlong() {
        // A folder of its own gives the socket a path that no other run is listening on.
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QString address = folder.filePath(u"display.socket"_s);
        // Set before the window is built, because the display takes the address from the
        // environment while it starts. It is unset right after, so later tests do not look for
        // this till.
        qputenv("TAVRILO_CUSTOMER_DISPLAY_SOCKET", QFile::encodeName(address));
        // Held by pointer so the test can take the till down while the display is still running.
        auto till = std::make_unique<DisplayFeed>(address);
        QVERIFY(till->isListening());
        // No display is connected yet. The feed keeps this state and hands it over once a display
        // says it is ready.
        till->show(uR"({"phase": "idle", "shop": "Mama Oliech", "symbol": "KES"})"_s);
        DisplayWindow display;
        qunsetenv("TAVRILO_CUSTOMER_DISPLAY_SOCKET");
        QTRY_VERIFY(display.shownTexts().contains(u"Mama Oliech"_s));

        // Destroying the feed closes its end of the socket, and that is how the display learns
        // that the till has gone.
        till.reset();
        QTRY_VERIFY2(!display.shownTexts().contains(u"Mama Oliech"_s),
                     qPrintable(display.shownTexts().join(u" | "_s)));
        QVERIFY(display.shownTexts().contains(u"Tavrilo"_s));
        QVERIFY(display.shownTexts().contains(u"Welcome"_s));
        // The whole state goes back to its defaults, so the currency symbol KES does not stay
        // behind either.
        QCOMPARE(display.app->state(), DisplayState{});
        QVERIFY(!display.h.screenshot(u"customer-display-after-the-till-went"_s).isEmpty());
        QML_VERIFY_CLEAN(display.h);
    }

    // `shown` entries must equal a whole text on the screen, while `absent` entries rule out every
    // text that begins with them. A big figure is drawn in pieces, so 1120 is looked for as "KES",
    // "1,120" and ".00".
    void whatEachStateShows_data() {
        QTest::addColumn<QString>("json");
        QTest::addColumn<QStringList>("shown");
        // Texts no shown text starts with.
        QTest::addColumn<QStringList>("absent");
        QTest::newRow("idle") << uR"({"phase": "idle", "shop": "Mama Oliech"})"_s
                              << QStringList{u"Mama Oliech"_s, u"Welcome"_s}
                              << QStringList{u"Items"_s, u"Total"_s, u"Thank you"_s, u"Your order"_s};
        // An unknown phase falls back to the welcome. The shop's name is still taken from the
        // text, but the lines that came along are not drawn.
        QTest::newRow("a phase that is no phase")
            << saleIn(u"refunded"_s, {}) << QStringList{u"Mama Oliech"_s, u"Welcome"_s}
            << QStringList{u"Burger"_s, u"Items"_s};
        // The text carries a discount, a tax and a total of 1086, yet while ringing only the items
        // total of 1120 is drawn.
        QTest::newRow("ringing")
            << saleIn(u"cart"_s, u", \"discount\": 50, \"tax\": 16, \"total\": 1086"_s)
            << QStringList{u"Mama Oliech"_s,  u"2×"_s,  u"Burger"_s, u"Cheese · Olives"_s,
                           u"KES 1,000.00"_s, u"1×"_s,  u"Tea"_s,    u"KES 120.00"_s,
                           u"Items"_s,        u"KES"_s, u"1,120"_s,  u".00"_s}
            << QStringList{u"Welcome"_s, u"Total"_s, u"Discount"_s, u"Including"_s, u"Your order"_s};
        // The phase picks the screen, not the number of lines: an empty cart phase shows its own
        // hint and a figure of 0 instead of the welcome.
        QTest::newRow("ringing, no lines yet")
            << uR"({"phase": "cart", "shop": "Mama Oliech"})"_s
            << QStringList{u"Your order will appear here"_s, u"Items"_s, u"0"_s} << QStringList{u"Welcome"_s};
        // The total is 1120 - 50 = 1070. The tax of 16 is already inside it and is only named, not
        // added. The minus sign stands before the currency symbol.
        QTest::newRow("paying with a discount and tax")
            << saleIn(u"paying"_s, u", \"discount\": 50, \"tax\": 16, \"total\": 1070"_s)
            << QStringList{u"Burger"_s,
                           u"Discount"_s,
                           u"-KES 50.00"_s,
                           u"Total"_s,
                           u"Including KES 16.00 tax"_s,
                           u"1,070"_s}
            << QStringList{u"Items"_s, u"Thank you"_s};
        // A discount or tax that is missing gets no row at all, rather than a row with zero.
        QTest::newRow("paying, nothing off and no tax")
            << saleIn(u"paying"_s, u", \"total\": 1120"_s) << QStringList{u"Total"_s, u"1,120"_s}
            << QStringList{u"Discount"_s, u"Including"_s, u"Items"_s};
        // 1100 handed over for 1070 leaves 30. The paid amount is one formatted text, while the
        // change is a big figure, so its "30" stands alone.
        QTest::newRow("paid with cash and change")
            << saleIn(
                   u"paid"_s,
                   u", \"total\": 1070, \"paid\": 1100, \"change\": 30, \"method\": \"cash\", \"order_no\": \"A-1042\""_s)
            << QStringList{u"Thank you"_s,    u"Total"_s,  u"1,070"_s, u"Paid"_s,
                           u"KES 1,100.00"_s, u"Change"_s, u"30"_s,    u"A-1042"_s}
            << QStringList{u"Burger"_s, u"Welcome"_s};
        // A missing `paid` and a change of 0 both leave their rows out. The prefix "A-" stands for
        // any order number of the kind used in the row above.
        QTest::newRow("paid, nothing handed over and no change")
            << saleIn(u"paid"_s, u", \"total\": 1070, \"change\": 0"_s)
            << QStringList{u"Thank you"_s, u"Total"_s, u"1,070"_s}
            << QStringList{u"Paid"_s, u"Change"_s, u"Burger"_s, u"A-"_s};
    }
    void whatEachStateShows() {
        QFETCH(QString, json);
        QFETCH(QStringList, shown);
        QFETCH(QStringList, absent);
        DisplayWindow display;
        QVERIFY(display.app->render(json));
        // The list lays its rows out on the next frame.
        for (const QString &text : shown)
            QTRY_VERIFY2(display.shownTexts().contains(text),
                         qPrintable(text + u" not among: "_s + display.shownTexts().join(u" | "_s)));
        // Read only after every expected text has appeared, so an absent text is not missing
        // merely because the screen was not drawn yet.
        const QStringList texts = display.shownTexts();
        for (const QString &text : absent)
            for (const QString &seen : texts)
                QVERIFY2(!seen.startsWith(text), qPrintable(seen + u" is shown"_s));
        QML_VERIFY_CLEAN(display.h);
    }

    void aBigFigureDrawsItsDecimalsSmaller() {
        DisplayWindow display;
        QVERIFY(display.app->render(uR"({"phase": "paying", "total": 1234.5})"_s));
        QQuickItem *whole = display.inside(u"display-due"_s, u"display-big-whole"_s);
        QQuickItem *decimals = display.inside(u"display-due"_s, u"display-big-decimals"_s);
        QVERIFY(whole && decimals);
        // 1234.5 is split at the point: thousands are grouped in the whole part, and the decimals
        // are filled up to two places and keep the point.
        QCOMPARE(whole->property("text").toString(), u"1,234"_s);
        QCOMPARE(decimals->property("text").toString(), u".50"_s);
        // pixelSize() is -1 for a font sized in points, so this comparison needs both texts to be
        // sized in pixels.
        QVERIFY(decimals->property("font").value<QFont>().pixelSize() <
                whole->property("font").value<QFont>().pixelSize());
        // Beside it, on the same line.
        QTRY_VERIFY(decimals->mapToScene({}).x() >= whole->mapToScene({whole->width(), 0}).x() - 1);

        // A figure wider than its room shrinks instead of leaving the screen.
        QVERIFY(display.app->render(uR"({"phase": "paying", "total": 999999999999})"_s));
        QQuickItem *due = display.shownItem(u"display-due"_s);
        // Works out the right edge anew on each call, because the shrinking may come after
        // render() returns. `whole` and `decimals` are still the items found for the first figure,
        // so the test relies on a new total updating them in place.
        const auto drawnRight = [&] { return decimals->mapToScene({decimals->width(), 0}).x(); };
        QTRY_VERIFY(whole->property("text").toString() == u"999,999,999,999"_s);
        // One pixel of slack allows for fractions in the layout.
        QTRY_VERIFY(drawnRight() <= due->mapToScene({due->width(), 0}).x() + 1);
        // The left edge is checked too, since a figure that is too wide could also leave its room
        // on that side.
        QVERIFY(whole->mapToScene({}).x() >= due->mapToScene({}).x());
        QML_VERIFY_CLEAN(display.h);
    }

    // Every row carries the phase "paid", so a text that was taken even in part would bring up
    // "Thank you". The last row is sound JSON with a known phase, and its one bad line still
    // refuses the whole state.
    void aTextThatIsNoStateLeavesTheScreen_data() {
        QTest::addColumn<QString>("text");
        QTest::newRow("not JSON") << u"{\"phase\": \"paid\""_s;
        QTest::newRow("a list") << u"[{\"phase\": \"paid\"}]"_s;
        QTest::newRow("lines that are not maps") << uR"({"phase": "paid", "lines": ["Tea"]})"_s;
    }
    void aTextThatIsNoStateLeavesTheScreen() {
        QFETCH(QString, text);
        DisplayWindow display;
        QVERIFY(display.app->render(saleIn(u"cart"_s, {})));
        QTRY_VERIFY(display.shownTexts().contains(u"Burger"_s));
        // A copy, so the comparison below is with the state as it was before the refused text.
        const DisplayState before = display.app->state();
        QVERIFY(!display.app->render(text));
        QCOMPARE(display.app->state(), before);
        // Gives the event loop a turn, so a change that was wrongly let through could reach the
        // screen before the texts are read.
        QTest::qWait(0);
        QVERIFY(display.shownTexts().contains(u"Burger"_s));
        QVERIFY(!display.shownTexts().contains(u"Thank you"_s));
    }

    void theLinesChangeRowByRow() {
        DisplayWindow display;
        QAbstractItemModel *lines = display.app->lines();
        // Checks the model's signals and row counts against each other on every change, and
        // reports a breach as a test failure. It is attached before the first render so that the
        // first insertion is checked too.
        QAbstractItemModelTester tester(lines, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QVERIFY(display.app->render(saleIn(u"cart"_s, {})));
        QCOMPARE(lines->rowCount(), 2);
        // The spies start after the first render, so its rows are not in the counts below.
        QSignalSpy inserted(lines, &QAbstractItemModel::rowsInserted);
        QSignalSpy changed(lines, &QAbstractItemModel::dataChanged);
        QSignalSpy removed(lines, &QAbstractItemModel::rowsRemoved);
        QSignalSpy reset(lines, &QAbstractItemModel::modelReset);
        // A third line, and the tea made two.
        QVERIFY(display.app->render(uR"({"phase": "cart", "lines": [
            {"name": "Burger", "quantity": 2, "amount": 1000, "answers": ["Cheese", "Olives"]},
            {"name": "Tea", "quantity": 2, "amount": 240}, {"name": "Cake", "amount": 150}]})"_s));
        // The cake is the one insertion and the tea the one change. The burger is the same as
        // before and gets no signal.
        QCOMPARE(inserted.count(), 1);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.at(0).at(0).value<QModelIndex>().row(), 1);
        QCOMPARE(lines->index(1, 0).data(DisplayLinesModel::QuantityRole).toLongLong(), 2);
        // Back to nothing.
        QVERIFY(display.app->render(uR"({"phase": "idle"})"_s));
        // All three rows leave in one removal.
        QCOMPARE(removed.count(), 1);
        QCOMPARE(lines->rowCount(), 0);
        // A reset would make a view throw away and rebuild all its rows, so the model has to reach
        // each new state by inserting, changing and removing.
        QCOMPARE(reset.count(), 0);
    }

    void theBrandColourIsTheStates() {
        DisplayWindow display;
        // The number holds alpha, red, green and blue, one byte each from the top. It is above
        // 2147483647, so it does not fit a signed 32-bit integer.
        QVERIFY(display.app->render(uR"({"phase": "cart", "primary": 4278877788})"_s)); // 0xFF0A7E5C
        QQuickItem *header = display.shownItem(u"display-running-header"_s);
        QVERIFY(header);
        QCOMPARE(header->property("color").value<QColor>(), QColor(0x0A, 0x7E, 0x5C));
        // The next state without a colour takes the tokens' own again.
        QVERIFY(display.app->render(uR"({"phase": "cart"})"_s));
        // A missing colour means the default, not the last colour sent, and the header item
        // already on the screen takes it.
        QCOMPARE(header->property("color").value<QColor>(), TavriloTokens::light.primary);
    }

    void screenshotsOfThePhases() {
        DisplayWindow display;
        QVERIFY(!display.h.screenshot(u"customer-display-welcome"_s).isEmpty());
        QVERIFY(display.app->render(saleIn(
            u"paying"_s, u", \"discount\": 50, \"tax\": 16, \"total\": 1070, \"primary\": 4278877788"_s)));
        // Waits for the new screen, so the picture is not taken of the welcome still showing.
        QTRY_VERIFY(display.shownItem(u"display-running"_s));
        QVERIFY(!display.h.screenshot(u"customer-display-running"_s).isEmpty());
        QVERIFY(
            display.app->render(saleIn(u"paid"_s, u", \"total\": 1070, \"paid\": 1100, \"change\": 30, "
                                                  u"\"order_no\": \"A-1042\", \"primary\": 4278877788"_s)));
        QTRY_VERIFY(display.shownItem(u"display-thank-you"_s));
        QVERIFY(!display.h.screenshot(u"customer-display-thank-you"_s).isEmpty());
        QML_VERIFY_CLEAN(display.h);
    }
};

// Makes the main() that runs the private slots as tests. A slot ending in `_data` fills the table
// for the slot of the same name. The include below is needed because the Q_OBJECT class is
// declared in a .cpp file.
QTEST_MAIN(TestDisplayApp)
#include "tst_display_app.moc"
