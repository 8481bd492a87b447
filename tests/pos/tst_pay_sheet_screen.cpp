/*
 * Drives the pay sheet through its QML items and checks what they show against the controller
 * behind them and the requests the fake service received. A test sets the till up first, with its
 * bundle, a rung item and a quote reply, because the sheet asks for a price as soon as it opens.
 * It then types, pastes or clicks on items found by object name. A changed method or card part
 * starts another quote, so the tests wait for quoting() to turn false before they read prices or
 * count requests. Replies held behind a gate make the states between asking and answering visible.
 * Slots ending in _data supply the rows, mostly window sizes, for the slot of the same name.
 */
#include "support/metatypes.h"
// The pay sheet on screen over a till on the fake service: the cash received with its filter,
// "Exact" and the change, Charge held back while short, the card's first digits on every input
// path, the method tiles' rows, the salary part, a card part above the bill, the total, cash and
// change in view with Charge, a refusal shown by Charge, and the paid view of a sale saved online
// and of one held on the till. Screenshots of the sheet and the paid view at 1366x768, 800x600
// and 500x800.

#include "features/auth/manager_pin_dialog_controller.h"
#include "features/pay_sheet/after_sale.h"
#include "features/pay_sheet/open_pay_sheet.h"
#include "pay_hold_till.h"
#include "pay_screen.h"
#include "pay_till.h"
#include "pos/in_view.h"
#include "support/json_of.h"
#include "support/qml_harness.h"
#include "support/task_watch.h"
#include "support/wide_ids.h"

#include <QFloat16> // QCOMPARE of Json makes QMetaType look at its comparisons with qfloat16
#include <QPointer>
#include <QQuickItem>
#include <QSGRenderNode>
#include <QSignalSpy>
#include <QTest>

#include <atomic>
#include <chrono>
#include <memory>

using namespace Qt::StringLiterals;
using Json = nlohmann::ordered_json;

namespace {
// Four accounts over three methods. Card has two, so the sheet has to offer a choice, with 32 as
// the default. Wallet and bank have one each. Tests refer to these ids in object names such as
// pay.account.32.
const Json threeAccounts = jsonOf(R"([
  {"id": 31, "name": "HBL card machine", "method": "card"},
  {"id": 32, "name": "Meezan card machine", "method": "card", "is_default": true},
  {"id": 41, "name": "JazzCash", "method": "wallet"},
  {"id": 51, "name": "Meezan Bank", "method": "bank"}])");

// An item of the page under the sheet that counts how often the renderer paints any part of it.
class PaintedUnder : public QQuickItem {
public:
    // Without ItemHasContents Qt Quick never calls updatePaintNode, the node would not exist, and
    // the count would stay 0 whatever was painted.
    PaintedUnder() { setFlag(ItemHasContents); }
    int paints() const { return *m_paints; }
    // Called once the scene has settled, so that paints() then counts from that moment on.
    void forget() { *m_paints = 0; }

protected:
    // Qt passes back the node returned last time, or null at first. The same node is reused and
    // its bounds refreshed, so a resized item still reports the area it covers. The scene graph
    // owns the node.
    QSGNode *updatePaintNode(QSGNode *old, UpdatePaintNodeData *) override {
        auto *node = old ? static_cast<Node *>(old) : new Node(m_paints);
        node->bounds = boundingRect();
        return node;
    }

private:
    // Draws nothing itself. The renderer calls render() whenever it paints this node, which makes
    // the call a direct measure of whether the area under the sheet was drawn again.
    struct Node : QSGRenderNode {
        explicit Node(std::shared_ptr<std::atomic_int> paints) : paints(std::move(paints)) {}
        void render(const RenderState *) override { ++*paints; }
        // Promises that nothing is drawn outside rect(). Without this flag a backend that repaints
        // only changed regions, such as the software one, may fall back to painting the whole
        // scene, and the count would then say nothing about the sheet.
        RenderingFlags flags() const override { return BoundedRectRendering; }
        QRectF rect() const override { return bounds; }
        // Shared with the item because the scene graph may delete the node later than the item
        // goes, and atomic because rendering may run on another thread than the test.
        std::shared_ptr<std::atomic_int> paints;
        QRectF bounds;
    };
    std::shared_ptr<std::atomic_int> m_paints = std::make_shared<std::atomic_int>(0);
};
} // namespace

