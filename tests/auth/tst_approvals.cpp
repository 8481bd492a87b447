/*
 * Checks how a PIN becomes an approval, granted by the service or by the till from its stored
 * credentials. A test builds a Till, sets what the fake service answers to "approvals", and calls
 * approve(), which asks the service first. A usable answer is stored with a hash of the PIN, so
 * the same person can approve later without a connection. A 403 or 422 goes to the caller as a
 * failure, while a lost connection, a 503, a 401 or a body that is no JSON object lets the till
 * compare the PIN with its managers. Wrong PINs are counted there, and after five the till stops
 * comparing.
 */
#include "auth/credential_fixtures.h"
#include "features/auth/approvals.h"
#include "support/await_task.h"
#include "support/fake_service.h"
#include "support/json_of.h"
#include "support/offline_store_ground.h"
#include "support/stray_bodies.h"

#include <QTest>

using nlohmann::ordered_json;
using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

// Lets the enum be a column of a data table. It has to stand at global scope, before addColumn and
// QFETCH use the type.
Q_DECLARE_METATYPE(ApprovalAction)

namespace {
// One text for each reason the till has to say no, be it an unknown PIN, the wrong role or branch,
// or a sign-in too long ago, so it does not tell which one applied.
const QString tillRefusal =
    u"That PIN was not accepted. With no internet, only a manager who has authorised on this till before can approve."_s;

// The members are built in the order they are declared, and the later ones use the earlier: api
// needs the ground, credentials the store and the clock, approvals all of these. The lambda holds
// this, so a Till has to stay where it was made.
struct Till {
    OfflineStoreGround ground;
    FakeService service;
    TavriloApi api{ground.secure};
    // A second source of time for the credentials, apart from ground.clock. No test here moves it
    // forward, so a lock cannot run out by waiting.
    std::chrono::milliseconds monotonic{0};
    OfflineCredentials credentials{ground.store, nullptr, ground.clock, cheap, [this] { return monotonic; }};
    ApprovalService approvals{api, credentials, ground.store};

    Till() {
        // Stops the run at once: without an address requests would fail, and tests that expect a
        // lost connection could pass for the wrong reason.
        if (!api.setBaseUrl(service.baseUrl())) qFatal("the fake service's address was refused");
    }
    // Puts a person straight into the store, without the service. The password is "pw" for
    // everyone, no pin leaves the PIN hash empty, and ago sets the last time online back: 3 * day
    // stores a moment three days before the clock's now.
    void remember(std::int64_t userId, const QString &role, std::optional<std::int64_t> branchId,
                  std::optional<QString> pin, Microseconds ago = {}) {
        OfflineCredentialsCompanion values;
        values.userId = userId;
        values.email = u"user%1@shop.test"_s.arg(userId);
        values.name = u"User %1"_s.arg(userId);
        values.role = role;
        values.branchId = Value<std::int64_t>(branchId);
        values.passwordHash = awaitTask(credentials.hash(u"pw"_s));
        values.pinHash =
            Value<QString>(pin ? std::optional(awaitTask(credentials.hash(*pin))) : std::nullopt);
        values.lastOnlineAt = StoredDateTime(ground.clock.now() - ago);
        awaitTask(ground.store.rememberUser(values));
    }
    void unreachable() { service.on("POST", "approvals").drop(); }
    // Gives the text of a refusal, or nothing when the task succeeds, so comparing with an
    // expected text also fails if an approval was granted. Other exceptions pass through and fail
    // the test.
    template <class T> std::optional<QString> refusalOf(QCoro::Task<T> task) {
        try {
            awaitTask(std::move(task));
        } catch (const ApprovalRefused &refused) {
            return refused.message;
        }
        return std::nullopt;
    }
};
} // namespace

// Each test that needs a till builds a new one, and so does each row of a data table, so neither
// stored people nor counted misses carry over.
class TestApprovals : public QObject {
    Q_OBJECT
private slots:
    // The words are part of what the service understands, so they are fixed apart from the names
    // of the enum: voidSale goes out as "void", for example.
    void wireWords_data() {
        QTest::addColumn<ApprovalAction>("action");
        QTest::addColumn<QString>("word");
        QTest::newRow("discount") << ApprovalAction::discount << u"discount"_s;
        QTest::newRow("foc") << ApprovalAction::foc << u"foc"_s;
        QTest::newRow("void") << ApprovalAction::voidSale << u"void"_s;
        QTest::newRow("credit") << ApprovalAction::creditLimit << u"credit_limit"_s;
        QTest::newRow("payment") << ApprovalAction::paymentMethod << u"payment_method"_s;
        QTest::newRow("float") << ApprovalAction::openingFloat << u"opening_float"_s;
        QTest::newRow("cash") << ApprovalAction::cashMovement << u"cash_movement"_s;
        QTest::newRow("refund") << ApprovalAction::refund << u"refund"_s;
    }
    void wireWords() {
        QFETCH(ApprovalAction, action);
        QFETCH(QString, word);
        QCOMPARE(wireWord(action), word);
    }

