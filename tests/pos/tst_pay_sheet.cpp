/*
 * Runs the pay sheet against a scripted service and checks both the requests it sends and the
 * state it ends in. A test builds its own PayTill, serves the offline bundle, rings up a sale,
 * scripts the quote replies and then opens the sheet, which asks for its first quote on opening,
 * so replies have to be in place by then. Later changes of method, split or customer ask again,
 * and the tests wait for the cycle to end before reading totals, errors or the last request.
 * Functions ending in _data feed rows to the test of the same name. Nothing is shared between
 * tests, so a count of requests starts at zero in each.
 */
#include "support/metatypes.h"
// The pay sheet's quote cycle: what it asks the service, how it settles a split, what it does with
// late, failed and unreadable answers, when it prices on the till, and the Y and N keys.

#include "domain/terminal_notifier.h"
#include "features/pay_sheet/fiscal_question.h"
#include "pay_till.h"
#include "support/qml_harness.h"

#include <QKeyEvent>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;
using Json = nlohmann::ordered_json;

namespace {
// A body without payments gives null, so the comparison fails with a readable difference. The body
// itself must be a JSON object, since value() throws on anything else.
Json paymentsOf(const ReceivedRequest &request) { return request.json.value("payments", Json()); }
} // namespace

class TestPaySheet : public QObject {
    Q_OBJECT

private slots:
    // Compares the whole body, not just the payments, so a field added to or lost from the cart's
    // payload on its way into the quote fails here.
    void theFirstQuoteSendsTheCartWithTheWholeSaleInCash() {
        PayTill till;
        till.serveBundle();
        till.ring(1, 2);
        till.quoteAt(1000);
        auto sheet = till.openPriced();

        QCOMPARE(till.quotes().size(), 1);
        Json expected = till.cart().cart().toPayload(3);
        // The amount is a share of the sale, not money: 1.0 means all of it, which can be said
        // before any total is known.
        expected["payments"] = Json::array({{{"method", "cash"}, {"amount", 1.0}}});
        COMPARE_JSON(till.quotes().front().json, expected);
        QCOMPARE(sheet->total(), 1000.0);
        QVERIFY(sheet->chargeEnabled());
        // The service answered, so this price must not be marked as the till's own.
        QVERIFY(!sheet->quotedHere());
    }

    // The rows run against a quoted total of 1000. A single method goes out as the share 1.0,
    // while a split goes out in money, even when only one part of it remains.
    void theMixFollowsTheChoice_data() {
        QTest::addColumn<QString>("method");
        QTest::addColumn<bool>("split");
        QTest::addColumn<QString>("cardPart");
        QTest::addColumn<Json>("payments");
        QTest::newRow("one method is the share 1.0")
            << u"card"_s << false << QString() << Json::array({{{"method", "card"}, {"amount", 1.0}}});
        // The card part is what was typed and cash is the rest: 1000 - 400 = 600. The order of the
        // two entries matters, because the arrays are compared in order.
        QTest::newRow("a split in money, cash first")
            << u"cash"_s << true << u"400"_s
            << Json::array(
                   {{{"method", "cash"}, {"amount", 600.0}}, {{"method", "card"}, {"amount", 400.0}}});
        // With 1200 typed on a total of 1000 nothing is left for cash, so the cash entry is
        // dropped. The card amount goes out as typed and is not cut down to 1000.
        QTest::newRow("a card part up to the total: card alone")
            << u"cash"_s << true << u"1200"_s << Json::array({{{"method", "card"}, {"amount", 1200.0}}});
        // A zero card part leaves no card entry, but the split is still on, so cash is sent as the
        // money amount 1000 and not as the share 1.0.
        QTest::newRow("no card part: cash alone")
            << u"cash"_s << true << u"0"_s << Json::array({{{"method", "cash"}, {"amount", 1000.0}}});
        // Salary is known to the sheet only: the request names cash, while the sheet's own method
        // must still read payroll afterwards.
        QTest::newRow("on salary the service hears cash")
            << u"payroll"_s << false << QString() << Json::array({{{"method", "cash"}, {"amount", 1.0}}});
    }
    void theMixFollowsTheChoice() {
        QFETCH(QString, method);
        QFETCH(bool, split);
        QFETCH(QString, cardPart);
        QFETCH(Json, payments);
        PayTill till;
        till.serveBundle();
        till.ring(1, 2);
        // The payroll row needs the quote to allow salary, otherwise the sheet would fall back to
        // cash and the last check on the method would fail.
        till.quoteAt(1000, {{"staff_meal", {{"to_salary", {{"allowed", true}}}}}});
        auto sheet = till.openPriced();

        sheet->methods()->pick(method);
        // Each step waits for its quote, so the next one works from a known total and the last
        // request belongs to the last change.
        PAY_QUOTED(*sheet);
        if (split) {
            sheet->methods()->setSplit(true);
            PAY_QUOTED(*sheet);
            sheet->methods()->setSplitCard(cardPart);
            PAY_QUOTED(*sheet);
        }
        COMPARE_JSON(paymentsOf(till.quotes().last()), payments);
        QCOMPARE(sheet->methods()->method(), method);
    }

