// "Sales on this till" on screen: the board online and from a kept copy at both window sizes (with
// screenshots), the cut lane opened, the problem view with "Try again", the two pickers, and the
// page the rail opens and Back closes.

#include "features/sales/order_detail_controller.h"
#include "sales/sales_till.h"
#include "support/metatypes.h"
#include "support/qml_harness.h"

#include <QRegularExpression>
#include <QTest>

#include <functional>

using namespace Qt::StringLiterals;
using Json = nlohmann::ordered_json;

namespace {

// A day of this till: two dine-in sales (one voided, one with a return), eleven takeaway, one
// retail sale the shop does not offer, and no delivery.
Json salesScreenDay() {
    Json day = Json::array();
    Json voided = SalesTill::sale(1, "dine_in", 11, 9);
    voided["status"] = "voided";
    voided["table_number"] = "4";
    day.push_back(voided);
    Json returned = SalesTill::sale(2, "dine_in", 21, 7);
    returned["returns"] = Json::array({{{"id", 1}}});
    returned["payments"] = Json::array({{{"method", "card"}, {"method_label", "Card"}, {"amount", 852}}});
    day.push_back(returned);
    for (int id = 3; id <= 13; ++id)
        day.push_back(SalesTill::sale(id, "takeaway", id % 2 ? 11 : 21, 8 + id % 5));
    day.push_back(SalesTill::sale(14, "retail", 11, 12));
    return day;
}

const Json salesScreenFigures{
    {"total_sales", 12450.5},
    {"orders_count", 14},
    {"expected_cash", 9150},
    {"opening_float", 1000},
    {"cash_sales", 8800},
    {"cash_refunds", 150},
    {"cash_in_total", 500},
    {"cash_out_total", 200},
    {"cash_paid_out", 800},
    {"by_payment_method", Json::array({{{"method", "cash"}, {"label", "Cash"}, {"amount", 8800}},
                                       {{"method", "card"}, {"label", "Card"}, {"amount", 2650.5}},
                                       {{"method", "wallet"}, {"label", "Wallet"}, {"amount", 1000}}})}};

QString salesText(QmlHarness &h, const QString &name, const char *property = "text") {
    auto *item = h.find(name);
    return item ? item->property(property).toString() : QString();
}

// A takeaway sale rung now and waiting in the outbox: one Margherita, paid cash.
void holdWaitingSale(SalesTill &till) {
    awaitTask(till.offline().holdSale(3, u"w-1"_s, u"FT-240305-0001"_s,
                                      Json{{"type", "takeaway"},
                                           {"items", Json::array({{{"variant_id", 100}, {"quantity", 1}}})},
                                           {"payments", Json::array({{{"method", "cash"}}})}},
                                      Json{{"total", 850}}, till.clock->now(), std::nullopt, std::nullopt));
}

// The texts shown under `card` by items of that name, in the order the item tree holds them.
QStringList textsIn(QQuickItem *card, const QString &name, const char *property = "text") {
    QStringList texts;
    const std::function<void(QQuickItem *)> walk = [&](QQuickItem *item) {
        if (item->objectName() == name && shown(item)) texts << item->property(property).toString();
        for (QQuickItem *child : item->childItems())
            walk(child);
    };
    walk(card);
    return texts;
}

// The small lines of the figures' cells, as shown.
QStringList figureLines(QmlHarness &h) { return textsIn(h.view().contentItem(), u"sales-figure-line"_s); }

// The cells' labels, as the figures panel gives them.
QStringList figureLabels(QmlHarness &h) { return textsIn(h.view().contentItem(), u"sales-figure-label"_s); }

// The card of the lane `lane` whose title reads `title`.
QQuickItem *cardTitled(QmlHarness &h, const QString &lane, const QString &title) {
    QQuickItem *found = nullptr;
    const std::function<void(QQuickItem *)> walk = [&](QQuickItem *item) {
        const QString name = item->objectName();
        if (!found && (name == u"sales-sale-card" || name == u"sales-waiting-card") &&
            textsIn(item, u"sales-card-title"_s) == QStringList{title})
            found = item;
        for (QQuickItem *child : item->childItems())
            walk(child);
    };
    if (QQuickItem *from = h.find(u"sales-lane-"_s + lane)) walk(from);
    return found;
}

} // namespace

