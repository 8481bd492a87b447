/*
 * Runs the notifier that holds this till's terminal record against a fake HTTP service, with the
 * secrets kept in memory. A refresh asks "terminals/mine" and ends in one of three ways: a record
 * is published and stored, an answer without a terminal clears both copies, or a failure leaves
 * both alone and sets a reason. Most checks therefore look at three places: the notifier's record,
 * its reason, and the stored text read past the store's cache. Tests of overlapping refreshes
 * first wait until a request has reached the service, because the replies are dealt out by order
 * of arrival. The later tests follow what hangs on the record: the offline store's company scope
 * and a registry torn down in mid-request.
 */
#include "core/secure_store.h"
#include "core/tavrilo_api.h"
#include "data/db/offline_store.h"
#include "domain/terminal_notifier.h"
#include "support/await_task.h"
#include "support/fake_service.h"
#include "support/in_memory_secret_backend.h"
#include "support/json_of.h"
#include "support/metatypes.h"
#include "support/task_watch.h"
#include "support/test_registry.h"

#include <QSignalSpy>
#include <QTest>

using nlohmann::ordered_json;
using namespace std::chrono_literals;
using namespace Qt::StringLiterals;

namespace {
// The entry the record is stored under. stored() and failedRefreshKeepsTheRecord go to the
// in-memory map by this key, so it has to match the one the secure store writes.
const QString kTerminalKey = u"tavrilo.terminal.info"_s;
// What the notifier says for a 500 or 503 that brings no message of its own.
const QString kServerProblem =
    u"The server had a problem. Try again — if it keeps happening, call support."_s;

// Optional texts compared with a readable failure.
QString shown(const std::optional<QString> &text) { return text.value_or(u"<none>"_s); }

// ordered_json keeps the keys as the text has them, so a record written in another key order can
// be told from the expected one.
ordered_json parsed(const QString &text) {
    const QByteArray utf8 = text.toUtf8();
    return jsonOf(utf8);
}

// A till on the fake service with its secrets in memory; the service outlives the client.
struct TerminalTill {
    // Members are destroyed from the last to the first, so the registry, and the client it made,
    // goes before the service it talks to.
    FakeService service;
    // Shared with the backend: a test can look into the map directly, even after the registry has
    // been torn down.
    std::shared_ptr<InMemorySecrets> secrets = std::make_shared<InMemorySecrets>();
    TestRegistry registry;
    // Borrowed from the registry, so it is not used again after teardown().
    TerminalNotifier *notifier = nullptr;

    TerminalTill() {
        // The backend goes in before the first read, so that the secure store is built on this map
        // and not on the machine's own secrets.
        registry->put(secretBackendProvider,
                      std::unique_ptr<SecretBackend>(std::make_unique<InMemorySecretBackend>(secrets)));
        // A failed QVERIFY would only leave the constructor and let the test run on without a
        // service; qFatal ends the run.
        if (!registry->read(apiProvider).setBaseUrl(service.baseUrl()))
            qFatal("the fake service's address was refused");
        notifier = &registry->read(terminalProvider);
    }

    std::optional<QString> stored() const {
        const auto found = secrets->values.find(kTerminalKey);
        if (found == secrets->values.end()) return std::nullopt;
        return found->second;
    }

    // Stores a text as pairing does (through the store, whose cache would hide a change behind it).
    void storeText(const std::optional<QString> &text) {
        awaitTask(registry->read(secureStoreProvider).setTerminal(text));
    }

    // A record kept from an earlier run, loaded as the boot screen does.
    void keep(const QString &text) {
        // Store first, then load: loadCached() reads what is stored and asks the service for
        // nothing, so the tests can count requests from one on.
        storeText(text);
        awaitTask(notifier->loadCached());
    }

    // Answers the n-th request to "terminals/mine" with the n-th reply (the last one repeats).
    void answerInTurn(QList<FakeReply> replies) {
        // The handler's captures are const, so the count sits behind a pointer it may still
        // advance; copies of the handler share that one count.
        auto turn = std::make_shared<int>(0);
        service.on("GET", "terminals/mine").handle([replies, turn](const ReceivedRequest &) {
            // With two replies, requests 1, 2 and 3 take indexes 0, 1 and 1. An empty list would
            // give index -1, so at least one reply is needed.
            return replies.at(std::min<qsizetype>((*turn)++, replies.size() - 1));
        });
    }
};

// Every field differs from its default ("Back till" and not "Till", offline selling off and not
// on), so a field lost on the way shows up. The text is also exactly what toJson() writes, key
// order included, and can be compared with the stored text as it is.
const QString kKeptRecord =
    uR"({"id":4,"name":"Back till","branch_id":2,"branch":"Harbour","offline_selling":false,)"
    uR"("company_id":11,"business_date":"2024-05-01"})"_s;

FakeReply terminalAnswer(const ordered_json &terminal) {
    return FakeReply::json(200, {{"terminal", terminal}});
}
} // namespace

