// The Expenses screen against the fake service: what it asks for by day and by drawer, the held
// expenses it lists first (every one of them), the total, the drawer it follows or the older one
// picked, and the void.

#include "expense_till.h"
#include "features/expenses/expenses_screen_controller.h"
#include "features/outbox/outbox_notifier.h"
#include "support/await_task.h"
#include "support/qml_harness.h"

#include <QTest>

using namespace Qt::StringLiterals;
using Json = nlohmann::ordered_json;

namespace {

// The amounts come once as text and once as a number, and both must be read. EX-0012 is voided
// though "may_void" is still true, so it adds nothing to a total: these two rows come to 150.
// Neither names "paid_from", and a drawer's list still shows both.
const Json kRows = Json::array({{{"id", 11},
                                 {"expense_no", "EX-0011"},
                                 {"amount", "150.00"},
                                 {"paid_from_label", "Till"},
                                 {"category", "Tea"},
                                 {"may_void", true}},
                                {{"id", 12},
                                 {"expense_no", "EX-0012"},
                                 {"amount", 80},
                                 {"paid_from_label", "Till"},
                                 {"voided_at", "2024-03-07T10:00:00Z"},
                                 {"may_void", true}}});

// The base is built first and destroyed last, so the service and registry are there for as long as
// the QML that uses them.
struct ScreenTill : ExpenseTill {
    QmlHarness h{{1366, 900}};

    // Shows no screen yet: a test may still change the role, the drawer or the replies, and then
    // calls show(). A later on() for the same path takes the place of the reply set here.
    explicit ScreenTill(bool drawersRequired = false, std::optional<Json> terminal = pairedTill)
        : ExpenseTill(terminal) {
        loadBundle(Json{{"shifts.required", drawersRequired}});
        service.on("GET", u"expenses"_s).reply(200, {{"data", kRows}});
    }

    // Puts an expense into the till's own store as if it were still to be sent, always at branch
    // 3. With `refused` it is then marked as turned down, with those words.
    void holdSpend(const QString &uuid, std::optional<QString> drawer, double amount = 25,
                   std::optional<QString> refused = std::nullopt) {
        Json payload = {{"expense_category_id", 4}, {"paid_from", "till"}, {"amount", amount}};
        // The drawer is named by its client uuid and only inside the payload; without a drawer the
        // key is left out, not set to null.
        if (drawer) payload["shift_client_uuid"] = drawer->toStdString();
        awaitTask(store().holdSpend(amount, 3, u"Tea"_s, uuid, u"Chai wala"_s, payload, clock->now()));
        if (refused) awaitTask(store().markSpendPushFailed(uuid, *refused));
    }

    // Loads the screen afresh on each call and waits until its first read is over. The controller
    // is asked only after a good load, since without one there is no root to take it from.
    bool show() {
        return h.load(u"features/expenses/ExpensesScreen.qml"_s) &&
               QTest::qWaitFor([&] { return !controller()->loading(); }, patient(kExpenseStepTimeout));
    }
    // Looked up each time and not kept, because a second show() brings a new screen with its own
    // controller.
    ExpensesScreenController *controller() {
        return qvariant_cast<ExpensesScreenController *>(h.root()->property("controller"));
    }
    bool shown(const QString &name) { return h.findVisible(name) != nullptr; }
    // A missing item gives "<no name>" with its own name in it, so a failed comparison says what
    // was not on the screen.
    QString text(const QString &name, const char *property = "text") {
        QQuickItem *item = h.findVisible(name);
        return item ? item->property(property).toString() : u"<no %1>"_s.arg(name);
    }
    // Taken from the controller's rows and not from the drawn cards, so rows scrolled out of view
    // count too. A held expense has no number yet and shows its state there.
    QStringList numbers() {
        QStringList out;
        for (const QVariant &row : controller()->rows())
            out.append(row.toMap()[u"number"_s].toString());
        return out;
    }
    // The same item names occur in every row, so the search starts at the row's card. The leading
    // :: is needed, as the member shown() hides the harness's function of that name.
    QString textIn(const QString &row, const QString &name) {
        QQuickItem *card = h.findVisible(row);
        QQuickItem *item = card ? itemIn(card, name) : nullptr;
        return item && ::shown(item) ? item->property("text").toString() : u"<none>"_s;
    }
    bool shownIn(const QString &row, const QString &name) {
        QQuickItem *card = h.findVisible(row);
        QQuickItem *item = card ? itemIn(card, name) : nullptr;
        return item && ::shown(item);
    }
    // Needs at least one read of the list in the log: last() on an empty list is not allowed.
    QUrlQuery lastQuery() { return service.requestsTo("GET", u"expenses"_s).last().query; }
};

} // namespace

