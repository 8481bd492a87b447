// Reprinting an order's kitchen slips: when the till offers it, how a ticket reads, the list's
// read failures by kind, a reprint's result under its ticket (printed, no job, offline), "Reprint
// all" one after the other, and the sheet on screen.

#include "features/printing/local_printers.h"
#include "features/sales/kitchen_ticket_list.h"
#include "sales/sales_till.h"
#include "support/fake_printer.h"
#include "support/json_of.h"
#include "support/metatypes.h"
#include "support/qml_harness.h"
#include "support/task_watch.h"
#include "support/view_values.h"
#include "support/wide_ids.h"

#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;
using Json = nlohmann::ordered_json;

namespace {

// Checks kitchen slip reprints from the printer setup through to the sheet on screen. Most cases
// build a KitchenReprintTill, which saves a kitchen printer pointing at a listening fake printer
// and scripts the ticket read for order 9. A case then scripts the reprint answers it needs and
// takes a loaded KitchenTicketList from list(). Each reprint goes out as a POST to the fake
// service, and the bytes in its answer go on to the fake printer, so a case can check the list's
// result, the requests and the printed bytes against each other.
LocalPrinter kitchenReprintPrinter(quint16 port, std::optional<QString> host = u"127.0.0.1"_s) {
    return LocalPrinter{.id = u"k1"_s,
                        .name = u"Hot kitchen"_s,
                        .role = PrinterRole::kitchen,
                        .host = std::move(host),
                        .port = port,
                        .serverPrinterId = 2};
}

// The job travels as Base64 under "data", so the default "KITCHEN\n" goes out as "S0lUQ0hFTgo=".
// Printer id 2 matches serverPrinterId in kitchenReprintPrinter, which ties the job to the printer
// saved on the till. The bytes are read as a C string, so a job with a zero byte in it would be
// cut there.
Json kitchenReprintJob(const char *bytes = "KITCHEN\n") {
    return {{"data",
             {{"escpos", QByteArray(bytes).toBase64().toStdString()},
              {"printer", {{"id", 2}}},
              {"note", nullptr}}}};
}

// The two tickets differ on purpose: a number, a text and a missing quantity, a filled and a blank
// department, a named and an empty printer. Ids 31 and 32 are repeated in the reprint paths the
// tests script, and their order is the order "Reprint all" is expected to follow.
const Json kitchenReprintTickets = jsonOf(R"([
    {"id": 31, "department": "Grill", "kind_label": "New", "printer": "Hot kitchen",
     "lines": [{"quantity": 2, "name": "Fries"}, {"quantity": "1.50", "name": "Kebab"}]},
    {"id": 32, "department": " ", "kind_label": "Added", "printer": "",
     "lines": [{"name": "Cola"}]}])");

// A till with a kitchen printer on the fake printer and the order's tickets on the fake service.
struct KitchenReprintTill {
    SalesTill till;
    fake_printer::FakePrinter printer;

    // The printer listens first because its port is needed for the printer that is saved next. A
    // failure aborts the program: QVERIFY would only return from this constructor and let the test
    // run on with half a till.
    explicit KitchenReprintTill(const Json &tickets = kitchenReprintTickets) {
        if (!printer.listen()) qFatal("the fake printer could not listen");
        awaitTask(till.registry->read(localPrintersProvider).save(kitchenReprintPrinter(printer.port())));
        till.service.on("GET", u"orders/9/kitchen-tickets"_s).reply(200, {{"data", tickets}});
    }