// Qt Test runs the private slots one after another. Each test builds its own till and screen, so
// no cart, quote or request count carries over from one to the next.
class TestPaySheetScreen : public QObject {
    Q_OBJECT

private slots:
    void theCashReceived() {
        PayTill till;
        till.serveBundle();
        till.ring(1);
        // The half rupee matters: it shows that the total, the text put in by Exact and the change
        // keep their two decimals.
        till.quoteAt(1250.50);
        PayScreen screen;
        screen.open(till.registry->read(menuProvider).value());
        QCOMPARE(screen.text(u"pay.charge"_s), u"Charge Rs 1,250.50"_s);
        // With nothing typed the sale can be charged. The field holds a sale back when it contains
        // too small an amount, not when it is empty.
        QVERIFY(screen.enabled(u"pay.charge"_s));

        // Pasting takes another path than key presses, so the filter is checked here too: the
        // letter is dropped and the digits on both sides of it are joined, 12a34 becoming 1234.
        screen.paste(u"pay.received"_s, u"12a34"_s);
        QCOMPARE(screen.text(u"pay.received"_s), u"1234"_s);

        screen.clear(u"pay.received"_s);
        screen.type(u"pay.received"_s, u"100"_s);
        QCOMPARE(screen.text(u"pay.received"_s), u"100"_s);
        QVERIFY(!screen.enabled(u"pay.charge"_s));
        QCOMPARE(screen.text(u"pay.received-error"_s),
                 u"Less than Rs 1,250.50 — the bill cannot be charged."_s);

        QVERIFY(screen.click(u"pay.exact"_s));
        QCOMPARE(screen.text(u"pay.received"_s), u"1250.50"_s);
        // The text 1250.50 has seven characters, so position 7 is its end and a key pressed next
        // is appended rather than put in the middle.
        QCOMPARE(screen.h.find(u"pay.received"_s)->property("cursorPosition").toInt(), 7);
        QVERIFY(screen.enabled(u"pay.charge"_s));
        // Exact leaves 1250.50 − 1250.50 = 0 to give back, and a change of zero is not shown at
        // all.
        QVERIFY(!screen.h.findVisible(u"pay.change"_s));
        QCOMPARE(screen.text(u"pay.note.2000"_s), u"Rs 2,000.00"_s);

        screen.clear(u"pay.received"_s);
        // A thousands comma is accepted while typing: 2,000 is read as 2000, which gives 2000 −
        // 1250.50 = 749.50 back.
        screen.type(u"pay.received"_s, u"2,000"_s);
        QCOMPARE(screen.money(u"pay.change-amount"_s), u"Rs 749.50"_s);
        QVERIFY(!screen.h.screenshot(u"pay-sheet-cash"_s).isEmpty());
        QML_VERIFY_CLEAN(screen.h);
    }

    // Keys typed into the cash received wake only what follows the typed amount: the method tiles,
    // the account chips and the note buttons stay the items they were, and a refused key is taken
    // back out of the field although the amount did not move.
    void keysInTheCashReceivedWakeOnlyTheCashBox() {
        PayTill till;
        // The two card machines are needed here so that account chips exist and can be watched for
        // being rebuilt.
        till.serveBundle(Json::object(), threeAccounts);
        till.ring(1);
        till.quoteAt(1250.50);
        PayScreen screen;
        screen.open(till.registry->read(menuProvider).value());
        PaySheetController *sheet = screen.sheet();
        QVERIFY(screen.click(u"pay.method.card"_s));
        QTRY_VERIFY(!sheet->quoting());
        QVERIFY(screen.click(u"pay.split-toggle"_s));
        QTRY_VERIFY(!sheet->quoting());
        screen.type(u"pay.split-card"_s, u"250.50"_s);
        QTRY_VERIFY(!sheet->quoting());
        // The card takes 250.50 of 1250.50, which leaves 1000 for cash. The change checked below
        // is counted from this part and not from the whole bill.
        QCOMPARE(sheet->cash()->cashDue(), 1000.0);

        // A QPointer turns null when its item is destroyed. A rebuilt button or chip is therefore
        // noticed even if the new item happened to get the old address.
        const QPointer<QQuickItem> note = screen.h.findVisible(u"pay.note.5000"_s);
        const QPointer<QQuickItem> chip = screen.h.findVisible(u"pay.account.32"_s);
        QVERIFY(note && chip);
        // The spies are made after the method, the split and the quotes have settled, so that what
        // they count comes from the typing alone.
        QSignalSpy cycle(sheet, &PaySheetController::stateChanged);
        QSignalSpy methods(sheet->methods(), &PayMethodsSection::changed);
        QSignalSpy tiles(sheet->methods(), &PayMethodsSection::methodTilesChanged);
        QSignalSpy chips(sheet->methods(), &PayMethodsSection::accountChipsChanged);
        QSignalSpy due(sheet->cash(), &PayCashSection::dueChanged);
        QSignalSpy typed(sheet->cash(), &PayCashSection::changed);
        QSignalSpy offers(sheet->offers(), &PayOffersSection::changed);
        QSignalSpy notes(sheet->notes(), &PayNotesSection::changed);
        QSignalSpy rows(sheet->notes(), &PayNotesSection::quoteRowsChanged);
        QSignalSpy prints(sheet->prints(), &PayPrintsSection::changed);

        screen.type(u"pay.received"_s, u"1500"_s);
        QCOMPARE(screen.money(u"pay.change-amount"_s), u"Rs 500.00"_s);
        // Four characters, four signals: the typed amount is announced once per key. A second
        // announcement per key would wake the cash box twice.
        QCOMPARE(typed.size(), 4);
        for (const QSignalSpy *quiet :
             {&cycle, &methods, &tiles, &chips, &due, &offers, &notes, &rows, &prints})
            QCOMPARE(quiet->size(), 0);
        QCOMPARE(screen.h.findVisible(u"pay.note.5000"_s), note.data());
        QCOMPARE(screen.h.findVisible(u"pay.account.32"_s), chip.data());

        // The amount stays 1500, so no change of value can be relied on to correct the field. Both
        // the visible text and the controller's value are compared, since they could differ.
        screen.type(u"pay.received"_s, u"x"_s);
        QCOMPARE(screen.text(u"pay.received"_s), u"1500"_s);
        QCOMPARE(sheet->cash()->received(), u"1500"_s);
        QML_VERIFY_CLEAN(screen.h);
    }

