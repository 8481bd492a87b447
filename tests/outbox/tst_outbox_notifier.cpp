// The outbox controller over the real sync service and store on the fake service: the picture it
// publishes, the triggers that start a pass, the guards that keep passes from overlapping and the
// 60 s retry, with a timer the test fires.

#include "features/outbox/background_sync.h"
#include "features/outbox/outbox_notifier.h"
#include "support/fake_service_till.h"
#include "support/manual_retry_timer.h"
#include "support/sync_ground.h"
#include "support/task_watch.h"

#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// Stands in for the platform's network notices. A test emits changed() on it directly, and the
// emission goes out whatever subscribed says, so ignoring a notice after a refused subscription is
// left to the notifier.
class FakeConnectivity final : public ConnectivitySource {
    Q_OBJECT
public:
    bool available = true;
    bool subscribed = false;
    // The result tells the notifier whether notices will come. With available false, subscribed
    // stays false as well, which lets a test tell a refused subscription from one that was dropped
    // later.
    bool subscribe() override {
        subscribed = available;
        return available;
    }
    void unsubscribe() override { subscribed = false; }
};

// Notes each request for background work in order, so a test can compare the whole sequence. QCoro
// tasks start running when called and these never suspend, so the entry is in the list before the
// call returns, even if the caller doesn't await it.
class RecordingBackground final : public BackgroundSync {
public:
    QStringList calls;
    QCoro::Task<> schedule() override {
        calls << u"schedule"_s;
        co_return;
    }
    QCoro::Task<> cancel() override {
        calls << u"cancel"_s;
        co_return;
    }
    bool sendsInBackground() const override { return false; }
};

// Builds the notifier over a real sync service and store and keeps plain pointers to the fakes it
// handed over. outbox is declared last so that it is destroyed first, while the sync service,
// store and background it was given are still alive. The rig must stay where it was built, because
// the parked callback captures its address.
struct NotifierRig {
    SyncGround t;
    RecordingBackground background;
    // This pointer, lifecycle and timer don't own anything: the objects moved into the notifier's
    // sources, so use them only while outbox holds them.
    FakeConnectivity *connectivity;
    LifecycleSource *lifecycle;
    ManualRetryTimer *timer;
    std::optional<QString> parked;
    std::unique_ptr<OutboxNotifier> outbox;

    explicit NotifierRig(bool connectivityAvailable = true) {
        OutboxNotifier::Sources sources;
        auto c = std::make_unique<FakeConnectivity>();
        c->available = connectivityAvailable;
        // The raw pointer has to be taken before the move, which leaves c null. The lifecycle
        // source and the timer below follow the same order.
        connectivity = c.get();
        sources.connectivity = std::move(c);
        auto l = std::make_unique<LifecycleSource>();
        lifecycle = l.get();
        sources.lifecycle = std::move(l);
        auto m = std::make_unique<ManualRetryTimer>();
        timer = m.get();
        sources.timer = std::move(m);
        // Read at the time of the call, not copied at construction, so a test can set or clear
        // parked between two passes.
        sources.parkedInCart = [this] { return parked; };
        outbox = std::make_unique<OutboxNotifier>(t.sync, t.g.store, background, std::move(sources));
    }

    void load() { awaitTask(outbox->load()); }
    void sync() { awaitTask(outbox->sync()); }
    // Waits for a pass that something other than the test started.
    void settle() { QTRY_VERIFY_WITH_TIMEOUT(!outbox->syncing() && !t.sync.isRunning(), kPatience); }
    qsizetype posts() const { return t.service.count("POST", u"orders"_s); }
};

} // namespace

