// The "Held sales" screen: what each card and the summary say of the outbox, the card list as a
// model changed row by row, and the screen following a sync pass on the fake service ("Waiting",
// then "Sent" and "Priced differently" with both totals), sending a refused sale again and
// dropping or sending a refused round.

#include "core/link_monitor.h"
#include "features/outbox/outbox_cards_model.h"
#include "features/outbox/outbox_notifier.h"
#include "features/outbox/outbox_screen_controller.h"
#include "features/outbox/sync_service.h"
#include "support/fake_service_till.h"
#include "support/outbox_picture.h"
#include "support/qml_harness.h"
#include "support/sync_ground.h"
#include "support/wide_ids.h"

#include <QAbstractItemModelTester>
#include <QGuiApplication>
#include <QHostAddress>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>

using namespace Qt::StringLiterals;
using Json = nlohmann::ordered_json;

namespace {

// Builds a held sale whose other fields follow from its id and status: id 4 gives uuid-4 and
// FT-240307-0004. The quoted total is fixed at 1250.5, so the cards made from it can be compared
// with fixed texts such as "Rs 1,250.50".
OutboxOrder saleRow(std::int64_t id, const QString &status) {
    OutboxOrder row;
    row.id = id;
    row.clientUuid = u"uuid-%1"_s.arg(id);
    row.localRef = u"FT-240307-%1"_s.arg(id, 4, 10, QChar(u'0'));
    row.quotedTotals = uR"({"total": 1250.5})"_s;
    row.status = status;
    // The time is stored in UTC with an offset in seconds: 18:05 UTC plus 3 * 3600 is 21:05 local
    // time, which is why the cards are expected to say 09:05 PM whatever the time zone of the
    // machine.
    row.rungAt = LocalTime(
        UtcTime::fromMilliseconds(QDateTime(QDate(2024, 3, 7), QTime(18, 5), Qt::UTC).toMSecsSinceEpoch()),
        3 * 3600);
    return row;
}

// An order's extra round, still to be sent. An error makes it a refused round and std::nullopt
// leaves it waiting; the table number decides whether its card names the table or the order.
PendingRound roundOf(std::int64_t orderId, std::optional<QString> table, std::optional<QString> error) {
    PendingRound round;
    round.orderId = orderId;
    round.branchId = 3;
    round.tableNumber = std::move(table);
    round.pushError = std::move(error);
    return round;
}

// The card of the list at `row`, once the list has made it.
QQuickItem *card(QmlHarness &h, int row) { return h.find(u"outbox-card-%1"_s.arg(row)); }

// An item that is not found reads as empty text, so a comparison with real words fails and shows
// both values instead of reading through a null pointer.
QString textIn(QQuickItem *item, const QString &name) {
    auto *found = itemIn(item, name);
    return found ? found->property("text").toString() : QString();
}

} // namespace

// Qt Test runs each private slot as a test, and a slot with the same name plus _data fills the
// table it is run with, once per row. The first tests check plain functions on an OutboxState
// built by hand; those that load OutboxScreen.qml go through the store and the fake service.
class TestOutboxScreen : public QObject {
    Q_OBJECT
private slots:
    // The rows sit at the edges of the 12-hour clock: hour 0 must read as 12 AM, hour 12 as 12 PM,
    // and 11:59 must still be AM. The date is written day first, so 07/03 is 7 March.
    void ringTime_data() {
        QTest::addColumn<QTime>("time");
        QTest::addColumn<QString>("text");
        QTest::newRow("evening") << QTime(21, 5) << u"07/03 09:05 PM"_s;
        QTest::newRow("midnight") << QTime(0, 30) << u"07/03 12:30 AM"_s;
        QTest::newRow("noon") << QTime(12, 0) << u"07/03 12:00 PM"_s;
        QTest::newRow("before noon") << QTime(11, 59) << u"07/03 11:59 AM"_s;
    }
    void ringTime() {
        QFETCH(QTime, time);
        QFETCH(QString, text);
        QCOMPARE(outboxRingTimeText(QDateTime(QDate(2024, 3, 7), time)), text);
    }

    // Only a JSON number under "total" counts. A number written as text, an array, broken JSON and
    // a missing key must all give 0 without an exception, since the card is built from whatever
    // text the row holds.
    void storedTotal_data() {
        QTest::addColumn<QString>("json");
        QTest::addColumn<double>("total");
        QTest::newRow("a number") << uR"({"total": 12.5})"_s << 12.5;
        QTest::newRow("a numeric text") << uR"({"total": "12.5"})"_s << 0.0;
        QTest::newRow("not an object") << u"[12.5]"_s << 0.0;
        QTest::newRow("not JSON") << u"total: 12.5"_s << 0.0;
        QTest::newRow("no total") << uR"({"items_total": 12.5})"_s << 0.0;
    }
    void storedTotal() {
        QFETCH(QString, json);
        QFETCH(double, total);
        QCOMPARE(outboxStoredTotal(json), total);
    }

