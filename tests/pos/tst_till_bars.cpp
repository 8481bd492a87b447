// The till screen's bars on the fake service: the top bar of the smaller layouts and its "More"
// menu, the status strip of the wide one, over the state they read (who is signed in, the link,
// sales waiting to go up, the drawer), what stands over the selling area (a required update, a
// call-centre order), Pay without a drawer, signing out with and without an order, and the theme
// switch.

#include "features/kitchen_alerts/incoming_orders.h"
#include "features/shell/till_status.h"
#include "features/support/app_update.h"
#include "pos/in_view.h"
#include "pos/pos_till.h"
#include "screen_kit/theme/theme_providers.h"

#include <QKeyEvent>
#include <QTest>

using namespace Qt::StringLiterals;
using Json = nlohmann::ordered_json;
using pos_till::everyPlace;
using pos_till::openDrawer;
using pos_till::PosTill;

class TestTillBars : public QObject {
    Q_OBJECT
private slots:
    // The words the bars show, worked out from the session, the terminal and the counts.
    void statusWords() {
        using namespace till_status;
        Session bare;
        bare.userName = u"Ana"_s;
        TerminalInfo front;
        front.name = u"Front till"_s;
        QCOMPARE(title(std::nullopt), u"Tavrilo"_s);
        QCOMPARE(roleLine(std::nullopt, front), QString());
        QCOMPARE(title(bare), u"Ana"_s);
        QCOMPARE(roleLine(bare, front), u"FRONT TILL"_s);
        Session full = bare;
        full.roleLabel = u"Branch manager"_s;
        full.branchName = u"Mall Road"_s;
        QCOMPARE(roleLine(full, front), u"BRANCH MANAGER · MALL ROAD · FRONT TILL"_s);
        QCOMPARE(roleLine(full, std::nullopt), u"BRANCH MANAGER · MALL ROAD"_s);
        QCOMPARE(identity(full, front), u"FRONT TILL · ANA · BRANCH MANAGER"_s);
        QCOMPARE(identity(std::nullopt, std::nullopt), QString());

        Session offline = bare;
        offline.isOffline = true;
        QVERIFY(isOffline(offline, true));
        QVERIFY(!isOffline(bare, true));
        QVERIFY(isOffline(bare, false));
        QVERIFY(isOffline(std::nullopt, false));

        QCOMPARE(waitingToSync(0), QString());
        QCOMPARE(waitingToSync(1), u"1 SALE WAITING TO SYNC"_s);
        QCOMPARE(waitingToSync(3), u"3 SALES WAITING TO SYNC"_s);
        QCOMPARE(drawerOpen(5000), u"DRAWER OPEN · FLOAT 5,000.00"_s);
        QCOMPARE(cartCaption(0), u"NOTHING ON THIS ORDER YET"_s);
        QCOMPARE(cartCaption(1), u"1 ITEM · TAP TO OPEN"_s);
        QCOMPARE(cartCaption(3), u"3 ITEMS · TAP TO OPEN"_s);
        QCOMPARE(leaveOrderText(3), u"3 item(s) have not been paid for. Signing out clears them."_s);
    }

    // The "More" menu at the smallest medium window, an owner's with every place: its last entry
    // lies in the window, or the menu scrolls to it, and it works.
    void moreMenuReachesItsFoot() {
        PosTill till({800, 600}, everyPlace());
        till.announceTwo();
        till.registry->read(currentShiftProvider).replace(openDrawer(5000));
        till.signIn(false, u"company_owner"_s);
        QVERIFY(till.load());
        QTRY_VERIFY(till.visible(u"announcement-2"_s));
        QVERIFY(till.h.click(u"top-bar-more"_s));
        QTRY_VERIFY(till.visible(u"more-sign-out"_s));
        QQuickItem *last = till.h.findVisible(u"more-sign-out"_s);
        if (!in_view::whole(last))
            for (QQuickItem *p = last->parentItem(); p; p = p->parentItem())
                if (p->inherits("QQuickFlickable")) {
                    scrollInto(p, last);
                    break;
                }
        QVERIFY(!till.h.screenshot(u"till-more-at-800x600"_s).isEmpty());
        QVERIFY(in_view::whole(last));
        QVERIFY(till.h.click(u"more-sign-out"_s));
        QTRY_COMPARE(till.signedOut(), 1);
        QML_VERIFY_CLEAN(till.h);
    }

