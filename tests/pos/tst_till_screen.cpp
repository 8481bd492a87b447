// The till screen on the fake service: its three layouts by window size, the top bar, the status
// strip and the rail over the state they read, the navigation of the rail's places, signing out
// with and without an order, the menu's loading and error views, the compact cart strip and its
// sheet, and the keys that act only while nothing covers the till. Screenshots of each layout in
// both looks.

#include "core/app_state.h"
#include "domain/cart_controller.h"
#include "domain/menu_bundle.h"
#include "features/auth/session.h"
#include "features/kitchen_alerts/incoming_orders.h"
#include "features/menu_browser/till_intents.h"
#include "features/outbox/outbox_notifier.h"
#include "features/shell/till_status.h"
#include "features/shifts/current_shift.h"
#include "features/support/app_update.h"
#include "pos/in_view.h"
#include "pos/scan_menu.h"
#include "screen_kit/notices/notice_messenger.h"
#include "screen_kit/theme/theme_providers.h"
#include "support/qml_harness.h"

#include <QKeyEvent>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;
using Json = nlohmann::ordered_json;

namespace {
constexpr auto tillPage = R"(
import QtQuick
import Tavrilo
Rectangle {
    property int signedOut: 0
    color: TavriloTheme.tokens.background
    PosScreen { anchors.fill: parent; onSignedOut: parent.signedOut += 1 }
    NoticeHost {}
}
)";

struct PosTill : scan_menu::Till {
    QmlHarness h;

    explicit PosTill(QSize size = {1366, 768}, Json settings = Json::object())
        : scan_menu::Till(std::move(settings)), h(size) {
        service.on("POST", u"auth/logout"_s).reply(200, Json::object());
    }
    bool load() { return h.loadSource(tillPage); }

    QString text(const QString &name) const {
        QQuickItem *item = h.findVisible(name);
        return item ? item->property("text").toString() : u"<hidden>"_s;
    }
    bool visible(const QString &name) const { return h.findVisible(name) != nullptr; }
    QObject *pos() const { return h.find<QObject>(u"pos-screen"_s); }
    int depth() const { return h.find<QObject>(u"pos-navigator"_s)->property("depth").toInt(); }

    void signIn(bool offline = false, const QString &role = u"cashier"_s) {
        Session session;
        session.userName = u"Cara Cashier"_s;
        session.roleLabel = u"Cashier"_s;
        session.role = role;
        session.branchName = u"Mall Road"_s;
        session.isOffline = offline;
        registry->set(sessionProvider, std::optional(session));
    }
    // `units` of Cola by the can, as one line.
    void ring(std::int64_t units) {
        const auto cola = product(1);
        registry->read(cartProvider).add(cola, cola->variants.front(), LineChoice{.quantity = units});
    }
    const Cart &cart() { return registry->read(cartProvider).cart(); }
    // Three sales held on the till, `refused` of them refused by the service and the next
    // `pricedApart` taken by it at another total; the outbox loaded.
    void holdSales(int refused, int pricedApart = 0) {
        OfflineStore &store = registry->read(offlineStoreProvider);
        for (int i = 1; i <= 3; ++i)
            awaitTask(store.holdSale(3, u"s%1"_s.arg(i), u"FT-0%1"_s.arg(i), Json{{"type", "takeaway"}},
                                     Json{{"total", 10}}, clock->now(), std::nullopt, std::nullopt));
        const auto rows = awaitTask(store.allHeld());
        for (int i = 0; i < refused; ++i)
            awaitTask(store.markRejected(rows.at(i).id, u"Refused."_s));
        for (int i = refused; i < refused + pricedApart; ++i)
            awaitTask(store.markDiscrepancy(rows.at(i).id, u"A-%1"_s.arg(i), 900 + i, Json{{"total", 12}}));
        awaitTask(registry->read(outboxProvider).load());
    }
    // The demo shop's two announcements, a long one and a short one.
    void announceTwo() {
        service.on("GET", u"announcements"_s)
            .reply(200,
                   {{"data",
                     {{{"id", 1},
                       {"title", "Stock count tonight"},
                       {"message", "Count the freezer and the dry store before closing; the sheet is by the "
                                   "office door."},
                       {"tone", "warning"}},
                      {{"id", 2},
                       {"title", nullptr},
                       {"message", "New card machine on till 2."},
                       {"tone", "info"}}}}});
    }
    // More lines than the cart shows at once.
    void fillCart() {
        CartController &cart = registry->read(cartProvider);
        for (const std::int64_t id : {1, 2, 3}) {
            const auto p = product(id);
            for (const Variant &variant : p->variants)
                cart.add(p, variant, LineChoice{});
        }
        const auto pizza = product(4);
        for (const Modifier &sauce : pizza->modifierGroups.front().modifiers)
            cart.add(pizza, pizza->variants.front(), LineChoice{.modifiers = {sauce}, .quantity = 2});
    }
    int signedOut() const { return h.root()->property("signedOut").toInt(); }
    QColor colorOf(const QString &name) const { return h.find(name)->property("color").value<QColor>(); }
};

