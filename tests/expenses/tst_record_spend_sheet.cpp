// The record-expense sheet against the fake service: the heads and places it offers online and
// offline, the body it sends, the checks that stop it, and what it holds on the till when the
// service cannot take the expense, also after the sheet has gone.

#include "expense_till.h"
#include "features/expenses/record_spend_form.h"
#include "features/expenses/record_spend_sheet.h"
#include "features/shifts/current_shift.h"
#include "support/await_task.h"
#include "support/json_of.h"
#include "support/qml_harness.h"
#include "support/task_watch.h"
#include "support/wide_ids.h"

#include <QTest>

using namespace Qt::StringLiterals;
using Json = nlohmann::ordered_json;

namespace {

// Puts a window and the sheet's pending result on top of the ExpenseTill fixture. Replies, drawer,
// bundle and sign-in are set up before show(), since the sheet loads as it opens; then the test
// types and clicks, and closedWith() reads how the sheet ended.
struct SheetTill : ExpenseTill {
    QmlHarness h{{1280, 1000}};
    // Empty until show() has opened the sheet, so anything that reads it must come after show().
    // The tests see three outcomes: true for recorded, false for the cancel button, and nullopt
    // when Escape takes the sheet away. Being declared after h, it is destroyed before the window.
    std::optional<TaskWatch<std::optional<bool>>> sheet;

    // Passing nullopt gives a till with no paired terminal, which checksStopTheRecord uses to
    // reach the missing-branch check.
    explicit SheetTill(std::optional<Json> terminal = pairedTill) : ExpenseTill(terminal) {}

    // The heads are fixed as 4 and 5 because tests click them by id, as in record-spend-head-4;
    // only the places vary. An empty array means the service offers no place.
    void serveChoices(const Json &piles) {
        service.on("GET", u"expense-categories"_s)
            .reply(200, {{"data",
                          Json::array({{{"id", 4}, {"name", "Tea"}}, {{"id", 5}, {"name", "Transport"}}})}});
        service.on("GET", u"expenses/options"_s).reply(200, {{"data", {{"paid_from", piles}}}});
    }

    // True once the form exists and has stopped loading, even when a load failed;
    // cancelAndAFailedLoad relies on that. The form is tested for null first because findChild
    // finds nothing until the sheet has been built.
    bool show() {
        if (!h.loadSource("import QtQuick\nRectangle { color: \"#dde3ea\" }\n")) return false;
        sheet.emplace(openRecordSpendSheet(h.root()));
        return QTest::qWaitFor([&] { return form() && !form()->loading(); }, patient(kExpenseStepTimeout));
    }
    // Looked up afresh on each call instead of being kept, so no pointer outlives the sheet. Null
    // while no form is in the window.
    RecordSpendForm *form() {
        return h.view().contentItem()->findChild<RecordSpendForm *>(u"record-spend-form"_s);
    }
    bool shown(const QString &name) { return h.findVisible(name) != nullptr; }
    // A missing item gives "<no name>" with its name filled in, so a failed comparison says which
    // item was absent. The property is a parameter because the error item keeps its words in
    // "message", not "text".
    QString text(const QString &name, const char *property = "text") {
        QQuickItem *item = h.findVisible(name);
        return item ? item->property(property).toString() : u"<no %1>"_s.arg(name);
    }
    // Key events go to whatever holds focus, so the field is focused first; it must already exist.
    // The text is sent one character at a time and must be Latin-1, as toLatin1 turns anything
    // else into 0. An empty text only moves the focus.
    void type(const QString &field, const QString &typed) {
        h.find(field)->forceActiveFocus();
        for (const QChar c : typed)
            QTest::keyClick(&h.view(), c.toLatin1());
    }
    // The value is read only after the sheet is done; on a timeout the && stops short and gives
    // false. Comparing optionals keeps a dismissal (nullopt) apart from a cancel (false).
    bool closedWith(std::optional<bool> outcome) {
        return QTest::qWaitFor([&] { return sheet->isDone(); }, patient(kExpenseStepTimeout)) &&
               sheet->value() == outcome;
    }
    // What the store holds at this moment. A post that is still waiting may add a row later, so
    // such a test has to poll this.
    std::vector<OutboxSpend> held() { return awaitTask(store().heldSpends()); }
};

} // namespace