// Each test builds its own till, so held expenses, drawers and the request log start fresh.
class TestExpensesScreen : public QObject {
    Q_OBJECT
private slots:
    // An expense held here that the service already has (the pass has not deleted it yet, or its
    // answer was lost) is listed and counted once, as the service's row.
    void aHeldExpenseTheServiceHasIsListedOnce() {
        ScreenTill till;
        Json rows = kRows;
        // The link between the two: the service gives back the uuid the expense was held under.
        rows[0]["client_uuid"] = "h1";
        till.service.on("GET", u"expenses"_s).reply(200, {{"data", rows}});
        till.holdSpend(u"h1"_s, std::nullopt, 150);
        till.holdSpend(u"h2"_s, std::nullopt, 10);
        QVERIFY(till.show());
        QTRY_COMPARE(till.numbers(), (QStringList{u"Waiting to go up"_s, u"EX-0011"_s, u"EX-0012"_s}));
        // 10 held and 150 from the service; the voided 80 is left out. Counting "h1" twice would
        // give 310.
        QCOMPARE(till.text(u"expenses-total-amount"_s), u"Rs 160.00"_s);
    }

    // A held expense the service refused shows its words with "Send again", which sends it on a
    // pass; only a manager may drop it, after a question.
    void aRefusedExpense_data() {
        QTest::addColumn<QString>("role");
        QTest::addColumn<bool>("mayDrop");
        QTest::newRow("cashier") << u"cashier"_s << false;
        QTest::newRow("branch manager") << u"branch_manager"_s << true;
    }
    void aRefusedExpense() {
        QFETCH(QString, role);
        QFETCH(bool, mayDrop);
        ScreenTill till;
        // Takes the place of the manager the base signed in.
        till.signIn(role);
        // With nothing from the service, the held expense is sure to be row 0.
        till.service.on("GET", u"expenses"_s).reply(200, {{"data", Json::array()}});
        till.holdSpend(u"h1"_s, std::nullopt, 25, u"This expense head is closed."_s);
        QVERIFY(till.show());
        QTRY_COMPARE(till.numbers(), QStringList{u"Needs a manager"_s});
        QCOMPARE(till.textIn(u"expense-row-0"_s, u"expense-error"_s), u"This expense head is closed."_s);
        QVERIFY(till.shownIn(u"expense-row-0"_s, u"expense-send-again"_s));
        QCOMPARE(till.shownIn(u"expense-row-0"_s, u"expense-drop"_s), mayDrop);
        QVERIFY(!till.h.screenshot(u"expenses-refused-%1"_s.arg(role)).isEmpty());
        // Drawn once more on a small screen, then put back to full size before the taps below.
        till.h.view().resize(800, 600);
        till.h.root()->setSize(QSizeF(800, 600));
        QVERIFY(!till.h.screenshot(u"expenses-refused-%1-800x600"_s.arg(role)).isEmpty());
        till.h.view().resize(1366, 900);
        till.h.root()->setSize(QSizeF(1366, 900));
        // Reads the store anew at each call, so a wait on it sees the change.
        const auto held = [&] { return awaitTask(till.store().heldSpends()); };

        if (!mayDrop) {
            // Calls the controller past the hidden button: the right is checked there too, and the
            // expense stays.
            till.controller()->drop(u"h1"_s);
            QCOMPARE(held().size(), std::size_t(1));
            till.service.on("POST", u"expenses"_s).reply(201, {{"data", kRows[0]}});
            QVERIFY(till.h.tap(itemIn(till.h.findVisible(u"expense-row-0"_s), u"expense-send-again"_s)));
            QTRY_COMPARE_WITH_TIMEOUT(till.service.count("POST", u"expenses"_s), 1, kExpenseStepTimeout);
            // The expense goes up under the uuid it was held with, by which a repeat can be
            // recognised.
            COMPARE_JSON(till.service.requestsTo("POST", u"expenses"_s).last().json["client_uuid"], "h1");
            // It leaves the store once the service has taken it.
            QTRY_VERIFY_WITH_TIMEOUT(held().empty(), kExpenseStepTimeout);
            QML_VERIFY_CLEAN(till.h);
            return;
        }
        QVERIFY(till.h.tap(itemIn(till.h.findVisible(u"expense-row-0"_s), u"expense-drop"_s)));
        QTRY_VERIFY(till.shown(u"expense-drop-confirm"_s));
        QCOMPARE(till.text(u"expense-drop-title"_s), u"Drop this expense?"_s);
        QVERIFY(till.h.click(u"expense-drop-confirm"_s));
        // The question comes first: the store is emptied by the confirm, not by the first tap.
        QTRY_VERIFY_WITH_TIMEOUT(held().empty(), kExpenseStepTimeout);
        QTRY_COMPARE(till.controller()->rows().size(), 0);
        // Dropping deletes the expense here without ever sending it.
        QCOMPARE(till.service.count("POST", u"expenses"_s), 0);
        QML_VERIFY_CLEAN(till.h);
    }