    // A split's cash part is worked out on the total it was quoted at; an answer at another total
    // asks again, but one change spends at most three extra rounds.
    void aSplitSettlesInAtMostThreeRoundsPerChange() {
        // The reply adds 0.01 to the total each time, so a split is never quoted at the total it
        // was worked out on and only the cap on rounds can end the cycle.
        PayTill till;
        till.serveBundle();
        till.ring(1, 2);
        int answered = 0;
        till.service.on("POST", u"orders/quote"_s).handle([&](const ReceivedRequest &) {
            // The first answer is 1000.00, the second 1000.01, and the eighth 1000.07.
            const double total = 1000 + 0.01 * answered++;
            return FakeReply::json(200, {{"data", {{"totals", {{"total", total}}}}}});
        });
        auto sheet = till.openPriced();
        QCOMPARE(till.quotes().size(), 1);

        sheet->methods()->setSplit(true);
        // One quote from opening, one for the change and three settling rounds: 1 + 1 + 3 = 5.
        QTRY_COMPARE(till.quotes().size(), 5);
        PAY_QUOTED(*sheet);
        // The count has already been reached, so this pause gives an unwanted sixth request time
        // to show up before the count is checked again.
        QTest::qWait(50);
        QCOMPARE(till.quotes().size(), 5);
        QCOMPARE(sheet->state().settleRounds, 3);

        // A new change gets its own allowance of rounds: 5 + 1 + 3 = 9. If the counter were not
        // started afresh, the count would stop at 6.
        sheet->methods()->setSplitCard(u"300"_s);
        QTRY_COMPARE(till.quotes().size(), 9);
        PAY_QUOTED(*sheet);
        QTest::qWait(50);
        // The ninth request uses the eighth answer, 1000.07, so its cash part is 1000.07 - 300 =
        // 700.07.
        QCOMPARE(till.quotes().size(), 9);
        // The last round's cash part was worked out on the total before it.
        COMPARE_JSON(
            paymentsOf(till.quotes().last()),
            Json::array({{{"method", "cash"}, {"amount", 700.07}}, {{"method", "card"}, {"amount", 300.0}}}));
    }

    // The counterpart of the test above: the total stays at 1000, so the answer agrees with the
    // split and no settling round follows. The three quotes are the opening, turning the split on
    // and typing the card part.
    void aSplitQuotedAtItsOwnTotalAsksNoMore() {
        PayTill till;
        till.serveBundle();
        till.ring(1, 2);
        till.quoteAt(1000);
        auto sheet = till.openPriced();
        sheet->methods()->setSplit(true);
        sheet->methods()->setSplitCard(u"400"_s);
        PAY_QUOTED(*sheet);
        QTest::qWait(50);
        QCOMPARE(till.quotes().size(), 3);
    }

