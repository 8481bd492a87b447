/*
 * Runs the sign-in service against a fake HTTP service, an in-memory secret store, a local
 * credential store and a clock the tests move by hand. Online sign-ins leave behind a token, a
 * session and a hashed credential. Later steps cut the service off or change its answers, then
 * check what the till still accepts and what remains stored. Because the stored session, token and
 * PIN address are shared by all sign-in, refresh, restore and sign-out calls, the order of steps
 * inside a test matters: a credential must be earned online before it can be used offline.
 */
#include "auth/ana_user.h"
#include "auth/credential_fixtures.h"
#include "features/auth/approvals.h"
#include "features/auth/auth_service.h"
#include "support/await_task.h"
#include "support/fake_service.h"
#include "support/json_of.h"
#include "support/offline_store_ground.h"
#include "support/task_watch.h"
#include "support/test_registry.h"

#include <QTest>

using nlohmann::ordered_json;
using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// One till with its collaborators. Members are initialised in declaration order and destroyed in
// reverse, so `ground` must stay first and `auth` last: `api`, `credentials` and `auth` are all
// built from members above them. `cheap` replaces the hashing cost that registryEntries checks.
struct AuthTill {
    OfflineStoreGround ground;
    FakeService service;
    TavriloApi api{ground.secure};
    OfflineCredentials credentials{ground.store, nullptr, ground.clock, cheap};
    AuthService auth{api, ground.secure, credentials, ground.store};

    AuthTill() {
        // qFatal ends the process. A QVERIFY here would merely return from the constructor, and
        // the test body would carry on with an api that has no usable address.
        if (!api.setBaseUrl(service.baseUrl())) qFatal("the fake service's address was refused");
    }
    // Looks straight into the backend's map instead of asking `ground.secure`, so tests see what
    // was really written. An absent key gives nullopt, which stays distinct from a key holding
    // empty text.
    std::optional<QString> stored(const QString &key) {
        const auto &values = ground.backend.secrets().values;
        const auto found = values.find(key);
        return found == values.end() ? std::nullopt : std::optional(found->second);
    }
    std::optional<QString> token() { return stored(u"tavrilo.auth.token"_s); }
    // Parses the stored text afresh on each call, so a value taken earlier is a snapshot that
    // later sign-ins do not change; refreshWithoutTokenOrUser relies on this for its
    // before-and-after comparison.
    std::optional<ordered_json> session() {
        const auto text = stored(u"tavrilo.auth.session"_s);
        return text ? std::optional(jsonOf(text->toStdString())) : std::nullopt;
    }
    // An online password sign-in of `user` with `password`, as the service answers it.
    Session signInOnline(const ordered_json &user, const QString &password, const QString &token = u"tok"_s) {
        // The address typed is the one in `user`, so the request and the answer name the same
        // person. Registering a route again, as unreachable() does, takes over from this answer.
        service.on("POST", "auth/login").reply(200, {{"token", token.toStdString()}, {"user", user}});
        return awaitTask(auth.signIn(QString::fromStdString(user.value("email", "")), password));
    }
    // Cuts off the two sign-in routes and no others, so a test can still give auth/me an answer
    // afterwards. A dropped connection carries no HTTP status, and that is what opens the offline
    // path; a 500 or 422 does not.
    void unreachable() {
        service.on("POST", "auth/login").drop();
        service.on("POST", "auth/pin").drop();
    }
};

QString json(const ordered_json &value) { return QString::fromStdString(value.dump()); }
} // namespace

