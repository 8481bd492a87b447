#include "support/metatypes.h"
// The till's main action: what its controls say and may do for each kind of cart, what a hold, a
// delivery and a round end in on the fake service, the busy guard, the shortcut intents, the
// missing table, the pay sheet's opener and the manager asked once for a round that takes lines off.

#include "core/app_state.h"
#include "domain/cart_controller.h"
#include "features/auth/discount_approval.h"
#include "features/auth/manager_pin_dialog_controller.h"
#include "features/cart/primary_action_controller.h"
#include "features/menu_browser/till_intents.h"
#include "features/pay_sheet/pay_sheet_opener.h"
#include "pos/hold_till.h"
#include "screen_kit/notices/notice_messenger.h"
#include "support/json_of.h"
#include "support/patience.h"
#include "support/qml_harness.h"

#include <QRegularExpression>
#include <QTest>

#include <qcoro/qcorosignal.h>

using namespace Qt::StringLiterals;
using Json = nlohmann::ordered_json;

namespace {

// A held dine-in order 55 of the service: the kitchen has one pizza, and a cola waits to be sent.
const Json primaryHeldTable = jsonOf(R"({
  "id": 55, "type": "dine_in", "table_number": "4", "order_no": "A-55", "lines_version": "3",
  "takes_rounds": true, "items": [{"product_variant_id": 100, "quantity": 1}]})");

// The till of the hold tests, with a window for the manager PIN dialog and the main action's
// controller on its registry.
struct PrimaryTill {
    HoldTill till;
    QmlHarness window{QSize(1366, 768)};
    std::unique_ptr<PrimaryActionController> action;

    explicit PrimaryTill(Json settings = Json{{"kitchen.enabled", true}}) : till(std::move(settings)) {
        till.openDrawer(u"drawer-1"_s);
        if (!window.loadSource("import QtQuick\nRectangle { color: \"#e8ecef\" }\n"))
            qFatal("the window did not load");
        action = std::make_unique<PrimaryActionController>();
        action->setContext(window.root());
    }

    CartController &cart() { return till.registry->read(cartProvider); }
    std::shared_ptr<const Menu> menu() { return till.registry->read(menuProvider).value(); }
    NoticeMessenger &notices() { return till.registry->read(noticeMessengerProvider); }
    void press(TillIntent intent) { till.registry->read(tillIntentsProvider).send(intent); }

    void add(std::size_t product, std::int64_t quantity = 1) {
        const auto shared = std::shared_ptr<const Product>(menu(), &menu()->products.at(product));
        cart().add(shared, shared->variants.at(0), {.quantity = quantity});
    }
    void recallHeldTable(bool takesRounds = true) {
        Json order = primaryHeldTable;
        order["takes_rounds"] = takesRounds;
        cart().loadHeld(order, menu());
        add(1);
    }
    // The opener of the pay sheet: counts the sheets opened and what they were given.
    int sheets = 0;
    std::optional<QString> sheetCashier;
    bool sheetHadMenu = false;
    void fakePaySheet() {
        till.registry->set(paySheetOpenerProvider,
                           PaySheetOpener([this](QQuickItem *, std::shared_ptr<const Menu> menu,
                                                 std::optional<QString> cashier) -> QCoro::Task<void> {
                               ++sheets;
                               sheetHadMenu = menu != nullptr;
                               sheetCashier = std::move(cashier);
                               co_return;
                           }));
    }
    // A pay sheet that stays open until `closeSheet()`.
    std::shared_ptr<FakeGate> sheetOpen = std::make_shared<FakeGate>();
    void fakeOpenPaySheet() {
        till.registry->set(paySheetOpenerProvider,
                           PaySheetOpener([this](QQuickItem *, std::shared_ptr<const Menu>,
                                                 std::optional<QString>) -> QCoro::Task<void> {
                               ++sheets;
                               const std::shared_ptr<FakeGate> gate = sheetOpen;
                               co_await qCoro(gate.get(), &FakeGate::opened);
                           }));
    }
    void closeSheet() { std::exchange(sheetOpen, std::make_shared<FakeGate>())->open(); }
    qsizetype orderPosts() { return till.service.count("POST", u"orders"_s); }
};

} // namespace

