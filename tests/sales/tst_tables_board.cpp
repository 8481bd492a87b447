// What the open-orders board shows of the orders read: the cards' headings, amounts, facts, tags
// and actions by kind of order, the lanes by the shop's order types with "Another till" for the
// rest, the tables on two bills, and which orders this till can take.

#include "features/sales/tables_board.h"
#include "features/sales/tables_models.h"
#include "support/metatypes.h"

#include <QAbstractItemModelTester>
#include <QTest>

using namespace Qt::StringLiterals;
using Json = nlohmann::ordered_json;

namespace {

LocalHold tablesBoardHold(const QString &uuid, std::optional<QString> cashier = std::nullopt,
                          std::optional<QString> pushError = std::nullopt) {
    return LocalHold{.clientUuid = uuid,
                     .branchId = 3,
                     .orderType = u"dine_in"_s,
                     .payload = u"{}"_s,
                     .quotedTotals = uR"({"items_total": 940, "total": 1034})"_s,
                     .localRef = u"FT-1"_s,
                     .cashierName = std::move(cashier),
                     .pushError = std::move(pushError)};
}

// Turns the kind column of the data rows into an order. The local kind brings the hold h-1 with
// Asha as its cashier, so rows of that kind expect her name without having it in their JSON. A
// word other than "local" or "remembered" gives a service order, so a misspelt kind would go
// unnoticed here.
OpenOrder tablesBoardOrder(const QString &kind, Json order) {
    if (kind == u"local") return OpenOrder::local(std::move(order), tablesBoardHold(u"h-1"_s, u"Asha"_s));
    // The time is built from five past midnight in local time, and the tag is expected to read
    // 12:05 AM. Built from UTC instead, the expected text would depend on the time zone of the
    // machine.
    if (kind == u"remembered")
        return OpenOrder::remembered(
            std::move(order),
            UtcTime::fromMilliseconds(
                QDateTime(QDate(2024, 3, 5), QTime(0, 5), Qt::LocalTime).toMSecsSinceEpoch()));
    return OpenOrder::server(std::move(order));
}

// Without a place the card is made for a default TablesPlace, which is enough for tests that look
// at the heading, the amount, the facts or the seen time. Tests of the actions pass their own
// place, since shop types and the kitchen printer decide those.
TableCard tablesBoardCard(const OpenOrder &order, const TablesPlace &place = {}) {
    return tableCardOf({u"k"_s, order}, false, place);
}

// Joins each label with its tone, as in "Two bills/danger", so that one list comparison checks the
// words, the tones and the order of the tags together.
QStringList tablesBoardTags(const TableCard &card) {
    QStringList tags;
    for (const SalesTag &tag : card.tags)
        tags.append(tag.label + u'/' + tag.tone);
    return tags;
}

} // namespace

// Qt Test runs each private slot as a test and calls the slot of the same name ending in _data
// first to fill its rows. The names must stay paired, and each QFETCH must match a column in both
// name and type.
class TestTablesBoard : public QObject {
    Q_OBJECT
private slots:
    void titledTypes_data() {
        QTest::addColumn<QString>("word");
        QTest::addColumn<QString>("titled");
        QTest::newRow("empty") << QString() << u"Order"_s;
        QTest::newRow("one word") << u"takeaway"_s << u"Takeaway"_s;
        QTest::newRow("two words") << u"dine_in"_s << u"Dine In"_s;
        // Empty pieces between underscores are dropped: "call__centre_" splits into call, nothing,
        // centre and nothing, and reads "Call Centre" with neither a double nor a trailing space.
        QTest::newRow("doubled underscores") << u"call__centre_"_s << u"Call Centre"_s;
        // Just the first letter of a word is raised and the others stay as they came, so THRU is
        // not turned into Thru.
        QTest::newRow("rest unchanged") << u"drive_THRU"_s << u"Drive THRU"_s;
    }
    void titledTypes() {
        QFETCH(QString, word);
        QFETCH(QString, titled);
        QCOMPARE(openOrderTitled(word), titled);
    }

