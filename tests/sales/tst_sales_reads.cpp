// The sales screen's reads against the fake service: what each read asks and keeps, the copy of
// the very same key when the service cannot be reached, a day answer that cannot be read, results
// of a day or drawer no longer picked, the current drawer's own figures, the pickers and the
// receipts printed again.

#include "features/printing/print_service.h"
#include "features/sales/sales_cards_model.h"
#include "features/sales/sales_screen_controller.h"
#include "sales/sales_till.h"
#include "support/fake_printer.h"
#include "support/metatypes.h"
#include "support/view_values.h"
#include "support/wide_ids.h"

#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;
using Json = nlohmann::ordered_json;

namespace {

// Runs the controller's start and waits for the day read to settle.
void startReads(SalesScreenController &sales) {
    sales.start();
    QTRY_VERIFY_WITH_TIMEOUT(!sales.reading(), 10'000);
}

std::vector<std::int64_t> idsOf(const std::optional<std::vector<Json>> &orders) {
    std::vector<std::int64_t> ids;
    for (const Json &order : orders.value_or(std::vector<Json>{}))
        ids.push_back(order.value("id", std::int64_t(0)));
    return ids;
}

} // namespace

class TestSalesReads : public QObject {
    Q_OBJECT
private slots:
    // The day, the drawer and the current drawer's figures, each asked once and each list kept under
    // its key; the drawer's answer keeps only that drawer's sales.
    void readsTheDayAndTheDrawer() {
        SalesTill till;
        till.answerOrders(
            Json::array({SalesTill::sale(1, "takeaway", 11), SalesTill::sale(2, "dine_in", 21)}));
        // A drawer's answer that holds a sale of another drawer.
        till.service.on("GET", u"orders"_s).handle([](const ReceivedRequest &request) {
            Json data = Json::array({SalesTill::sale(1, "takeaway", 11), SalesTill::sale(2, "dine_in", 21)});
            if (request.queryValue(u"shift_id"_s).isEmpty())
                data.push_back(SalesTill::sale(3, "takeaway", 11));
            return FakeReply::json(200, {{"data", data}});
        });
        till.service.on("GET", u"shifts/11/declaration"_s)
            .reply(200, {{"figures", {{"total_sales", 851}, {"orders_count", 1}}}});
        SalesScreenController sales(till.registry.registry());
        startReads(sales);
        QTRY_VERIFY_WITH_TIMEOUT(!sales.figures().isEmpty(), 10'000);

        const auto orders = till.service.requestsTo("GET", u"orders"_s);
        QCOMPARE(orders.size(), 2);
        QCOMPARE(orders[0].query.toString(QUrl::FullyDecoded),
                 u"status=completed,voided&terminal_id=7&business_date=2024-03-05&per_page=200"_s);
        QCOMPARE(orders[1].query.toString(QUrl::FullyDecoded),
                 u"status=completed,voided&terminal_id=7&shift_id=11&per_page=200"_s);
        QCOMPARE(idsOf(sales.picture().daySales), (std::vector<std::int64_t>{1, 2, 3}));
        QCOMPARE(idsOf(sales.picture().shiftSales), (std::vector<std::int64_t>{1}));
        QCOMPARE(sales.shiftLabel(), u"This shift"_s);
        QVERIFY(sales.copyNotice().isEmpty());
        QCOMPARE(sales.wholeDayNote(), QString());
        QCOMPARE(sales.figures().front().toMap().value(u"amount"_s).toDouble(), 851.0);

        const auto day = awaitTask(till.offline().lastRead(u"sales:7:2024-03-05"_s));
        QVERIFY(day);
        QCOMPARE(day->payload.size(), std::size_t(3));
        const auto drawer = awaitTask(till.offline().lastRead(u"sales:shift:11"_s));
        QVERIFY(drawer);
        QCOMPARE(drawer->payload.size(), std::size_t(2));
        // The current drawer's figures are the till's to work out, never a kept copy.
        QVERIFY(!awaitTask(till.offline().lastRead(u"declaration:11"_s)));
    }

    void aTillWithoutABusinessDateReadsTheLatest() {
        SalesTill till(false);
        till.pair(Json{{"id", 7}, {"name", "Front till"}, {"branch_id", 3}});
        till.answerOrders(Json::array({SalesTill::sale(1, "takeaway", 11)}));
        SalesScreenController sales(till.registry.registry());
        startReads(sales);
        QCOMPARE(till.service.last().query.toString(QUrl::FullyDecoded),
                 u"status=completed,voided&terminal_id=7&per_page=200"_s);
        QVERIFY(awaitTask(till.offline().lastRead(u"sales:7:latest"_s)));
        QCOMPARE(sales.dayLabel(), u"Any day"_s);
        QCOMPARE(sales.shiftLabel(), u"Whole day"_s);
        // The day had one drawer: it is not said to span several.
        QCOMPARE(sales.wholeDayNote(), u"This day had one shift. Pick it at the top to see its takings."_s);
    }

    // Offline, failing or refused: the copy of the very key with its time, else the sentence.
    // Any other failure shows its own message, whatever copy there is.
    void aDayThatCannotBeRead_data() {
        QTest::addColumn<FakeReply>("reply");
        QTest::addColumn<QString>("kept");
        QTest::addColumn<QString>("problem");
        const FakeReply server = FakeReply::json(500, {{"message", "Down."}});
        const FakeReply refused = FakeReply::json(403, {{"message", "Not for you."}});
        QTest::newRow("offline, a copy of the day")
            << FakeReply::dropped() << u"sales:7:2024-03-05"_s << QString();
        QTest::newRow("server, a copy of the day") << server << u"sales:7:2024-03-05"_s << QString();
        QTest::newRow("offline, a copy of another day")
            << FakeReply::dropped() << u"sales:7:2024-03-04"_s << salesNoConnectionProblem;
        QTest::newRow("offline, another till's copy")
            << FakeReply::dropped() << u"sales:8:2024-03-05"_s << salesNoConnectionProblem;
        QTest::newRow("server, no copy") << server << QString() << salesNoConnectionProblem;
        QTest::newRow("refused, a copy of the day")
            << refused << u"sales:7:2024-03-05"_s << u"Not for you."_s;
    }
    void aDayThatCannotBeRead() {
        QFETCH(FakeReply, reply);
        QFETCH(QString, kept);
        QFETCH(QString, problem);
        SalesTill till;
        if (!kept.isEmpty())
            awaitTask(
                till.offline().rememberRead(kept, Json::array({SalesTill::sale(5, "takeaway", 11), 42})));
        till.service.on("GET", u"orders"_s).handle([reply](const ReceivedRequest &) { return reply; });
        SalesScreenController sales(till.registry.registry());
        startReads(sales);
        QCOMPARE(sales.readProblem(), problem);
        if (problem.isEmpty()) {
            QCOMPARE(idsOf(sales.picture().daySales), (std::vector<std::int64_t>{5}));
            QVERIFY(sales.picture().dayCopiedAt);
            QVERIFY(sales.copyNotice().startsWith(
                u"No connection — this is the list as this till last read it, at "_s));
            QVERIFY(sales.copyNotice().endsWith(
                u". Sales rung since then are on the board marked \"Waiting to sync\"."_s));
        } else {
            QVERIFY(!sales.picture().daySales);
        }
    }

    // An answer whose list is no list stops the read with a sentence; "Refresh" reads again.
    void anUnreadableDayAnswer() {
        SalesTill till;
        till.service.on("GET", u"orders"_s).reply(200, {{"data", "soon"}});
        SalesScreenController sales(till.registry.registry());
        startReads(sales);
        QCOMPARE(sales.readProblem(), salesUnreadableProblem);
        QVERIFY(!sales.firstRead());

        till.answerOrders(Json::array({SalesTill::sale(1, "takeaway", 11)}));
        sales.load();
        QVERIFY(sales.reading());
        QCOMPARE(sales.readProblem(), QString());
        QTRY_VERIFY_WITH_TIMEOUT(!sales.reading(), 10'000);
        QCOMPARE(idsOf(sales.picture().daySales), (std::vector<std::int64_t>{1}));
    }

    // The business date's answer comes after the cashier went to the day before: it is dropped.
    void aLateDayAnswerIsDropped() {
        SalesTill till;
        auto gate = std::make_shared<FakeGate>();
        till.service.on("GET", u"orders"_s).handle([gate](const ReceivedRequest &request) {
            const bool today = request.queryValue(u"business_date"_s) == SalesTill::businessDay;
            FakeReply reply = FakeReply::json(
                200, {{"data", Json::array({SalesTill::sale(today ? 1 : 2, "takeaway", today ? 11 : 21)})}});
            if (today && request.queryValue(u"shift_id"_s).isEmpty()) reply.gate = gate;
            return reply;
        });
        SalesScreenController sales(till.registry.registry());
        sales.start();
        // The day's list and the drawer's go up side by side.
        QTRY_COMPARE(till.service.count("GET", u"orders"_s), 2);
        sales.pickDay(u"2024-03-04"_s);
        QTRY_VERIFY_WITH_TIMEOUT(!sales.reading(), 10'000);
        QCOMPARE(idsOf(sales.picture().daySales), (std::vector<std::int64_t>{2}));

        gate->open();
        QTRY_VERIFY_WITH_TIMEOUT(awaitTask(till.offline().lastRead(u"sales:7:2024-03-05"_s)).has_value(),
                                 10'000);
        QTest::qWait(100);
        QCOMPARE(idsOf(sales.picture().daySales), (std::vector<std::int64_t>{2}));
        QCOMPARE(sales.picture().pickedDay, std::optional<QString>(u"2024-03-04"_s));
        QVERIFY(!sales.reading());
    }

    // Drawer 21's figures and list come after drawer 22 was picked: only 22's show.
    void aLateDrawerAnswerIsDropped() {
        SalesTill till;
        till.answerOrders(
            Json::array({SalesTill::sale(1, "takeaway", 21), SalesTill::sale(2, "takeaway", 22)}));
        SalesScreenController sales(till.registry.registry());
        startReads(sales);
        // The current drawer's figures, read at start, are in.
        QTRY_VERIFY_WITH_TIMEOUT(!sales.figures().isEmpty(), 10'000);

        auto gate = std::make_shared<FakeGate>();
        till.service.on("GET", u"shifts/21/declaration"_s)
            .waitFor(gate)
            .reply(200, {{"figures", {{"total_sales", 21}}}});
        till.service.on("GET", u"shifts/22/declaration"_s).reply(200, {{"figures", {{"total_sales", 22}}}});
        sales.pickShift(u"21"_s);
        QTRY_COMPARE(till.service.count("GET", u"shifts/21/declaration"_s), 1);
        QCOMPARE(idsOf(sales.picture().shiftSales), (std::vector<std::int64_t>{1}));
        sales.pickShift(u"22"_s);
        QTRY_VERIFY_WITH_TIMEOUT(!sales.figures().isEmpty(), 10'000);
        QCOMPARE(sales.figures().front().toMap().value(u"amount"_s).toDouble(), 22.0);
        QCOMPARE(sales.shiftLabel(), u"Shift from 6:30 AM"_s);

        gate->open();
        QTRY_VERIFY_WITH_TIMEOUT(awaitTask(till.offline().lastRead(u"declaration:21"_s)).has_value(), 10'000);
        QTest::qWait(100);
        QCOMPARE(sales.figures().front().toMap().value(u"amount"_s).toDouble(), 22.0);
        QCOMPARE(idsOf(sales.picture().shiftSales), (std::vector<std::int64_t>{2}));
    }

    // A drawer read that fails with no copy leaves the day's sales of that drawer on the board; a
    // drawer other than the current one shows its kept figures with their time, or none.
    void aDrawerThatCannotBeRead() {
        SalesTill till;
        const Json day =
            Json::array({SalesTill::sale(1, "takeaway", 21), SalesTill::sale(2, "takeaway", 11)});
        till.service.on("GET", u"orders"_s).handle([day](const ReceivedRequest &request) {
            if (!request.queryValue(u"shift_id"_s).isEmpty()) return FakeReply::dropped();
            return FakeReply::json(200, {{"data", day}});
        });
        till.service.on("GET", u"shifts/21/declaration"_s).drop();
        awaitTask(till.offline().rememberRead(u"declaration:21"_s, Json{{"total_sales", 1021}}));
        SalesScreenController sales(till.registry.registry());
        startReads(sales);
        sales.pickShift(u"21"_s);
        QTRY_VERIFY_WITH_TIMEOUT(!sales.figures().isEmpty(), 10'000);
        QVERIFY(!sales.picture().shiftSales);
        QCOMPARE(salesShownOf(sales.picture()).sales.size(), std::size_t(1));
        QCOMPARE(sales.figures().front().toMap().value(u"amount"_s).toDouble(), 1021.0);
        QVERIFY(sales.figuresCopyNote().startsWith(u"As the server last said, at "_s));
        QVERIFY(sales.copyNotice().isEmpty());

        sales.pickShift(u"-1"_s);
        QTRY_COMPARE(sales.wholeDayNote(),
                     u"The whole day spans several drawers, so there is no one set of figures for it. Pick a "
                     "shift at the top to see its takings."_s);
        QCOMPARE(sales.shiftLabel(), u"Whole day"_s);
        QCOMPARE(salesShownOf(sales.picture()).sales.size(), std::size_t(2));
    }

    // With the service out of reach the current drawer still shows figures, the till's own.
    void theCurrentDrawersFiguresOffline() {
        SalesTill till;
        awaitTask(till.offline().rememberRead(u"sales:7:2024-03-05"_s, Json::array()));
        awaitTask(till.offline().rememberRead(u"declaration:11"_s, Json{{"total_sales", 99999}}));
        till.service.otherwise().drop();
        SalesScreenController sales(till.registry.registry());
        startReads(sales);
        QTRY_VERIFY_WITH_TIMEOUT(!sales.figures().isEmpty(), 10'000);
        QVERIFY(sales.figuresCopyNote().isEmpty());
        QVERIFY(sales.figures().front().toMap().value(u"amount"_s).toDouble() != 99999.0);
        QVERIFY(!sales.copyNotice().isEmpty());
    }

    // A busy offline day: the lanes show the waiting sales newest first, each card made from its
    // sale read whole, eight of them until the lane is opened, which reads the rest.
    void waitingSalesOfABusyDay() {
        SalesTill till;
        for (int i = 0; i < 12; ++i)
            awaitTask(till.offline().holdSale(
                3, u"w-%1"_s.arg(i), u"FT-240305-%1"_s.arg(i, 4, 10, QLatin1Char('0')),
                Json{{"type", "takeaway"},
                     {"shift_client_uuid", "d-11"},
                     {"items", Json::array({{{"variant_id", 100}, {"quantity", 1 + i % 2}}})},
                     {"payments", Json::array({{{"method", "cash"}, {"amount", 850}}})}},
                Json{{"total", 850 + i}}, till.clock->now() + std::chrono::seconds(i), std::nullopt,
                std::nullopt));
        awaitTask(till.offline().rememberRead(u"sales:7:2024-03-05"_s, Json::array()));
        till.service.otherwise().drop();
        SalesScreenController sales(till.registry.registry());
        startReads(sales);
        const auto shownCards = [&] {
            const SalesCardsModel *cards = sales.lanes()->cardsOf(u"takeaway"_s);
            return cards ? cards->rows() : std::vector<SalesCard>{};
        };
        QTRY_COMPARE_WITH_TIMEOUT(shownCards().size(), std::size_t(9), 10'000);
        std::vector<SalesCard> cards = shownCards();
        QCOMPARE(cards.front().title, u"FT-240305-0011"_s);
        QCOMPARE(cards.front().total, std::optional(861.0));
        QCOMPARE(cards.front().chips, QStringList{u"Margherita ×2"_s});
        QCOMPARE(cards[7].title, u"FT-240305-0004"_s);
        QCOMPARE(cards.back().kind, SalesCard::Kind::more);
        QCOMPARE(cards.back().hidden, 4);

        sales.openLane(u"takeaway"_s);
        QTRY_COMPARE_WITH_TIMEOUT(shownCards().size(), std::size_t(12), 10'000);
        cards = shownCards();
        QCOMPARE(cards.back().title, u"FT-240305-0000"_s);
        QCOMPARE(cards.back().chips, QStringList{u"Margherita ×1"_s});
        QCOMPARE(cards.back().key, u"waiting-w-0"_s);
    }

    // Another day drops the drawer and the waiting sales; the business date brings both back. The
    // picker offers no day after the business date and none more than 365 days before it.
    void pickingADay() {
        SalesTill till;
        till.answerOrders(Json::array({SalesTill::sale(1, "takeaway", 11)}));
        awaitTask(till.offline().holdSale(3, u"w-1"_s, u"FT-0001"_s, Json{{"type", "takeaway"}},
                                          Json{{"total", 10}}, till.clock->now(), std::nullopt,
                                          std::nullopt));
        SalesScreenController sales(till.registry.registry());
        startReads(sales);
        QTRY_COMPARE(sales.picture().waiting.size(), std::size_t(1));
        QVERIFY(sales.boardShown());
        // The waiting sale's card is read whole after the rows that count it.
        QTRY_COMPARE_WITH_TIMEOUT(sales.lanes()->cardsOf(u"takeaway"_s)->rowCount(), 2, 10'000);

        QCOMPARE(sales.latestDay(), u"2024-03-05"_s);
        QCOMPARE(sales.earliestDay(), u"2023-03-06"_s);
        QVERIFY(!sales.offersDay(u"2024-03-06"_s));
        QVERIFY(!sales.offersDay(u"2023-03-05"_s));
        QVERIFY(sales.offersDay(u"2023-03-06"_s));

        sales.pickDay(u"2024-03-01"_s);
        QCOMPARE(sales.picture().pickedShiftId, std::nullopt);
        QCOMPARE(sales.shiftLabel(), u"Whole day"_s);
        QCOMPARE(sales.firstShownDay(), u"2024-03-01"_s);
        QTRY_VERIFY_WITH_TIMEOUT(!sales.reading(), 10'000);
        QCOMPARE(sales.lanes()->cardsOf(u"takeaway"_s)->rowCount(), 1);

        sales.pickDay(u"2024-03-05"_s);
        QCOMPARE(sales.picture().pickedShiftId, std::optional<std::int64_t>(11));
        QCOMPARE(sales.shiftLabel(), u"This shift"_s);
        QTRY_VERIFY_WITH_TIMEOUT(!sales.reading(), 10'000);
        QTRY_COMPARE_WITH_TIMEOUT(sales.lanes()->cardsOf(u"takeaway"_s)->rowCount(), 2, 10'000);
    }

    // Two receipts printing: the one that ends first clears only its own mark.
    void reprintsKeepEachOthersMarks() {
        SalesTill till;
        fake_printer::FakePrinter printer;
        QVERIFY(printer.listen());
        awaitTask(till.registry->read(localPrintersProvider)
                      .save(LocalPrinter{.id = u"r1"_s,
                                         .name = u"Front receipt"_s,
                                         .host = u"127.0.0.1"_s,
                                         .port = printer.port()}));
        const Json receipt{{"data", {{"escpos", QByteArray("RECEIPT\n").toBase64().toStdString()}}}};
        auto first = std::make_shared<FakeGate>();
        auto second = std::make_shared<FakeGate>();
        till.service.on("GET", u"orders/5/print"_s).waitFor(first).reply(200, receipt);
        till.service.on("GET", u"orders/6/print"_s).waitFor(second).reply(200, receipt);
        SalesScreenController sales(till.registry.registry());

        sales.reprint(u"5"_s);
        sales.reprint(u"6"_s);
        QCOMPARE(sales.printing(), (std::set<std::int64_t>{5, 6}));
        QTRY_COMPARE(till.service.count("GET", u"orders/6/print"_s), 1);
        second->open();
        QTRY_COMPARE_WITH_TIMEOUT(sales.printing(), (std::set<std::int64_t>{5}), 10'000);
        QVERIFY(!sales.printSentence().isEmpty());
        first->open();
        QTRY_VERIFY_WITH_TIMEOUT(sales.printing().empty(), 10'000);
        QTRY_COMPARE(printer.connections().size(), 2);
    }

    // A drawer's or a sale's id no JS number holds, as the picker and the card hold it and hand it
    // back, reads that drawer and prints that sale, never the one beside it; a text that is no id
    // does neither.
    void wideIdsComeBackWhole_data() {
        QTest::addColumn<qint64>("id");
        for (const wide_ids::WideId &wide : wide_ids::all)
            QTest::newRow(wide.name) << qint64(wide.id);
    }
    void wideIdsComeBackWhole() {
        QFETCH(qint64, id);
        SalesTill till;
        till.answerOrders(
            Json::array({SalesTill::sale(1, "takeaway", id), SalesTill::sale(2, "takeaway", id - 1)}));
        SalesScreenController sales(till.registry.registry());
        startReads(sales);
        QVariant held;
        for (const QVariant &choice : sales.shiftChoices())
            if (choice.toMap().value(u"id"_s).toString() == QString::number(id))
                held = asViewHolds(choice.toMap().value(u"id"_s));
        QVERIFY(held.isValid());
        for (const QString &garbage : wide_ids::garbage)
            if (!garbage.isEmpty()) sales.pickShift(garbage);
        QVERIFY(callAsView(&sales, "pickShift", {held}));
        QTRY_COMPARE(till.service.count("GET", u"shifts/%1/declaration"_s.arg(id)), 1);
        QCOMPARE(till.service.count("GET", u"shifts/%1/declaration"_s.arg(id - 1)), 0);

        SalesCardsModel cards;
        cards.replace({SalesCard{.kind = SalesCard::Kind::sale, .key = u"sale-1"_s, .orderId = id}});
        for (const QString &garbage : wide_ids::garbage)
            sales.reprint(garbage);
        QVERIFY(sales.printing().empty());
        QVERIFY(callAsView(&sales, "reprint",
                           {asViewHolds(cards.data(cards.index(0), SalesCardsModel::OrderIdRole))}));
        QCOMPARE(sales.printing(), (std::set<std::int64_t>{id}));
        QTRY_VERIFY_WITH_TIMEOUT(sales.printing().empty(), 10'000);
    }

    void aReprintWithoutAReceiptPrinter() {
        SalesTill till;
        SalesScreenController sales(till.registry.registry());
        sales.reprint(u"5"_s);
        QTRY_VERIFY_WITH_TIMEOUT(sales.printing().empty(), 10'000);
        QCOMPARE(sales.printSentence(), PrintService::noReceiptPrinter().sentence());
        QCOMPARE(till.service.count("GET", u"orders/5/print"_s), 0);
    }
};

QTEST_MAIN(TestSalesReads)
#include "tst_sales_reads.moc"