    // Hands out the list only once loading has ended, so callers can read rows and reprint at
    // once. It is held by pointer so that a test can destroy it in the middle of a reprint. The
    // callers declare it after the KitchenReprintTill, so it goes before the registry it was
    // given.
    std::unique_ptr<KitchenTicketList> list() {
        auto made = std::make_unique<KitchenTicketList>(till.registry.registry(), 9,
                                                        KitchenTicketList::sheetEmptyText);
        if (!QTest::qWaitFor([&] { return !made->loading(); }, patient(10'000)))
            qFatal("the tickets did not load");
        return made;
    }
};

// Every shown item of that name under `from`, popups' content included, in the items' order.
void kitchenReprintShown(QQuickItem *from, const QString &name, QList<QQuickItem *> &found) {
    // Walks depth first and adds a parent before its children; `from` itself is not tested. A
    // hidden item does not end the walk, as each child is judged on its own. Matches are appended,
    // so the caller starts with an empty list.
    for (QQuickItem *child : from->childItems()) {
        if (child->objectName() == name && shown(child)) found.append(child);
        kitchenReprintShown(child, name, found);
    }
}

} // namespace

class TestKitchenReprint : public QObject {
    Q_OBJECT
private slots:
    void offeredOnlyWithACompleteKitchenPrinter_data() {
        QTest::addColumn<QList<LocalPrinter>>("printers");
        QTest::addColumn<bool>("offered");
        const LocalPrinter receipt{.id = u"r1"_s, .host = u"10.0.0.5"_s};
        QTest::newRow("none") << QList<LocalPrinter>{} << false;
        QTest::newRow("receipt only") << QList<LocalPrinter>{receipt} << false;
        QTest::newRow("kitchen without an address")
            << QList<LocalPrinter>{receipt, kitchenReprintPrinter(9100, std::nullopt)} << false;
        QTest::newRow("complete kitchen")
            << QList<LocalPrinter>{receipt, kitchenReprintPrinter(9100)} << true;
    }
    void offeredOnlyWithACompleteKitchenPrinter() {
        QFETCH(QList<LocalPrinter>, printers);
        QFETCH(bool, offered);
        QCOMPARE(hasKitchenPrinter(printers), offered);
    }

    // The provider follows the printer list: adding a kitchen printer offers the sheet at once.
    void theOfferFollowsThePrinterList() {
        SalesTill till;
        auto &offered = till.registry->read(tillHasKitchenPrinterProvider);
        QVERIFY(!offered.value());
        // The spy starts before the save, so the count of 1 covers the whole save: one change, not
        // one for each step inside it. The same reference is read throughout, which shows that the
        // provider's value itself moves on.
        QSignalSpy changed(&offered, &DerivedValueBase::changed);
        awaitTask(till.registry->read(localPrintersProvider).save(kitchenReprintPrinter(9100)));
        QVERIFY(offered.value());
        QCOMPARE(changed.count(), 1);
        // "k1" is the id kitchenReprintPrinter gives, so this takes away the printer just saved
        // and the offer has to go with it.
        awaitTask(till.registry->read(localPrintersProvider).remove(u"k1"_s));
        QVERIFY(!offered.value());
    }

    void aTicketReads_data() {
        QTest::addColumn<Json>("ticket");
        QTest::addColumn<QString>("heading");
        QTest::addColumn<QString>("lines");
        // The heading is the trimmed department and the kind joined by a dot, so " Grill " and
        // "New" read "Grill · New". The later rows leave out one part or both: "Whole order"
        // stands in for a missing department, and a missing kind drops the dot as well.
        QTest::newRow("department and kind") << Json{{"department", " Grill "},
                                                     {"kind_label", "New"},
                                                     {"lines", {{{"quantity", 2}, {"name", "Fries"}}}}}
                                             << u"Grill · New"_s << u"2 × Fries"_s;
        QTest::newRow("no department, a kind")
            << Json{{"kind_label", "Cancelled"}, {"lines", {{{"quantity", 2.0}, {"name", "Fries"}}}}}
            << u"Whole order · Cancelled"_s << u"2 × Fries"_s;
        // A quantity may come as text and is still shown as a number without trailing zeros:
        // "1.50" reads 1.5, just as 2.0 reads 2 in the row above.
        QTest::newRow("quantity as text") << Json{{"lines", {{{"quantity", "1.50"}, {"name", "Kebab"}}}}}
                                          << u"Whole order"_s << u"1.5 × Kebab"_s;
        QTest::newRow("no quantity") << Json{{"lines", {{{"name", "Fries"}}}}} << u"Whole order"_s
                                     << u"× Fries"_s;
        // The text entry is no object and is skipped, while the object without a name stays with
        // its quantity. Three entries therefore give two parts, "1 × Cola, 3 ×".
        QTest::newRow("joined, odd entries skipped")
            << Json{{"lines", {{{"quantity", 1}, {"name", "Cola"}}, "garbage", {{"quantity", 3}}}}}
            << u"Whole order"_s << u"1 × Cola, 3 ×"_s;
        // Lines that are not an array count as no lines, so the text is empty and the heading
        // still reads.
        QTest::newRow("no lines") << Json{{"lines", "none"}} << u"Whole order"_s << QString();
    }
    void aTicketReads() {
        QFETCH(Json, ticket);
        QFETCH(QString, heading);
        QFETCH(QString, lines);
        QCOMPARE(kitchenTicketHeading(ticket), heading);
        QCOMPARE(kitchenTicketLines(ticket), lines);
    }

    void readingTheTickets_data() {
        QTest::addColumn<FakeReply>("reply");
        QTest::addColumn<QString>("error");
        QTest::addColumn<bool>("empty");
        QTest::newRow("no tickets") << FakeReply::json(200, {{"data", Json::array()}}) << QString() << true;
        QTest::newRow("no data") << FakeReply::json(200, Json::object()) << QString() << true;
        // A 403 is shown as an empty list, not as a failure, and the service's message is not
        // passed on. In the other failing rows the error is set and empty() is false, so the sheet
        // can tell "nothing here" from "could not read".
        QTest::newRow("not allowed") << FakeReply::json(
                                            403, {{"message", "Kitchen tickets are not for this role."}})
                                     << QString() << true;
        QTest::newRow("offline") << FakeReply::dropped() << KitchenTicketList::needsInternet << false;
        QTest::newRow("refused") << FakeReply::json(404, {{"message", "No such order."}})
                                 << u"No such order."_s << false;
    }
    void readingTheTickets() {
        QFETCH(FakeReply, reply);
        QFETCH(QString, error);
        QFETCH(bool, empty);
        SalesTill till;
        till.service.on("GET", u"orders/9/kitchen-tickets"_s).handle([reply](const ReceivedRequest &) {
            return reply;
        });
        // Made directly and not through KitchenReprintTill::list(), which returns only after
        // loading. The next check needs the moment right after construction, when the read must
        // already count as running.
        KitchenTicketList list(till.registry.registry(), 9, KitchenTicketList::sheetEmptyText);
        QVERIFY(list.loading());
        QTRY_VERIFY_WITH_TIMEOUT(!list.loading(), 10'000);
        QCOMPARE(list.error(), error);
        QCOMPARE(list.empty(), empty);
        // Holds for every row: with no rows to reprint, "Reprint all" stays away whether the read
        // failed or just found nothing.
        QVERIFY(list.rows().isEmpty());
        QVERIFY(!list.reprintAllShown());
    }

    void aReprintEndsUnderItsTicket_data() {
        QTest::addColumn<FakeReply>("reply");
        QTest::addColumn<bool>("printed");
        QTest::addColumn<QString>("sentence");
        QTest::newRow("printed") << FakeReply::json(200, kitchenReprintJob()) << true
                                 << u"Printed on Hot kitchen."_s;
        // The request succeeds here but brings no job. It still ends as not printed, so a 200
        // alone must not be taken for a printed slip.
        QTest::newRow("no job") << FakeReply::json(200, {{"data", nullptr}}) << false
                                << KitchenTicketList::noKitchenJob;
        QTest::newRow("offline") << FakeReply::dropped() << false << KitchenTicketList::needsInternet;
        QTest::newRow("refused") << FakeReply::json(422, {{"message", "That ticket is too old."}}) << false
                                 << u"That ticket is too old."_s;
    }
    void aReprintEndsUnderItsTicket() {
        QFETCH(FakeReply, reply);
        QFETCH(bool, printed);
        QFETCH(QString, sentence);
        KitchenReprintTill kitchen;
        kitchen.till.service.on("POST", u"kitchen-tickets/31/reprint"_s)
            .handle([reply](const ReceivedRequest &) { return reply; });
        auto list = kitchen.list();
        list->reprint(u"31"_s);
        // Checked before the event loop runs again, so the ticket has to be marked busy inside
        // reprint() itself. A mark set later would leave a gap in which a second tap could start
        // the same reprint.
        QCOMPARE(list->busy(), (std::set<std::int64_t>{31}));
        // One running reprint is enough to disable "Reprint all", even though ticket 32 is idle.
        QVERIFY(!list->reprintAllEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(list->busy().empty(), 10'000);
        // resultOf() is dereferenced without a check, which relies on the result being stored by
        // the time busy() is empty.
        QCOMPARE(list->resultOf(31)->printed, printed);
        QCOMPARE(list->resultOf(31)->sentence, sentence);
        QVERIFY(!list->resultOf(32));
        QCOMPARE(list->rows().size(), 2); // the list stays
        // The ticket id in the path says everything, so the POST goes up without a body.
        QVERIFY(kitchen.till.service.last().body.isEmpty());
        // Only the printed row may reach the printer. A refusal, a lost connection or an empty job
        // must not even open a connection.
        QCOMPARE(kitchen.printer.connections().size(), printed ? 1 : 0);
    }

    // A ticket id no JS number holds, as the sheet holds it and hands it back, reprints that
    // ticket, never the one beside it; a text that is no id reprints nothing.
    void wideTicketIdsGoUpWhole_data() {
        QTest::addColumn<qint64>("id");
        for (const wide_ids::WideId &wide : wide_ids::all)
            QTest::newRow(wide.name) << qint64(wide.id);
    }
    void wideTicketIdsGoUpWhole() {
        QFETCH(qint64, id);
        Json tickets = kitchenReprintTickets;
        tickets[0]["id"] = id;
        // The neighbour is one lower because that is where rounding to a double can land:
        // 9007199254740993 becomes 9007199254740992, exactly one less. A reprint that lost the
        // last digit would then show up as a POST for this ticket.
        tickets[1]["id"] = id - 1;
        KitchenReprintTill kitchen(tickets);
        const QString ours = u"kitchen-tickets/%1/reprint"_s.arg(id);
        kitchen.till.service.on("POST", ours).reply(200, {{"data", nullptr}});
        auto list = kitchen.list();
        // The garbage goes first, while nothing is running. As a valid id is marked busy at once,
        // an empty busy() right after the loop shows that none of these texts started a reprint.
        for (const QString &garbage : wide_ids::garbage)
            list->reprint(garbage);
        QVERIFY(list->busy().empty());
        // The id comes from the list's own row, not from `id`, so the way out to the view and the
        // way back are both covered.
        QVERIFY(callAsView(list.get(), "reprint", {asViewHolds(list->rows().at(0).toMap().value(u"id"_s))}));
        QCOMPARE(list->busy(), (std::set<std::int64_t>{id}));
        QTRY_VERIFY_WITH_TIMEOUT(list->busy().empty(), 10'000);
        QCOMPARE(kitchen.till.service.count("POST", ours), 1);
        QCOMPARE(kitchen.till.service.count("POST", u"kitchen-tickets/%1/reprint"_s.arg(id - 1)), 0);
    }

    // A new try takes the old sentence away at once; the other ticket's stays.
    void aReprintAgainClearsOnlyItsOwnResult() {
        KitchenReprintTill kitchen;
        auto gate = std::make_shared<FakeGate>();
        // Both tickets first get an answer without a job, so each has a sentence to lose when the
        // second try starts.
        kitchen.till.service.on("POST", u"kitchen-tickets/31/reprint"_s).reply(200, {{"data", nullptr}});
        kitchen.till.service.on("POST", u"kitchen-tickets/32/reprint"_s).reply(200, {{"data", nullptr}});
        auto list = kitchen.list();
        list->reprint(u"31"_s);
        list->reprint(u"32"_s);
        QTRY_VERIFY_WITH_TIMEOUT(list->busy().empty(), 10'000);
        // This script takes over for the same path. The gate holds the answer back, which leaves
        // time to see the state between the tap and the result.
        kitchen.till.service.on("POST", u"kitchen-tickets/31/reprint"_s)
            .waitFor(gate)
            .reply(200, kitchenReprintJob());
        list->reprint(u"31"_s);
        QVERIFY(!list->resultOf(31));
        QVERIFY(list->resultOf(32));
        gate->open();
        QTRY_VERIFY_WITH_TIMEOUT(list->busy().empty(), 10'000);
        QVERIFY(list->resultOf(31)->printed);
    }

    void reprintAllGoesOneAfterTheOther() {
        KitchenReprintTill kitchen;
        // The gate keeps ticket 31 unanswered, so a run that sent both requests together would
        // show ticket 32's request too early.
        auto first = std::make_shared<FakeGate>();
        kitchen.till.service.on("POST", u"kitchen-tickets/31/reprint"_s)
            .waitFor(first)
            .reply(200, kitchenReprintJob("A\n"));
        kitchen.till.service.on("POST", u"kitchen-tickets/32/reprint"_s).reply(200, kitchenReprintJob("B\n"));
        auto list = kitchen.list();
        QVERIFY(list->reprintAllShown());
        QVERIFY(list->reprintAllEnabled());
        list->reprintAll();
        // Only the ticket being sent is busy; ticket 32 is not marked while it waits for its turn.
        QCOMPARE(list->busy(), (std::set<std::int64_t>{31}));
        QVERIFY(!list->reprintAllEnabled());
        QTRY_COMPARE(kitchen.till.service.count("POST", u"kitchen-tickets/31/reprint"_s), 1);
        // An absence cannot be waited for, so a request sent too soon gets 100 ms to arrive after
        // the first one has been counted.
        QTest::qWait(100);
        QCOMPARE(kitchen.till.service.count("POST", u"kitchen-tickets/32/reprint"_s), 0);
        first->open();
        // Waits for ticket 32's own result, which can only exist once the run has gone past the
        // first ticket.
        QTRY_VERIFY_WITH_TIMEOUT(list->resultOf(32).has_value(), 10'000);
        QVERIFY(list->resultOf(31)->printed);
        QVERIFY(list->resultOf(32)->printed);
        QTRY_COMPARE(kitchen.printer.connections().size(), 2);
        // Only the last two bytes are compared, so anything sent ahead of the job does not matter.
        // "A\n" on the first connection and "B\n" on the second show one connection for each slip,
        // in ticket order.
        QCOMPARE(kitchen.printer.connections().at(0).right(2), QByteArray("A\n"));
        QCOMPARE(kitchen.printer.connections().at(1).right(2), QByteArray("B\n"));
    }

    // One ticket: no "Reprint all".
    void oneTicketHasNoReprintAll() {
        // Json::array keeps the brackets around a single ticket. Plain braces around one value can
        // give the value itself, depending on the compiler, and then "data" would not be a list.
        KitchenReprintTill kitchen(Json::array({kitchenReprintTickets[0]}));
        auto list = kitchen.list();
        QCOMPARE(list->rows().size(), 1);
        QVERIFY(!list->reprintAllShown());
    }

    // The sheet closes while a reprint runs: the answer is dropped and nothing prints.
    void anAnswerAfterTheSheetClosedIsDropped() {
        KitchenReprintTill kitchen;
        auto gate = std::make_shared<FakeGate>();
        kitchen.till.service.on("POST", u"kitchen-tickets/31/reprint"_s)
            .waitFor(gate)
            .reply(200, kitchenReprintJob());
        auto list = kitchen.list();
        list->reprint(u"31"_s);
        // Waits until the service holds the request, so that the list is destroyed with a reprint
        // really under way and not before it was sent.
        QTRY_COMPARE(kitchen.till.service.count("POST", u"kitchen-tickets/31/reprint"_s), 1);
        list.reset();
        gate->open();
        // The list is gone and cannot be asked, so the printer is the witness. The wait gives a
        // late answer time to reach it.
        QTest::qWait(300);
        QCOMPARE(kitchen.printer.connections().size(), 0);
    }

    void theSheetOnScreen() {
        KitchenReprintTill kitchen;
        // One ticket prints and the other gets no job, so a single run shows both tones on the
        // same sheet.
        kitchen.till.service.on("POST", u"kitchen-tickets/31/reprint"_s).reply(200, kitchenReprintJob());
        kitchen.till.service.on("POST", u"kitchen-tickets/32/reprint"_s).reply(200, {{"data", nullptr}});
        QmlHarness h(QSize(500, 800));
        // The host knows the two tones a result is shown in.
        QVERIFY(h.loadSource("import QtQuick\nimport Tavrilo\nItem {\n"
                             "  property color okColor: TavriloTheme.tokens.success\n"
                             "  property color badColor: TavriloTheme.tokens.danger\n}\n"));
        TaskWatch<> showing(openKitchenReprint(h.root(), 9, u"A-1009"_s));
        QTRY_VERIFY_WITH_TIMEOUT(shown(h.find(u"kitchen-ticket-31"_s)), 10'000);
        QCOMPARE(h.find(u"sheet-header-title"_s)->property("text").toString(), u"Kitchen slips"_s);
        QCOMPARE(h.find(u"sheet-header-subtitle"_s)->property("text").toString(), u"A-1009"_s);
        QVERIFY(shown(h.find(u"kitchen-reprint-all"_s)));

        QVERIFY(h.click(u"kitchen-reprint-all"_s));
        // The button is disabled while the run lasts, so being enabled again marks its end, with
        // both results in place.
        QTRY_VERIFY_WITH_TIMEOUT(h.find(u"kitchen-reprint-all"_s)->isEnabled(), 10'000);
        QList<QQuickItem *> results;
        // Both results carry the same object name, and find() returns a single item, so they are
        // collected by a walk. It starts at the window's content item and so takes in what lies
        // outside the host's root too.
        kitchenReprintShown(h.view().contentItem(), u"kitchen-ticket-result"_s, results);
        QCOMPARE(results.size(), 2);
        // A sentence that is not on the sheet gives an invalid colour, which matches neither tone
        // and fails the comparison.
        const auto colourOf = [&](const QString &text) {
            for (auto *item : results)
                if (item->property("text").toString() == text) return item->property("color").value<QColor>();
            return QColor();
        };
        QCOMPARE(colourOf(u"Printed on Hot kitchen."_s), h.root()->property("okColor").value<QColor>());
        QCOMPARE(colourOf(KitchenTicketList::noKitchenJob), h.root()->property("badColor").value<QColor>());
        QVERIFY(!h.screenshot(u"kitchen-reprint-sheet-500x800"_s).isEmpty());

        QVERIFY(h.click(u"sheet-header-close"_s));
        QTRY_VERIFY(showing.isDone());
        QML_VERIFY_CLEAN(h);
    }

    // A failed read shows the sentence in place of the list; notAllowed shows the empty text.
    void theSheetsEmptyAndWarning_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("shownName");
        // Both rows get the same body, so the status alone decides between the empty text and the
        // warning.
        QTest::newRow("not allowed") << 403 << u"kitchen-tickets-empty"_s;
        QTest::newRow("server") << 500 << u"kitchen-tickets-error"_s;
    }
    void theSheetsEmptyAndWarning() {
        QFETCH(int, status);
        QFETCH(QString, shownName);
        SalesTill till;
        till.service.on("GET", u"orders/9/kitchen-tickets"_s).reply(status, {{"message", "No."}});
        QmlHarness h(QSize(500, 800));
        QVERIFY(h.loadSource("import QtQuick\nItem {}\n"));
        TaskWatch<> showing(openKitchenReprint(h.root(), 9, u"A-1009"_s));
        QTRY_VERIFY_WITH_TIMEOUT(shown(h.find(shownName)), 10'000);
        // Checks the warning both ways: it must be there after the 500 and must not stand beside
        // the empty text after the 403.
        QCOMPARE(shown(h.find(u"kitchen-tickets-error"_s)), shownName == u"kitchen-tickets-error"_s);
        if (shownName == u"kitchen-tickets-empty"_s)
            QCOMPARE(h.find(shownName)->property("text").toString(), KitchenTicketList::sheetEmptyText);
        QML_VERIFY_CLEAN(h);
    }
};

QTEST_MAIN(TestKitchenReprint)
#include "tst_kitchen_reprint.moc"