    // A key that brings up the refusal of a short amount, or takes it away once the amount covers
    // the total (with the change when above it), moves half the sheet, and only the sheet is
    // painted again: the till under it is not, however the sheet is laid out.
    void aKeyInTheCashReceivedPaintsOnlyTheSheet_data() {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("refused");
        QTest::addColumn<bool>("change");
        // Four rows for each of three window sizes, twelve in all, because the sheet is laid out
        // differently as the window shrinks.
        for (const QSize size : {QSize(1366, 768), QSize(1000, 600), QSize(800, 600)}) {
            const QByteArray tag = QByteArray::number(size.width()) + 'x' + QByteArray::number(size.height());
            // The bill is 100. Each row types "before", lets it be painted, then presses one key:
            // 9 and 99 are short, 100 covers the total with no change, and 200 leaves change to
            // give.
            QTest::newRow(tag + " first key") << size << QString() << u"9"_s << true << false;
            QTest::newRow(tag + " still short") << size << u"9"_s << u"9"_s << true << false;
            QTest::newRow(tag + " exactly the total") << size << u"10"_s << u"0"_s << false << false;
            QTest::newRow(tag + " above the total") << size << u"20"_s << u"0"_s << false << true;
        }
    }
    void aKeyInTheCashReceivedPaintsOnlyTheSheet() {
        QFETCH(QSize, size);
        QFETCH(QString, before);
        QFETCH(QString, key);
        QFETCH(bool, refused);
        QFETCH(bool, change);
        PayTill till;
        till.serveBundle();
        till.ring(1);
        till.quoteAt(100);
        PayScreen screen(size);
        // Put into the scene before the sheet is opened and sized to the whole root, so that any
        // repaint outside the sheet's own area would be counted.
        auto *under = new PaintedUnder;
        // The QObject parent deletes the item along with the root, while the parent item set next
        // is what makes it part of the painted scene. Both are needed.
        under->setParent(screen.h.root());
        under->setParentItem(screen.h.root());
        under->setSize(screen.h.root()->size());
        screen.open(till.registry->read(menuProvider).value());
        // Starts each row with the body scrolled to the top, so that rows do not depend on where
        // opening the sheet left it.
        screen.h.find(u"pay-body"_s)->setProperty("contentY", 0);
        screen.type(u"pay.received"_s, before);
        QSignalSpy frames(&screen.h.view(), &QQuickWindow::afterFrameEnd);
        // Asks for a frame even when nothing is left to draw, as may happen when "before" is
        // empty. Without it the wait below could time out.
        screen.h.view().update();
        QTRY_VERIFY(frames.size() > 0);

        // Clears the paints caused by opening the sheet and by the "before" text, which are of no
        // interest here. The frame count is cleared with them.
        under->forget();
        frames.clear();
        screen.type(u"pay.received"_s, key);
        // At least one frame has to end after the key. Otherwise a paint count of 0 would only
        // mean that nothing had been drawn yet.
        QTRY_VERIFY(frames.size() > 0);
        QCOMPARE(screen.text(u"pay.received"_s), before + key);
        QCOMPARE(bool(screen.h.findVisible(u"pay.received-error"_s)), refused);
        QCOMPARE(bool(screen.h.findVisible(u"pay.change"_s)), change);
        QCOMPARE(screen.enabled(u"pay.charge"_s), !refused);
        QCOMPARE(under->paints(), 0);
        QML_VERIFY_CLEAN(screen.h);
    }

    // However the digits come, a card number never reaches the cart or the service.
    void theCardsFirstDigits() {
        PayTill till;
        till.serveBundle();
        till.ring(1);
        // The quote reports a running card offer, the setting in which the sheet asks for the
        // card's first digits once card is chosen.
        till.quoteAt(500, {{"card_offer", {{"running", true}}}});
        PayScreen screen;
        screen.open(till.registry->read(menuProvider).value());
        QVERIFY(screen.click(u"pay.method.card"_s));
        QTRY_VERIFY(!screen.sheet()->quoting());
        QCOMPARE(screen.text(u"card-bin-line"_s), u"Optional"_s);

        screen.paste(u"card-bin"_s, u"12a34"_s);
        QCOMPARE(screen.text(u"card-bin"_s), u"1234"_s);
        // Four digits are too few to use, so the cart holds none. The count taken here is the base
        // for the two checks of how many quotes the digits cause.
        const qsizetype quotes = till.quotes().size();
        QVERIFY(!till.cart().cart().cardBin);

        // Pasted after the 1234 already there, the spaces go and the digits are cut at six: 1234
        // and 567890123456 give 123456. The remaining digits are dropped in the field, before the
        // cart sees them.
        screen.paste(u"card-bin"_s, u"5678 9012 3456"_s);
        QCOMPARE(screen.text(u"card-bin"_s), u"123456"_s);
        QCOMPARE(till.cart().cart().cardBin, std::optional(u"123456"_s));
        QTRY_COMPARE(till.quotes().size(), quotes + 1);
        QTRY_VERIFY(!screen.sheet()->quoting());
        // Sent as JSON text and not as a number, which would lose a leading zero.
        QCOMPARE(till.quotes().last().json["card_bin"], Json("123456"));

        // A seventh digit is refused and asks nothing.
        screen.type(u"card-bin"_s, u"7"_s);
        QCOMPARE(screen.text(u"card-bin"_s), u"123456"_s);
        QCOMPARE(till.quotes().size(), quotes + 1);
        QML_VERIFY_CLEAN(screen.h);
    }

