// The order detail's three service actions on the fake service: their paths and exact bodies, the
// sentences they end with, the manager asked once with the token on the second try, the internet
// sentences only for kind offline, and answers dropped once the page has closed.

#include "features/sales/order_actions.h"
#include "features/sales/order_payment_change.h"
#include "features/sales/order_returns.h"
#include "sales/order_actions_till.h"
#include "support/json_of.h"
#include "support/metatypes.h"
#include "support/patience.h"

#include <QTest>

using namespace Qt::StringLiterals;
using Json = nlohmann::ordered_json;

namespace {

// The wording is typed out here instead of being taken from a header, so a change to the sentence
// the send action shows fails the rows that expect it.
const QString fiscalOffline =
    u"Sending to the authority needs the internet. Try again once the till is back online."_s;
const QString fiscalUnknown =
    u"Whether the authority has this sale is not known yet. Open it again in a moment to see."_s;

// Three lines the service lists for sale 42: a cola (returnable 1), a large pizza (2.5 of it) and
// fries already all taken back.
const Json actionReturnable = jsonOf(R"({"data": {"lines": [
    {"order_item_id": 501, "name": "Cola", "variant_name": "Regular", "returnable": 1},
    {"order_item_id": 502, "name": "Margherita", "variant_name": "Large", "returnable": 2.5},
    {"order_item_id": 503, "name": "Fries", "returnable": 0}]}})");

// Sale 42 as the service has it after the return.
const Json actionAfterReturn = jsonOf(R"({"data": {"id": 42, "status": "completed",
    "returns": [{"id": 7, "return_no": "R-7", "reason": "Rung twice", "total": 850, "items": [
        {"order_item_id": 502, "name": "Margherita", "quantity": 2, "condition_label": "Damaged"}]}],
    "net_after_returns": 0, "may_return_at_till": false}})");

// Takes two of the pizza back as damaged, with a reason typed with blanks around it.
bool actionPickTwoDamagedPizzas(OrderActionsTill &t) {
    // The dialog opens only after the service has answered the read of returnable lines, so the
    // helper spins the event loop until the confirm button shows. False means that it did not show
    // in time.
    if (!QTest::qWaitFor([&] { return t.window.findVisible(u"confirm-return"_s); }, patient(kPatience)))
        return false;
    // Index 1 is the pizza, the second line listed. Two taps on "more" bring its quantity to 2,
    // within the 2.5 allowed. The chain stops at the first step that fails, and confirm has to
    // stay last because it ends the dialog. The blanks around the reason are there to be trimmed:
    // the body is expected to carry "Rung twice".
    return t.window.click(u"return-more-1"_s) && t.window.click(u"return-more-1"_s) &&
           t.window.click(u"return-condition-1-damaged"_s) &&
           t.typeInto(u"return-reason"_s, u"  Rung twice  "_s) && t.window.click(u"confirm-return"_s);
}

// Chooses the first option the change dialog offers, with a reason.
bool actionPickFirstMethod(OrderActionsTill &t, const QString &option = u"payment-method-0"_s) {
    // Same wait as for the return dialog: nothing can be tapped before the confirm button is on
    // screen.
    if (!QTest::qWaitFor([&] { return t.window.findVisible(u"confirm-payment-method"_s); },
                         patient(kPatience)))
        return false;
    // The option is a position in the dialog's list, not a method name, so what index 0 stands for
    // depends on how the sale was paid and which accounts the bundle has. The reason is a fixed
    // text, sent the same whichever option is chosen.
    return t.window.click(option) && t.typeInto(u"payment-method-reason"_s, u"Paid cash after all"_s) &&
           t.window.click(u"confirm-payment-method"_s);
}

// Starts `action` ("return" or "change") and answers its dialog; the service is the test's.
std::unique_ptr<TaskWatch<>> actionRun(OrderActionsTill &t, const QString &action) {
    // A return needs two routes. The read of returnable lines is set up here, while the POST route
    // must be set by the test before the call, because confirming the dialog sends it at once.
    if (action == u"return") {
        t.till.service.on("GET", u"orders/42/till-returnable"_s).reply(200, actionReturnable);
        // The watch is made before the dialog is answered: the action has to be running for the
        // dialog to appear. QVERIFY returns without a value and so does not fit a helper that
        // returns one. A dialog that cannot be answered is therefore only warned about, and the
        // caller's own checks on the watch fail afterwards.
        auto watch = std::make_unique<TaskWatch<>>(returnOrderItems(t.shown(), t.page()));
        if (!actionPickTwoDamagedPizzas(t)) qWarning("the return dialog could not be answered");
        return watch;
    }
    // Nothing has to be read from the service before this dialog opens, so no GET route is set up
    // here.
    auto watch = std::make_unique<TaskWatch<>>(changeOrderPaymentMethod(t.shown(), t.page()));
    if (!actionPickFirstMethod(t)) qWarning("the change dialog could not be answered");
    return watch;
}

// Gives the POST path the tests count requests on. Any action other than "return" gets the payment
// path, so "read" and "send" must not be passed in.
QString actionPostPath(const QString &action) {
    return action == u"return" ? u"orders/42/till-returns"_s : u"orders/42/payment-method"_s;
}

} // namespace