    // Only the latest cycle may land: an earlier one that ends late, with an answer or a failure,
    // changes nothing, so Charge never pays a stale total.
    void aLateEndOfAnEarlierCycleIsDropped_data() {
        // The three rows are the ways a late cycle could do harm: replace the total, show an
        // error, or set off pricing on the till.
        QTest::addColumn<FakeReply>("late");
        QTest::newRow("an answer") << FakeReply::json(200, {{"data", {{"totals", {{"total", 1200}}}}}});
        QTest::newRow("a refusal") << FakeReply::json(422, {{"message", "That campaign has ended."}});
        QTest::newRow("a server failure") << FakeReply::json(500, {{"message", "Down."}});
    }
    void aLateEndOfAnEarlierCycleIsDropped() {
        QFETCH(FakeReply, late);
        PayTill till;
        till.serveBundle();
        till.ring(1, 2);
        auto gate = std::make_shared<FakeGate>();
        // The gate holds back the first reply until the test opens it, which lets the second cycle
        // finish first.
        late.gate = gate;
        int asked = 0;
        till.service.on("POST", u"orders/quote"_s).handle([&](const ReceivedRequest &) {
            return asked++ == 0 ? late : FakeReply::json(200, {{"data", {{"totals", {{"total", 900}}}}}});
        });
        // Opened without waiting for a price, since the first answer is held and that cycle cannot
        // end yet.
        auto sheet = till.open();
        QTRY_COMPARE(till.quotes().size(), 1);

        // Changing the method starts the second cycle, which is answered at once with 900 while
        // the first still hangs.
        sheet->methods()->pick(u"card"_s);
        QTRY_COMPARE(sheet->total(), 900.0);
        PAY_QUOTED(*sheet);
        // The spy is set up only after the second cycle has settled, so any signal it counts comes
        // from the late reply.
        QSignalSpy changes(sheet.get(), &PaySheetController::stateChanged);
        gate->open();
        // Nothing is expected to happen, so there is no condition to wait for; the pause gives the
        // late reply time to arrive and be dropped.
        QTest::qWait(200);

        QCOMPARE(changes.size(), 0);
        QCOMPARE(sheet->total(), 900.0);
        QCOMPARE(sheet->error(), QString());
        QVERIFY(sheet->chargeEnabled());
    }

    // Lenient has a limit: numeric text is read as a number and absent totals count as 0, but a
    // value of the wrong kind makes the whole quote unreadable.
    void anAnswerIsReadLeniently_data() {
        QTest::addColumn<Json>("data");
        QTest::addColumn<double>("total");
        QTest::addColumn<QString>("error");
        QTest::newRow("amounts as numeric text")
            << Json{{"totals", {{"total", "1250.50"}}}} << 1250.5 << QString();
        // An empty data object is still a quote, at total 0 and without an error. Compare the last
        // row, where data itself is absent and the quote is refused.
        QTest::newRow("no totals at all") << Json::object() << 0.0 << QString();
        QTest::newRow("an amount that is no number")
            << Json{{"totals", {{"total", "a lot"}}}} << 0.0 << PaySheetController::unreadableQuoteMessage;
        QTest::newRow("totals that are no object")
            << Json{{"totals", "1000"}} << 0.0 << PaySheetController::unreadableQuoteMessage;
        QTest::newRow("no data") << Json() << 0.0 << PaySheetController::unreadableQuoteMessage;
    }
    void anAnswerIsReadLeniently() {
        QFETCH(Json, data);
        QFETCH(double, total);
        QFETCH(QString, error);
        PayTill till;
        till.serveBundle();
        till.ring(1);
        // A null row stands for a reply with no data key at all, so the body sent is an empty
        // object and not one with data set to null.
        till.service.on("POST", u"orders/quote"_s)
            .reply(200, data.is_null() ? Json::object() : Json{{"data", data}});
        auto sheet = till.openPriced();

        QCOMPARE(sheet->error(), error);
        // An unreadable answer must leave no quote behind, not a quote at zero that could be taken
        // for a free sale.
        QCOMPARE(sheet->hasQuote(), error.isEmpty());
        QCOMPARE(sheet->total(), total);
        QVERIFY(!sheet->quoting());
    }

    // Offline, a failing service or a refused session: the till prices the sale itself.
    void aServiceOutOfReachFallsBackToTheTillsPrice_data() {
        // A dropped connection, a 503 and a 401 are treated alike. A 422 is not among them,
        // because there the service did answer about this sale.
        QTest::addColumn<FakeReply>("reply");
        FakeReply dropped;
        dropped.action = FakeReply::Action::drop;
        QTest::newRow("offline") << dropped;
        QTest::newRow("server") << FakeReply::json(503, {{"message", "Down."}});
        QTest::newRow("unauthenticated") << FakeReply::json(401, {{"message", "Sign in again."}});
    }
    void aServiceOutOfReachFallsBackToTheTillsPrice() {
        QFETCH(FakeReply, reply);
        PayTill till;
        till.serveBundle();
        till.ring(1, 2);
        till.service.on("POST", u"orders/quote"_s).handle([reply](const ReceivedRequest &) { return reply; });
        auto sheet = till.openPriced();

        QVERIFY(sheet->quotedHere());
        // None of these replies carries a total, so 1000 can only be the till's own price for the
        // cart.
        QCOMPARE(sheet->total(), 1000.0);
        QCOMPARE(sheet->error(), QString());
        QVERIFY(sheet->chargeEnabled());
    }

