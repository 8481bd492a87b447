/*
 * Checks how the online flag follows the service: answers and failures of ordinary requests,
 * health probes, network notices and the application's state all feed it. Each test builds a Rig,
 * which runs a real TavriloApi against a fake service and lets the test send network and lifecycle
 * events by hand. Requests report to the monitor through the link hook that start() sets on the
 * api and dispose() clears. Probes are counted where they arrive, at the service, so a test can
 * tell a probe that was sent from one that was held back.
 */
#include "core/link_monitor.h"
#include "core/secure_store.h"
#include "core/tavrilo_api.h"
#include "support/await_task.h"
#include "support/fake_service.h"
#include "support/in_memory_secret_backend.h"
#include "support/test_registry.h"

#include <QSignalSpy>
#include <QTest>

using namespace std::chrono_literals;
using namespace Qt::StringLiterals;
using K = ConnectionKind;

namespace {
class FakeConnectivity final : public ConnectivitySource {
public:
    // Set to false before the monitor starts, this plays a platform that offers no network
    // notices: subscribe() then reports failure.
    bool available = true;
    bool subscribed = false;
    bool subscribe() override {
        subscribed = available;
        return available;
    }
    void unsubscribe() override { subscribed = false; }
};

// A monitor on the fake service, with a network and a lifecycle the test drives.
struct Rig {
    // The order of these members matters. The store refers to the backend and the api to the
    // store, and the monitor comes last so that it is destroyed first, while the api it uses still
    // exists.
    InMemorySecretBackend backend;
    SecureStore store{backend};
    FakeService service;
    TavriloApi api{store};
    // These two point at objects handed over to the monitor and are good only as long as those
    // live.
    FakeConnectivity *connectivity = nullptr;
    LifecycleSource *lifecycle = nullptr;
    std::unique_ptr<LinkMonitor> monitor;

    // The default interval of 60 s outlasts a test, so no probe comes from silence unless a
    // shorter interval is given.
    explicit Rig(std::chrono::milliseconds interval = 60s) {
        if (!api.setBaseUrl(service.baseUrl())) qFatal("the fake service's address was refused");
        service.on("GET", "health").reply(200, {{"ok", true}});
        service.on("POST", "sales").drop();
        service.on("POST", "broken").reply(500);
        auto ownedConnectivity = std::make_unique<FakeConnectivity>();
        auto ownedLifecycle = std::make_unique<LifecycleSource>();
        // The plain pointers are taken before the move, which leaves the owning ones empty.
        connectivity = ownedConnectivity.get();
        lifecycle = ownedLifecycle.get();
        monitor = std::make_unique<LinkMonitor>(api, std::move(ownedConnectivity), std::move(ownedLifecycle),
                                                interval);
    }
    qsizetype probes() const { return service.count("GET", u"health"_s); }
    // A request the service never answers (the connection drops).
    void failRequest() { apiFailureOf(api.post(u"sales"_s)); }
    // A request the service answers, with an error status.
    void answeredRequest() { apiFailureOf(api.post(u"broken"_s)); }
    // Started, with its first probe over.
    bool startAndSettle() {
        monitor->start();
        // Both conditions are needed: the service counts the request before the monitor has
        // handled its answer. Tests that begin this way start from a count of 1, so the next probe
        // makes it 2.
        return QTest::qWaitFor([this] { return probes() == 1 && !monitor->probing(); }, patient(5000));
    }
};
} // namespace

class TestLinkMonitor : public QObject {
    Q_OBJECT
private slots:
    void startsOnlineAndProbesAtOnce() {
        Rig rig;
        QSignalSpy changes(rig.monitor.get(), &LinkMonitor::onlineChanged);
        QVERIFY(rig.monitor->online());
        QVERIFY(!rig.api.onLink());

        rig.monitor->start();
        // The probe is under way as soon as start() returns, before the event loop has run.
        QVERIFY(rig.monitor->probing());
        QVERIFY(rig.api.onLink());
        QVERIFY(rig.connectivity->subscribed);
        QTRY_VERIFY(!rig.monitor->probing());
        QCOMPARE(rig.probes(), 1);
        QVERIFY(rig.monitor->online());
        QCOMPARE(changes.count(), 0); // the same value notifies nobody
    }

