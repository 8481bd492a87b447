// The till reset's service against the fake service: what "terminals/reset" is sent and how its
// answers decide (confirmed, a refusal shown in the PIN dialog, an approval on the till only when
// the service cannot be reached), the count that refuses while anything is held, the guess limit
// on PINs judged here, and the wipe: database, pictures and secure keys gone, or nothing touched
// when the database will not go.

#include "auth/credential_fixtures.h"
#include "core/image_store.h"
#include "core/secure_store.h"
#include "data/db/unknown_outcomes.h"
#include "domain/terminal_notifier.h"
#include "features/auth/approvals.h"
#include "features/support/till_reset.h"
#include "support/await_task.h"
#include "support/fake_service.h"
#include "support/in_memory_secret_backend.h"
#include "support/offline_store_ground.h"

#include <QDir>
#include <QFile>
#include <QTest>

using namespace Qt::StringLiterals;
using Json = nlohmann::ordered_json;

namespace {
const QString tillRefusal =
    u"That PIN was not accepted. With no internet, only a manager who has authorised on this "
    u"till before can approve."_s;

struct ResetTill {
    OfflineStoreGround ground;
    FakeService service;
    TavriloApi api{ground.secure};
    std::chrono::milliseconds monotonic{0};
    OfflineCredentials credentials{ground.store, nullptr, ground.clock, cheap, [this] { return monotonic; }};
    ApprovalService approvals{api, credentials, ground.store};
    TerminalNotifier terminal{api, ground.secure};
    TillReset reset{api, ground.store, approvals, terminal};

    ResetTill() {
        if (!api.setBaseUrl(service.baseUrl())) qFatal("the fake service's address was refused");
    }
    // A branch manager of branch 3 remembered on this till with PIN 2468.
    void rememberManager() {
        OfflineCredentialsCompanion values;
        values.userId = 8;
        values.email = u"rosa@shop.test"_s;
        values.name = u"Rosa Manager"_s;
        values.role = u"branch_manager"_s;
        values.branchId = Value<std::int64_t>(3);
        values.passwordHash = awaitTask(credentials.hash(u"pw"_s));
        values.pinHash = Value<QString>(awaitTask(credentials.hash(u"2468"_s)));
        values.lastOnlineAt = StoredDateTime(ground.clock.now());
        awaitTask(ground.store.rememberUser(values));
    }
};

// What an authorisation ended in, as one text: "approved <name> <confirmed>", "refused <message>",
// "service <kind> <message>" or "error".
QString outcomeOf(QCoro::Task<TillResetApproval> task) {
    try {
        const TillResetApproval approval = awaitTask(std::move(task));
        return u"approved %1 %2"_s.arg(approval.approverName,
                                       approval.confirmed ? u"confirmed"_s : u"here"_s);
    } catch (const ApprovalRefused &refused) {
        return u"refused "_s + refused.message;
    } catch (const ApiFailure &failure) {
        return u"service %1 %2"_s.arg(QLatin1String(apiFailureKindName(failure.kind)), failure.message);
    } catch (const std::exception &) {
        return u"error"_s;
    }
}
} // namespace