    // An account id no JS number holds goes on the payment whole from its chip, never as the
    // account beside it; a text that is no id picks nothing.
    void wideAccountIdsGoUpWhole_data() {
        QTest::addColumn<qint64>("id");
        for (const wide_ids::WideId &wide : wide_ids::all)
            QTest::newRow(wide.name) << qint64(wide.id);
    }
    void wideAccountIdsGoUpWhole() {
        QFETCH(qint64, id);
        PayTill till;
        // The account next to the wanted one is the default, so both losing the pick and rounding
        // the id would be caught. As a JS number, for instance, 9007199254740993 turns into
        // 9007199254740992, which is exactly id − 1.
        till.serveBundle(Json::object(),
                         Json::array({{{"id", id}, {"name", "HBL card machine"}, {"method", "card"}},
                                      {{"id", id - 1},
                                       {"name", "Meezan card machine"},
                                       {"method", "card"},
                                       {"is_default", true}}}));
        till.ring(1);
        till.quoteAt(500);
        PayScreen screen;
        screen.open(till.registry->read(menuProvider).value());
        QVERIFY(screen.click(u"pay.method.card"_s));
        QTRY_VERIFY(!screen.sheet()->quoting());
        // The chip's name carries the id as decimal text made from the 64-bit integer, so finding
        // the chip already shows that the page kept every digit.
        const QString chip = u"pay.account."_s + QString::number(id);
        QVERIFY(screen.click(chip));
        QVERIFY(screen.h.findVisible(chip)->property("checked").toBool());
        // Both pickers get the same texts, the one for a plain card payment and the one for the
        // card part of a split. The pick made by the chip has to survive them.
        for (const QString &garbage : wide_ids::garbage) {
            screen.sheet()->methods()->pickAccount(garbage);
            screen.sheet()->methods()->pickSplitCardAccount(garbage);
        }
        QCOMPARE(screen.sheet()->paymentRow(u"card"_s, 500)["payment_account_id"], Json(id));
        QML_VERIFY_CLEAN(screen.h);
    }

    // Three accounts' methods and cash make four tiles: three share a row and the fourth gets a
    // row of its own, as wide as that row.
    void fourMethodsFillARowOfThreeAndOneWideTile() {
        PayTill till;
        till.serveBundle(Json::object(), threeAccounts);
        till.ring(1);
        till.quoteAt(500);
        PayScreen screen;
        screen.open(till.registry->read(menuProvider).value());

        QQuickItem *cash = screen.h.findVisible(u"pay.method.cash"_s);
        QQuickItem *card = screen.h.findVisible(u"pay.method.card"_s);
        QQuickItem *wallet = screen.h.findVisible(u"pay.method.wallet"_s);
        QQuickItem *bank = screen.h.findVisible(u"pay.method.bank"_s);
        QVERIFY(cash && card && wallet && bank);
        QCOMPARE(cash->y(), wallet->y());
        QCOMPARE(cash->width(), card->width());
        // An item's y is relative to its parent, so a different y would prove little here. A
        // different parent shows that the bank tile stands in another row.
        QVERIFY(bank->parentItem() != cash->parentItem());
        QCOMPARE(bank->width(), bank->parentItem()->width());
        // Three tiles of equal width and the gaps between them come to a little over three tile
        // widths. The limit of 2.5 leaves room for spacing and still rules out a tile of one or
        // two widths.
        QVERIFY(bank->width() > 2.5 * cash->width());
        // No customer is on this cart. The test that expects the credit tile sets one first.
        QVERIFY(!screen.h.findVisible(u"pay.method.credit"_s));
        // Two card machines: the default one is marked, and picking another asks for no new quote.
        QVERIFY(screen.click(u"pay.method.card"_s));
        QTRY_VERIFY(!screen.sheet()->quoting());
        // Taken after the quote for the card method has come back, so that it is not mistaken for
        // one caused by picking an account.
        const qsizetype quotes = till.quotes().size();
        QCOMPARE(screen.h.findVisible(u"pay.accounts"_s)->property("heading").toString(),
                 u"Which card machine?"_s);
        QVERIFY(screen.h.findVisible(u"pay.account.32"_s)->property("checked").toBool());
        QVERIFY(screen.click(u"pay.account.31"_s));
        QVERIFY(screen.h.findVisible(u"pay.account.31"_s)->property("checked").toBool());
        QVERIFY(!screen.h.findVisible(u"pay.account.32"_s)->property("checked").toBool());
        QCOMPARE(screen.sheet()->paymentRow(u"card"_s, 500)["payment_account_id"], Json(31));
        // A quote asked for by mistake might not be sent at once. The short wait gives it time to
        // show up in the count.
        QTest::qWait(50);
        QCOMPARE(till.quotes().size(), quotes);
        // One account a method: no chips.
        QVERIFY(screen.click(u"pay.method.wallet"_s));
        QVERIFY(!screen.h.findVisible(u"pay.accounts"_s));
        QVERIFY(screen.h.findVisible(u"pay.reference"_s));
        QML_VERIFY_CLEAN(screen.h);
    }