    // Each status word maps to one tag and one tone.
    void saleCards_data() {
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("tag");
        QTest::addColumn<QString>("tone");
        QTest::newRow("pending") << u"pending"_s << u"Waiting"_s << u"muted"_s;
        QTest::newRow("syncing") << u"syncing"_s << u"Sending…"_s << u"accent"_s;
        QTest::newRow("synced") << u"synced"_s << u"Sent"_s << u"success"_s;
        QTest::newRow("discrepancy") << u"discrepancy"_s << u"Priced differently"_s << u"warning"_s;
        QTest::newRow("rejected") << u"rejected"_s << u"Needs a manager"_s << u"danger"_s;
        // A status the screen does not know must still give a card, so it falls back to the look
        // of a waiting sale.
        QTest::newRow("an unknown word reads as pending") << u"queued"_s << u"Waiting"_s << u"muted"_s;
    }
    void saleCards() {
        QFETCH(QString, status);
        QFETCH(QString, tag);
        QFETCH(QString, tone);
        const OutboxCard card = outboxSaleCard(saleRow(4, status));
        QCOMPARE(card.tag, tag);
        QCOMPARE(card.tone, tone);
        // The row has no order number from the service, so the till's own reference is the title.
        QCOMPARE(card.title, u"FT-240307-0004"_s);
        // With no attempts on the row there are exactly two facts, the time and the quoted total;
        // a count of tries is added only once there is one.
        QCOMPARE(card.facts, (QStringList{u"07/03 09:05 PM"_s, u"Rs 1,250.50"_s}));
        // Only a rejected sale sets the flag; a discrepancy also asks for a look but is not a
        // refusal.
        QCOMPARE(card.rejected, status == u"rejected"_s);
    }

    // One row is changed step by step, and the card is built afresh after each change, because
    // outboxSaleCard returns a value and does not follow the row.
    void saleCardDetails() {
        OutboxOrder row = saleRow(5, u"rejected"_s);
        // A rejection with no stored error still needs words, so a fixed sentence stands in until
        // lastError is set.
        QCOMPARE(outboxSaleCard(row).rejection, u"The server would not take this sale."_s);
        row.lastError = u"Table 4 was closed on another till."_s;
        row.attempts = 1;
        row.orderNo = u"A-1042"_s;
        OutboxCard card = outboxSaleCard(row);
        QCOMPARE(card.rejection, u"Table 4 was closed on another till."_s);
        // Once the service has given an order number, it replaces the local reference as the
        // title.
        QCOMPARE(card.title, u"A-1042"_s);
        // The count of tries comes last among the facts, with the singular for 1 and the plural
        // for 3.
        QCOMPARE(card.facts.last(), u"1 try"_s);
        row.attempts = 3;
        QCOMPARE(outboxSaleCard(row).facts.last(), u"3 tries"_s);

        row.status = u"discrepancy"_s;
        QCOMPARE(outboxSaleCard(row).discrepancy, QString()); // the service's totals are not known
        // The two figures differ on purpose: the card must compare the receipt's 1250.50 with
        // "total", 1312.25, and not with "items_total", 1300.
        row.serverTotals = uR"({"items_total": 1300, "total": 1312.25})"_s;
        QCOMPARE(outboxSaleCard(row).discrepancy,
                 u"The receipt said Rs 1,250.50; the server priced it at Rs 1,312.25. The sale stands at the "
                 "server's figure — correct it from the Orders panel."_s);
    }

    void roundCards() {
        const OutboxCard table = outboxRoundCard(roundOf(42, u"7"_s, std::nullopt));
        QCOMPARE(table.title, u"Table 7 — another round"_s);
        QCOMPARE(table.text, u"The kitchen has it. The bill goes up with the next sync."_s);
        QVERIFY(!table.refused);
        // An empty table number counts as no table, so the title falls back to the order id. The
        // stored error takes the place of the usual kitchen sentence and marks the card as
        // refused.
        const OutboxCard order = outboxRoundCard(roundOf(42, u""_s, u"Another till added to this table."_s));
        QCOMPARE(order.title, u"Order #42 — another round"_s);
        QCOMPARE(order.text, u"Another till added to this table."_s);
        QVERIFY(order.refused);
        QCOMPARE(order.dropTitle, u"Drop the round on Order #42?"_s);
    }