    // In each row the till must not set a price, and the error says why: selling offline is not
    // allowed, the bundle is stale, the discount is over the cap, or the service refused the sale.
    void theTillPricesOnlyWhenItMay_data() {
        QTest::addColumn<Json>("terminal");
        QTest::addColumn<bool>("bundleFails");
        QTest::addColumn<Json>("discount");
        QTest::addColumn<QString>("error");
        const Json noOffline = {{"id", 7}, {"branch_id", 3}, {"offline_selling", false}};
        const QString serverSentence =
            u"The server had a problem. Try again \u2014 if it keeps happening, call support."_s;
        QTest::newRow("a till that may not sell offline: the failure stands")
            << noOffline << false << Json() << serverSentence;
        QTest::newRow("a stale bundle in use")
            << PayTill::pairedTill << true << Json() << PaySheetController::staleMenuMessage;
        // The bundle's setting caps discounts at 20 percent and the cart asks for 50, so the till
        // gives the cap as the reason instead of the server's failure.
        QTest::newRow("a discount above the cap")
            << PayTill::pairedTill << false << Json{{"type", "percent"}, {"value", 50}}
            << u"This company caps discounts at 20%."_s;
        // A 422 is an answer, not an outage, so its own sentence is shown even though this till
        // could price the sale.
        QTest::newRow("a refusal is not priced here")
            << PayTill::pairedTill << false << Json() << u"That campaign has ended."_s;
    }
    void theTillPricesOnlyWhenItMay() {
        QFETCH(Json, terminal);
        QFETCH(bool, bundleFails);
        QFETCH(Json, discount);
        QFETCH(QString, error);
        PayTill till(terminal);
        till.serveBundle({{"discounts.max_discount_percent", 20}});
        // Read while the bundle is fresh and handed to the sheet on opening. The shared pointer
        // keeps this menu alive when the refresh below puts another bundle in its place.
        const std::shared_ptr<const Menu> menu = till.registry->read(menuProvider).value();
        till.ring(1);
        if (!discount.is_null())
            till.cart().setDiscount({.type = QString::fromStdString(discount["type"].get<std::string>()),
                                     .value = discount["value"].get<double>()});
        if (bundleFails) {
            // A year later the service cannot be reached: the kept bundle stands in, long stale.
            till.clock->advance(std::chrono::duration_cast<Microseconds>(std::chrono::hours(24 * 365)));
            till.service.on("GET", u"pos/offline-bundle"_s).reply(500);
            BundleHolder &bundle = till.registry->read(bundleProvider);
            bundle.refresh();
            // The refresh ends later, and a value was already held before it, so the wait also
            // needs fromCache to tell the kept copy from the first load.
            QTRY_VERIFY(bundle.status() == LoadStatus::value && bundle.value()->fromCache);
            QVERIFY(bundle.value()->isStale);
        }
        // The expected error picks the reply: the campaign sentence comes with a 422, while the
        // other rows get a 500, which would normally lead to pricing on the till.
        const bool refused = error == u"That campaign has ended.";
        till.service.on("POST", u"orders/quote"_s)
            .reply(refused ? 422 : 500, {{"message", refused ? "That campaign has ended." : "Down."}});
        auto sheet = till.openPriced({.menu = menu});

        QCOMPARE(sheet->error(), error);
        QVERIFY(!sheet->hasQuote());
        QVERIFY(!sheet->quotedHere());
    }

    // A failed quote shows its error but does not wipe the last good one: the total stays at 500
    // and Charge stays enabled.
    void aFailureKeepsTheEarlierQuote() {
        PayTill till;
        till.serveBundle();
        till.ring(1);
        till.quoteAt(500);
        auto sheet = till.openPriced();
        till.service.on("POST", u"orders/quote"_s).reply(422, {{"message", "That campaign has ended."}});
        sheet->methods()->pick(u"card"_s);
        PAY_QUOTED(*sheet);
        QCOMPARE(sheet->error(), u"That campaign has ended."_s);
        QCOMPARE(sheet->total(), 500.0);
        QVERIFY(sheet->chargeEnabled());
    }