// Each test builds its own till with sale 42 open, scripts the fake service's answers, starts one
// action under a watch, answers the dialog or PIN, and waits for the watch to finish. Then it
// checks the requests the service received, the page's message, its busy flag and the order it
// holds. Routes have to be set before the step that triggers their request. A slot ending in
// `_data` supplies the rows for the test of the same name.
class TestOrderActions : public QObject {
    Q_OBJECT

private slots:
    // A bodyless answer says the service took the send, not what the authority said: the sale is
    // read back, and only its invoice number says it was sent.
    void sendToTheAuthority_data() {
        // `reply` answers the send and `reread` the read of the order that may follow. `invoice`
        // is the invoice number the page's order must end with, empty where it must have none.
        QTest::addColumn<FakeReply>("reply");
        QTest::addColumn<FakeReply>("reread");
        QTest::addColumn<QString>("sentence");
        QTest::addColumn<QString>("invoice");
        // A failing read for the rows whose sentence should come from the send's answer alone. If
        // the action leaned on a re-read there, it would get nothing from it. Only in the last row
        // is the failed read itself the case under test.
        const FakeReply unread = FakeReply::json(500);
        // The sentence comes from the `fiscal` map at the top level of the answer, next to `data`,
        // while the invoice number is taken from `data`.
        QTest::newRow("the authority's message beside the order")
            << FakeReply::json(200, {{"data", {{"fiscal_invoice_no", "INV-9"}, {"fiscal_skipped", false}}},
                                     {"fiscal", {{"message", "The authority has it (INV-9)."}}}})
            << unread << u"The authority has it (INV-9)."_s << u"INV-9"_s;
        // With an order but no message to show, the action falls back to its own "Sent."
        QTest::newRow("no fiscal map") << FakeReply::json(200, {{"data", {{"fiscal_invoice_no", "INV-9"}}}})
                                       << unread << u"Sent."_s << u"INV-9"_s;
        // The same map nested inside `data` does not count: "Filed." must not be shown, and the
        // plain "Sent." stands in for it.
        QTest::newRow("a fiscal map only inside the order")
            << FakeReply::json(200, {{"data", {{"fiscal", {{"message", "Filed."}}}}}}) << unread << u"Sent."_s
            << QString();
        // This answer has a body but no order in it. The page's order must stay as it was, which
        // the order number check in the test confirms.
        QTest::newRow("a fiscal map without a message")
            << FakeReply::json(200, {{"fiscal", {{"status", "queued"}}}}) << unread << u"Sent."_s
            << QString();
        QTest::newRow("offline") << FakeReply::dropped() << unread << fiscalOffline << QString();
        // A refusal reaches the cashier in the service's own words.
        QTest::newRow("refused") << FakeReply::json(422, {{"message", "This sale was already sent."}})
                                 << unread << u"This sale was already sent."_s << QString();
        // The read-back for the row where the authority did take the sale. Its order number equals
        // the one on the page, so the order number check holds here too.
        const Json invoiced = {
            {"data", {{"id", 42}, {"order_no", "A-1042"}, {"fiscal_invoice_no", "INV-9"}}}};
        QTest::newRow("no body, the sale read back with its invoice")
            << FakeReply::json(204) << FakeReply::json(200, invoiced) << u"Sent."_s << u"INV-9"_s;
        // The right order comes back without an invoice number, so the outcome stays unknown.
        // Being marked as skipped does not turn it into "Sent."
        QTest::newRow("no body, the sale read back without one")
            << FakeReply::json(204)
            << FakeReply::json(200,
                               {{"data", {{"id", 42}, {"order_no", "A-1042"}, {"fiscal_skipped", true}}}})
            << fiscalUnknown << QString();
        // The answer is for order 43 while the page shows 42. Its INV-9 must neither count as
        // proof of sending nor be merged into the page's order, so the expected invoice stays
        // empty.
        QTest::newRow("no body, another order read back")
            << FakeReply::json(204)
            << FakeReply::json(200, {{"data", {{"id", 43}, {"fiscal_invoice_no", "INV-9"}}}}) << fiscalUnknown
            << QString();
        QTest::newRow("no body, the sale not read")
            << FakeReply::json(204) << unread << fiscalUnknown << QString();
    }
    void sendToTheAuthority() {
        QFETCH(FakeReply, reply);
        QFETCH(FakeReply, reread);
        QFETCH(QString, sentence);
        QFETCH(QString, invoice);
        OrderActionsTill t;
        // `handle` passes on a whole FakeReply, so one route can serve a JSON answer, a bare
        // status or a dropped connection. The reply is captured by value, so the handler keeps its
        // own copy.
        t.till.service.on("POST", u"orders/42/fiscal/send"_s).handle([reply](const ReceivedRequest &) {
            return reply;
        });
        t.till.service.on("GET", u"orders/42"_s).handle([reread](const ReceivedRequest &) { return reread; });
        TaskWatch<> watch(sendOrderToAuthority(t.shown()));
        // Checked before the event loop runs again: the page must be busy from the moment the
        // action starts, not from the first answer on.
        QVERIFY(t.state->busy());
        QTRY_VERIFY_WITH_TIMEOUT(watch.isDone(), kPatience);
        // Refusals and lost connections end as a message on the page, not as a failed task, so the
        // watch must report success in every row.
        QVERIFY(watch.succeeded());
        QCOMPARE(t.state->message(), std::optional(sentence));
        QVERIFY(!t.state->busy());
        const auto sent = t.till.service.requestsTo("POST", u"orders/42/fiscal/send"_s);
        // Sent exactly once and without a body: a failed send is not repeated by itself, and the
        // path alone names the sale.
        QCOMPARE(sent.size(), 1);
        QVERIFY(sent[0].body.isEmpty());
        QCOMPARE(order_fields::text(order_fields::at(t.state->order(), "fiscal_invoice_no")), invoice);
        // Some answers leave the order number out. It must survive them, which shows that an
        // answer is merged into the order held and does not replace it.
        QCOMPARE(order_fields::text(order_fields::at(t.state->order(), "order_no")), u"A-1042"_s);
    }