// Qt Test runs each private slot as a test and feeds it the rows of the slot with the same name
// plus _data. Every test builds its own SheetTill, so no drawer, reply or held expense passes from
// one row to the next.
class TestRecordSpendSheet : public QObject {
    Q_OBJECT
private slots:
    // Online: the service's heads and places, and the body of the post, with blank inputs left
    // out, the others trimmed, and the drawer only while one is open.
    void anExpenseGoesUpAsTyped_data() {
        QTest::addColumn<Json>("piles");
        QTest::addColumn<bool>("drawer");
        // Empty means that no line about the place may be shown, which holds both for a choice of
        // two and for no place at all.
        QTest::addColumn<QString>("pileLine");
        QTest::addColumn<Json>("paidFrom");
        const Json two =
            Json::array({{{"value", "till"}, {"label", "Till"}}, {{"value", "bank"}, {"label", "Bank"}}});
        QTest::newRow("two places, drawer open") << two << true << QString() << Json("bank");
        // A sole place is told in a sentence instead of offered as a button, with its label
        // lowercased: "Back Safe" becomes "Out of the back safe."
        QTest::newRow("one place, no drawer") << Json::array({{{"value", "safe"}, {"label", "Back Safe"}}})
                                              << false << u"Out of the back safe."_s << Json("safe");
        // Json() is null, so the expected body still has the paid_from key, with null as its
        // value.
        QTest::newRow("no place") << Json::array() << true << QString() << Json();
    }
    void anExpenseGoesUpAsTyped() {
        QFETCH(Json, piles);
        QFETCH(bool, drawer);
        QFETCH(QString, pileLine);
        QFETCH(Json, paidFrom);
        SheetTill till;
        if (drawer) till.keepDrawer(u"drawer-1"_s, 41, true);
        till.serveChoices(piles);
        till.service.on("POST", u"expenses"_s).reply(201, {{"data", {{"id", 9}}}});
        QVERIFY(till.show());
        // Opening the sheet asks for each list exactly once.
        QCOMPARE(till.service.count("GET", u"expense-categories"_s), 1);
        QCOMPARE(till.service.count("GET", u"expenses/options"_s), 1);
        QVERIFY(till.shown(u"record-spend-head-4"_s));
        QVERIFY(!till.shown(u"record-spend-no-heads"_s));
        QCOMPARE(till.shown(u"record-spend-pile-line"_s), !pileLine.isEmpty());
        if (!pileLine.isEmpty()) QCOMPARE(till.text(u"record-spend-pile-line"_s), pileLine);
        QCOMPARE(till.shown(u"record-spend-pile-bank"_s), piles.size() > 1);
        // Checked before the first type(), which forces the focus itself and would hide a sheet
        // that opened without it.
        QVERIFY(till.h.find(u"record-spend-amount"_s)->hasActiveFocus());

        till.type(u"record-spend-amount"_s, u"120.5"_s);
        QVERIFY(till.h.click(u"record-spend-head-5"_s));
        // With a single place nothing is clicked, yet the body must name it: the form picks a sole
        // place by itself.
        if (piles.size() > 1) QVERIFY(till.h.click(u"record-spend-pile-bank"_s));
        till.type(u"record-spend-payee"_s, u"  Rickshaw "_s);
        // Three spaces trim to nothing, so the expected body has no key for the reference.
        till.type(u"record-spend-reference"_s, u"   "_s);
        till.type(u"record-spend-note"_s, u"to the market"_s);
        QVERIFY(till.h.screenshot(u"record-spend-sheet"_s).size());
        QVERIFY(till.h.click(u"record-spend-save"_s));
        QVERIFY(till.closedWith(true));

        Json expected = {{"expense_category_id", 5},
                         {"paid_from", paidFrom},
                         {"amount", 120.5},
                         {"payee", "Rickshaw"},
                         {"notes", "to the market"}};
        // The drawer goes by its client uuid, not by the id 41. ordered_json keeps keys in the
        // order they are added, so this one goes in ahead of branch_id.
        if (drawer) expected["shift_client_uuid"] = "drawer-1";
        expected["branch_id"] = 3;
        const Json sent = till.service.requestsTo("POST", u"expenses"_s).last().json;
        // These two values differ from run to run, so they are copied from the body that was sent.
        // If a key were absent, value() would give "" and the expected body would hold a key that
        // the sent one lacks.
        expected["client_uuid"] = sent.value("client_uuid", "");
        expected["rung_at"] = sent.value("rung_at", "");
        COMPARE_JSON(sent, expected);
        QVERIFY(till.held().empty());
        QML_VERIFY_CLEAN(till.h);
    }

