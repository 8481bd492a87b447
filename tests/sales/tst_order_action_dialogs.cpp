// The return dialog and the payment change dialog: the return's steps and caps, the cash it says
// to give back, when "Take back" and "Change" may be pressed, what each answers, the methods
// offered for each way a sale was paid, the bodies sent, and both dialogs on screen at three window
// sizes (with screenshots), the return dialog holding still as lines are chosen.

#include "features/sales/order_payment_change.h"
#include "features/sales/order_returns.h"
#include "features/sales/payment_change_dialog_controller.h"
#include "features/sales/return_dialog_controller.h"
#include "support/json_of.h"
#include "support/metatypes.h"
#include "support/qml_harness.h"
#include "support/task_watch.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;
using Json = nlohmann::ordered_json;

namespace {

// Checks the dialog that takes sold lines back and the dialog that changes how a sale was paid,
// first through their controllers and then on screen. The controller cases feed in lines or
// payment options, step, select and type through the controller's methods, and read back the
// texts, the choice and the request body built from it. The on-screen cases open a dialog with
// askReturnChoice or askPaymentMethodChoice and work it with clicks and keys. Each of those
// returns a task that ends with the choice, or with no value when the dialog is left. No service
// takes part.
Json dialogLine(std::int64_t id, const char *name, const char *variant, double returnable) {
    return {{"order_item_id", id}, {"name", name}, {"variant_name", variant}, {"returnable", returnable}};
}

// Adds what one unit gives back. The shorter form leaves the key out, and the dialog then names no
// cash figure while such a line is chosen.
Json dialogLine(std::int64_t id, const char *name, const char *variant, double returnable,
                double unitRefund) {
    Json line = dialogLine(id, name, variant, returnable);
    line["unit_refund"] = unitRefund;
    return line;
}

// A condition chip the cashier can see and press: it keeps its room while hidden.
bool dialogChipShown(QmlHarness &h, const QString &name) {
    // Opacity works down the item tree, so a chip at full opacity inside a container at 0 cannot
    // be seen although it counts as visible. The walk therefore checks every parent up to the
    // root.
    QQuickItem *chip = h.findVisible(name);
    if (!chip || !chip->isEnabled()) return false;
    for (QQuickItem *item = chip; item; item = item->parentItem())
        if (item->opacity() <= 0) return false;
    return true;
}

// Reads the line through the list model by role, as a view does, so the tests check what the model
// publishes and not the controller's inner state.
QString dialogLineText(ReturnDialogController &dialog, int row, int role) {
    return dialog.lines()->data(dialog.lines()->index(row), role).toString();
}

bool dialogLineFlag(ReturnDialogController &dialog, int row, int role) {
    return dialog.lines()->data(dialog.lines()->index(row), role).toBool();
}

// Labels come in the order of the options, so a label's position here is also the index that
// select() and selected() use.
QStringList dialogOptionLabels(const PaymentChangeDialogController &dialog) {
    QStringList labels;
    for (const QVariant &option : dialog.options())
        labels << option.toMap().value(u"label"_s).toString();
    return labels;
}

// Goes through fromBundle instead of filling the options by hand, so reading accounts from JSON is
// covered as well. An empty array stands for a shop without accounts.
std::vector<PaymentAccountOption> dialogAccounts(const Json &accounts) {
    const Json data = {{"payment_accounts", accounts}};
    return PaymentAccountOption::fromBundle(&data);
}

// Two wallet accounts and no cash account: a wallet sale has to hide two entries at once, and
// "Cash" in the expected labels cannot come from this list.
const Json dialogShopAccounts = jsonOf(R"([
    {"id": 5, "name": "Front card machine", "method": "card"},
    {"id": 8, "name": "EasyPay", "method": "wallet"},
    {"id": 9, "name": "JazzCash", "method": "wallet"}])");

// The payments are passed on as they are, even when they are no list; one row of methodsOffered
// depends on that.
Json dialogPayments(const Json &payments) { return {{"id", 42}, {"payments", payments}}; }

} // namespace