    // A table's payment waits for its round while the round may still go, and its card says what it
    // waits for; a refused round does not hold it back, and the round's card says the payment goes
    // up without it.
    void aPaymentSaysWhatItWaitsFor_data() {
        QTest::addColumn<std::optional<QString>>("error");
        QTest::addColumn<QString>("sale");
        QTest::addColumn<std::int64_t>("pays");
        QTest::addColumn<QString>("waits");
        QTest::addColumn<bool>("goesWithout");
        const std::optional<QString> refused = u"This order was changed on another till."_s;
        // The sentence names table 7 because the round built in the test is for that table.
        const QString behind = u"Waits for the round on Table 7 to go up first."_s;
        QTest::newRow("waiting, its payment waits")
            << std::optional<QString>() << u"pending"_s << std::int64_t(42) << behind << false;
        // A payment already on its way no longer waits for anything, so the line disappears
        // although the round is still unsent.
        QTest::newRow("waiting, its payment sending")
            << std::optional<QString>() << u"syncing"_s << std::int64_t(42) << QString() << false;
        QTest::newRow("waiting, another table's payment")
            << std::optional<QString>() << u"pending"_s << std::int64_t(43) << QString() << false;
        QTest::newRow("refused, its payment goes")
            << refused << u"pending"_s << std::int64_t(42) << QString() << true;
        QTest::newRow("refused, another table's payment")
            << refused << u"pending"_s << std::int64_t(43) << QString() << false;
        // The note on the round's card is about a payment still to go; once that payment is sent,
        // the card falls back to its plain text.
        QTest::newRow("refused, its payment sent")
            << refused << u"synced"_s << std::int64_t(42) << QString() << false;
    }
    // The state holds one round and one sale, so that any extra wording can come only from the
    // link between the two.
    void aPaymentSaysWhatItWaitsFor() {
        QFETCH(std::optional<QString>, error);
        QFETCH(QString, sale);
        QFETCH(std::int64_t, pays);
        QFETCH(QString, waits);
        QFETCH(bool, goesWithout);
        OutboxState state;
        state.rounds = {roundOf(42, u"7"_s, error)};
        OutboxOrder row = saleRow(4, sale);
        // This is the link between payment and round: the round is on order 42, so a sale settling
        // 42 belongs to it and one settling 43 does not.
        row.settlesOrderId = pays;
        state.held = {row};
        // The round's text with no sales in view. The expected text is built from it, so the test
        // checks just the added sentence and holds for both the waiting and the refused wording.
        const QString alone = outboxRoundCard(state.rounds.front()).text;
        const std::vector<OutboxCard> cards = outboxCardsOf(state);
        // outboxCardsOf puts rounds before sales, so front() is the round's card and back() the
        // sale's.
        QCOMPARE(cards.front().text,
                 goesWithout ? alone + u" The table's payment goes up without it."_s : alone);
        QCOMPARE(cards.back().waits, waits);
    }

    // The tone travels as an int, which Qt Test can store and print without the enum being
    // registered as a type.
    void summary_data() {
        QTest::addColumn<QStringList>("statuses");
        QTest::addColumn<bool>("refusedRound");
        QTest::addColumn<bool>("passRun");
        QTest::addColumn<int>("tone");
        QTest::addColumn<QString>("text");
        const QString look = u" a look. Nothing is lost — they are all still here."_s;
        // One rejected sale outranks two pending ones: the sentence counts 1 and does not mention
        // the 2 that wait.
        QTest::newRow("attention wins over pending")
            << QStringList{u"rejected"_s, u"pending"_s, u"pending"_s} << false << false
            << int(NoticeTone::warning) << u"1 sale needs"_s + look;
        // A discrepancy and a refused round add up: 1 sale + 1 round = 2, and the sentence calls
        // both of them sales.
        QTest::newRow("two need a look") << QStringList{u"discrepancy"_s} << true << false
                                         << int(NoticeTone::warning) << u"2 sales need"_s + look;
        // A sale being sent still counts as waiting, a sent one does not: pending + syncing = 2
        // out of the three rows.
        QTest::newRow("pending") << QStringList{u"pending"_s, u"syncing"_s, u"synced"_s} << false << false
                                 << int(NoticeTone::info)
                                 << u"2 waiting to go up. The day cannot be closed until they do."_s;
        QTest::newRow("only sent, before any pass")
            << QStringList{u"synced"_s} << false << false << int(NoticeTone::success) << u"All sent."_s;
        QTest::newRow("only sent, after a pass")
            << QStringList{u"synced"_s} << false << true << int(NoticeTone::success) << u"1 sent."_s;
    }
    void summary() {
        QFETCH(QStringList, statuses);
        QFETCH(bool, refusedRound);
        QFETCH(bool, passRun);
        QFETCH(int, tone);
        QFETCH(QString, text);
        OutboxState state;
        for (const QString &status : statuses)
            state.held.push_back(saleRow(std::int64_t(state.held.size()) + 1, status));
        // The sales were pushed into the state by hand, so the counts are brought up to date here,
        // after the loop and before the summary is asked for. The refused round is added later and
        // is still counted.
        countListed(state);
        if (refusedRound) state.rounds.push_back(roundOf(9, u"3"_s, u"Refused."_s));
        // With a report present the summary gives a number, "1 sent."; without one it says "All
        // sent." for the same sale.
        if (passRun) state.lastReport = SyncReport{.sent = 1};
        QVERIFY(!state.isEmpty());
        const OutboxSummary summary = outboxSummaryOf(state);
        QCOMPARE(int(summary.tone), tone);
        QCOMPARE(summary.text, text);
    }