    void answersAndFailuresOfAnyRequestSetTheFlag() {
        Rig rig;
        QVERIFY(rig.startAndSettle());
        QSignalSpy changes(rig.monitor.get(), &LinkMonitor::onlineChanged);

        rig.failRequest();
        QVERIFY(!rig.monitor->online());
        rig.answeredRequest(); // a 500 is still the service answering
        QVERIFY(rig.monitor->online());

        rig.service.on("GET", "reports").hang();
        // The service takes this request and stays silent, so the receive timeout of 150 ms ends
        // it. Silence counts as offline, just like a dropped connection.
        rig.api.setTimeouts({.connect = 2s, .receive = 150ms});
        QCOMPARE(apiFailureOf(rig.api.get(u"reports"_s))->kind, ApiFailureKind::offline);
        QVERIFY(!rig.monitor->online());

        // Three changes: the dropped request turns the flag off, the 500 turns it on, the timeout
        // turns it off.
        QCOMPARE(changes.count(), 3);
        QCOMPARE(changes.at(0).at(0).toBool(), false);
        QCOMPARE(changes.at(1).at(0).toBool(), true);
        QCOMPARE(changes.at(2).at(0).toBool(), false);
    }

    void inTheBackgroundOnlyAnswersCount() {
        Rig rig;
        QVERIFY(rig.startAndSettle());
        rig.failRequest();
        QVERIFY(!rig.monitor->online());

        emit rig.lifecycle->stateChanged(Qt::ApplicationHidden);
        QVERIFY(!rig.monitor->probing());
        rig.answeredRequest();
        QVERIFY(rig.monitor->online());
        // While the application is hidden, neither this failure nor the loss of network below may
        // turn the flag off, though the answer just before did turn it on.
        rig.failRequest();
        QVERIFY(rig.monitor->online());
        emit rig.connectivity->changed({K::none});
        QVERIFY(rig.monitor->online());

        // Coming back to the front probes at once instead of waiting for the interval, and the
        // failure at the end shows that failures count again.
        emit rig.lifecycle->stateChanged(Qt::ApplicationActive);
        QVERIFY(rig.monitor->probing());
        QTRY_COMPARE(rig.probes(), 2);
        QTRY_VERIFY(!rig.monitor->probing());
        rig.failRequest();
        QVERIFY(!rig.monitor->online());
    }

    void connectivityEvents() {
        Rig rig;
        QVERIFY(rig.startAndSettle());

        // Losing the network needs no probe to confirm it, so the flag falls at once.
        emit rig.connectivity->changed({K::none});
        QVERIFY(!rig.monitor->online());
        QVERIFY(!rig.monitor->probing());

        // A network coming back only starts a probe; the flag rises when the service has answered.
        emit rig.connectivity->changed({K::wifi});
        QVERIFY(rig.monitor->probing());
        QTRY_VERIFY(!rig.monitor->probing());
        QCOMPARE(rig.probes(), 2);
        QVERIFY(rig.monitor->online());

        // The same event again is dropped.
        emit rig.connectivity->changed({K::wifi});
        QVERIFY(!rig.monitor->probing());

        // An empty list means no network, the same as a list holding only "none".
        emit rig.connectivity->changed({});
        QVERIFY(!rig.monitor->online());
        emit rig.connectivity->changed({K::ethernet, K::vpn});
        QVERIFY(rig.monitor->probing());
        QTRY_VERIFY(rig.monitor->online());
        // The probe has to be over before the next event, or its late answer could turn the flag
        // on again.
        QTRY_VERIFY(!rig.monitor->probing());
        emit rig.connectivity->changed({K::none, K::none});
        QVERIFY(!rig.monitor->online());
    }

    void oneProbeAtATimeAndOneStart() {
        Rig rig;
        // The delay keeps the first probe in flight while the test asks for another in three ways:
        // probe(), a second start() and a return to the front.
        rig.service.on("GET", "health").reply(200).delay(300ms);
        rig.monitor->start();
        QVERIFY(rig.monitor->probing());

        auto second = rig.monitor->probe();
        // A task that is ready at once has not waited for any answer, so the call gave way to the
        // probe already running.
        QVERIFY(second.isReady());
        rig.monitor->start();
        emit rig.lifecycle->stateChanged(Qt::ApplicationActive);

        QTRY_VERIFY(!rig.monitor->probing());
        QCOMPARE(rig.probes(), 1);
    }