    // A shop without drawers reads the business day; held expenses come first and count, a voided
    // row stays listed without counting or a "Void".
    void byDay_data() {
        QTest::addColumn<bool>("dated");
        QTest::addColumn<QString>("heading");
        QTest::newRow("business date known") << true << u"Paid out today"_s;
        QTest::newRow("no business date") << false << u"Paid out (latest)"_s;
    }
    void byDay() {
        QFETCH(bool, dated);
        // A copy, since pairedTill is shared by every test in this program.
        Json terminal = ExpenseTill::pairedTill;
        if (!dated) terminal.erase("business_date");
        ScreenTill till(false, terminal);
        // A day's list takes held expenses whatever drawer they name, even one this till does not
        // know.
        till.holdSpend(u"h1"_s, u"drawer-9"_s, 25);
        till.holdSpend(u"h2"_s, std::nullopt, 10, u"Closed period."_s);
        QVERIFY(till.show());
        const QUrlQuery query = till.lastQuery();
        QCOMPARE(query.queryItemValue(u"branch_id"_s), u"3"_s);
        QCOMPARE(query.hasQueryItem(u"shift_id"_s), false);
        // One business day is asked for as a range that begins and ends on it; without a business
        // date the range is left out and the latest come back.
        QCOMPARE(query.queryItemValue(u"from"_s), dated ? u"2024-03-07"_s : QString());
        QCOMPARE(query.queryItemValue(u"to"_s), dated ? u"2024-03-07"_s : QString());
        // queryItemValue() gives an empty text for a missing key as well as for an empty one, so
        // the key itself is looked for.
        QCOMPARE(query.hasQueryItem(u"from"_s), dated);
        QCOMPARE(query.queryItemValue(u"per_page"_s), u"100"_s);

        QTRY_COMPARE(till.numbers(),
                     (QStringList{u"Waiting to go up"_s, u"Needs a manager"_s, u"EX-0011"_s, u"EX-0012"_s}));
        QVERIFY(!till.shown(u"expenses-drawer-bar"_s));
        QFETCH(QString, heading);
        QCOMPARE(till.text(u"expenses-heading"_s), heading);
        // 25 and 10 held, and 150 from the service. The refused one counts, as its money has left
        // the till all the same; the voided 80 does not.
        QCOMPARE(till.text(u"expenses-total-amount"_s), u"Rs 185.00"_s);
        QVERIFY(till.shownIn(u"expense-row-0"_s, u"expense-waiting"_s));
        QVERIFY(!till.shownIn(u"expense-row-0"_s, u"expense-void"_s));
        // Head, source and payee come from what was stored with the held expense, as the service
        // knows nothing of it yet.
        QCOMPARE(till.textIn(u"expense-row-0"_s, u"expense-detail"_s), u"Tea · Till · Chai wala"_s);
        // A held expense has no id at the service to void, whether waiting or refused.
        QVERIFY(!till.shownIn(u"expense-row-1"_s, u"expense-void"_s));
        QVERIFY(till.shownIn(u"expense-row-2"_s, u"expense-void"_s));
        QVERIFY(!till.shownIn(u"expense-row-2"_s, u"expense-voided"_s));
        QVERIFY(till.shownIn(u"expense-row-3"_s, u"expense-voided"_s));
        // The row still says "may_void"; being voided already outweighs it.
        QVERIFY(!till.shownIn(u"expense-row-3"_s, u"expense-void"_s));
        QVERIFY(till.h.find(u"expense-row-3"_s)
                    ->findChild<QQuickItem *>(u"expense-amount"_s)
                    ->property("font")
                    .value<QFont>()
                    .strikeOut());
        QVERIFY(till.shown(u"expenses-refresh"_s));
        QVERIFY(till.shown(u"expenses-record"_s));
        if (dated) QVERIFY(!till.h.screenshot(u"expenses-screen"_s).isEmpty());
        QML_VERIFY_CLEAN(till.h);
    }

