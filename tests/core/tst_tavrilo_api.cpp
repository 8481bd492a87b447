/*
 * Exercises TavriloApi against a fake HTTP service in the same process and checks what goes on the
 * wire, how answers and failures are classified, and which hooks run. A Till joins the pieces:
 * tokens go into its SecureStore, the client reads them from there for a request, the FakeService
 * records what arrived and gives the scripted reply, and the hooks append to one event list that
 * shows their order. A scripted route has to be set before the call that uses it. Failures are
 * collected with apiFailureOf, which turns a failed task into a value to compare, while awaitTask
 * gives the answer of one that succeeds.
 */
#include "core/app_state.h"
#include "core/bounded_json.h"
#include "core/secure_store.h"
#include "core/tavrilo_api.h"
#include "core/trusted_clock.h"
#include "support/await_task.h"
#include "support/fake_service.h"
#include "support/in_memory_secret_backend.h"
#include "support/json_of.h"
#include "support/metatypes.h"
#include "support/task_watch.h"
#include "support/test_registry.h"

#include <QSslSocket>
#include <QTcpServer>
#include <QTest>

using nlohmann::ordered_json;
using namespace std::chrono_literals;
using namespace Qt::StringLiterals;

namespace {
// The texts a user sees are repeated here in full, so a change of wording in the client has to be
// made here as well. This one belongs to failures of kind offline.
const QString offlineText =
    QStringLiteral("No connection. The sale is kept on this device and will go up when the network is back.");
// Expected where the network works but the service's certificate is not accepted; that failure has
// kind server, not offline.
const QString unreachableText =
    QStringLiteral("The till could not reach Tavrilo. Try again — if it keeps happening, call support.");
// Stands in for whatever a 5xx answer says, and for answers nested too deep at any status.
const QString serverProblemText =
    QStringLiteral("The server had a problem. Try again — if it keeps happening, call support.");
// Expected below 500 when the body has no message that is text.
const QString genericText = QStringLiteral("Something went wrong.");

// A till on the fake service; its hooks write down what they hear, in order.
struct Till {
    // The order of these members is the order of construction: the store needs the backend, the
    // client needs the store. The client is destroyed before all three it was set up with.
    InMemorySecretBackend backend;
    SecureStore store{backend};
    FakeService service;
    TavriloApi api{store};
    QStringList events;
    // Empty until the clock hook runs, which lets a test tell "no time heard" from any real time.
    std::optional<UtcTime> serverTime;

    // The hooks capture this, so a Till has to stay at the address it was built at. Each appends a
    // fixed word, which makes a whole exchange comparable as one list.
    explicit Till(FakeService::Transport transport = FakeService::Transport::http) : service(transport) {
        // QVERIFY returns from the function it stands in and cannot fail a test from a
        // constructor, so a refused address ends the program instead of letting later tests fail
        // for a misleading reason.
        if (!api.setBaseUrl(service.baseUrl())) qFatal("the fake service's address was refused");
        api.setOnLink([this](bool online) { events << (online ? u"link:true"_s : u"link:false"_s); });
        api.setOnServerTime([this](UtcTime time) {
            serverTime = time;
            events << u"time"_s;
        });
        api.setOnSessionRefused([this] { events << u"refused"_s; });
    }
    // Both helpers wait for the write to end, so the next request finds the token stored.
    void signIn(const QString &token) { awaitTask(store.setSessionToken(token)); }
    void pair(const QString &token) { awaitTask(store.setDeviceToken(token)); }
};

// The body an ApiAnswer or ApiFailure is expected to carry: the object itself, or {} for anything
// else. [1,2], a web page and a cut-off object all give {}, while {"message":12} comes back whole.
ordered_json objectOrEmpty(const QByteArray &raw) {
    auto parsed = bounded_json::parse(raw);
    return parsed.is_object() ? parsed : ordered_json::object();
}

// Lets the system pick a free port, notes it and stops listening, so a connection to it is refused
// at once. This holds as long as nothing else takes the port before the test connects.
quint16 closedPort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost);
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}
} // namespace

class TestTavriloApi : public QObject {
    Q_OBJECT
private slots:
    // Trimming comes first and the slash second. That is why an input of spaces stays empty
    // instead of turning into "/".
    void rooted_data() {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("expected");
        QTest::newRow("spaces, no slash")
            << u"  https://a.example/api/v1 \n"_s << u"https://a.example/api/v1/"_s;
        QTest::newRow("slash already") << u" https://a.example/api/v1/ "_s << u"https://a.example/api/v1/"_s;
        QTest::newRow("empty") << QString() << QString();
        QTest::newRow("only spaces") << u"   "_s << QString();
    }
    void rooted() {
        QFETCH(QString, input);
        QFETCH(QString, expected);
        QCOMPARE(TavriloApi::rooted(input), expected);
    }

