/*
 * Checks how a till judges passwords and PINs by itself: the Argon2id text it stores, the limit on
 * days since the last online sign-in, what online sign-ins leave in the store, and the growing
 * waits after wrong tries. Most tests put rows into a Credentials object with remember, then sign
 * in and compare the refusal sentence, an empty one meaning success. Two times are moved
 * independently: the ground's device clock decides the day limit, the steady `monotonic` value the
 * waits. Where a refusal must come before the secret is examined, argon2Derivations is read before
 * and after to show that no hash was computed.
 */
#include "auth/credential_fixtures.h"
#include "features/auth/offline_credentials.h"
#include "support/await_task.h"
#include "support/offline_store_ground.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {
// What a hash made with the cheap test parameters starts with.
const QString cheapPrefix = u"$argon2id$v=19$m=64,t=1,p=1$"_s;

// Two kinds of refusal that must stay apart: the "cannot" sentences mean there was nothing stored
// to compare with, the "not accepted" ones that a secret was judged and found wrong. The second
// kind counts towards the wait, as wrongTriesLockTheOfflineChecks shows.
const QString noPassword =
    u"This till cannot sign you in without the internet. Ask a manager, or connect it."_s;
const QString noPin = u"This till cannot check your PIN without the internet. Use your password."_s;
const QString wrongPassword = u"That password was not accepted."_s;
const QString wrongPin = u"That PIN was not accepted."_s;

struct Credentials {
    OfflineStoreGround ground;
    std::chrono::milliseconds monotonic{0};
    // Built last, since it uses the store and the clock of `ground`. The lambda reads `monotonic`
    // through this object, so a test moves the steady time by changing the member, and the object
    // must not be moved once built.
    OfflineCredentials credentials{ground.store, nullptr, ground.clock, cheap, [this] { return monotonic; }};

    // A row as an online sign-in `ago` before now leaves it.
    void remember(std::int64_t userId, const QString &email, const QString &role,
                  std::optional<QString> password, std::optional<QString> pin, Microseconds ago = {},
                  std::optional<std::int64_t> branchId = {}) {
        // The hashes are made by the object under test, so a row with both secrets costs two
        // derivations. Tests that count derivations take their first reading after this call.
        OfflineCredentialsCompanion values;
        values.userId = userId;
        values.email = email;
        values.name = u"User %1"_s.arg(userId);
        values.role = role;
        values.branchId = Value<std::int64_t>(branchId);
        // A missing password is stored as empty text but a missing PIN as null, so the sign-in
        // checks have two forms of "nothing remembered" to recognise.
        values.passwordHash = password ? awaitTask(credentials.hash(*password)) : QString();
        values.pinHash =
            Value<QString>(pin ? std::optional(awaitTask(credentials.hash(*pin))) : std::nullopt);
        values.lastOnlineAt = StoredDateTime(ground.clock.now() - ago);
        awaitTask(ground.store.rememberUser(values));
    }
    std::optional<OfflineCredential> row(std::int64_t userId) {
        return awaitTask(ground.store.credentialForUser(userId));
    }
};

QString messageOf(const OfflineSignIn &result) { return result.message.value_or(QString()); }
} // namespace