    // Offline nothing is asked: the held expenses alone, all of them, counted in the total.
    void offlineOnlyTheHeldExpenses() {
        ScreenTill till;
        // Padded to two digits, "h00" to "h54", so the uuids sort as they were made.
        for (int i = 0; i < 55; ++i)
            till.holdSpend(u"h%1"_s.arg(i, 2, 10, QChar(u'0')), std::nullopt, 2);
        // Before show(), so the screen never sees a link and does not start a read.
        till.goOffline();
        till.service.clearLog();
        QVERIFY(till.show());
        QCOMPARE(till.service.count("GET", u"expenses"_s), 0);
        QVERIFY(till.shown(u"expenses-offline"_s));
        QVERIFY(!till.shown(u"expenses-loading"_s));
        QVERIFY(!till.shown(u"expenses-refresh"_s));
        // No page limit applies to held expenses: all 55 are listed, and 55 times 2 makes the 110
        // below.
        QCOMPARE(till.controller()->rows().size(), 55);
        QCOMPARE(till.text(u"expenses-total-amount"_s), u"Rs 110.00"_s);
        QVERIFY(!till.h.screenshot(u"expenses-screen-offline"_s).isEmpty());
        QML_VERIFY_CLEAN(till.h);
    }

    // Offline the drawer's expenses are those of the last read, kept, and those held here since,
    // also on a screen opened again; once the held one has gone up, the screen reads the list again
    // by itself.
    void offlineTheLastReadIsKeptAndReadAgainOnceUp() {
        ScreenTill till(true);
        // The drawer has its id at the service, 41, so its list can be asked for and kept.
        till.keepDrawer(u"drawer-1"_s, 41, true);
        QVERIFY(till.show());
        // This read, made while online, is the one that has to last through the rest of the test.
        QTRY_COMPARE(till.numbers(), (QStringList{u"EX-0011"_s, u"EX-0012"_s}));

        till.goOffline();
        till.holdSpend(u"h1"_s, u"drawer-1"_s, 120);
        // A new screen with a new controller: the rows from before must come out of what was kept
        // on the till, not out of memory.
        QVERIFY(till.show());
        QTRY_COMPARE(till.numbers(), (QStringList{u"Waiting to go up"_s, u"EX-0011"_s, u"EX-0012"_s}));
        // 120 held and 150 from the kept read.
        QCOMPARE(till.text(u"expenses-total-amount"_s), u"Rs 270.00"_s);
        QVERIFY(!till.shown(u"expenses-empty"_s));
        QVERIFY(!till.h.screenshot(u"expenses-screen-offline-kept"_s).isEmpty());

        Json rows = kRows;
        // The same expense as the service has it after the push, tied to the held one by "h1".
        rows.insert(rows.begin(), Json{{"id", 13},
                                       {"expense_no", "EX-0013"},
                                       {"amount", 120},
                                       {"paid_from_label", "Till"},
                                       {"client_uuid", "h1"},
                                       {"may_void", true}});
        // Both replies are in place before the link comes back, so no read can bring the old list.
        till.service.on("POST", u"expenses"_s).reply(201, {{"data", rows[0]}});
        till.service.on("GET", u"expenses"_s).reply(200, {{"data", rows}});
        // The link is reported first, so that the pass starts on a till that knows it is online.
        till.registry->read(linkProvider).saw(true);
        till.registry->read(outboxProvider).startSync();
        QTRY_COMPARE_WITH_TIMEOUT(till.service.count("POST", u"expenses"_s), 1, patient(kExpenseStepTimeout));
        // No refresh is called: the screen has to notice by itself that the expense went up.
        QTRY_COMPARE_WITH_TIMEOUT(till.numbers(), (QStringList{u"EX-0013"_s, u"EX-0011"_s, u"EX-0012"_s}),
                                  patient(kExpenseStepTimeout));
        // Unchanged, for the 120 moved from the held rows to the service's and was counted once at
        // each moment.
        QCOMPARE(till.text(u"expenses-total-amount"_s), u"Rs 270.00"_s);
        QML_VERIFY_CLEAN(till.h);
    }

