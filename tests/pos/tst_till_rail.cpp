// The till screen's rail on the fake service: the navigation of its places, where it stands, its
// foot reachable at the sizes the till meets, its density by height, the places each role sees, the
// drawer's sheets it opens and signing out from it.

#include "pos/in_view.h"
#include "pos/pos_till.h"

#include <QKeyEvent>
#include <QTest>

using namespace Qt::StringLiterals;
using Json = nlohmann::ordered_json;
using pos_till::everyPlace;
using pos_till::openDrawer;
using pos_till::PosTill;

class TestTillRail : public QObject {
    Q_OBJECT
private slots:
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
};

QTEST_MAIN(TestTillRail)
#include "tst_till_rail.moc"