// A shop that offers an owner every place: drawers, deliveries.
Json everyPlace() {
    return Json{{"shifts.required", true}, {"order.enabled_types", {"dine_in", "takeaway", "delivery"}}};
}

LocalShift openDrawer(double openingFloat) {
    return LocalShift{.clientUuid = u"d1"_s,
                      .branchId = 3,
                      .terminalId = 1,
                      .openingFloat = openingFloat,
                      .status = u"open"_s};
}
} // namespace

class TestTillScreen : public QObject {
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

    // The rail opens a place's screen over the till, never over another place's, and "Till" goes
    // back; the "Held" cell stays on the outbox screen itself, selected, even with nothing held.
    void railNavigation() {
        PosTill till;
        QVERIFY(till.load());
        QTRY_VERIFY(till.visible(u"nav-rail"_s));
        QQuickItem *tillCell = till.h.findVisible(u"rail-till"_s);
        QVERIFY(tillCell->property("selected").toBool());
        QVERIFY(!tillCell->isEnabled());
        QVERIFY(!till.visible(u"rail-held"_s));
        for (const QString &place :
             {u"rail-sales"_s, u"rail-printers"_s, u"rail-openOrders"_s, u"rail-help"_s})
            QVERIFY2(till.visible(place), qPrintable(place));

        QMetaObject::invokeMethod(till.pos(), "goTo", Q_ARG(QVariant, u"held"_s));
        QTRY_VERIFY(till.visible(u"outbox-empty"_s));
        QCOMPARE(till.depth(), 2);
        QVERIFY(!till.visible(u"pos-selling"_s));
        QQuickItem *held = till.h.findVisible(u"rail-held"_s);
        QVERIFY(held);
        QVERIFY(held->property("selected").toBool());
        QCOMPARE(held->property("count").toInt(), 0);
        QVERIFY(!held->isEnabled());
        QVERIFY(!till.visible(u"screen-scaffold-back"_s));
        QVERIFY(!till.h.screenshot(u"till-rail-held"_s).isEmpty());

        QMetaObject::invokeMethod(till.pos(), "goTo", Q_ARG(QVariant, u"held"_s));
        QCOMPARE(till.depth(), 2);
        // From one place to another: the sales screen takes the held sales' spot, not a third.
        QVERIFY(till.h.click(u"rail-sales"_s));
        QTRY_VERIFY(till.visible(u"sales-screen"_s));
        QCOMPARE(till.depth(), 2);
        QVERIFY(till.h.click(u"rail-printers"_s));
        QTRY_VERIFY(till.visible(u"printers-screen"_s));
        QCOMPARE(till.depth(), 2);
        QTRY_VERIFY(till.h.findVisible(u"rail-printers"_s)->property("selected").toBool());
        QVERIFY(till.h.click(u"rail-till"_s));
        QTRY_COMPARE(till.depth(), 1);
        QTRY_VERIFY(till.visible(u"pos-selling"_s));
        QML_VERIFY_CLEAN(till.h);
    }

