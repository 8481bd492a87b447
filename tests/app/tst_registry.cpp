/*
 * Checks Registry with two providers, where Branch depends on Leaf, and with two state providers.
 * The builders, dispose callbacks and destructors leave their traces in g_events and g_leafBuilds,
 * which outlive each registry, so the order of teardown can be compared after the registry has
 * gone. The test slots share these globals, so init() clears them before each one.
 */
#include "core/registry.h"

#include <QSignalSpy>
#include <QTest>

#include <optional>

namespace {
std::vector<QString> g_events;

struct Leaf {
    ~Leaf() { g_events.push_back(QStringLiteral("~leaf")); }
    int value = 7;
};
struct Branch {
    explicit Branch(Leaf &l) : leaf(l) {}
    ~Branch() { g_events.push_back(QStringLiteral("~branch")); }
    Leaf &leaf;
};

int g_leafBuilds = 0;
inline const Provider<Leaf> leafProvider{"leaf", [](Registry &r) {
                                             ++g_leafBuilds;
                                             r.onDispose(
                                                 [] { g_events.push_back(QStringLiteral("dispose leaf")); });
                                             return std::make_unique<Leaf>();
                                         }};
inline const Provider<Branch> branchProvider{
    "branch", [](Registry &r) {
        // Reading the leaf here completes its build, dispose callback included, before the branch
        // registers its own; in reverse order the branch is then disposed of first.
        auto b = std::make_unique<Branch>(r.read(leafProvider));
        r.onDispose([] { g_events.push_back(QStringLiteral("dispose branch")); });
        return b;
    }};
inline const StateProvider<std::optional<QString>> nameProvider{"name", std::nullopt};
inline const StateProvider<int> counterProvider{"counter", 0};
} // namespace

class TestProviderRegistry : public QObject {
    Q_OBJECT
private slots:
    void init() {
        g_events.clear();
        g_leafBuilds = 0;
    }

    void buildsLazilyOnceAndTearsDownInReverse() {
        {
            Registry r(0);
            QCOMPARE(g_leafBuilds, 0);
            Branch &b = r.read(branchProvider);
            QCOMPARE(&b.leaf, &r.read(leafProvider));
            QCOMPARE(&b, &r.read(branchProvider));
            QCOMPARE(g_leafBuilds, 1);
            // Torn down by hand and then destroyed at the closing brace; the exact list below also
            // shows that nothing runs twice.
            r.teardown();
            QVERIFY(r.isTornDown());
        }
        // Both dispose callbacks run before either destructor, so a callback still finds the
        // objects alive, and the branch goes before the leaf it refers to.
        const std::vector<QString> expected{QStringLiteral("dispose branch"), QStringLiteral("dispose leaf"),
                                            QStringLiteral("~branch"), QStringLiteral("~leaf")};
        QCOMPARE(g_events, expected);
    }

    void readAfterTeardownThrows() {
        Registry r(3);
        r.teardown();
        QVERIFY_THROWS_EXCEPTION(RegistryGone, r.read(leafProvider));
        // The read is refused before the builder runs, so no leaf is made that a finished teardown
        // would miss.
        QCOMPARE(g_leafBuilds, 0);
    }

    void stateStartsAtItsInitialValueAndNotifiesChangesOnly() {
        Registry r(0);
        QCOMPARE(r.read(counterProvider), 0);
        QObject context;
        std::vector<int> heard;
        // ListenNow::Yes delivers the current value at once, which is the leading 0 in the
        // expected list.
        r.listen(
            counterProvider, &context, [&](int v) { heard.push_back(v); }, ListenNow::Yes);
        r.set(counterProvider, 1);
        // The value is the same as before, so the listener hears nothing and 1 appears only once.
        r.set(counterProvider, 1);
        r.set(counterProvider, 2);
        QCOMPARE(heard, (std::vector<int>{0, 1, 2}));
        QCOMPARE(r.read(counterProvider), 2);
    }

    void listenerEndsWithItsContext() {
        Registry r(0);
        int calls = 0;
        {
            QObject context;
            r.listen(nameProvider, &context, [&](const std::optional<QString> &) { ++calls; });
            r.set(nameProvider, std::optional<QString>(QStringLiteral("Amna")));
        }
        r.set(nameProvider, std::optional<QString>());
        QCOMPARE(calls, 1);
    }

    void eachRegistryHasItsOwnValues() {
        Registry first(0);
        first.set(counterProvider, 5);
        Registry second(1);
        QCOMPARE(second.read(counterProvider), 0);
        QVERIFY(&first.read(leafProvider) != &second.read(leafProvider));
    }

    void guardFollowsItsGeneration() {
        auto r = std::make_unique<Registry>(0);
        GenerationGuard guard(*r);
        QVERIFY(bool(guard));
        r->teardown();
        QVERIFY(!guard);
        // With the registry itself destroyed, the guard must still answer false without reaching
        // into the freed object.
        r.reset();
        QVERIFY(!guard);
    }
};

QTEST_GUILESS_MAIN(TestProviderRegistry)
#include "tst_registry.moc"