    // The heading, the amount and its label, and the facts, by kind of order and what it carries.
    void theCardReads_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<Json>("order");
        QTest::addColumn<QString>("heading");
        QTest::addColumn<QString>("amountLabel");
        QTest::addColumn<double>("amount");
        QTest::addColumn<QStringList>("meta");
        // Three entries that count as 2 lines and 2 items: the bare string is no line, and Fries
        // without a quantity is a line but adds nothing to the items, so the sum is 2 + 0.
        const Json twoLines = Json::array({{{"quantity", 2}}, {{"name", "Fries"}}, "not a line"});
        QTest::newRow("a table parked here")
            << u"local"_s << Json{{"type", "dine_in"}, {"table_number", "4"}, {"items", twoLines}}
            << u"Table 4"_s << u"GOODS"_s << 940.0
            << QStringList{u"Dine In"_s, u"2 lines"_s, u"2 items"_s, u"Asha"_s};
        // The total arrives as text and still reads as 120.5. A quantity of 1.9 counts as 1 item,
        // so it is cut and not rounded, and a count of one takes the singular words.
        QTest::newRow("one line of one") << u"server"_s
                                         << Json{{"id", 8},
                                                 {"type", "takeaway"},
                                                 {"order_no", "A-17"},
                                                 {"cashier", "Bilal"},
                                                 {"total", "120.5"},
                                                 {"items", Json::array({{{"quantity", 1.9}}})}}
                                         << u"A-17"_s << u"TOTAL"_s << 120.5
                                         << QStringList{u"Takeaway"_s, u"1 line"_s, u"1 item"_s, u"Bilal"_s};
        // With no table and no order number the call reference becomes the heading, and type_label
        // is preferred to the titled type. The missing cashier stays as an empty fourth fact, so
        // the list keeps its length.
        QTest::newRow("a phone order by its call reference")
            << u"server"_s
            << Json{{"id", 9}, {"type", "delivery"}, {"type_label", "Home delivery"}, {"call_ref", "C-3"}}
            << u"C-3"_s << u"TOTAL"_s << 0.0
            << QStringList{u"Home delivery"_s, u"0 lines"_s, u"0 items"_s, QString()};
        // Fields of the wrong kind count as absent: a null table number gives no heading, and text
        // in place of the items array gives 0 lines. The missing type falls back to "Order", as
        // the empty word does in titledTypes.
        QTest::newRow("nothing to name it by")
            << u"remembered"_s << Json{{"id", 10}, {"table_number", nullptr}, {"items", "none"}} << u"Order"_s
            << u"TOTAL"_s << 0.0 << QStringList{u"Order"_s, u"0 lines"_s, u"0 items"_s, QString()};
    }
    void theCardReads() {
        QFETCH(QString, kind);
        QFETCH(Json, order);
        QFETCH(QString, heading);
        QFETCH(QString, amountLabel);
        QFETCH(double, amount);
        QFETCH(QStringList, meta);
        const TableCard card = tablesBoardCard(tablesBoardOrder(kind, order));
        QCOMPARE(card.heading, heading);
        QCOMPARE(card.amountLabel, amountLabel);
        QCOMPARE(card.amount, amount);
        QCOMPARE(card.meta, meta);
    }

    // The last fact is a fixed phrase, and the stored error "HTTP 500" does not appear in its
    // place. The hold has no cashier here, so this row does not settle what is shown when both are
    // present.
    void aParkedTableNotSentUpSaysSo() {
        const OpenOrder order = OpenOrder::local(Json{{"type", "dine_in"}},
                                                 tablesBoardHold(u"h-2"_s, std::nullopt, u"HTTP 500"_s));
        QCOMPARE(tablesBoardCard(order).meta.last(), u"Not sent up"_s);
    }

    // The tags and the actions of each kind of order.
    void tagsAndActions_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<Json>("order");
        QTest::addColumn<bool>("kitchenPrinter");
        QTest::addColumn<QStringList>("tags");
        QTest::addColumn<QString>("actions");
        // The order has an id and the till has a kitchen printer, yet neither bill nor kitchen is
        // offered: being parked here is enough to withhold both.
        QTest::newRow("parked here") << u"local"_s << Json{{"id", 5}, {"type", "dine_in"}} << true
                                     << QStringList{u"This till only/warning"_s} << u"recall decline"_s;
        QTest::newRow("held on the service")
            << u"server"_s << Json{{"id", 5}, {"type", "dine_in"}, {"status", "held"}} << true
            << QStringList{} << u"recall bill kitchen decline"_s;
        QTest::newRow("no kitchen printer")
            << u"server"_s << Json{{"id", 5}, {"type", "dine_in"}, {"status", "held"}} << false
            << QStringList{} << u"recall bill decline"_s;
        // The call reference brings the tag. Compared with the held row above, a confirmed phone
        // order also loses decline.
        QTest::newRow("a phone order")
            << u"server"_s
            << Json{{"id", 5}, {"type", "dine_in"}, {"status", "confirmed"}, {"call_ref", "C-12"}} << true
            << QStringList{u"Phone order/info"_s} << u"recall bill kitchen"_s;
        // No call reference this time: accepted_at alone marks it as a phone order, even though it
        // already has an order number.
        QTest::newRow("a phone order accepted at a till")
            << u"server"_s
            << Json{{"id", 5},
                    {"type", "dine_in"},
                    {"status", "confirmed"},
                    {"order_no", "A-5"},
                    {"accepted_at", "2024-03-05T10:00:00Z"}}
            << true << QStringList{u"Phone order/info"_s} << u"recall bill kitchen"_s;
        // Neither call_ref nor accepted_at is set, so there is no phone tag. Recall is missing
        // because the place below does not know delivery, and decline because the order is
        // confirmed.
        QTest::newRow("a delivery rung at the counter")
            << u"server"_s
            << Json{{"id", 5}, {"type", "delivery"}, {"status", "confirmed"}, {"order_no", "A-5"}} << true
            << QStringList{} << u"bill kitchen"_s;
        // The waiter source gives decline back to a confirmed order, which the two phone orders
        // and the counter delivery above do not have.
        QTest::newRow("a waiter's confirmed order")
            << u"server"_s
            << Json{{"id", 5}, {"type", "dine_in"}, {"status", "confirmed"}, {"source", "waiter"}} << true
            << QStringList{} << u"recall bill kitchen decline"_s;
        QTest::newRow("remembered, seen after midnight")
            << u"remembered"_s << Json{{"id", 5}, {"type", "dine_in"}} << false
            << QStringList{u"Last seen 12:05 AM/warning"_s} << u"recall bill decline"_s;
        // Bill and kitchen both need an order id, so they are missing here despite the printer,
        // while recall and decline remain.
        QTest::newRow("without an id")
            << u"server"_s << Json{{"type", "dine_in"}} << true << QStringList{} << u"recall decline"_s;
        // The same unknown type as the counter delivery, but without the confirmed status: recall
        // is still withheld and decline is back, which keeps the two rules apart.
        QTest::newRow("a type the shop does not name") << u"server"_s << Json{{"id", 5}, {"type", "delivery"}}
                                                       << false << QStringList{} << u"bill decline"_s;
    }
    void tagsAndActions() {
        QFETCH(QString, kind);
        QFETCH(Json, order);
        QFETCH(bool, kitchenPrinter);
        QFETCH(QStringList, tags);
        QFETCH(QString, actions);
        // Delivery is left out of both lists, and the rows that expect no recall rest on that.
        // Adding it to knownTypes would change what those rows should offer.
        const TablesPlace place{.enabledTypes = {u"dine_in"_s, u"takeaway"_s},
                                .knownTypes = QStringList{u"dine_in"_s, u"takeaway"_s},
                                .kitchenPrinter = kitchenPrinter};
        const TableCard card = tablesBoardCard(tablesBoardOrder(kind, order), place);
        QCOMPARE(tablesBoardTags(card), tags);
        // The flags are gathered in a fixed order, so the expected text must name the actions as
        // recall, bill, kitchen, decline. One comparison then also catches an action that should
        // not be offered.
        QStringList offered;
        if (card.canRecall) offered.append(u"recall"_s);
        if (card.canBill) offered.append(u"bill"_s);
        if (card.canReprintKitchen) offered.append(u"kitchen"_s);
        if (card.canDecline) offered.append(u"decline"_s);
        QCOMPARE(offered.join(u' '), actions);
    }

    // Covers both edges of the clock: hour 0 reads as 12 AM and hour 12 as 12 PM, while 23 becomes
    // 11 PM. The hour has no leading zero but the minutes keep theirs, as in 9:07.
    void seenTimesReadOnATwelveHourClock_data() {
        QTest::addColumn<QTime>("seen");
        QTest::addColumn<QString>("tag");
        QTest::newRow("after midnight") << QTime(0, 5) << u"Last seen 12:05 AM"_s;
        QTest::newRow("half past noon") << QTime(12, 30) << u"Last seen 12:30 PM"_s;
        QTest::newRow("morning") << QTime(9, 7) << u"Last seen 9:07 AM"_s;
        QTest::newRow("evening") << QTime(23, 59) << u"Last seen 11:59 PM"_s;
    }
    void seenTimesReadOnATwelveHourClock() {
        QFETCH(QTime, seen);
        QFETCH(QString, tag);
        const UtcTime at =
            UtcTime::fromMilliseconds(QDateTime(QDate(2024, 3, 5), seen, Qt::LocalTime).toMSecsSinceEpoch());
        const TableCard card = tablesBoardCard(OpenOrder::remembered(Json{{"id", 1}}, at));
        // value(0) yields a default tag when the list is empty, so a missing tag fails the
        // comparison instead of reading past the end.
        QCOMPARE(card.tags.value(0).label, tag);
    }

    void takeable_data() {
        QTest::addColumn<std::optional<QStringList>>("known");
        QTest::addColumn<QString>("type");
        QTest::addColumn<bool>("takeable");
        const QStringList shop{u"dine_in"_s, u"takeaway"_s};
        // An absent list differs from a list that lacks the type: with no list, delivery can be
        // taken, while two rows below the same type is refused.
        QTest::newRow("the shop names none") << std::optional<QStringList>() << u"delivery"_s << true;
        QTest::newRow("a type it names") << std::optional(shop) << u"takeaway"_s << true;
        QTest::newRow("a type it does not name") << std::optional(shop) << u"delivery"_s << false;
        QTest::newRow("no type at all") << std::optional(shop) << QString() << true;
    }
    void takeable() {
        QFETCH(std::optional<QStringList>, known);
        QFETCH(QString, type);
        QFETCH(bool, takeable);
        // The row with no type leaves the key out altogether, so it tests an order without a type
        // and not one whose type is an empty string.
        const Json order = type.isEmpty() ? Json{{"id", 1}} : Json{{"id", 1}, {"type", type.toStdString()}};
        QCOMPARE(takeableWith(OpenOrder::server(order), known), takeable);
    }

    // One lane per enabled type, empty ones included, then "Another till" only when it has cards;
    // a table on a parked hold and on a service order is on two bills, one without a number never.
    void lanesAndDoubledTables() {
        // The order of these five matters, because the checks below address entries and cards by
        // position. Two of them share id 9, two have an empty table number, and table 5 is given
        // as a number instead of text.
        std::vector<OpenOrder> orders;
        orders.push_back(
            OpenOrder::local(Json{{"type", "dine_in"}, {"table_number", "4"}}, tablesBoardHold(u"h-1"_s)));
        orders.push_back(OpenOrder::server(Json{{"id", 7}, {"type", "dine_in"}, {"table_number", "4"}}));
        orders.push_back(OpenOrder::server(Json{{"id", 8}, {"type", "delivery"}, {"table_number", ""}}));
        orders.push_back(OpenOrder::server(Json{{"id", 9}, {"table_number", ""}}));
        orders.push_back(OpenOrder::server(Json{{"id", 9}, {"type", "dine_in"}, {"table_number", 5}}));
        const std::vector<OpenOrderEntry> entries = openOrderEntries(std::move(orders));
        QCOMPARE(entries[0].key, u"local-h-1"_s);
        // The second order with id 9 gets "#1" after its key, so that keys stay distinct when an
        // id repeats.
        QCOMPARE(entries[4].key, u"server-9#1"_s);
        // Table 4 is on the parked hold and on order 7. The two empty table numbers also match
        // each other, but they must not be reported as a doubled table.
        QCOMPARE(doubledTables(entries), QSet<QString>{u"4"_s});

        const TablesPlace place{.enabledTypes = {u"dine_in"_s, u"takeaway"_s}};
        const std::vector<TablesLane> lanes = tablesLanesOf(entries, place);
        // A failed QCOMPARE leaves the test function, so checking the size first keeps the
        // indexing below from running on a shorter list.
        QCOMPARE(lanes.size(), std::size_t(3));
        QCOMPARE(lanes[0].title, u"Dine-in"_s);
        QCOMPARE(lanes[0].cards.size(), std::size_t(3));
        QVERIFY(lanes[0].cards[0].doubled && lanes[0].cards[1].doubled && !lanes[0].cards[2].doubled);
        QCOMPARE(tablesBoardTags(lanes[0].cards[0]),
                 (QStringList{u"This till only/warning"_s, u"Two bills/danger"_s}));
        QCOMPARE(tablesBoardTags(lanes[0].cards[1]), QStringList{u"Two bills/danger"_s});
        QCOMPARE(lanes[1].title, u"Takeaway"_s);
        QCOMPARE(lanes[1].hint, u"Nothing waiting"_s);
        QVERIFY(lanes[1].cards.empty());
        QCOMPARE(lanes[2].title, u"Another till"_s);
        QCOMPARE(lanes[2].hint, QString());
        // Delivery order 8, whose type is not enabled here, and the first order 9, which has no
        // type, both land in this lane.
        QCOMPARE(lanes[2].cards.size(), std::size_t(2));

        // The first two entries are both dine_in, so nothing is left for "Another till" and its
        // lane disappears, while the empty takeaway lane still counts towards the two.
        const std::vector<OpenOrderEntry> noOther(entries.begin(), entries.begin() + 2);
        QCOMPARE(tablesLanesOf(noOther, place).size(), std::size_t(2));
    }

    // The board's models change by rows, and a voided order is one removed card.
    void theModelsChangeByRows() {
        TablesLanesModel lanes;
        // The tester is attached before the first show, so it also watches the model being filled.
        // In QtTest mode a broken model rule is reported as a failure of this test.
        QAbstractItemModelTester laneTester(&lanes, QAbstractItemModelTester::FailureReportingMode::QtTest);
        std::vector<OpenOrder> orders;
        orders.push_back(OpenOrder::server(Json{{"id", 7}, {"type", "dine_in"}}));
        orders.push_back(OpenOrder::server(Json{{"id", 8}, {"type", "dine_in"}}));
        const TablesPlace place{.enabledTypes = {u"dine_in"_s}};
        lanes.show(tablesLanesOf(openOrderEntries(orders), place));
        // This pointer is kept across the second show. The lane must go on using the same cards
        // model, otherwise the connections below would hear nothing of the change.
        TableCardsModel *cards = lanes.cardsOf(u"dine_in"_s);
        QVERIFY(cards);
        QAbstractItemModelTester cardTester(cards, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QCOMPARE(cards->rowCount(), 2);
        int removed = 0;
        connect(cards, &QAbstractItemModel::rowsRemoved, this, [&] { ++removed; });
        // A reset would leave the right card in place too, so the final data check alone could not
        // tell it from a row removal. QFAIL returns from the lambda only, but the test is still
        // marked as failed.
        connect(cards, &QAbstractItemModel::modelReset, this, [] { QFAIL("the cards were reset"); });
        orders.erase(orders.begin());
        lanes.show(tablesLanesOf(openOrderEntries(orders), place));
        QCOMPARE(removed, 1);
        QCOMPARE(cards->data(cards->index(0), TableCardsModel::KeyRole).toString(), u"server-8"_s);
    }
};

// The class with Q_OBJECT is defined in this source file, so the moc output has to be included
// after it. Without that the meta-object code would be missing when linking.
QTEST_MAIN(TestTablesBoard)
#include "tst_tables_board.moc"