// Most tests seed the store through the rig, load, fire one trigger and compare the picture, the
// rows and the requests the fake service received. Passes started by a signal or the timer run on
// their own, so those tests call settle() before they look at results. The last test goes through
// the provider registry instead of the rig.
class TestOutboxNotifier : public QObject {
    Q_OBJECT

private slots:
    void theCountsReadTheStatuses_data() {
        QTest::addColumn<QStringList>("statuses");
        QTest::addColumn<int>("refusedRounds");
        QTest::addColumn<int>("waitingRounds");
        QTest::addColumn<int>("pending");
        QTest::addColumn<int>("refused");
        QTest::addColumn<int>("needsAttention");
        QTest::newRow("empty") << QStringList{} << 0 << 0 << 0 << 0 << 0;
        QTest::newRow("pending and half-sent")
            << QStringList{u"pending"_s, u"syncing"_s} << 0 << 0 << 2 << 0 << 0;
        QTest::newRow("an unknown status reads as pending")
            << QStringList{u"queued"_s} << 0 << 0 << 1 << 0 << 0;
        // A sale priced differently went up: the screen asks for a look, nothing waits.
        QTest::newRow("gone up, priced apart, refused")
            << QStringList{u"synced"_s, u"discrepancy"_s, u"rejected"_s} << 0 << 0 << 0 << 1 << 2;
        QTest::newRow("only priced apart") << QStringList{u"discrepancy"_s} << 0 << 0 << 0 << 0 << 1;
        // One refused round and two waiting ones, with no sales: the waiting rounds give pending
        // 2, the refused one gives refused 1 and is also the only thing needing attention.
        QTest::newRow("rounds") << QStringList{} << 1 << 2 << 2 << 1 << 1;
    }
    void theCountsReadTheStatuses() {
        QFETCH(QStringList, statuses);
        QFETCH(int, refusedRounds);
        QFETCH(int, waitingRounds);
        QFETCH(int, pending);
        QFETCH(int, refused);
        QFETCH(int, needsAttention);
        // The store counts them: what the picture lists is a page, not every sale.
        NotifierRig rig;
        // Each sale is stored normally first and its status then overwritten in SQL, which also
        // allows a value such as "queued" that the notifier has no reading for.
        for (int i = 0; i < statuses.size(); ++i) {
            const std::int64_t id = rig.t.sale(u"s%1"_s.arg(i), {.minute = i});
            awaitTask(rig.t.g.db.execute(u"UPDATE outbox_orders SET status = ? WHERE id = ?"_s,
                                         {SqlValue(statuses.at(i)), SqlValue(id)}));
        }
        // Refused rounds take order numbers from 0 and waiting ones from 100, so marking a round
        // failed by its order number can't touch a waiting round.
        for (int i = 0; i < refusedRounds; ++i) {
            awaitTask(rig.t.g.store.queueRound(3, std::nullopt, i, Json::object(), std::nullopt));
            awaitTask(rig.t.g.store.markRoundFailed(i, u"Refused."_s));
        }
        for (int i = 0; i < waitingRounds; ++i)
            awaitTask(rig.t.g.store.queueRound(3, std::nullopt, 100 + i, Json::object(), std::nullopt));
        rig.t.linkDown();
        rig.load();
        const OutboxState &state = rig.outbox->state();
        QCOMPARE(state.pending(), pending);
        QCOMPARE(state.refused(), refused);
        QCOMPARE(state.needsAttention(), needsAttention);
        // Empty means that nothing is held at all, not that nothing waits: the row with a single
        // discrepancy has pending 0 and refused 0, yet the picture must not be empty.
        QCOMPARE(state.isEmpty(), statuses.isEmpty() && refusedRounds + waitingRounds == 0);
    }