    void onlineApprovalRemembersTheApprover() {
        Till till;
        till.service.on("POST", "approvals")
            .reply(200, {{"data", {{"token", "ap-tok"}, {"approver", {{"id", 41}, {"name", "Mo"}}}}}});
        const Approval approval =
            awaitTask(till.approvals.approve(ApprovalAction::discount, 3, 12.5, u"0420"_s));
        // The discount is sent because it was given. For the refund further down there is none,
        // and the key is left out instead of being sent as null.
        COMPARE_JSON(
            till.service.last().json,
            (ordered_json{
                {"action", "discount"}, {"pin", "0420"}, {"branch_id", 3}, {"discount_percent", 12.5}}));
        QCOMPARE(approval.approverName, u"Mo"_s);
        QCOMPARE(approval.token, u"ap-tok"_s);
        QCOMPARE(approval.approverId, 41);
        QVERIFY(!approval.grantedOnTill);
        // The service granted this one, so there is no offline record for it, although the
        // approver's id is known.
        QVERIFY(!approval.offlineFor(ApprovalAction::discount));

        // The service's answer holds just an id and a name. The rest of the row is filled in by
        // the till: "approver-" and the id as the email, branch_manager as the role, no branch,
        // and an empty password hash.
        const OfflineCredential row = *awaitTask(till.ground.store.credentialForUser(41));
        QCOMPARE(row.email, u"approver-41"_s);
        QCOMPARE(row.role, u"branch_manager"_s);
        QCOMPARE(row.branchId, std::nullopt);
        QVERIFY(row.passwordHash.isEmpty());
        QCOMPARE(row.lastOnlineAt.instant(), till.ground.clock.now());
        // The PIN is stored as a hash, so it is checked by deriving it again and not by comparing
        // texts.
        QVERIFY(awaitTask(till.credentials.verify(u"0420"_s, row.pinHash.value_or(QString()))));

        // That person may now approve on the till, though not sign in.
        till.unreachable();
        // With the connection dropped, the row just stored has to be enough. Having no branch, it
        // also serves branch 3.
        QCOMPARE(
            awaitTask(till.approvals.approve(ApprovalAction::refund, 3, std::nullopt, u"0420"_s)).approverId,
            41);
        COMPARE_JSON(till.service.last().json,
                     (ordered_json{{"action", "refund"}, {"pin", "0420"}, {"branch_id", 3}}));
        // The row's password hash is empty, and an empty password must not count as a match for
        // it.
        QCOMPARE(awaitTask(till.credentials.signIn(7, u"approver-41"_s, u""_s)).message,
                 u"This till cannot sign you in without the internet. Ask a manager, or connect it."_s);
    }

    // An approver the till already knows is updated, not replaced: the name and the last time
    // online are new, while the email, the role, the branch and the password hash stay.
    // Overwriting them as for an unknown approver would take away this person's offline sign-in.
    void knownApproverKeepsTheirRow() {
        Till till;
        till.remember(7, u"company_owner"_s, 2, std::nullopt, 3 * day);
        till.service.on("POST", "approvals")
            .reply(200, {{"data", {{"approver", {{"id", 7}, {"name", "Olu"}}}}}});
        const Approval approval =
            awaitTask(till.approvals.approve(ApprovalAction::foc, 2, std::nullopt, u"7777"_s));
        // An answer without a token is still an approval; the token stays empty.
        QCOMPARE(approval.token, std::nullopt);
        const OfflineCredential row = *awaitTask(till.ground.store.credentialForUser(7));
        QCOMPARE(row.email, u"user7@shop.test"_s);
        QCOMPARE(row.name, u"Olu"_s);
        QCOMPARE(row.role, u"company_owner"_s);
        QCOMPARE(row.branchId, 2);
        QVERIFY(awaitTask(till.credentials.verify(u"pw"_s, row.passwordHash)));
        QCOMPARE(row.lastOnlineAt.instant(), till.ground.clock.now()); // the day count starts again
    }