    // The rule the rows describe: https is accepted for a named host, plain http when the host is
    // the machine itself. Over http to another machine the tokens would travel readable.
    void baseUrlAcceptance_data() {
        QTest::addColumn<QString>("input");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("https") << u"https://tavrilo.example/api/v1/"_s << true;
        QTest::newRow("https, typed loosely") << u" https://tavrilo.example:8443/api/v1 "_s << true;
        QTest::newRow("http to 127.0.0.1") << u"http://127.0.0.1:8080/api/v1/"_s << true;
        QTest::newRow("http to 127.8.9.10") << u"http://127.8.9.10/api/v1/"_s << true;
        QTest::newRow("http to ::1") << u"http://[::1]:8080/api/v1/"_s << true;
        QTest::newRow("http to localhost") << u"http://localhost:8080/api/v1/"_s << true;
        QTest::newRow("http to LOCALHOST") << u"http://LOCALHOST/api/v1/"_s << true;
        QTest::newRow("http to a named host") << u"http://tavrilo.example/api/v1/"_s << false;
        // The look-alikes start with an accepted name or address but belong to another domain. A
        // comparison by prefix would let them through, so the whole host has to be judged.
        QTest::newRow("http to a look-alike") << u"http://localhost.tavrilo.example/api/v1/"_s << false;
        QTest::newRow("http to 127.0.0.1 look-alike") << u"http://127.0.0.1.tavrilo.example/"_s << false;
        // A private network address is still another machine, so it gets no exception.
        QTest::newRow("http to the LAN") << u"http://192.168.1.20/api/v1/"_s << false;
        QTest::newRow("other scheme") << u"ftp://tavrilo.example/api/v1/"_s << false;
        // An https scheme alone is not enough; without a host there is nothing to connect to.
        QTest::newRow("https without host") << u"https:///api/v1/"_s << false;
        QTest::newRow("no scheme") << u"tavrilo.example/api/v1/"_s << false;
        QTest::newRow("empty") << QString() << false;
    }
    // The same input goes through both ways of setting an address. The setter answers false and
    // keeps the old address; the constructor has no result to give, so it warns and uses the
    // built-in one.
    void baseUrlAcceptance() {
        QFETCH(QString, input);
        QFETCH(bool, accepted);
        InMemorySecretBackend backend;
        SecureStore store(backend);
        TavriloApi api(store);
        const QString before = api.baseUrl();
        QCOMPARE(api.setBaseUrl(input), accepted);
        // Registered after setBaseUrl has returned, so it is met by the constructor further down.
        // For an accepted address no warning is expected.
        if (!accepted) QTest::ignoreMessage(QtWarningMsg, "the given service address is not used");
        QCOMPARE(api.baseUrl(), accepted ? TavriloApi::rooted(input) : before);

        // The constructor takes the same rule and falls back to the built-in address.
        TavriloApi given(store, input);
        QCOMPARE(given.baseUrl(), accepted ? TavriloApi::rooted(input) : TavriloApi::builtInBaseUrl());
    }

    void builtInAddressIsTheServiceRootOverHttps() {
        InMemorySecretBackend backend;
        SecureStore store(backend);
        TavriloApi api(store);
        QCOMPARE(api.baseUrl(), TavriloApi::builtInBaseUrl());
        QVERIFY(api.baseUrl().startsWith(u"https://"_s));
        QVERIFY(api.baseUrl().endsWith(u"/api/v1/"_s));
    }