    // A branch id of 0 counts as no branch. The service is ready to quote 500, so the zero
    // requests come from the sheet holding back and not from a failed call.
    void aTillWithoutABranchAsksNothing() {
        PayTill till(Json{{"id", 7}, {"branch_id", 0}});
        till.serveBundle();
        till.ring(1);
        till.quoteAt(500);
        auto sheet = till.openPriced();
        QCOMPARE(till.quotes().size(), 0);
        QCOMPARE(sheet->error(), unknownBranchMessage(till.registry->read(terminalProvider)));
        QVERIFY(!sheet->chargeEnabled());
    }

    void onAccountFallsBackToCashWithoutAnAccountCustomer() {
        PayTill till;
        till.serveBundle();
        till.ring(1);
        // A customer with a name but no id is not an account customer, so "On account" cannot
        // stand.
        till.cart().setCustomer({.name = u"Walk-in"_s});
        till.cart().setDispatch(true);
        till.quoteAt(500);
        auto sheet = till.openPriced();
        sheet->methods()->pick(u"credit"_s);
        PAY_QUOTED(*sheet);
        QCOMPARE(sheet->methods()->method(), u"cash"_s);
        // Falling back to cash also clears the dispatch flag set on the cart above; left set, it
        // would go along with a cash sale.
        QVERIFY(!till.cart().cart().dispatch);
        COMPARE_JSON(paymentsOf(till.quotes().last())[0]["method"], "cash");
    }

    void onAccountStaysForAnAccountCustomerOnline() {
        PayTill till;
        till.serveBundle();
        till.ring(1);
        // The id is what differs from the walk-in above, and it is enough to keep the sale on
        // account, where no cash received is asked for.
        till.cart().setCustomer({.id = 12, .name = u"Ayesha"_s});
        till.quoteAt(500);
        auto sheet = till.openPriced();
        sheet->methods()->pick(u"credit"_s);
        PAY_QUOTED(*sheet);
        QCOMPARE(sheet->methods()->method(), u"credit"_s);
        QVERIFY(!sheet->asksReceived());
    }

    // The account customer taken off the cart after "On account" was priced: the charge does not
    // go on account, the method falls back and the sale is priced again.
    void aChargeOnAccountIsRefusedOnceTheSaleMayNotGoThere() {
        PayTill till;
        till.serveBundle();
        till.ring(1);
        till.cart().setCustomer({.id = 12, .name = u"Ayesha"_s});
        till.cart().setDispatch(true);
        till.quoteAt(500);
        auto sheet = till.openPriced();
        sheet->methods()->pick(u"credit"_s);
        PAY_QUOTED(*sheet);
        QCOMPARE(sheet->methods()->method(), u"credit"_s);
        // Taken after the on-account quote has settled, so the later count shows only what the
        // change of customer caused.
        const qsizetype quoted = till.quotes().size();
        till.cart().setCustomer({.name = u"Walk-in"_s});
        // Called straight after the customer changes, before the sheet has waited for a new price:
        // the moment when an out-of-date method could still be charged.
        sheet->charge();

        // The change of customer prices the sale again, which takes the account away.
        QTRY_COMPARE(sheet->methods()->method(), u"cash"_s);
        PAY_QUOTED(*sheet);
        QCOMPARE(till.service.count("POST", u"orders"_s), 0);
        QVERIFY(!till.cart().cart().dispatch);
        // Exactly one more quote: the refused charge and the change of customer must not each ask
        // for one.
        QCOMPARE(till.quotes().size(), quoted + 1);
        COMPARE_JSON(paymentsOf(till.quotes().last())[0]["method"], "cash");
        QVERIFY(!sheet->paid());
    }

    // The choice is made first and the quote decides: with allowed false the method goes back to
    // cash once the answer is in.
    void salaryFallsBackToCashWhenTheServiceRefusesIt() {
        PayTill till;
        till.serveBundle();
        till.ring(1);
        till.quoteAt(500, {{"staff_meal", {{"to_salary", {{"allowed", false}}}}}});
        auto sheet = till.openPriced();
        sheet->methods()->pick(u"payroll"_s);
        PAY_QUOTED(*sheet);
        QCOMPARE(sheet->methods()->method(), u"cash"_s);
    }