    // What the form says of the drawer follows the place chosen: out of the till the drawer will
    // be short by it; out of the back safe or the bank it will not.
    void theDrawerLineFollowsThePlace_data() {
        QTest::addColumn<QString>("pile");
        QTest::addColumn<QString>("line");
        const QString notShort = u"The drawer will not be short by it: this does not come out of the till."_s;
        QTest::newRow("till") << u"till"_s
                              << u"The drawer will be expected to be short by exactly this much."_s;
        QTest::newRow("back safe") << u"safe"_s << notShort;
        QTest::newRow("bank") << u"bank"_s << notShort;
    }
    void theDrawerLineFollowsThePlace() {
        QFETCH(QString, pile);
        QFETCH(QString, line);
        SheetTill till;
        till.keepDrawer(u"drawer-1"_s, 41, true);
        till.serveChoices(Json::array({{{"value", "till"}, {"label", "Till"}},
                                       {{"value", "safe"}, {"label", "Back safe"}},
                                       {{"value", "bank"}, {"label", "Bank account"}}}));
        QVERIFY(till.show());
        // The button's name ends in the place's value, not its label, so the row's pile serves for
        // both.
        QVERIFY(till.h.click(u"record-spend-pile-"_s + pile));
        QTRY_COMPARE(till.text(u"record-spend-drawer-line"_s), line);
        if (pile == u"safe") QVERIFY(!till.h.screenshot(u"record-spend-sheet-safe"_s).isEmpty());
        QML_VERIFY_CLEAN(till.h);
    }

    // Where the shop requires a drawer and none is open, a spend out of the till waits for one:
    // the open-drawer sheet comes first and the spend goes up in the drawer opened there; dismissed,
    // nothing goes. A spend from the bank needs no drawer.
    void aTillSpendWithoutADrawerOpensOneFirst_data() {
        QTest::addColumn<QString>("pile");
        QTest::addColumn<QString>("drawer"); // "opened", "dismissed" or "none asked"
        QTest::newRow("till, a drawer opened") << u"till"_s << u"opened"_s;
        QTest::newRow("till, the sheet dismissed") << u"till"_s << u"dismissed"_s;
        QTest::newRow("bank") << u"bank"_s << u"none asked"_s;
    }
    void aTillSpendWithoutADrawerOpensOneFirst() {
        QFETCH(QString, pile);
        QFETCH(QString, drawer);
        SheetTill till;
        // The bundle makes a drawer compulsory, and no keepDrawer call follows, so the till starts
        // without one.
        till.loadBundle({{"shifts.required", true}});
        till.serveChoices(
            Json::array({{{"value", "till"}, {"label", "Till"}}, {{"value", "bank"}, {"label", "Bank"}}}));
        till.service.on("POST", u"expenses"_s).reply(201, {{"data", {{"id", 9}}}});
        // The service knows of no open shift either, so the only way to a drawer is the post to
        // shifts/open below.
        till.service.on("GET", u"shifts/current"_s).reply(200, {{"shift", nullptr}});
        till.service.on("POST", u"shifts/open"_s).reply(201, {{"data", {{"id", 41}}}});
        QVERIFY(till.show());
        till.type(u"record-spend-amount"_s, u"300"_s);
        QVERIFY(till.h.click(u"record-spend-head-4"_s));
        QVERIFY(till.h.click(u"record-spend-pile-"_s + pile));
        QVERIFY(till.h.click(u"record-spend-save"_s));

        if (drawer == u"none asked") {
            QVERIFY(till.closedWith(true));
            // The drawer's key must be absent from the body, not merely empty.
            QVERIFY(
                !till.service.requestsTo("POST", u"expenses"_s).last().json.contains("shift_client_uuid"));
            QCOMPARE(till.service.count("POST", u"shifts/open"_s), 0);
            return;
        }
        QTRY_VERIFY(till.shown(u"open-shift-amount"_s));
        // Counted while the open-drawer sheet is up: the expense has to wait for the drawer, not
        // go up beside the request for one.
        QCOMPARE(till.service.count("POST", u"expenses"_s), 0);
        QVERIFY(!till.h.screenshot(u"record-spend-asks-for-a-drawer"_s).isEmpty());
        if (drawer == u"dismissed") {
            QTest::keyClick(&till.h.view(), Qt::Key_Escape);
            QTRY_VERIFY(!till.shown(u"open-shift-amount"_s));
            // Dismissing the inner sheet must also end the save that was waiting on it; the record
            // sheet stays open with its save button, so the user can try again.
            QTRY_VERIFY(!till.form()->saving());
            QVERIFY(till.shown(u"record-spend-save"_s));
            QCOMPARE(till.service.count("POST", u"expenses"_s), 0);
            QVERIFY(till.held().empty());
            return;
        }
        till.type(u"open-shift-amount"_s, u"2000"_s);
        QVERIFY(till.h.click(u"open-shift-submit"_s));
        QVERIFY(till.closedWith(true));
        // The reply to shifts/open carries only the id 41, so the uuid to expect is read from the
        // till's own current shift.
        const std::optional<LocalShift> opened = till.registry->read(currentShiftProvider).state();
        QVERIFY(opened);
        const Json sent = till.service.requestsTo("POST", u"expenses"_s).last().json;
        QCOMPARE(QString::fromStdString(sent.value("shift_client_uuid", "")), opened->clientUuid);
        QML_VERIFY_CLEAN(till.h);
    }