    // What came out of the back safe or the bank did not leave the drawer: it is not among the
    // drawer's expenses, but it is among the day's.
    void aSpendFromTheSafeIsNotTheDrawers_data() {
        QTest::addColumn<bool>("drawers");
        QTest::addColumn<QStringList>("numbers");
        QTest::addColumn<QString>("total");
        // The safe's 500 is left out here and counted in the other row: 150 against 650.
        QTest::newRow("the open drawer") << true << QStringList{u"EX-0011"_s, u"EX-0012"_s} << u"Rs 150.00"_s;
        QTest::newRow("the day") << false << QStringList{u"EX-0014"_s, u"EX-0011"_s, u"EX-0012"_s}
                                 << u"Rs 650.00"_s;
    }
    void aSpendFromTheSafeIsNotTheDrawers() {
        QFETCH(bool, drawers);
        QFETCH(QStringList, numbers);
        QFETCH(QString, total);
        ScreenTill till(drawers);
        if (drawers) till.keepDrawer(u"drawer-1"_s, 41, true);
        Json rows = kRows;
        // Spelled out here, so that the rows differ from the safe's by their source.
        for (Json &row : rows)
            row["paid_from"] = "till";
        rows.insert(rows.begin(), Json{{"id", 14},
                                       {"expense_no", "EX-0014"},
                                       {"amount", 500},
                                       {"paid_from", "safe"},
                                       {"paid_from_label", "Back safe"},
                                       {"may_void", true}});
        // The service gives the same rows for the drawer as for the day, so it is the till that
        // leaves the safe's expense out.
        till.service.on("GET", u"expenses"_s).reply(200, {{"data", rows}});
        QVERIFY(till.show());
        QTRY_COMPARE(till.numbers(), numbers);
        QCOMPARE(till.text(u"expenses-total-amount"_s), total);
    }

    // The open drawer's expenses, asked by its id; another drawer's held ones are not listed.
    void theOpenDrawer() {
        ScreenTill till(true);
        till.keepDrawer(u"drawer-1"_s, 41, true);
        till.holdSpend(u"mine"_s, u"drawer-1"_s, 30);
        till.holdSpend(u"other"_s, u"drawer-2"_s, 70);
        // A held expense that names no drawer is not put down to the open one.
        till.holdSpend(u"none"_s, std::nullopt, 70);
        QVERIFY(till.show());
        const QUrlQuery query = till.lastQuery();
        // The service is asked by its own id for the drawer, while the held expenses are matched
        // by the drawer's uuid.
        QCOMPARE(query.queryItemValue(u"shift_id"_s), u"41"_s);
        QVERIFY(!query.hasQueryItem(u"from"_s));
        // "mine" and the service's two.
        QTRY_COMPARE(till.controller()->rows().size(), 3);
        QCOMPARE(till.text(u"expenses-heading"_s), u"Paid out of this drawer"_s);
        QVERIFY(till.text(u"expenses-drawer-text"_s).startsWith(u"Drawer open since "_s));
        // 30 and 150; either of the 70s would make it 250.
        QCOMPARE(till.text(u"expenses-total-amount"_s), u"Rs 180.00"_s);
    }