    // The quote is 1000, with 300 of salary left to use. Cash due is the total less the salary
    // part, and change is never negative: a short amount gives 0 change and sets isShort.
    void whatTheCashierTypesIsRead_data() {
        QTest::addColumn<QString>("received");
        QTest::addColumn<QString>("salary");
        QTest::addColumn<QString>("method");
        QTest::addColumn<double>("cashDue");
        QTest::addColumn<double>("changeDue");
        QTest::addColumn<bool>("isShort");
        // Spaces and the comma are ignored: 1250.5 - 1000 = 250.5 change.
        QTest::newRow("thousands separators")
            << u" 1,250.5 "_s << QString() << u"cash"_s << 1000.0 << 250.5 << false;
        QTest::newRow("nothing received is not short")
            << QString() << QString() << u"cash"_s << 1000.0 << 0.0 << false;
        QTest::newRow("zero received is nothing received")
            << u"0"_s << QString() << u"cash"_s << 1000.0 << 0.0 << false;
        // Amounts are compared in whole cents: 999.999 becomes 1000.00 and is enough, while 999.99
        // in the next row is one cent short.
        QTest::newRow("999.999 rounds to the cash due")
            << u"999.999"_s << QString() << u"cash"_s << 1000.0 << 0.0 << false;
        QTest::newRow("short by a cent") << u"999.99"_s << QString() << u"cash"_s << 1000.0 << 0.0 << true;
        // With no salary amount typed, all 300 left is used, so 1000 - 300 = 700 is due and the
        // 200 received is short.
        QTest::newRow("salary up to what is left")
            << u"200"_s << QString() << u"payroll"_s << 700.0 << 0.0 << true;
        // The 600 typed is cut to the 300 left, so 700 is still due in cash. Without that limit
        // only 400 would be asked for.
        QTest::newRow("salary typed above what is left")
            << QString() << u"600"_s << u"payroll"_s << 700.0 << 0.0 << false;
        QTest::newRow("a negative salary part is none")
            << QString() << u"-5"_s << u"payroll"_s << 1000.0 << 0.0 << false;
    }
    void whatTheCashierTypesIsRead() {
        QFETCH(QString, received);
        QFETCH(QString, salary);
        QFETCH(QString, method);
        QFETCH(double, cashDue);
        QFETCH(double, changeDue);
        QFETCH(bool, isShort);
        PayTill till;
        till.serveBundle();
        till.ring(1, 2);
        till.quoteAt(1000, {{"staff_meal", {{"to_salary", {{"allowed", true}, {"left", 300}}}}}});
        auto sheet = till.openPriced();
        sheet->methods()->pick(method);
        PAY_QUOTED(*sheet);
        // Neither entry is followed by a wait: cash due, change and shortness are worked out at
        // once from the quote already held.
        sheet->cash()->setReceived(received);
        sheet->methods()->setSalaryAmount(salary);
        QCOMPARE(sheet->cashDue(), cashDue);
        QCOMPARE(sheet->changeDue(), changeDue);
        QCOMPARE(sheet->receivedShort(), isShort);
        // In these rows a short amount is the only thing that closes Charge; an empty or zero box
        // leaves it open.
        QCOMPARE(sheet->chargeEnabled(), !isShort);
    }

    // A total of 0 from a real quote is a valid sale: there is no cash to ask for, yet it can be
    // charged.
    void aFreeSaleAsksForNoCash() {
        PayTill till;
        till.serveBundle();
        till.ring(1);
        till.quoteAt(0);
        auto sheet = till.openPriced();
        QVERIFY(!sheet->asksReceived());
        QCOMPARE(sheet->cashDue(), 0.0);
        QVERIFY(sheet->chargeEnabled());
    }

    void theFiscalSettingsFollowTheBundle_data() {
        QTest::addColumn<Json>("settings");
        QTest::addColumn<QString>("ask");
        QTest::addColumn<bool>("buttons");
        QTest::addColumn<bool>("yes");
        // Lays a row's settings over the ones that turn the question on, so a row names only what
        // differs.
        const auto with = [](Json more) {
            Json settings = PayTill::fiscalAsked;
            settings.update(more);
            return settings;
        };
        QTest::newRow("no authority named")
            << with(Json::object()) << u"the tax authority"_s << false << false;
        QTest::newRow("authority none")
            << with({{"fiscal.authority", "none"}}) << u"the tax authority"_s << false << false;
        QTest::newRow("blank authority")
            << with({{"fiscal.authority", "  "}}) << u"the tax authority"_s << false << false;
        // The name is trimmed and put in upper case, so " fbr " reads FBR. A blank name or "none"
        // gives the general wording instead.
        QTest::newRow("an authority in upper case") << with({{"fiscal.authority", " fbr "},
                                                             {"fiscal.show_ask_buttons", true},
                                                             {"fiscal.ask_default_yes", true}})
                                                    << u"FBR"_s << true << true;
        // The text "true" and the number 1 are not taken as true. With fiscal.enabled not truly
        // on, no question is asked, which the test sees as an empty string.
        QTest::newRow("only true counts")
            << Json{{"fiscal.enabled", "true"}, {"fiscal.ask_per_sale", true}, {"fiscal.show_ask_buttons", 1}}
            << QString() << false << false;
        QTest::newRow("not asked per sale") << Json{{"fiscal.enabled", true}} << QString() << false << false;
    }
    void theFiscalSettingsFollowTheBundle() {
        QFETCH(Json, settings);
        QFETCH(QString, ask);
        QFETCH(bool, buttons);
        QFETCH(bool, yes);
        PayTill till;
        till.serveBundle(settings);
        // No question is an empty optional, not an empty sentence; value_or turns it into the
        // empty string the rows use.
        QCOMPARE(till.registry->read(fiscalAskProvider).value().value_or(QString()), ask);
        QCOMPARE(till.registry->read(fiscalButtonsShownProvider).value(), buttons);
        QCOMPARE(till.registry->read(fiscalStartsAtYesProvider).value(), yes);
    }

