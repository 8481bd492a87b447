// The question before the window closes with sales still to go up: when it is asked, what each
// answer does, and the dialog as it shows over the application's home.

#include "features/outbox/background_sync.h"
#include "features/outbox/exit_guard_controller.h"
#include "features/outbox/outbox_notifier.h"
#include "support/fake_service_till.h"
#include "support/manual_retry_timer.h"
#include "support/qml_harness.h"
#include "support/sync_ground.h"

#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// The question is a popup: an object of the tree, shown through its "visible".
bool asked(const QmlHarness &h) {
    // Before the first question the dialog may not exist at all, so a null result counts as not
    // asked.
    QObject *dialog = h.find<QObject>(u"exit-guard-dialog"_s);
    return dialog && dialog->property("visible").toBool();
}

// A scheduler whose only behaviour is one flag: scheduling and cancelling finish at once, and the
// test decides whether the platform claims to send in the background.
class Scheduler final : public BackgroundSync {
public:
    bool inBackground = false;
    QCoro::Task<> schedule() override { co_return; }
    QCoro::Task<> cancel() override { co_return; }
    bool sendsInBackground() const override { return inBackground; }
};

// Wires a real outbox notifier and a real guard over a test ground. The member order matters: the
// notifier refers to the ground and the scheduler, and the guard to the notifier, so destruction
// in reverse order takes each user away before what it uses.
struct Rig {
    SyncGround t;
    Scheduler background;
    std::unique_ptr<OutboxNotifier> outbox;
    std::unique_ptr<ExitGuardController> guard;

    Rig() {
        OutboxNotifier::Sources sources;
        sources.timer = std::make_unique<ManualRetryTimer>();
        outbox = std::make_unique<OutboxNotifier>(t.sync, t.g.store, background, std::move(sources));
        guard = std::make_unique<ExitGuardController>(*outbox, background);
    }
    // Makes one sale for each status, in order, with client ids s0, s1 and so on, each a minute
    // after the last. A sale starts out waiting, so "pending" needs no further step. For example,
    // {pending, synced} leaves s0 waiting and s1 sent.
    void sales(const QStringList &statuses) {
        int minute = 0;
        for (const QString &status : statuses) {
            const std::int64_t id = t.sale(u"s%1"_s.arg(minute), {.minute = minute});
            ++minute;
            if (status == u"rejected"_s) awaitTask(t.g.store.markRejected(id, u"Refused."_s));
            if (status == u"synced"_s) awaitTask(t.g.store.markSynced(id, std::nullopt, 40 + id));
        }
        // The rows were written through the store, so the notifier loads them here before the
        // guard asks it how many wait.
        awaitTask(outbox->load());
    }
};

} // namespace

class TestExitGuard : public QObject {
    Q_OBJECT

private slots:
    void theQuestionIsAskedOnlyWhileSalesWait_data() {
        QTest::addColumn<QStringList>("statuses");
        QTest::addColumn<bool>("inBackground");
        QTest::addColumn<QString>("title");
        // A null title means that no question is expected; the test body tells the two kinds of
        // row apart with isNull().
        QTest::newRow("nothing held") << QStringList{} << false << QString();
        QTest::newRow("only refused and sent")
            << QStringList{u"rejected"_s, u"synced"_s} << false << QString();
        QTest::newRow("one waiting") << QStringList{u"pending"_s, u"synced"_s} << false
                                     << u"1 sale has not gone up yet"_s;
        QTest::newRow("three waiting") << QStringList{u"pending"_s, u"pending"_s, u"pending"_s} << false
                                       << u"3 sales have not gone up yet"_s;
        QTest::newRow("sent in the background") << QStringList{u"pending"_s} << true << QString();
    }
    void theQuestionIsAskedOnlyWhileSalesWait() {
        QFETCH(QStringList, statuses);
        QFETCH(bool, inBackground);
        QFETCH(QString, title);
        Rig rig;
        // Set after the guard was built, so the guard has to ask the scheduler at the time of the
        // request and not remember an earlier answer.
        rig.background.inBackground = inBackground;
        rig.sales(statuses);
        const bool asks = !title.isNull();
        // True means that the window may close, so the result is the opposite of asking.
        QCOMPARE(rig.guard->requestExit(), !asks);
        QCOMPARE(rig.guard->asking(), asks);
        if (asks) QCOMPARE(rig.guard->title(), title);
    }

    void aSecondRequestWhileAskingIsRefusedQuietly() {
        Rig rig;
        rig.sales({u"pending"_s});
        QSignalSpy changed(rig.guard.get(), &ExitGuardController::stateChanged);
        QVERIFY(!rig.guard->requestExit());
        QVERIFY(!rig.guard->requestExit());
        // Both requests are refused, but only the first changes the state; a second signal would
        // announce a question that is already up.
        QCOMPARE(changed.count(), 1);
    }