    // "Open" on the rail shows the open orders over the till; a recall brings the till back with
    // the order in its cart.
    void openOrdersFromTheRail() {
        PosTill till;
        const std::int64_t cola = till.product(1)->variants.front().id;
        till.service.on("GET", u"orders"_s)
            .reply(200, {{"data", Json::array({{{"id", 7},
                                                {"type", "takeaway"},
                                                {"status", "held"},
                                                {"order_no", "A-7"},
                                                {"items", Json::array({{{"product_variant_id", cola},
                                                                        {"quantity", 2}}})}}})}});
        QVERIFY(till.load());
        QTRY_VERIFY(till.visible(u"nav-rail"_s));
        QVERIFY(till.h.click(u"rail-openOrders"_s));
        QTRY_VERIFY(till.visible(u"tables-screen"_s));
        QCOMPARE(till.depth(), 2);
        QTRY_VERIFY_WITH_TIMEOUT(till.visible(u"table-card-recall"_s), 10'000);
        QVERIFY(till.h.findVisible(u"rail-openOrders"_s)->property("selected").toBool());
        // A board just read may not be laid out yet: a grab polishes and draws the window, so the
        // tap lands where the card now stands.
        till.h.view().grabWindow();
        QVERIFY(till.h.click(u"table-card-recall"_s));
        QTRY_COMPARE_WITH_TIMEOUT(till.depth(), 1, 10'000);
        QTRY_VERIFY(till.visible(u"pos-selling"_s));
        QCOMPARE(till.cart().orderId, std::optional<std::int64_t>(7));
        QCOMPARE(till.cart().itemCount(), 2);
        QML_VERIFY_CLEAN(till.h);
    }

    // The rail stands in the same place on the till, under its announcements, as on another
    // place's screen, so the same spot opens the same place.
    void railStandsInOnePlace() {
        PosTill till({1366, 768}, everyPlace());
        till.announceTwo();
        till.signIn(false, u"company_owner"_s);
        QVERIFY(till.load());
        QTRY_VERIFY(till.visible(u"announcement-2"_s));
        QTRY_VERIFY(till.visible(u"rail-sales"_s));
        const QRectF onTill = in_view::rectOf(till.h.findVisible(u"rail-sales"_s));
        QVERIFY(!till.h.screenshot(u"till-rail-on-the-till"_s).isEmpty());
        QVERIFY(till.h.click(u"rail-sales"_s));
        QTRY_VERIFY(till.visible(u"sales-screen"_s));
        const QRectF onSales = in_view::rectOf(till.h.findVisible(u"rail-sales"_s));
        QCOMPARE(onTill, onSales);
        QCOMPARE(in_view::rectOf(till.h.findVisible(u"nav-rail"_s)).top(), 0.0);
    }

    // An owner's rail, every place shown, with and without sales waiting ("Held" on the rail): every
    // cell of it can be seen, or the rail shows there is more below and brings the rest up at a tap;
    // Sign out then signs out.
    void railFootReachable_data() {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("held");
        QTest::addColumn<bool>("fits");
        // The place whose screen the rail stands on.
        QTest::addColumn<QString>("place");
        for (const QString &place : {u"till"_s, u"held"_s}) {
            const QByteArray on = place.toUtf8();
            // The held sales' own screen shows "Held" on the rail even with nothing held.
            QTest::addRow("1366x768 on %s", on.data())
                << QSize(1366, 768) << false << (place != u"held") << place;
            QTest::addRow("1366x768 with held on %s", on.data())
                << QSize(1366, 768) << true << false << place;
            QTest::addRow("1000x600 on %s", on.data()) << QSize(1000, 600) << false << false << place;
            QTest::addRow("1000x600 with held on %s", on.data())
                << QSize(1000, 600) << true << false << place;
        }
    }
    void railFootReachable() {
        QFETCH(QSize, size);
        QFETCH(bool, held);
        QFETCH(bool, fits);
        QFETCH(QString, place);
        PosTill till(size, everyPlace());
        till.announceTwo();
        till.registry->read(currentShiftProvider).replace(openDrawer(5000));
        till.signIn(false, u"company_owner"_s);
        if (held) till.holdSales(0);
        QVERIFY(till.load());
        QTRY_VERIFY(till.visible(u"announcement-2"_s));
        QTRY_VERIFY(till.visible(u"rail-support"_s));
        if (place != u"till") {
            QMetaObject::invokeMethod(till.pos(), "goTo", Q_ARG(QVariant, place));
            QTRY_COMPARE(till.depth(), 2);
        }
        QTRY_COMPARE(till.visible(u"rail-held"_s), held || place == u"held");
        for (const QString &place :
             {u"rail-dispatch"_s, u"rail-payables"_s, u"rail-expenses"_s, u"rail-cash"_s})
            QVERIFY2(till.visible(place), qPrintable(place));
        QVERIFY(!till.h.screenshot(u"till-rail-foot-at-"_s + QString::fromLatin1(QTest::currentDataTag()))
                     .isEmpty());
        QStringList cells;
        for (const QString &name :
             {u"rail-drawer"_s, u"rail-till"_s, u"rail-openOrders"_s, u"rail-sales"_s, u"rail-drawers"_s,
              u"rail-cash"_s, u"rail-dispatch"_s, u"rail-payables"_s, u"rail-expenses"_s, u"rail-printers"_s,
              u"rail-held"_s, u"rail-theme"_s, u"rail-help"_s, u"rail-support"_s, u"rail-sign-out"_s})
            if (till.visible(name)) cells << name;
        // Nothing of the rail lies under the "more" button or past the window's foot.
        const auto unseen = [&] {
            QQuickItem *more = till.h.findVisible(u"nav-rail-more"_s);
            QStringList hidden;
            for (const QString &name : cells) {
                QQuickItem *cell = till.h.findVisible(name);
                if (!in_view::whole(cell) ||
                    (more && in_view::rectOf(more).intersects(in_view::rectOf(cell))))
                    hidden << name;
            }
            return hidden;
        };
        QQuickItem *signOut = till.h.findVisible(u"rail-sign-out"_s);
        QCOMPARE(in_view::whole(signOut), fits);
        QStringList before = unseen();
        if (!fits) {
            QVERIFY(in_view::whole(till.h.findVisible(u"nav-rail-more"_s)));
            QVERIFY(till.h.click(u"nav-rail-more"_s));
            QTRY_VERIFY(in_view::whole(signOut));
            QVERIFY(in_view::whole(till.h.findVisible(u"rail-support"_s)));
            QVERIFY(!till.visible(u"nav-rail-more"_s));
            QVERIFY(!till.h
                         .screenshot(u"till-rail-foot-brought-up-at-"_s +
                                     QString::fromLatin1(QTest::currentDataTag()))
                         .isEmpty());
        }
        const QStringList after = unseen();
        for (const QString &name : cells)
            QVERIFY2(!before.contains(name) || !after.contains(name), qPrintable(name));
        QVERIFY(till.h.click(u"rail-sign-out"_s));
        QTRY_COMPARE(till.registry->read(signOutRequestProvider), 1);
        QML_VERIFY_CLEAN(till.h);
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

    // A rail gets dense cells below 960 of height.
    void railDensity_data() {
        QTest::addColumn<int>("height");
        QTest::addColumn<qreal>("cell");
        QTest::newRow("959") << 959 << 50.0;
        QTest::newRow("960") << 960 << 64.0;
    }
    void railDensity() {
        QFETCH(int, height);
        QFETCH(qreal, cell);
        PosTill till({1366, height});
        QVERIFY(till.load());
        QTRY_VERIFY(till.visible(u"nav-rail"_s));
        QCOMPARE(till.h.findVisible(u"nav-rail"_s)->height(), qreal(height));
        QCOMPARE(till.h.findVisible(u"rail-till"_s)->height(), cell);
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

    // "Cash" while a drawer is open to those who may move cash; "Suppliers" to owners, managers and
    // the cashiers the shop lets record expenses and pay suppliers. Each opens its screen.
    void cashAndSuppliersByRole_data() {
        QTest::addColumn<QString>("role");
        QTest::addColumn<bool>("drawer");
        QTest::addColumn<Json>("settings");
        QTest::addColumn<bool>("cash");
        QTest::addColumn<bool>("suppliers");
        const Json mayPay{{"expenses.cashier_may_record", true}};
        const Json mayNotPay{{"expenses.cashier_may_record", true},
                             {"expenses.cashier_may_pay_suppliers", false}};
        QTest::newRow("cashier, a drawer open") << u"cashier"_s << true << Json::object() << true << false;
        QTest::newRow("cashier, no drawer, may pay") << u"cashier"_s << false << mayPay << false << true;
        QTest::newRow("cashier, may not pay") << u"cashier"_s << true << mayNotPay << true << false;
        QTest::newRow("branch manager") << u"branch_manager"_s << true << mayNotPay << true << true;
        QTest::newRow("waiter") << u"waiter"_s << true << mayPay << false << false;
    }
    void cashAndSuppliersByRole() {
        QFETCH(QString, role);
        QFETCH(bool, drawer);
        QFETCH(Json, settings);
        QFETCH(bool, cash);
        QFETCH(bool, suppliers);
        PosTill till({1366, 768}, settings);
        till.signIn();
        Session session = *till.registry->read(sessionProvider);
        session.role = role;
        till.registry->set(sessionProvider, std::optional(session));
        if (drawer) till.registry->read(currentShiftProvider).replace(openDrawer(5000));
        till.service.on("GET", u"suppliers"_s).reply(200, {{"data", Json::array()}});
        QVERIFY(till.load());
        QTRY_VERIFY(till.visible(u"rail-till"_s));
        QTRY_COMPARE(till.visible(u"rail-cash"_s), cash);
        QCOMPARE(till.visible(u"rail-payables"_s), suppliers);
        if (cash) {
            QVERIFY(till.h.click(u"rail-cash"_s));
            QTRY_VERIFY(till.visible(u"cash-movements-screen"_s));
            QCOMPARE(till.depth(), 2);
        }
        if (suppliers) {
            QVERIFY(till.h.click(u"rail-payables"_s));
            QTRY_VERIFY(till.visible(u"payables-screen"_s));
            QCOMPARE(till.depth(), 2);
            QTRY_VERIFY(till.visible(u"payables-empty"_s));
        }
        QML_VERIFY_CLEAN(till.h);
    }

    // The rail's drawer cell and F7 open the same sheets as the status cell.
    void railAndKeyOpenTheDrawersSheet_data() {
        QTest::addColumn<bool>("open");
        QTest::addColumn<bool>("byKey");
        QTest::newRow("none open, rail") << false << false;
        QTest::newRow("none open, F7") << false << true;
        QTest::newRow("open, rail") << true << false;
        QTest::newRow("open, F7") << true << true;
    }
    void railAndKeyOpenTheDrawersSheet() {
        QFETCH(bool, open);
        QFETCH(bool, byKey);
        PosTill till({1366, 768}, Json{{"shifts.required", true}});
        if (open) till.registry->read(currentShiftProvider).replace(openDrawer(5000));
        QVERIFY(till.load());
        QTRY_VERIFY(till.visible(u"rail-drawer"_s));
        if (byKey) {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_F7, Qt::NoModifier);
            QCoreApplication::sendEvent(&till.h.view(), &press);
            QKeyEvent release(QEvent::KeyRelease, Qt::Key_F7, Qt::NoModifier);
            QCoreApplication::sendEvent(&till.h.view(), &release);
        } else {
            QVERIFY(till.h.click(u"rail-drawer"_s));
        }
        QTRY_VERIFY(till.visible(open ? u"close-shift-count"_s : u"open-shift-amount"_s));
        QVERIFY(!till.visible(open ? u"open-shift-amount"_s : u"close-shift-count"_s));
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

    // The rail's "Sign out", from a screen above the till: no question with an empty cart, back to
    // the till, then the sign-out request the boot screen answers.
    void signOutFromTheRail() {
        PosTill till;
        till.signIn();
        QVERIFY(till.load());
        QTRY_VERIFY(till.visible(u"nav-rail"_s));
        QMetaObject::invokeMethod(till.pos(), "goTo", Q_ARG(QVariant, u"held"_s));
        QTRY_VERIFY(till.visible(u"outbox-empty"_s));
        QVERIFY(till.h.click(u"rail-sign-out"_s));
        QTRY_COMPARE(till.registry->read(signOutRequestProvider), 1);
        QCOMPARE(till.depth(), 1);
        QCOMPARE(till.service.count("POST", u"auth/logout"_s), 1);
        QVERIFY(!till.visible(u"leave-order-title"_s));
        QCOMPARE(till.signedOut(), 0);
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

    // Until the menu has loaded the grid's placeholder shows; a menu that fails shows why, with "Try
    // again".
    void menuStates() {
        FakeServiceTill fresh;
        fresh.pair(Json{{"id", 1}, {"branch_id", 3}});
        fresh.service.on("GET", u"pos/offline-bundle"_s)
            .reply(403, {{"message", "This till may not sell here."}})
            .delay(std::chrono::milliseconds(300));
        QmlHarness h;
        QVERIFY(h.loadSource(tillPage));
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
