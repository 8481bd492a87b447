// The till screen on the fake service: its three layouts by window size, nothing of it cut and
// room kept for the products, the menu's loading and error views, the compact cart strip and its
// sheet, and the keys that act only while nothing covers the till. Screenshots of each layout in
// both looks. Its bars and its rail have tests of their own (tst_till_bars.cpp, tst_till_rail.cpp).

#include "features/menu_browser/till_intents.h"
#include "pos/in_view.h"
#include "pos/pos_till.h"
#include "screen_kit/notices/notice_messenger.h"
#include "screen_kit/theme/theme_providers.h"

#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;
using Json = nlohmann::ordered_json;
using pos_till::openDrawer;
using pos_till::PosTill;

class TestTillScreen : public QObject {
    Q_OBJECT
private slots:
    void layouts_data() {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QString>("layout");
        // The cart column's width (expanded) or the docked cart's height (medium, where the menu
        // keeps two rows of products; 0: the cart strip instead); 0: not measured.
        QTest::addColumn<int>("cart");
        QTest::newRow("899 by 1000") << QSize(899, 1000) << u"pos-medium"_s << 420;
        QTest::newRow("900 by 479") << QSize(900, 479) << u"pos-compact"_s << 0;
        QTest::newRow("900 by 480") << QSize(900, 480) << u"pos-expanded"_s << 400;
        QTest::newRow("599 by 900") << QSize(599, 900) << u"pos-compact"_s << 0;
        QTest::newRow("1439 wide") << QSize(1439, 900) << u"pos-expanded"_s << 400;
        QTest::newRow("1440 wide") << QSize(1440, 900) << u"pos-expanded"_s << 440;
        QTest::newRow("medium 700 high") << QSize(800, 700) << u"pos-medium"_s << 0;
        QTest::newRow("medium 840 high") << QSize(800, 840) << u"pos-medium"_s << 368;
        QTest::newRow("medium 1000 high") << QSize(800, 1000) << u"pos-medium"_s << 420;
    }
    void layouts() {
        QFETCH(QSize, size);
        QFETCH(QString, layout);
        QFETCH(int, cart);
        PosTill till(size);
        QVERIFY(till.load());
        QTRY_VERIFY(till.visible(layout));
        const bool expanded = layout == u"pos-expanded"_s;
        QCOMPARE(till.visible(u"nav-rail"_s), expanded);
        QCOMPARE(till.visible(u"status-strip"_s), expanded);
        QCOMPARE(till.visible(u"top-bar"_s), !expanded);
        const bool medium = layout == u"pos-medium"_s;
        QCOMPARE(till.visible(u"cart-strip"_s), layout == u"pos-compact"_s || (medium && cart == 0));
        if (expanded) QCOMPARE(till.h.findVisible(u"pos-cart-column"_s)->width(), qreal(cart));
        if (medium && cart > 0) QCOMPARE(till.h.findVisible(u"pos-cart-docked"_s)->height(), qreal(cart));
        if (medium) QCOMPARE(till.visible(u"pos-cart-docked"_s), cart > 0);
        if (!expanded)
            QCOMPARE(till.h.findVisible(u"top-bar"_s)->height(), layout == u"pos-compact"_s ? 60.0 : 68.0);
        QML_VERIFY_CLEAN(till.h);
    }

    void screenshots_data() {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("dark");
        for (const QSize size : {QSize(500, 800), QSize(1024, 768), QSize(1920, 1080)})
            for (const bool dark : {false, true})
                QTest::addRow("%dx%d-%s", size.width(), size.height(), dark ? "dark" : "light")
                    << size << dark;
    }
    void screenshots() {
        QFETCH(QSize, size);
        QFETCH(bool, dark);
        PosTill till(size, Json{{"shifts.required", true}});
        till.registry->set(themeModeProvider, dark ? ThemeMode::dark : ThemeMode::light);
        till.signIn();
        till.holdSales(0);
        till.ring(2);
        QVERIFY(till.load());
        QTRY_VERIFY(till.visible(u"menu-products"_s));
        QVERIFY(!till.h.screenshot(u"till-"_s + QString::fromLatin1(QTest::currentDataTag())).isEmpty());
        QML_VERIFY_CLEAN(till.h);
    }