class TestTerminal : public QObject {
    Q_OBJECT
private slots:
    // Each row goes through fromJson() and back through toJson(). Whatever comes in, the same
    // seven keys come out, in one order, with a default for each value that is missing or
    // unusable.
    void recordReadsAndWritesItsKeys_data() {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("expected");
        QTest::newRow("only id and branch id")
            << uR"({"id":7,"branch_id":3})"_s
            << uR"({"id":7,"name":"Till","branch_id":3,"branch":"","offline_selling":true,)"
               uR"("company_id":null,"business_date":null})"_s;
        // The keys are shuffled and "extra" is unknown: the order is put right and the unknown key
        // dropped.
        QTest::newRow("keys in another order come out in the fixed one")
            << uR"({"business_date":"2024-05-01","company_id":11,"offline_selling":false,)"
               uR"("branch":"Harbour","branch_id":2,"name":"Back till","id":4,"extra":1})"_s
            << kKeptRecord;
        QTest::newRow("offline selling null stays on")
            << uR"({"offline_selling":null})"_s
            << uR"({"id":0,"name":"Till","branch_id":0,"branch":"","offline_selling":true,)"
               uR"("company_id":null,"business_date":null})"_s;
        // 0 is not the JSON value false, so it does not count as a shop's choice to turn offline
        // selling off.
        QTest::newRow("only false turns offline selling off")
            << uR"({"offline_selling":0})"_s
            << uR"({"id":0,"name":"Till","branch_id":0,"branch":"","offline_selling":true,)"
               uR"("company_id":null,"business_date":null})"_s;
        // 7.0 is the id 7, but a fraction is neither rounded nor cut: -2.5 gives branch 0, and
        // 12.9 gives no company, not company 12.
        QTest::newRow("whole decimals are ids, fractions none")
            << uR"({"id":7.0,"branch_id":-2.5,"company_id":12.9})"_s
            << uR"({"id":7,"name":"Till","branch_id":0,"branch":"","offline_selling":true,)"
               uR"("company_id":null,"business_date":null})"_s;
        // Nothing is converted between types: the text "7" is not the id 7, and true is not branch
        // 1.
        QTest::newRow("wrong types take the defaults")
            << uR"({"id":"7","name":5,"branch_id":true,"branch":[],"company_id":"3",)"
               uR"("business_date":20240501})"_s
            << uR"({"id":0,"name":"Till","branch_id":0,"branch":"","offline_selling":true,)"
               uR"("company_id":null,"business_date":null})"_s;
        // 1e30 and -1e300 lie far outside 64 bits, and 18446744073709551615 fits an unsigned
        // 64-bit integer but no signed one. Casting such a double to an integer is undefined in
        // C++, so the range has to be checked before the cast.
        QTest::newRow("numbers no integer holds")
            << uR"({"id":1e30,"branch_id":18446744073709551615,"company_id":-1e300})"_s
            << uR"({"id":0,"name":"Till","branch_id":0,"branch":"","offline_selling":true,)"
               uR"("company_id":null,"business_date":null})"_s;
    }
    void recordReadsAndWritesItsKeys() {
        QFETCH(QString, input);
        QFETCH(QString, expected);
        COMPARE_JSON(TerminalInfo::fromJson(parsed(input)).toJson(), parsed(expected));
    }