    // A drawer opened offline is not asked for until it has its id, which the screen follows.
    void aDrawerWithoutItsIdIsFollowedUntilItHasOne() {
        // This shop does not require drawers, yet an open one still decides what the screen lists.
        ScreenTill till;
        const LocalShift drawer = till.keepDrawer(u"drawer-1"_s, std::nullopt, true);
        till.holdSpend(u"mine"_s, u"drawer-1"_s, 30);
        till.service.clearLog();
        QVERIFY(till.show());
        // Without an id there is nothing to ask by, and the screen does not fall back to the day.
        QCOMPARE(till.service.count("GET", u"expenses"_s), 0);
        // The held expense is found all the same, as it names the drawer by uuid.
        QCOMPARE(till.numbers(), QStringList{u"Waiting to go up"_s});
        LocalShift known = drawer;
        known.serverId = 41;
        // What the till does when the drawer has gone up: the same drawer, now with an id.
        till.registry->read(currentShiftProvider).replace(known);
        QTRY_COMPARE_WITH_TIMEOUT(till.service.count("GET", u"expenses"_s), 1, kExpenseStepTimeout);
        QCOMPARE(till.lastQuery().queryItemValue(u"shift_id"_s), u"41"_s);
        QTRY_COMPARE(till.controller()->rows().size(), 3);

        // The drawer closes: a shop without drawers reads the day again.
        till.registry->read(currentShiftProvider).replace(std::nullopt);
        QTRY_COMPARE_WITH_TIMEOUT(till.service.count("GET", u"expenses"_s), 2, kExpenseStepTimeout);
        QVERIFY(till.lastQuery().hasQueryItem(u"from"_s));
        QTRY_VERIFY(!till.shown(u"expenses-drawer-bar"_s));
    }

    void aShopWithDrawersAndNoneOpen() {
        ScreenTill till(true);
        // Held without a drawer; with none open it is not shown, and there is no total either.
        till.holdSpend(u"h1"_s, std::nullopt, 30);
        till.service.clearLog();
        QVERIFY(till.show());
        QCOMPARE(till.service.count("GET", u"expenses"_s), 0);
        // Where drawers are required, having none open is a state of its own: the day is not read
        // in its place.
        QCOMPARE(till.text(u"expenses-drawer-text"_s), u"No drawer open"_s);
        QCOMPARE(till.text(u"expenses-empty"_s),
                 u"No drawer is open on this till. Pick an older drawer to read what it paid out."_s);
        QVERIFY(till.controller()->rows().isEmpty());
        QVERIFY(!till.shown(u"expenses-total"_s));
    }

    // "Older drawers" lists the open drawer and those closed in the last 30 days; a closed one
    // picked is read and no longer follows the till, until an expense is recorded.
    void olderDrawers() {
        ScreenTill till(true);
        // Opened 2,880 minutes ago and closed eight hours later, so 2,400 minutes ago: well within
        // the 30 days.
        till.keepDrawer(u"old"_s, 17, false, 60 * 24 * 2);
        // Opened 40 days ago and closed the same day, so outside the 30 days; it would have been
        // the third choice.
        till.keepDrawer(u"ancient"_s, 16, false, 60 * 24 * 40);
        till.keepDrawer(u"drawer-1"_s, 41, true);
        QVERIFY(till.show());
        QVERIFY(till.h.click(u"expenses-older"_s));
        // Choices are numbered from 0, the open drawer first, so 1 is the one closed two days ago.
        QTRY_VERIFY(till.shown(u"spend-drawer-1"_s));
        QVERIFY(!till.shown(u"spend-drawer-2"_s));
        const QVariantList choices = till.controller()->drawerChoices();
        QCOMPARE(choices.at(0).toMap()[u"title"_s].toString(), u"Open now"_s);
        QVERIFY(choices.at(0).toMap()[u"selected"_s].toBool());
        QVERIFY(choices.at(1).toMap()[u"title"_s].toString().startsWith(u"Closed "_s));
        QVERIFY(choices.at(1).toMap()[u"subtitle"_s].toString().endsWith(u" by Ayesha"_s));
        QVERIFY(!till.h.screenshot(u"expenses-older-drawers"_s).isEmpty());
        QVERIFY(till.h.click(u"spend-drawer-1"_s));
        // The picked drawer is asked by its own id, 17, and not by the open one's 41.
        QTRY_COMPARE_WITH_TIMEOUT(till.lastQuery().queryItemValue(u"shift_id"_s), u"17"_s,
                                  kExpenseStepTimeout);
        QTRY_COMPARE(till.text(u"expenses-heading"_s), u"Paid out of this drawer (closed)"_s);
        QVERIFY(till.text(u"expenses-drawer-text"_s).startsWith(u"Drawer closed "_s));

        // Not following: the open drawer getting a new id changes nothing.
        const qsizetype asked = till.service.count("GET", u"expenses"_s);
        LocalShift moved = *till.registry->read(currentShiftProvider).state();
        moved.serverId = 42;
        till.registry->read(currentShiftProvider).replace(moved);
        // That nothing happens cannot be polled for, so a wrong request gets a moment to show
        // itself.
        QTest::qWait(50);
        QCOMPARE(till.service.count("GET", u"expenses"_s), asked);

        // Recording brings the screen back to the open drawer.
        till.service.on("GET", u"expense-categories"_s)
            .reply(200, {{"data", Json::array({{{"id", 4}, {"name", "Tea"}}})}});
        // The till's own sources are not needed from the service: an empty list still lets the
        // expense be saved.
        till.service.on("GET", u"expenses/options"_s).reply(200, {{"data", {{"paid_from", Json::array()}}}});
        till.service.on("POST", u"expenses"_s).reply(201, {{"data", {{"id", 20}}}});
        QVERIFY(till.h.click(u"expenses-record"_s));
        QTRY_VERIFY_WITH_TIMEOUT(till.shown(u"record-spend-head-4"_s), kExpenseStepTimeout);
        // Keys go to the item with the focus, so the amount field takes it before the 9 is typed.
        till.h.find(u"record-spend-amount"_s)->forceActiveFocus();
        QTest::keyClick(&till.h.view(), '9');
        QVERIFY(till.h.click(u"record-spend-head-4"_s));
        QVERIFY(till.h.click(u"record-spend-save"_s));
        // 42 and not 41: back on the open drawer, the screen uses the id it has now, not the one
        // from before the pick.
        QTRY_COMPARE_WITH_TIMEOUT(till.lastQuery().queryItemValue(u"shift_id"_s), u"42"_s,
                                  kExpenseStepTimeout);
        QTRY_COMPARE(till.text(u"expenses-heading"_s), u"Paid out of this drawer"_s);
        QML_VERIFY_CLEAN(till.h);
    }