class TestTillReset : public QObject {
    Q_OBJECT
private slots:
    // The service's answers decide; the till approves only when the service cannot be reached,
    // and a PIN it does not know is refused with its own sentence.
    void authorise_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("pin");
        QTest::addColumn<QString>("outcome");
        QTest::newRow("confirmed") << 200 << QByteArray(R"({"approver":{"name":"Olga Owner"},"x":1})")
                                   << u"1111"_s << u"approved Olga Owner confirmed"_s;
        QTest::newRow("confirmed without an approver")
            << 200 << QByteArray("{}") << u"1111"_s << u"approved Manager confirmed"_s;
        QTest::newRow("an approver that is no object")
            << 200 << QByteArray(R"({"approver":"Olga"})") << u"1111"_s << u"error"_s;
        QTest::newRow("422 stays in the dialog")
            << 422 << QByteArray(R"({"message":"That PIN belongs to no manager."})") << u"2468"_s
            << u"service refused That PIN belongs to no manager."_s;
        QTest::newRow("403 is a refusal, not a way round")
            << 403 << QByteArray(R"({"message":"Only an owner may reset a till."})") << u"2468"_s
            << u"service notAllowed Only an owner may reset a till."_s;
        QTest::newRow("500, a manager of this till")
            << 500 << QByteArray("{}") << u"2468"_s << u"approved Rosa Manager here"_s;
        QTest::newRow("500, a PIN nobody has here")
            << 500 << QByteArray("{}") << u"1357"_s << u"refused "_s + tillRefusal;
        QTest::newRow("refused session")
            << 401 << QByteArray("{}") << u"2468"_s << u"approved Rosa Manager here"_s;
        QTest::newRow("a till the service no longer knows")
            << 403 << QByteArray(R"({"terminal_status":"unpaired"})") << u"2468"_s
            << u"approved Rosa Manager here"_s;
        QTest::newRow("no connection") << 0 << QByteArray() << u"2468"_s << u"approved Rosa Manager here"_s;
    }
    void authorise() {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, pin);
        QFETCH(QString, outcome);
        ResetTill till;
        till.rememberManager();
        awaitTask(till.ground.secure.setTerminal(u"{\"id\":4,\"branch_id\":3}"_s));
        awaitTask(till.terminal.loadCached());
        if (status == 0)
            till.service.on("POST", u"terminals/reset"_s).drop();
        else
            till.service.on("POST", u"terminals/reset"_s).replyRaw(status, body, "application/json");
        QCOMPARE(outcomeOf(till.reset.authorise(pin)), outcome);
        QCOMPARE(till.service.count("POST", u"terminals/reset"_s), 1);
        QCOMPARE(till.service.last().body, "{\"pin\":\"" + pin.toLatin1() + "\"}");
    }

    // Wrong PINs judged on the till are limited as sign-in PINs are: after five the till refuses
    // for a while, even the right one.
    void pinsJudgedHereAreLimited() {
        ResetTill till;
        till.rememberManager();
        awaitTask(till.ground.secure.setTerminal(u"{\"id\":4,\"branch_id\":3}"_s));
        awaitTask(till.terminal.loadCached());
        till.service.on("POST", u"terminals/reset"_s).reply(500);
        for (int i = 0; i < 5; ++i)
            QCOMPARE(outcomeOf(till.reset.authorise(u"0000"_s)), u"refused "_s + tillRefusal);
        QCOMPARE(outcomeOf(till.reset.authorise(u"2468"_s)),
                 u"refused Too many wrong tries. Wait 30 seconds and try again."_s);
        till.monotonic += std::chrono::seconds(31);
        QCOMPARE(outcomeOf(till.reset.authorise(u"2468"_s)), u"approved Rosa Manager here"_s);
    }

    // Something held since the section counted: the PIN is not even sent.
    void refusesWhileAnythingIsHeld() {
        ResetTill till;
        till.service.on("POST", u"terminals/reset"_s).reply(200);
        awaitTask(till.ground.store.holdCashMovement(1.0, 3, u"cm"_s, u"in"_s, std::nullopt, 1, u"Float"_s,
                                                     std::nullopt, till.ground.clock.now(), u"d"_s));
        QCOMPARE(awaitTask(till.reset.holding()).cashMovements, 1);
        QCOMPARE(outcomeOf(till.reset.authorise(u"2468"_s)), u"refused "_s + TillReset::holdingMessage);
        QCOMPARE(till.service.count("POST", u"terminals/reset"_s), 0);
    }

    // A payment to a supplier or a rider's count sent without an answer keeps its key on the till
    // until the outcome is known; a reset would throw the key away and the next try would go under
    // a new one. It counts as not sent, and the refusal names it.
    void refusesWhileAWriteOfMoneyHasNoKnownOutcome_data() {
        QTest::addColumn<QString>("what");
        QTest::addColumn<QString>("line");
        QTest::newRow("supplier payment") << UnknownOutcomes::supplierPayment(7)
                                          << u"1 supplier payment not known to have reached the server"_s;
        QTest::newRow("rider's count")
            << UnknownOutcomes::riderCount(3) << u"1 rider's count not known to have reached the server"_s;
    }
    void refusesWhileAWriteOfMoneyHasNoKnownOutcome() {
        QFETCH(QString, what);
        QFETCH(QString, line);
        ResetTill till;
        till.rememberManager();
        till.service.on("POST", u"terminals/reset"_s).reply(200);
        UnknownOutcomes outcomes(till.ground.store);
        awaitTask(outcomes.keep(what, {.clientUuid = u"k1"_s, .body = Json{{"amount", 500}}}));
        QCOMPARE(awaitTask(till.reset.holding()).lines(), QStringList{line});
        QCOMPARE(outcomeOf(till.reset.authorise(u"2468"_s)), u"refused "_s + TillReset::holdingMessage);
        QCOMPARE(till.service.count("POST", u"terminals/reset"_s), 0);

        // Its outcome learnt, the key goes, and nothing holds the reset back.
        awaitTask(outcomes.forget(what));
        QVERIFY(awaitTask(till.reset.holding()).isEmpty());
        QCOMPARE(outcomeOf(till.reset.authorise(u"2468"_s)), u"approved Manager confirmed"_s);
    }

    // An open drawer is no record the service lacks: when it is all that holds the reset back,
    // the refusal says so.
    void refusalSaysWhatHoldsTheResetBack_data() {
        QTest::addColumn<int>("openDrawers");
        QTest::addColumn<bool>("sale");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("the drawer alone")
            << 1 << false
            << u"This till's drawer is still open. Close it first, so that its count reaches the server "
               u"before the reset."_s;
        QTest::newRow("two drawers alone")
            << 2 << false
            << u"This till still has 2 drawers open. Close them first, so that their counts reach the "
               u"server before the reset."_s;
        QTest::newRow("the drawer and a sale") << 1 << true << TillReset::holdingMessage;
        QTest::newRow("a sale alone") << 0 << true << TillReset::holdingMessage;
    }
    void refusalSaysWhatHoldsTheResetBack() {
        QFETCH(int, openDrawers);
        QFETCH(bool, sale);
        QFETCH(QString, refusal);
        ResetTill till;
        till.service.on("POST", u"terminals/reset"_s).reply(200);
        const UtcTime t = till.ground.clock.now();
        for (int i = 0; i < openDrawers; ++i)
            awaitTask(
                till.ground.store.saveShift(LocalShiftsCompanion::insert(u"d%1"_s.arg(i), 3, 4 + i, t)));
        if (sale)
            awaitTask(till.ground.store.holdSale(3, u"s"_s, u"L"_s, Json::object(), Json::object(), t,
                                                 std::nullopt, std::nullopt));
        QCOMPARE(outcomeOf(till.reset.authorise(u"2468"_s)), u"refused "_s + refusal);
        QCOMPARE(till.service.count("POST", u"terminals/reset"_s), 0);
    }

    // Everything of the device goes: the database and its companions, the pictures, every key.
    void theWipeLeavesNothing() {
        QTemporaryDir folder;
        auto secrets = std::make_shared<InMemorySecrets>();
        secrets->values = {{u"tavrilo.terminal.device_token"_s, u"t"_s}, {u"tavrilo.db.key"_s, u"k"_s}};
        for (const QString &name : {u"tavrilo.db"_s, u"tavrilo.db-wal"_s, u"tavrilo.db-shm"_s}) {
            QFile file(folder.filePath(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        QTemporaryDir pictures;
        awaitTask(ImageStore::init(pictures.path()));
        QVERIFY(ImageStore::instance());
        QVERIFY(QFile(pictures.filePath(u"picture"_s)).open(QIODevice::WriteOnly));

        const DeviceWipeGround ground{
            .secrets = [secrets] { return std::make_unique<InMemorySecretBackend>(secrets); },
            .databaseFolder = folder.path()};
        QVERIFY(awaitTask(wipeThisDevice(ground)));
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files), QStringList());
        QCOMPARE(QDir(pictures.path()).entryList(QDir::Files), QStringList());
        QVERIFY(secrets->values.empty());
    }
};

QTEST_MAIN(TestTillReset)
#include "tst_till_reset.moc"