    void refreshPublishesAndStoresTheRecord() {
        TerminalTill till;
        // The first refresh fails on purpose: it leaves a reason behind, which the second must
        // clear.
        till.answerInTurn({FakeReply::json(503), terminalAnswer({{"id", 7}, {"branch_id", 3}})});
        awaitTask(till.notifier->refresh());
        QCOMPARE(shown(till.notifier->reason()), kServerProblem);

        // Attached after the failed refresh, so the count at the end covers the two good ones
        // alone.
        QSignalSpy published(till.notifier, &TerminalNotifier::terminalChanged);
        awaitTask(till.notifier->refresh());
        QCOMPARE(till.service.last().method, "GET");
        QCOMPARE(till.service.last().path, u"terminals/mine"_s);
        QVERIFY(till.notifier->terminal());
        QCOMPARE(till.notifier->terminal()->id, 7);
        QCOMPARE(till.notifier->terminal()->branchId, 3);
        // The answer had no name; the default stands in for it.
        QCOMPARE(till.notifier->terminal()->name, u"Till"_s);
        QCOMPARE(shown(till.notifier->reason()), u"<none>"_s);
        // What is stored is the whole record with its defaults written out, not the two keys the
        // service sent.
        QCOMPARE(shown(till.stored()),
                 uR"({"id":7,"name":"Till","branch_id":3,"branch":"",)"
                 uR"("offline_selling":true,"company_id":null,"business_date":null})"_s);

        // The same record again is still news to everything that depends on it.
        awaitTask(till.notifier->refresh());
        // One signal for each good refresh, though the second record equals the first.
        QCOMPARE(published.count(), 2);
    }

    // Past midnight a read names a business date other than the kept one: the record is read
    // again, once for each date named. The kept date, no date, or no record kept, asks nothing.
    void aMovedBusinessDateReadsTheRecordAgain() {
        TerminalTill till;
        // There is no record yet, so this asks nothing. It must not use the date up either: the
        // same date, named again below, has to ask.
        till.notifier->noteBusinessDate(u"2024-05-02"_s);
        till.keep(kKeptRecord);
        ordered_json moved = parsed(kKeptRecord);
        moved["business_date"] = "2024-05-02";
        till.service.on("GET", "terminals/mine").reply(200, {{"terminal", moved}});
        till.notifier->noteBusinessDate(u"2024-05-01"_s);
        till.notifier->noteBusinessDate(QString());
        // No event loop runs between these two calls, so the kept record still says 2024-05-01 at
        // the second. Comparing with the record would ask twice; the date already asked for has to
        // be remembered as well.
        till.notifier->noteBusinessDate(u"2024-05-02"_s);
        till.notifier->noteBusinessDate(u"2024-05-02"_s);
        // noteBusinessDate() gives nothing to await, so the outcome is polled.
        QTRY_COMPARE(shown(till.notifier->terminal()->businessDate), u"2024-05-02"_s);
        QCOMPARE(till.service.count("GET", "terminals/mine"), 1);
        // Polled on its own, as the stored copy may follow the published one.
        QTRY_COMPARE(shown(till.stored()), QString::fromStdString(moved.dump()));
    }