    // Shows how strictly each part is read. Missing data or a list in its place gives the name
    // "Manager", and a number as the name becomes text, 5 turning into "5". A token or an id of
    // the wrong type makes the whole answer fail.
    void answerShapes_data() {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("name"); // empty: the answer is refused as broken
        QTest::addColumn<QString>("token");
        QTest::newRow("no data") << u"{}"_s << u"Manager"_s << QString();
        QTest::newRow("data a list") << uR"({"data":[]})"_s << u"Manager"_s << QString();
        QTest::newRow("approver without id")
            << uR"({"data":{"token":"t","approver":{"name":"Mo"}}})"_s << u"Mo"_s << u"t"_s;
        QTest::newRow("name a number") << uR"({"data":{"approver":{"name":5}}})"_s << u"5"_s << QString();
        QTest::newRow("token a number") << uR"({"data":{"token":5}})"_s << QString() << QString();
        QTest::newRow("id as text") << uR"({"data":{"approver":{"id":"41"}}})"_s << QString() << QString();
    }
    void answerShapes() {
        QFETCH(QString, answer);
        QFETCH(QString, name);
        QFETCH(QString, token);
        Till till;
        till.service.on("POST", "approvals").reply(200, jsonOf(answer.toStdString()));
        auto approving = till.approvals.approve(ApprovalAction::voidSale, 1, std::nullopt, u"1"_s);
        if (name.isEmpty()) {
            // The failure is kept in the task and comes out when it is awaited, which is why the
            // call itself can stand before the branch.
            QVERIFY_THROWS_EXCEPTION(std::runtime_error, awaitTask(std::move(approving)));
        } else {
            const Approval approval = awaitTask(std::move(approving));
            QCOMPARE(approval.approverName, name);
            QCOMPARE(approval.token.value_or(QString()), token);
            QCOMPARE(approval.approverId, std::nullopt);
        }
        // None of these answers has a usable id, so there is nobody to store, even where the
        // approval was accepted.
        QVERIFY(awaitTask(till.ground.store.managers()).empty());
    }