    // Sales that went up stay on the till: the picture lists the newest page of them and counts
    // the rest, and a look further down lists the next page.
    void thePictureListsAPageAndCountsTheRest() {
        NotifierRig rig;
        // Two full pages and a short third one. The literal 's100' below relies on a page of 50:
        // that makes 105 sales, s000 to s104, of which s100 to s104 stay pending and give the 5
        // checked later. Change the page size and that literal has to change too.
        const int held = int(OutboxNotifier::listPage) * 2 + 5;
        for (int i = 0; i < held; ++i)
            rig.t.sale(u"s%1"_s.arg(i, 3, 10, QChar(u'0')), {.minute = i});
        // The names are padded to three digits, so comparing them as text in SQL gives the same
        // order as their numbers; without padding s20 would sort after s100.
        awaitTask(
            rig.t.g.db.execute(u"UPDATE outbox_orders SET status = 'synced' WHERE client_uuid < 's100'"_s));
        awaitTask(
            rig.t.g.db.execute(u"UPDATE outbox_orders SET status = 'rejected' WHERE client_uuid = 's000'"_s));
        rig.t.linkDown();
        rig.load();
        // Reads the state afresh on each call, so the same lambda shows the list before and after
        // each listOlder().
        const auto listed = [&] { return fieldOf(rig.outbox->state().held, &OutboxOrder::clientUuid); };
        QCOMPARE(listed().size(), qsizetype(OutboxNotifier::listPage));
        QCOMPARE(listed().front(), u"s%1"_s.arg(held - 1, 3, 10, QChar(u'0')));
        // Listed sales come without their payload, so code that needs the body of a sale can't
        // take it from the picture.
        QVERIFY(rig.outbox->state().held.front().payload.isEmpty());
        QCOMPARE(rig.outbox->pending(), 5);
        // The refused sale is the oldest, far down the list, and still counted.
        QCOMPARE(rig.outbox->refused(), 1);
        QVERIFY(rig.outbox->state().hasOlder());

        // Each look further down extends the list and keeps what was there: 50, then 100, then all
        // 105, where hasOlder() turns false.
        awaitTask(rig.outbox->listOlder());
        QCOMPARE(listed().size(), qsizetype(2 * OutboxNotifier::listPage));
        awaitTask(rig.outbox->listOlder());
        QCOMPARE(listed().size(), qsizetype(held));
        QCOMPARE(listed().back(), u"s000"_s);
        QVERIFY(!rig.outbox->state().hasOlder());
        // A pass keeps the list as long as it was scrolled.
        rig.sync();
        QCOMPARE(listed().size(), qsizetype(held));
    }

    void loadingPublishesThePictureAndTellsTheClientTheDepth() {
        NotifierRig rig;
        rig.t.sale(u"s1"_s);
        rig.t.sale(u"s2"_s, {.minute = 5});
        awaitTask(rig.t.g.store.queueRound(3, std::nullopt, 55, Json::object(), std::nullopt));
        QSignalSpy changed(rig.outbox.get(), &OutboxNotifier::stateChanged);

        rig.load();
        // One load must publish exactly once, with sales, rounds and counts already in place, so a
        // listener never sees a half-filled picture.
        QCOMPARE(changed.count(), 1);
        const OutboxState &state = rig.outbox->state();
        QCOMPARE(fieldOf(state.held, &OutboxOrder::clientUuid), (QStringList{u"s2"_s, u"s1"_s}));
        QCOMPARE(state.rounds.size(), std::size_t(1));
        QCOMPARE(state.pending(), 3);
        QVERIFY(!state.syncing);
        QCOMPARE(state.lastReport, std::optional<SyncReport>());
        // The client is told 2 while the picture says 3 pending: the waiting round counts in the
        // picture but not in the depth given to the client.
        QCOMPARE(rig.t.api.pendingSync(), std::optional<int>(2));
        QVERIFY(rig.t.service.requests().isEmpty());
    }