    // A head id no JS number holds goes up whole, never as the head beside it; a text that is no
    // id leaves the head chosen as it was.
    void wideHeadIdsGoUpWhole_data() {
        QTest::addColumn<qint64>("id");
        for (const wide_ids::WideId &wide : wide_ids::all)
            QTest::newRow(wide.name) << qint64(wide.id);
    }
    void wideHeadIdsGoUpWhole() {
        QFETCH(qint64, id);
        SheetTill till;
        till.serveChoices(Json::array({{{"value", "till"}, {"label", "Till"}}}));
        // Replaces the heads set by serveChoices. The second head is id - 1, the neighbour that
        // rounding can land on: 9007199254740993 held as a double becomes 9007199254740992, which
        // would record Fuel instead of Tea.
        till.service.on("GET", u"expense-categories"_s)
            .reply(200, {{"data",
                          Json::array({{{"id", id}, {"name", "Tea"}}, {{"id", id - 1}, {"name", "Fuel"}}})}});
        till.service.on("POST", u"expenses"_s).reply(201, {{"data", {{"id", 9}}}});
        QVERIFY(till.show());
        till.type(u"record-spend-amount"_s, u"40"_s);
        QVERIFY(till.h.click(u"record-spend-head-"_s + QString::number(id)));
        // Comes after the click, so that there is a chosen head for a bad text to disturb.
        for (const QString &garbage : wide_ids::garbage)
            till.form()->chooseHead(garbage);
        QVERIFY(till.h.click(u"record-spend-save"_s));
        QVERIFY(till.closedWith(true));
        COMPARE_JSON(till.service.requestsTo("POST", u"expenses"_s).last().json["expense_category_id"],
                     Json(id));
        QML_VERIFY_CLEAN(till.h);
    }