    // Why what waits did not go up: said while it waits and no pass runs.
    void whyAPassStopped_data() {
        QTest::addColumn<QStringList>("statuses");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<bool>("syncing");
        QTest::addColumn<QString>("text");
        // The reasons are taken from SyncService itself, so the screen must pass them on word for
        // word, and a change of wording there needs no change in this table.
        const QString gone = SyncService::connectionReason;
        QTest::newRow("no connection, a sale waiting")
            << QStringList{u"pending"_s, u"synced"_s} << gone << false << gone;
        QTest::newRow("nobody signed in")
            << QStringList{u"pending"_s} << SyncService::signInReason << false << SyncService::signInReason;
        // The reason belongs to the earlier pass, so it must be hidden as soon as another pass is
        // running, even though the sale has not gone up yet.
        QTest::newRow("a pass running again") << QStringList{u"syncing"_s} << gone << true << QString();
        // The old report still carries its reason, but with the one sale sent there is nothing
        // left for it to explain.
        QTest::newRow("nothing waits any more") << QStringList{u"synced"_s} << gone << false << QString();
        QTest::newRow("a pass to its end") << QStringList{u"pending"_s} << QString() << false << QString();
    }
    void whyAPassStopped() {
        QFETCH(QStringList, statuses);
        QFETCH(QString, reason);
        QFETCH(bool, syncing);
        QFETCH(QString, text);
        OutboxState state;
        for (const QString &status : statuses)
            state.held.push_back(saleRow(std::int64_t(state.held.size()) + 1, status));
        countListed(state);
        // An empty text in the table stands for a pass that reached its end, which the report
        // expresses as no reason at all.
        state.lastReport = SyncReport{.reason = reason.isEmpty() ? std::nullopt : std::optional(reason)};
        state.syncing = syncing;
        QCOMPARE(outboxStoppedText(state), text);
    }

    // A new picture changes the rows that changed and no others; only a reordering resets.
    void cardsChangeByRows() {
        OutboxCardsModel model;
        // The tester listens to the model and fails the test when a change breaks the rules of Qt
        // item models, for example when the announced rows do not match the row count.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
        QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        QSignalSpy reset(&model, &QAbstractItemModel::modelReset);

        OutboxState state;
        state.rounds = {roundOf(42, u"7"_s, std::nullopt)};
        // Newest first, as the screen lists them: the cards are the round at row 0, sale 2 at row
        // 1 and sale 1 at row 2.
        state.held = {saleRow(2, u"pending"_s), saleRow(1, u"pending"_s)};
        model.replace(outboxCardsOf(state));
        QCOMPARE(model.rowCount(), 3);
        // Rows are announced one at a time, so three new cards give three signals and not one
        // signal for a range.
        QCOMPARE(inserted.count(), 3);

        // The pass sends one sale: one row changes.
        state.held[1].status = u"synced"_s;
        model.replace(outboxCardsOf(state));
        QCOMPARE(changed.count(), 1);
        // held[1] is sale 1, and the round above shifts it by one, so the change must be reported
        // at row 2.
        QCOMPARE(changed.at(0).at(0).value<QModelIndex>().row(), 2);
        QCOMPARE(model.data(model.index(2), OutboxCardsModel::TagRole).toString(), u"Sent"_s);

        // A new sale, newest first, and the round dropped.
        state.rounds.clear();
        state.held.insert(state.held.begin(), saleRow(3, u"pending"_s));
        model.replace(outboxCardsOf(state));
        // The cards go from round, 2, 1 to 3, 2, 1. That is one row removed and one inserted, 3 +
        // 1 = 4 insertions in all, while sales 2 and 1 move without any dataChanged.
        QCOMPARE(removed.count(), 1);
        QCOMPARE(inserted.count(), 4);
        QCOMPARE(model.data(model.index(0), OutboxCardsModel::ItemIdRole).toLongLong(), 3);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(reset.count(), 0);

        // Reversing gives 1, 2, 3: the same cards in another order, which cannot be told as
        // insertions and removals of single rows here and so takes the one reset.
        std::ranges::reverse(state.held);
        model.replace(outboxCardsOf(state));
        QCOMPARE(reset.count(), 1);
        QCOMPARE(model.data(model.index(0), OutboxCardsModel::ItemIdRole).toLongLong(), 1);
    }

