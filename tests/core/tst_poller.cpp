// The poller: its ticks while it runs, one poll on its way at a time from the timer, and which of
// several answers on their way is handed over.

#include "core/poller.h"
#include "support/await_task.h"
#include "support/fake_service.h"

#include <QTest>

#include <qcoro/qcorosignal.h>

#include <deque>
#include <memory>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using Json = nlohmann::ordered_json;

namespace {

// One poll's answer as the test writes it: held back until its gate opens, a failure, or an
// answer the owner cannot read.
struct ScriptedAnswer {
    int number = 0;
    std::shared_ptr<FakeGate> gate{};
    bool fails = false;
    bool unreadable = false;
};

QCoro::Task<Json> answerOf(ScriptedAnswer scripted) {
    if (scripted.gate && !scripted.gate->isOpen()) co_await qCoro(scripted.gate.get(), &FakeGate::opened);
    if (scripted.fails) throw ApiFailure(ApiFailureKind::offline, u"no link"_s);
    co_return Json{{"number", scripted.number}, {"readable", !scripted.unreadable}};
}

// The owner's side: the answers it scripts for the polls to come, and what it was handed.
struct PollingOwner {
    std::deque<ScriptedAnswer> script;
    int asked = 0;
    QList<int> taken;
    Poller poller;

    explicit PollingOwner(std::chrono::milliseconds every)
        : poller(
              every,
              [this] {
                  ++asked;
                  ScriptedAnswer next;
                  if (!script.empty()) {
                      next = script.front();
                      script.pop_front();
                  }
                  return answerOf(next);
              },
              [this](const Json &answer) {
                  if (!answer.at("readable").get<bool>()) return false;
                  taken.append(answer.at("number").get<int>());
                  return true;
              }) {}

    std::shared_ptr<FakeGate> held(int number) {
        auto gate = std::make_shared<FakeGate>();
        script.push_back({.number = number, .gate = gate});
        return gate;
    }
};

} // namespace

class TestPoller : public QObject {
    Q_OBJECT
private slots:
    // Ticks come every interval while it runs, and none after a stop.
    void ticksWhileRunning() {
        PollingOwner owner(20ms);
        QVERIFY(!owner.poller.running());
        owner.poller.start();
        QVERIFY(owner.poller.running());
        QTRY_VERIFY_WITH_TIMEOUT(owner.asked >= 3, 2'000);
        owner.poller.stop();
        QVERIFY(!owner.poller.running());
        const int asked = owner.asked;
        QTest::qWait(100);
        QCOMPARE(owner.asked, asked);
        QVERIFY(owner.taken.size() >= 3);
    }

    // A slow answer is not asked for again by the timer until it is back; a poll the owner asks
    // for goes at once all the same.
    void aTickWaitsForThePollOnItsWay() {
        PollingOwner owner(20ms);
        const auto slow = owner.held(1);
        owner.poller.start();
        QTRY_COMPARE_WITH_TIMEOUT(owner.asked, 1, 2'000);
        QTest::qWait(150);
        QCOMPARE(owner.asked, 1);
        QCOMPARE(owner.poller.onTheWay(), 1);

        owner.script.push_back({.number = 2});
        awaitTask(owner.poller.poll());
        QCOMPARE(owner.asked, 2);
        QCOMPARE(owner.taken, QList<int>{2});

        slow->open();
        QTRY_VERIFY_WITH_TIMEOUT(owner.asked >= 3, 2'000);
        owner.poller.stop();
        // The slow answer set out before the owner's poll was taken: it never counts.
        QVERIFY(!owner.taken.contains(1));
    }

    // Two polls on their way, the first of them held back: which answers reach the owner, in order.
    void whichAnswerCounts_data() {
        QTest::addColumn<bool>("secondFails");
        QTest::addColumn<bool>("secondUnreadable");
        QTest::addColumn<QString>("between");
        QTest::addColumn<QList<int>>("taken");
        QTest::newRow("the later wins though back first") << false << false << QString() << QList<int>{2};
        QTest::newRow("a failed later poll leaves the earlier")
            << true << false << QString() << QList<int>{1};
        QTest::newRow("an unreadable later answer leaves the earlier")
            << false << true << QString() << QList<int>{1};
        QTest::newRow("dropped while on its way") << true << false << u"drop"_s << QList<int>{};
        QTest::newRow("stopped while on its way") << true << false << u"stop"_s << QList<int>{};
    }
    void whichAnswerCounts() {
        QFETCH(bool, secondFails);
        QFETCH(bool, secondUnreadable);
        QFETCH(QString, between);
        QFETCH(QList<int>, taken);
        PollingOwner owner(1h);
        owner.poller.start();
        const auto first = owner.held(1);
        auto early = owner.poller.poll();
        owner.script.push_back({.number = 2, .fails = secondFails, .unreadable = secondUnreadable});
        awaitTask(owner.poller.poll());
        if (between == u"drop") owner.poller.dropPending();
        if (between == u"stop") owner.poller.stop();
        first->open();
        awaitTask(std::move(early));
        QCOMPARE(owner.taken, taken);
        QCOMPARE(owner.poller.onTheWay(), 0);
    }

    // Gone before its answer is back, the poller hands nothing over: its owner may be gone too.
    void anAnswerAfterThePollerWentIsDropped() {
        auto gate = std::make_shared<FakeGate>();
        auto handed = std::make_shared<int>(0);
        auto poller = std::make_unique<Poller>(
            1h, [gate] { return answerOf({.number = 1, .gate = gate}); },
            [handed](const Json &) {
                ++*handed;
                return true;
            });
        auto polling = poller->poll();
        poller.reset();
        gate->open();
        awaitTask(std::move(polling));
        QCOMPARE(*handed, 0);
    }
};

QTEST_MAIN(TestPoller)
#include "tst_poller.moc"