    // A proxy's page or any other 2xx body that is not a JSON object approves nothing: the service
    // did not answer, so only a manager known to this till can approve, with their own PIN.
    void answerThatIsNotAnObjectApprovesNothing_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("contentType");
        for (const StrayBody &stray : strayBodies)
            QTest::newRow(stray.name) << stray.body << stray.contentType;
    }
    // The status is 200 in each row, so success must not be judged by the status alone.
    void answerThatIsNotAnObjectApprovesNothing() {
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, contentType);
        Till till;
        till.remember(5, u"branch_manager"_s, 3, u"5555"_s);
        till.service.on("POST", "approvals").replyRaw(200, body, contentType);

        // 1234 belongs to no stored manager. The refusal is the till's own, which shows that the
        // decision moved there.
        QCOMPARE(till.refusalOf(till.approvals.approve(ApprovalAction::voidSale, 3, std::nullopt, u"1234"_s)),
                 std::optional(tillRefusal));
        // One request was made: the stray answer is not asked for again.
        QCOMPARE(till.service.count("POST", "approvals"), 1);
        const Approval approval =
            awaitTask(till.approvals.approve(ApprovalAction::voidSale, 3, std::nullopt, u"5555"_s));
        QVERIFY(approval.grantedOnTill);
        QCOMPARE(approval.approverName, u"User 5"_s);
        QCOMPARE(approval.token, std::nullopt);
        // Still the one manager from the start, so the stray body added no approver.
        QCOMPARE(awaitTask(till.ground.store.managers()).size(), std::size_t(1));
    }

    // The line runs between answers about the PIN and answers about the connection. 422 and 403
    // judge the person, so they stand. 401 rejects the till's session and says nothing about the
    // PIN, so it counts like a server error.
    void whenTheTillDecides_data() {
        QTest::addColumn<int>("status"); // 0: no connection
        QTest::addColumn<bool>("onTill");
        QTest::newRow("no connection") << 0 << true;
        QTest::newRow("server error") << 503 << true;
        QTest::newRow("session refused") << 401 << true;
        QTest::newRow("wrong pin") << 422 << false;
        QTest::newRow("not allowed") << 403 << false;
    }
    void whenTheTillDecides() {
        QFETCH(int, status);
        QFETCH(bool, onTill);
        Till till;
        // The PIN entered below fits this manager in all rows. For 422 and 403 the till could
        // therefore say yes, and the test shows that it does not overrule the service.
        till.remember(5, u"branch_manager"_s, 3, u"5555"_s);
        awaitTask(till.ground.secure.setSessionToken(u"tok"_s));
        if (status == 0)
            till.unreachable();
        else
            till.service.on("POST", "approvals").reply(status, {{"message", "Not your PIN."}});
        auto approving = till.approvals.approve(ApprovalAction::creditLimit, 3, std::nullopt, u"5555"_s);
        if (onTill) {
            const Approval approval = awaitTask(std::move(approving));
            QVERIFY(approval.grantedOnTill);
            QCOMPARE(approval.approverName, u"User 5"_s);
            QCOMPARE(approval.approverId, 5);
            // An approval granted on the till has no token, since tokens come from the service.
            QCOMPARE(approval.token, std::nullopt);
        } else {
            const auto failure = apiFailureOf(std::move(approving));
            QVERIFY(failure);
            QCOMPARE(failure->message, u"Not your PIN."_s);
        }
    }

    // Who may approve on the till for branch 3.
    void onTillBranchRule_data() {
        QTest::addColumn<QString>("role");
        QTest::addColumn<std::optional<qint64>>("branch");
        QTest::addColumn<int>("daysAgo");
        QTest::addColumn<bool>("pin");
        QTest::addColumn<bool>("accepted");
        // An owner's branch is not compared: 9 is stored and 3 is asked for.
        QTest::newRow("owner of another branch")
            << u"company_owner"_s << std::optional<qint64>(9) << 0 << true << true;
        QTest::newRow("manager of the branch")
            << u"branch_manager"_s << std::optional<qint64>(3) << 0 << true << true;
        // A manager stored without a branch may approve for any; one with a branch has to match
        // it.
        QTest::newRow("manager of no branch")
            << u"branch_manager"_s << std::optional<qint64>() << 0 << true << true;
        QTest::newRow("manager of another branch")
            << u"branch_manager"_s << std::optional<qint64>(4) << 0 << true << false;
        QTest::newRow("cashier") << u"cashier"_s << std::optional<qint64>(3) << 0 << true << false;
        QTest::newRow("manager 6 days ago")
            << u"branch_manager"_s << std::optional<qint64>(3) << 6 << true << true;
        // The limit itself is already too late: 6 days are accepted, an age of 7 times 24 hours is
        // not.
        QTest::newRow("manager 7 days ago")
            << u"branch_manager"_s << std::optional<qint64>(3) << 7 << true << false;
        QTest::newRow("manager without pin")
            << u"branch_manager"_s << std::optional<qint64>(3) << 0 << false << false;
    }
    // Calls the till's own check directly, so no answer of the service has to be set up.
    void onTillBranchRule() {
        QFETCH(QString, role);
        QFETCH(std::optional<qint64>, branch);
        QFETCH(int, daysAgo);
        QFETCH(bool, pin);
        QFETCH(bool, accepted);
        Till till;
        till.remember(5, role, branch, pin ? std::optional(u"2580"_s) : std::nullopt, daysAgo * day);
        if (accepted)
            QCOMPARE(awaitTask(till.approvals.approveOnThisTill(u"2580"_s, 3)).approverId, 5);
        else
            QCOMPARE(till.refusalOf(till.approvals.approveOnThisTill(u"2580"_s, 3)), tillRefusal);
    }

    // Users 8 and 4 share a PIN, and the one that managers() lists first is given. The test takes
    // that order from the store instead of assuming one by id or by time of storing.
    void twoManagersWithOnePinGiveTheFirst() {
        Till till;
        till.remember(8, u"branch_manager"_s, 3, u"1111"_s);
        till.remember(6, u"company_owner"_s, std::nullopt, u"2222"_s);
        till.remember(4, u"branch_manager"_s, 3, u"1111"_s);
        const std::vector<OfflineCredential> managers = awaitTask(till.ground.store.managers());
        std::optional<std::int64_t> first;
        // User 6 has another PIN and is passed over, so first is the earlier of 8 and 4.
        for (const auto &m : managers)
            if (m.userId != 6) {
                first = m.userId;
                break;
            }
        QCOMPARE(awaitTask(till.approvals.approveOnThisTill(u"1111"_s, 3)).approverId, first);
        // A manager whose PIN does not fit does not end the search: 2222 finds user 6 wherever
        // that row stands in the list.
        QCOMPARE(awaitTask(till.approvals.approveOnThisTill(u"2222"_s, 3)).approverId, 6);
    }

    // The record is what names an approver for an approval granted on the till. It takes its time
    // from the clock passed in, and the last three digits, 120 milliseconds, have to appear as
    // .120 in the text.
    void offlineRecord() {
        Till till;
        Approval approval{u"Mo"_s, std::nullopt, 41, true};
        ManualClock clock(UtcTime::fromMilliseconds(1'700'000'000'120));
        const auto record = approval.offlineFor(ApprovalAction::cashMovement, clock);
        QVERIFY(record);
        COMPARE_JSON(record->toJson(), (ordered_json{{"action", "cash_movement"},
                                                     {"approver_id", 41},
                                                     {"approved_at", "2023-11-14T22:13:20.120Z"}}));
        // Without an id the record could not say who approved, so none is made, although the name
        // is still there.
        approval.approverId.reset();
        QVERIFY(!approval.offlineFor(ApprovalAction::cashMovement, clock));
    }

    // Five misses are each refused in the usual way; the sixth try is turned away with the waiting
    // time, even though its PIN is right.
    void wrongPinsOnTheTillLockItForAWhile() {
        Till till;
        till.remember(5, u"branch_manager"_s, 3, u"5555"_s);
        till.unreachable();
        for (int i = 0; i < 5; ++i)
            QCOMPARE(
                till.refusalOf(till.approvals.approve(ApprovalAction::refund, 3, std::nullopt, u"0000"_s)),
                tillRefusal);
        // The counter stays the same across the locked try, which shows that the lock is checked
        // before any PIN is hashed. Otherwise the try would still cost a derivation and could tell
        // a right PIN from a wrong one.
        const int before = argon2Derivations();
        QCOMPARE(till.refusalOf(till.approvals.approve(ApprovalAction::refund, 3, std::nullopt, u"5555"_s)),
                 u"Too many wrong tries. Wait 30 seconds and try again."_s);
        QCOMPARE(argon2Derivations(), before);

        // The service judging a PIN starts the count again.
        till.service.on("POST", "approvals").reply(422, {{"message", "Wrong PIN."}});
        // The service said that this PIN is wrong, and the till's count goes back to 0 all the
        // same: what matters is that the service was reached and judged.
        QVERIFY(apiFailureOf(till.approvals.approve(ApprovalAction::refund, 3, std::nullopt, u"0000"_s)));
        QCOMPARE(till.credentials.guesses().misses(), 0);
        till.unreachable();
        // The time source has not moved since the lock, so this succeeds because of the reset and
        // not because the wait is over.
        QVERIFY(awaitTask(till.approvals.approve(ApprovalAction::refund, 3, std::nullopt, u"5555"_s))
                    .grantedOnTill);
    }

    // Whatever cannot be used falls back to 4: no settings, text that is no number, 0, negative
    // values and anything above 12, so 12 is taken and 13 is not. Numbers written as text count,
    // and a fraction is cut off, 6.7 giving 6.
    void pinLength_data() {
        QTest::addColumn<QString>("bundle"); // empty: none
        QTest::addColumn<qint64>("length");
        QTest::newRow("no bundle") << QString() << qint64(4);
        QTest::newRow("settings not an object") << uR"({"settings":"6"})"_s << qint64(4);
        QTest::newRow("absent") << uR"({"settings":{}})"_s << qint64(4);
        QTest::newRow("text 6") << uR"({"settings":{"approvals.pin_length":"6"}})"_s << qint64(6);
        QTest::newRow("6.7") << uR"({"settings":{"approvals.pin_length":6.7}})"_s << qint64(6);
        QTest::newRow("text six") << uR"({"settings":{"approvals.pin_length":"six"}})"_s << qint64(4);
        QTest::newRow("12") << uR"({"settings":{"approvals.pin_length":12}})"_s << qint64(12);
        QTest::newRow("13") << uR"({"settings":{"approvals.pin_length":13}})"_s << qint64(4);
        QTest::newRow("0") << uR"({"settings":{"approvals.pin_length":0}})"_s << qint64(4);
        QTest::newRow("-3") << uR"({"settings":{"approvals.pin_length":-3}})"_s << qint64(4);
    }
    void pinLength() {
        QFETCH(QString, bundle);
        QFETCH(qint64, length);
        // An empty text in the table stands for having no bundle at all, which differs from a
        // bundle without the setting.
        const std::optional<ordered_json> data =
            bundle.isEmpty() ? std::nullopt : std::optional(jsonOf(bundle.toStdString()));
        QCOMPARE(pinLengthFrom(data), length);
    }
};

// Starts an application without a GUI, which is enough here: the tasks and the fake service need
// an event loop but no window.
QTEST_GUILESS_MAIN(TestApprovals)
#include "tst_approvals.moc"