// QTest runs each private slot as a test and feeds it the rows of the slot with the same name plus
// `_data`. Apart from registryEntries, each test builds its own AuthTill, once per row, so nothing
// stored leaks from one case to the next.
class TestAuthService : public QObject {
    Q_OBJECT
private slots:
    // The registry's services, with the real Argon2 parameters, from online to offline sign-in.
    void registryEntries() {
        FakeService service;
        TestRegistry registry;
        // The backend goes in before anything is read from the registry, since building the
        // database just below already asks for secureStoreProvider.
        registry->put(secretBackendProvider,
                      std::unique_ptr<SecretBackend>(std::make_unique<InMemorySecretBackend>()));
        auto &database = registry->put(
            databaseProvider,
            std::make_unique<TavriloDatabase>(registry->read(secureStoreProvider), registry.tempPath()));
        QVERIFY(registry->read(apiProvider).setBaseUrl(service.baseUrl()));
        AuthService &auth = registry->read(authServiceProvider);
        // Taking the address merely gives QVERIFY something to test; the point is that the
        // registry can build the approval service with these entries.
        QVERIFY(&registry->read(approvalServiceProvider));

        service.on("POST", "auth/login").reply(200, {{"token", "tok"}, {"user", anaUser}});
        awaitTask(auth.signIn(u"ana@shop.test"_s, u"pw"_s));
        const auto row = awaitTask(registry->read(offlineStoreProvider).credentialForUser(12));
        QVERIFY(row);
        // The prefix checked next takes 31 of the 100 characters: Argon2id, version 19, 19456 KiB
        // of memory, 2 passes, 1 lane. The other 69 hold the salt, one `$` and the hash, so a
        // change in either length shows up here.
        QCOMPARE(row->passwordHash.size(), 100);
        QVERIFY(row->passwordHash.startsWith(u"$argon2id$v=19$m=19456,t=2,p=1$"_s));

        service.on("POST", "auth/login").drop();
        QVERIFY(awaitTask(auth.signIn(u"ana@shop.test"_s, u"pw"_s)).isOffline);
        awaitTask(database.close());
    }

    void passwordSignIn() {
        AuthTill till;
        ordered_json user = anaUser;
        // A whole number written as a double must still count as a branch id: 3.0 is expected as 3
        // in the session and in the credential row.
        user["branch_id"] = 3.0;
        user["may_override_price"] = true;
        till.service.on("POST", "auth/login").reply(200, {{"token", "tok"}, {"user", user}});
        const Session session = awaitTask(till.auth.signIn(u" Ana@Shop.test "_s, u" pass word "_s));

        // The address is trimmed but keeps its capitals, while the password goes out exactly as
        // typed, because spaces can be part of it.
        COMPARE_JSON(till.service.last().json,
                     (ordered_json{{"email", "Ana@Shop.test"}, {"password", " pass word "}}));
        const ordered_json expected{{"user_name", "Ana"},  {"role_label", "Cashier"},
                                    {"role", "cashier"},   {"branch_name", "Harbour"},
                                    {"branch_id", 3},      {"may_override_price", true},
                                    {"is_offline", false}, {"email", "ana@shop.test"}};
        COMPARE_JSON(session.toJson(), expected);
        COMPARE_JSON(*till.session(), expected);
        QCOMPARE(till.token(), u"tok"_s);
        QCOMPARE(till.stored(u"tavrilo.auth.pin_email"_s), u"Ana@Shop.test"_s);

        const OfflineCredential row = *awaitTask(till.ground.store.credentialForUser(12));
        QCOMPARE(row.email, u"ana@shop.test"_s);
        QCOMPARE(row.branchId, 3);
        // Succeeds only if the hash was made from the password with its outer spaces, matching
        // what was sent to the service.
        QVERIFY(awaitTask(till.credentials.verify(u" pass word "_s, row.passwordHash)));
    }