    // Each check stops with its sentence and sends nothing; the branch comes before the amount.
    void checksStopTheRecord_data() {
        QTest::addColumn<bool>("paired");
        QTest::addColumn<QString>("amount");
        QTest::addColumn<bool>("head");
        QTest::addColumn<QString>("error");
        // The amount is 0 here too, so two checks would fail at once; getting the branch's
        // sentence shows which runs first.
        QTest::newRow("no terminal") << false << u"0"_s << true << RecordSpendForm::noBranchMessage;
        QTest::newRow("nothing") << true << u"0"_s << true << RecordSpendForm::nothingMessage;
        QTest::newRow("a lone point") << true << u"."_s << true << RecordSpendForm::nothingMessage;
        QTest::newRow("two points") << true << u"1.2.3"_s << true << RecordSpendForm::nothingMessage;
        QTest::newRow("empty") << true << QString() << true << RecordSpendForm::nothingMessage;
        // To two decimals 0.004 is 0.00, so it counts as no amount.
        QTest::newRow("below a cent") << true << u"0.004"_s << true << RecordSpendForm::nothingMessage;
        // The amount is valid so that the amount check passes and the missing head is what stops
        // the record.
        QTest::newRow("no head") << true << u"50"_s << false << RecordSpendForm::noHeadMessage;
    }
    void checksStopTheRecord() {
        QFETCH(bool, paired);
        QFETCH(QString, amount);
        QFETCH(bool, head);
        SheetTill till(paired ? std::optional(ExpenseTill::pairedTill) : std::nullopt);
        till.serveChoices(Json::array());
        QVERIFY(till.show());
        till.type(u"record-spend-amount"_s, amount);
        if (head) QVERIFY(till.h.click(u"record-spend-head-4"_s));
        QVERIFY(till.h.click(u"record-spend-save"_s));
        QFETCH(QString, error);
        QTRY_COMPARE(till.text(u"record-spend-error"_s, "message"), error);
        // Counted only once the error is showing, when the save has already been stopped.
        QCOMPARE(till.service.count("POST", u"expenses"_s), 0);
        QVERIFY(!till.sheet->isDone());
    }

    // Offline: the bundle's heads, the till as the only place, and the expense held at once.
    void offlineTheExpenseIsHeld() {
        SheetTill till;
        till.loadBundle(Json::object(), Json::array({{{"id", 8}, {"name", "Vegetables"}}}));
        // This drawer has no id from the service, only its uuid, and the held expense must still
        // name it.
        till.keepDrawer(u"drawer-1"_s, std::nullopt, true);
        till.goOffline();
        // Clears whatever the setup asked of the service, so the later check for no requests
        // speaks of the sheet alone.
        till.service.clearLog();
        QVERIFY(till.show());
        QCOMPARE(till.text(u"record-spend-pile-line"_s), u"Out of the till."_s);
        QVERIFY(!till.shown(u"record-spend-pile-till"_s));
        till.type(u"record-spend-amount"_s, u"75"_s);
        QVERIFY(till.h.click(u"record-spend-head-8"_s));
        QVERIFY(till.h.click(u"record-spend-save"_s));
        QVERIFY(till.closedWith(true));
        QVERIFY(till.service.requests().isEmpty());
        const std::vector<OutboxSpend> rows = till.held();
        QCOMPARE(rows.size(), std::size_t(1));
        // Unlike the body sent online, the held payload has no client_uuid, rung_at or branch_id;
        // the row keeps the uuid and the branch in fields of its own.
        COMPARE_JSON(jsonOf(rows.front().payload.toStdString()), (Json{{"expense_category_id", 8},
                                                                       {"paid_from", "till"},
                                                                       {"amount", 75.0},
                                                                       {"shift_client_uuid", "drawer-1"}}));
        // The payload holds only the head's id, 8, so its name is kept beside it in the row.
        QCOMPARE(rows.front().categoryName, std::optional(u"Vegetables"_s));
        QCOMPARE(rows.front().branchId, 3);
        QML_VERIFY_CLEAN(till.h);
    }