    // Y and N answer the fiscal question and charge, only when Charge could be pressed and the
    // key cannot be meant for something else.
    void theYAndNKeys_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("repeat");
        QTest::addColumn<QString>("focus"); // "", "letters" or "digits"
        QTest::addColumn<QString>("received");
        QTest::addColumn<bool>("asked");
        QTest::addColumn<bool>("saves");
        QTest::newRow("Y answers yes")
            << int(Qt::Key_Y) << 0 << false << QString() << QString() << true << true;
        QTest::newRow("N in the cash received box answers no")
            << int(Qt::Key_N) << 0 << false << u"digits"_s << QString() << true << true;
        // A box that takes only digits has no use for a letter, so the key can still answer. In
        // the letters box further down the same kind of key is typing and must be left alone.
        QTest::newRow("another key") << int(Qt::Key_X) << 0 << false << QString() << QString() << true
                                     << false;
        QTest::newRow("Ctrl held") << int(Qt::Key_Y) << int(Qt::ControlModifier) << false << QString()
                                   << QString() << true << false;
        QTest::newRow("Alt held") << int(Qt::Key_N) << int(Qt::AltModifier) << false << QString() << QString()
                                  << true << false;
        QTest::newRow("a held key repeating")
            << int(Qt::Key_Y) << 0 << true << QString() << QString() << true << false;
        QTest::newRow("typing in a letters box")
            << int(Qt::Key_Y) << 0 << false << u"letters"_s << QString() << true << false;
        QTest::newRow("the question is not asked")
            << int(Qt::Key_Y) << 0 << false << QString() << QString() << false << false;
        // With 100 received of 500 due, Charge is closed, and the key must not get round that.
        QTest::newRow("cash received short")
            << int(Qt::Key_Y) << 0 << false << QString() << u"100"_s << true << false;
    }
    void theYAndNKeys() {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(bool, repeat);
        QFETCH(QString, focus);
        QFETCH(QString, received);
        QFETCH(bool, asked);
        QFETCH(bool, saves);
        PayTill till;
        // With empty settings the question is never asked, so Y has nothing to answer.
        till.serveBundle(asked ? PayTill::fiscalAsked : Json::object());
        till.ring(1);
        till.quoteAt(500);
        till.service.on("POST", u"orders"_s).reply(201, {{"data", {{"id", 5}, {"order_no", "A-5"}}}});
        QmlHarness h;
        QVERIFY(h.loadSource("import QtQuick\nItem {\n"
                             "  TextInput { objectName: \"letters\"; width: 100; height: 20 }\n"
                             "  TextInput { objectName: \"digits\"; y: 30; width: 100; height: 20;"
                             " inputMethodHints: Qt.ImhDigitsOnly }\n}\n"));
        // The window has to be active before focus is set, because focusObject() reports on the
        // focused window only.
        h.view().requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(&h.view(), patient(5000)));
        if (!focus.isEmpty()) {
            h.find(focus)->forceActiveFocus();
            QTRY_COMPARE(QGuiApplication::focusObject(), static_cast<QObject *>(h.find(focus)));
        }
        auto sheet = till.openPriced();
        sheet->cash()->setReceived(received);

        QKeyEvent press(QEvent::KeyPress, key, Qt::KeyboardModifiers(modifiers), QString(), repeat);
        QCoreApplication::sendEvent(&h.view(), &press);
        if (saves) {
            QTRY_VERIFY(sheet->paid());
            const Json body = till.service.requestsTo("POST", u"orders"_s).front().json;
            // Yes adds send_to_authority to the order; no leaves the key out altogether instead of
            // sending false.
            QCOMPARE(body.contains("send_to_authority"), key == Qt::Key_Y);
        } else {
            QTest::qWait(50);
            QCOMPARE(till.service.count("POST", u"orders"_s), 0);
            // An ignored key must leave no trace on the cart, or a later press of Charge would
            // carry an answer nobody gave.
            QVERIFY(!till.cart().cart().sendToAuthority);
        }
        QML_VERIFY_CLEAN(h);
    }

    void aYTypedInsideAScannerBurstIsNoAnswer() {
        PayTill till;
        till.serveBundle(PayTill::fiscalAsked);
        till.ring(1);
        till.quoteAt(500);
        till.service.on("POST", u"orders"_s).reply(201, {{"data", {{"id", 5}, {"order_no", "A-5"}}}});
        // A plain QObject handles no key itself, so sendEvent returning true means the sheet took
        // the key, and false means it let the key pass.
        QObject target;
        auto sheet = till.openPriced();
        // A scanner types its code's keys with no time between them: a Y among them is no answer.
        for (const char digit : {'4', '0', '0', '6'}) {
            // Qt numbers its digit keys in a row, so '4' gives Key_0 + 4, which is Key_4.
            QKeyEvent press(QEvent::KeyPress, Qt::Key_0 + (digit - '0'), Qt::NoModifier,
                            QString(QChar(digit)));
            // The digits must pass through untouched, so that whatever reads the scanner still
            // gets them.
            QVERIFY(!QCoreApplication::sendEvent(&target, &press));
        }
        QKeyEvent yes(QEvent::KeyPress, Qt::Key_Y, Qt::NoModifier, u"y"_s);
        QVERIFY(!QCoreApplication::sendEvent(&target, &yes));
        QCOMPARE(till.service.count("POST", u"orders"_s), 0);

        // The same key on its own, after the scanner has gone quiet, answers.
        till.clock->advance(std::chrono::milliseconds(200));
        // The till's clock was moved on by 200 ms with no real waiting, so the gap between keys is
        // judged by that clock. The very same event is now taken.
        QVERIFY(QCoreApplication::sendEvent(&target, &yes));
        QTRY_VERIFY(sheet->paid());
        QVERIFY(till.service.requestsTo("POST", u"orders"_s).front().json.contains("send_to_authority"));
    }

    void noKeyIsTakenWhileAQuoteIsFetchedOrAfterThePayment() {
        PayTill till;
        till.serveBundle(PayTill::fiscalAsked);
        till.ring(1);
        auto gate = std::make_shared<FakeGate>();
        till.service.on("POST", u"orders/quote"_s)
            .reply(200, {{"data", {{"totals", {{"total", 500}}}}}})
            .waitFor(gate);
        till.service.on("POST", u"orders"_s).reply(201, {{"data", {{"id", 5}, {"order_no", "A-5"}}}});
        QObject target;
        // Opened without waiting, because the gate holds the quote and the sheet must still be
        // fetching when the key arrives.
        auto sheet = till.open();
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Y, Qt::NoModifier);
        QVERIFY(!QCoreApplication::sendEvent(&target, &press));

        gate->open();
        PAY_QUOTED(*sheet);
        // Priced and ready to charge, but inactive: the key has to pass by. The same key works
        // once the sheet is active again, so nothing else was blocking it.
        sheet->setActive(false);
        QVERIFY(!QCoreApplication::sendEvent(&target, &press));
        sheet->setActive(true);
        QVERIFY(QCoreApplication::sendEvent(&target, &press));
        QTRY_VERIFY(sheet->paid());
        QVERIFY(!QCoreApplication::sendEvent(&target, &press));
        // One order only: the press after payment must not charge the sale a second time.
        QCOMPARE(till.service.count("POST", u"orders"_s), 1);

        // Once the sheet is destroyed it must no longer watch the application's keys; a filter
        // left behind would touch a dead object here.
        sheet.reset();
        QVERIFY(!QCoreApplication::sendEvent(&target, &press));
    }
};

// Creates the application object that the key and focus tests need. The class with Q_OBJECT lives
// in this .cpp, so the moc file is included after it; without that the program would not link.
QTEST_MAIN(TestPaySheet)
#include "tst_pay_sheet.moc"