class TestPrimaryAction : public QObject {
    Q_OBJECT

private slots:
    void whatTheControlsSay_data() {
        QTest::addColumn<Cart>("cart");
        QTest::addColumn<bool>("holdsFirst");
        QTest::addColumn<bool>("paysOnReturn");
        QTest::addColumn<bool>("busy");
        // main label, main key, second label, second icon, second key
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<bool>("rounds");
        QTest::addColumn<bool>("enabled");

        const CartLine line = holdLine(HoldTill::menu(), 0, 1);
        const Cart takeaway{.lines = {line}};
        const Cart dineIn{.lines = {line}, .orderType = u"dine_in"_s, .tableNumber = u"4"_s};
        const Cart delivery{.lines = {line}, .orderType = u"delivery"_s};
        Cart recalled = dineIn;
        recalled.orderId = 55;
        Cart noRounds = recalled;
        noRounds.serverTakesRounds = false;
        Cart parked = dineIn;
        parked.parkedUuid = u"0b6b1c9e-0000-4000-a000-000000000001"_s;

        const QStringList payHold{u"Pay"_s, u"F2"_s, u"Hold"_s, u"pause"_s, u"F6"_s};
        const QStringList placePayNow{u"Place order"_s, u"F6"_s, u"Pay now"_s, u"payments"_s, QString()};
        const QStringList payTable{u"Pay the table"_s, u"F2"_s, QString(), QString(), QString()};
        QTest::newRow("empty cart") << Cart{} << true << true << false << payHold << false << false;
        QTest::newRow("new takeaway") << takeaway << true << true << false << payHold << false << true;
        QTest::newRow("dine-in holds first")
            << dineIn << true << true << false << placePayNow << false << true;
        QTest::newRow("dine-in pays first") << dineIn << false << true << false << payHold << false << true;
        QTest::newRow("delivery pays on return")
            << delivery << false << true << false << placePayNow << false << true;
        QTest::newRow("delivery pays now") << delivery << true << false << false << payHold << false << true;
        QTest::newRow("recalled table") << recalled << true << true << false << payTable << true << true;
        QTest::newRow("recalled order without rounds")
            << noRounds << true << true << false << payTable << false << true;
        QTest::newRow("parked table") << parked << true << true << false << payTable << true << true;
        Cart recalledDelivery = delivery;
        recalledDelivery.orderId = 56;
        recalledDelivery.serverTakesRounds = false;
        QTest::newRow("recalled delivery")
            << recalledDelivery << true << true << false
            << QStringList{u"Pay"_s, u"F2"_s, QString(), QString(), QString()} << false << true;
        QTest::newRow("busy") << recalled << true << true << true << payTable << true << false;
    }
    void whatTheControlsSay() {
        QFETCH(Cart, cart);
        QFETCH(bool, holdsFirst);
        QFETCH(bool, paysOnReturn);
        QFETCH(bool, busy);
        QFETCH(QStringList, texts);
        QFETCH(bool, rounds);
        QFETCH(bool, enabled);
        const PrimaryActionView view = primaryActionOf(cart, holdsFirst, paysOnReturn, busy);
        QCOMPARE(
            (QStringList{view.mainLabel, view.mainKey, view.secondLabel, view.secondIcon, view.secondKey}),
            texts);
        QCOMPARE(view.takesRounds, rounds);
        QCOMPARE(view.payEnabled, enabled);
        QCOMPARE(view.placeEnabled, enabled);
        QCOMPARE(view.roundEnabled, rounds && enabled);
    }