class TestOrderActionDialogs : public QObject {
    Q_OBJECT

private slots:
    // Steps of 1, never below 0 nor above what is returnable; the text after each tap.
    void returnSteps_data() {
        QTest::addColumn<double>("returnable");
        QTest::addColumn<QString>("taps");
        // One text for each tap, so a step that went astray halfway shows even if the last value
        // is right.
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<bool>("canLess");
        QTest::addColumn<bool>("canMore");
        QTest::newRow("capped at 1") << 1.0 << u"++"_s << QStringList{u"1"_s, u"1"_s} << true << false;
        // The third plus adds only the 0.5 that is left, since a full step would give 3, and the
        // fourth changes nothing.
        QTest::newRow("2.5 by 1, 2 and 2.5")
            << 2.5 << u"++++"_s << QStringList{u"1"_s, u"2"_s, u"2.5"_s, u"2.5"_s} << true << false;
        // Going down does not retrace the way up. From 2.5 the steps give 1.5 and 0.5, and the
        // last one stops at 0 instead of -0.5.
        QTest::newRow("down from 2.5 by whole steps")
            << 2.5 << u"+++---"_s << QStringList{u"1"_s, u"2"_s, u"2.5"_s, u"1.5"_s, u"0.5"_s, u"0"_s}
            << false << true;
        QTest::newRow("never below 0") << 3.0 << u"-"_s << QStringList{u"0"_s} << false << true;
        // With less than one unit returnable, a single plus takes all of it and is then used up.
        QTest::newRow("a fraction below 1") << 0.5 << u"+"_s << QStringList{u"0.5"_s} << true << false;
    }
    void returnSteps() {
        QFETCH(double, returnable);
        QFETCH(QString, taps);
        QFETCH(QStringList, shown);
        QFETCH(bool, canLess);
        QFETCH(bool, canMore);
        ReturnDialogController dialog(std::vector<Json>{dialogLine(7, "Fries", "", returnable)});
        // Watches the model during the taps and reports a broken model rule, such as a change
        // signal with a bad index, as a test failure.
        QAbstractItemModelTester tester(dialog.lines(),
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        // A reset makes a view build its rows anew, so the keys would be replaced under the
        // cashier's finger. The count of 0 shows that a step changes the row in place.
        QSignalSpy resets(dialog.lines(), &QAbstractItemModel::modelReset);
        QStringList seen;
        for (const QChar tap : taps) {
            tap == u'+' ? dialog.more(0) : dialog.less(0);
            seen << dialogLineText(dialog, 0, ReturnLinesModel::QuantityTextRole);
        }
        QCOMPARE(seen, shown);
        QCOMPARE(dialogLineFlag(dialog, 0, ReturnLinesModel::CanLessRole), canLess);
        QCOMPARE(dialogLineFlag(dialog, 0, ReturnLinesModel::CanMoreRole), canMore);
        QCOMPARE(resets.count(), 0);
    }

    void takeBackNeedsALineAndAReason_data() {
        QTest::addColumn<QString>("taps"); // "+" more on line 0, "-" less on line 0
        QTest::addColumn<QString>("reason");
        QTest::addColumn<bool>("enabled");
        // What the dialog says under the lines while "Take back" cannot be pressed.
        QTest::addColumn<QString>("waiting");
        const QString pick = u"Tap + on what comes back."_s;
        const QString type = u"Type the reason to take them back."_s;
        QTest::newRow("nothing picked") << QString() << u"Rung twice"_s << false << pick;
        QTest::newRow("neither") << QString() << QString() << false
                                 << u"Tap + on what comes back, then type the reason."_s;
        QTest::newRow("no reason") << u"+"_s << QString() << false << type;
        // Blanks do not count as a reason, and the hint is the same as for an empty field.
        QTest::newRow("a reason of blanks") << u"+"_s << u"   "_s << false << type;
        QTest::newRow("picked and given a reason") << u"+"_s << u"Rung twice"_s << true << QString();
        // A line stepped back to 0 counts as not picked, so having been touched once is not
        // enough.
        QTest::newRow("all back to 0") << u"++--"_s << u"Rung twice"_s << false << pick;
    }
    void takeBackNeedsALineAndAReason() {
        QFETCH(QString, taps);
        QFETCH(QString, reason);
        QFETCH(bool, enabled);
        QFETCH(QString, waiting);
        ReturnDialogController dialog(
            std::vector<Json>{dialogLine(7, "Fries", "", 3), dialogLine(8, "Cola", "Can", 1)});
        for (const QChar tap : taps)
            tap == u'+' ? dialog.more(0) : dialog.less(0);
        dialog.edit(reason);
        QCOMPARE(dialog.canConfirm(), enabled);
        QCOMPARE(dialog.waitingFor(), waiting);
        // "Take back" closes the dialog only when it may be pressed.
        QSignalSpy closing(&dialog, &ReturnDialogController::closeRequested);
        // confirm() is called in every row, also where the button would be disabled, so the rule
        // is tested in the controller and does not rest on the button alone.
        dialog.confirm();
        QCOMPARE(closing.count(), enabled ? 1 : 0);
    }

    // Only lines with a quantity go, in line order, with their condition; the reason is trimmed.
    // A line set back to 0 keeps its condition for when it comes back.
    void theChoiceHoldsOnlyTheChosenLines() {
        // The third line has neither an id nor a returnable quantity. It is there to show that
        // such a line is carried along without ever entering the choice.
        ReturnDialogController dialog(std::vector<Json>{dialogLine(501, "Cola", "Regular", 1),
                                                        dialogLine(502, "Margherita", "Large", 2),
                                                        {{"name", "Odd"}}});
        dialog.more(0);
        dialog.setCondition(0, u"expired"_s);
        // Back to 0 after a condition was set: the line must drop out of the choice below while
        // the model still remembers "expired".
        dialog.less(0);
        dialog.more(1);
        dialog.more(1);
        dialog.setCondition(1, u"damaged"_s);
        // "broken" is not a condition the dialog takes, so the call changes nothing and "damaged"
        // from the line before stands.
        dialog.setCondition(1, u"broken"_s);
        dialog.edit(u"  Rung twice  "_s);
        ReturnChoice choice = dialog.choice();
        COMPARE_JSON(Json(choice.items),
                     jsonOf(R"([{"order_item_id": 502, "quantity": 2.0, "condition": "damaged"}])"));
        QCOMPARE(choice.reason, u"Rung twice"_s);
        // The body is the choice plus the approval token. Items and reason are expected to pass
        // through as chosen, with the reason already trimmed by choice().
        COMPARE_JSON(order_returns::returnBody(choice, u"ap-1"_s),
                     jsonOf(R"({"items": [{"order_item_id": 502, "quantity": 2.0, "condition": "damaged"}],
                                     "reason": "Rung twice", "approval_token": "ap-1"})"));
        QCOMPARE(dialogLineText(dialog, 0, ReturnLinesModel::ConditionRole), u"expired"_s);
        // No condition is set this time. The "expired" expected below can only be the one kept
        // while the line stood at 0.
        dialog.more(0);
        choice = dialog.choice();
        QCOMPARE(choice.items.size(), std::size_t(2));
        COMPARE_JSON(choice.items[0],
                     jsonOf(R"({"order_item_id": 501, "quantity": 1.0, "condition": "expired"})"));
        // A line without an id or a returnable quantity reads as 0 and cannot be picked.
        dialog.more(2);
        QCOMPARE(dialogLineText(dialog, 2, ReturnLinesModel::QuantityTextRole), u"0"_s);
    }

    // The cash to give back follows the lines as they are chosen: each unit at what the service
    // says it gives back, fractions of a line too.
    void theRefundFollowsTheChoice_data() {
        QTest::addColumn<Json>("second");  // line 1 beside "Cola" at 78.88, returnable 2
        QTest::addColumn<QString>("taps"); // "a"/"b": plus on line 0/1, "A"/"B": minus
        QTest::addColumn<QStringList>("shown");
        const Json pizza = dialogLine(8, "Pizza", "Large", 2.5, 1250.5);
        QTest::newRow("nothing chosen yet")
            << pizza << QString() << QStringList{u"Give Rs 0.00 back in cash"_s};
        // Two Colas give 157.76, and two pizzas at 1,250.50 bring it to 2,658.76. The third plus
        // on the pizza adds only the half unit left of 2.5, worth 625.25, which gives 3,284.01.
        QTest::newRow("units add up, a fraction of a line too")
            << pizza << u"aabbb"_s
            << QStringList{u"Give Rs 78.88 back in cash"_s, u"Give Rs 157.76 back in cash"_s,
                           u"Give Rs 1,408.26 back in cash"_s, u"Give Rs 2,658.76 back in cash"_s,
                           u"Give Rs 3,284.01 back in cash"_s};
        // The minus on the Cola leaves the pizza's 1,250.50 standing, and the last minus ends at
        // exactly 0.00 with no remainder from the additions.
        QTest::newRow("back down to nothing")
            << pizza << u"abAB"_s
            << QStringList{u"Give Rs 78.88 back in cash"_s, u"Give Rs 1,329.38 back in cash"_s,
                           u"Give Rs 1,250.50 back in cash"_s, u"Give Rs 0.00 back in cash"_s};
        // A service that does not say what a line gives back leaves the figure unsaid while that line
        // is chosen, rather than a wrong one.
        QTest::newRow("a line without a refund")
            << dialogLine(8, "Pizza", "Large", 2) << u"abB"_s
            << QStringList{u"Give Rs 78.88 back in cash"_s, QString(), u"Give Rs 78.88 back in cash"_s};
        // The refund is the text "12" and not a number. It is treated like a missing one, so the
        // figure stays empty instead of being read out of the text.
        QTest::newRow("a refund that is no amount")
            << Json{{"order_item_id", 8}, {"returnable", 1}, {"unit_refund", "12"}} << u"b"_s
            << QStringList{QString()};
    }
    void theRefundFollowsTheChoice() {
        QFETCH(Json, second);
        QFETCH(QString, taps);
        QFETCH(QStringList, shown);
        ReturnDialogController dialog(std::vector<Json>{dialogLine(7, "Cola", "", 2, 78.88), second},
                                      u"Rs"_s);
        QStringList seen;
        // Without taps the loop would record nothing, so the text shown on opening is read once
        // here.
        if (taps.isEmpty()) seen << dialog.refundText();
        for (const QChar tap : taps) {
            // The letter picks the line and its case the direction, so "abAB" is plus on both
            // lines and then minus on both.
            const int line = tap.toLower() == u'a' ? 0 : 1;
            tap.isLower() ? dialog.more(line) : dialog.less(line);
            seen << dialog.refundText();
        }
        QCOMPARE(seen, shown);
    }

    void aLineShowsItsVariantAndWhatMayComeBack_data() {
        QTest::addColumn<Json>("line");
        QTest::addColumn<QString>("detail");
        // "Regular" is left out of the detail just like an empty variant, so the cashier sees only
        // the quantity that may come back.
        QTest::newRow("regular") << dialogLine(1, "Cola", "Regular", 2) << u"Up to 2"_s;
        QTest::newRow("no variant") << dialogLine(1, "Cola", "", 2) << u"Up to 2"_s;
        QTest::newRow("a variant and a fraction")
            << dialogLine(1, "Pizza", "Large", 1.5) << u"Large · Up to 1.5"_s;
        // A variant name given as the number 12 is still shown, as text, and is not dropped for
        // having another type.
        QTest::newRow("a variant given as a number")
            << Json{{"order_item_id", 1}, {"variant_name", 12}, {"returnable", 3}} << u"12 · Up to 3"_s;
    }
    void aLineShowsItsVariantAndWhatMayComeBack() {
        QFETCH(Json, line);
        QFETCH(QString, detail);
        QCOMPARE(ReturnLineRow::from(line, 0).detail, detail);
    }

    // What the sale was paid by decides the methods offered; the first one starts selected.
    void methodsOffered_data() {
        QTest::addColumn<Json>("payments");
        QTest::addColumn<Json>("accounts");
        QTest::addColumn<QStringList>("labels");
        const Json cash = {{"method", "cash"}, {"amount", 850}};
        const Json card = {{"method", "card"}, {"amount", 400}};
        const Json none = Json::array();
        // A sale paid by one method is not offered that method again. Without accounts the other
        // choice is the plain "Card" or "Cash" and not a named account.
        QTest::newRow("cash, no accounts") << Json::array({cash}) << none << QStringList{u"Card"_s};
        QTest::newRow("card, no accounts") << Json::array({card}) << none << QStringList{u"Cash"_s};
        // A sale paid in two ways hides nothing, so cash and every account stay on offer.
        QTest::newRow("cash and card")
            << Json::array({cash, card}) << dialogShopAccounts
            << QStringList{u"Cash"_s, u"Front card machine"_s, u"EasyPay"_s, u"JazzCash"_s};
        QTest::newRow("cash and card, no accounts")
            << Json::array({cash, card}) << none << QStringList{u"Cash"_s, u"Card"_s};
        // The payment names only the method and not the account, so both EasyPay and JazzCash go.
        QTest::newRow("a wallet hides every wallet account")
            << Json::array({{{"method", "wallet"}, {"amount", 850}}}) << dialogShopAccounts
            << QStringList{u"Cash"_s, u"Front card machine"_s};
        // The empty card part is ignored, which makes this a plain cash sale. If it counted, the
        // sale would look like a mixed one and offer "Cash" too.
        QTest::newRow("a card part of 0 does not count")
            << Json::array({cash, {{"method", "card"}, {"amount", 0}}}) << none << QStringList{u"Card"_s};
        QTest::newRow("cash, with accounts")
            << Json::array({cash}) << dialogShopAccounts
            << QStringList{u"Front card machine"_s, u"EasyPay"_s, u"JazzCash"_s};
        // With no payment to go by, nothing is hidden. The next row expects the same when the
        // payments cannot be read as a list.
        QTest::newRow("no payments") << none << none << QStringList{u"Cash"_s, u"Card"_s};
        QTest::newRow("payments not a list") << Json("cash") << none << QStringList{u"Cash"_s, u"Card"_s};
    }
    void methodsOffered() {
        QFETCH(Json, payments);
        QFETCH(Json, accounts);
        QFETCH(QStringList, labels);
        PaymentChangeDialogController dialog(
            paymentMethodOptions(dialogAccounts(accounts), paidByOf(dialogPayments(payments))));
        QCOMPARE(dialogOptionLabels(dialog), labels);
        // The selection is published twice, as an index and as a flag in the option's map, and
        // both must name the first one.
        QCOMPARE(dialog.selected(), 0);
        QVERIFY(dialog.options().first().toMap().value(u"selected"_s).toBool());
    }

    void changeNeedsAMethodAndAReason() {
        // A sale paid in cash where every account takes cash: nothing to change to.
        PaymentChangeDialogController nothing(paymentMethodOptions(
            dialogAccounts(jsonOf(R"([{"id": 1, "name": "Till", "method": "cash"}])")), u"cash"_s));
        nothing.edit(u"Paid by card"_s);
        QCOMPARE(nothing.selected(), -1);
        QVERIFY(!nothing.canConfirm());

        // For a card sale the options are Cash at 0, EasyPay at 1 and JazzCash at 2; the indexes
        // below rely on that order.
        PaymentChangeDialogController dialog(
            paymentMethodOptions(dialogAccounts(dialogShopAccounts), u"card"_s));
        dialog.edit(u"   "_s);
        QVERIFY(!dialog.canConfirm());
        QSignalSpy closing(&dialog, &PaymentChangeDialogController::closeRequested);
        dialog.confirm();
        QCOMPARE(closing.count(), 0);
        dialog.edit(u"  Paid by wallet after all "_s);
        QVERIFY(dialog.canConfirm());
        dialog.select(2);
        // Selecting the same option again keeps it and does not switch it off. Index 7 on the next
        // line is out of range and is ignored, so 2 still stands.
        dialog.select(2);
        dialog.select(7);
        QCOMPARE(dialog.selected(), 2);
        const auto choice = dialog.choice();
        QVERIFY(choice);
        QCOMPARE(choice->method, u"wallet"_s);
        // Account 9 is JazzCash, the option at index 2. The choice carries the account's id and
        // not its place in the list.
        QCOMPARE(choice->paymentAccountId, std::optional<std::int64_t>(9));
        QCOMPARE(choice->reason, u"Paid by wallet after all"_s);
    }

    void theBodyOfAChange_data() {
        QTest::addColumn<QString>("method");
        QTest::addColumn<std::optional<double>>("account");
        QTest::addColumn<std::optional<QString>>("token");
        QTest::addColumn<QString>("body");
        // A cash change has no account and here no approval, and both keys are left out of the
        // body instead of being sent as null.
        QTest::newRow("cash") << u"cash"_s << std::optional<double>() << std::optional<QString>()
                              << uR"({"method":"cash","reason":"Paid cash"})"_s;
        QTest::newRow("an account, approved")
            << u"card"_s << std::optional<double>(5) << std::optional(u"ap-1"_s)
            << uR"({"method":"card","payment_account_id":5,"reason":"Paid cash","approval_token":"ap-1"})"_s;
    }
    void theBodyOfAChange() {
        QFETCH(QString, method);
        QFETCH(std::optional<double>, account);
        QFETCH(std::optional<QString>, token);
        QFETCH(QString, body);
        // The account column holds a double, so it is turned into a whole number here before it
        // enters the choice; an absent one stays absent.
        const PaymentMethodChoice choice{.method = method,
                                         .paymentAccountId =
                                             account ? std::optional<std::int64_t>(*account) : std::nullopt,
                                         .reason = u"Paid cash"_s};
        // Compares the written text and not the parsed values, so the order of the keys counts and
        // the account id has to appear as 5, not 5.0.
        QCOMPARE(QString::fromStdString(order_payment_change::methodBody(choice, token).dump()), body);
    }

    // Both dialogs on screen at both sizes: the keys work, the foot stays in the window, and a
    // screenshot of each is written.
    void dialogsOnScreen_data() {
        QTest::addColumn<QSize>("size");
        QTest::newRow("1366x768") << QSize(1366, 768);
        QTest::newRow("800x600") << QSize(800, 600);
        QTest::newRow("500x800") << QSize(500, 800);
    }
    void dialogsOnScreen() {
        QFETCH(QSize, size);
        const QString suffix = u"-%1x%2"_s.arg(size.width()).arg(size.height());
        QmlHarness h(size);
        QVERIFY(h.loadSource("import QtQuick\nRectangle { color: \"#e8ecef\" }\n"));
        // True only when the whole item lies inside the window, measured in scene coordinates. A
        // missing or hidden item gives false, so a check fails instead of reading a null pointer.
        const auto inWindow = [&](const QString &name) {
            QQuickItem *item = h.findVisible(name);
            if (!item) return false;
            const QRectF box = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
            return QRectF(QPointF(0, 0), QSizeF(size)).contains(box);
        };

        // Two short sales and a long one: a short dialog stands in the middle of the window, where a
        // growing one would move; a long one fills the window and scrolls.
        const std::vector<std::vector<Json>> sales{
            {dialogLine(511, "Cola", "Regular", 2, 78.88), dialogLine(512, "Fries", "", 1, 150)},
            {dialogLine(501, "Cola", "Regular", 1, 78.88),
             dialogLine(502, "Margherita", "Large", 2.5, 1250.5),
             dialogLine(503, "Garlic bread with cheese and a dip of the house", "", 4, 320),
             dialogLine(504, "Fries", "Family", 1, 150), dialogLine(505, "Brownie", "", 2, 200),
             dialogLine(506, "Water", "500 ml", 6, 60)}};
        const auto refundShown = [&] { return h.find(u"return-refund"_s)->property("text").toString(); };
        // A missing item reads "<missing>" and not an empty text, because an empty text is what
        // the test expects once nothing is left to wait for.
        const auto waiting = [&] {
            const QQuickItem *item = h.find(u"return-waiting"_s);
            return item ? item->property("text").toString() : u"<missing>"_s;
        };
        // An empty box stands for a card that is not there yet, which lets the loop wait for it
        // before it measures.
        const auto cardBox = [&] {
            QQuickItem *card = h.findVisible(u"return-dialog-card"_s);
            return card ? card->mapRectToScene(QRectF(0, 0, card->width(), card->height())) : QRectF();
        };
        // Waits for a frame drawn after the last tap, so its layout has run and the boxes are the ones
        // shown.
        const auto drawn = [&] {
            // The spy is set up before the update is asked for, so the frame that follows cannot
            // be missed.
            QSignalSpy frame(&h.view(), &QQuickWindow::frameSwapped);
            h.view().update();
            return frame.wait(patient(5000));
        };
        for (const std::vector<Json> &lines : sales) {
            TaskWatch<std::optional<ReturnChoice>> returning(askReturnChoice(h.root(), lines, u"Rs"_s));
            QTRY_VERIFY(h.findVisible(u"confirm-return"_s));
            QVERIFY(!h.findVisible(u"confirm-return"_s)->isEnabled());
            QTRY_COMPARE(refundShown(), u"Give Rs 0.00 back in cash"_s);
            QCOMPARE(waiting(), u"Tap + on what comes back, then type the reason."_s);
            QVERIFY(inWindow(u"return-refund"_s));
            // Layout and drawing have to be finished before the boxes are stored. Measured
            // earlier, the dialog's own opening would look like a move caused by the plus.
            QTRY_VERIFY(!cardBox().isEmpty());
            QVERIFY(drawn());
            const QRectF before = cardBox();
            // One unit at the key's top left corner is enough to notice a move. The second line's
            // key is taken because it would shift if the first line grew to make room for its
            // conditions.
            const QRectF plusBefore = h.find(u"return-more-1"_s)->mapRectToScene(QRectF(0, 0, 1, 1));
            QVERIFY(h.click(u"return-more-0"_s));
            QCOMPARE(refundShown(), u"Give Rs 78.88 back in cash"_s);
            QVERIFY(drawn());
            // The first plus moves neither the dialog nor the next line's keys.
            QCOMPARE(cardBox(), before);
            QCOMPARE(h.find(u"return-more-1"_s)->mapRectToScene(QRectF(0, 0, 1, 1)), plusBefore);
            QVERIFY(dialogChipShown(h, u"return-condition-0-good"_s));
            QVERIFY(!dialogChipShown(h, u"return-condition-1-good"_s));
            // The short sale ends by leaving the dialog, the long one further down by confirming
            // it, so both ways out are run at each window size.
            if (lines.size() == 2) {
                QVERIFY(h.click(u"return-more-0"_s));
                QVERIFY(h.click(u"return-more-1"_s));
                // Two Colas at 78.88 and one Fries at 150 make 307.76.
                QCOMPARE(refundShown(), u"Give Rs 307.76 back in cash"_s);
                QVERIFY(!h.screenshot(u"order-actions-return-dialog-short"_s + suffix).isEmpty());
                QVERIFY(h.click(u"return-keep"_s));
                QTRY_VERIFY(returning.isDone());
                // The next dialog uses the same object names, so this one must be gone first or
                // the next search could find its button.
                QTRY_VERIFY(!h.findVisible(u"confirm-return"_s));
                continue;
            }
            // Only one Cola may come back and it is already chosen, so its plus is used up.
            QVERIFY(!h.find(u"return-more-0"_s)->isEnabled());
            QVERIFY(h.click(u"return-more-1"_s));
            QVERIFY(h.click(u"return-more-1"_s));
            QVERIFY(h.click(u"return-condition-1-damaged"_s));
            QCOMPARE(h.find(u"return-quantity-1"_s)->property("text").toString(), u"2"_s);
            // One Cola at 78.88 and two pizzas at 1,250.50 make 2,579.88. The pizza line allows
            // 2.5, so a third plus would have added the last half.
            QCOMPARE(refundShown(), u"Give Rs 2,579.88 back in cash"_s);
            // A line stepped up and back down hides its conditions again.
            scrollInto(h.findVisible(u"return-lines"_s), h.find(u"return-more-2"_s));
            // Scrolling moves the key, and the click that follows needs its new place, so a frame
            // is awaited first.
            QVERIFY(drawn());
            QVERIFY(h.click(u"return-more-2"_s));
            QVERIFY(dialogChipShown(h, u"return-condition-2-good"_s));
            // One garlic bread at 320 raises 2,579.88 to 2,899.88; taking it back below has to
            // restore the earlier figure exactly.
            QCOMPARE(refundShown(), u"Give Rs 2,899.88 back in cash"_s);
            QVERIFY(h.click(u"return-less-2"_s));
            QCOMPARE(h.find(u"return-quantity-2"_s)->property("text").toString(), u"0"_s);
            QVERIFY(!h.find(u"return-less-2"_s)->isEnabled());
            QVERIFY(!dialogChipShown(h, u"return-condition-2-good"_s));
            QCOMPARE(refundShown(), u"Give Rs 2,579.88 back in cash"_s);
            // The reason stays in sight below a long sale's lines, and the dialog says what "Take
            // back" waits for.
            const QQuickItem *reasonField = h.find(u"return-reason"_s);
            QVERIFY(cardBox().contains(
                reasonField->mapRectToScene(QRectF(0, 0, reasonField->width(), reasonField->height()))));
            QCOMPARE(waiting(), u"Type the reason to take them back."_s);
            // The keys below go to the window and from there to the item with focus, so the field
            // has to be clicked before typing.
            QVERIFY(h.click(u"return-reason"_s));
            for (const char key : std::string_view("Rung twice"))
                QTest::keyClick(&h.view(), key);
            QTRY_VERIFY(h.find(u"confirm-return"_s)->isEnabled());
            QCOMPARE(waiting(), QString());
            QVERIFY(inWindow(u"confirm-return"_s));
            QVERIFY(inWindow(u"return-keep"_s));
            QVERIFY(inWindow(u"return-refund"_s));
            QVERIFY(!h.screenshot(u"order-actions-return-dialog"_s + suffix).isEmpty());
            QVERIFY(h.click(u"confirm-return"_s));
            QTRY_VERIFY(returning.isDone());
            QVERIFY(returning.succeeded() && returning.value());
            // Only the Cola and the pizza are in the answer. The garlic bread was stepped back to
            // 0 and the other three lines were never touched.
            QCOMPARE(returning.value()->items.size(), std::size_t(2));
            QTRY_VERIFY(!h.findVisible(u"confirm-return"_s));
        }

        // The sale was paid by card, so the card machine is not offered and the rows are Cash,
        // EasyPay and JazzCash. Row 1 is therefore EasyPay, whose account id 8 is expected at the
        // end.
        TaskWatch<std::optional<PaymentMethodChoice>> changing(
            askPaymentMethodChoice(h.root(), dialogAccounts(dialogShopAccounts), u"card"_s));
        QTRY_VERIFY(h.findVisible(u"confirm-payment-method"_s));
        QVERIFY(h.click(u"payment-method-1"_s));
        QVERIFY(h.click(u"payment-method-reason"_s));
        for (const char key : std::string_view("Paid by wallet"))
            QTest::keyClick(&h.view(), key);
        QTRY_VERIFY(h.find(u"confirm-payment-method"_s)->isEnabled());
        QVERIFY(h.find(u"payment-method-1"_s)->property("selected").toBool());
        // Row 0 starts selected, so this shows that picking another method lets go of the first.
        QVERIFY(!h.find(u"payment-method-0"_s)->property("selected").toBool());
        QVERIFY(inWindow(u"confirm-payment-method"_s));
        QVERIFY(!h.screenshot(u"order-actions-change-dialog"_s + suffix).isEmpty());
        QVERIFY(h.click(u"confirm-payment-method"_s));
        QTRY_VERIFY(changing.isDone());
        QVERIFY(changing.succeeded() && changing.value());
        QCOMPARE(changing.value()->paymentAccountId, std::optional<std::int64_t>(8));
        QML_VERIFY_CLEAN(h);
    }

    // Escape and a closed window answer nothing, so no caller is left waiting.
    void aDialogThatGoesAnswersNothing() {
        // Held by pointer so that the window can be destroyed further down while a dialog is still
        // open in it.
        auto h = std::make_unique<QmlHarness>(QSize(800, 600));
        QVERIFY(h->loadSource("import QtQuick\nItem {}\n"));
        // No accounts are passed, which still leaves the plain card option for a cash sale, so the
        // dialog has something to offer when Escape is pressed.
        TaskWatch<std::optional<PaymentMethodChoice>> escaped(
            askPaymentMethodChoice(h->root(), {}, u"cash"_s));
        QTRY_VERIFY(h->findVisible(u"confirm-payment-method"_s));
        QTest::keyClick(&h->view(), Qt::Key_Escape);
        QTRY_VERIFY(escaped.isDone());
        // Leaving is an ordinary end: the task succeeds and holds no value, so callers handle it
        // as "nothing chosen" and not as an error.
        QVERIFY(escaped.succeeded() && !escaped.value());

        TaskWatch<std::optional<ReturnChoice>> closed(
            askReturnChoice(h->root(), std::vector<Json>{dialogLine(1, "Cola", "", 1)}, u"Rs"_s));
        // The dialog has to be open before the window goes; otherwise the case would not cover a
        // question cut off halfway.
        QTRY_VERIFY(h->findVisible(u"confirm-return"_s));
        h.reset();
        // The task must end although its window no longer exists. From here on `h` is null and
        // must not be used.
        QTRY_VERIFY(closed.isDone());
        QVERIFY(closed.succeeded() && !closed.value());
    }
};

QTEST_MAIN(TestOrderActionDialogs)
#include "tst_order_action_dialogs.moc"