    // Each row pairs what is stored with what may be sent. A stored token is normally attached, on
    // every path but the two in the last rows, which set up the till's identity and go out without
    // either token.
    void headerMatrix_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("sessionToken");
        QTest::addColumn<QString>("deviceToken");
        QTest::addColumn<bool>("withAuthorization");
        QTest::addColumn<bool>("withTerminalToken");
        QTest::newRow("auth/me, both stored") << u"auth/me"_s << u"s-1"_s << u"d-1"_s << true << true;
        QTest::newRow("session only") << u"auth/me"_s << u"s-1"_s << QString() << true << false;
        QTest::newRow("device only") << u"auth/login"_s << QString() << u"d-1"_s << false << true;
        QTest::newRow("nothing stored") << u"auth/login"_s << QString() << QString() << false << false;
        // Both tokens are stored, yet neither may appear: what decides here is the path, not the
        // store.
        QTest::newRow("claim, both stored") << u"terminals/claim"_s << u"s-1"_s << u"d-1"_s << false << false;
        QTest::newRow("register, both stored")
            << u"terminals/register"_s << u"s-1"_s << u"d-1"_s << false << false;
    }
    void headerMatrix() {
        QFETCH(QString, path);
        QFETCH(QString, sessionToken);
        QFETCH(QString, deviceToken);
        QFETCH(bool, withAuthorization);
        QFETCH(bool, withTerminalToken);
        Till till;
        // An empty column means that nothing is stored at all, which is not the same as storing an
        // empty token.
        if (!sessionToken.isEmpty()) till.signIn(sessionToken);
        if (!deviceToken.isEmpty()) till.pair(deviceToken);
        till.service.on("POST", path).reply(200);

        awaitTask(till.api.post(path, ordered_json{{"x", 1}}));

        const ReceivedRequest &sent = till.service.last();
        QCOMPARE(sent.path, path);
        QCOMPARE(sent.header("Accept"), QByteArray("application/json"));
        QCOMPARE(sent.hasHeader("Authorization"), withAuthorization);
        if (withAuthorization) QCOMPARE(sent.header("Authorization"), "Bearer " + sessionToken.toUtf8());
        QCOMPARE(sent.hasHeader("X-Terminal-Token"), withTerminalToken);
        if (withTerminalToken) QCOMPARE(sent.header("X-Terminal-Token"), deviceToken.toUtf8());
        // These two headers depend on setters that were not called here, so they must be absent
        // rather than empty.
        QVERIFY(!sent.hasHeader("X-Pending-Sync"));
        QVERIFY(!sent.hasHeader("X-Kitchen-Roll"));
    }

    // Walks one client through unset, zero, a number and unset again, since both values stay in
    // the client and go out with each later request until they are changed.
    void pendingSyncAndKitchenRollHeaders() {
        Till till;
        till.service.on("GET", "health").reply(200);

        // Zero is a statement of its own, "nothing is waiting", and has to be sent. A check for
        // truth instead of presence would drop the header here.
        till.api.setPendingSync(0);
        awaitTask(till.api.get(u"health"_s));
        QCOMPARE(till.service.last().header("X-Pending-Sync"), QByteArray("0"));
        QVERIFY(!till.service.last().hasHeader("X-Kitchen-Roll"));

        till.api.setPendingSync(17);
        till.api.setKitchenRoll(u"58mm;nocut"_s);
        awaitTask(till.api.get(u"health"_s));
        QCOMPARE(till.service.last().header("X-Pending-Sync"), QByteArray("17"));
        QCOMPARE(till.service.last().header("X-Kitchen-Roll"), QByteArray("58mm;nocut"));

        // Taking back one value must leave the other: the kitchen roll set earlier is still sent.
        till.api.setPendingSync(std::nullopt);
        awaitTask(till.api.get(u"health"_s));
        QVERIFY(!till.service.last().hasHeader("X-Pending-Sync"));
        QCOMPARE(till.service.last().header("X-Kitchen-Roll"), QByteArray("58mm;nocut"));
    }

    void methodsQueryAndBodyReachTheService() {
        Till till;
        till.service.on("GET", "menu/items").reply(200, {{"items", ordered_json::array()}});
        till.service.on("POST", "orders").reply(201, {{"id", 7}});
        till.service.on("PUT", "orders/7").reply(200, {{"id", 7}, {"state", "paid"}});
        till.service.on("POST", "auth/logout").reply(204);

        // The text holds characters with a meaning in a query. Left unescaped, "&" would end the
        // value, "=" would split it and "+" may be read as a space. The repeated tag must arrive
        // twice, in order, so the parameters cannot be kept in a map.
        const ordered_json items = awaitTask(
            till.api.get(u"menu/items"_s,
                         {{u"q"_s, u"tea & cake = 1+1 / é"_s}, {u"tag"_s, u"hot"_s}, {u"tag"_s, u"new"_s}}));
        COMPARE_JSON(items, (ordered_json{{"items", ordered_json::array()}}));
        const ReceivedRequest &get = till.service.last();
        QCOMPARE(get.method, QByteArray("GET"));
        QCOMPARE(get.queryValue(u"q"_s), u"tea & cake = 1+1 / é"_s);
        QCOMPARE(get.query.allQueryItemValues(u"tag"_s), (QStringList{u"hot"_s, u"new"_s}));

        // Key order is kept on the wire.
        const ordered_json order{
            {"lines", {{{"sku", "T1"}, {"qty", 2}}}}, {"amount", 12.5}, {"at", "2024-03-05T14:07:09Z"}};
        // This call hands over the status with the body, which lets a caller tell 201 from 200;
        // the plain post returns the body alone.
        const ApiAnswer created = awaitTask(till.api.postWithStatus(u"orders"_s, order));
        QCOMPARE(created.status, 201);
        COMPARE_JSON(created.body, (ordered_json{{"id", 7}}));
        QCOMPARE(till.service.last().method, QByteArray("POST"));
        // Compared byte for byte with the dump of an ordered_json, which keeps keys as inserted:
        // "lines", "amount", "at". A sorting JSON type on the way would put "amount" first.
        QCOMPARE(till.service.last().body, QByteArray::fromStdString(order.dump()));
        QCOMPARE(till.service.last().header("Content-Type"), QByteArray("application/json"));

        const ordered_json paid = awaitTask(till.api.put(u"orders/7"_s, {{"state", "paid"}}));
        COMPARE_JSON(paid["state"], "paid");
        QCOMPARE(till.service.last().method, QByteArray("PUT"));
        COMPARE_JSON(till.service.last().json, (ordered_json{{"state", "paid"}}));

        // The call has no body to send and the 204 has none to return, so the caller gets an empty
        // object and not a failure.
        COMPARE_JSON(awaitTask(till.api.post(u"auth/logout"_s)), ordered_json::object());
        QVERIFY(till.service.last().body.isEmpty());
        // The connection the 204 came on carries the next answer unharmed.
        COMPARE_JSON(awaitTask(till.api.put(u"orders/7"_s, {{"state", "paid"}})), paid);
    }

    // Which of the three a 2xx body is, and what each call makes of it: only an object is the
    // service's answer; a bodyless 204 is an empty answer where a call takes one; anything else is
    // stray and never passes for an answer, on any call.
    void successBodies_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<AnswerBody>("kind");
        QTest::newRow("object") << 200 << QByteArray(R"({"b":1,"a":2})") << AnswerBody::object;
        QTest::newRow("list") << 200 << QByteArray("[1,2,3]") << AnswerBody::stray;
        QTest::newRow("captive portal page")
            << 200 << QByteArray("<html><body>Sign in to Wi-Fi</body></html>") << AnswerBody::stray;
        QTest::newRow("text") << 201 << QByteArray(R"("done")") << AnswerBody::stray;
        // An empty body counts as "none" together with status 204 alone. With 200 it was supposed
        // to carry something, so it is stray.
        QTest::newRow("empty 200") << 200 << QByteArray() << AnswerBody::stray;
        QTest::newRow("no body") << 204 << QByteArray() << AnswerBody::none;
        QTest::newRow("truncated JSON") << 200 << QByteArray(R"({"a":)") << AnswerBody::stray;
    }
    // Puts one body through eight calls. getAnswer and postWithStatus report the kind and leave
    // the decision to the caller; the others decide themselves and fail with the unreadable-answer
    // message.
    void successBodies() {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(AnswerBody, kind);
        Till till;
        till.service.on("GET", "terminals/mine").replyRaw(status, body, "application/json");
        till.service.on("POST", "approvals").replyRaw(status, body, "application/json");
        till.service.on("PUT", "orders/7").replyRaw(status, body, "application/json");

        const ApiAnswer answer = awaitTask(till.api.getAnswer(u"terminals/mine"_s));
        QCOMPARE(answer.status, status);
        QCOMPARE(answer.kind, kind);
        // For a list, a page or a missing body the caller sees {}, never the foreign content.
        COMPARE_JSON(answer.body, objectOrEmpty(body));
        QCOMPARE(awaitTask(till.api.postWithStatus(u"approvals"_s, {{"pin", "1"}})).kind, kind);

        // Checks the whole shape of the failure. Status and body must be empty although the
        // service sent both; a caller that looks at the status would otherwise take a portal's
        // page for a decision of the service.
        const auto isStray = [](const std::optional<ApiFailure> &failure) {
            return failure && failure->kind == ApiFailureKind::server &&
                   failure->message == TavriloApi::unreadableAnswerMessage &&
                   failure->fieldErrors.isEmpty() && !failure->body && !failure->status;
        };
        // A braced list is evaluated from left to right, so the three calls run one after another.
        // The name beside each result tells which one failed.
        const auto objectOrNone = {
            std::pair{"get", apiFailureOf(till.api.get(u"terminals/mine"_s))},
            std::pair{"post", apiFailureOf(till.api.post(u"approvals"_s, {{"pin", "1"}}))},
            std::pair{"put", apiFailureOf(till.api.put(u"orders/7"_s, {{"pin", "1"}}))}};
        for (const auto &[call, failure] : objectOrNone) {
            if (kind == AnswerBody::stray)
                QVERIFY2(isStray(failure), call);
            else
                QVERIFY2(!failure, call);
        }
        // Asked again because the results above show just that no failure came, not what was
        // returned. A 204 gives {} here.
        if (kind != AnswerBody::stray) {
            COMPARE_JSON(awaitTask(till.api.get(u"terminals/mine"_s)), objectOrEmpty(body));
            COMPARE_JSON(awaitTask(till.api.post(u"approvals"_s, {{"pin", "1"}})), objectOrEmpty(body));
        }

        // Calls that need the service's own object take anything else for none at all.
        const auto objectOnly = {
            std::pair{"getObject", apiFailureOf(till.api.getObject(u"terminals/mine"_s))},
            std::pair{"postObject", apiFailureOf(till.api.postObject(u"approvals"_s, {{"pin", "1"}}))},
            std::pair{"postRecord", apiFailureOf(till.api.postRecord(u"approvals"_s, {{"pin", "1"}}))}};
        for (const auto &[call, failure] : objectOnly) {
            // The row's object {"b":1,"a":2} satisfies getObject and postObject but not
            // postRecord, which therefore asks for more than being an object. The string_view
            // makes this a comparison of text; two char pointers would be compared by address.
            if (kind == AnswerBody::object && std::string_view(call) != "postRecord")
                QVERIFY2(!failure, call);
            else
                QVERIFY2(isStray(failure), call);
        }
        // Something answered all the same, every time.
        QCOMPARE(till.events, QStringList(till.service.requests().size(), u"link:true"_s));
    }

    // An answer nested past the bound is refused as the service's fault whatever its status, and
    // never copied: 10,000 levels would overflow the stack. The service was reached all the same.
    void answersNestedTooDeep_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("refused");
        // One level is the object, the rest are lists, so nested(3) gives {"data":[[1]]}. With
        // depth 64 that is one object around 63 lists.
        const auto nested = [](int depth) {
            return QByteArray("{\"data\":") + QByteArray(depth - 1, '[') + "1" + QByteArray(depth - 1, ']') +
                   "}";
        };
        // This row and the next sit on both sides of the bound: 64 levels are read, 65 are
        // refused.
        QTest::newRow("64 deep is an answer") << 200 << nested(64) << false;
        QTest::newRow("65 deep") << 200 << nested(65) << true;
        QTest::newRow("10,000 deep") << 200 << nested(10'000) << true;
        // This text is not valid JSON either, but the bound is reached first, so it counts as too
        // deep and not as a stray body.
        QTest::newRow("10,000 deep, never closed") << 200 << QByteArray(10'000, '[') << true;
        // A shallow 422 would be of kind refused and mean that the sent data was turned down. With
        // an unreadable depth that cannot be known, so it becomes a server failure.
        QTest::newRow("10,000 deep on a refusal") << 422 << nested(10'000) << true;
        QTest::newRow("10,000 deep on a server fault") << 503 << nested(10'000) << true;
    }
    void answersNestedTooDeep() {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, refused);
        Till till;
        till.service.on("GET", "pos/offline-bundle").replyRaw(status, body, "application/json");

        // The task is created once and moved into one of the two helpers below, depending on the
        // row. Each consumes it, so it cannot be awaited a second time.
        auto asking = till.api.getAnswer(u"pos/offline-bundle"_s);
        if (refused) {
            const auto failure = apiFailureOf(std::move(asking));
            QVERIFY(failure);
            QCOMPARE(failure->kind, ApiFailureKind::server);
            QCOMPARE(failure->message, serverProblemText);
            QVERIFY(!failure->body);
            // Nor does it pass for a refusal of what was sent.
            QVERIFY(!failure->status);
        } else {
            const ApiAnswer answer = awaitTask(std::move(asking));
            QCOMPARE(answer.kind, AnswerBody::object);
            COMPARE_JSON(answer.body, jsonOf(body));
        }
        QCOMPARE(till.events, QStringList{u"link:true"_s});
    }

    // Lists how a status and its body become a kind, a message and a code. The status picks the
    // group; a 403 is then split by "terminal_status" and a 409 by "code". A body of the wrong
    // shape falls back to the plain case of its group.
    void statusTable_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<ApiFailureKind>("kind");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("code");
        using K = ApiFailureKind;
        QTest::newRow("401") << 401 << QByteArray(R"({"message":"Your session has ended."})")
                             << K::unauthenticated << u"Your session has ended."_s << QString();
        QTest::newRow("403 unpaired")
            << 403 << QByteArray(R"({"terminal_status":"unpaired","message":"Pair this till again."})")
            << K::unpaired << u"Pair this till again."_s << QString();
        QTest::newRow("403 other terminal status")
            << 403 << QByteArray(R"({"terminal_status":"active","message":"Managers only."})")
            << K::notAllowed << u"Managers only."_s << QString();
        // The right word inside a list does not count. The field has to be text, and reading it as
        // text without a check would throw.
        QTest::newRow("403 terminal status not text")
            << 403 << QByteArray(R"({"terminal_status":["unpaired"]})") << K::notAllowed << genericText
            << QString();
        QTest::newRow("403 no terminal status")
            << 403 << QByteArray("{}") << K::notAllowed << genericText << QString();
        // A lapsed plan is treated like a missing permission, so 402 and an ordinary 403 share one
        // kind.
        QTest::newRow("402") << 402 << QByteArray(R"({"message":"The plan has lapsed."})") << K::notAllowed
                             << u"The plan has lapsed."_s << QString();
        QTest::newRow("409 business day closed")
            << 409 << QByteArray(R"({"code":"business_day_closed","message":"That day is closed."})")
            << K::businessDayClosed << u"That day is closed."_s << u"business_day_closed"_s;
        QTest::newRow("409 period closed")
            << 409 << QByteArray(R"({"code":"period_closed","message":"Closed."})") << K::periodClosed
            << u"Closed."_s << u"period_closed"_s;
        QTest::newRow("409 order changed")
            << 409 << QByteArray(R"({"code":"order_changed","message":"Changed."})") << K::orderChanged
            << u"Changed."_s << u"order_changed"_s;
        // An unfamiliar code gives the general kind, but message and code are kept, so a caller
        // can still show or examine them.
        QTest::newRow("409 other code")
            << 409 << QByteArray(R"({"code":"stock_low","message":"Stock is low."})") << K::server
            << u"Stock is low."_s << u"stock_low"_s;
        QTest::newRow("409 no code") << 409 << QByteArray(R"({"message":"Somebody else got there first."})")
                                     << K::server << u"Somebody else got there first."_s << QString();
        QTest::newRow("409 code not text")
            << 409 << QByteArray(R"({"code":7})") << K::server << genericText << QString();
        QTest::newRow("422") << 422 << QByteArray(R"({"message":"Check the fields."})") << K::refused
                             << u"Check the fields."_s << QString();
        QTest::newRow("422 list body")
            << 422 << QByteArray("[1,2]") << K::refused << genericText << QString();
        // From 500 upwards the service's own message is dropped, as it may be internal text like
        // this one. It remains in the failure's body.
        QTest::newRow("500") << 500 << QByteArray(R"({"message":"NullPointerException at line 12"})")
                             << K::server << serverProblemText << QString();
        QTest::newRow("503 with message") << 503 << QByteArray(R"({"message":"Down for maintenance."})")
                                          << K::server << serverProblemText << QString();
        QTest::newRow("404 without body") << 404 << QByteArray() << K::server << genericText << QString();
        QTest::newRow("400 message not text")
            << 400 << QByteArray(R"({"message":12})") << K::server << genericText << QString();
        QTest::newRow("418 html page")
            << 418 << QByteArray("<html>teapot</html>") << K::server << genericText << QString();
    }
    void statusTable() {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(ApiFailureKind, kind);
        QFETCH(QString, message);
        QFETCH(QString, code);
        Till till;
        till.service.on("POST", "orders/quote").replyRaw(status, body, "application/json");

        const auto failure = apiFailureOf(till.api.post(u"orders/quote"_s, ordered_json{{"lines", 1}}));
        QVERIFY(failure);
        QCOMPARE(failure->kind, kind);
        QCOMPARE(failure->message, message);
        // A null QString in the row stands for "no code". An empty but non-null one would ask for
        // a code that is present and empty.
        QCOMPARE(failure->code(), code.isNull() ? std::nullopt : std::optional(code));
        QCOMPARE(failure->status, std::optional<int>(status));
        // The body is present even if the service sent nothing usable, in which case it is {}.
        // This sets an answered refusal apart from a failed connection, which has no body at all.
        QVERIFY(failure->body.has_value());
        COMPARE_JSON(*failure->body, objectOrEmpty(body));
        QVERIFY(failure->fieldErrors.isEmpty());
        // An answer, whatever its status: the service was reached.
        QCOMPARE(till.events, QStringList{u"link:true"_s});
    }

    // Goes through the shapes an entry of "errors" can take: a list gives its first element, a
    // lone value gives itself, and what is not text is turned into text. So [7,"x"] becomes "7"
    // and 3 becomes "3".
    void fieldErrorsTakeTheFirstMessageOfEachField() {
        Till till;
        till.service.on("POST", "terminals/register")
            .reply(422, jsonOf(R"({"message":"Check the fields.","errors":{
                "pairing_code":["Too short.","Letters and digits only."],
                "name":"Already taken.",
                "seats":3,
                "tags":[7, "x"]}})"));

        const auto failure = apiFailureOf(till.api.post(u"terminals/register"_s, ordered_json::object()));
        QVERIFY(failure);
        QCOMPARE(failure->kind, ApiFailureKind::refused);
        QCOMPARE(failure->message, u"Check the fields."_s);
        const FieldErrors expected{{u"pairing_code"_s, u"Too short."_s},
                                   {u"name"_s, u"Already taken."_s},
                                   {u"seats"_s, u"3"_s},
                                   {u"tags"_s, u"7"_s}};
        QCOMPARE(failure->fieldErrors, expected);

        // "errors" that is not an object gives no field errors.
        till.service.on("POST", "terminals/register").reply(422, {{"errors", {"a", "b"}}});
        // The route was scripted anew, and its reply replaces the first one. Here "errors" is the
        // list ["a","b"], with no field names to take.
        const auto listed = apiFailureOf(till.api.post(u"terminals/register"_s, ordered_json::object()));
        QVERIFY(listed);
        QVERIFY(listed->fieldErrors.isEmpty());
    }

    void refusedSessionHook_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<int>("status");
        // The session token stored by the time the answer arrives; null: none.
        QTest::addColumn<QString>("storedAtAnswer");
        QTest::addColumn<bool>("refused");
        // The hook needs three things together: a status of 401, a session token sent with the
        // request, and that same token still stored when the answer comes. Each of the other rows
        // lacks at least one.
        QTest::newRow("401 to a bearer token") << u"auth/me"_s << true << 401 << u"s-1"_s << true;
        QTest::newRow("401 to auth/login without a token")
            << u"auth/login"_s << false << 401 << QString() << false;
        // A token is stored, but a claim goes out without it, so the 401 says nothing about the
        // session.
        QTest::newRow("401 to a claim (no token sent)")
            << u"terminals/claim"_s << true << 401 << u"s-1"_s << false;
        QTest::newRow("403 to a bearer token") << u"auth/me"_s << true << 403 << u"s-1"_s << false;
        // A start-up refresh overtaken by a new sign-in: its 401 is about the old token only.
        QTest::newRow("401 to a token a new sign-in replaced")
            << u"auth/me"_s << true << 401 << u"s-2"_s << false;
        QTest::newRow("401 to a token signed out meanwhile")
            << u"auth/me"_s << true << 401 << QString() << false;
    }
    // Changes the store from inside the service's handler, which runs when the request has arrived
    // and its answer has not been sent. That fixes the order the late rows depend on without any
    // waiting.
    void refusedSessionHook() {
        QFETCH(QString, path);
        QFETCH(bool, signedIn);
        QFETCH(int, status);
        QFETCH(QString, storedAtAnswer);
        QFETCH(bool, refused);
        Till till;
        if (signedIn) till.signIn(u"s-1"_s);
        // Lives outside the handler so that the watched write is not dropped when the handler
        // returns.
        std::optional<TaskWatch<>> meanwhile;
        till.service.on("POST", path).handle([&](const ReceivedRequest &) {
            // The request is on its way with "s-1"; the store changes before the answer arrives.
            if (signedIn && storedAtAnswer != u"s-1"_s)
                meanwhile.emplace(till.store.setSessionToken(
                    storedAtAnswer.isNull() ? std::nullopt : std::optional(storedAtAnswer)));
            return FakeReply::json(status, {{"message", "No."}});
        });

        const auto failure = apiFailureOf(till.api.post(path));
        QVERIFY(failure);
        QCOMPARE(failure->kind, status == 401 ? ApiFailureKind::unauthenticated : ApiFailureKind::notAllowed);
        // Checked by presence, not against the full list, as the link event is there in each row.
        QCOMPARE(till.events.contains(u"refused"_s), refused);
        // The client itself ends nothing: the token is still stored.
        QCOMPARE(awaitTask(till.store.sessionToken()).value_or(QString()), storedAtAnswer);
    }

    void dateHeaderFeedsTheClock_data() {
        QTest::addColumn<QByteArray>("date");
        QTest::addColumn<qint64>("expectedMs"); // -1: the clock hears nothing
        // The header counts in whole seconds and the clock in milliseconds: 784111777 seconds
        // after the epoch become 784111777000.
        QTest::newRow("IMF-fixdate") << QByteArray("Sun, 06 Nov 1994 08:49:37 GMT") << qint64(784111777000);
        QTest::newRow("absent") << QByteArray() << qint64(-1);
        QTest::newRow("malformed") << QByteArray("yesterday around noon") << qint64(-1);
    }
    void dateHeaderFeedsTheClock() {
        QFETCH(QByteArray, date);
        QFETCH(qint64, expectedMs);
        Till till;
        auto &route = till.service.on("GET", "health").reply(200);
        // An empty column leaves the header out altogether, which differs from sending an empty
        // one.
        if (!date.isEmpty()) route.header("Date", date);

        awaitTask(till.api.get(u"health"_s));

        if (expectedMs < 0) {
            QVERIFY(!till.serverTime);
            // A missing or unreadable date silences the clock hook alone; the link is still
            // reported as up.
            QCOMPARE(till.events, QStringList{u"link:true"_s});
        } else {
            QVERIFY(till.serverTime);
            QCOMPARE(till.serverTime->millisecondsSinceEpoch(), expectedMs);
        }
    }

    // The test adds its own word after each call, so the list shows that both hooks have run by
    // the time the caller goes on, for a success and for a failure alike. Code that handles a
    // result can count on the clock being up to date.
    void hooksRunLinkThenClockThenResult() {
        Till till;
        till.service.on("GET", "health").reply(200).header("Date", "Sun, 06 Nov 1994 08:49:37 GMT");
        till.service.on("GET", "broken").reply(500).header("Date", "Sun, 06 Nov 1994 08:49:38 GMT");

        awaitTask(till.api.get(u"health"_s));
        till.events << u"result"_s;
        QVERIFY(apiFailureOf(till.api.get(u"broken"_s)));
        till.events << u"failure"_s;

        const QStringList expected{u"link:true"_s, u"time"_s, u"result"_s,
                                   u"link:true"_s, u"time"_s, u"failure"_s};
        QCOMPARE(till.events, expected);
    }

    void redirects() {
        Till till;
        const QString base = till.service.baseUrl();
        till.service.on("GET", "old").reply(301).header("Location", (base + u"new"_s).toUtf8());
        till.service.on("GET", "new").reply(200, {{"here", true}});
        // The caller sees the final answer alone; a redirect within the same origin leaves no
        // trace in the result.
        COMPARE_JSON(awaitTask(till.api.get(u"old"_s)), (ordered_json{{"here", true}}));

        // Another origin (a different host name for the same machine) is not followed: the redirect
        // itself is the answer, and an unexpected one.
        QString elsewhere = base;
        // Both names lead to this machine, so following would work. It is refused because the
        // origin differs, and a request may carry tokens meant for the first host.
        elsewhere.replace(u"127.0.0.1"_s, u"localhost"_s);
        till.service.on("GET", "moved").reply(302).header("Location", (elsewhere + u"new"_s).toUtf8());
        // Drops the events of the followed redirect so that the list below covers one call.
        till.events.clear();
        const auto failure = apiFailureOf(till.api.get(u"moved"_s));
        QVERIFY(failure);
        QCOMPARE(failure->kind, ApiFailureKind::server);
        QCOMPARE(failure->message, genericText);
        QCOMPARE(till.events, QStringList{u"link:true"_s});
        // The one request for "new" came from the first redirect; the second was not followed.
        QCOMPARE(till.service.count("GET", u"new"_s), 1);
    }

    void transportFailures_data() {
        QTest::addColumn<QString>("scenario");
        QTest::addColumn<ApiFailureKind>("kind");
        QTest::addColumn<QString>("message");
        QTest::newRow("connection refused") << u"refused"_s << ApiFailureKind::offline << offlineText;
        QTest::newRow("connection dropped") << u"dropped"_s << ApiFailureKind::offline << offlineText;
        QTest::newRow("receive time-out") << u"receive"_s << ApiFailureKind::offline << offlineText;
        QTest::newRow("connect time-out (TLS never answers)")
            << u"connect"_s << ApiFailureKind::offline << offlineText;
        // Someone did answer here, so telling the user that there is no connection would be wrong.
        // The link is still reported as down, because the service itself was not reached.
        QTest::newRow("bad certificate") << u"certificate"_s << ApiFailureKind::server << unreachableText;
    }
    // Sets up one way for a request to fail before an answer, sends the same POST each time, and
    // expects a failure without status, body or field errors. A session token is stored, so a
    // refused-session event would show up in the list too.
    void transportFailures() {
        QFETCH(QString, scenario);
        QFETCH(ApiFailureKind, kind);
        QFETCH(QString, message);
        Till till;
        till.signIn(u"s-1"_s);
        SilentServer silent;
        std::unique_ptr<FakeService> tls;
        if (scenario == u"refused") {
            QVERIFY(till.api.setBaseUrl(u"http://127.0.0.1:%1/api/v1/"_s.arg(closedPort())));
        } else if (scenario == u"dropped") {
            till.service.on("POST", "sales").drop();
        } else if (scenario == u"receive") {
            till.service.on("POST", "sales").hang();
            // The other limit is far away at ten seconds, so the one under test must be what ends
            // the call. The connect row swaps the two values.
            till.api.setTimeouts({.connect = 10s, .receive = 200ms});
        } else if (scenario == u"connect") {
            QVERIFY(QSslSocket::supportsSsl());
            QVERIFY(till.api.setBaseUrl(u"https://127.0.0.1:%1/api/v1/"_s.arg(silent.port())));
            till.api.setTimeouts({.connect = 200ms, .receive = 10s});
        } else if (scenario == u"certificate") {
            QVERIFY2(QSslSocket::supportsSsl(), "no TLS backend for Qt");
            tls = std::make_unique<FakeService>(FakeService::Transport::tlsSelfSigned);
            tls->on("POST", "sales").reply(200);
            QVERIFY(till.api.setBaseUrl(tls->baseUrl()));
        }

        const auto failure = apiFailureOf(till.api.post(u"sales"_s, ordered_json{{"total", 5}}));
        QVERIFY(failure);
        QCOMPARE(failure->kind, kind);
        QCOMPARE(failure->message, message);
        QVERIFY(!failure->body);
        QVERIFY(!failure->status);
        QVERIFY(failure->fieldErrors.isEmpty());
        QCOMPARE(till.events, QStringList{u"link:false"_s});
        // The TCP connection was made and the server stayed silent during the TLS handshake, so
        // the connect time-out has to cover the handshake as well.
        if (scenario == u"connect") QCOMPARE(silent.connections(), 1);
        // The certificate is judged before anything is sent, so neither the sale nor the token
        // reached that server.
        if (tls) QCOMPARE(tls->requests().size(), 0);
    }

    void slowAnswerInsideTheReceiveTimeOutArrives() {
        // The connect time-out ends once the request is on the wire; the receive time-out counts
        // from there.
        Till till;
        // The delay of 400 ms is four times the connect limit and a fifth of the receive limit. A
        // connect timer left running would end this call after 100 ms.
        till.api.setTimeouts({.connect = 100ms, .receive = 2s});
        till.service.on("GET", "reports/day").reply(200, {{"total", 3}}).delay(400ms);
        COMPARE_JSON(awaitTask(till.api.get(u"reports/day"_s)), (ordered_json{{"total", 3}}));
    }

    void aWriteDroppedAfterItsBodyArrivesOnce_data() {
        QTest::addColumn<QByteArray>("verb");
        QTest::addColumn<bool>("keptAlive");
        QTest::newRow("POST on a new connection") << QByteArray("POST") << false;
        QTest::newRow("POST on a kept-alive connection") << QByteArray("POST") << true;
        QTest::newRow("PUT on a kept-alive connection") << QByteArray("PUT") << true;
    }
    // The service reads the whole write, then closes the connection without answering. The caller
    // has to hear of it, and the write must have arrived once, as the service may already have
    // acted on it.
    void aWriteDroppedAfterItsBodyArrivesOnce() {
        // Qt sends a request again on its own when a kept-alive connection closes before the
        // answer; a hold or a round has no key that would make a second copy harmless.
        QFETCH(QByteArray, verb);
        QFETCH(bool, keptAlive);
        Till till;
        till.service.on("GET", "ping").reply(200);
        till.service.on(verb, "orders").drop();
        // A finished request leaves an open connection behind, which the write then uses. This is
        // the case in which a silent second sending would happen.
        if (keptAlive) awaitTask(till.api.get(u"ping"_s));
        // Builds a new task at each call, since the write is made twice: once to be dropped and
        // once to succeed.
        const auto write = [&] {
            const ordered_json body{{"total", 5}};
            return verb == "POST" ? till.api.post(u"orders"_s, body) : till.api.put(u"orders"_s, body);
        };

        const auto failure = apiFailureOf(write());
        QVERIFY(failure);
        QCOMPARE(failure->kind, ApiFailureKind::offline);
        QCOMPARE(till.service.count(verb, u"orders"_s), 1);
        COMPARE_JSON(till.service.last().json, (ordered_json{{"total", 5}}));

        // Tried again later, it goes through.
        till.service.on(verb, "orders").reply(201, {{"id", 7}});
        COMPARE_JSON(awaitTask(write()), (ordered_json{{"id", 7}}));
        // One dropped and one answered: the second came from the test's own repeat, not from the
        // client.
        QCOMPARE(till.service.count(verb, u"orders"_s), 2);
    }

    void readsAndWritesShareTheConnection() {
        // A write is kept from being sent twice, not from the kept-alive connection.
        Till till;
        till.service.on("GET", "ping").reply(200);
        till.service.on("POST", "orders").reply(201);
        awaitTask(till.api.get(u"ping"_s));
        awaitTask(till.api.post(u"orders"_s, ordered_json{{"total", 5}}));
        // A write without a body is included because it must keep to the same connection too.
        awaitTask(till.api.post(u"orders"_s, std::nullopt));
        awaitTask(till.api.get(u"ping"_s));
        // The client's port identifies a connection. Four requests leave four entries to insert,
        // and a set of size 1 means they all came the same way.
        QSet<quint16> connections;
        for (const ReceivedRequest &request : till.service.requests())
            connections.insert(request.peerPort);
        QCOMPARE(connections.size(), 1);
    }

    // Destroys the client while a request waits for its answer. The caller must get a failure
    // instead of waiting for ever, and no hook may run, since what the hooks refer to may be going
    // away as well.
    void requestsEndWhenTheClientGoes() {
        InMemorySecretBackend backend;
        SecureStore store(backend);
        FakeService service;
        service.on("GET", "health").hang();
        auto api = std::make_unique<TavriloApi>(store);
        QVERIFY(api->setBaseUrl(service.baseUrl()));
        int hooks = 0;
        api->setOnLink([&hooks](bool) { ++hooks; });

        auto pending = api->get(u"health"_s);
        // Runs the event loop until the service has the request. Without this the client could be
        // destroyed before anything was sent, which would test a different case.
        QTRY_COMPARE(service.count("GET", u"health"_s), 1);
        api.reset();

        const auto failure = apiFailureOf(std::move(pending));
        QVERIFY(failure);
        // The end of the client says nothing about the network, so the failure is not of kind
        // offline and no link event is sent.
        QCOMPARE(failure->kind, ApiFailureKind::server);
        QCOMPARE(hooks, 0);
    }

    // Fixes the number behind each kind, so a new one put in the middle fails all the rows after
    // it. The last column says which failures leave room for working offline: no connection, no
    // valid session, or a fault of the service. A decision by the service does not.
    void kindsKeepTheirOrderAndFallBack_data() {
        QTest::addColumn<ApiFailureKind>("kind");
        QTest::addColumn<int>("index");
        QTest::addColumn<bool>("mayFallBack");
        using K = ApiFailureKind;
        QTest::newRow("offline") << K::offline << 0 << true;
        QTest::newRow("unauthenticated") << K::unauthenticated << 1 << true;
        QTest::newRow("unpaired") << K::unpaired << 2 << false;
        QTest::newRow("notAllowed") << K::notAllowed << 3 << false;
        QTest::newRow("businessDayClosed") << K::businessDayClosed << 4 << false;
        QTest::newRow("periodClosed") << K::periodClosed << 5 << false;
        QTest::newRow("orderChanged") << K::orderChanged << 6 << false;
        QTest::newRow("refused") << K::refused << 7 << false;
        QTest::newRow("server") << K::server << 8 << true;
    }
    void kindsKeepTheirOrderAndFallBack() {
        QFETCH(ApiFailureKind, kind);
        QFETCH(int, index);
        QFETCH(bool, mayFallBack);
        QCOMPARE(int(kind), index);
        // Built from kind and message alone, as for a failure with no answer behind it, so body
        // and code must be empty.
        const ApiFailure failure(kind, u"Only a table that is still open can take another round."_s);
        QCOMPARE(failure.mayFallBackOffline(), mayFallBack);
        QVERIFY(!failure.body);
        QVERIFY(!failure.code());
        // The exception text is the message in UTF-8, so code that catches a plain std::exception
        // still gets the user's wording.
        QCOMPARE(QString::fromUtf8(failure.what()), failure.message);
    }

    // Takes the client from the registry instead of building it, to check that its hooks are
    // connected to the trusted clock and the refused-session flag. The tests above set their own
    // hooks and would not notice a missing connection.
    void registryClientFeedsTheClockAndTheRefusedFlag() {
        TestRegistry registry;
        // Put in place before the client is first read, so that the store beneath it works on
        // memory. The conversion to the base pointer is written out because the type is deduced
        // from the argument here.
        registry->put(secretBackendProvider,
                      std::unique_ptr<SecretBackend>(std::make_unique<InMemorySecretBackend>()));
        FakeService service;
        service.on("POST", "auth/login").reply(401, {{"message", "Wrong PIN."}});
        service.on("GET", "auth/me").reply(401).header("Date", "Sun, 06 Nov 1994 08:49:37 GMT");
        TavriloApi &api = registry->read(apiProvider);
        QCOMPARE(api.baseUrl(), TavriloApi::builtInBaseUrl());
        QVERIFY(api.setBaseUrl(service.baseUrl()));

        // A 401 to a request without a session token is a wrong PIN, not a refused session.
        QCOMPARE(apiFailureOf(api.post(u"auth/login"_s))->kind, ApiFailureKind::unauthenticated);
        QCOMPARE(registry->read(sessionRefusedProvider), false);

        // From now on requests carry a token, so the next 401 concerns the session and has to
        // raise the flag.
        awaitTask(registry->read(secureStoreProvider).setSessionToken(u"s-1"_s));
        QCOMPARE(apiFailureOf(api.get(u"auth/me"_s))->kind, ApiFailureKind::unauthenticated);
        QCOMPARE(registry->read(sessionRefusedProvider), true);
        // Waits for the clock, as its update need not be finished when the call returns. The
        // expected value is the Date header of the scripted 401, so a refused request feeds the
        // clock as well.
        QTRY_COMPARE(registry->read(trustedClockProvider).newestServerTime(),
                     std::optional(UtcTime::fromMilliseconds(784111777000)));
    }
};

// Creates the application object and its event loop, which the network calls and the waiting
// macros run on. The moc output is included below for the class defined in this file.
QTEST_MAIN(TestTavriloApi)
#include "tst_tavrilo_api.moc"