    void eachAnswerDecidesTheClose_data() {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("linkUp");
        QTest::addColumn<bool>("closes");
        QTest::newRow("stay open") << u"stay"_s << true << false;
        // The link is down here to show that closing anyway does not depend on the sale being
        // sent.
        QTest::newRow("close anyway") << u"close"_s << false << true;
        QTest::newRow("sync with the link down") << u"sync"_s << false << false;
        QTest::newRow("sync with the link up") << u"sync"_s << true << true;
    }
    void eachAnswerDecidesTheClose() {
        QFETCH(QString, answer);
        QFETCH(bool, linkUp);
        QFETCH(bool, closes);
        Rig rig;
        rig.sales({u"pending"_s});
        if (linkUp)
            rig.t.acceptOrders();
        else
            rig.t.linkDown();
        QSignalSpy approved(rig.guard.get(), &ExitGuardController::exitApproved);
        // The answers below only mean something while a question is open, so the first request has
        // to be refused.
        QVERIFY(!rig.guard->requestExit());

        if (answer == u"stay"_s) rig.guard->stayOpen();
        if (answer == u"close"_s) rig.guard->closeAnyway();
        if (answer == u"sync"_s) {
            rig.guard->syncThenClose();
            // The call returns while the pass is still running, so syncing is true at once and its
            // end has to be waited for.
            QVERIFY(rig.guard->syncing());
            QTRY_VERIFY_WITH_TIMEOUT(!rig.guard->syncing(), kPatience);
            QCOMPARE(rig.t.row(u"s0"_s).status, linkUp ? u"synced"_s : u"pending"_s);
        }
        // Each answer ends the question, even a sync that failed; only the approval signal tells
        // whether the window may go.
        QVERIFY(!rig.guard->asking());
        QCOMPARE(approved.count(), closes ? 1 : 0);
        // Let go, the window's next request goes through; kept open, the next one asks again.
        QCOMPARE(rig.guard->requestExit(), closes);
        QCOMPARE(rig.guard->asking(), !closes && rig.outbox->pending() > 0);
    }

    void theDialogHoldsTheWindowOpenUntilEverythingIsUp() {
        FakeServiceTill till;
        awaitTask(till.store().holdSale(3, u"s1"_s, u"FT-1"_s, Json{{"type", "takeaway"}},
                                        Json{{"total", 10}}, till.clock->now(), std::nullopt, std::nullopt));
        // The registry's own notifier, loaded before the window exists, so the count of one
        // waiting sale is known by the first close.
        OutboxNotifier &outbox = till.registry->read(outboxProvider);
        awaitTask(outbox.load());
        till.service.on("POST", "orders").reply(500);

        QmlHarness h;
        QVERIFY(
            h.loadSource("import QtQuick\n"
                         "import Tavrilo\n"
                         "UnsyncedExitGuard {\n"
                         "    width: 1366; height: 768\n"
                         "    Rectangle { objectName: \"home\"; anchors.fill: parent; color: \"#f4f1ea\" }\n"
                         "}\n"));
        QVERIFY(h.findVisible(u"home"_s));
        QVERIFY(!asked(h));

        h.view().close();
        // The refusal must hold as soon as close() returns, while the dialog itself may take a
        // moment to show.
        QVERIFY(h.view().isVisible());
        QTRY_VERIFY(asked(h));
        // Made on this first ask, it opens in the middle of the window all the same.
        QVERIFY(centredIn(h.view(), h.find<QObject>(u"exit-guard-dialog"_s)));
        QCOMPARE(h.find(u"exit-guard-title"_s)->property("text").toString(), u"1 sale has not gone up yet"_s);
        QCOMPARE(h.find(u"exit-guard-text"_s)->property("text").toString(), ExitGuardController::explanation);
        QTest::qWait(300);
        h.screenshot(u"exit_guard_question"_s);

        // The service fails the sale: the dialog closes and the till stays open.
        // A pass the window's coming to the front started would make this one return at once.
        QTRY_VERIFY_WITH_TIMEOUT(!outbox.syncing(), kPatience);
        QVERIFY(h.click(u"exit-guard-sync"_s));
        QTRY_VERIFY_WITH_TIMEOUT(!asked(h), kPatience);
        QVERIFY(h.view().isVisible());
        // At least one and not exactly one, because a pass started by the window's coming to the
        // front may have posted the same sale already.
        QVERIFY(till.service.count("POST", u"orders"_s) >= 1);
        QCOMPARE(outbox.pending(), 1);

        // Asked again with the service back, the sale goes up and the window closes.
        till.service.on("POST", "orders").reply(201, {{"data", {{"id", 5}, {"total", 10}}}});
        // Closing goes through the whole question again, as the failed sync gave no lasting
        // approval. This time the one tap on sync is enough: the window closes by itself once the
        // sale is up.
        h.view().close();
        QTRY_VERIFY(asked(h));
        // A pass the window's coming to the front started would make this one return at once.
        QTRY_VERIFY_WITH_TIMEOUT(!outbox.syncing(), kPatience);
        QVERIFY(h.click(u"exit-guard-sync"_s));
        QTRY_VERIFY_WITH_TIMEOUT(!h.view().isVisible(), kPatience);
        QCOMPARE(outbox.pending(), 0);
        QML_VERIFY_CLEAN(h);
    }

    void closingWithNothingPendingAsksNothing() {
        FakeServiceTill till;
        awaitTask(till.registry->read(outboxProvider).load());
        QmlHarness h;
        QVERIFY(
            h.loadSource("import QtQuick\nimport Tavrilo\nUnsyncedExitGuard { width: 800; height: 600 }\n"));
        h.view().close();
        // Checked without waiting: with nothing pending, the close has to go through within the
        // call itself.
        QVERIFY(!h.view().isVisible());
        QVERIFY(!asked(h));
        QML_VERIFY_CLEAN(h);
    }
};

QTEST_MAIN(TestExitGuard)
#include "tst_exit_guard.moc"