    // A takeaway held by its button or by F6: on the service, parked here when the link is down, or
    // refused with the service's sentence and the cart kept.
    void holdTellsTheOutcome_data() {
        QTest::addColumn<FakeReply>("reply");
        QTest::addColumn<bool>("byKey");
        QTest::addColumn<QString>("starts");
        QTest::addColumn<QString>("ends");
        QTest::addColumn<int>("tone");
        QTest::addColumn<bool>("cleared");
        const FakeReply taken = FakeReply::json(201, {{"data", {{"id", 81}, {"order_no", "A-81"}}}});
        const QString placed = u"Order placed. The kitchen has it."_s;
        QTest::newRow("online") << taken << false << placed << placed << int(NoticeTone::success) << true;
        QTest::newRow("online, F6") << taken << true << placed << placed << int(NoticeTone::success) << true;
        QTest::newRow("link down") << FakeReply::dropped() << false << u"Table parked on this till (FRON-"_s
                                   << u"). It goes up to the other tills when the internet is back."_s
                                   << int(NoticeTone::info) << true;
        const QString refused = u"You may not hold orders."_s;
        QTest::newRow("refused") << FakeReply::json(403, {{"message", refused.toStdString()}}) << false
                                 << refused << refused << int(NoticeTone::danger) << false;
    }
    void holdTellsTheOutcome() {
        QFETCH(FakeReply, reply);
        QFETCH(bool, byKey);
        QFETCH(QString, starts);
        QFETCH(QString, ends);
        QFETCH(int, tone);
        QFETCH(bool, cleared);
        PrimaryTill t;
        t.till.service.on("POST", u"orders"_s).handle([reply](const ReceivedRequest &) { return reply; });
        t.add(0, 2);
        QCOMPARE(t.action->secondLabel(), u"Hold"_s);
        byKey ? t.press(TillIntent::hold) : t.action->tapSecond();
        QVERIFY(t.action->busy());
        QTRY_VERIFY_WITH_TIMEOUT(!t.action->busy(), kPatience);
        QVERIFY2(t.notices().message().startsWith(starts), qPrintable(t.notices().message()));
        QVERIFY(t.notices().message().endsWith(ends));
        QCOMPARE(int(t.notices().tone()), tone);
        QCOMPARE(t.cart().cart().isEmpty(), cleared);
        QCOMPARE(t.orderPosts(), 1);
        QVERIFY(t.action->mainEnabled() == !cleared);
    }

    // A delivery paid on return is placed as one, never held.
    void placesADeliveryPaidOnReturn() {
        PrimaryTill t;
        t.till.service.on("POST", u"orders"_s).reply(201, {{"data", {{"id", 90}, {"order_no", "A-90"}}}});
        t.cart().setOrderType(u"delivery"_s);
        t.add(0);
        QCOMPARE(t.action->mainLabel(), u"Place order"_s);
        QCOMPARE(t.action->secondLabel(), u"Pay now"_s);
        t.action->tapMain();
        QTRY_VERIFY_WITH_TIMEOUT(!t.action->busy(), kPatience);
        const Json body = t.till.service.last().json;
        QVERIFY(!body.contains("hold"));
        COMPARE_JSON(body["status"], Json("confirmed"));
        QCOMPARE(t.notices().message(), u"Delivery placed (A-90). It is on the dispatch board — the money is "
                                        u"taken when it is marked delivered."_s);
        QVERIFY(t.cart().cart().isEmpty());
        QCOMPARE(t.cart().cart().orderType, u"delivery"_s);
    }

    // While a hold is on its way nothing starts another, by tap or by key; afterwards all is live.
    void busyStartsNothingElse() {
        PrimaryTill t;
        t.fakePaySheet();
        auto gate = std::make_shared<FakeGate>();
        t.till.service.on("POST", u"orders"_s)
            .waitFor(gate)
            .reply(201, {{"data", {{"id", 81}, {"order_no", "A-81"}}}});
        t.add(0);
        t.action->tapSecond();
        QTRY_COMPARE_WITH_TIMEOUT(t.orderPosts(), 1, kPatience);
        QVERIFY(t.action->busy());
        QVERIFY(!t.action->mainEnabled());
        QVERIFY(!t.action->secondEnabled());
        t.action->tapSecond();
        t.action->tapMain();
        t.press(TillIntent::hold);
        t.press(TillIntent::pay);
        QTest::qWait(50);
        QCOMPARE(t.orderPosts(), 1);
        QCOMPARE(t.sheets, 0);
        gate->open();
        QTRY_VERIFY_WITH_TIMEOUT(!t.action->busy(), kPatience);
        QCOMPARE(t.notices().message(), u"Order placed. The kitchen has it."_s);
        QCOMPARE(t.orderPosts(), 1);
    }