class TestOfflineCredentials : public QObject {
    Q_OBJECT
private slots:
    // The real parameters, checked against Debian's independent argon2 program.
    void hashTextMatchesAnIndependentArgon2() {
        Credentials t;
        OfflineCredentials real(t.ground.store, nullptr, t.ground.clock);
        const QByteArray salt = "tavrilo-salt-16b";
        const QString text = awaitTask(real.hash(u"Correct horse ☕"_s, salt));
        // The length follows from the format: 31 characters up to and including the "$" before the
        // salt, 24 for the 16-byte salt in Base64, one more "$", and 44 for the 32-byte hash,
        // together 100. Padding is kept, hence the "=" at the end.
        QCOMPARE(text.size(), 100);
        QVERIFY(text.startsWith(u"$argon2id$v=19$m=19456,t=2,p=1$dGF2cmlsby1zYWx0LTE2Yg==$"_s));
        QVERIFY(text.endsWith(u'='));
        QVERIFY(awaitTask(real.verify(u"Correct horse ☕"_s, text)));
        QVERIFY(!awaitTask(real.verify(u"correct horse ☕"_s, text)));

        const QString program = QStandardPaths::findExecutable(u"argon2"_s);
        if (program.isEmpty()) QSKIP("Debian's argon2 program is not installed (scripts/setup installs it)");
        QProcess argon2;
        // The same settings as in the stored text: 2 passes, 19456 KiB, 1 lane and 32 bytes of
        // output, with -r asking for bare hex. The program takes the password from its standard
        // input.
        argon2.start(program, {QString::fromLatin1(salt), u"-id"_s, u"-t"_s, u"2"_s, u"-k"_s, u"19456"_s,
                               u"-p"_s, u"1"_s, u"-l"_s, u"32"_s, u"-r"_s});
        QVERIFY(argon2.waitForStarted(patient(30000)));
        argon2.write(u"Correct horse ☕"_s.toUtf8());
        // The program reads until its input ends. Left open, it would keep waiting and
        // waitForFinished would run out.
        argon2.closeWriteChannel();
        QVERIFY(argon2.waitForFinished(patient(60'000)));
        const QByteArray raw = QByteArray::fromHex(argon2.readAllStandardOutput().trimmed());
        QCOMPARE(raw.size(), 32);
        // The text begins with "$", so piece 0 is empty, followed by the algorithm, version,
        // parameters and salt; the hash is piece 5.
        QCOMPARE(text.section(u'$', 5), QString::fromLatin1(raw.toBase64()));
    }

    void freshSaltsEachTime() {
        Credentials t;
        // With no salt passed in, hash picks a new one, so equal PINs give different texts. A
        // stored text therefore cannot be compared with a newly made one; verify has to take the
        // salt out of the text it is given.
        const QString first = awaitTask(t.credentials.hash(u"1234"_s));
        const QString second = awaitTask(t.credentials.hash(u"1234"_s));
        QVERIFY(first != second);
        QVERIFY(first.startsWith(cheapPrefix));
        QVERIFY(awaitTask(t.credentials.verify(u"1234"_s, first)));
        QVERIFY(awaitTask(t.credentials.verify(u"1234"_s, second)));
        QVERIFY(!awaitTask(t.credentials.verify(u"1234 "_s, first)));
    }

    // Texts that can never match cost no derivation. The salt below encodes to "+/+/..." so the
    // URL-safe form differs.
    void malformedTextsNeverMatch_data() {
        QTest::addColumn<QString>("stored");
        const QByteArray salt = QByteArray::fromHex("fbfffbfffbfffbfffbfffbfffbfffbff");
        const QString saltText = QString::fromLatin1(salt.toBase64());
        const QString hashText = QString::fromLatin1(QByteArray(32, 'h').toBase64());
        // A well-formed text from which the rows are made, most by a single change. Its hash part
        // is made up and would not match "1234" either, so a false answer alone proves little: it
        // is the unchanged derivation count that shows the text was turned away for its form.
        const QString good = cheapPrefix + saltText + u'$' + hashText;
        QTest::newRow("unpadded salt") << QString(good).replace(saltText, QString(saltText).remove(u'='));
        QTest::newRow("url-safe salt")
            << QString(good).replace(saltText, QString(saltText).replace(u'+', u'-').replace(u'/', u'_'));
        QTest::newRow("argon2i") << QString(good).replace(u"argon2id"_s, u"argon2i"_s);
        // Sound Argon2id, but not with this object's own parameters. Such a text is refused as
        // well, without running the derivation it asks for.
        QTest::newRow("other passes") << QString(good).replace(u"t=1"_s, u"t=3"_s);
        QTest::newRow("other version") << QString(good).replace(u"v=19"_s, u"v=16"_s);
        // Split at "$", a good text has six pieces, counting the empty one in front. This row adds
        // a seventh, and the next drops the hash.
        QTest::newRow("seven pieces") << good + u"$x"_s;
        QTest::newRow("five pieces") << good.section(u'$', 0, 4);
        QTest::newRow("salt not base64") << QString(good).replace(saltText, u"****"_s);
        QTest::newRow("unpadded hash") << QString(good).remove(good.size() - 1, 1);
        QTest::newRow("empty") << QString();
    }
    void malformedTextsNeverMatch() {
        QFETCH(QString, stored);
        Credentials t;
        const int before = argon2Derivations();
        QVERIFY(!awaitTask(t.credentials.verify(u"1234"_s, stored)));
        QCOMPARE(argon2Derivations(), before);
    }

    void constantTimeEquality() {
        QVERIFY(constantTimeEquals(u"abc", u"abc"));
        QVERIFY(!constantTimeEquals(u"abc", u"abd"));
        QVERIFY(!constantTimeEquals(u"abc", u"ab"));
        // Two empty texts are equal here, so the guard against an empty stored hash lies in
        // verify, as the "empty" row of malformedTextsNeverMatch shows.
        QVERIFY(constantTimeEquals(u"", u""));
    }

    void dayLimit_data() {
        QTest::addColumn<int>("limit");
        QTest::addColumn<Microseconds>("ago");
        QTest::addColumn<QString>("message"); // empty: signed in
        // Whole days are counted, and a sign-in is refused once they reach the limit: 6 days 23
        // hours count as 6 and pass a limit of 7, exactly 7 days do not, and 9 days 5 hours are
        // reported as 9. With a limit of 0 even one hour is refused, since 0 days already reach
        // it.
        QTest::newRow("6 days 23 hours of 7") << 7 << Microseconds(6 * day + 23h) << QString();
        QTest::newRow("exactly 7 of 7")
            << 7 << Microseconds(7 * day)
            << u"You have not signed in on this till for 7 days. Connect it to the internet once."_s;
        QTest::newRow("9 days 5 hours of 7")
            << 7 << Microseconds(9 * day + 5h)
            << u"You have not signed in on this till for 9 days. Connect it to the internet once."_s;
        QTest::newRow("an hour, limit 0")
            << 0 << Microseconds(1h)
            << u"You have not signed in on this till for 0 days. Connect it to the internet once."_s;
    }
    void dayLimit() {
        QFETCH(int, limit);
        QFETCH(Microseconds, ago);
        QFETCH(QString, message);
        Credentials t;
        t.remember(5, u"ana@shop.test"_s, u"cashier"_s, u"pw"_s, u"1234"_s, ago);
        for (bool pin : {false, true}) {
            const int before = argon2Derivations();
            // Whatever is typed: past the limit the secret is never looked at.
            const QString typed = message.isEmpty() ? (pin ? u"1234"_s : u"pw"_s) : u"wrong"_s;
            const OfflineSignIn result =
                pin ? awaitTask(t.credentials.signInWithPin(limit, u"ana@shop.test"_s, typed))
                    : awaitTask(t.credentials.signIn(limit, u"ana@shop.test"_s, typed));
            QCOMPARE(messageOf(result), message);
            QCOMPARE(result.credential.has_value(), message.isEmpty());
            // One derivation for a secret that was judged, none past the limit. A refusal by age
            // thus comes before the hash is touched.
            QCOMPARE(argon2Derivations() - before, message.isEmpty() ? 1 : 0);
        }
        // stillSignedIn takes no secret but keeps to the same day limit, so a session ends at the
        // same moment at which a new offline sign-in would be refused.
        QCOMPARE(awaitTask(t.credentials.stillSignedIn(limit, u"ana@shop.test"_s)).has_value(),
                 message.isEmpty());
    }

    void checks_data() {
        QTest::addColumn<bool>("pin");
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("message"); // empty: signed in as user 5
        // The address is trimmed and lower-cased before the look-up, while the password is
        // compared exactly as typed; the next two rows fail on a changed capital and on a trailing
        // space.
        QTest::newRow("password, spaces and capitals")
            << false << u"  Ana@Shop.TEST "_s << u"Pass word"_s << QString();
        QTest::newRow("password, case kept")
            << false << u"ana@shop.test"_s << u"pass word"_s << wrongPassword;
        QTest::newRow("password, not trimmed")
            << false << u"ana@shop.test"_s << u"Pass word "_s << wrongPassword;
        QTest::newRow("password, nobody") << false << u"bob@shop.test"_s << u"Pass word"_s << noPassword;
        QTest::newRow("password, approver without password")
            << false << u"approver-9"_s << u"x"_s << noPassword;
        QTest::newRow("pin") << true << u"ana@shop.test"_s << u"0420"_s << QString();
        QTest::newRow("pin, wrong") << true << u"ana@shop.test"_s << u"0421"_s << wrongPin;
        QTest::newRow("pin, nobody") << true << u"bob@shop.test"_s << u"0420"_s << noPin;
        QTest::newRow("pin, none remembered") << true << u"cy@shop.test"_s << u"0420"_s << noPin;
    }
    void checks() {
        QFETCH(bool, pin);
        QFETCH(QString, email);
        QFETCH(QString, typed);
        QFETCH(QString, message);
        Credentials t;
        // Three kinds of row: user 5 has both secrets, user 6 a password alone, user 9 a PIN
        // alone, as an approver has who never signed in here with a password.
        t.remember(5, u"ana@shop.test"_s, u"cashier"_s, u"Pass word"_s, u"0420"_s);
        t.remember(6, u"cy@shop.test"_s, u"cashier"_s, u"cy-pass"_s, std::nullopt);
        t.remember(9, u"approver-9"_s, u"branch_manager"_s, std::nullopt, u"9999"_s);
        const OfflineSignIn result = pin ? awaitTask(t.credentials.signInWithPin(7, email, typed))
                                         : awaitTask(t.credentials.signIn(7, email, typed));
        QCOMPARE(messageOf(result), message);
        if (message.isEmpty()) QCOMPARE(result.credential->userId, 5);
    }

    void rememberSignInKeepsOnlyTheSameUsersPin() {
        Credentials t;
        // Starts from an older row with branch 2. The online sign-in replaces the address, name,
        // role, password, time and branch, the branch even when the new one is none; the PIN is
        // the one thing carried over.
        t.remember(5, u"ana@shop.test"_s, u"cashier"_s, u"old"_s, u"0420"_s, 3 * day, 2);
        t.remember(8, u"approver-8"_s, u"branch_manager"_s, std::nullopt, u"8888"_s, 2 * day);
        awaitTask(t.credentials.rememberSignIn(5, u" ANA@shop.test"_s, u"Ana"_s, u"branch_manager"_s,
                                               std::nullopt, u"new"_s));
        const OfflineCredential ana = *t.row(5);
        QCOMPARE(ana.email, u"ana@shop.test"_s);
        QCOMPARE(ana.name, u"Ana"_s);
        QCOMPARE(ana.role, u"branch_manager"_s);
        QCOMPARE(ana.branchId, std::nullopt);
        QCOMPARE(ana.lastOnlineAt.instant(), t.ground.clock.now());
        QVERIFY(awaitTask(t.credentials.verify(u"new"_s, ana.passwordHash)));
        QVERIFY(awaitTask(t.credentials.verify(u"0420"_s, *ana.pinHash)));

        // Another account given the same address: the earlier account's PIN does not come along.
        awaitTask(t.credentials.rememberSignIn(12, u"ana@shop.test"_s, u"Ana B"_s, u"cashier"_s, 3, u"b"_s));
        QCOMPARE(t.row(12)->pinHash, std::nullopt);
        QCOMPARE(t.row(12)->branchId, 3);

        // The approver's own row keeps its PIN when that person signs in with a password.
        awaitTask(
            t.credentials.rememberSignIn(8, u"dee@shop.test"_s, u"Dee"_s, u"branch_manager"_s, 3, u"d"_s));
        QVERIFY(awaitTask(t.credentials.verify(u"8888"_s, t.row(8)->pinHash.value_or(QString()))));
        QCOMPARE(t.row(8)->email, u"dee@shop.test"_s);
    }

    void rememberPin() {
        Credentials t;
        // No row exists for this address, and a PIN by itself must not create one: it would be a
        // user without a role or a last online sign-in.
        awaitTask(t.credentials.rememberPin(u"nobody@shop.test"_s, u"1111"_s));
        QCOMPARE(t.ground.column(u"offline_credentials"_s, u"user_id"_s).size(), size_t(0));
        QCOMPARE(messageOf(awaitTask(t.credentials.signInWithPin(7, u"nobody@shop.test"_s, u"1111"_s))),
                 noPin);

        // Signed in 5 days ago. One day later the PIN is stored and works at 6 days; after another
        // day the count is 7 and the sign-in is refused, although the PIN itself is just a day
        // old.
        t.remember(5, u"ana@shop.test"_s, u"cashier"_s, u"pw"_s, std::nullopt, 5 * day, 4);
        const OfflineCredential before = *t.row(5);
        t.ground.clock.advance(day);
        awaitTask(t.credentials.rememberPin(u" Ana@Shop.test"_s, u"2468"_s));
        const OfflineCredential after = *t.row(5);
        QVERIFY(awaitTask(t.credentials.verify(u"2468"_s, after.pinHash.value_or(QString()))));
        // The PIN does not move the last online sign-in: the day limit still counts from the password.
        QCOMPARE(after.lastOnlineAt, before.lastOnlineAt);
        QCOMPARE(after.passwordHash, before.passwordHash);
        QCOMPARE(after.branchId, 4);
        QVERIFY(awaitTask(t.credentials.signInWithPin(7, u"ana@shop.test"_s, u"2468"_s)).credential);
        t.ground.clock.advance(day);
        QCOMPARE(messageOf(awaitTask(t.credentials.signInWithPin(7, u"ana@shop.test"_s, u"2468"_s))),
                 u"You have not signed in on this till for 7 days. Connect it to the internet once."_s);
    }

    void lockOutTiming() {
        OfflineStoreGround ground;
        std::chrono::milliseconds now{1'000'000};
        // The limiter is given both times: the device clock first, the steady one second. While
        // the till runs the waits below follow the steady one.
        GuessLimiter limiter(
            ground.store, [&] { return ground.clock.now(); }, [&] { return now; });
        const auto sentence = [](int seconds) {
            return u"Too many wrong tries. Wait %1 seconds and try again."_s.arg(seconds);
        };
        for (int i = 0; i < 4; ++i)
            awaitTask(limiter.missed());
        QVERIFY(!awaitTask(limiter.refusal()));
        awaitTask(limiter.missed()); // the fifth in a row
        QCOMPARE(awaitTask(limiter.refusal()), sentence(30));
        // 999 ms of the 30 seconds are left and are rounded up to "1 seconds", so the sentence
        // does not say 0 while the wait still holds. At exactly 30 seconds it is over.
        now += 29'001ms;
        QCOMPARE(awaitTask(limiter.refusal()), sentence(1));
        now += 999ms;
        QVERIFY(!awaitTask(limiter.refusal()));
        // Serving a wait does not clear the count. One more miss starts the next wait at double
        // the length: 30, 60, then 120 seconds.
        awaitTask(limiter.missed());
        QCOMPARE(awaitTask(limiter.refusal()), sentence(60));
        now += 60s;
        awaitTask(limiter.missed());
        QCOMPARE(awaitTask(limiter.refusal()), sentence(120));
        // The device's clock moved forward does not end a wait while the till runs.
        ground.clock.advance(std::chrono::hours(1));
        QCOMPARE(awaitTask(limiter.refusal()), sentence(120));
        // A reset drops both the running wait and the count, so four new misses again pass without
        // a wait.
        awaitTask(limiter.reset());
        QVERIFY(!awaitTask(limiter.refusal()));
        for (int i = 0; i < 4; ++i)
            awaitTask(limiter.missed());
        QVERIFY(!awaitTask(limiter.refusal()));
    }

    // The count and its wait are in the database: a till started again on the same folder goes on
    // where the last one stopped, with the time the device was off counted against the wait.
    void wrongTriesOutliveARestart_data() {
        QTest::addColumn<int>("missesBefore");
        QTest::addColumn<bool>("successBefore");
        QTest::addColumn<int>("secondsOff");
        QTest::addColumn<int>("missesAfter");
        QTest::addColumn<QString>("refusal");
        const auto wait = [](int seconds) {
            return u"Too many wrong tries. Wait %1 seconds and try again."_s.arg(seconds);
        };
        // Five misses start 30 seconds, and 10 of them pass while the till is off, leaving 20.
        QTest::newRow("a wait goes on") << 5 << false << 10 << 0 << wait(20);
        QTest::newRow("the count goes on") << 4 << false << 0 << 1 << wait(30);
        // After 31 seconds the wait is served, but the five misses are still counted, so the next
        // is the sixth and brings 60 seconds.
        QTest::newRow("the doubling goes on") << 5 << false << 31 << 1 << wait(60);
        QTest::newRow("a wait served while off") << 5 << false << 31 << 0 << QString();
        // With the clock an hour back, plain subtraction would leave 3630 seconds. What is left is
        // held to the full wait of 30.
        QTest::newRow("a clock set back does not lengthen it") << 5 << false << -3600 << 0 << wait(30);
        QTest::newRow("a success starts the count again") << 5 << true << 0 << 4 << QString();
        QTest::newRow("nothing counted") << 0 << false << 0 << 0 << QString();
    }
    void wrongTriesOutliveARestart() {
        QFETCH(int, missesBefore);
        QFETCH(bool, successBefore);
        QFETCH(int, secondsOff);
        QFETCH(int, missesAfter);
        QFETCH(QString, refusal);
        QTemporaryDir folder;
        // The secret backend and the secure store outlive both runs, as a device's secrets outlive
        // the program, so the second run opens the folder with the secrets of the first.
        InMemorySecretBackend backend;
        SecureStore secure{backend};
        ManualClock clock;
        // Each run of the till: its own database object over the folder, and a steady clock that
        // starts again from another value.
        struct TillRun {
            // The order of the members matters: the store is built on the database, and the
            // credentials use the store and the steady time. The destructor awaits the closing
            // while they all still exist.
            TavriloDatabase db;
            OfflineStore store;
            std::chrono::milliseconds monotonic;
            OfflineCredentials credentials;
            TillRun(SecureStore &secure, const QString &path, ManualClock &clock,
                    std::chrono::milliseconds start)
                : db(secure, path), store(db, clock), monotonic(start),
                  credentials(store, nullptr, clock, cheap, [this] { return monotonic; }) {}
            ~TillRun() { awaitTask(db.close()); }
        };
        {
            // The inner block ends the first run and closes its database before the second opens
            // the same folder. The second steady clock starts far lower, at 5,000 ms against
            // 9,000,000, so what the first run saved is of use only if it is measured by the
            // device clock.
            TillRun first(secure, folder.path(), clock, 9'000'000ms);
            for (int i = 0; i < missesBefore; ++i)
                awaitTask(first.credentials.guesses().missed());
            if (successBefore) awaitTask(first.credentials.guesses().reset());
        }
        clock.advance(std::chrono::seconds(secondsOff));
        TillRun second(secure, folder.path(), clock, 5'000ms);
        for (int i = 0; i < missesAfter; ++i)
            awaitTask(second.credentials.guesses().missed());
        QCOMPARE(awaitTask(second.credentials.guesses().refusal()).value_or(QString()), refusal);
    }

    void wrongTriesLockTheOfflineChecks() {
        Credentials t;
        t.remember(5, u"ana@shop.test"_s, u"cashier"_s, u"pw"_s, u"1234"_s);
        const QString locked = u"Too many wrong tries. Wait 30 seconds and try again."_s;
        // Three wrong passwords and two wrong PINs make five: both kinds of secret feed one count,
        // so changing from one to the other gains no extra tries.
        for (int i = 0; i < 3; ++i)
            QCOMPARE(messageOf(awaitTask(t.credentials.signIn(7, u"ana@shop.test"_s, u"guess"_s))),
                     wrongPassword);
        // Refusals that judged no secret do not count.
        QCOMPARE(messageOf(awaitTask(t.credentials.signIn(7, u"nobody@shop.test"_s, u"guess"_s))),
                 noPassword);
        QCOMPARE(messageOf(awaitTask(t.credentials.signInWithPin(7, u"ana@shop.test"_s, u"0000"_s))),
                 wrongPin);
        QCOMPARE(messageOf(awaitTask(t.credentials.signInWithPin(7, u"ana@shop.test"_s, u"0001"_s))),
                 wrongPin);

        // From here the right password and the right PIN are refused as well, and no hash is
        // computed for them.
        const int before = argon2Derivations();
        QCOMPARE(messageOf(awaitTask(t.credentials.signIn(7, u"ana@shop.test"_s, u"pw"_s))), locked);
        QCOMPARE(messageOf(awaitTask(t.credentials.signInWithPin(7, u"ana@shop.test"_s, u"1234"_s))), locked);
        QCOMPARE(argon2Derivations(), before);

        t.monotonic += 30s;
        // A sign-in that succeeds after the wait clears the count, so later slips start from zero.
        QVERIFY(awaitTask(t.credentials.signIn(7, u"ana@shop.test"_s, u"pw"_s)).credential);
        QCOMPARE(t.credentials.guesses().misses(), 0);
    }
};

// No window or clipboard is used here, so a core application without a GUI is enough.
QTEST_GUILESS_MAIN(TestOfflineCredentials)
#include "tst_offline_credentials.moc"