class TestSalesScreen : public QObject {
    Q_OBJECT
private slots:
    void theBoard_data() {
        QTest::addColumn<QSize>("window");
        QTest::addColumn<bool>("online");
        for (const QSize size : {QSize(1366, 768), QSize(1000, 600), QSize(500, 800)}) {
            const QString name = u"%1x%2"_s.arg(size.width()).arg(size.height());
            QTest::newRow(qPrintable(u"online "_s + name)) << size << true;
            QTest::newRow(qPrintable(u"offline "_s + name)) << size << false;
        }
    }
    void theBoard() {
        QFETCH(QSize, window);
        QFETCH(bool, online);
        SalesTill till;
        holdWaitingSale(till);
        if (online) {
            till.answerOrders(salesScreenDay());
            till.service.on("GET", u"shifts/11/declaration"_s).reply(200, {{"figures", salesScreenFigures}});
        } else {
            awaitTask(till.offline().rememberRead(u"sales:7:2024-03-05"_s, salesScreenDay()));
            till.service.otherwise().drop();
        }

        QmlHarness h(window);
        QVERIFY(h.load(u"features/sales/SalesScreen.qml"_s));
        QTRY_VERIFY_WITH_TIMEOUT(shown(h.find(u"sales-board"_s)), 10'000);
        QTRY_VERIFY_WITH_TIMEOUT(shown(h.find(u"sales-figures"_s)), 10'000);
        QCOMPARE(salesText(h, u"screen-scaffold-title"_s), u"Sales on this till"_s);
        QCOMPARE(h.find(u"sales-day"_s)->property("label").toString(), u"2024-03-05"_s);
        QCOMPARE(h.find(u"sales-shift"_s)->property("label").toString(), u"This shift"_s);
        QCOMPARE(shown(h.find(u"sales-copy-notice"_s)), !online);
        QCOMPARE(salesText(h, u"sales-till-name"_s, "label"), u"Front till"_s);
        QCOMPARE(salesText(h, u"sales-cashier"_s), u"Cashier: Asha"_s);
        QCOMPARE(salesText(h, u"sales-drawer"_s), u"Drawer open since 8:30 AM"_s);
        if (online) {
            // The drawer's card lists every row that makes its figure.
            const QStringList cashLines = figureLines(h);
            for (const QString &row :
                 {u"Float Rs 1,000.00"_s, u"Cash sales Rs 8,800.00"_s, u"Cash refunded -Rs 150.00"_s,
                  u"Cash in Rs 500.00"_s, u"Cash out -Rs 200.00"_s, u"Paid out (expenses) -Rs 800.00"_s})
                QVERIFY2(cashLines.contains(row), qPrintable(cashLines.join(u" | "_s)));
        }

        // Drawer 11's sales: one dine-in (voided), six takeaway and the waiting sale, one retail.
        auto *dineIn = h.find(u"sales-lane-dine_in"_s);
        auto *takeaway = h.find(u"sales-lane-takeaway"_s);
        auto *delivery = h.find(u"sales-lane-delivery"_s);
        auto *other = h.find(u"sales-lane-other"_s);
        QVERIFY(dineIn && takeaway && delivery && other);
        QCOMPARE(dineIn->property("count").toInt(), 1);
        // The figures go up beside the waiting sales, so they may show before the waiting card.
        QTRY_COMPARE_WITH_TIMEOUT(takeaway->property("count").toInt(), 7, 10'000);
        QCOMPARE(delivery->property("count").toInt(), 0);
        QVERIFY(shown(itemIn(delivery, u"lane-hint"_s)));
        QCOMPARE(other->property("title").toString(), u"Other"_s);
        QVERIFY(shown(itemIn(takeaway, u"sales-waiting-card"_s)));
        QVERIFY(!h.screenshot(u"sales-board-%1-%2x%3"_s.arg(online ? u"online"_s : u"offline"_s)
                                  .arg(window.width())
                                  .arg(window.height()))
                     .isEmpty());

        // The whole day: thirteen takeaway cards are cut at eight until the lane is opened.
        QVERIFY(h.click(u"sales-shift"_s));
        QTRY_VERIFY(shown(h.find(u"shift-whole-day"_s)));
        QVERIFY(h.find(u"shift-21"_s));
        QVERIFY(
            !h.screenshot(u"sales-shift-sheet-%1x%2"_s.arg(window.width()).arg(window.height())).isEmpty());
        QVERIFY(h.tap(h.find(u"shift-whole-day"_s)));
        QTRY_COMPARE(h.find(u"sales-shift"_s)->property("label").toString(), u"Whole day"_s);
        QTRY_COMPARE(takeaway->property("count").toInt(), 9);
        auto *more = itemIn(takeaway, u"sales-more"_s);
        QVERIFY(more);
        QCOMPARE(more->property("text").toString(), u"Show 4 more"_s);
        QTRY_VERIFY(shown(h.find(u"sales-whole-day-note"_s)));
        QVERIFY(!h.screenshot(u"sales-whole-day-%1x%2"_s.arg(window.width()).arg(window.height())).isEmpty());
        scrollInto(h.find(u"sales-content"_s), more);
        QVERIFY(h.tap(more));
        QTRY_COMPARE(takeaway->property("count").toInt(), 12);
        QML_VERIFY_CLEAN(h);
    }

    // What each kind of card shows, read off the screen: its title and total, the small line, the
    // items, the tags and the cashier, and "Print again" only on a sale the service has.
    void whatACardShows_data() {
        QTest::addColumn<QString>("lane");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("total");
        // The small line, as a pattern.
        QTest::addColumn<QString>("meta");
        QTest::addColumn<QStringList>("chips");
        QTest::addColumn<QStringList>("tags");
        QTest::addColumn<QString>("cashier");
        QTest::addColumn<bool>("printAgain");
        QTest::addColumn<bool>("dimmed");
        QTest::newRow("sale") << u"takeaway"_s << u"A-1003"_s << u"sales-sale-card"_s << u"Rs 853|.00"_s
                              << u"^11:03 AM · 3 ITEMS$"_s << QStringList{u"Margherita ×1"_s, u"Cola ×2"_s}
                              << QStringList{u"PAID CASH"_s} << u"Asha"_s << true << false;
        QTest::newRow("voided at a table")
            << u"dine_in"_s << u"A-1001"_s << u"sales-sale-card"_s << u"Rs 851|.00"_s
            << u"^TABLE 4 · 9:01 AM · 3 ITEMS$"_s << QStringList{u"Margherita ×1"_s, u"Cola ×2"_s}
            << QStringList{u"VOIDED"_s} << u"Asha"_s << true << true;
        QTest::newRow("waiting") << u"takeaway"_s << u"FT-240305-0001"_s << u"sales-waiting-card"_s
                                 << u"Rs 850|.00"_s << uR"(^\d{1,2}:\d{2} [AP]M · 1 ITEM$)"_s
                                 << QStringList{u"Margherita ×1"_s}
                                 << QStringList{u"WAITING TO SYNC"_s, u"PAID CASH"_s} << QString() << false
                                 << false;
    }
    void whatACardShows() {
        QFETCH(QString, lane);
        QFETCH(QString, title);
        QFETCH(QString, kind);
        QFETCH(QString, total);
        QFETCH(QString, meta);
        QFETCH(QStringList, chips);
        QFETCH(QStringList, tags);
        QFETCH(QString, cashier);
        QFETCH(bool, printAgain);
        QFETCH(bool, dimmed);
        SalesTill till;
        holdWaitingSale(till);
        till.answerOrders(salesScreenDay());
        till.service.on("GET", u"shifts/11/declaration"_s).reply(200, {{"figures", salesScreenFigures}});
        QmlHarness h({1366, 768});
        QVERIFY(h.load(u"features/sales/SalesScreen.qml"_s));
        QQuickItem *card = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((card = cardTitled(h, lane, title)), 10'000);
        QCOMPARE(card->objectName(), kind);
        QCOMPARE(textsIn(card, u"money-whole"_s).join(u""_s) + u'|' +
                     textsIn(card, u"money-decimals"_s).join(u""_s),
                 total);
        // A waiting sale's clock is when it was rung, now.
        const QStringList metaLines = textsIn(card, u"sales-card-meta"_s);
        QCOMPARE(metaLines.size(), 1);
        QVERIFY2(QRegularExpression(meta).match(metaLines[0]).hasMatch(), qPrintable(metaLines[0]));
        QCOMPARE(textsIn(card, u"sales-card-chip"_s), chips);
        QCOMPARE(textsIn(card, u"status-tag-label"_s), tags);
        QCOMPARE(textsIn(card, u"sales-card-cashier"_s),
                 cashier.isEmpty() ? QStringList() : QStringList{cashier});
        QCOMPARE(!textsIn(card, u"sales-print-again"_s, "objectName").isEmpty(), printAgain);
        QCOMPARE(card->opacity() < 1, dimmed);
        if (!printAgain) return;

        // "Print again" prints that sale's receipt and says how it went.
        QQuickItem *print = itemIn(card, u"sales-print-again"_s);
        scrollInto(h.find(u"sales-content"_s), print);
        QVERIFY(h.tap(print));
        QTRY_VERIFY_WITH_TIMEOUT(!salesText(h, u"sales-print-sentence"_s).isEmpty(), 10'000);
        QML_VERIFY_CLEAN(h);
    }

    // The opening float changed on the close sheet while the screen is open: the drawer's card shows
    // the new float and what it makes without a Refresh.
    void aFloatChangeShowsAtOnce() {
        SalesTill till;
        till.answerOrders(salesScreenDay());
        till.service.on("GET", u"shifts/11/declaration"_s).reply(200, {{"figures", salesScreenFigures}});
        QmlHarness h;
        QVERIFY(h.load(u"features/sales/SalesScreen.qml"_s));
        QTRY_VERIFY_WITH_TIMEOUT(figureLines(h).contains(u"Float Rs 1,000.00"_s), 10'000);

        Json changed = salesScreenFigures;
        changed["opening_float"] = 1500;
        changed["expected_cash"] = 9650;
        till.service.on("GET", u"shifts/11/declaration"_s).reply(200, {{"figures", changed}});
        CurrentShift &drawer = till.registry->read(currentShiftProvider);
        LocalShift record = *drawer.state();
        record.openingFloat = 1500;
        drawer.replace(record);
        QTRY_VERIFY2(figureLines(h).contains(u"Float Rs 1,500.00"_s),
                     qPrintable(figureLines(h).join(u" | "_s)));
        QVERIFY(!h.screenshot(u"sales-figures-float-changed"_s).isEmpty());
        QML_VERIFY_CLEAN(h);
    }

    // Back from a sale whose payment changed or that took a return, the day and the drawer's
    // figures are read again (the refund and the drawer's cash follow); back from one where
    // nothing went through, nothing is read.
    void backFromASaleThatChanged_data() {
        QTest::addColumn<bool>("changed");
        QTest::newRow("a return went through") << true;
        QTest::newRow("nothing went through") << false;
    }
    void backFromASaleThatChanged() {
        QFETCH(bool, changed);
        SalesTill till;
        till.answerOrders(Json::array({SalesTill::sale(3, "takeaway", 11)}));
        till.service.on("GET", u"shifts/11/declaration"_s).reply(200, {{"figures", salesScreenFigures}});
        QmlHarness h({1366, 768});
        QVERIFY(h.load(u"features/sales/SalesScreen.qml"_s));
        QTRY_VERIFY_WITH_TIMEOUT(h.findVisible(u"sales-sale-card"_s), 10'000);
        // A whole read asks for the day's sales, the drawer's sales and the drawer's figures.
        const auto reads = [&till] {
            return u"%1 sales, %2 figures"_s.arg(till.service.count("GET", u"orders"_s))
                .arg(till.service.count("GET", u"shifts/11/declaration"_s));
        };
        QTRY_COMPARE_WITH_TIMEOUT(reads(), u"2 sales, 1 figures"_s, 10'000);
        QTRY_VERIFY_WITH_TIMEOUT(!h.find(u"sales-refresh"_s)->property("busy").toBool(), 10'000);

        QVERIFY(h.tap(h.findVisible(u"sales-sale-card"_s)));
        QObject *route = nullptr;
        QTRY_VERIFY((route = h.view().contentItem()->findChild<QObject *>(u"order-route"_s)) &&
                    route->property("opened").toBool());
        auto *order = qvariant_cast<OrderDetailController *>(route->property("controller"));
        QVERIFY(order);
        // What a return's answer leaves on the page.
        if (changed) order->state().merge({{"returns", Json::array({{{"id", 1}, {"total", 150}}})}});
        QVERIFY(QMetaObject::invokeMethod(route, "close"));
        QTRY_VERIFY(!h.view().contentItem()->findChild<QObject *>(u"order-route"_s));
        // Without a change, the Refresh pressed after it is the one read that follows.
        if (!changed) QVERIFY(h.click(u"sales-refresh"_s));
        QTRY_COMPARE(reads(), u"4 sales, 2 figures"_s);
        QTRY_VERIFY(!h.find(u"sales-refresh"_s)->property("busy").toBool());
        QCOMPARE(reads(), u"4 sales, 2 figures"_s);
        QML_VERIFY_CLEAN(h);
    }

    // Past midnight the next day's drawer opens: the till reads its business date again and the
    // date picker offers the new day.
    void theNewDayIsOfferedOnceADrawerOpens() {
        SalesTill till(false);
        till.answerOrders(Json::array());
        QmlHarness h({1366, 768});
        QVERIFY(h.load(u"features/sales/SalesScreen.qml"_s));
        auto *screen = qvariant_cast<QObject *>(h.root()->property("controller"));
        QVERIFY(screen);
        QTRY_VERIFY_WITH_TIMEOUT(!h.find(u"sales-refresh"_s)->property("busy").toBool(), 10'000);
        QCOMPARE(screen->property("latestDay").toString(), u"2024-03-05"_s);

        till.service.on("GET", u"terminals/mine"_s)
            .reply(
                200,
                {{"terminal",
                  {{"id", 7}, {"name", "Front till"}, {"branch_id", 3}, {"business_date", "2024-03-06"}}}});
        till.service.on("GET", u"shifts/current"_s).reply(200, {{"shift", nullptr}});
        till.service.on("POST", u"shifts/open"_s).reply(201, {{"data", {{"id", 12}}}});
        awaitTask(till.registry->read(currentShiftProvider).open(3, u"Asha"_s, 7, u"Front till"_s, 500));
        QTRY_COMPARE_WITH_TIMEOUT(screen->property("latestDay").toString(), u"2024-03-06"_s, 10'000);
        QVERIFY(h.click(u"sales-day"_s));
        QTRY_VERIFY(h.find(u"sales-day-2024-03-06"_s) && h.find(u"sales-day-2024-03-06"_s)->isEnabled());
        QVERIFY(!h.screenshot(u"sales-date-dialog-next-day"_s).isEmpty());
        QML_VERIFY_CLEAN(h);
    }

    // A day answer that cannot be read: the sentence and "Try again", "Refresh" ready; then the day.
    void aDayThatCannotBeRead() {
        SalesTill till;
        till.service.on("GET", u"orders"_s).reply(200, {{"data", {{"not", "a list"}}}});
        QmlHarness h({1366, 768});
        QVERIFY(h.load(u"features/sales/SalesScreen.qml"_s));
        QTRY_VERIFY_WITH_TIMEOUT(shown(h.find(u"sales-problem"_s)), 10'000);
        QVERIFY(!shown(h.find(u"sales-spinner"_s)));
        QVERIFY(h.find(u"sales-refresh"_s)->isEnabled());
        QVERIFY(!h.screenshot(u"sales-problem"_s).isEmpty());

        till.answerOrders(Json::array());
        QVERIFY(h.click(u"sales-message-action"_s));
        QTRY_VERIFY_WITH_TIMEOUT(shown(h.find(u"sales-empty"_s)), 10'000);
        QVERIFY(!shown(h.find(u"sales-problem"_s)));
        QCOMPARE(h.find(u"sales-empty"_s)->property("text").toString(),
                 u"Nothing was sold on this till on 2024-03-05. Pick another day at the top."_s);
        QML_VERIFY_CLEAN(h);
    }

    // An earlier drawer of the day, closed and counted, picked while another is open: the till line
    // says when it closed, and its figures show what was expected and what was counted.
    void aClosedDrawer_data() {
        QTest::addColumn<QSize>("window");
        for (const QSize size : {QSize(1366, 768), QSize(800, 600)})
            QTest::addRow("%dx%d", size.width(), size.height()) << size;
    }
    void aClosedDrawer() {
        QFETCH(QSize, window);
        SalesTill till;
        till.answerOrders(salesScreenDay());
        till.service.on("GET", u"shifts/11/declaration"_s).reply(200, {{"figures", salesScreenFigures}});
        Json closed = salesScreenFigures;
        closed["closed_at"] = QDateTime(QDate(2024, 3, 5), QTime(8, 20), Qt::LocalTime)
                                  .toUTC()
                                  .toString(Qt::ISODateWithMs)
                                  .toStdString();
        closed["counted_cash"] = 9100;
        closed["cash_variance"] = -50;
        till.service.on("GET", u"shifts/21/declaration"_s).reply(200, {{"figures", closed}});

        QmlHarness h(window);
        QVERIFY(h.load(u"features/sales/SalesScreen.qml"_s));
        QTRY_VERIFY_WITH_TIMEOUT(shown(h.find(u"sales-figures"_s)), 10'000);
        QCOMPARE(salesText(h, u"sales-drawer"_s), u"Drawer open since 8:30 AM"_s);
        QVERIFY(h.click(u"sales-shift"_s));
        QTRY_VERIFY(shown(h.find(u"shift-21"_s)));
        QVERIFY(h.tap(h.find(u"shift-21"_s)));
        QTRY_VERIFY_WITH_TIMEOUT(figureLabels(h).contains(u"COUNTED"_s), 10'000);
        QVERIFY(
            !h.screenshot(u"sales-closed-drawer-%1x%2"_s.arg(window.width()).arg(window.height())).isEmpty());
        QCOMPARE(salesText(h, u"sales-drawer"_s), u"Drawer closed at 8:20 AM"_s);
        QCOMPARE(figureLabels(h), (QStringList{u"TAKINGS"_s, u"EXPECTED IN THE DRAWER"_s, u"COUNTED"_s,
                                               u"NOT CASH"_s, u"CASH REFUNDED"_s}));
        QVERIFY(figureLines(h).contains(u"Short Rs 50.00"_s));

        // Back to the open drawer: its line and its cash again.
        QVERIFY(h.click(u"sales-shift"_s));
        QTRY_VERIFY(shown(h.find(u"shift-11"_s)));
        QVERIFY(h.tap(h.find(u"shift-11"_s)));
        QTRY_VERIFY_WITH_TIMEOUT(figureLabels(h).contains(u"CASH IN THE DRAWER"_s), 10'000);
        QCOMPARE(salesText(h, u"sales-drawer"_s), u"Drawer open since 8:30 AM"_s);
        QML_VERIFY_CLEAN(h);
    }

    // The date dialog offers no day after the business date; a day before it picks the whole day.
    void pickingADayOnScreen() {
        SalesTill till;
        till.answerOrders(Json::array());
        QmlHarness h({1366, 768});
        QVERIFY(h.load(u"features/sales/SalesScreen.qml"_s));
        QTRY_VERIFY_WITH_TIMEOUT(!h.find(u"sales-refresh"_s)->property("busy").toBool(), 10'000);
        QVERIFY(h.click(u"sales-day"_s));
        QTRY_VERIFY(shown(h.find(u"sales-date-month"_s)));
        QTRY_VERIFY(h.find(u"sales-day-2024-03-04"_s));
        QVERIFY(!h.find(u"sales-day-2024-03-06"_s)->isEnabled());
        QVERIFY(h.find(u"sales-day-2024-03-05"_s)->isEnabled());
        QVERIFY(!h.screenshot(u"sales-date-dialog"_s).isEmpty());
        QVERIFY(h.tap(h.find(u"sales-day-2024-03-04"_s)));
        QTRY_COMPARE(h.find(u"sales-day"_s)->property("label").toString(), u"2024-03-04"_s);
        QCOMPARE(h.find(u"sales-shift"_s)->property("label").toString(), u"Whole day"_s);
        QTRY_VERIFY(till.service.last().queryValue(u"business_date"_s) == u"2024-03-04"_s);
        QML_VERIFY_CLEAN(h);
    }
};

QTEST_MAIN(TestSalesScreen)
#include "tst_sales_screen.moc"