    // The foot through the states: pricing, not priced with the failure, priced, saving.
    void theFootFollowsTheQuoteAndTheSave() {
        PayTill till;
        till.serveBundle();
        till.ring(1);
        // Holds the quote's reply back until the gate opens. An immediate reply could replace
        // "Pricing…" before the test had read it.
        auto quoted = std::make_shared<FakeGate>();
        till.service.on("POST", u"orders/quote"_s)
            .reply(422, {{"message", "This order cannot be priced."}})
            .waitFor(quoted);
        PayScreen screen;
        // The sheet is opened directly here, and the test waits just until it exists, because its
        // first quote is still held at this point.
        screen.watch.emplace(
            openPaySheet(screen.h.root(), till.registry->read(menuProvider).value(), u"Cara"_s));
        QTRY_VERIFY(screen.sheet());
        QCOMPARE(screen.text(u"pay.charge"_s), u"Pricing…"_s);
        QVERIFY(!screen.enabled(u"pay.charge"_s));

        quoted->open();
        QTRY_VERIFY(!screen.sheet()->quoting());
        QCOMPARE(screen.text(u"pay.charge"_s), u"Not priced"_s);
        QVERIFY(!screen.enabled(u"pay.charge"_s));
        QCOMPARE(screen.h.findVisible(u"pay.error"_s)->property("message").toString(),
                 u"This order cannot be priced."_s);

        // The new reply has to be in place before the click, since choosing a method asks for the
        // price again, even when cash is clicked on a cash sale.
        till.quoteAt(500);
        QVERIFY(screen.click(u"pay.method.cash"_s));
        QTRY_VERIFY(!screen.sheet()->quoting());
        QCOMPARE(screen.text(u"pay.charge"_s), u"Charge Rs 500.00"_s);
        QVERIFY(!screen.h.findVisible(u"pay.error"_s));

        // The same kind of gate holds the save, so that "Saving…" and the disabled button, which
        // keeps a second press from charging twice, can be seen.
        auto saved = std::make_shared<FakeGate>();
        till.service.on("POST", u"orders"_s)
            .reply(201, {{"data", {{"id", 5}, {"order_no", "A-5"}}}})
            .waitFor(saved);
        QVERIFY(screen.click(u"pay.charge"_s));
        QTRY_COMPARE(screen.text(u"pay.charge"_s), u"Saving…"_s);
        QVERIFY(!screen.enabled(u"pay.charge"_s));
        saved->open();
        QTRY_VERIFY(screen.h.findVisible(u"paid-view"_s));
        QML_VERIFY_CLEAN(screen.h);
    }

    void theSalaryPart() {
        PayTill till;
        till.serveBundle();
        till.ring(1);
        // The bill is 500 and 300 may still go on salary, so the limit is below the bill and the
        // sale cannot be paid from salary alone.
        till.quoteAt(500, {{"staff_meal", {{"to_salary", {{"allowed", true}, {"left", 300}}}}}});
        PayScreen screen;
        screen.open(till.registry->read(menuProvider).value());
        QVERIFY(screen.click(u"pay.method.payroll"_s));
        QTRY_VERIFY(!screen.sheet()->quoting());

        // The field is empty and its placeholder shows the most that may go on salary. Left empty
        // it counts as that amount, as the rest below shows: 500 − 300 = 200.
        QCOMPARE(screen.h.findVisible(u"salary-part"_s)->property("placeholderText").toString(),
                 u"Rs 300.00"_s);
        QCOMPARE(
            screen.text(u"salary-line"_s),
            u"Rs 300.00 more may go on salary this pay month. The rest — Rs 200.00 — is taken in cash."_s);
        // Since part of the bill falls to cash, the cash field stays on screen although salary is
        // the chosen method.
        QVERIFY(screen.h.findVisible(u"pay.received"_s));
        // An amount above the limit is cut to it: 600 becomes 300. The 100 typed afterwards is
        // below it and is taken as it is, leaving 500 − 100 = 400 in cash.
        screen.type(u"salary-part"_s, u"600"_s);
        QCOMPARE(screen.sheet()->salaryPart(), 300.0);
        screen.clear(u"salary-part"_s);
        screen.type(u"salary-part"_s, u"100"_s);
        QCOMPARE(
            screen.text(u"salary-line"_s),
            u"Rs 300.00 more may go on salary this pay month. The rest — Rs 400.00 — is taken in cash."_s);
        QML_VERIFY_CLEAN(screen.h);
    }