    void anEmptyOutbox() {
        // Declared before the harness, and so destroyed after it: the screen must be gone before
        // the till it reads from.
        FakeServiceTill till;
        QmlHarness h({1366, 768});
        QVERIFY(h.load(u"features/outbox/OutboxScreen.qml"_s));
        // The screen reads the store after it is loaded, so the test waits for the empty notice
        // first; the checks for hidden parts then look at a settled screen.
        QTRY_VERIFY(shown(h.find(u"outbox-empty"_s)));
        QVERIFY(!shown(h.find(u"outbox-summary"_s)));
        QVERIFY(!shown(h.find(u"outbox-foreground"_s)));
        QCOMPARE(h.find(u"screen-scaffold-title"_s)->property("text").toString(), u"Held sales"_s);
        QML_VERIFY_CLEAN(h);
    }

    // The same pass is followed in a wide window and in a narrow, upright one, because both must
    // show every card and message.
    void followsASyncPass_data() {
        QTest::addColumn<QSize>("window");
        QTest::newRow("1366x768") << QSize(1366, 768);
        QTest::newRow("500x800") << QSize(500, 800);
    }
    void followsASyncPass() {
        QFETCH(QSize, window);
        const QString size = u"%1x%2"_s.arg(window.width()).arg(window.height());
        FakeServiceTill till;
        // Ring times count from the till's own clock. The first sale is three minutes old and the
        // second two, so the second is the newer and must be listed above the first.
        const auto ringAt = [&](int minutes) { return till.clock->now() + std::chrono::minutes(minutes); };
        awaitTask(till.store().holdSale(3, u"s1"_s, u"FT-240307-0001"_s, Json{{"type", "takeaway"}},
                                        Json{{"total", 10}}, ringAt(-3), std::nullopt, std::nullopt));
        awaitTask(till.store().holdSale(3, u"s2"_s, u"FT-240307-0002"_s, Json{{"type", "takeaway"}},
                                        Json{{"total", 10}}, ringAt(-2), std::nullopt, std::nullopt));
        awaitTask(till.store().queueRound(3, u"v1"_s, 42, Json{{"items", Json::array()}}, u"7"_s));
        // The round is marked as refused before the screen opens, so the pass must leave it alone;
        // it also gives the summary its one item that needs a look.
        awaitTask(till.store().markRoundFailed(42, u"Another till added to this table."_s));
        // The service holds back its answer until the gate opens. Without it the pass could end
        // before the test has seen the button in its "Sending…" state.
        auto gate = std::make_shared<FakeGate>();
        // Both sales were quoted at 10. The service prices s1 at 10, which must end as sent, and
        // the other at 12.5, which must end as priced differently.
        till.service.on("POST", "orders").waitFor(gate).handle([](const ReceivedRequest &request) {
            const bool first = request.json.value("client_uuid", "") == "s1";
            return FakeReply::json(201, {{"data",
                                          {{"id", first ? 1001 : 1002},
                                           {"order_no", first ? "A-1001" : "A-1002"},
                                           {"total", first ? 10 : 12.5}}}});
        });

        QmlHarness h(window);
        QVERIFY(h.load(u"features/outbox/OutboxScreen.qml"_s));
        // Loaded once shown: the round first, then the newest sale.
        QTRY_VERIFY(card(h, 2));
        // The card at row 2 exists by now, so the list is complete and rows 0 and 1 can be read
        // without waiting.
        QCOMPARE(textIn(card(h, 0), u"outbox-round-title"_s), u"Table 7 — another round"_s);
        QCOMPARE(textIn(card(h, 1), u"outbox-sale-title"_s), u"FT-240307-0002"_s);
        // The label shows the card's tag in capitals, so the text differs from the "Waiting" that
        // outboxSaleCard gives.
        QCOMPARE(textIn(card(h, 1), u"status-tag-label"_s), u"WAITING"_s);
        QCOMPARE(textIn(card(h, 2), u"status-tag-label"_s), u"WAITING"_s);
        QCOMPARE(h.find(u"outbox-summary"_s)->property("message").toString(),
                 u"1 sale needs a look. Nothing is lost — they are all still here."_s);
        QVERIFY(shown(h.find(u"outbox-foreground"_s)));
        QVERIFY(!shown(h.find(u"outbox-empty"_s)));
        QVERIFY(!h.screenshot(u"outbox-screen-waiting-"_s + size).isEmpty());

        // While the pass runs the button says so and takes no press.
        auto *syncButton = h.find(u"outbox-sync"_s);
        QVERIFY(syncButton->isEnabled());
        QVERIFY(h.click(u"outbox-sync"_s));
        QTRY_COMPARE(syncButton->property("text").toString(), u"Sending…"_s);
        QVERIFY(!syncButton->isEnabled());
        // The gate is opened only after a request has reached the service, so the button's state
        // above was seen during a real send.
        QTRY_COMPARE_WITH_TIMEOUT(till.service.count("POST", u"orders"_s), 1, kPatience);
        gate->open();
        QTRY_COMPARE_WITH_TIMEOUT(syncButton->property("text").toString(), u"Sync now"_s, kPatience);
        QVERIFY(syncButton->isEnabled());
        // Checked after the pass has ended: the refused round was not sent along with the sales.
        QCOMPARE(till.service.count("POST", u"orders/42/lines"_s), 0);

        QTRY_COMPARE(textIn(card(h, 2), u"status-tag-label"_s), u"SENT"_s);
        QCOMPARE(textIn(card(h, 2), u"outbox-sale-title"_s), u"A-1001"_s);
        QCOMPARE(textIn(card(h, 1), u"status-tag-label"_s), u"PRICED DIFFERENTLY"_s);
        QCOMPARE(textIn(card(h, 1), u"outbox-sale-title"_s), u"A-1002"_s);
        QCOMPARE(
            itemIn(card(h, 1), u"outbox-sale-discrepancy"_s)->property("message").toString(),
            u"The receipt said Rs 10.00; the server priced it at Rs 12.50. The sale stands at the server's "
            "figure — correct it from the Orders panel."_s);
        QVERIFY(!shown(itemIn(card(h, 2), u"outbox-sale-discrepancy"_s)));
        // The refused round and the sale with another price make 2. The sent sale is not counted.
        QCOMPARE(h.find(u"outbox-summary"_s)->property("message").toString(),
                 u"2 sales need a look. Nothing is lost — they are all still here."_s);
        QVERIFY(!shown(h.find(u"outbox-foreground"_s)));
        QVERIFY(!h.screenshot(u"outbox-screen-"_s + size).isEmpty());
        QML_VERIFY_CLEAN(h);
    }