    // While an update is required nothing of the selling area stands behind its screen: no
    // banner shows, the call-centre poller stops and with it the alarm.
    void aRequiredUpdateStopsTheBanners() {
        PosTill till;
        till.service.on("GET", u"orders/incoming"_s)
            .reply(200, {{"data", {{{"id", 1}, {"order_no", "CC-101"}, {"total", 10}}}}});
        const auto version = [&](bool mandatory) {
            till.service.on("GET", u"app/version"_s)
                .reply(200, {{"data", {{"version", "1.0.52"}, {"build", 52}, {"mandatory", mandatory}}}});
        };
        version(false);
        QVERIFY(till.load());
        IncomingNotifier &incoming = till.registry->read(incomingOrdersProvider);
        QTRY_VERIFY(till.visible(u"incoming-waiting"_s));
        QVERIFY(incoming.state().polling);

        version(true);
        till.registry->read(appUpdateProvider).recheck();
        QTRY_VERIFY(till.visible(u"update-required"_s));
        QTRY_VERIFY(!incoming.state().polling);
        for (const QString &banner : {u"incoming-banner"_s, u"pass-banner"_s, u"pos-selling"_s})
            QVERIFY2(!till.h.find(banner), qPrintable(banner));
        QML_VERIFY_CLEAN(till.h);
    }

    // Who is signed in and whether the till is online, on the top bar and the status strip.
    void identityAndLink() {
        PosTill medium({800, 1000});
        QVERIFY(medium.load());
        QTRY_VERIFY(medium.visible(u"top-bar"_s));
        QCOMPARE(medium.text(u"top-bar-title"_s), u"Tavrilo"_s);
        QVERIFY(!medium.visible(u"top-bar-subtitle"_s));
        QCOMPARE(medium.text(u"online-chip-text"_s), u"ONLINE"_s);
        medium.signIn(true);
        QCOMPARE(medium.text(u"top-bar-title"_s), u"Cara Cashier"_s);
        QCOMPARE(medium.text(u"top-bar-subtitle"_s), u"CASHIER · MALL ROAD · TILL"_s);
        QCOMPARE(medium.text(u"online-chip-text"_s), u"OFFLINE"_s);
        QCOMPARE(medium.colorOf(u"online-chip-text"_s), TavriloTokens::light.warning);

        PosTill expanded;
        expanded.signIn();
        QVERIFY(expanded.load());
        QTRY_VERIFY(expanded.visible(u"status-strip"_s));
        QCOMPARE(expanded.text(u"status-online-text"_s), u"ONLINE"_s);
        QCOMPARE(expanded.text(u"status-identity-text"_s), u"TILL · CARA CASHIER · CASHIER"_s);
        expanded.registry->read(linkProvider).saw(false);
        QCOMPARE(expanded.text(u"status-online-text"_s), u"OFFLINE"_s);
        QML_VERIFY_CLEAN(medium.h);
        QML_VERIFY_CLEAN(expanded.h);
    }