    // Only the id's whole number ever stands in a path: a crafted text cannot reach another path.
    void theIdGoesIntoThePathAsANumber_data() {
        // The id is a Json value and not an integer, because the rows need it as a decimal, as
        // text and as a number too large to convert.
        QTest::addColumn<Json>("id");
        QTest::addColumn<QString>("path");
        QTest::newRow("whole decimal") << Json(42.0) << u"orders/42/fiscal/send"_s;
        // No id: none of these is taken for another order's.
        QTest::newRow("fraction") << Json(42.9) << u"orders/0/fiscal/send"_s;
        // Text is not parsed, not even its leading digits: this one starts with 42 and still gives
        // 0. The slashes and dots therefore do not reach the path.
        QTest::newRow("text") << Json("42/../../auth/logout") << u"orders/0/fiscal/send"_s;
        // 1e30 is far above what a 64-bit integer holds (about 9.2e18), so it must be caught
        // before the conversion, which would otherwise be undefined in C++.
        QTest::newRow("beyond the range") << Json(1e30) << u"orders/0/fiscal/send"_s;
    }
    void theIdGoesIntoThePathAsANumber() {
        QFETCH(Json, id);
        QFETCH(QString, path);
        // Starts from the usual sale and replaces only its id, so a different path can come from
        // nothing else.
        Json order = OrderActionsTill::sale();
        order["id"] = id;
        OrderActionsTill t({1366, 768}, order);
        // One answer for whatever path is asked, so the action finishes even when the path is
        // wrong and the comparison below can show which one it was.
        t.till.service.otherwise().reply(200, Json::object());
        TaskWatch<> watch(sendOrderToAuthority(t.shown()));
        QTRY_VERIFY_WITH_TIMEOUT(watch.isDone(), kPatience);
        // `last` is the latest request of all, so this also requires that nothing else is asked
        // after the send.
        QCOMPARE(t.till.service.last().path, path);
    }

    // The dialog's choice goes up as it stands, then the order is read again and merged.
    void aReturnGoesUpAndTheOrderIsReadAgain() {
        OrderActionsTill t;
        t.till.service.on("GET", u"orders/42/till-returnable"_s).reply(200, actionReturnable);
        // The number and total of this answer match return 7 in the re-read, so the sentence here
        // does not tell the two sources apart; the edge rows below do that.
        t.till.service.on("POST", u"orders/42/till-returns"_s)
            .reply(201, {{"data", {{"return_no", "R-7"}, {"total", 850}, {"refund_method", "credit"}}}});
        t.till.service.on("GET", u"orders/42"_s).reply(200, actionAfterReturn);
        TaskWatch<> watch(returnOrderItems(t.shown(), t.page()));
        // Busy during the read of the returnable lines, before there is a dialog to look at.
        QVERIFY(t.state->busy());
        QTRY_VERIFY_WITH_TIMEOUT(t.window.findVisible(u"confirm-return"_s), kPatience);
        // Not busy while the dialog is open; the fries are not offered.
        QVERIFY(!t.state->busy());
        QVERIFY(!t.window.find(u"return-more-2"_s));
        // The variant stands before the limit only for the pizza. The cola's variant is "Regular",
        // and its line shows no variant at all.
        QCOMPARE(t.window.find(u"return-detail-0"_s)->property("text").toString(), u"Up to 1"_s);
        QCOMPARE(t.window.find(u"return-detail-1"_s)->property("text").toString(), u"Large · Up to 2.5"_s);
        QVERIFY(actionPickTwoDamagedPizzas(t));
        QTRY_VERIFY_WITH_TIMEOUT(watch.isDone(), kPatience);

        const auto posts = t.till.service.requestsTo("POST", u"orders/42/till-returns"_s);
        // Compared as text, not as parsed JSON, to pin what parsing would hide: the order of the
        // keys and the quantity written as 2.0. The cola was left at zero and must not appear
        // among the items, and the reason has lost its blanks.
        QCOMPARE(posts.size(), 1);
        QCOMPARE(
            QString::fromUtf8(posts[0].body),
            uR"({"items":[{"order_item_id":502,"quantity":2.0,"condition":"damaged"}],"reason":"Rung twice"})"_s);
        // One read after the return. The list of returnable lines has a path of its own and is not
        // counted here.
        QCOMPARE(t.till.service.count("GET", u"orders/42"_s), 1);
        QCOMPARE(t.state->message(), std::optional(u"Taken back (R-7). Give Rs 850.00 back in cash."_s));
        QVERIFY(!t.state->busy());
        // The re-read carries no order number, so finding A-1042 shows the old fields were kept.
        // The other two values come only from the re-read, so they show it was merged in.
        const Json &order = t.state->order();
        QCOMPARE(order_fields::text(order_fields::at(order, "order_no")), u"A-1042"_s);
        COMPARE_JSON(order_fields::at(order, "net_after_returns"), Json(0));
        COMPARE_JSON(order_fields::at(order, "may_return_at_till"), Json(false));
        QML_VERIFY_CLEAN(t.window);
    }