    // A working till at the sizes it runs at: signed in, a drawer with a float, one sale waiting
    // to go up and a cart of three lines. Nothing it shows is cut, on the till or on the held
    // sales' page, and the selected "Held" cell's count stands out from its badge.
    void nothingCut_data() {
        QTest::addColumn<QSize>("size");
        for (const QSize size : {QSize(1366, 768), QSize(800, 600), QSize(500, 800)})
            QTest::addRow("%dx%d", size.width(), size.height()) << size;
    }
    void nothingCut() {
        QFETCH(QSize, size);
        const QString tag = QString::fromLatin1(QTest::currentDataTag());
        PosTill till(size, Json{{"shifts.required", true}});
        till.registry->read(currentShiftProvider).replace(openDrawer(125000));
        till.signIn();
        till.holdSales(0, 2);
        till.ring(2);
        for (const std::int64_t id : {2, 3}) {
            const auto product = till.product(id);
            till.registry->read(cartProvider).add(product, product->variants.front(), LineChoice{});
        }
        QVERIFY(till.load());
        QTRY_VERIFY(till.visible(u"menu-products"_s));
        QVERIFY(!till.h.screenshot(u"till-at-"_s + tag).isEmpty());
        if (size.width() >= 900)
            for (const QString &cell : {u"status-identity"_s, u"status-drawer"_s, u"status-waiting"_s})
                QVERIFY2(in_view::whole(till.h.findVisible(cell)), qPrintable(cell));
        QStringList cut = in_view::cutTexts(till.h.view());
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(u'\n')));

        QMetaObject::invokeMethod(till.pos(), "goTo", Q_ARG(QVariant, u"held"_s));
        QTRY_VERIFY(till.visible(u"outbox-card-0"_s));
        QVERIFY(!till.h.screenshot(u"till-held-at-"_s + tag).isEmpty());
        cut = in_view::cutTexts(till.h.view());
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(u'\n')));
        if (QQuickItem *held = till.h.findVisible(u"rail-held"_s)) {
            QVERIFY(held->property("selected").toBool());
            QQuickItem *badge = itemIn(held, u"rail-cell-badge"_s);
            QQuickItem *count = itemIn(held, u"rail-cell-count"_s);
            QVERIFY(shown(badge) && shown(count));
            QVERIFY(count->property("color").value<QColor>() != badge->property("color").value<QColor>());
        }
        QML_VERIFY_CLEAN(till.h);
    }

    // A new shop's till at the sizes it meets, with the demo's two announcements and a cart longer
    // than its panel: the products keep room for two rows (the announcements fold to one line and
    // the cart gives way first), and the cart and Pay stay whole in the window.
    void roomForProducts_data() {
        QTest::addColumn<QSize>("size");
        for (const QSize size : {QSize(1366, 768), QSize(1000, 600), QSize(800, 600), QSize(500, 800)})
            QTest::addRow("%dx%d", size.width(), size.height()) << size;
    }
    void roomForProducts() {
        QFETCH(QSize, size);
        PosTill till(size, Json{{"shifts.required", true}});
        till.announceTwo();
        till.registry->read(currentShiftProvider).replace(openDrawer(5000));
        till.signIn();
        till.fillCart();
        QVERIFY(till.load());
        QTRY_VERIFY(till.visible(u"announcement-2"_s));
        QTRY_VERIFY(till.visible(u"menu-products"_s));
        QVERIFY(
            !till.h.screenshot(u"till-room-at-"_s + QString::fromLatin1(QTest::currentDataTag())).isEmpty());

        const bool rows = size.width() >= 600 && size.height() >= 480;
        QQuickItem *products = till.h.findVisible(rows ? u"product-grid"_s : u"product-list"_s);
        QVERIFY(products);
        const qreal row = rows ? products->property("cellHeight").toReal() : 72 + 8;
        QVERIFY2(in_view::seenPart(products).height() >= 2 * row,
                 qPrintable(u"%1 high for rows of %2"_s.arg(in_view::seenPart(products).height()).arg(row)));
        QVERIFY(in_view::whole(till.h.findVisible(u"product-tile-1"_s)) ||
                in_view::whole(till.h.findVisible(u"product-row-1"_s)));
        QQuickItem *cart = till.h.findVisible(u"pos-cart"_s);
        QVERIFY(cart ? in_view::seenPart(cart).height() > 0
                     : in_view::whole(till.h.findVisible(u"cart-strip"_s)));
        QQuickItem *pay = till.h.findVisible(u"primary-main"_s);
        QVERIFY(in_view::whole(pay));
        QCOMPARE(pay->property("text").toString(), u"Pay"_s);
        QML_VERIFY_CLEAN(till.h);
    }

    // Until the menu has loaded the grid's placeholder shows; a menu that fails shows why, with "Try
    // again".
    void menuStates() {
        FakeServiceTill fresh;
        fresh.pair(Json{{"id", 1}, {"branch_id", 3}});
        fresh.service.on("GET", u"pos/offline-bundle"_s)
            .reply(403, {{"message", "This till may not sell here."}})
            .delay(std::chrono::milliseconds(300));
        QmlHarness h;
        QVERIFY(h.loadSource(pos_till::page));
        QVERIFY(h.findVisible(u"pos-loading"_s));
        QTRY_VERIFY(h.findVisible(u"pos-menu-error"_s));
        QCOMPARE(h.findVisible(u"pos-menu-error-title"_s)->property("text").toString(),
                 u"The menu could not be loaded"_s);
        QCOMPARE(h.findVisible(u"pos-menu-error-text"_s)->property("text").toString(),
                 u"This till may not sell here."_s);
        QVERIFY(!h.screenshot(u"till-menu-error"_s).isEmpty());

        fresh.service.on("GET", u"pos/offline-bundle"_s)
            .reply(200, {{"data", scan_menu::bundleData()}})
            .delay(std::chrono::milliseconds(300));
        QVERIFY(h.click(u"pos-menu-retry"_s));
        QTRY_VERIFY(h.findVisible(u"pos-selling"_s));
        QCOMPARE(fresh.service.count("GET", u"pos/offline-bundle"_s), 2);
        // Fetched again, the till keeps selling meanwhile.
        refreshMenu(fresh.registry.registry());
        QCOMPARE(fresh.registry->read(menuProvider).status(), LoadStatus::loading);
        QVERIFY(h.findVisible(u"pos-selling"_s));
        QTRY_COMPARE(fresh.registry->read(menuProvider).status(), LoadStatus::value);
        QML_VERIFY_CLEAN(h);
    }

    // The compact till's cart strip and the sheet it opens.
    void compactCart() {
        PosTill till({420, 850});
        QVERIFY(till.load());
        QTRY_VERIFY(till.visible(u"cart-strip"_s));
        QCOMPARE(till.text(u"cart-strip-caption"_s), u"NOTHING ON THIS ORDER YET"_s);
        QVERIFY(till.h.click(u"cart-strip-tap"_s));
        QVERIFY(!till.visible(u"cart-sheet-grip"_s));

        till.ring(1);
        QCOMPARE(till.text(u"cart-strip-caption"_s), u"1 ITEM · TAP TO OPEN"_s);
        const auto water = till.product(2);
        till.registry->read(cartProvider).add(water, water->variants.front(), LineChoice{.quantity = 2});
        QCOMPARE(till.text(u"cart-strip-caption"_s), u"3 ITEMS · TAP TO OPEN"_s);
        QVERIFY(till.h.click(u"cart-strip-tap"_s));
        QTRY_VERIFY(till.visible(u"cart-sheet-grip"_s));
        QTRY_COMPARE(till.h.find<QObject>(u"cart-sheet"_s)->property("height").toReal(), 850 * 0.75);
        QVERIFY(!till.h.screenshot(u"till-cart-sheet"_s).isEmpty());

        // One of two lines removed: the sheet stays; the last: it closes.
        CartController &cart = till.registry->read(cartProvider);
        cart.remove(till.cart().lines.front().key());
        QVERIFY(till.visible(u"cart-sheet-grip"_s));
        cart.remove(till.cart().lines.front().key());
        QTRY_VERIFY(!till.visible(u"cart-sheet-grip"_s));
        QML_VERIFY_CLEAN(till.h);
    }

    // A notice on the compact till floats above the cart strip: Pay stays in sight and in reach.
    void aNoticeLeavesTheCartStripClear_data() {
        QTest::addColumn<QSize>("size");
        QTest::newRow("500x800") << QSize(500, 800);
        QTest::newRow("420x850") << QSize(420, 850);
    }
    void aNoticeLeavesTheCartStripClear() {
        QFETCH(QSize, size);
        PosTill till(size);
        QVERIFY(till.load());
        QTRY_VERIFY(till.visible(u"cart-strip"_s));
        till.ring(1);
        till.registry->read(noticeMessengerProvider).showNotice(u"Cola — Can added."_s, NoticeTone::success);
        QObject *notice = till.h.find<QObject>(u"notice"_s);
        QVERIFY(notice);
        QTRY_VERIFY(notice->property("opened").toBool());
        const auto box = [](const QQuickItem *item) {
            return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
        };
        const QRectF bar = box(notice->property("contentItem").value<QQuickItem *>());
        const QQuickItem *strip = till.h.findVisible(u"cart-strip"_s);
        QVERIFY(bar.height() > 0);
        QVERIFY2(bar.bottom() <= box(strip).top(),
                 qPrintable(u"%1 over %2"_s.arg(bar.bottom()).arg(box(strip).top())));
        QVERIFY(
            !till.h.screenshot(u"till-notice-over-strip-"_s + QString::fromLatin1(QTest::currentDataTag()))
                 .isEmpty());
        QML_VERIFY_CLEAN(till.h);
    }

    void compactSheetStart() {
        PosTill till({420, 700});
        QVERIFY(till.load());
        QTRY_VERIFY(till.visible(u"cart-strip"_s));
        till.ring(1);
        QVERIFY(till.h.click(u"cart-strip-tap"_s));
        QTRY_VERIFY(till.visible(u"cart-sheet-grip"_s));
        QTRY_COMPARE(till.h.find<QObject>(u"cart-sheet"_s)->property("height").toReal(), 700 * 0.95);
    }

    // The till's keys act while the till is in front, not while a screen stands over it.
    void keysOnlyInFront() {
        PosTill till;
        QVERIFY(till.load());
        QTRY_VERIFY(till.visible(u"pos-selling"_s));
        QSignalSpy intents(&till.registry->read(tillIntentsProvider), &TillIntents::intent);
        QTest::keyClick(&till.h.view(), Qt::Key_F3);
        QCOMPARE(intents.count(), 1);

        QMetaObject::invokeMethod(till.pos(), "goTo", Q_ARG(QVariant, u"held"_s));
        QTRY_VERIFY(till.visible(u"outbox-empty"_s));
        QTest::keyClick(&till.h.view(), Qt::Key_F3);
        QCOMPARE(intents.count(), 1);
    }
};

QTEST_MAIN(TestTillScreen)
#include "tst_till_screen.moc"