    // A failure the till falls back on holds the expense and closes as recorded; any other shows
    // the service's words and keeps what was typed.
    void aFailedPost_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("held");
        QTest::newRow("server") << 503 << true;
        QTest::newRow("refused") << 422 << false;
    }
    void aFailedPost() {
        QFETCH(int, status);
        QFETCH(bool, held);
        SheetTill till;
        till.serveChoices(Json::array());
        // Both rows reply with the same words, so the status alone decides between holding the
        // expense and showing the refusal.
        till.service.on("POST", u"expenses"_s).reply(status, {{"message", "Amount too large."}});
        QVERIFY(till.show());
        till.type(u"record-spend-amount"_s, u"99"_s);
        QVERIFY(till.h.click(u"record-spend-head-4"_s));
        QVERIFY(till.h.click(u"record-spend-save"_s));
        if (held) {
            QVERIFY(till.closedWith(true));
            QCOMPARE(till.held().size(), std::size_t(1));
            return;
        }
        QTRY_COMPARE_WITH_TIMEOUT(till.text(u"record-spend-error"_s, "message"), u"Amount too large."_s,
                                  kExpenseStepTimeout);
        QVERIFY(!till.sheet->isDone());
        QVERIFY(!till.form()->saving());
        QCOMPARE(till.text(u"record-spend-amount"_s), u"99"_s);
        QCOMPARE(till.text(u"record-spend-save"_s), u"Record it"_s);
        QVERIFY(till.held().empty());
    }

    // An expense whose post fails after its sheet was dismissed is held all the same.
    void aDismissedSheetsExpenseIsStillHeld() {
        SheetTill till;
        till.serveChoices(Json::array());
        // The gate keeps the 503 back until open() is called, which lets the test dismiss the
        // sheet while the post is under way.
        auto gate = std::make_shared<FakeGate>();
        till.service.on("POST", u"expenses"_s).waitFor(gate).reply(503);
        QVERIFY(till.show());
        till.type(u"record-spend-amount"_s, u"40"_s);
        QVERIFY(till.h.click(u"record-spend-head-4"_s));
        QVERIFY(till.h.click(u"record-spend-save"_s));
        // Escape must wait until the post has reached the service; dismissed any earlier, the
        // sheet might go before there was an expense in flight.
        QTRY_COMPARE_WITH_TIMEOUT(till.service.count("POST", u"expenses"_s), 1, kExpenseStepTimeout);
        QCOMPARE(till.text(u"record-spend-save"_s), u"Recording…"_s);
        // Cancel is disabled during the save, which leaves Escape as the way this test dismisses
        // the sheet.
        QVERIFY(!till.h.findVisible(u"record-spend-cancel"_s)->isEnabled());
        // Escape takes the sheet away while its post waits.
        QTest::keyClick(&till.h.view(), Qt::Key_Escape);
        QVERIFY(till.closedWith(std::nullopt));
        gate->open();
        QTRY_COMPARE_WITH_TIMEOUT(till.held().size(), std::size_t(1), kExpenseStepTimeout);
        // The held row carries the same uuid as the failed post, so both stand for one expense and
        // not two.
        QCOMPARE(till.held().front().clientUuid,
                 QString::fromStdString(till.service.requestsTo("POST", u"expenses"_s)
                                            .last()
                                            .json["client_uuid"]
                                            .get<std::string>()));
    }

    // Who may record is the service's to say: the sheet sends for anyone, and shows its refusal.
    void theServiceDecidesWhoMayRecord() {
        SheetTill till;
        till.signIn(u"waiter"_s);
        // Confirms that the till itself would say no to a waiter; without that, the post counted
        // below would prove nothing.
        QVERIFY(!till.registry->read(mayRecordSpendProvider).value());
        till.serveChoices(Json::array());
        till.service.on("POST", u"expenses"_s).reply(403, {{"message", "Waiters do not pay out."}});
        QVERIFY(till.show());
        till.type(u"record-spend-amount"_s, u"15"_s);
        QVERIFY(till.h.click(u"record-spend-head-4"_s));
        QVERIFY(till.h.click(u"record-spend-save"_s));
        QTRY_COMPARE_WITH_TIMEOUT(till.text(u"record-spend-error"_s, "message"), u"Waiters do not pay out."_s,
                                  kExpenseStepTimeout);
        QCOMPARE(till.service.count("POST", u"expenses"_s), 1);
        // A 403 is an answer, like the 422 in aFailedPost, so the expense is not held for later.
        QVERIFY(till.held().empty());
    }

    // Only the heads fail to load, while the places arrive. The sheet still finishes loading,
    // shows the error and the empty list of heads, and can be cancelled, which gives false where
    // Escape gives nullopt.
    void cancelAndAFailedLoad() {
        SheetTill till;
        till.service.on("GET", u"expense-categories"_s).reply(500);
        till.service.on("GET", u"expenses/options"_s).reply(200, {{"data", {{"paid_from", Json::array()}}}});
        QVERIFY(till.show());
        QVERIFY(till.shown(u"record-spend-error"_s));
        QVERIFY(till.shown(u"record-spend-no-heads"_s));
        QVERIFY(till.h.click(u"record-spend-cancel"_s));
        QVERIFY(till.closedWith(false));
    }
};

// Supplies main() and runs the class above. The moc include below is needed because a Q_OBJECT
// class is declared in a .cpp file.
QTEST_MAIN(TestRecordSpendSheet)
#include "tst_record_spend_sheet.moc"