    // Two main actions on one till (the compact strip's and the cart sheet's): one key press acts
    // once, and a control not on screen leaves the keys alone.
    void oneGuardPerTill() {
        PrimaryTill t;
        t.fakeOpenPaySheet();
        auto gate = std::make_shared<FakeGate>();
        t.till.service.on("POST", u"orders"_s)
            .waitFor(gate)
            .reply(201, {{"data", {{"id", 81}, {"order_no", "A-81"}}}});
        PrimaryActionController second;
        second.setContext(t.window.root());
        t.add(0);
        t.press(TillIntent::hold);
        QVERIFY(t.action->busy() && second.busy());
        QVERIFY(!second.secondEnabled());
        t.press(TillIntent::pay);
        second.tapMain();
        gate->open();
        QTRY_VERIFY_WITH_TIMEOUT(!second.busy(), kPatience);
        QCOMPARE(t.orderPosts(), 1);
        QCOMPARE(t.sheets, 0);

        t.add(0);
        t.press(TillIntent::pay);
        QCOMPARE(t.sheets, 1);
        QVERIFY(t.action->busy() && second.busy());
        t.action->tapSecond();
        second.tapMain();
        QTest::qWait(20);
        QCOMPARE(t.sheets, 1);
        QCOMPARE(t.orderPosts(), 1);
        t.closeSheet();
        QTRY_VERIFY(!second.busy());

        // Hidden, the first control's keys are the second's alone; hidden too, nothing answers.
        t.window.root()->setVisible(false);
        QQuickItem shown(t.window.root()->parentItem());
        second.setContext(&shown);
        t.press(TillIntent::pay);
        QCOMPARE(t.sheets, 2);
        t.closeSheet();
        QTRY_VERIFY(!second.busy());
        shown.setVisible(false);
        t.press(TillIntent::pay);
        t.press(TillIntent::hold);
        QTest::qWait(20);
        QCOMPARE(t.sheets, 2);
        QCOMPARE(t.orderPosts(), 1);
    }

    // A hold ends the same whether its control is still there (opening the compact cart sheet
    // drops the strip's): the cart still holding the order that went up is cleared, whatever
    // other choice was made on it meanwhile, and the notice shows. A cart with other lines by
    // then is another order and stays.
    void aHoldOutlivesItsControl_data() {
        QTest::addColumn<bool>("controlGone");
        QTest::addColumn<bool>("choiceMeanwhile");
        QTest::addColumn<bool>("lineMeanwhile");
        QTest::addColumn<bool>("cleared");
        QTest::newRow("control gone") << true << false << false << true;
        QTest::newRow("control gone, a choice made meanwhile") << true << true << false << true;
        QTest::newRow("a choice made meanwhile") << false << true << false << true;
        QTest::newRow("control gone, a line added meanwhile") << true << false << true << false;
    }
    void aHoldOutlivesItsControl() {
        QFETCH(bool, controlGone);
        QFETCH(bool, choiceMeanwhile);
        QFETCH(bool, lineMeanwhile);
        QFETCH(bool, cleared);
        PrimaryTill t;
        auto gate = std::make_shared<FakeGate>();
        t.till.service.on("POST", u"orders"_s)
            .waitFor(gate)
            .reply(201, {{"data", {{"id", 81}, {"order_no", "A-81"}}}});
        t.add(0, 2);
        t.action->tapSecond();
        QTRY_COMPARE_WITH_TIMEOUT(t.orderPosts(), 1, kPatience);
        if (controlGone) t.action.reset();
        if (choiceMeanwhile) t.cart().setTableNumber(u"9"_s);
        if (lineMeanwhile) t.add(1);
        PrimaryActionController after;
        QVERIFY(after.busy());
        after.tapSecond();
        gate->open();
        QTRY_VERIFY_WITH_TIMEOUT(!after.busy(), kPatience);
        QCOMPARE(t.notices().message(), u"Order placed. The kitchen has it."_s);
        QCOMPARE(t.cart().cart().isEmpty(), cleared);
        QCOMPARE(t.orderPosts(), 1);
    }