    void userObjectReadings_data() {
        QTest::addColumn<QString>("user"); // JSON text; empty: no "user" in the answer
        QTest::addColumn<QString>("session");
        QTest::addColumn<bool>("offersPin");
        QTest::addColumn<QString>("rowName");
        // A token alone is enough to sign in: every session field falls back to blank, null or
        // false, and a credential row is still written, under user 0 with an empty name.
        QTest::newRow("no user")
            << QString()
            << uR"({"user_name":"","role_label":"","role":"","branch_name":null,"branch_id":null,"may_override_price":false,"is_offline":false,"email":null})"_s
            << false << QString();
        // A number is accepted as a name (7 becomes "7"), but flags must be real booleans and ids
        // real numbers, so 1, "true" and "3" are not taken. An empty `branch` object gives an
        // empty branch name, whereas a missing one gives null.
        QTest::newRow("loose types")
            << uR"({"id":"12","name":7,"role":"cashier","may_override_price":1,"has_pin":"true","branch":{},"branch_id":"3"})"_s
            << uR"({"user_name":"7","role_label":"","role":"cashier","branch_name":"","branch_id":null,"may_override_price":false,"is_offline":false,"email":null})"_s
            << false << u"7"_s;
        // Fractions decide the ids here: 12.0 is whole and becomes branch 12, while 4.9 is not and
        // is neither rounded nor cut to 4. The override as text grants nothing; the real boolean
        // in `has_pin` does offer the PIN.
        QTest::newRow("text override, pin")
            << uR"({"id":4.9,"name":"Bo","may_override_price":"true","has_pin":true,"branch_id":12.0})"_s
            << uR"({"user_name":"Bo","role_label":"","role":"","branch_name":null,"branch_id":12,"may_override_price":false,"is_offline":false,"email":null})"_s
            << true << u"Bo"_s;
    }
    void userObjectReadings() {
        QFETCH(QString, user);
        QFETCH(QString, session);
        QFETCH(bool, offersPin);
        QFETCH(QString, rowName);
        AuthTill till;
        // An address is already remembered before the sign-in, so the rows that offer no PIN prove
        // that it gets removed, not just that none is written.
        awaitTask(till.ground.secure.setPinEmail(u"earlier@shop.test"_s));
        ordered_json answer{{"token", "tok"}};
        if (!user.isEmpty()) answer["user"] = jsonOf(user.toStdString());
        till.service.on("POST", "auth/login").reply(200, answer);
        COMPARE_JSON(awaitTask(till.auth.signIn(u"x@shop.test"_s, u"pw"_s)).toJson(),
                     jsonOf(session.toStdString()));
        QCOMPARE(till.stored(u"tavrilo.auth.pin_email"_s).has_value(), offersPin);
        // Ids are whole numbers only: "12" as text, 4.9 and no id at all all remember user 0.
        QCOMPARE(awaitTask(till.ground.store.credentialForUser(0)).value().name, rowName);
    }

    // A 200 answer with a full user object still fails when it has no token, and it fails before
    // anything is stored, so no session can exist without the token that belongs to it.
    void answerWithoutToken() {
        AuthTill till;
        till.service.on("POST", "auth/login").reply(200, {{"user", anaUser}});
        const auto failure = apiFailureOf(till.auth.signIn(u"ana@shop.test"_s, u"pw"_s));
        QVERIFY(failure);
        QCOMPARE(failure->kind, ApiFailureKind::server);
        QCOMPARE(failure->message, u"The server did not return a session."_s);
        QVERIFY(!till.token());
        QVERIFY(!till.session());
    }

