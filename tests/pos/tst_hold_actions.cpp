/*
 * Checks what the cashier is told after an order is held, a delivery is placed or a round is sent,
 * and whether the cart is cleared. The notice texts are first tested straight from HeldOrder
 * values. The other tests run hold and sendRound against a till with a fake service and read both
 * the notice and the requests received. When the service refuses a round for want of a manager's
 * approval, sendRound asks through a callback and posts a second time if that gives it a token.
 */
#include "features/holds/hold_actions.h"
#include "pos/hold_till.h"

#include <QTest>

using namespace Qt::StringLiterals;
using Json = nlohmann::ordered_json;

// QTest keeps the values of a data row by their meta type, which these macros declare. They have
// to stand at global scope, outside the namespace below.
Q_DECLARE_METATYPE(HeldOrder)
Q_DECLARE_METATYPE(HoldNotice)

namespace {

// Order id 55 has to match the orders/55/lines path that the fake service answers. The line is
// built from the till's own menu.
Cart roundCart(HoldTill &till) {
    Cart cart;
    cart.orderType = u"dine_in"_s;
    cart.orderId = 55;
    cart.lines = {holdLine(*till.registry->read(menuProvider).value(), 0, 1)};
    return cart;
}

// The service wants a manager before lines come off, until it gets a token.
void wantRemoveApproval(HoldTill &till) {
    // Looks just at whether the token is present; its value is checked by the test. The refusal
    // names remove_approval_token under "errors", and that key is what leads to a manager being
    // asked.
    till.service.on("POST", u"orders/55/lines"_s).handle([](const ReceivedRequest &request) {
        if (request.json.contains("remove_approval_token"))
            return FakeReply::json(200, {{"data", {{"id", 55}, {"order_no", "A-55"}}}});
        return FakeReply::json(422, {{"message", "A manager must approve taking items off."},
                                     {"errors", {{"remove_approval_token", {"Required."}}}}});
    });
}

// Answers like the PIN dialog and counts how often it was opened.
struct ManagerAtHand {
    // An empty approval plays a cancelled dialog. The callback keeps a pointer to this struct, so
    // the struct must outlive the task that calls it.
    std::optional<Approval> approval;
    int asked = 0;
    AskRemoveApproval ask() {
        return [this]() -> QCoro::Task<std::optional<Approval>> {
            ++asked;
            co_return approval;
        };
    }
};

} // namespace

class TestHoldActions : public QObject {
    Q_OBJECT

private slots:
    void notices_data() {
        QTest::addColumn<QString>("action");
        QTest::addColumn<HeldOrder>("held");
        QTest::addColumn<HoldNotice>("notice");
        // Has both an order number and a printer note, so the rows using it show that the note
        // wins over the success text.
        const HeldOrder printerTrouble{.orderNo = u"A-1"_s, .printerNote = u"Kitchen is offline."_s};
        QTest::newRow("hold, printer trouble")
            << u"hold"_s << printerTrouble << HoldNotice{u"Kitchen is offline."_s, NoticeTone::warning, true};
        // A localRef without an orderNo means the order exists on this till alone, hence the
        // parked wording. In every row of this table the cart is cleared, since the order was
        // either accepted or kept here.
        QTest::newRow("hold, parked")
            << u"hold"_s << HeldOrder{.localRef = u"FRON-240305-0001"_s}
            << HoldNotice{u"Table parked on this till (FRON-240305-0001). It goes up to the "
                          u"other tills when the internet is back."_s,
                          NoticeTone::info, true};
        QTest::newRow("hold, on the service")
            << u"hold"_s << HeldOrder{.orderNo = u"A-1"_s}
            << HoldNotice{u"Order placed. The kitchen has it."_s, NoticeTone::success, true};
        QTest::newRow("delivery, printer trouble")
            << u"delivery"_s << printerTrouble
            << HoldNotice{u"Kitchen is offline."_s, NoticeTone::warning, true};
        QTest::newRow("delivery, saved here")
            << u"delivery"_s << HeldOrder{.localRef = u"FRON-240305-0002"_s}
            << HoldNotice{
                   u"Delivery saved on this till (FRON-240305-0002). It goes to the dispatch board when the "
                   u"internet is back."_s,
                   NoticeTone::info, true};
        QTest::newRow("delivery, numbered")
            << u"delivery"_s << HeldOrder{.orderNo = u"A-9"_s}
            << HoldNotice{u"Delivery placed (A-9). It is on the dispatch board — the "
                          u"money is taken when it is marked delivered."_s,
                          NoticeTone::success, true};
        // With neither a number nor a local reference the delivery still counts as placed; the
        // text just leaves the brackets out.
        QTest::newRow("delivery, no number")
            << u"delivery"_s << HeldOrder{}
            << HoldNotice{u"Delivery placed. It is on the dispatch board — the money "
                          u"is taken when it is marked delivered."_s,
                          NoticeTone::success, true};
        QTest::newRow("round sent") << u"round"_s << HeldOrder{.orderNo = u"A-1"_s}
                                    << HoldNotice{u"Sent to the kitchen. The table stays open."_s,
                                                  NoticeTone::success, true};
        // The queued note travels in printerNote, so it takes the place of the "Sent to the
        // kitchen" text although there is an order number.
        QTest::newRow("round queued here")
            << u"round"_s << HeldOrder{.orderNo = u"A-1"_s, .printerNote = HoldService::roundQueuedNote}
            << HoldNotice{HoldService::roundQueuedNote, NoticeTone::warning, true};
    }
    void notices() {
        QFETCH(QString, action);
        QFETCH(HeldOrder, held);
        QFETCH(HoldNotice, notice);
        // Any action other than "hold" or "delivery" goes to roundNotice, so a misspelt action in
        // a new row would be tested as a round.
        const HoldNotice got = action == u"hold"       ? HoldActions::heldNotice(held)
                               : action == u"delivery" ? HoldActions::deliveryNotice(held)
                                                       : HoldActions::roundNotice(held);
        QCOMPARE(got.text, notice.text);
        QCOMPARE(int(got.tone), int(notice.tone));
        QCOMPARE(got.clearsCart, notice.clearsCart);
    }