    // What waits to go up: the held-sales button and badge, the strip's cell and the rail's cell.
    void heldSales_data() {
        QTest::addColumn<int>("refused");
        QTest::addColumn<int>("pricedApart");
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("red");
        QTest::addColumn<QString>("waiting");
        QTest::newRow("three pending") << 0 << 0 << 3 << false << u"3 SALES WAITING TO SYNC"_s;
        QTest::newRow("one refused") << 1 << 0 << 1 << true << u"3 SALES WAITING TO SYNC"_s;
        // It went up at the service's figure: nothing of it waits.
        QTest::newRow("one priced differently") << 0 << 1 << 2 << false << u"2 SALES WAITING TO SYNC"_s;
    }
    void heldSales() {
        QFETCH(int, refused);
        QFETCH(int, pricedApart);
        QFETCH(int, count);
        QFETCH(bool, red);
        QFETCH(QString, waiting);
        const QColor tone = red ? TavriloTokens::light.danger : TavriloTokens::light.warning;
        PosTill medium({800, 1000});
        QVERIFY(medium.load());
        QTRY_VERIFY(medium.visible(u"top-bar"_s));
        QVERIFY(!medium.visible(u"top-bar-held"_s));
        medium.holdSales(refused, pricedApart);
        QTRY_VERIFY(medium.visible(u"top-bar-held"_s));
        QQuickItem *held = medium.h.findVisible(u"top-bar-held"_s);
        QCOMPARE(held->property("count").toInt(), count);
        QCOMPARE(held->property("tone").value<QColor>(), tone);

        PosTill expanded;
        QVERIFY(expanded.load());
        QTRY_VERIFY(expanded.visible(u"status-strip"_s));
        QVERIFY(!expanded.visible(u"rail-held"_s));
        QVERIFY(!expanded.visible(u"status-waiting"_s));
        expanded.holdSales(refused, pricedApart);
        QTRY_VERIFY(expanded.visible(u"rail-held"_s));
        QCOMPARE(expanded.h.findVisible(u"rail-held"_s)->property("count").toInt(), count);
        QCOMPARE(expanded.h.findVisible(u"rail-held"_s)->property("tone").value<QColor>(), tone);
        QCOMPARE(expanded.text(u"status-waiting-text"_s), waiting);
        QCOMPARE(expanded.colorOf(u"status-waiting-text"_s), tone);

        // Either way to the outbox screen: the top bar's button, the strip's cell.
        QVERIFY(medium.h.click(u"top-bar-held"_s));
        QTRY_VERIFY(medium.visible(u"outbox-card-0"_s));
        QVERIFY(expanded.h.click(u"status-waiting-tap"_s));
        QTRY_VERIFY(expanded.visible(u"outbox-card-0"_s));
        QML_VERIFY_CLEAN(medium.h);
        QML_VERIFY_CLEAN(expanded.h);
    }