    void unreachableServiceFallsBackToTheTill_data() {
        QTest::addColumn<bool>("pin");
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("secret");
        QTest::addColumn<QString>("message"); // empty: signed in offline
        QTest::newRow("password") << false << u"ANA@shop.test "_s << u"pw"_s << QString();
        QTest::newRow("wrong password")
            << false << u"ana@shop.test"_s << u"px"_s << u"That password was not accepted."_s;
        // An address with no stored credential gets a different message from a wrong password,
        // since trying again cannot help until the till is connected.
        QTest::newRow("unknown")
            << false << u"zed@shop.test"_s << u"pw"_s
            << u"This till cannot sign you in without the internet. Ask a manager, or connect it."_s;
        QTest::newRow("pin") << true << u"ana@shop.test"_s << u"2468"_s << QString();
        QTest::newRow("wrong pin") << true << u"ana@shop.test"_s << u"2469"_s
                                   << u"That PIN was not accepted."_s;
    }
    void unreachableServiceFallsBackToTheTill() {
        QFETCH(bool, pin);
        QFETCH(QString, email);
        QFETCH(QString, secret);
        QFETCH(QString, message);
        AuthTill till;
        // Both secrets have to be learned online first: the password sign-in creates the
        // credential row, and the PIN sign-in adds its hash to that row. Without the second step
        // the "pin" row would have nothing to check against.
        till.signInOnline(anaUser, u"pw"_s);
        till.service.on("POST", "auth/pin").reply(200, {{"token", "tok"}, {"user", anaUser}});
        awaitTask(till.auth.signInWithPin(u"ana@shop.test"_s, u"2468"_s));
        till.unreachable();

        auto signingIn = pin ? till.auth.signInWithPin(email, secret) : till.auth.signIn(email, secret);
        if (!message.isEmpty()) {
            const auto failure = apiFailureOf(std::move(signingIn));
            QVERIFY(failure);
            QCOMPARE(failure->kind, ApiFailureKind::offline);
            QCOMPARE(failure->message, message);
            QVERIFY(failure->fieldErrors.isEmpty());
            // The default of true makes a missing key fail the check. A refused offline attempt
            // must leave the session of the last online sign-in as it was.
            QVERIFY(!till.session()->value("is_offline", true));
            return;
        }
        const Session session = awaitTask(std::move(signingIn));
        // Name, role and branch id survive offline, but the branch name is null where an online
        // session for the same user says Harbour.
        const ordered_json expected{{"user_name", "Ana"}, {"role_label", "Cashier"},
                                    {"role", "cashier"},  {"branch_name", nullptr},
                                    {"branch_id", 3},     {"may_override_price", false},
                                    {"is_offline", true}, {"email", "ana@shop.test"}};
        COMPARE_JSON(session.toJson(), expected);
        COMPARE_JSON(*till.session(), expected);
        QCOMPARE(till.token(), u"tok"_s); // the same person: the token stays
    }

    // The correct password is used and a matching credential is stored, so an offline sign-in
    // would succeed if it were tried. Any answer from the service, even an error, must rule it
    // out; otherwise a password the service has refused would still open the till.
    void serviceFailuresNeverSignInOffline() {
        AuthTill till;
        till.signInOnline(anaUser, u"pw"_s);
        till.service.on("POST", "auth/login").reply(500, {});
        const auto failure = apiFailureOf(till.auth.signIn(u"ana@shop.test"_s, u"pw"_s));
        QVERIFY(failure);
        QCOMPARE(failure->kind, ApiFailureKind::server);
        // The 500 has no message of its own, so the user gets fixed wording, while the 422 below
        // passes the service's own message through.
        QCOMPARE(failure->message,
                 u"The server had a problem. Try again — if it keeps happening, call support."_s);
        till.service.on("POST", "auth/login").reply(422, {{"message", "Wrong password."}});
        const auto refusal = apiFailureOf(till.auth.signIn(u"ana@shop.test"_s, u"pw"_s));
        QVERIFY(refusal);
        QCOMPARE(refusal->kind, ApiFailureKind::refused);
        QCOMPARE(refusal->message, u"Wrong password."_s);
        QVERIFY(!till.session()->value("is_offline", true));
    }

    void offlineSignInOfAnotherPersonDropsTheToken() {
        AuthTill till;
        ordered_json bo = anaUser;
        // The separate id gives Bo a credential row of his own. With Ana's id, 12, her sign-in
        // would be remembered for the same user.
        bo["id"] = 13;
        bo["email"] = "bo@shop.test";
        till.signInOnline(bo, u"bo-pw"_s, u"bo-token"_s);
        // Ana signs in last, so the token in the store is hers when Bo signs in offline. Keeping
        // it would send Bo's later requests under Ana's name.
        till.signInOnline(anaUser, u"pw"_s, u"ana-token"_s);
        till.unreachable();
        awaitTask(till.auth.signIn(u"bo@shop.test"_s, u"bo-pw"_s));
        QVERIFY(!till.token());
        QCOMPARE(till.session()->value("email", ""), "bo@shop.test");

        // A token without a stored session names nobody: it goes too.
        awaitTask(till.ground.secure.setSession(std::nullopt));
        awaitTask(till.ground.secure.setSessionToken(u"stray"_s));
        awaitTask(till.auth.signIn(u"bo@shop.test"_s, u"bo-pw"_s));
        QVERIFY(!till.token());
    }