    void returnEdges_data() {
        // `recorded` is the body of the POST's answer and `net` what the order's net_after_returns
        // must be at the end. A null Json stands for an order that does not have the field.
        QTest::addColumn<Json>("recorded");
        QTest::addColumn<FakeReply>("reread");
        QTest::addColumn<QString>("sentence");
        QTest::addColumn<Json>("net");
        // The amount is taken from the POST's answer when it has one: 120 here, although the
        // return in the re-read says 850. A missing number leaves the brackets empty and is not
        // filled in from the re-read.
        QTest::newRow("no return number")
            << Json{{"data", {{"total", 120}}}} << FakeReply::json(200, actionAfterReturn)
            << u"Taken back (). Give Rs 120.00 back in cash."_s << Json(0);
        // An answer without the return says nothing of it: what the service holds is read back.
        QTest::newRow("no data") << Json::object() << FakeReply::json(200, actionAfterReturn)
                                 << u"Taken back (R-7). Give Rs 850.00 back in cash."_s << Json(0);
        // The return is already confirmed by its own answer, so a failed re-read changes nothing
        // in the sentence. It only leaves the page's order without the new net amount.
        QTest::newRow("the re-read fails")
            << Json{{"data", {{"return_no", "R-8"}, {"total", 120}}}} << FakeReply::dropped()
            << u"Taken back (R-8). Give Rs 120.00 back in cash."_s << Json();
    }
    void returnEdges() {
        QFETCH(Json, recorded);
        QFETCH(FakeReply, reread);
        QFETCH(QString, sentence);
        QFETCH(Json, net);
        OrderActionsTill t;
        t.till.service.on("POST", u"orders/42/till-returns"_s).reply(201, recorded);
        t.till.service.on("GET", u"orders/42"_s).handle([reread](const ReceivedRequest &) { return reread; });
        // `actionRun` adds the route for the returnable lines itself; the POST and the re-read had
        // to be in place before it, since it also confirms the dialog.
        auto watch = actionRun(t, u"return"_s);
        QTRY_VERIFY_WITH_TIMEOUT(watch->isDone(), kPatience);
        QCOMPARE(t.state->message(), std::optional(sentence));
        COMPARE_JSON(order_fields::at(t.state->order(), "net_after_returns"), net);
        QVERIFY(!t.state->busy());
    }