    // The status strip with a name, a float and sales waiting: its cells whole at 1000 wide, and the
    // key hints still beside them at 1366.
    void statusStripHoldsItsCells_data() {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("keys");
        QTest::newRow("1366x768") << QSize(1366, 768) << true;
        QTest::newRow("1000x600") << QSize(1000, 600) << false;
    }
    void statusStripHoldsItsCells() {
        QFETCH(QSize, size);
        QFETCH(bool, keys);
        PosTill till(size, Json{{"shifts.required", true}});
        till.registry->read(currentShiftProvider).replace(openDrawer(125000));
        till.signIn();
        till.holdSales(0);
        QVERIFY(till.load());
        QTRY_COMPARE(till.text(u"status-waiting-text"_s), u"3 SALES WAITING TO SYNC"_s);
        QVERIFY(!till.h.screenshot(u"till-status-at-"_s + QString::fromLatin1(QTest::currentDataTag()))
                     .isEmpty());
        for (const QString &cell : {u"status-identity"_s, u"status-drawer"_s, u"status-waiting"_s})
            QVERIFY2(in_view::whole(till.h.findVisible(cell)), qPrintable(cell));
        QStringList cut;
        in_view::collectCut(till.h.findVisible(u"status-strip"_s), cut);
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(u'\n')));
        QCOMPARE(till.visible(u"status-keys"_s), keys);
        QVERIFY(in_view::whole(till.h.findVisible(u"primary-main"_s)));
    }

    // A call-centre order that comes mid-sale takes its own room above the till: the search box,
    // the category chips and the order-type switch stay clear of it and work, so the cashier can
    // switch the sale to Delivery while the order waits; the order's Accept can be reached.
    void anIncomingOrderTakesItsOwnRoom_data() {
        QTest::addColumn<QSize>("size");
        for (const QSize size : {QSize(1366, 768), QSize(800, 600)})
            QTest::addRow("%dx%d", size.width(), size.height()) << size;
    }
    void anIncomingOrderTakesItsOwnRoom() {
        QFETCH(QSize, size);
        PosTill till(size, everyPlace());
        till.service.on("GET", u"orders/incoming"_s).reply(200, {{"data", Json::array()}});
        till.registry->read(currentShiftProvider).replace(openDrawer(5000));
        till.signIn();
        till.fillCart();
        QVERIFY(till.load());
        QTRY_VERIFY(till.visible(u"product-tile-1"_s));

        till.service.on("GET", u"orders/incoming"_s)
            .reply(200, {{"data", {{{"id", 1}, {"order_no", "CC-101"}, {"total", 10}}}}});
        awaitTask(till.registry->read(incomingOrdersProvider).refresh());
        QTRY_VERIFY(till.visible(u"incoming-accept-1"_s));
        QVERIFY(!till.h.screenshot(u"till-incoming-at-"_s + QString::fromLatin1(QTest::currentDataTag()))
                     .isEmpty());
        QVERIFY(in_view::whole(till.h.findVisible(u"incoming-accept-1"_s)));
        const QRectF banner = in_view::rectOf(till.h.findVisible(u"incoming-banner"_s));
        QStringList covered;
        for (const QString &name : {u"menu-search-box"_s, u"menu-categories"_s, u"order-type"_s,
                                    u"product-tile-1"_s, u"primary-main"_s}) {
            QQuickItem *item = till.h.findVisible(name);
            if (!item) continue;
            if (in_view::rectOf(item).intersects(banner) || !in_view::whole(item)) covered << name;
        }
        QVERIFY2(covered.isEmpty(), qPrintable(covered.join(u", "_s)));

        if (till.visible(u"order-type"_s)) {
            QVERIFY(till.h.click(u"order-type-2"_s));
            QTRY_COMPARE(till.cart().orderType, u"delivery"_s);
        }
        QML_VERIFY_CLEAN(till.h);
    }

    // Where drawers are required: the open-drawer button, cell and key hint while none is open,
    // the float once one is; none of it where drawers are not required.
    void drawer_data() {
        QTest::addColumn<bool>("required");
        QTest::addColumn<bool>("open");
        QTest::addColumn<QString>("cell");
        QTest::newRow("required, none open") << true << false << u"NO DRAWER — TAP TO OPEN"_s;
        QTest::newRow("required, open") << true << true << u"DRAWER OPEN · FLOAT 5,000.00"_s;
        QTest::newRow("not required") << false << false << u"<hidden>"_s;
    }
    void drawer() {
        QFETCH(bool, required);
        QFETCH(bool, open);
        QFETCH(QString, cell);
        const Json settings{{"shifts.required", required}};
        PosTill expanded({1366, 768}, settings);
        PosTill medium({800, 1000}, settings);
        for (PosTill *till : {&expanded, &medium})
            if (open) till->registry->read(currentShiftProvider).replace(openDrawer(5000));
        QVERIFY(expanded.load());
        QVERIFY(medium.load());
        QTRY_VERIFY(expanded.visible(u"status-strip"_s));
        QTRY_VERIFY(medium.visible(u"top-bar"_s));

        QCOMPARE(expanded.text(u"status-drawer-text"_s), cell);
        QCOMPARE(expanded.visible(u"status-key-drawer"_s), required);
        QCOMPARE(expanded.visible(u"rail-drawer"_s), required);
        QCOMPARE(medium.visible(u"top-bar-drawer"_s), required);
        if (!required) return;
        if (!open) QCOMPARE(expanded.colorOf(u"status-drawer-text"_s), TavriloTokens::light.warning);
        // The open-drawer sheet without a drawer, the close-drawer sheet with one.
        const QString shown = open ? u"close-shift-count"_s : u"open-shift-amount"_s;
        QVERIFY(expanded.h.click(u"status-drawer-tap"_s));
        QTRY_VERIFY(expanded.visible(shown));
        QVERIFY(medium.h.click(u"top-bar-drawer"_s));
        QTRY_VERIFY(medium.visible(shown));
    }

    // Where the shop requires a drawer and the one there was is closed, Pay opens the open-drawer
    // sheet over the till instead of taking money into no drawer: dismissed, nothing is paid and the
    // order stays; once a drawer is opened there, the pay sheet follows.
    void payWithoutADrawerOpensOneFirst_data() {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("opened");
        QTest::newRow("opened, 1366x768") << QSize(1366, 768) << true;
        QTest::newRow("opened, 800x600") << QSize(800, 600) << true;
        QTest::newRow("dismissed") << QSize(1366, 768) << false;
    }
    void payWithoutADrawerOpensOneFirst() {
        QFETCH(QSize, size);
        QFETCH(bool, opened);
        PosTill till(size, Json{{"shifts.required", true}});
        till.service.on("GET", u"shifts/current"_s).reply(200, {{"shift", nullptr}});
        till.service.on("POST", u"shifts/open"_s).reply(201, {{"data", {{"id", 41}}}});
        QVERIFY(till.load());
        till.ring(2);
        QTRY_VERIFY(till.visible(u"primary-main"_s));
        QVERIFY(till.h.click(u"primary-main"_s));

        QTRY_VERIFY(till.visible(u"open-shift-amount"_s));
        QVERIFY(!till.visible(u"pay.charge"_s));
        QVERIFY(till.visible(u"pos-screen"_s));
        const QString tag = QString::fromLatin1(QTest::currentDataTag()).replace(u", "_s, u"-"_s);
        QVERIFY(!till.h.screenshot(u"till-pay-asks-for-a-drawer-"_s + tag).isEmpty());
        if (!opened) {
            QTest::keyClick(&till.h.view(), Qt::Key_Escape);
            QTRY_VERIFY(!till.visible(u"open-shift-amount"_s));
            QTest::qWait(50);
            QVERIFY(!till.visible(u"pay.charge"_s));
            QVERIFY(!till.registry->read(currentShiftProvider).state());
            QCOMPARE(till.cart().lines.size(), std::size_t(1));
            return;
        }
        till.h.find(u"open-shift-amount"_s)->forceActiveFocus();
        for (const QChar c : u"5000"_s)
            QTest::keyClick(&till.h.view(), c.toLatin1());
        QVERIFY(till.h.click(u"open-shift-submit"_s));
        QTRY_VERIFY(till.visible(u"pay.charge"_s));
        QVERIFY(!till.visible(u"open-shift-amount"_s));
        QVERIFY(till.registry->read(currentShiftProvider).state());
        QCOMPARE(till.service.count("POST", u"shifts/open"_s), 1);
        QVERIFY(!till.h.screenshot(u"till-pay-after-the-drawer-"_s + tag).isEmpty());
    }

    // "Sign out" with an empty cart signs out at once; over an unpaid order it asks, and "Stay"
    // changes nothing.
    void signOutFromTheMenu() {
        PosTill till({800, 1000});
        till.signIn();
        QVERIFY(till.load());
        QTRY_VERIFY(till.visible(u"top-bar"_s));
        till.ring(3);

        QVERIFY(till.h.click(u"top-bar-more"_s));
        QTRY_VERIFY(till.visible(u"more-sign-out"_s));
        // Made on this first opening, the menu hangs under its button, right edges in line.
        {
            QQuickItem *more = till.h.findVisible(u"top-bar-more"_s);
            auto *entries =
                till.h.find<QObject>(u"top-bar-menu"_s)->property("contentItem").value<QQuickItem *>();
            const QRectF button = more->mapRectToScene(QRectF(0, 0, more->width(), more->height()));
            QQuickItem *card = entries->parentItem();
            const QRectF menu = card->mapRectToScene(QRectF(0, 0, card->width(), card->height()));
            QVERIFY(menu.top() > button.bottom());
            QCOMPARE(menu.right(), button.right());
        }
        QVERIFY(till.visible(u"more-printers"_s));
        QVERIFY(till.visible(u"more-sales"_s));
        QVERIFY(till.visible(u"more-open-orders"_s));
        QVERIFY(till.visible(u"more-refresh"_s));
        QVERIFY(till.h.click(u"more-sign-out"_s));
        QTRY_VERIFY(till.visible(u"leave-order-title"_s));
        // Made on this first ask, the question opens in the middle of the window all the same.
        QVERIFY(centredIn(till.h.view(), till.h.find<QObject>(u"leave-order-dialog"_s)));
        QCOMPARE(till.text(u"leave-order-title"_s), u"Leave this order?"_s);
        QCOMPARE(till.text(u"leave-order-text"_s),
                 u"3 item(s) have not been paid for. Signing out clears them."_s);
        QVERIFY(!till.h.screenshot(u"till-leave-order"_s).isEmpty());
        QVERIFY(till.h.click(u"leave-order-stay"_s));
        QTRY_VERIFY(!till.visible(u"leave-order-title"_s));
        QCOMPARE(till.cart().itemCount(), 3);
        QCOMPARE(till.service.count("POST", u"auth/logout"_s), 0);
        QCOMPARE(till.signedOut(), 0);

        QVERIFY(till.h.click(u"top-bar-more"_s));
        QTRY_VERIFY(till.visible(u"more-sign-out"_s));
        QVERIFY(till.h.click(u"more-sign-out"_s));
        QTRY_VERIFY(till.visible(u"leave-order-sign-out"_s));
        QVERIFY(till.h.click(u"leave-order-sign-out"_s));
        QTRY_COMPARE(till.signedOut(), 1);
        QCOMPARE(till.service.count("POST", u"auth/logout"_s), 1);
        QVERIFY(till.cart().isEmpty());
        QML_VERIFY_CLEAN(till.h);
    }

    // The theme switch of the "More" menu and of the rail name the look they switch to.
    void themeSwitch() {
        PosTill medium({800, 1000});
        QVERIFY(medium.load());
        QTRY_VERIFY(medium.visible(u"top-bar"_s));
        QVERIFY(medium.h.click(u"top-bar-more"_s));
        QTRY_COMPARE(medium.text(u"more-theme"_s), u"Dark mode"_s);
        QVERIFY(medium.h.click(u"more-theme"_s));
        QCOMPARE(medium.registry->read(themeModeProvider), ThemeMode::dark);
        QVERIFY(medium.h.click(u"top-bar-more"_s));
        QTRY_COMPARE(medium.text(u"more-theme"_s), u"Light mode"_s);

        PosTill expanded;
        QVERIFY(expanded.load());
        QTRY_VERIFY(expanded.visible(u"rail-theme"_s));
        QCOMPARE(expanded.h.findVisible(u"rail-theme"_s)->property("label").toString(), u"Dark"_s);
        QVERIFY(expanded.h.click(u"rail-theme"_s));
        QCOMPARE(expanded.registry->read(themeModeProvider), ThemeMode::dark);
        QTRY_COMPARE(expanded.h.findVisible(u"rail-theme"_s)->property("label").toString(), u"Light"_s);
    }
};

QTEST_MAIN(TestTillBars)
#include "tst_till_bars.moc"