    void probesAfterEveryIntervalOfSilence() {
        const auto interval = 300ms;
        Rig rig(interval);
        rig.monitor->start();
        // One probe at the start and three after 300 ms of silence each, so this takes about 900
        // ms; the long limit is for slow machines.
        QTRY_COMPARE_WITH_TIMEOUT(rig.probes(), 4, 10'000);
        const auto sent = rig.service.requestsTo("GET", u"health"_s);
        for (qsizetype i = 1; i < sent.size(); ++i) {
            const auto gap = sent[i].receivedAt - sent[i - 1].receivedAt;
            // Coarse timers may fire up to 5 % early.
            QVERIFY2(gap >= interval * 9 / 10,
                     QByteArray::number(qint64(gap.count())) + " ms between probes");
        }
    }

    // Fourteen answers of at least 100 ms each take 1400 ms or more, past two intervals of 600 ms,
    // yet no single gap comes near 600 ms.
    void requestsKeepProbesAway() {
        const auto interval = 600ms;
        Rig rig(interval);
        rig.service.on("GET", "orders").reply(200).delay(100ms);
        QVERIFY(rig.startAndSettle());
        // Back to back for more than two intervals; each answer pushes the probe back.
        for (int i = 0; i < 14; ++i)
            awaitTask(rig.api.get(u"orders"_s));
        QCOMPARE(rig.probes(), 1);
    }

    void disposeEndsEverything() {
        Rig rig(100ms);
        QVERIFY(rig.startAndSettle());
        // The flag is turned off first, so anything still heard after dispose() would show by
        // turning it on.
        rig.failRequest();
        QVERIFY(!rig.monitor->online());

        rig.monitor->dispose();
        QVERIFY(!rig.api.onLink());
        QVERIFY(!rig.connectivity->subscribed);

        rig.answeredRequest();
        emit rig.connectivity->changed({K::wifi});
        emit rig.lifecycle->stateChanged(Qt::ApplicationActive);
        // Direct calls are ignored after dispose() as well, and start() does not bring the monitor
        // back.
        rig.monitor->saw(true);
        rig.monitor->start();
        QVERIFY(!rig.monitor->online());
        QVERIFY(!rig.monitor->probing());
        // Several intervals pass without a probe.
        rig.service.on("GET", "slow").reply(200).delay(500ms);
        // Waiting 500 ms for this answer runs the event loop through five intervals of 100 ms,
        // time enough for a leftover timer to fire.
        awaitTask(rig.api.get(u"slow"_s));
        QCOMPARE(rig.probes(), 1);
    }

    void goesOnWithoutNetworkNotices() {
        Rig rig(200ms);
        rig.connectivity->available = false;
        rig.monitor->start();
        QVERIFY(!rig.connectivity->subscribed);
        emit rig.connectivity->changed({K::none}); // not listened to
        QVERIFY(rig.monitor->online());
        // The second probe comes from the interval alone, so the monitor works on without notices.
        QTRY_COMPARE(rig.probes(), 2);

        InMemorySecretBackend backend;
        SecureStore store(backend);
        FakeService service;
        TavriloApi api(store);
        QVERIFY(api.setBaseUrl(service.baseUrl()));
        // Both sources may be null; the first probe and the repeated ones still go out.
        LinkMonitor bare(api, nullptr, nullptr, 200ms);
        bare.start();
        QTRY_COMPARE(service.count("GET", u"health"_s), 2);
    }

    void registryMonitorIsDisposedWithItsGeneration() {
        TestRegistry registry;
        registry->put(secretBackendProvider,
                      std::unique_ptr<SecretBackend>(std::make_unique<InMemorySecretBackend>()));
        TavriloApi &api = registry->read(apiProvider);
        bool hookClearedFirst = false;
        // Hooks run newest first: this one runs after the monitor's.
        registry->onDispose([&] { hookClearedFirst = !api.onLink(); });
        LinkMonitor &monitor = registry->read(linkProvider);
        QVERIFY(monitor.online());
        QVERIFY(!monitor.probing());
        QVERIFY(!api.onLink()); // not started at build
        // The monitor was never started, so the hook is empty. Setting one here gives dispose()
        // something to clear; otherwise the check in the teardown hook would pass even if the
        // monitor were not disposed.
        api.setOnLink([](bool) {});

        registry->teardown();
        QVERIFY(hookClearedFirst);
    }
};

QTEST_MAIN(TestLinkMonitor)
#include "tst_link_monitor.moc"