    void onlinePinSignIn() {
        AuthTill till;
        till.signInOnline(anaUser, u"pw"_s);
        const auto lastOnline = awaitTask(till.ground.store.credentialForUser(12))->lastOnlineAt;
        // Moves the clock so that a rewritten `lastOnlineAt` would differ from the saved one. A
        // PIN sign-in must leave it alone, even though it reaches the service.
        till.ground.clock.advance(3 * day);

        ordered_json user = anaUser;
        user["has_pin"] = false;
        till.service.on("POST", "auth/pin").reply(200, {{"token", "pin-tok"}, {"user", user}});
        awaitTask(till.auth.signInWithPin(u" ana@shop.test"_s, u" 0042"_s));
        COMPARE_JSON(till.service.last().json, (ordered_json{{"email", "ana@shop.test"}, {"pin", " 0042"}}));
        QCOMPARE(till.token(), u"pin-tok"_s);
        // `has_pin` is false in this answer, so the address saved by the password sign-in is
        // forgotten. The PIN's hash is stored all the same, as the check on the row below shows.
        QVERIFY(!till.stored(u"tavrilo.auth.pin_email"_s));
        const OfflineCredential row = *awaitTask(till.ground.store.credentialForUser(12));
        QCOMPARE(row.lastOnlineAt, lastOnline);
        QVERIFY(awaitTask(till.credentials.verify(u" 0042"_s, row.pinHash.value_or(QString()))));

        // An address never signed in with a password writes nothing.
        till.service.on("POST", "auth/pin").reply(200, {{"token", "t"}, {"user", {{"id", 99}}}});
        awaitTask(till.auth.signInWithPin(u"new@shop.test"_s, u"1"_s));
        QVERIFY(!awaitTask(till.ground.store.credentialForUser(99)));
        QVERIFY(!awaitTask(till.ground.store.credentialFor(u"new@shop.test"_s)));
    }

    void refresh_data() {
        QTest::addColumn<QString>("storedEmail"); // of the offline session stored
        QTest::addColumn<QString>("answerEmail");
        QTest::addColumn<bool>("replaced");
        QTest::newRow("same user") << u"ana@shop.test"_s << u" ANA@shop.test"_s << true;
        QTest::newRow("another user") << u"ana@shop.test"_s << u"bo@shop.test"_s << false;
    }
    void refresh() {
        QFETCH(QString, storedEmail);
        QFETCH(QString, answerEmail);
        QFETCH(bool, replaced);
        AuthTill till;
        till.signInOnline(anaUser, u"pw"_s);
        till.unreachable();
        // Starts from an offline session that still has its token, because the same person signed
        // in online before. A refresh can then turn it into an online one, unless the answer names
        // somebody else, in which case nothing stored changes.
        const Session offline = awaitTask(till.auth.signIn(storedEmail, u"pw"_s));
        QVERIFY(offline.isOffline);

        ordered_json user = anaUser;
        user["email"] = answerEmail.toStdString();
        till.service.on("GET", "auth/me").reply(200, {{"user", user}});
        const std::optional<Session> fresh = awaitTask(till.auth.refresh());
        QCOMPARE(fresh.has_value(), replaced);
        QCOMPARE(till.session()->value("is_offline", true), !replaced);
        QCOMPARE(till.token(), u"tok"_s);
    }

    void refreshWithoutTokenOrUser() {
        AuthTill till;
        QVERIFY(!awaitTask(till.auth.refresh()));
        // With no token there is nobody to ask about, so refresh returns empty without sending a
        // request.
        QCOMPARE(till.service.requests().size(), 0);

        till.signInOnline(anaUser, u"pw"_s);
        const auto before = till.session();
        // The user is under "data" instead of "user", so it is not recognised: the result is empty
        // and the stored session stays identical. The 500 that follows must not cost the user the
        // token either.
        till.service.on("GET", "auth/me").reply(200, {{"data", anaUser}});
        QVERIFY(!awaitTask(till.auth.refresh()));
        QCOMPARE(till.session(), before);
        till.service.on("GET", "auth/me").reply(500, {});
        QVERIFY(!awaitTask(till.auth.refresh()));
        QCOMPARE(till.token(), u"tok"_s);
    }