    // The void asks why, posts the reason and reads the list again; a refusal shows the service's
    // words and leaves the list as it was.
    void theVoid_data() {
        QTest::addColumn<int>("status");
        QTest::newRow("voided") << 200;
        QTest::newRow("refused") << 422;
    }
    void theVoid() {
        QFETCH(int, status);
        ScreenTill till;
        // The message is the same in both rows, so the status alone decides how it ends.
        till.service.on("POST", u"expenses/11/void"_s).reply(status, {{"message", "Too late to void."}});
        QVERIFY(till.show());
        QTRY_VERIFY(till.shownIn(u"expense-row-0"_s, u"expense-void"_s));
        QVERIFY(till.h.tap(itemIn(till.h.findVisible(u"expense-row-0"_s), u"expense-void"_s)));
        QTRY_VERIFY(till.shown(u"spend-void-title"_s));
        QCOMPARE(till.text(u"spend-void-title"_s), u"Void EX-0011?"_s);
        // No reason, no void: the button opens once something is typed.
        QVERIFY(!till.h.findVisible(u"spend-void-confirm"_s)->isEnabled());
        // The dialog puts the cursor in the field itself; typing before that would lose the first
        // keys.
        QTRY_VERIFY(till.h.find(u"spend-void-why"_s)->hasActiveFocus());
        // The spaces around the words are typed on purpose: the posted reason is "typed twice"
        // without them.
        for (const char c : std::string("  typed twice "))
            QTest::keyClick(&till.h.view(), c);
        QVERIFY(till.h.findVisible(u"spend-void-confirm"_s)->isEnabled());
        if (status == 200) QVERIFY(!till.h.screenshot(u"expenses-void-dialog"_s).isEmpty());
        QVERIFY(till.h.click(u"spend-void-confirm"_s));
        QTRY_COMPARE_WITH_TIMEOUT(till.service.count("POST", u"expenses/11/void"_s), 1, kExpenseStepTimeout);
        COMPARE_JSON(till.service.requestsTo("POST", u"expenses/11/void"_s).last().json,
                     (Json{{"reason", "typed twice"}}));
        if (status == 200) {
            // One read when the screen opened and one after the void.
            QTRY_COMPARE_WITH_TIMEOUT(till.service.count("GET", u"expenses"_s), 2, kExpenseStepTimeout);
        } else {
            QTRY_COMPARE_WITH_TIMEOUT(till.text(u"expenses-error"_s, "message"), u"Too late to void."_s,
                                      kExpenseStepTimeout);
            // Still the first read alone, and both rows still there.
            QCOMPARE(till.service.count("GET", u"expenses"_s), 1);
            QCOMPARE(till.controller()->rows().size(), 2);
        }
        QML_VERIFY_CLEAN(till.h);
    }