    void aRefusalIsShownAndTheCartStays() {
        HoldTill till;
        till.service.on("POST", u"orders"_s).reply(403, {{"message", "You may not hold orders."}});
        Cart cart = roundCart(till);
        // Without an order id the cart is a new order, so hold posts to orders, the path stubbed
        // above. The service's message is shown as it came, and the last field, false, keeps the
        // cart.
        cart.orderId.reset();
        const HoldNotice notice = awaitTask(HoldActions::hold(till.holds, cart));
        QCOMPARE(notice, (HoldNotice{u"You may not hold orders."_s, NoticeTone::danger, false}));
    }

    // The manager is asked once; what the second try ends in is said without asking again.
    void managerApprovalForTakingLinesOff_data() {
        QTest::addColumn<std::optional<Approval>>("approval");
        QTest::addColumn<bool>("secondTryFails");
        QTest::addColumn<std::optional<HoldNotice>>("notice");
        QTest::addColumn<int>("posts");
        // Cancelling gives no notice at all, and the one post is the refused first try.
        QTest::newRow("cancelled") << std::optional<Approval>() << false << std::optional<HoldNotice>() << 1;
        // An approval granted on the till has no token to send, so there is no second post. The
        // cashier gets a warning and keeps the cart.
        QTest::newRow("granted on the till")
            << std::optional(
                   Approval{.approverName = u"Mo"_s, .token = {}, .approverId = 4, .grantedOnTill = true})
            << false
            << std::optional(HoldNotice{HoldActions::removeNeedsInternetText, NoticeTone::warning, false})
            << 1;
        QTest::newRow("granted with a token")
            << std::optional(Approval{.approverName = u"Mo"_s, .token = u"tok-1"_s, .approverId = 4}) << false
            << std::optional(HoldNotice{HoldActions::roundSentText, NoticeTone::success, true}) << 2;
        // The second refusal is the same one that opened the dialog the first time, but now its
        // message is shown and the manager is not asked again.
        QTest::newRow("second try refused")
            << std::optional(Approval{.approverName = u"Mo"_s, .token = u"tok-1"_s, .approverId = 4}) << true
            << std::optional(
                   HoldNotice{u"A manager must approve taking items off."_s, NoticeTone::danger, false})
            << 2;
    }
    void managerApprovalForTakingLinesOff() {
        QFETCH(std::optional<Approval>, approval);
        QFETCH(bool, secondTryFails);
        QFETCH(std::optional<HoldNotice>, notice);
        QFETCH(int, posts);
        HoldTill till;
        // The fixed reply refuses every post, with or without a token; the handler in the other
        // branch gives way once a token is sent.
        if (secondTryFails)
            till.service.on("POST", u"orders/55/lines"_s)
                .reply(422, {{"message", "A manager must approve taking items off."},
                             {"errors", {{"remove_approval_token", {"Required."}}}}});
        else
            wantRemoveApproval(till);
        ManagerAtHand manager{.approval = approval};
        const std::optional<HoldNotice> got =
            awaitTask(HoldActions::sendRound(till.holds, roundCart(till), manager.ask()));
        QCOMPARE(got, notice);
        QCOMPARE(manager.asked, 1);
        const auto sent = till.service.requestsTo("POST", u"orders/55/lines"_s);
        QCOMPARE(sent.size(), posts);
        // The first try must go out without a token, because approval is asked for after the
        // service refuses and not before.
        QVERIFY(!sent[0].json.contains("remove_approval_token"));
        // Rows with one post have no second request, so its token is looked at just when two are
        // expected.
        if (posts == 2) COMPARE_JSON(sent[1].json["remove_approval_token"], Json("tok-1"));
    }

    void otherRefusalsAskNoManager() {
        HoldTill till;
        // Same 422 status as a missing approval, but the error is filed under "items", so the
        // status alone must not open the manager's dialog.
        till.service.on("POST", u"orders/55/lines"_s)
            .reply(422, {{"message", "The order is closed."}, {"errors", {{"items", {"Closed."}}}}});
        ManagerAtHand manager;
        const auto got = awaitTask(HoldActions::sendRound(till.holds, roundCart(till), manager.ask()));
        QCOMPARE(got, (HoldNotice{u"The order is closed."_s, NoticeTone::danger, false}));
        QCOMPARE(manager.asked, 0);
    }
};

QTEST_MAIN(TestHoldActions)
#include "tst_hold_actions.moc"