    // A return whose outcome no answer gave is read back from the order before a word is said: a
    // return the order did not have before, with the items, quantities and reason sent, is the one
    // taken; none, and nothing was; only returns of other items, and it is not known; no read, and
    // the cashier is told not to give cash yet.
    void aReturnWithoutAnAnswerIsReadBack_data() {
        // `posted` is what comes back for the return itself, and `reread` is the order read
        // afterwards to find out what became of it.
        QTest::addColumn<FakeReply>("posted");
        QTest::addColumn<FakeReply>("reread");
        QTest::addColumn<QString>("sentence");
        // Builds the order as read back: return 6 first, then the given ones. Return 6 has the
        // same reason as the one sent, but the page knew it beforehand, so it must not be taken
        // for the new one.
        const auto withReturns = [](const Json &returns) {
            Json returned = jsonOf(R"({"data": {"id": 42, "returns": [
                {"id": 6, "return_no": "R-6", "reason": "Rung twice", "total": 120}]}})");
            for (const Json &taken : returns)
                returned["data"]["returns"].push_back(taken);
            return FakeReply::json(200, returned);
        };
        // Two damaged pizzas, as sent; another till's cola, for the same reason.
        const Json ours = jsonOf(R"({"id": 8, "return_no": "R-8", "reason": "Rung twice", "total": 850,
            "items": [{"order_item_id": 502, "name": "Margherita", "quantity": 2, "condition_label": "Damaged"}]})");
        const Json theirs = jsonOf(R"({"id": 9, "return_no": "R-9", "reason": "Rung twice", "total": 120,
            "items": [{"order_item_id": 501, "name": "Cola", "quantity": 1, "condition_label": "Good"}]})");
        // A new return with another reason and no items. It is listed after ours in the first
        // rows, so simply taking the latest return would pick the wrong one.
        const Json cold = jsonOf(R"({"id": 7, "return_no": "R-7", "reason": "Cold", "total": 300})");
        // Copies our return with one field replaced, so each row below differs from a match in a
        // single respect. It holds `ours` by reference, which is fine only while it is used inside
        // this function.
        const auto oursWith = [&ours](const char *key, const Json &value) {
            Json changed = ours;
            changed[key] = value;
            return changed;
        };
        const QString ourSentence = u"Taken back (R-8). Give Rs 850.00 back in cash."_s;
        QTest::newRow("no answer, taken")
            << FakeReply::dropped() << withReturns(Json::array({ours, cold})) << ourSentence;
        // A 502 does not tell whether the return was recorded, so it is treated like a lost answer
        // and not like a refusal.
        QTest::newRow("a server failure, taken")
            << FakeReply::json(502) << withReturns(Json::array({ours, cold})) << ourSentence;
        // The other till's return comes first here, so taking the first new return would be wrong
        // as well. Each candidate has to be compared with what was sent.
        QTest::newRow("no answer, taken after another till's")
            << FakeReply::dropped() << withReturns(Json::array({theirs, ours})) << ourSentence;
        // Without ids the items are matched by what else they carry, here the name. The quantity
        // 2.0 has to equal the 2 that was sent.
        QTest::newRow("no answer, taken, its items named without ids")
            << FakeReply::dropped() << withReturns(Json::array({oursWith("items", jsonOf(R"([
                {"name": "Margherita", "quantity": 2.0, "condition_label": "Damaged"}])"))}))
            << ourSentence;
        // "2.000" must count as the number 2. Comparing the raw values would miss our own return
        // and leave the cashier without the amount to give back.
        QTest::newRow("no answer, taken, its quantity as text")
            << FakeReply::dropped()
            << withReturns(Json::array({oursWith("items", jsonOf(R"([{"order_item_id": 502,
                "name": "Margherita", "quantity": "2.000", "condition_label": "Damaged"}])"))}))
            << ourSentence;
        // Only return 6 is on the order and it was there before, so there is no new return and the
        // sentence can say that nothing was taken.
        QTest::newRow("no answer, not taken")
            << FakeReply::dropped() << withReturns(Json::array()) << order_returns::notTakenBackSentence;
        QTest::newRow("no answer, another till's return for the same reason")
            << FakeReply::dropped() << withReturns(Json::array({theirs}))
            << order_returns::otherReturnSentence;
        // Item and reason fit but the quantity is 1 instead of 2, so this cannot be claimed as the
        // return that was sent.
        QTest::newRow("no answer, one pizza of the two")
            << FakeReply::dropped() << withReturns(Json::array({oursWith("items", jsonOf(R"([
                {"order_item_id": 502, "name": "Margherita", "quantity": 1, "condition_label": "Damaged"}])"))}))
            << order_returns::otherReturnSentence;
        // Containing what was sent is not enough: one item more makes it a different return. The
        // lists have to agree in both directions.
        QTest::newRow("no answer, the pizzas and a cola")
            << FakeReply::dropped() << withReturns(Json::array({oursWith("items", jsonOf(R"([
                {"order_item_id": 502, "name": "Margherita", "quantity": 2, "condition_label": "Damaged"},
                {"order_item_id": 501, "name": "Cola", "quantity": 1, "condition_label": "Good"}])"))}))
            << order_returns::otherReturnSentence;
        // A return that shows no items cannot be confirmed as ours, even though its reason and
        // total are the same.
        QTest::newRow("no answer, a return without its items")
            << FakeReply::dropped() << withReturns(Json::array({oursWith("items", Json::array())}))
            << order_returns::otherReturnSentence;
        QTest::newRow("no answer, the same items for another reason")
            << FakeReply::dropped() << withReturns(Json::array({oursWith("reason", "Cold")}))
            << order_returns::otherReturnSentence;
        QTest::newRow("no answer, no read")
            << FakeReply::dropped() << FakeReply::dropped() << order_returns::unknownReturnSentence;
        // Status 200 alone proves nothing. A Wi-Fi login page answers with HTML, so both the
        // return and the read-back count as not answered by the service.
        QTest::newRow("a portal's page, a portal's page")
            << FakeReply::raw(200, "<html>Wi-Fi</html>", "text/html")
            << FakeReply::raw(200, "<html>Wi-Fi</html>", "text/html") << order_returns::unknownReturnSentence;
    }
    void aReturnWithoutAnAnswerIsReadBack() {
        QFETCH(FakeReply, posted);
        QFETCH(FakeReply, reread);
        QFETCH(QString, sentence);
        // Return 6 was made before the page opened.
        Json sale = OrderActionsTill::sale();
        // Putting return 6 on the page's order gives the action its list of returns known
        // beforehand. Without it, return 6 would look new in every read-back.
        sale["returns"] = jsonOf(R"([{"id": 6, "return_no": "R-6", "reason": "Rung twice", "total": 120}])");
        OrderActionsTill t({1366, 768}, sale);
        t.till.service.on("POST", u"orders/42/till-returns"_s).handle([posted](const ReceivedRequest &) {
            return posted;
        });
        t.till.service.on("GET", u"orders/42"_s).handle([reread](const ReceivedRequest &) { return reread; });
        auto watch = actionRun(t, u"return"_s);
        QTRY_VERIFY_WITH_TIMEOUT(watch->isDone(), kPatience);
        // The return must not be sent a second time while its outcome is open, since that could
        // take the items back twice. It is only looked up, and only once.
        QCOMPARE(t.till.service.count("POST", u"orders/42/till-returns"_s), 1);
        QCOMPARE(t.till.service.count("GET", u"orders/42"_s), 1);
        QCOMPARE(t.state->message(), std::optional(sentence));
        QVERIFY(!t.state->busy());
    }

    void nothingLeftToTakeBack() {
        OrderActionsTill t;
        // Three ways of having nothing to offer: a zero, a quantity given as text, which is not
        // accepted as a number here, and an entry that is no object. None of them may open the
        // dialog or break the reading of the list.
        t.till.service.on("GET", u"orders/42/till-returnable"_s)
            .reply(200, jsonOf(R"({"data": {"lines": [{"order_item_id": 1, "returnable": 0},
                                     {"order_item_id": 2, "returnable": "3"}, "odd"]}})"));
        TaskWatch<> watch(returnOrderItems(t.shown(), t.page()));
        QTRY_VERIFY_WITH_TIMEOUT(watch.isDone(), kPatience);
        QCOMPARE(t.state->message(), std::optional(order_returns::allReturnedSentence));
        QVERIFY(!t.window.find(u"return-dialog"_s));
        QVERIFY(!t.state->busy());
    }

    // "Keep it" and a tap outside leave everything as it was.
    void aDismissedDialogChangesNothing_data() {
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("tapOutside");
        QTest::newRow("return, keep it") << u"return"_s << false;
        QTest::newRow("return, tap outside") << u"return"_s << true;
        QTest::newRow("change, keep it") << u"change"_s << false;
        QTest::newRow("change, tap outside") << u"change"_s << true;
    }
    void aDismissedDialogChangesNothing() {
        QFETCH(QString, action);
        QFETCH(bool, tapOutside);
        OrderActionsTill t;
        t.till.service.on("GET", u"orders/42/till-returnable"_s).reply(200, actionReturnable);
        const bool isReturn = action == u"return";
        // Started directly and not through `actionRun`, because that helper would confirm the
        // dialog.
        TaskWatch<> watch(isReturn ? returnOrderItems(t.shown(), t.page())
                                   : changeOrderPaymentMethod(t.shown(), t.page()));
        const QString confirm = isReturn ? u"confirm-return"_s : u"confirm-payment-method"_s;
        QTRY_VERIFY_WITH_TIMEOUT(t.window.findVisible(confirm), kPatience);
        // The point (5, 5) lies in the window's corner, clear of the dialog.
        if (tapOutside)
            QTest::mouseClick(&t.window.view(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
        else
            QVERIFY(t.window.click(isReturn ? u"return-keep"_s : u"payment-method-keep"_s));
        // The task may end before the dialog has left the screen, so its disappearance gets a wait
        // of its own.
        QTRY_VERIFY_WITH_TIMEOUT(watch.isDone(), kPatience);
        QTRY_VERIFY(!t.window.findVisible(confirm));
        QCOMPARE(t.till.service.count("POST", actionPostPath(action)), 0);
        QVERIFY(!t.state->busy());
        QVERIFY(!t.state->message());
    }

    // The internet sentence only for kind offline; any other failure shows its own message.
    void failureSentences_data() {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<FakeReply>("reply");
        QTest::addColumn<QString>("sentence");
        // A 422 without an error on the approval token is a plain refusal: its message is shown
        // and no manager is asked.
        const FakeReply refused = FakeReply::json(422, {{"message", "This sale is closed for changes."}});
        const QString closed = u"This sale is closed for changes."_s;
        QTest::newRow("returnable read, offline")
            << u"read"_s << QByteArray("GET") << u"orders/42/till-returnable"_s << FakeReply::dropped()
            << order_returns::needsInternetSentence;
        QTest::newRow("returnable read, refused")
            << u"read"_s << QByteArray("GET") << u"orders/42/till-returnable"_s << refused << closed;
        // No answer: the return may be on the service, which cannot be read back either.
        QTest::newRow("return, offline") << u"return"_s << QByteArray("POST") << u"orders/42/till-returns"_s
                                         << FakeReply::dropped() << order_returns::unknownReturnSentence;
        QTest::newRow("return, refused")
            << u"return"_s << QByteArray("POST") << u"orders/42/till-returns"_s << refused << closed;
        QTest::newRow("change, offline")
            << u"change"_s << QByteArray("POST") << u"orders/42/payment-method"_s << FakeReply::dropped()
            << order_payment_change::needsInternetSentence;
        QTest::newRow("change, refused")
            << u"change"_s << QByteArray("POST") << u"orders/42/payment-method"_s << refused << closed;
        // A server failure is not offline: the client's sentence for it shows.
        QTest::newRow("change, a server failure")
            << u"change"_s << QByteArray("POST") << u"orders/42/payment-method"_s << FakeReply::json(500)
            << u"The server had a problem. Try again — if it keeps happening, call support."_s;
    }
    void failureSentences() {
        QFETCH(QString, action);
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        QFETCH(FakeReply, reply);
        QFETCH(QString, sentence);
        OrderActionsTill t;
        t.till.service.on(method, path).handle([reply](const ReceivedRequest &) { return reply; });
        std::unique_ptr<TaskWatch<>> watch;
        // The read fails before there is a dialog, so `actionRun`, which waits for one and scripts
        // a good answer to this very read, cannot be used.
        if (action == u"read")
            watch = std::make_unique<TaskWatch<>>(returnOrderItems(t.shown(), t.page()));
        else
            watch = actionRun(t, action);
        QTRY_VERIFY_WITH_TIMEOUT(watch->isDone(), kPatience);
        QVERIFY(!t.state->busy());
        QCOMPARE(t.state->message(), std::optional(sentence));
        QVERIFY(!t.window.findVisible(u"return-dialog"_s));
    }

    // The service wants a manager: the PIN is asked once, the second try carries the token last,
    // and whatever the second try ends in is said without asking again.
    void aManagerIsAskedOnce_data() {
        QTest::addColumn<QString>("action");
        // Says how the manager's part goes in each row; `posts` is how often the action itself is
        // then sent.
        QTest::addColumn<QString>("manager"); // cancels, no token, token, refused again
        QTest::addColumn<int>("posts");
        QTest::addColumn<std::optional<QString>>("sentence");
        const QString needsManager = u"A manager must approve this."_s;
        // The same four outcomes for both actions. `addRow` formats the row's name, which has to
        // differ between the two actions.
        for (const QString &action : {u"return"_s, u"change"_s}) {
            const bool isReturn = action == u"return";
            const QString offline =
                isReturn ? order_returns::needsInternetSentence : order_payment_change::needsInternetSentence;
            const QString done = isReturn ? u"Taken back (R-9). Give Rs 850.00 back in cash."_s
                                          : u"Changed. The sale now comes to Rs 860.00."_s;
            // No message at all: cancelling was the cashier's own choice, so there is nothing to
            // report.
            QTest::addRow("%s, cancelled", qPrintable(action))
                << action << u"cancels"_s << 1 << std::optional<QString>();
            // The PIN is accepted but yields no token. The service would refuse a second try
            // without one, so only the first request is sent and the internet sentence follows.
            QTest::addRow("%s, approved on the till", qPrintable(action))
                << action << u"no token"_s << 1 << std::optional(offline);
            QTest::addRow("%s, approved", qPrintable(action))
                << action << u"token"_s << 2 << std::optional(done);
            // The second refusal again names the approval token, yet it must end in the service's
            // message and not in another PIN dialog.
            QTest::addRow("%s, refused again", qPrintable(action))
                << action << u"refused again"_s << 2 << std::optional(needsManager);
        }
    }
    void aManagerIsAskedOnce() {
        QFETCH(QString, action);
        QFETCH(QString, manager);
        QFETCH(int, posts);
        QFETCH(std::optional<QString>, sentence);
        OrderActionsTill t;
        const bool again = manager == u"refused again";
        // What the service records for the approved action: a return with its number and total, or
        // the order with its new total. The totals 850 and 860 reappear in the expected sentences.
        const Json recorded = action == u"return" ? Json{{"return_no", "R-9"}, {"total", 850}}
                                                  : Json{{"id", 42}, {"total", 860}};
        // The answer depends on the request: success once the token is in the body, otherwise a
        // 422 with an error on `approval_token`, which is what makes the till ask for a manager.
        // In the "refused again" rows even a token does not help.
        t.till.service.on("POST", actionPostPath(action))
            .handle([again, recorded](const ReceivedRequest &request) {
                if (!again && request.json.contains("approval_token"))
                    return FakeReply::json(200, {{"data", recorded}});
                return FakeReply::json(422, {{"message", "A manager must approve this."},
                                             {"errors", {{"approval_token", {"Required."}}}}});
            });
        t.till.service.on("GET", u"orders/42"_s).reply(200, {{"data", {{"id", 42}}}});
        // Has to be set before the action runs, because typing the PIN sends the approval request.
        // An empty string stands for an approval without a token.
        t.managerApproves(manager == u"no token" ? "" : "ap-1");
        auto watch = actionRun(t, action);

        if (manager == u"cancels") {
            QTRY_VERIFY_WITH_TIMEOUT(t.pinShown(), kPatience);
            // The page is usable while the manager is asked.
            QVERIFY(!t.state->busy());
            QCOMPARE(t.window.find(u"manager-pin-reason"_s)->property("text").toString(),
                     action == u"return" ? u"Taking items back off this sale."_s
                                         : u"Changing how this sale was paid."_s);
            QVERIFY(t.window.click(u"manager-pin-cancel"_s));
        } else {
            QVERIFY(t.typePin());
        }
        QTRY_VERIFY_WITH_TIMEOUT(watch->isDone(), kPatience);
        // After a second refusal too, no PIN dialog may be left open.
        QVERIFY(!t.pinShown());
        const auto sent = t.till.service.requestsTo("POST", actionPostPath(action));
        QCOMPARE(sent.size(), posts);
        // Cancelling asks for no approval, and every other row asks exactly once, also when the
        // second try is refused.
        QCOMPARE(t.till.service.count("POST", u"approvals"_s), manager == u"cancels" ? 0 : 1);
        if (manager != u"cancels") {
            const Json asked = t.till.service.requestsTo("POST", u"approvals"_s)[0].json;
            // The approval is asked for under the service's own names, which differ from this
            // test's: "refund" for a return, "payment_method" for a change.
            COMPARE_JSON(asked["action"], Json(action == u"return" ? "refund" : "payment_method"));
            COMPARE_JSON(asked["branch_id"], Json(3));
        }
        QVERIFY(!sent[0].json.contains("approval_token"));
        if (posts == 2) {
            // The same request again, with the token last.
            Json expected = sent[0].json;
            // Json keeps keys in the order they were added, so the new key lands at the end of the
            // copied request.
            expected["approval_token"] = "ap-1";
            COMPARE_JSON(sent[1].json, expected);
        }
        QCOMPARE(t.state->message(), sentence);
        QVERIFY(!t.state->busy());
    }

    // An answer that arrives after the page closed is dropped: nothing changes, no dialog opens.
    void anAnswerAfterThePageClosedIsDropped_data() {
        QTest::addColumn<QString>("action");
        QTest::newRow("returnable read") << u"read"_s;
        QTest::newRow("return wanting a manager") << u"return"_s;
        QTest::newRow("change wanting a manager") << u"change"_s;
        QTest::newRow("send") << u"send"_s;
    }
    void anAnswerAfterThePageClosedIsDropped() {
        QFETCH(QString, action);
        OrderActionsTill t;
        // The gate holds the answer back until it is opened. It is shared because the copies of
        // the reply inside the handler must wait on the same gate as the test.
        auto gate = std::make_shared<FakeGate>();
        const FakeReply wantsManager = [&] {
            FakeReply reply = FakeReply::json(422, {{"message", "A manager must approve this."},
                                                    {"errors", {{"approval_token", {"Required."}}}}});
            reply.gate = gate;
            return reply;
        }();
        std::unique_ptr<TaskWatch<>> watch;
        QString path;
        if (action == u"read") {
            path = u"orders/42/till-returnable"_s;
            // This answer would normally open the return dialog, so a dialog seen later would mean
            // the late answer was still acted on.
            t.till.service.on("GET", path).reply(200, actionReturnable).waitFor(gate);
            watch = std::make_unique<TaskWatch<>>(returnOrderItems(t.shown(), t.page()));
        } else if (action == u"send") {
            path = u"orders/42/fiscal/send"_s;
            t.till.service.on("POST", path).reply(200, {{"data", {{"id", 42}}}}).waitFor(gate);
            watch = std::make_unique<TaskWatch<>>(sendOrderToAuthority(t.shown()));
        } else {
            path = actionPostPath(action);
            t.till.service.on("POST", path).handle([wantsManager](const ReceivedRequest &) {
                return wantsManager;
            });
            // The dialog is answered while the page is still open. What stays pending is the POST,
            // whose refusal would normally bring up the PIN.
            watch = actionRun(t, action);
        }
        // The request must have reached the service before the page closes; otherwise the test
        // would close a page that is not waiting for anything.
        QTRY_VERIFY_WITH_TIMEOUT(t.till.service.count(action == u"read" ? "GET" : "POST", path) == 1,
                                 kPatience);
        QVERIFY(t.state->busy());
        // The order matters: closing first and opening the gate second makes sure that the answer
        // arrives at a closed page.
        t.close();
        gate->open();
        QTRY_VERIFY_WITH_TIMEOUT(watch->isDone(), kPatience);
        // The action still has to run to its end and finish normally, not hang or fail because its
        // page is gone.
        QVERIFY(watch->succeeded());
        QVERIFY(!t.window.findVisible(u"confirm-return"_s));
        QVERIFY(!t.pinShown());
        QCOMPARE(t.till.service.count("POST", u"approvals"_s), 0);
        QML_VERIFY_CLEAN(t.window);
    }

    // The change offers the bundle's accounts; an answer without the order reads it again for the
    // new total, and says "Changed." alone only when that read fails too.
    void aChangeOfPaymentMethod_data() {
        QTest::addColumn<Json>("answer");
        QTest::addColumn<FakeReply>("reread");
        QTest::addColumn<QString>("sentence");
        QTest::addColumn<int>("rereads");
        // 874.5 has one decimal and must be shown as Rs 874.50.
        const Json after = {{"data", {{"id", 42}, {"total", 874.5}}}};
        // The read is set to fail and must not happen at all: the total is already in the answer,
        // so the expected number of re-reads is 0.
        QTest::newRow("the order in the answer")
            << Json{{"data", {{"total", 874.5}, {"payments", Json::array()}}}} << FakeReply::json(500)
            << u"Changed. The sale now comes to Rs 874.50."_s << 0;
        QTest::newRow("no order in the answer, read again")
            << Json{{"message", "Done."}} << FakeReply::json(200, after)
            << u"Changed. The sale now comes to Rs 874.50."_s << 1;
        QTest::newRow("no order in the answer, the read fails")
            << Json::object() << FakeReply::json(500) << order_payment_change::changedSentence << 1;
    }
    void aChangeOfPaymentMethod() {
        QFETCH(Json, answer);
        QFETCH(FakeReply, reread);
        QFETCH(QString, sentence);
        QFETCH(int, rereads);
        OrderActionsTill t;
        // A bundle with one card machine and one wallet; the sale was paid by card.
        Json data = t.till.registry->read(bundleProvider).value()->data;
        data["payment_accounts"] = jsonOf(R"([
            {"id": 5, "name": "Front card machine", "method": "card"},
            {"id": 9, "name": "Wallet", "method": "wallet"}])");
        t.till.service.on("GET", u"pos/offline-bundle"_s).reply(200, {{"data", data}});
        BundleHolder &bundle = t.till.registry->read(bundleProvider);
        bundle.refresh();
        // The till held a bundle before the refresh, so having one proves nothing. The wait is for
        // the new accounts, which must be there before the dialog builds its options.
        QTRY_VERIFY_WITH_TIMEOUT(bundle.value() && bundle.value()->data.contains("payment_accounts"),
                                 kPatience);
        t.till.service.on("POST", u"orders/42/payment-method"_s).reply(200, answer);
        t.till.service.on("GET", u"orders/42"_s).handle([reread](const ReceivedRequest &) { return reread; });

        TaskWatch<> watch(changeOrderPaymentMethod(t.shown(), t.page()));
        QTRY_VERIFY_WITH_TIMEOUT(t.window.findVisible(u"confirm-payment-method"_s), kPatience);
        QVERIFY(!t.state->busy());
        // Cash is offered without having an account in the bundle. The card machine is missing
        // because card is how the sale was paid, which leaves two options and no index 2.
        QCOMPARE(t.window.find(u"payment-method-0"_s)->property("text").toString(), u"Cash"_s);
        QCOMPARE(t.window.find(u"payment-method-1"_s)->property("text").toString(), u"Wallet"_s);
        QVERIFY(!t.window.find(u"payment-method-2"_s));
        QVERIFY(actionPickFirstMethod(t, u"payment-method-1"_s));
        QTRY_VERIFY_WITH_TIMEOUT(watch.isDone(), kPatience);

        const auto sent = t.till.service.requestsTo("POST", u"orders/42/payment-method"_s);
        QCOMPARE(sent.size(), 1);
        // The account id goes along with the method: 9 is the wallet's id in the bundle set up
        // above. The text comparison also fixes the order of the keys.
        QCOMPARE(QString::fromUtf8(sent[0].body),
                 uR"({"method":"wallet","payment_account_id":9,"reason":"Paid cash after all"})"_s);
        QCOMPARE(t.till.service.count("GET", u"orders/42"_s), rereads);
        QCOMPARE(t.state->message(), std::optional(sentence));
        QVERIFY(!t.state->busy());
    }
};

// Provides the program's main function, which runs the slots above. The moc file has to be
// included after the class because the Q_OBJECT class is declared in this source file and not in a
// header.
QTEST_MAIN(TestOrderActions)
#include "tst_order_actions.moc"