    // The dialog holds the expense tapped: when the list is read again under it (a new expense on
    // top), the void still goes to that one; when it has left the list, to none.
    void theVoidFollowsTheExpense_data() {
        QTest::addColumn<Json>("after");
        QTest::addColumn<QString>("voided");
        // Goes to the top in both cases, where EX-0011 stood, so a dialog that remembered the
        // row's place would void 13.
        const Json newest = {{"id", 13}, {"expense_no", "EX-0013"}, {"amount", 5}, {"may_void", true}};
        Json onTop = Json::array({newest});
        for (const Json &row : kRows)
            onTop.push_back(row);
        QTest::newRow("a new one on top") << onTop << u"expenses/11/void"_s;
        QTest::newRow("gone from the list") << Json::array({newest, kRows[1]}) << QString();
    }
    void theVoidFollowsTheExpense() {
        QFETCH(Json, after);
        QFETCH(QString, voided);
        ScreenTill till;
        // Every id has an answer, so a void sent to the wrong expense is caught by its path in the
        // log below.
        for (const char *id : {"11", "12", "13"})
            till.service.on("POST", u"expenses/%1/void"_s.arg(QLatin1StringView(id))).reply(200);
        QVERIFY(till.show());
        QTRY_VERIFY(till.shownIn(u"expense-row-0"_s, u"expense-void"_s));
        QVERIFY(till.h.tap(itemIn(till.h.findVisible(u"expense-row-0"_s), u"expense-void"_s)));
        QTRY_VERIFY(till.shown(u"spend-void-title"_s));
        QCOMPARE(till.text(u"spend-void-title"_s), u"Void EX-0011?"_s);
        // Set after the dialog has opened on EX-0011, so the change happens under it.
        till.service.on("GET", u"expenses"_s).reply(200, {{"data", after}});
        till.controller()->refresh();
        QStringList listed;
        for (const Json &row : after)
            listed.append(QString::fromStdString(row["expense_no"].get<std::string>()));
        // The new list has to be in before the void is confirmed, or the test would prove nothing
        // about following.
        QTRY_COMPARE_WITH_TIMEOUT(till.numbers(), listed, kExpenseStepTimeout);
        // The read under the dialog must not take the cursor out of the field.
        QTRY_VERIFY(till.h.find(u"spend-void-why"_s)->hasActiveFocus());
        for (const char c : std::string("wrong till"))
            QTest::keyClick(&till.h.view(), c);
        QVERIFY(till.h.click(u"spend-void-confirm"_s));
        // A read of the list asked for after the void stands behind it.
        till.controller()->refresh();
        // One read at the start, one for the changed list, one asked for just above, and a fourth
        // that follows a void that went out. Once they are in, a void would have been logged too.
        QTRY_COMPARE_WITH_TIMEOUT(till.service.count("GET", u"expenses"_s), voided.isEmpty() ? 3 : 4,
                                  kExpenseStepTimeout);
        QStringList posted;
        for (const ReceivedRequest &request : till.service.requests())
            if (request.method == "POST") posted.append(request.path);
        // All POSTs are compared, not just the expected path, so a second void or one to another
        // expense fails.
        QCOMPARE(posted, voided.isEmpty() ? QStringList() : QStringList{voided});
        QML_VERIFY_CLEAN(till.h);
    }

    // "Keep it" voids nothing.
    void keepingIt() {
        ScreenTill till;
        QVERIFY(till.show());
        QTRY_VERIFY(till.shownIn(u"expense-row-0"_s, u"expense-void"_s));
        QVERIFY(till.h.tap(itemIn(till.h.findVisible(u"expense-row-0"_s), u"expense-void"_s)));
        QTRY_VERIFY(till.shown(u"spend-void-keep"_s));
        QVERIFY(till.h.click(u"spend-void-keep"_s));
        QTRY_VERIFY(!till.shown(u"spend-void-title"_s));
        // Checked once the dialog is gone, when the choice has been acted on.
        QCOMPARE(till.service.count("POST", u"expenses/11/void"_s), 0);
    }
};

// Unlike a test without windows this one draws QML and sends taps and keys, so it needs the full
// GUI application.
QTEST_MAIN(TestExpensesScreen)
#include "tst_expenses_screen.moc"