    void aCardPartAboveTheBillIsRefused() {
        PayTill till;
        till.serveBundle();
        till.ring(1);
        till.quoteAt(800);
        PayScreen screen;
        screen.open(till.registry->read(menuProvider).value());
        QVERIFY(screen.click(u"pay.split-toggle"_s));
        QTRY_VERIFY(!screen.sheet()->quoting());
        screen.type(u"pay.split-card"_s, u"1000"_s);
        QTRY_VERIFY(!screen.sheet()->quoting());

        QCOMPARE(screen.text(u"pay.split-error"_s), u"The card part is more than the bill."_s);
        QVERIFY(!screen.enabled(u"pay.charge"_s));
        // Called on the controller, past the disabled button, to show that the refusal is held
        // there as well and no order goes out when charging is reached in some other way.
        screen.sheet()->charge();
        QCOMPARE(till.service.count("POST", u"orders"_s), 0);

        // With 300 on the card the rest is 800 − 300 = 500, the message goes away and Charge comes
        // back, so the refusal does not outlast the amount that caused it.
        screen.clear(u"pay.split-card"_s);
        screen.type(u"pay.split-card"_s, u"300"_s);
        QTRY_VERIFY(!screen.sheet()->quoting());
        QVERIFY(!screen.h.findVisible(u"pay.split-error"_s));
        QCOMPARE(screen.text(u"pay.split-rest"_s),
                 u"The rest — Rs 500.00 — is taken in cash. Each part is taxed at its own rate."_s);
        QVERIFY(screen.enabled(u"pay.charge"_s));
        QML_VERIFY_CLEAN(screen.h);
    }

    // A manager's PIN asked over the sheet takes the Y and N keys from it: a Y typed then charges
    // nothing; once the dialog has gone the key answers the sheet again.
    void theYAndNKeysWaitWhileADialogIsOverTheSheet() {
        PayTill till;
        // With this bundle the sheet takes Y and N as the answer to whether the sale goes to the
        // authority, and the answer is sent with the order.
        till.serveBundle(PayTill::fiscalAsked);
        till.ring(1);
        till.quoteAt(500);
        // Set up before the keys are pressed, so that a Y wrongly reaching the sheet would save
        // the sale and be seen in the checks below.
        till.service.on("POST", u"orders"_s).reply(201, {{"data", {{"id", 5}, {"order_no", "A-5"}}}});
        PayScreen screen;
        screen.open(till.registry->read(menuProvider).value());
        TaskWatch<std::optional<Approval>> asking(
            askManagerPin(screen.h.root(), ApprovalAction::discount, 3, u"Taking Rs 50.00 off this bill."_s));
        QTRY_VERIFY(screen.h.findVisible(u"manager-pin-field"_s));
        // Being visible is not enough: the keys go to whichever item has the focus, so the test
        // waits until the PIN field has it.
        QTRY_VERIFY(screen.h.findVisible(u"manager-pin-field"_s)->hasActiveFocus());
        QTest::keyClick(&screen.h.view(), Qt::Key_Y);
        QTest::keyClick(&screen.h.view(), Qt::Key_N);
        QTest::qWait(50);
        QCOMPARE(till.service.count("POST", u"orders"_s), 0);
        QVERIFY(!screen.sheet()->saving());

        QVERIFY(screen.h.click(u"manager-pin-cancel"_s));
        QTRY_VERIFY(asking.isDone());
        QTRY_VERIFY(!screen.h.findVisible(u"manager-pin-field"_s));
        // Well after the keys before it, so it is not taken for a scanner's.
        till.clock->advance(std::chrono::milliseconds(200));
        QTest::keyClick(&screen.h.view(), Qt::Key_Y);
        QTRY_VERIFY(screen.sheet()->paid());
        // Only the presence of the field is checked: the order carries an answer, so it was the Y
        // key that charged it.
        QVERIFY(till.service.requestsTo("POST", u"orders"_s).front().json.contains("send_to_authority"));
    }