    // The service took the hold but this till could not keep its copy: the cashier is told the
    // service has it, and the cart is done with, so a second tap does not send it again.
    void aHoldTakenButNotNotedIsStillTaken() {
        PrimaryTill t;
        t.till.service.on("POST", u"orders"_s).reply(201, {{"data", {{"id", 81}, {"order_no", "A-81"}}}});
        awaitTask(t.till.database->execute(u"DROP TABLE server_holds"_s, {}));
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression(u"failed after the service took the order: .*"_s));
        t.add(0);
        t.action->tapSecond();
        QTRY_VERIFY_WITH_TIMEOUT(t.notices().shown(), kPatience);
        QCOMPARE(t.notices().message(), u"Order placed. The kitchen has it. "_s + HoldService::unnotedNote);
        QCOMPARE(int(t.notices().tone()), int(NoticeTone::warning));
        QVERIFY(t.cart().cart().isEmpty());
        QCOMPARE(t.orderPosts(), 1);
    }

    // A dine-in order without its table (spaces count as none) neither pays nor is placed.
    void aRequiredTableComesFirst() {
        PrimaryTill t;
        t.fakePaySheet();
        t.cart().setOrderType(u"dine_in"_s);
        t.cart().setTableNumber(u"   "_s);
        t.add(0);
        QCOMPARE(t.action->mainLabel(), u"Place order"_s);
        for (const auto &act : std::initializer_list<std::function<void()>>{
                 [&] { t.action->tapMain(); }, [&] { t.press(TillIntent::pay); },
                 [&] { t.action->tapSecond(); }, [&] { t.press(TillIntent::hold); }}) {
            t.notices().dismiss();
            act();
            QTRY_COMPARE(t.notices().message(), u"Enter the table number first."_s);
            QCOMPARE(int(t.notices().tone()), int(NoticeTone::warning));
        }
        QTest::qWait(20);
        QCOMPARE(t.orderPosts(), 0);
        QCOMPARE(t.sheets, 0);
        QVERIFY(!t.action->busy());
        QCOMPARE(t.cart().cart().lines.size(), std::size_t(1));
    }

    // F2 opens the pay sheet whatever the main control says; an empty cart answers no key; without
    // an opener nothing opens.
    void payOpensThePaySheet() {
        PrimaryTill t;
        t.till.registry->set(cashierNameProvider, std::optional<QString>(u"Amina"_s));
        t.add(0);
        // An empty opener: a tap is only logged.
        t.till.registry->set(paySheetOpenerProvider, PaySheetOpener{});
        QTest::ignoreMessage(QtWarningMsg, "no pay sheet to open: the opener is empty");
        t.action->tapMain();
        QCOMPARE(t.sheets, 0);

        t.fakePaySheet();
        t.cart().clear();
        t.press(TillIntent::pay);
        t.press(TillIntent::hold);
        t.action->tapMain();
        t.action->tapSecond();
        QCOMPARE(t.sheets, 0);

        t.cart().setOrderType(u"dine_in"_s);
        t.cart().setTableNumber(u"4"_s);
        t.add(0);
        QCOMPARE(t.action->mainLabel(), u"Place order"_s);
        t.press(TillIntent::pay);
        QTRY_COMPARE(t.sheets, 1);
        QVERIFY(t.sheetHadMenu);
        QCOMPARE(t.sheetCashier, u"Amina"_s);
        t.action->tapSecond();
        QTRY_COMPARE(t.sheets, 2);
        QTest::qWait(20);
        QCOMPARE(t.orderPosts(), 0);
        QVERIFY(!t.action->busy());
    }

    // A recalled table takes its next round with F6 or its button; one that takes no rounds
    // answers F6 with nothing.
    void roundsOfARecalledTable() {
        PrimaryTill t;
        t.till.service.on("POST", u"orders/55/lines"_s)
            .reply(200, {{"data", {{"id", 55}, {"order_no", "A-55"}}}});
        t.recallHeldTable(false);
        QCOMPARE(t.action->mainLabel(), u"Pay the table"_s);
        QVERIFY(!t.action->newOrder());
        QVERIFY(!t.action->roundEnabled());
        t.press(TillIntent::hold);
        t.action->tapSecond();
        QTest::qWait(50);
        QCOMPARE(t.till.service.count("POST", u"orders/55/lines"_s), 0);
        QCOMPARE(t.orderPosts(), 0);

        t.recallHeldTable(true);
        QVERIFY(t.action->roundEnabled());
        t.press(TillIntent::hold);
        QVERIFY(t.action->busy());
        QTRY_VERIFY_WITH_TIMEOUT(!t.action->busy(), kPatience);
        QCOMPARE(t.till.service.count("POST", u"orders/55/lines"_s), 1);
        QCOMPARE(t.notices().message(), u"Sent to the kitchen. The table stays open."_s);
        QCOMPARE(int(t.notices().tone()), int(NoticeTone::success));
        QVERIFY(t.cart().cart().isEmpty());
        QVERIFY(!t.cart().cart().orderId);
    }

    // A round carries every line of the table, so one made from an older copy would take another
    // till's change back off (and the kitchen would get a cancellation for it). Turned away, the
    // round sends nothing: the cart takes in the order as the service holds it, with the cola this
    // till had not sent yet on top, and the notice says what changed. The cashier's next send goes
    // against the order's version now.
    void aRoundFromAnOlderCopyTakesInTheChange_data() {
        QTest::addColumn<Json>("items");
        QTest::addColumn<QString>("said");
        QTest::newRow("another till added a pizza")
            << jsonOf(
                   R"([{"product_variant_id": 100, "quantity": 1}, {"product_variant_id": 100, "quantity": 1}])")
            << u"Table 4 was changed on another till: 1 × Margherita was added. Check the order and send again."_s;
        QTest::newRow("another till took the pizza off")
            << Json::array()
            << u"Table 4 was changed on another till: 1 × Margherita was taken off. Check the order and send "
               "again."_s;
    }
    void aRoundFromAnOlderCopyTakesInTheChange() {
        QFETCH(Json, items);
        QFETCH(QString, said);
        PrimaryTill t;
        Json order = primaryHeldTable;
        order["lines_version"] = "4";
        order["status"] = "held";
        order["items"] = items;
        t.till.service.on("GET", u"orders/55"_s).reply(200, {{"data", order}});
        t.till.service.on("POST", u"orders/55/lines"_s).handle([](const ReceivedRequest &request) {
            if (request.json.value("expected_lines_version", std::string()) != "4")
                return FakeReply::json(409, {{"message", "This order was changed on another till. Open it "
                                                         "again to see it."},
                                             {"code", "order_changed"}});
            return FakeReply::json(200,
                                   {{"data", {{"id", 55}, {"order_no", "A-55"}, {"lines_version", "5"}}}});
        });
        t.recallHeldTable();
        t.press(TillIntent::hold);
        QTRY_VERIFY_WITH_TIMEOUT(!t.action->busy(), kPatience);

        QCOMPARE(t.notices().message(), said);
        QCOMPARE(int(t.notices().tone()), int(NoticeTone::warning));
        QCOMPARE(t.till.service.count("POST", u"orders/55/lines"_s), 1);
        QCOMPARE(awaitTask(t.till.store().pendingRound(55)), std::nullopt);
        QCOMPARE(t.till.kitchen.connections().size(), 0);
        Json lines = Json::array();
        for (const Json &item : items)
            lines.push_back(Json{{"variant_id", item["product_variant_id"]}, {"quantity", item["quantity"]}});
        lines.push_back(Json{{"variant_id", 200}, {"quantity", 1}});
        COMPARE_JSON(t.cart().cart().toPayload(3)["items"], lines);
        QCOMPARE(t.cart().cart().linesVersion, u"4"_s);

        t.press(TillIntent::hold);
        QTRY_VERIFY_WITH_TIMEOUT(!t.action->busy(), kPatience);
        QCOMPARE(t.notices().message(), u"Sent to the kitchen. The table stays open."_s);
        const Json again = t.till.service.requestsTo("POST", u"orders/55/lines"_s).last().json;
        COMPARE_JSON(again.value("expected_lines_version", Json()), "4");
        COMPARE_JSON(again["items"], lines);
        QVERIFY(t.cart().cart().isEmpty());
    }

    // The service wants a manager before lines come off: the PIN is asked once, the controls are
    // live while it is asked, and an approval sends the round again with its token.
    void aRoundThatNeedsAManager_data() {
        QTest::addColumn<bool>("approve");
        QTest::newRow("approved") << true;
        QTest::newRow("cancelled") << false;
    }
    void aRoundThatNeedsAManager() {
        QFETCH(bool, approve);
        PrimaryTill t;
        t.till.service.on("POST", u"orders/55/lines"_s).handle([](const ReceivedRequest &request) {
            if (request.json.contains("remove_approval_token"))
                return FakeReply::json(200, {{"data", {{"id", 55}, {"order_no", "A-55"}}}});
            return FakeReply::json(422, {{"message", "A manager must approve taking items off."},
                                         {"errors", {{"remove_approval_token", {"Required."}}}}});
        });
        t.till.service.on("POST", u"approvals"_s)
            .reply(200, {{"data", {{"token", "ap-1"}, {"approver", {{"id", 41}, {"name", "Mo"}}}}}});
        t.recallHeldTable();
        t.action->sendRound();
        QTRY_VERIFY(t.window.findVisible(u"manager-pin-field"_s));
        QVERIFY(!t.action->busy());
        QVERIFY(t.action->roundEnabled());
        QCOMPARE(t.window.find(u"manager-pin-reason"_s)->property("text").toString(),
                 u"Taking items off this order."_s);

        if (approve) {
            for (const char key : {'0', '4', '2', '0'})
                QTest::keyClick(&t.window.view(), key);
        } else {
            QVERIFY(t.window.click(u"manager-pin-cancel"_s));
        }
        QTRY_VERIFY(!t.window.findVisible(u"manager-pin-field"_s));
        // The PIN field closes before the approval is asked for, so the controls may still be
        // idle here: wait for the round itself, not for the controls.
        QTRY_COMPARE_WITH_TIMEOUT(t.till.service.count("POST", u"orders/55/lines"_s), approve ? 2 : 1,
                                  kPatience);
        QTRY_VERIFY_WITH_TIMEOUT(!t.action->busy(), kPatience);
        const auto rounds = t.till.service.requestsTo("POST", u"orders/55/lines"_s);
        QCOMPARE(rounds.size(), approve ? 2 : 1);
        QCOMPARE(t.till.service.count("POST", u"approvals"_s), approve ? 1 : 0);
        if (approve) {
            COMPARE_JSON(rounds[1].json["remove_approval_token"], Json("ap-1"));
            COMPARE_JSON(t.till.service.requestsTo("POST", u"approvals"_s)[0].json["action"], Json("void"));
            QTRY_COMPARE_WITH_TIMEOUT(t.notices().message(), u"Sent to the kitchen. The table stays open."_s,
                                      kPatience);
            QVERIFY(t.cart().cart().isEmpty());
        } else {
            QVERIFY(!t.notices().shown());
            QCOMPARE(t.cart().cart().orderId, std::optional<std::int64_t>(55));
            QVERIFY(t.action->roundEnabled());
        }
        QML_VERIFY_CLEAN(t.window);
    }

    // A flat discount a manager approved as a tenth of the bill, and the bill since halved: "Hold"
    // asks the manager again for the larger share before the order goes, and holds nothing when
    // the dialog is cancelled.
    void aHoldAsksAgainForADiscountTheBillOutgrew_data() {
        QTest::addColumn<bool>("approve");
        QTest::newRow("approved") << true;
        QTest::newRow("cancelled") << false;
    }
    void aHoldAsksAgainForADiscountTheBillOutgrew() {
        QFETCH(bool, approve);
        PrimaryTill t;
        t.till.service.on("POST", u"orders"_s).reply(201, {{"data", {{"id", 81}, {"order_no", "A-81"}}}});
        t.till.service.on("POST", u"approvals"_s)
            .reply(200, {{"data", {{"token", "ap-2"}, {"approver", {{"id", 41}, {"name", "Mo"}}}}}});
        t.add(0, 4);
        const double approvedOn = t.cart().cart().itemsTotal();
        t.cart().applyDiscount({.type = u"flat"_s, .value = approvedOn / 10, .reason = std::nullopt},
                               CartApproval{.token = u"ap-1"_s, .offline = std::nullopt, .covers = 10});
        t.cart().setQuantity(t.cart().cart().lines.front().key(), 2);
        t.action->tapSecond();
        QTRY_VERIFY(t.window.findVisible(u"manager-pin-field"_s));
        QCOMPARE(t.orderPosts(), 0);

        if (approve) {
            for (const char key : {'0', '4', '2', '0'})
                QTest::keyClick(&t.window.view(), key);
        } else {
            QVERIFY(t.window.click(u"manager-pin-cancel"_s));
        }
        QTRY_VERIFY(!t.window.findVisible(u"manager-pin-field"_s));
        QTRY_VERIFY_WITH_TIMEOUT(!t.action->busy() && t.notices().shown(), kPatience);
        if (approve) {
            QCOMPARE(t.orderPosts(), 1);
            COMPARE_JSON(t.till.service.last().json["approval_token"], Json("ap-2"));
            COMPARE_JSON(t.till.service.requestsTo("POST", u"approvals"_s)[0].json["discount_percent"],
                         Json(20.0));
            QCOMPARE(t.notices().message(), u"Order placed. The kitchen has it."_s);
            QVERIFY(t.cart().cart().isEmpty());
        } else {
            QCOMPARE(t.orderPosts(), 0);
            QCOMPARE(t.notices().message(), approvalNotRenewedMessage(ApprovalAction::discount));
            QCOMPARE(int(t.notices().tone()), int(NoticeTone::warning));
            QCOMPARE(t.cart().cart().approvalToken, std::optional(u"ap-1"_s));
            QVERIFY(t.action->secondEnabled());
        }
        QML_VERIFY_CLEAN(t.window);
    }

    // The same controls in the three layouts: the main one pays, the second holds, and a
    // recalled table's kitchen button sends its round.
    void controlsInEachLayout_data() {
        QTest::addColumn<bool>("inPanel");
        QTest::addColumn<bool>("tight");
        QTest::newRow("panel") << true << false;
        QTest::newRow("tight panel") << true << true;
        QTest::newRow("compact strip") << false << false;
    }
    void controlsInEachLayout() {
        QFETCH(bool, inPanel);
        QFETCH(bool, tight);
        PrimaryTill t;
        t.fakePaySheet();
        t.till.service.on("POST", u"orders"_s).reply(201, {{"data", {{"id", 81}, {"order_no", "A-81"}}}});
        t.till.service.on("POST", u"orders/55/lines"_s)
            .reply(200, {{"data", {{"id", 55}, {"order_no", "A-55"}}}});
        QmlHarness h(QSize(1366, 768));
        QVERIFY(h.loadSource(QByteArray(R"(
import QtQuick
import Tavrilo
Rectangle {
    color: TavriloTheme.tokens.surface
    PrimaryAction {
        objectName: "action"
        x: 16; y: 16
        width: inPanel ? 388 : implicitWidth
        inPanel: %1
        tight: %2
    }
}
)")
                                 .replace("%1", inPanel ? "true" : "false")
                                 .replace("%2", tight ? "true" : "false")));
        // An empty cart: the control is drawn, but a tap does nothing.
        QVERIFY(h.click(u"primary-main"_s));
        QCOMPARE(t.sheets, 0);
        t.add(0);
        QTRY_COMPARE(h.find(u"primary-main"_s)->property("text").toString(), u"Pay"_s);
        QVERIFY(h.click(u"primary-main"_s));
        QTRY_COMPARE(t.sheets, 1);
        QVERIFY(!h.screenshot(u"primary-action-"_s +
                              QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'-'))
                     .isEmpty());
        QVERIFY(h.click(u"primary-second"_s));
        QTRY_COMPARE_WITH_TIMEOUT(t.notices().message(), u"Order placed. The kitchen has it."_s, kPatience);
        QCOMPARE(t.orderPosts(), 1);

        t.recallHeldTable();
        QTRY_VERIFY(h.findVisible(u"primary-round"_s));
        QVERIFY(!h.findVisible(u"primary-second"_s));
        QVERIFY(h.click(u"primary-round"_s));
        QTRY_COMPARE_WITH_TIMEOUT(t.notices().message(), u"Sent to the kitchen. The table stays open."_s,
                                  kPatience);
        QCOMPARE(t.till.service.count("POST", u"orders/55/lines"_s), 1);
        QCOMPARE(t.sheets, 1);
        QML_VERIFY_CLEAN(h);
    }
};

QTEST_MAIN(TestPrimaryAction)
#include "tst_primary_action.moc"