    void refusedRefreshEndsTheStoredSignIn() {
        AuthTill till;
        till.signInOnline(anaUser, u"pw"_s);
        // Set explicitly so the last check does not depend on what the sign-in answer said about a
        // PIN. A 401 ends the session and token but leaves this address for the next PIN sign-in.
        awaitTask(till.ground.secure.setPinEmail(u"ana@shop.test"_s));
        till.service.on("GET", "auth/me").reply(401, {{"message", "Unauthenticated."}});
        QVERIFY(!awaitTask(till.auth.refresh()));
        QVERIFY(!till.token());
        QVERIFY(!till.session());
        QCOMPARE(till.stored(u"tavrilo.auth.pin_email"_s), u"ana@shop.test"_s);
    }

    void lateRefreshNeverWipesANewerSignIn() {
        AuthTill till;
        till.signInOnline(anaUser, u"pw"_s, u"old"_s);
        till.service.on("GET", "auth/me").reply(401, {}).delay(2s);
        TaskWatch<std::optional<Session>> refreshing(till.auth.refresh());
        // Waits until the request has arrived, so it was certainly sent under the "old" sign-in.
        // Signing in again any earlier could let the refresh start with the new token and miss the
        // case.
        QTRY_COMPARE(till.service.count("GET", "auth/me"), 1);
        till.signInOnline(anaUser, u"pw"_s, u"new"_s);
        // Guards the timing: if the second sign-in took longer than the 2 s delay, the test fails
        // here and does not pass without having overlapped. The 10 s limit below leaves room for
        // the delay, beyond QTRY_VERIFY's usual 5 s.
        QVERIFY(!refreshing.isDone()); // the answer comes after the new sign-in
        QTRY_VERIFY_WITH_TIMEOUT(refreshing.isDone(), 10'000);
        QVERIFY(!refreshing.value());
        QCOMPARE(till.token(), u"new"_s);
        QVERIFY(till.session());

        // Signing out and in again with the same token also counts as newer.
        till.service.on("GET", "auth/me").reply(200, {{"user", {{"name", "Stale"}}}}).delay(2s);
        TaskWatch<std::optional<Session>> late(till.auth.refresh());
        // The count runs on from the first half, so this second refresh is request number 2.
        QTRY_COMPARE(till.service.count("GET", "auth/me"), 2);
        awaitTask(till.auth.signOut());
        // The token text is the same before and after, so comparing tokens cannot reveal that the
        // refresh is out of date. If its answer were applied, the stored name would become
        // "Stale".
        till.signInOnline(anaUser, u"pw"_s, u"new"_s);
        QVERIFY(!late.isDone());
        QTRY_VERIFY_WITH_TIMEOUT(late.isDone(), 10'000);
        QVERIFY(!late.value());
        QCOMPARE(till.session()->value("user_name", ""), "Ana");
    }

    void restore() {
        AuthTill till;
        QVERIFY(!awaitTask(till.auth.restore()));

        // Unreadable session text counts as no session; restore must return empty and not throw.
        awaitTask(till.ground.secure.setSession(u"{not json"_s));
        QVERIFY(!awaitTask(till.auth.restore()));

        const Session online = till.signInOnline(anaUser, u"pw"_s);
        QCOMPARE(awaitTask(till.auth.restore()), std::optional(online));
        // An online session needs its token to be restored. Without one the result is empty, but
        // unlike an expired offline session it is not deleted.
        awaitTask(till.ground.secure.setSessionToken(std::nullopt));
        QVERIFY(!awaitTask(till.auth.restore()));
        QVERIFY(till.session()); // left in place

        till.unreachable();
        const Session offline = awaitTask(till.auth.signIn(u"ana@shop.test"_s, u"pw"_s));
        // No bundle is stored, so the limit is the default 7 days. After 6 days the offline
        // session is still good; one more day makes exactly 7, which is already too old, and the
        // session is wiped.
        till.ground.clock.advance(6 * day);
        QCOMPARE(awaitTask(till.auth.restore()), std::optional(offline));
        till.ground.clock.advance(day);
        QVERIFY(!awaitTask(till.auth.restore()));
        QVERIFY(!till.session());
        QVERIFY(!till.token());
    }

    void restoredOfflineSessionWithoutEmailIsLeftAlone() {
        AuthTill till;
        Session session;
        // Just this flag is set, so the session gives no address by which to look up a credential.
        // Restore declines it but, unlike in the expired case, removes neither session nor token.
        session.isOffline = true;
        awaitTask(till.ground.secure.setSession(json(session.toJson())));
        awaitTask(till.ground.secure.setSessionToken(u"tok"_s));
        QVERIFY(!awaitTask(till.auth.restore()));
        QVERIFY(till.session());
        QCOMPARE(till.token(), u"tok"_s);
    }

    void signOut_data() {
        QTest::addColumn<int>("status");
        QTest::newRow("accepted") << 204;
        // The user must be signed out locally even if the service fails to end its side, so both
        // rows expect the same result.
        QTest::newRow("failed") << 500;
    }
    void signOut() {
        QFETCH(int, status);
        AuthTill till;
        till.signInOnline(anaUser, u"pw"_s);
        till.service.on("POST", "auth/logout").reply(status, {});
        awaitTask(till.auth.signOut());
        const ReceivedRequest &sent = till.service.last();
        QCOMPARE(sent.path, u"auth/logout"_s);
        QVERIFY(sent.body.isEmpty());
        // The request still carries the token, so it has to be read before the store is cleared.
        QCOMPARE(sent.header("Authorization"), QByteArray("Bearer tok"));
        QVERIFY(!till.token());
        QVERIFY(!till.session());
        // Signing out keeps the PIN address and the credential row, so the same person can later
        // sign in by PIN or without a connection.
        QCOMPARE(till.stored(u"tavrilo.auth.pin_email"_s), u"ana@shop.test"_s);
        QVERIFY(awaitTask(till.ground.store.credentialForUser(12)));
    }

    void offlineDays_data() {
        QTest::addColumn<QString>("bundle"); // empty: none stored
        // QTest requires each value to have exactly its column's type, hence the qint64 casts; a
        // plain 7 would be an int and stop the run.
        QTest::addColumn<qint64>("days");
        QTest::newRow("no bundle") << QString() << qint64(7);
        QTest::newRow("no settings") << u"{}"_s << qint64(7);
        QTest::newRow("settings a list") << uR"({"settings":[]})"_s << qint64(7);
        QTest::newRow("absent") << uR"({"settings":{}})"_s << qint64(7);
        QTest::newRow("null") << uR"({"settings":{"pos.offline_login_days":null}})"_s << qint64(7);
        // Text holding a number is read as that number, while "ten" falls back to 7. A fraction
        // loses its decimals: 3.9 gives 3 days, not 4.
        QTest::newRow("text 10") << uR"({"settings":{"pos.offline_login_days":"10"}})"_s << qint64(10);
        QTest::newRow("text ten") << uR"({"settings":{"pos.offline_login_days":"ten"}})"_s << qint64(7);
        QTest::newRow("3.9") << uR"({"settings":{"pos.offline_login_days":3.9}})"_s << qint64(3);
        // The dots are part of a single key and not a path, so a nested object is not found and
        // the default applies.
        QTest::newRow("nested, not dotted")
            << uR"({"settings":{"pos":{"offline_login_days":2}}})"_s << qint64(7);
    }
    void offlineDays() {
        QFETCH(QString, bundle);
        QFETCH(qint64, days);
        AuthTill till;
        if (!bundle.isEmpty()) awaitTask(till.ground.store.saveBundle(1, jsonOf(bundle.toStdString())));
        QCOMPARE(awaitTask(till.auth.offlineDays()), days);
    }
};

// Supplies a main with a QCoreApplication, whose event loop the awaited tasks and QTRY checks can
// run on without a display. The .moc include below is needed because a Q_OBJECT class is defined
// in this .cpp.
QTEST_GUILESS_MAIN(TestAuthService)
#include "tst_auth_service.moc"