    void aPendingSaleIsTriedAgainAMinuteAfterEachPass() {
        NotifierRig rig;
        rig.t.sale(u"s1"_s);
        rig.t.linkDown();
        rig.load();
        // Loading arms the retry by itself when something is pending, without sending anything
        // first.
        QCOMPARE(rig.timer->armedFor(), std::optional(60'000ms));
        QCOMPARE(rig.background.calls, QStringList{u"schedule"_s});

        rig.sync();
        QCOMPARE(rig.outbox->state().lastReport->sentence(), SyncService::connectionReason);
        QCOMPARE(rig.t.row(u"s1"_s).status, u"pending"_s);
        QCOMPARE(rig.t.row(u"s1"_s).attempts, 1);
        QCOMPARE(rig.timer->armedFor(), std::optional(60'000ms));

        // A minute on, the timer's pass finds the link back and nothing is left to retry.
        rig.t.linkUp();
        rig.t.acceptOrders();
        rig.timer->elapse();
        // Checked before the event loop runs again: the elapsed timer must mark the notifier as
        // syncing at once, otherwise settle() could return before the pass had begun.
        QVERIFY(rig.outbox->syncing());
        rig.settle();
        QCOMPARE(rig.posts(), 1);
        QCOMPARE(rig.t.row(u"s1"_s).status, u"synced"_s);
        QCOMPARE(rig.outbox->state().lastReport->sentence(), u"1 sent."_s);
        QVERIFY(!rig.timer->isArmed());
        // One entry per load or pass: the load and the failed pass both leave a pending sale and
        // ask for background work, and the pass that sends it cancels that work.
        QCOMPARE(rig.background.calls, (QStringList{u"schedule"_s, u"schedule"_s, u"cancel"_s}));
    }

    // A backlog longer than one pass takes goes up pass after pass with no minute between them,
    // oldest first and each sale once; a pass the link drops in stops at its first sale and waits.
    void aLongBacklogDrainsPassAfterPassAndAFailureKeepsItsMinute() {
        NotifierRig rig;
        // Ten sales more than two full passes, so the sending passes take the maximum, the maximum
        // again and then 10. The failed pass in between sends none.
        const int backlog = 2 * SyncService::maxSalesPerPass + 10;
        QStringList rung;
        for (int i = 0; i < backlog; ++i) {
            rung << u"s%1"_s.arg(i, 3, 10, QChar(u'0'));
            rig.t.sale(rung.back(), {.minute = i});
        }
        rig.t.acceptOrders();
        rig.load();

        rig.sync();
        QCOMPARE(rig.posts(), SyncService::maxSalesPerPass);
        QVERIFY(rig.outbox->state().lastReport->full);
        // A full pass may have left sales behind, so the next one is due at once. The timer is
        // still used for it, which is why the test has to elapse it.
        QCOMPARE(rig.timer->armedFor(), std::optional(0ms));

        rig.t.linkDown();
        rig.timer->elapse();
        rig.settle();
        // With the link down the request never reaches the fake service, so its count stays where
        // the first pass left it.
        QCOMPARE(rig.posts(), SyncService::maxSalesPerPass);
        // Indexes start at 0, so this is the first sale the full pass did not take. It carries the
        // failed attempt, and the sale after it is untouched because the pass stopped there.
        QCOMPARE(rig.t.row(rung.at(SyncService::maxSalesPerPass)).attempts, 1);
        QCOMPARE(rig.t.row(rung.at(SyncService::maxSalesPerPass + 1)).attempts, 0);
        QCOMPARE(rig.timer->armedFor(), std::optional(60'000ms));

        rig.t.linkUp();
        rig.timer->elapse();
        rig.settle();
        QCOMPARE(rig.posts(), 2 * SyncService::maxSalesPerPass);
        // Ten sales are still waiting, but the pass took its maximum, so it goes on at once again
        // instead of after a minute.
        QCOMPARE(rig.timer->armedFor(), std::optional(0ms));
        rig.timer->elapse();
        rig.settle();
        QCOMPARE(rig.posts(), backlog);
        QVERIFY(!rig.outbox->state().lastReport->full);
        QVERIFY(!rig.timer->isArmed());

        // Comparing the received client_uuid values with the order of creation checks three things
        // together: none is missing, none was sent twice, and the failed pass did not change the
        // order.
        QStringList sent;
        for (const ReceivedRequest &r : rig.t.service.requests())
            if (r.method == "POST" && r.path == u"orders"_s)
                sent << QString::fromStdString(r.json.value("client_uuid", std::string()));
        QCOMPARE(sent, rung);
    }

    void aConnectionBackStartsAPass_data() {
        QTest::addColumn<QList<ConnectionKind>>("kinds");
        QTest::addColumn<bool>("syncs");
        QTest::newRow("none") << QList<ConnectionKind>{ConnectionKind::none} << false;
        QTest::newRow("nothing at all") << QList<ConnectionKind>{} << false;
        QTest::newRow("wifi") << QList<ConnectionKind>{ConnectionKind::wifi} << true;
        // One usable kind is enough, even when none is listed beside it.
        QTest::newRow("none and ethernet")
            << QList<ConnectionKind>{ConnectionKind::none, ConnectionKind::ethernet} << true;
    }
    void aConnectionBackStartsAPass() {
        QFETCH(QList<ConnectionKind>, kinds);
        QFETCH(bool, syncs);
        NotifierRig rig;
        rig.t.sale(u"s1"_s);
        rig.t.acceptOrders();
        rig.load();
        QVERIFY(rig.connectivity->subscribed);
        emit rig.connectivity->changed(kinds);
        // The emission calls the notifier directly, so the answer is known here without waiting.
        // settle() then lets a started pass finish, and returns at once for the rows that start
        // none.
        QCOMPARE(rig.outbox->syncing(), syncs);
        rig.settle();
        QCOMPARE(rig.posts(), syncs ? 1 : 0);
    }

    void withoutNetworkNoticesTheOtherTriggersStillWork() {
        NotifierRig rig(false);
        rig.t.sale(u"s1"_s);
        rig.t.acceptOrders();
        rig.load();
        QVERIFY(!rig.connectivity->subscribed);
        // The fake emits although the subscription was refused. The notifier must not act on it,
        // so the first pass of this test comes from the lifecycle.
        emit rig.connectivity->changed({ConnectionKind::wifi});
        QVERIFY(!rig.outbox->syncing());
        // Leaving the foreground starts nothing; only the change to active does.
        emit rig.lifecycle->stateChanged(Qt::ApplicationInactive);
        QVERIFY(!rig.outbox->syncing());
        emit rig.lifecycle->stateChanged(Qt::ApplicationActive);
        QVERIFY(rig.outbox->syncing());
        rig.settle();
        QCOMPARE(rig.posts(), 1);
    }

    // The second of two syncs in a row waits for the first pass to end, and its own pass finds
    // the sale gone up: it is sent once.
    void twoSyncsInARowNeverOverlap() {
        NotifierRig rig;
        rig.t.sale(u"s1"_s);
        // The gate holds back the reply to the order, which keeps the first pass in flight for as
        // long as the test needs.
        auto gate = std::make_shared<FakeGate>();
        rig.t.service.on("POST", "orders").waitFor(gate).reply(201, {{"data", {{"id", 1}, {"total", 10}}}});
        rig.load();
        const int startsBefore = rig.timer->starts();
        // The task runs up to its first suspension inside this call, so the pass is already marked
        // as running when the second sync is asked for.
        TaskWatch<> first(rig.outbox->sync());
        TaskWatch<> second(rig.outbox->sync());
        // The second one returns at once and does not re-arm the timer.
        QVERIFY(second.isDone());
        QCOMPARE(rig.timer->starts(), startsBefore);
        QTRY_COMPARE_WITH_TIMEOUT(rig.posts(), 1, kPatience);
        gate->open();
        QTRY_VERIFY_WITH_TIMEOUT(first.isDone(), kPatience);
        // first being done is not the end: the pass owed to the second call may still be running,
        // and only after it does the count of posts prove anything.
        rig.settle();
        QCOMPARE(rig.posts(), 1);
        QVERIFY(!rig.timer->isArmed());
    }

    // Asked for while a pass runs, a pass follows it: what was held or sent again meanwhile (here
    // an expense, after the pass had gone by the expenses) does not wait for the next trigger.
    void aSyncAskedDuringAPassRunsOneMoreAfterIt() {
        NotifierRig rig;
        rig.t.sale(u"s1"_s);
        auto gate = std::make_shared<FakeGate>();
        rig.t.service.on("POST", "orders").waitFor(gate).reply(201, {{"data", {{"id", 1}, {"total", 10}}}});
        rig.t.service.on("POST", "expenses").reply(201, {{"data", {{"id", 9}, {"client_uuid", "sp-1"}}}});
        rig.load();
        TaskWatch<> first(rig.outbox->sync());
        // The expense may be held only once the order is on its way. Held earlier, it could go up
        // with the first pass, and the test would no longer show that a second one follows.
        QTRY_COMPARE_WITH_TIMEOUT(rig.posts(), 1, kPatience);
        awaitTask(rig.t.g.store.holdSpend(25, 3, u"Tea"_s, u"sp-1"_s, std::nullopt,
                                          Json{{"amount", 25}, {"paid_from", "till"}}, rig.t.g.at(1)));
        TaskWatch<> asked(rig.outbox->sync());
        // The call made during a pass only leaves a request behind and returns, so its caller
        // can't take its end to mean that the expense was sent.
        QVERIFY(asked.isDone());
        gate->open();
        QTRY_COMPARE_WITH_TIMEOUT(rig.t.service.count("POST", u"expenses"_s), 1, kPatience);
        rig.settle();
        QVERIFY(awaitTask(rig.t.g.store.heldSpends()).empty());
        // The pass that follows sends the expense and leaves the sale alone, since the first pass
        // has already recorded it as gone up.
        QCOMPARE(rig.posts(), 1);
    }

    void theParkedOrderInTheCartStaysOnTheTill() {
        NotifierRig rig;
        awaitTask(rig.t.g.store.parkTable(3, std::nullopt, u"hold-1"_s, rig.t.g.at(0), u"FT-1"_s,
                                          u"dine_in"_s, Json::object(), Json::object(), std::nullopt,
                                          u"4"_s));
        rig.t.acceptOrders();
        // This matches the identifier the table was parked under. While the cart holds that order
        // a pass skips it; once the value is cleared the same parked row goes up unchanged.
        rig.parked = u"hold-1"_s;
        rig.sync();
        QCOMPARE(rig.posts(), 0);
        rig.parked.reset();
        rig.sync();
        QCOMPARE(rig.posts(), 1);
    }

    void droppingARoundDoesNotSyncButRetryingDoes() {
        NotifierRig rig;
        // Round 55 is queued with the lines version "v2" so that the retry below can show it being
        // left out. Round 56 exists to be dropped.
        awaitTask(rig.t.g.store.queueRound(3, u"v2"_s, 55, Json{{"lines", Json::array()}}, std::nullopt));
        awaitTask(rig.t.g.store.markRoundFailed(55, u"Changed elsewhere."_s));
        awaitTask(rig.t.g.store.queueRound(3, std::nullopt, 56, Json::object(), std::nullopt));
        awaitTask(rig.t.g.store.markRoundFailed(56, u"Changed elsewhere."_s));
        rig.t.service.on("POST", "orders/55/lines").reply(200, {{"data", {{"id", 55}}}});
        rig.load();
        QCOMPARE(rig.outbox->needsAttention(), 2);

        awaitTask(rig.outbox->dropRound(56));
        QCOMPARE(rig.outbox->state().rounds.size(), std::size_t(1));
        // No report and no request together show that dropping only changed the store and the
        // picture; a pass would have left a report even with nothing to send.
        QCOMPARE(rig.outbox->state().lastReport, std::optional<SyncReport>());
        QVERIFY(rig.t.service.requests().isEmpty());

        // The awaited call covers the pass it starts, so the request and the emptied list of
        // rounds can be checked straight after it.
        awaitTask(rig.outbox->retryRound(55));
        QCOMPARE(rig.t.service.count("POST", u"orders/55/lines"_s), 1);
        // It went without the lines version, over what another till added.
        COMPARE_JSON(rig.t.service.last().json, (Json{{"lines", Json::array()}}));
        QVERIFY(rig.outbox->state().rounds.empty());
        QVERIFY(rig.outbox->state().lastReport.has_value());
    }

    void retryingASaleSendsItAgain() {
        NotifierRig rig;
        const std::int64_t id = rig.t.sale(u"s1"_s);
        awaitTask(rig.t.g.store.markRejected(id, u"Refused."_s));
        rig.t.acceptOrders();
        rig.load();
        // A refused sale is not pending, so no ordinary pass would take it up; retry() has to put
        // it back first.
        QCOMPARE(rig.outbox->pending(), 0);
        awaitTask(rig.outbox->retry(id));
        QCOMPARE(rig.posts(), 1);
        QCOMPARE(rig.t.row(u"s1"_s).status, u"synced"_s);
        // The sale stays in the list after it went up, and the picture has been read again, so it
        // shows the new status without another load.
        QCOMPARE(rig.outbox->state().held.at(0).status, u"synced"_s);
    }

    void aFailedPassStillEndsSyncingReloadsAndRearms() {
        NotifierRig rig;
        rig.t.sale(u"s1"_s);
        // Makes the local write fail after the service has accepted the sale. The condition names
        // only the status synced, so other updates, such as the attempt count checked below, still
        // go through.
        awaitTask(rig.t.g.db.execute(
            u"CREATE TRIGGER refuse_synced BEFORE UPDATE OF status ON outbox_orders "
            "WHEN NEW.status = 'synced' BEGIN SELECT RAISE(ABORT, 'disk says no'); END"_s));
        rig.t.acceptOrders();
        rig.load();
        // Loading has already armed the timer. Without this cancel, the check for 60 s below would
        // pass even if the failed pass never re-armed it.
        rig.timer->cancel();

        TaskWatch<> pass(rig.outbox->sync());
        QTRY_VERIFY_WITH_TIMEOUT(pass.isDone(), kPatience);
        // The error reaches whoever asked for the pass, while the notifier still clears its
        // syncing flag, reads the picture again and arms the timer. There is no report, because
        // the pass never completed one.
        QVERIFY(!pass.succeeded());
        QVERIFY(!rig.outbox->syncing());
        QCOMPARE(rig.outbox->state().held.at(0).attempts, 1);
        QCOMPARE(rig.outbox->state().lastReport, std::optional<SyncReport>());
        QCOMPARE(rig.timer->armedFor(), std::optional(60'000ms));

        // The next trigger is not held back.
        awaitTask(rig.t.g.db.execute(u"DROP TRIGGER refuse_synced"_s));
        rig.timer->elapse();
        rig.settle();
        QCOMPARE(rig.t.row(u"s1"_s).status, u"synced"_s);
    }

    void loadingOftenFollowsTheLifecycleOnceAndDisposingLetsGo() {
        NotifierRig rig;
        rig.t.sale(u"s1"_s);
        rig.t.acceptOrders();
        for (int i = 0; i < 3; ++i)
            rig.load();
        QVERIFY(rig.outbox->followsLifecycle());
        QVERIFY(rig.connectivity->subscribed);
        QVERIFY(rig.timer->isArmed());

        // Lets go of the lifecycle, the network notices and the timer together. After this even a
        // direct sync() must finish without sending: the sale is pending and the service would
        // accept it, so 0 posts shows that the notifier held back.
        rig.outbox->dispose();
        QVERIFY(!rig.outbox->followsLifecycle());
        QVERIFY(!rig.connectivity->subscribed);
        QVERIFY(!rig.timer->isArmed());
        emit rig.lifecycle->stateChanged(Qt::ApplicationActive);
        emit rig.connectivity->changed({ConnectionKind::wifi});
        rig.sync();
        QCOMPARE(rig.posts(), 0);
    }

    void theRegistryEntrySyncsAndGoesWithItsGeneration() {
        FakeServiceTill till;
        awaitTask(till.store().parkTable(3, std::nullopt, u"hold-1"_s, till.clock->now(), u"FT-1"_s,
                                         u"dine_in"_s, Json::object(), Json::object(), std::nullopt, u"4"_s));
        till.service.on("POST", "orders").reply(201, {{"data", {{"id", 9}}}});
        OutboxNotifier &outbox = till.registry->read(outboxProvider);
        // Reading the provider twice must give the same object; two notifiers over one store could
        // not keep their passes apart.
        QCOMPARE(&till.registry->read(outboxProvider), &outbox);
        awaitTask(outbox.sync());
        QCOMPARE(till.service.count("POST", u"orders"_s), 1);
        QVERIFY(!outbox.isTimerArmed());

        // The service back after an outage: the table parked meanwhile goes up at once, though
        // nothing counts as pending and the platform saw no network change.
        awaitTask(till.store().parkTable(3, std::nullopt, u"hold-2"_s, till.clock->now(), u"FT-2"_s,
                                         u"dine_in"_s, Json::object(), Json::object(), std::nullopt, u"5"_s));
        LinkMonitor &link = till.registry->read(linkProvider);
        // Losing the service starts nothing. It has to be reported first, because the pass is owed
        // to the change from down to up.
        link.saw(false);
        QCOMPARE(till.service.count("POST", u"orders"_s), 1);
        link.saw(true);
        QTRY_COMPARE(till.service.count("POST", u"orders"_s), 2);
        QTRY_VERIFY(!outbox.syncing());

        // A QPointer turns null when its object is destroyed. After the teardown the outbox
        // reference dangles, so this pointer is the only thing that may still be looked at.
        QPointer<OutboxNotifier> alive(&outbox);
        // The database is closed and released before the registry goes, so the notifier's
        // destruction must not depend on the store still being open.
        awaitTask(till.database->close());
        till.database = nullptr;
        till.registry->teardown();
        QVERIFY(alive.isNull());
    }
};

// Provides main() with an application object, whose event loop the coroutines and QTRY checks
// need. The moc file is included below it because classes with Q_OBJECT are defined in this source
// file and not in a header.
QTEST_MAIN(TestOutboxNotifier)
#include "tst_outbox_notifier.moc"