    // What the cashier reads off to take cash stands in view beside Charge as the sheet opens:
    // the total, the cash received and the change, with all six methods offered (none of their
    // names cut). A compact window shows the total with Charge and scrolls to the cash.
    void theTotalCashAndChangeBesideCharge_data() {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QStringList>("inView");
        // The names in this list have to be in view as a whole without scrolling. The 500x800 row
        // asks for two of them, since the cash is scrolled to there.
        const QStringList all{u"pay.charge"_s, u"pay.total"_s, u"pay.received"_s, u"pay.change"_s};
        QTest::newRow("1366x768") << QSize(1366, 768) << all;
        QTest::newRow("800x600") << QSize(800, 600) << all;
        QTest::newRow("500x800") << QSize(500, 800) << QStringList{u"pay.charge"_s, u"pay.total"_s};
    }
    void theTotalCashAndChangeBesideCharge() {
        QFETCH(QSize, size);
        QFETCH(QStringList, inView);
        PayTill till;
        till.serveBundle(Json::object(), threeAccounts);
        till.ring(1, 2);
        till.ring(4, 3);
        // Credit needs someone to owe the money, so a customer goes on the cart. The salary block
        // in the quote below brings the payroll tile, and the accounts bring card, wallet and
        // bank.
        till.cart().setCustomer({.id = 12, .name = u"Ali Traders"_s});
        // The sums agree: 1172.41 at 16 percent is 187.59 when rounded, and together they make
        // 1360. The tax row and the two cart lines also give the sheet more to fit in.
        till.service.on("POST", u"orders/quote"_s).reply(200, {{"data", jsonOf(R"({
            "totals": {"items_total": 1172.41, "tax_amount": 187.59, "total": 1360},
            "tax_breakdown": [{"name": "GST", "rate": 16, "amount": 187.59}],
            "staff_meal": {"to_salary": {"allowed": true, "left": 300}}})")}});
        PayScreen screen(size);
        screen.open(till.registry->read(menuProvider).value());
        for (const QString &method :
             {u"cash"_s, u"card"_s, u"wallet"_s, u"bank"_s, u"credit"_s, u"payroll"_s})
            QVERIFY2(screen.h.findVisible(u"pay.method."_s + method), qPrintable(method));
        screen.type(u"pay.received"_s, u"2000"_s);
        // Typing may have scrolled the body to the field. It goes back to the top, because the
        // check is about what the cashier sees as the sheet opens: 2000 received for 1360, so 640
        // back.
        screen.h.find(u"pay-body"_s)->setProperty("contentY", 0);
        QCOMPARE(screen.money(u"pay.change-amount"_s), u"Rs 640.00"_s);
        // The row's tag is part of the name, so one window size does not overwrite the picture of
        // another.
        QVERIFY(!screen.h.screenshot(u"pay-sheet-in-view-"_s + QString::fromLatin1(QTest::currentDataTag()))
                     .isEmpty());
        for (const QString &name : inView)
            QVERIFY2(in_view::whole(screen.h.findVisible(name)), qPrintable(name));
        // Looks over the whole window for texts that do not fit their place. On failure the texts
        // themselves are printed, one per line.
        const QStringList cut = in_view::cutTexts(screen.h.view());
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(u'\n')));
        QML_VERIFY_CLEAN(screen.h);
    }

    // A charge the service refuses says why where the cashier's eyes are, by Charge, however tall
    // the list above it and whatever the window.
    void aRefusalShowsByCharge_data() {
        QTest::addColumn<QSize>("size");
        for (const QSize size : {QSize(796, 796), QSize(1366, 768), QSize(800, 600), QSize(500, 800)})
            QTest::addRow("%dx%d", size.width(), size.height()) << size;
    }
    void aRefusalShowsByCharge() {
        QFETCH(QSize, size);
        PayTill till;
        till.serveBundle(Json::object(), threeAccounts);
        till.ring(1);
        till.quoteAt(500);
        till.service.on("POST", u"orders"_s).reply(422, {{"message", "This till may not take this sale."}});
        PayScreen screen(size);
        screen.open(till.registry->read(menuProvider).value());
        // The body is at its top when Charge is pressed, so the message has to appear near the
        // button without anyone scrolling to it.
        screen.h.find(u"pay-body"_s)->setProperty("contentY", 0);
        QVERIFY(screen.click(u"pay.charge"_s));
        QTRY_VERIFY(screen.h.findVisible(u"pay.error"_s));
        QQuickItem *error = screen.h.findVisible(u"pay.error"_s);
        QCOMPARE(error->property("message").toString(), u"This till may not take this sale."_s);
        QVERIFY(!screen.h.screenshot(u"pay-sheet-refused-"_s + QString::fromLatin1(QTest::currentDataTag()))
                     .isEmpty());
        QVERIFY(in_view::whole(error));
        QQuickItem *charge = screen.h.findVisible(u"pay.charge"_s);
        QVERIFY(in_view::whole(charge));
        const QRectF said = in_view::rectOf(error);
        const QRectF button = in_view::rectOf(charge);
        // The message has to end above the button and at most 40 pixels away from it. Being in
        // view alone would also accept a message at the far end of the sheet.
        QVERIFY(said.bottom() <= button.top());
        QVERIFY(button.top() - said.bottom() < 40);
        QML_VERIFY_CLEAN(screen.h);
    }