    // "Sync now" with no connection says so and counts no try; once the network is back it sends.
    void syncNowOffline() {
        FakeServiceTill till;
        awaitTask(till.store().holdSale(3, u"s1"_s, u"FT-240307-0001"_s, Json{{"type", "takeaway"}},
                                        Json{{"total", 10}}, till.clock->now(), std::nullopt, std::nullopt));
        till.service.on("POST", "orders").reply(201, {{"data", {{"id", 7}, {"total", 10}}}});
        till.service.on("GET", "health").reply(200, {{"status", "ok"}});
        TavriloApi &api = till.registry->read(apiProvider);
        // Listening and closing again gives a local port on which nothing answers, so connections
        // are refused at once instead of running into a timeout. The port has to be read before
        // close(), after which serverPort() gives 0.
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost));
        const QString nowhere = u"http://127.0.0.1:%1/api/v1/"_s.arg(closed.serverPort());
        closed.close();
        QVERIFY(api.setBaseUrl(nowhere));
        LinkMonitor &link = till.registry->read(linkProvider);
        link.start();
        // The press must meet a link already known to be down. While a probe is still running, the
        // outcome of the pass would depend on timing.
        QTRY_VERIFY_WITH_TIMEOUT(!link.online() && !link.probing(), kPatience);

        QmlHarness h({1366, 768});
        QVERIFY(h.load(u"features/outbox/OutboxScreen.qml"_s));
        QTRY_VERIFY(card(h, 0));
        // Being offline is not enough for the message: it appears only after a pass was asked for
        // and stopped.
        QVERIFY(!shown(h.find(u"outbox-stopped"_s)));
        QVERIFY(h.click(u"outbox-sync"_s));
        QTRY_VERIFY_WITH_TIMEOUT(shown(h.find(u"outbox-stopped"_s)), kPatience);
        QCOMPARE(h.find(u"outbox-stopped"_s)->property("message").toString(), SyncService::connectionReason);
        QTRY_COMPARE(h.find(u"outbox-sync"_s)->property("text").toString(), u"Sync now"_s);
        // A second press offline, so that the check below covers repeated passes and not just the
        // first.
        QVERIFY(h.click(u"outbox-sync"_s));
        QTRY_VERIFY_WITH_TIMEOUT(h.find(u"outbox-sync"_s)->isEnabled(), kPatience);
        const auto rows = awaitTask(till.store().allHeld());
        // A pass that never reached the service must not use up a try or change the status; the
        // sale stays as it was taken.
        QCOMPARE(rows.front().attempts, 0);
        QCOMPARE(rows.front().status, u"pending"_s);
        QCOMPARE(textIn(card(h, 0), u"status-tag-label"_s), u"WAITING"_s);
        QVERIFY(!textIn(card(h, 0), u"outbox-sale-facts"_s).contains(u"try"_s, Qt::CaseInsensitive));
        QVERIFY(!h.screenshot(u"outbox-screen-offline"_s).isEmpty());

        // Pointing the client at the fake service is how the network comes back here. The link is
        // still held to be down at this moment, so the next press has to get through in spite of
        // that.
        QVERIFY(api.setBaseUrl(till.service.baseUrl()));
        QVERIFY(h.click(u"outbox-sync"_s));
        QTRY_COMPARE_WITH_TIMEOUT(textIn(card(h, 0), u"status-tag-label"_s), u"SENT"_s, kPatience);
        QVERIFY(link.online());
        // The two presses offline left no extra sends behind: the service sees the sale exactly
        // once.
        QCOMPARE(till.service.count("POST", u"orders"_s), 1);
        QVERIFY(!shown(h.find(u"outbox-stopped"_s)));
        QML_VERIFY_CLEAN(h);
    }

    void aRefusedSaleGoesAgain() {
        FakeServiceTill till;
        awaitTask(till.store().holdSale(3, u"s1"_s, u"FT-240307-0001"_s, Json{{"type", "takeaway"}},
                                        Json{{"total", 10}}, till.clock->now(), std::nullopt, std::nullopt));
        // The row is read back because markRejected needs the id the store gave to the sale.
        const auto rows = awaitTask(till.store().allHeld());
        // Refused with an empty message, so the card must show the fixed sentence rather than a
        // blank notice.
        awaitTask(till.store().markRejected(rows.front().id, u""_s));
        till.service.on("POST", "orders").reply(201, {{"data", {{"id", 7}, {"total", 10}}}});

        QmlHarness h({800, 600});
        QVERIFY(h.load(u"features/outbox/OutboxScreen.qml"_s));
        QTRY_VERIFY(card(h, 0));
        QCOMPARE(itemIn(card(h, 0), u"outbox-sale-rejection"_s)->property("message").toString(),
                 u"The server would not take this sale."_s);
        QVERIFY(!h.screenshot(u"outbox-screen-refused"_s).isEmpty());
        QVERIFY(h.tap(itemIn(card(h, 0), u"outbox-send-again"_s)));
        QTRY_COMPARE_WITH_TIMEOUT(textIn(card(h, 0), u"status-tag-label"_s), u"SENT"_s, kPatience);
        QCOMPARE(till.service.count("POST", u"orders"_s), 1);
        // The button belongs to refused sales, so it must go once the sale is sent; a second press
        // could otherwise ask for a sale the service already has.
        QVERIFY(!shown(itemIn(card(h, 0), u"outbox-send-again"_s)));
        QCOMPARE(h.find(u"outbox-summary"_s)->property("message").toString(), u"1 sent."_s);
        QML_VERIFY_CLEAN(h);
    }

    // "Drop" asks first: "Keep it" changes nothing, "Drop" deletes the round; "Send anyway" sends it
    // again without the lines version.
    void aRefusedRound() {
        FakeServiceTill till;
        // Two refused rounds without a table: order 41 becomes card 0, to be sent, and order 42
        // card 1, to be dropped. Only 41 has an answer set up at the service.
        for (std::int64_t order : {41, 42}) {
            awaitTask(
                till.store().queueRound(3, u"v1"_s, order, Json{{"items", Json::array()}}, std::nullopt));
            awaitTask(till.store().markRoundFailed(order, u"Another till added to this order."_s));
        }
        till.service.on("POST", "orders/41/lines").reply(201, {{"data", {{"id", 41}}}});

        QmlHarness h({1366, 768});
        QVERIFY(h.load(u"features/outbox/OutboxScreen.qml"_s));
        QTRY_VERIFY(card(h, 1));
        QCOMPARE(textIn(card(h, 1), u"outbox-round-title"_s), u"Order #42 — another round"_s);
        QVERIFY(shown(itemIn(card(h, 1), u"outbox-round-choice"_s)));

        QVERIFY(h.tap(itemIn(card(h, 1), u"outbox-drop"_s)));
        QTRY_VERIFY(shown(h.find(u"outbox-drop-title"_s)));
        QCOMPARE(h.find(u"outbox-drop-title"_s)->property("text").toString(),
                 u"Drop the round on Order #42?"_s);
        QVERIFY(!h.screenshot(u"outbox-screen-drop"_s).isEmpty());
        QVERIFY(h.click(u"outbox-drop-keep"_s));
        QTRY_VERIFY(!shown(h.find(u"outbox-drop-title"_s)));
        // The store is asked as well as the screen, since a closed dialog alone does not show that
        // the round is still there.
        QVERIFY(awaitTask(till.store().pendingRound(42)));

        QVERIFY(h.tap(itemIn(card(h, 1), u"outbox-drop"_s)));
        QTRY_VERIFY(shown(h.find(u"outbox-drop-confirm"_s)));
        QVERIFY(h.click(u"outbox-drop-confirm"_s));
        // Dropping goes through the store, so the card disappears some time after the press; only
        // then is the store checked.
        QTRY_VERIFY_WITH_TIMEOUT(!card(h, 1), kPatience);
        QVERIFY(!awaitTask(till.store().pendingRound(42)));

        QVERIFY(h.tap(itemIn(card(h, 0), u"outbox-send-anyway"_s)));
        QTRY_COMPARE_WITH_TIMEOUT(till.service.count("POST", u"orders/41/lines"_s), 1, kPatience);
        QTRY_VERIFY_WITH_TIMEOUT(shown(h.find(u"outbox-empty"_s)), kPatience);
        // front() needs at least one request, which the wait for a count of 1 above has made sure
        // of.
        QVERIFY(!till.service.requestsTo("POST", u"orders/41/lines"_s)
                     .front()
                     .json.contains("expected_lines_version"));
        QML_VERIFY_CLEAN(h);
    }

    // A refused round's order id no JS number holds is sent or dropped whole from its card, never
    // the round beside it; a text that is no id does neither.
    void wideRoundIdsComeBackWhole_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<qint64>("id");
        // Every button is paired with every wide id, so sending and dropping are each tried with
        // all of them.
        for (const char *button : {"outbox-send-anyway", "outbox-drop"})
            for (const wide_ids::WideId &wide : wide_ids::all)
                QTest::addRow("%s %s", button, wide.name) << QString::fromLatin1(button) << qint64(wide.id);
    }
    void wideRoundIdsComeBackWhole() {
        QFETCH(QString, button);
        QFETCH(qint64, id);
        FakeServiceTill till;
        // The neighbour one below is queued as well, because a JS number is a double and is exact
        // only up to 2^53. For example, 9007199254740993 would become 9007199254740992, which is
        // the round beside it.
        for (const std::int64_t order : {id - 1, id}) {
            awaitTask(
                till.store().queueRound(3, u"v1"_s, order, Json{{"items", Json::array()}}, std::nullopt));
            awaitTask(till.store().markRoundFailed(order, u"Another till added to this order."_s));
        }
        till.service.on("POST", u"orders/%1/lines"_s.arg(id)).reply(201, {{"data", {{"id", id}}}});
        QmlHarness h({1366, 768});
        QVERIFY(h.load(u"features/outbox/OutboxScreen.qml"_s));
        QTRY_VERIFY(card(h, 1));
        // The window coming to the front starts a pass once the screen has loaded, and "Send anyway"
        // meeting a running pass waits for the next one, a minute later: tap once that pass is over.
        QTRY_COMPARE(QGuiApplication::applicationState(), Qt::ApplicationActive);
        QTRY_VERIFY(!till.registry->read(outboxProvider).syncing());
        // The cast gives null if the root's controller is of another type, hence the check before
        // it is used.
        auto *controller = h.root()->property("controller").value<OutboxScreenController *>();
        QVERIFY(controller);
        // None of these calls may touch a round. The later checks would show it: the wanted card
        // must still be there, its request count must be 1, and the neighbour must stay unsent.
        for (const QString &garbage : wide_ids::garbage) {
            controller->retry(garbage);
            controller->retryRound(garbage);
            controller->dropRound(garbage);
        }
        const QString title = u"Order #%1 — another round"_s.arg(id);
        // The order of the two cards is not assumed: row 1 is only a guess when row 0 does not
        // match, and the next check confirms the title before anything is tapped.
        const int row = textIn(card(h, 0), u"outbox-round-title"_s) == title ? 0 : 1;
        QCOMPARE(textIn(card(h, row), u"outbox-round-title"_s), title);
        QVERIFY(h.tap(itemIn(card(h, row), button)));
        if (button == u"outbox-drop") {
            QTRY_VERIFY(shown(h.find(u"outbox-drop-confirm"_s)));
            QVERIFY(h.click(u"outbox-drop-confirm"_s));
            QTRY_VERIFY_WITH_TIMEOUT(!awaitTask(till.store().pendingRound(id)), kPatience);
        } else {
            QTRY_COMPARE_WITH_TIMEOUT(till.service.count("POST", u"orders/%1/lines"_s.arg(id)), 1, kPatience);
            // A round the service has accepted leaves the store, which happens after the request
            // was counted and so needs its own wait.
            QTRY_VERIFY_WITH_TIMEOUT(!awaitTask(till.store().pendingRound(id)), kPatience);
            // The pass reads the outbox again when it ends, which must be before the database closes.
            QTRY_VERIFY_WITH_TIMEOUT(!till.registry->read(outboxProvider).syncing(), kPatience);
        }
        // The neighbour must survive both buttons: still stored, and with no request sent for it.
        QVERIFY(awaitTask(till.store().pendingRound(id - 1)));
        QCOMPARE(till.service.count("POST", u"orders/%1/lines"_s.arg(id - 1)), 0);
        QML_VERIFY_CLEAN(h);
    }
};

// The tests load QML into a window, so the main function has to create a GUI application before
// any test runs.
QTEST_MAIN(TestOutboxScreen)
#include "tst_outbox_screen.moc"