    // Each body is a JSON object sent with 200, but "terminal" is missing or not an object. That
    // is a real answer, "not a till", and it clears the record; a body that is no object at all
    // counts as a failure and keeps it.
    void answerWithoutTerminalForgetsTheRecord_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("no terminal key") << QByteArray(R"({"ok":true})");
        QTest::newRow("null") << QByteArray(R"({"terminal":null})");
        QTest::newRow("text") << QByteArray(R"({"terminal":"front"})");
        QTest::newRow("list") << QByteArray(R"({"terminal":[{"id":1}]})");
    }
    void answerWithoutTerminalForgetsTheRecord() {
        QFETCH(QByteArray, body);
        TerminalTill till;
        till.keep(kKeptRecord);
        QVERIFY(till.notifier->terminal());
        till.service.on("GET", "terminals/mine").replyRaw(200, body, "application/json");

        awaitTask(till.notifier->refresh());
        QCOMPARE(till.notifier->terminal().has_value(), false);
        QCOMPARE(shown(till.stored()), u"<none>"_s);
        QCOMPARE(shown(till.notifier->reason()), TerminalNotifier::noTerminalReason);
        // The sentence is made from the notifier's state: no record, and the reason the last
        // refresh left.
        QCOMPARE(unknownBranchMessage(*till.notifier),
                 u"This till does not know which branch it belongs to yet — the server does not see this "
                 u"device as a till. Pair it from Admin > Terminals."_s);
    }

    void failedRefreshKeepsTheRecord_data() {
        QTest::addColumn<FakeReply>("reply");
        QTest::addColumn<QString>("reason");
        // A dropped request stands for being offline: no HTTP status comes back at all.
        FakeReply dropped;
        dropped.action = FakeReply::Action::drop;
        QTest::newRow("offline") << dropped << TerminalNotifier::offlineReason;
        QTest::newRow("session refused") << FakeReply::json(401, {{"message", "Unauthenticated."}})
                                         << TerminalNotifier::unauthenticatedReason;
        // Even an answer that the till is unpaired keeps the record; the reason alone changes.
        QTest::newRow("unpaired") << FakeReply::json(403, {{"terminal_status", "unpaired"}})
                                  << TerminalNotifier::unpairedReason;
        QTest::newRow("server error") << FakeReply::json(500) << kServerProblem;
        // The same 403 as above but without a terminal_status, so the service's own words become
        // the reason.
        QTest::newRow("other kind, own message")
            << FakeReply::json(403, {{"message", "This till is switched off."}})
            << u"This till is switched off."_s;
        // A 200 is not enough: a sign-in page from a hotel network must not pass for an answer
        // without a terminal, which would wipe the record.
        QTest::newRow("captive portal page")
            << FakeReply::raw(200, "<html><body>Sign in to the hotel Wi-Fi</body></html>", "text/html")
            << TerminalNotifier::unreadableAnswerReason;
        QTest::newRow("JSON that is not an object")
            << FakeReply::raw(200, R"([{"terminal":{"id":1}}])", "application/json")
            << TerminalNotifier::unreadableAnswerReason;
    }
    void failedRefreshKeepsTheRecord() {
        QFETCH(FakeReply, reply);
        QFETCH(QString, reason);
        TerminalTill till;
        // Written straight into the map before the store has read anything, so there is no cached
        // value to hide it.
        till.secrets->values[kTerminalKey] = kKeptRecord;
        till.answerInTurn({reply});

        // load() takes the stored record and then refreshes: the name below comes from the first
        // step, the reason from the second.
        awaitTask(till.notifier->load());
        QVERIFY(till.notifier->terminal());
        QCOMPARE(till.notifier->terminal()->name, u"Back till"_s);
        // A missing company would compare as 0 with 11, and so fail without reading an empty
        // optional.
        QCOMPARE(till.notifier->terminal()->companyId.value_or(0), 11);
        QCOMPARE(shown(till.stored()), kKeptRecord);
        QCOMPARE(shown(till.notifier->reason()), shown(reason));
    }

    void unknownBranchSentence() {
        TerminalTill till;
        // Nothing has been asked yet, so there is no reason and the sentence names no cause. After
        // the dropped request below it does.
        QCOMPARE(unknownBranchMessage(*till.notifier),
                 u"This till does not know which branch it belongs to yet. Connect it to the internet, or "
                 u"pair it again from Admin > Terminals."_s);
        till.service.on("GET", "terminals/mine").drop();
        awaitTask(till.notifier->refresh());
        QCOMPARE(till.notifier->terminal().has_value(), false);
        QCOMPARE(unknownBranchMessage(*till.notifier),
                 u"This till does not know which branch it belongs to yet — the server could not be reached. "
                 u"Connect it to the internet."_s);
    }

    // An empty name in a row means that no record is expected.
    void loadCachedReadsOnlyARecord_data() {
        QTest::addColumn<std::optional<QString>>("stored");
        QTest::addColumn<QString>("name");
        QTest::newRow("nothing stored") << std::optional<QString>() << QString();
        QTest::newRow("empty text") << std::optional<QString>(u""_s) << QString();
        QTest::newRow("not JSON") << std::optional<QString>(u"{\"id\":"_s) << QString();
        QTest::newRow("JSON list") << std::optional<QString>(u"[]"_s) << QString();
        QTest::newRow("record") << std::optional<QString>(kKeptRecord) << u"Back till"_s;
    }
    void loadCachedReadsOnlyARecord() {
        QFETCH(std::optional<QString>, stored);
        QFETCH(QString, name);
        TerminalTill till;
        // A record is in memory before the row's text is stored, so a load that finds nothing
        // usable has to clear it, not just leave the notifier as it was.
        till.keep(kKeptRecord);
        till.storeText(stored);
        awaitTask(till.notifier->loadCached());
        QCOMPARE(till.notifier->terminal().has_value(), !name.isEmpty());
        if (!name.isEmpty()) QCOMPARE(till.notifier->terminal()->name, name);
    }

    // Boot and sign-in may refresh at once; the answer of the refresh started last is the one kept,
    // whatever order the answers come in.
    void onlyTheLatestRefreshCounts_data() {
        QTest::addColumn<FakeReply>("older");
        QTest::addColumn<FakeReply>("newer");
        QTest::addColumn<QString>("name");
        QTest::addColumn<std::optional<QString>>("reason");
        FakeReply lateFront = terminalAnswer({{"id", 1}, {"name", "Front"}, {"branch_id", 1}});
        // The newer reply has no delay, so 300 ms lets it overtake this one.
        lateFront.delay = 300ms;
        FakeReply lateDrop;
        lateDrop.action = FakeReply::Action::drop;
        lateDrop.delay = 300ms;
        const FakeReply bar = terminalAnswer({{"id", 2}, {"name", "Bar"}, {"branch_id", 1}});
        QTest::newRow("older record arrives last")
            << lateFront << bar << u"Bar"_s << std::optional<QString>();
        QTest::newRow("older failure arrives last")
            << lateDrop << bar << u"Bar"_s << std::optional<QString>();
        // A late success does not repair a newer failure: the name stays the kept one and the
        // reason is the newer refresh's.
        QTest::newRow("older record arrives after a newer failure")
            << lateFront << FakeReply::json(500) << u"Back till"_s << std::optional<QString>(kServerProblem);
    }
    void onlyTheLatestRefreshCounts() {
        QFETCH(FakeReply, older);
        QFETCH(FakeReply, newer);
        QFETCH(QString, name);
        QFETCH(std::optional<QString>, reason);
        TerminalTill till;
        till.keep(kKeptRecord);
        till.answerInTurn({older, newer});

        TaskWatch<> first(till.notifier->refresh());
        // The replies go by order of arrival. Without this wait the second request might come in
        // first and be given the older reply.
        QTRY_COMPARE(till.service.count("GET", "terminals/mine"), 1);
        TaskWatch<> second(till.notifier->refresh());
        QTRY_VERIFY(first.isDone() && second.isDone());
        // The overtaken refresh ends as a success, so whoever awaits it sees no error.
        QVERIFY(first.succeeded() && second.succeeded());

        QVERIFY(till.notifier->terminal());
        QCOMPARE(till.notifier->terminal()->name, name);
        QCOMPARE(shown(till.notifier->reason()), shown(reason));
        // The late answer must not reach the stored copy either, or the next start would load it.
        QCOMPARE(TerminalInfo::fromJson(parsed(till.stored().value())).name, name);
    }

    // The offline store keeps what it reads per company: a read remembered under one terminal's
    // company is not seen under another's, and is seen again once the till has no terminal.
    void offlineStoreFollowsTheTerminal() {
        TerminalTill till;
        auto &database = till.registry->put(
            databaseProvider, std::make_unique<TavriloDatabase>(till.registry->read(secureStoreProvider),
                                                                till.registry.tempPath()));
        OfflineStore &store = till.registry->read(offlineStoreProvider);
        // Remembered before there is a terminal, and so under no company.
        awaitTask(store.rememberRead(u"menu"_s, {{"seen", "without a terminal"}}));

        till.answerInTurn({terminalAnswer({{"id", 1}, {"branch_id", 2}, {"company_id", 11}}),
                           FakeReply::json(200, {{"terminal", nullptr}})});
        awaitTask(till.notifier->refresh());
        // The change of terminal does not rebuild the store: references held elsewhere stay good,
        // and the scope changes inside it.
        QCOMPARE(&till.registry->read(offlineStoreProvider), &store);
        QCOMPARE(awaitTask(store.lastRead(u"menu"_s)).has_value(), false);
        // The same name under company 11. If both shared one entry, this would overwrite the first
        // and the last check would find "under company 11".
        awaitTask(store.rememberRead(u"menu"_s, {{"seen", "under company 11"}}));

        awaitTask(till.notifier->refresh());
        const auto unscoped = awaitTask(store.lastRead(u"menu"_s));
        QVERIFY(unscoped);
        COMPARE_JSON(unscoped->payload, (ordered_json{{"seen", "without a terminal"}}));
        awaitTask(database.close());
    }

    void refreshOfAGoneGenerationIsDropped() {
        auto till = std::make_unique<TerminalTill>();
        // The delay keeps the answer on its way while the registry is torn down.
        till->service.on("GET", "terminals/mine").reply(200, {{"terminal", {{"id", 1}}}}).delay(200ms);
        TaskWatch<> refreshing(till->notifier->refresh());
        QTRY_COMPARE(till->service.count("GET", "terminals/mine"), 1);
        till->registry->teardown();
        // The task has to end and not hang; whether it succeeds is left open.
        QTRY_VERIFY(refreshing.isDone());
        // The answer was a good record, yet nothing was stored, so it was dropped after the
        // teardown.
        QCOMPARE(shown(till->stored()), u"<none>"_s);
    }
};

// No window is needed, but the requests and the QTRY waits need an event loop, which this main's
// core application gives.
QTEST_GUILESS_MAIN(TestTerminal)
#include "tst_terminal.moc"