    void thePaidView_data() {
        QTest::addColumn<QSize>("size");
        QTest::newRow("1366x768") << QSize(1366, 768);
        QTest::newRow("800x600") << QSize(800, 600);
        QTest::newRow("500x800") << QSize(500, 800);
    }
    void thePaidView() {
        QFETCH(QSize, size);
        const QString tag = u"%1x%2"_s.arg(size.width()).arg(size.height());
        PayTill till;
        till.serveBundle();
        till.ring(1, 2);
        till.quoteAt(1250.50);
        // The reply's change matches what the cashier is owed, 2000 − 1250.50 = 749.50, so the
        // paid view and the sheet tell the same story.
        till.service.on("POST", u"orders"_s)
            .reply(201, {{"data", {{"id", 88}, {"order_no", "A-88"}, {"change_amount", 749.5}}}});
        PayScreen screen(size);
        screen.open(till.registry->read(menuProvider).value());
        screen.type(u"pay.received"_s, u"2000"_s);
        QVERIFY(!screen.h.screenshot(u"pay-sheet-"_s + tag).isEmpty());
        QVERIFY(screen.click(u"pay.charge"_s));

        QTRY_VERIFY(screen.h.findVisible(u"paid-view"_s));
        QCOMPARE(screen.text(u"sheet-header-title"_s), u"Paid"_s);
        QCOMPARE(screen.text(u"paid.title"_s), u"Sale saved"_s);
        QCOMPARE(screen.text(u"paid.number"_s), u"A-88"_s);
        QCOMPARE(screen.money(u"paid.change-amount"_s), u"Rs 749.50"_s);
        QVERIFY(!screen.h.findVisible(u"paid.offline"_s));
        QVERIFY(!screen.h.findVisible(u"pay.charge"_s));
        // No receipt printer on this till: the crossed-out line, and Print again.
        QTRY_VERIFY(screen.sheet()->prints()->hasReceiptOutcome());
        QCOMPARE(screen.text(u"paid.receipt-line"_s), screen.sheet()->prints()->receiptSentence());
        QVERIFY(screen.enabled(u"paid.print-again"_s));
        QVERIFY(!screen.h.findVisible(u"paid.kitchen-line"_s));
        QVERIFY(screen.h.findVisible(u"paid.printers"_s));
        QVERIFY(!screen.h.screenshot(u"paid-view-"_s + tag).isEmpty());
        // "Printers" opens the printers screen over the sheet; its Back leaves the sheet as it was.
        QVERIFY(screen.click(u"paid.printers"_s));
        QTRY_VERIFY(screen.h.findVisible(u"printers-screen"_s));
        QVERIFY(screen.click(u"screen-scaffold-back"_s));
        QTRY_VERIFY(!screen.h.findVisible(u"printers-screen"_s));
        QVERIFY(screen.h.findVisible(u"paid-view"_s));
        // Print again prints once more, and says so while it does.
        QSignalSpy printed(&till.registry->read(afterSaleProvider), &AfterSale::receiptPrinted);
        QVERIFY(screen.click(u"paid.print-again"_s));
        QTRY_COMPARE(printed.count(), 1);
        QTRY_VERIFY(!screen.sheet()->prints()->printingReceipt());
        // Called directly so that the line can be read straight after it, before the event loop
        // runs and the print can finish. A wait in between could miss "Printing the receipt…".
        screen.sheet()->prints()->printReceipt();
        QCOMPARE(screen.text(u"paid.receipt-line"_s), u"Printing the receipt…"_s);
        QTRY_COMPARE(printed.count(), 2);
        QCOMPARE(screen.text(u"paid.receipt-line"_s), screen.sheet()->prints()->receiptSentence());

        QVERIFY(screen.click(u"paid.next"_s));
        // The task returned on opening the sheet ends when the cashier moves on to the next sale,
        // which is how the caller learns that the sheet is finished.
        QTRY_VERIFY(screen.watch->isDone());
        QML_VERIFY_CLEAN(screen.h);
    }

    // Uses the same three window sizes, so the size column fetched below is the one declared
    // there.
    void theHeldView_data() { thePaidView_data(); }
    void theHeldView() {
        QFETCH(QSize, size);
        const QString tag = u"%1x%2"_s.arg(size.width()).arg(size.height());
        // This till keeps the sale to itself instead of getting it saved by the service, and its
        // printers work, so receipt and kitchen lines report success.
        PayHoldTill till;
        till.ring(1);
        till.quoteAt(500);
        PayScreen screen(size);
        screen.open(till.menu());
        screen.type(u"pay.received"_s, u"1000"_s);
        QVERIFY(screen.click(u"pay.charge"_s));

        QTRY_VERIFY(screen.h.findVisible(u"paid-view"_s));
        QCOMPARE(screen.text(u"paid.title"_s), u"Saved on this till"_s);
        // The service has given no order number, so the view shows the till's own reference for
        // the sale.
        QCOMPARE(screen.text(u"paid.number"_s), screen.sheet()->localRef());
        QCOMPARE(screen.money(u"paid.change-amount"_s), u"Rs 500.00"_s);
        QVERIFY(screen.h.findVisible(u"paid.offline"_s));
        QTRY_COMPARE(screen.text(u"paid.kitchen-line"_s), u"Kitchen ticket printed."_s);
        QTRY_VERIFY(screen.sheet()->prints()->receiptPrinted());
        // Once the kitchen ticket is out there is nothing to repeat, so no button for sending it
        // again is offered.
        QVERIFY(!screen.h.findVisible(u"paid.kitchen-again"_s));
        QVERIFY(!screen.h.screenshot(u"held-view-"_s + tag).isEmpty());
        QML_VERIFY_CLEAN(screen.h);
    }
};

// The generated moc source has to be included after this line because the Q_OBJECT class is
// declared in this source file and not in a header. Without it the class would have no meta-object
// and the program would not link.
QTEST_MAIN(TestPaySheetScreen)
#include "tst_pay_sheet_screen.moc"
