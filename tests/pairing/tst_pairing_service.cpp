/*
 * Tests how a till registers with a pairing service, claims its device token, derives its serial
 * and builds its label. Each test builds its own PairingTill, scripts an answer on a local fake
 * service, runs a PairingService call to completion through awaitTask, then checks the result, the
 * request that was sent and what the in-memory secret backend now holds. The fake device and
 * firmware table are shared with the service by pointer, so a test can change what the machine
 * reports between calls. Tokens, secrets and the terminal record are put in the store before the
 * call under test, because most checks are about what that call keeps, replaces or removes.
 */
#include "domain/terminal_info.h"
#include "features/pairing/pairing_service.h"
#include "support/await_task.h"
#include "support/fake_service.h"
#include "support/in_memory_secret_backend.h"

#include <QCryptographicHash>
#include <QRegularExpression>
#include <QTest>

using nlohmann::ordered_json;
using namespace Qt::StringLiterals;

// Test data columns hold their values as QVariant, so the enum must be a metatype for
// storedSourceWord to pass it through a row.
Q_DECLARE_METATYPE(SerialSource)

namespace {
// Stands in for the machine's name and identifier. With fails set, both getters throw, which lets
// a test check that the error does not escape the service.
struct FakeDevice final : DeviceInformation {
    QString name = u"Front desk"_s;
    QString id = u"machine-7"_s;
    bool fails = false;
    QString computerName() const override {
        if (fails) throw std::runtime_error("no device information");
        return name;
    }
    QString machineId() const override {
        if (fails) throw std::runtime_error("no device information");
        return id;
    }
};

// An empty raw stands for a machine whose firmware table cannot be read.
struct FakeTable final : FirmwareTable {
    std::optional<QByteArray> raw;
    std::optional<QByteArray> read() const override { return raw; }
};

// A table whose System Information structure holds the bytes 0x00 to 0x0F.
QByteArray tableWithUuid() {
    QByteArray system;
    // The header gives type 1 and a length of 0x1B, 27 bytes: 4 of header, 4 of string numbers, 16
    // of UUID and 3 trailing. The explicit size is needed because the literal contains a zero
    // byte, at which a plain append would stop.
    system.append("\x01\x1B\x00\x01", 4);
    system.append(QByteArray(4, '\0'));
    for (int i = 0; i < 16; ++i)
        system.append(char(i));
    system.append(QByteArray(3, '\0'));
    // Two zero bytes end a structure that has no strings; they are not counted in its length of
    // 27.
    system.append(QByteArray(2, '\0'));
    return SysfsFirmwareTable::withHeader(system);
}
// The first three UUID fields are stored little-endian, so bytes 00 01 02 03 read as 03020100, 04
// 05 as 0504 and 06 07 as 0706. The last eight bytes keep their order.
const QString uuidText = u"03020100-0504-0706-0809-0A0B0C0D0E0F"_s;

// Works out the serial independently of the service: SHA-256 gives 64 hex digits, the first 48 are
// kept, and with the four characters of the prefix the serial is 52 long.
QString expectedSerial(const QString &hashed) {
    return u"win-"_s +
           QString::fromLatin1(
               QCryptographicHash::hash(hashed.toUtf8(), QCryptographicHash::Sha256).toHex().left(48));
}

// Member order matters: store refers to backend and api to store, so each must be built after, and
// destroyed before, the one it uses.
struct PairingTill {
    InMemorySecretBackend backend;
    SecureStore store{backend};
    FakeService service;
    TavriloApi api{store};
    std::shared_ptr<FakeDevice> device = std::make_shared<FakeDevice>();
    std::shared_ptr<FakeTable> table = std::make_shared<FakeTable>();

    PairingTill() {
        if (!api.setBaseUrl(service.baseUrl())) qFatal("the fake service's address was refused");
        table->raw = tableWithUuid();
    }
    // Each call builds a new service over the same store, api and device, so a second call acts
    // like a restart of the till with its secrets kept.
    PairingService pairing() { return PairingService(api, store, device, WindowsMachine(table)); }
    // Reads the backend directly rather than through SecureStore. An absent key gives nullopt,
    // which keeps "removed" apart from "stored as empty".
    std::optional<QString> stored(const QString &key) {
        const auto found = backend.secrets().values.find(key);
        if (found == backend.secrets().values.end()) return std::nullopt;
        return found->second;
    }
};
} // namespace

// Qt Test runs the private slots as tests and calls a slot once per row when a slot of the same
// name ending in _data exists.
class TestPairingService : public QObject {
    Q_OBJECT
private slots:
    void firstRegistrationBody() {
        PairingTill till;
        // With a session token in the store, the missing Authorization header below shows that
        // registration leaves it out, not that there was none to send.
        awaitTask(till.store.setSessionToken(u"session"_s));
        awaitTask(till.store.setTerminal(u"{\"id\":1}"_s));
        till.service.on("POST", "terminals/register").reply(200, {{"claim_secret", "wait-for-it"}});
        auto pairing = till.pairing();
        // The padding checks the clean-up: the name is trimmed, and the code " ab-12c \n" is
        // trimmed and put in upper case to become "AB-12C".
        QCOMPARE(awaitTask(pairing.registerTill(u"  Front Till "_s, u" ab-12c \n"_s)),
                 Registration::awaitingApproval);

        const ReceivedRequest &sent = till.service.last();
        COMPARE_JSON(sent.json, (ordered_json{{"pairing_code", "AB-12C"},
                                              {"device_serial",
                                               expectedSerial(uuidText + u"|machine-7"_s).toStdString()},
                                              {"name", "Front Till"},
                                              {"platform", "windows"},
                                              {"device_serial_source", "windows_machine"},
                                              {"device_label", "Front desk"}}));
        QVERIFY(!sent.hasHeader("Authorization"));
        QVERIFY(!sent.hasHeader("X-Terminal-Token"));
        QCOMPARE(till.stored(u"tavrilo.terminal.claim_secret"_s), u"wait-for-it"_s);
        // The record stored before the call must be gone, since a till waiting for approval has no
        // confirmed terminal.
        QVERIFY(!till.stored(u"tavrilo.terminal.info"_s));
        QVERIFY(!awaitTask(pairing.isPaired()));
    }

    void reRegistrationSendsTheStoredTokenAndNoHeaders() {
        PairingTill till;
        awaitTask(till.store.setSessionToken(u"session"_s));
        awaitTask(till.store.setDeviceToken(u"old-device"_s));
        till.service.on("POST", "terminals/register")
            .reply(200, {{"device_token", "new-device"},
                         {"claim_secret", "ignored"},
                         {"terminal", {{"id", 5}, {"branch", "Harbour"}}}});
        // Pairing must remove this older secret and also pass over the one in the answer: when a
        // device token arrives, no claim is left to make.
        awaitTask(till.store.setClaimSecret(u"earlier"_s));
        auto pairing = till.pairing();
        QCOMPARE(awaitTask(pairing.registerTill(u"Till"_s, u"x"_s)), Registration::paired);

        const ReceivedRequest &sent = till.service.last();
        QCOMPARE(sent.json.value("device_token", ""), "old-device");
        // ordered_json keeps insertion order, so the last key shows that the token is appended
        // after the fields of a first registration.
        QCOMPARE(QString::fromStdString(std::prev(sent.json.end()).key()), u"device_token"_s);
        QVERIFY(!sent.hasHeader("Authorization"));
        QVERIFY(!sent.hasHeader("X-Terminal-Token"));
        QCOMPARE(till.stored(u"tavrilo.terminal.device_token"_s), u"new-device"_s);
        QVERIFY(!till.stored(u"tavrilo.terminal.claim_secret"_s));
        // The normalised record, defaults filled in.
        QCOMPARE(till.stored(u"tavrilo.terminal.info"_s),
                 QString::fromStdString(
                     TerminalInfo::fromJson({{"id", 5}, {"branch", "Harbour"}}).toJson().dump()));
        QVERIFY(awaitTask(pairing.isPaired()));
    }

    // The old token stays stored, so only the answer can tell that this registration waits.
    void reRegistrationThatNeedsApprovalWaits() {
        PairingTill till;
        awaitTask(till.store.setDeviceToken(u"old-device"_s));
        till.service.on("POST", "terminals/register").reply(200, {{"claim_secret", "wait-for-it"}});
        auto pairing = till.pairing();
        QCOMPARE(awaitTask(pairing.registerTill(u"Till"_s, u"x"_s)), Registration::awaitingApproval);
        QCOMPARE(till.service.last().json.value("device_token", ""), "old-device");
        QCOMPARE(till.stored(u"tavrilo.terminal.claim_secret"_s), u"wait-for-it"_s);
    }

    void answerWithoutTokenOrSecret_data() {
        QTest::addColumn<QByteArray>("answer");
        QTest::newRow("empty") << QByteArray("{}");
        // An explicit null must count the same as a missing key.
        QTest::newRow("null values") << QByteArray(R"({"device_token":null,"claim_secret":null})");
    }
    void answerWithoutTokenOrSecret() {
        QFETCH(QByteArray, answer);
        PairingTill till;
        awaitTask(till.store.setTerminal(u"{\"id\":1}"_s));
        till.service.on("POST", "terminals/register").replyRaw(200, answer, "application/json");
        auto pairing = till.pairing();
        const std::optional<ApiFailure> failure = apiFailureOf(pairing.registerTill(u"Till"_s, u"C"_s));
        QVERIFY(failure);
        QCOMPARE(failure->kind, ApiFailureKind::server);
        QCOMPARE(failure->message, u"The server did not hand back a claim secret. Try registering again."_s);
        QVERIFY(failure->fieldErrors.isEmpty());
        // An answer with nothing usable fails before the old terminal record is touched, unlike
        // one that carries a claim secret.
        QCOMPARE(till.stored(u"tavrilo.terminal.info"_s), u"{\"id\":1}"_s);
    }

    // A malformed terminal does not cost the till its token: registration still completes, the
    // token is stored, and the earlier record is removed rather than left to describe the wrong
    // terminal.
    void terminalThatIsNotAnObjectLeavesTheTokenStored() {
        PairingTill till;
        awaitTask(till.store.setTerminal(u"{\"id\":1}"_s));
        till.service.on("POST", "terminals/register")
            .reply(200, {{"device_token", "t"}, {"terminal", "five"}});
        auto pairing = till.pairing();
        awaitTask(pairing.registerTill(u"Till"_s, u"C"_s));
        QCOMPARE(till.stored(u"tavrilo.terminal.device_token"_s), u"t"_s);
        QVERIFY(!till.stored(u"tavrilo.terminal.info"_s));
    }

    void refusalChangesNothing_data() {
        QTest::addColumn<bool>("reachable");
        QTest::newRow("refused") << true;
        QTest::newRow("unreachable") << false;
    }
    void refusalChangesNothing() {
        QFETCH(bool, reachable);
        PairingTill till;
        awaitTask(till.store.setTerminal(u"{\"id\":1}"_s));
        awaitTask(till.store.setDeviceToken(u"old-device"_s));
        // A 422 must surface as a refusal with the server's own message, while a dropped
        // connection must surface as offline. Both leave the stored token and terminal as they
        // were.
        if (reachable)
            till.service.on("POST", "terminals/register").reply(422, {{"message", "That code has expired."}});
        else
            till.service.on("POST", "terminals/register").drop();
        auto pairing = till.pairing();
        const std::optional<ApiFailure> failure = apiFailureOf(pairing.registerTill(u"Till"_s, u"C"_s));
        QVERIFY(failure);
        if (reachable) QCOMPARE(failure->message, u"That code has expired."_s);
        QCOMPARE(failure->kind, reachable ? ApiFailureKind::refused : ApiFailureKind::offline);
        QVERIFY(!till.stored(u"tavrilo.terminal.claim_secret"_s));
        QCOMPARE(till.stored(u"tavrilo.terminal.device_token"_s), u"old-device"_s);
        QCOMPARE(till.stored(u"tavrilo.terminal.info"_s), u"{\"id\":1}"_s);
        QVERIFY(till.stored(u"tavrilo.terminal.serial"_s)); // derived before asking, kept
    }

    void claim() {
        PairingTill till;
        auto pairing = till.pairing();
        // Without a claim secret there is nothing to ask, so the call returns no token and sends
        // no request.
        QVERIFY(!awaitTask(pairing.claim()));
        QCOMPARE(till.service.requests().size(), 0);

        awaitTask(till.store.setClaimSecret(u"secret"_s));
        awaitTask(till.store.setSessionToken(u"session"_s));
        // An empty object means approval is still pending: no token comes back, and the secret
        // must stay so that the claim can be repeated.
        till.service.on("POST", "terminals/claim").reply(200, ordered_json::object());
        QVERIFY(!awaitTask(pairing.claim()));
        QCOMPARE(till.stored(u"tavrilo.terminal.claim_secret"_s), u"secret"_s);
        const ReceivedRequest &first = till.service.last();
        // The claim has already derived and stored the serial, so asking now gives the same value
        // that was sent.
        const QString serial = awaitTask(pairing.serial()).value;
        COMPARE_JSON(first.json,
                     (ordered_json{{"device_serial", serial.toStdString()}, {"claim_secret", "secret"}}));
        QVERIFY(!first.hasHeader("Authorization"));

        till.service.on("POST", "terminals/claim")
            .reply(200, {{"device_token", "dt"}, {"terminal", {{"id", 9}}}});
        QCOMPARE(awaitTask(pairing.claim()), u"dt"_s);
        QCOMPARE(till.stored(u"tavrilo.terminal.device_token"_s), u"dt"_s);
        QVERIFY(!till.stored(u"tavrilo.terminal.claim_secret"_s));
        QVERIFY(till.stored(u"tavrilo.terminal.info"_s)->contains(u"\"id\":9"_s));
    }

    void serialForms_data() {
        QTest::addColumn<bool>("withUuid");
        QTest::addColumn<QString>("machineId");
        QTest::addColumn<QString>("hashed"); // empty: random
        // The identifier is trimmed before it is joined to the UUID with a bar. In the next row it
        // trims to nothing, so the bar is left out too.
        QTest::newRow("both, one bar") << true << u" machine-7 \n"_s << uuidText + u"|machine-7"_s;
        QTest::newRow("uuid alone") << true << u"   "_s << uuidText;
        QTest::newRow("identifier alone") << false << u"machine-7"_s << u"machine-7"_s;
        QTest::newRow("neither") << false << QString() << QString();
    }
    void serialForms() {
        QFETCH(bool, withUuid);
        QFETCH(QString, machineId);
        QFETCH(QString, hashed);
        PairingTill till;
        if (!withUuid) till.table->raw.reset();
        till.device->id = machineId;
        auto pairing = till.pairing();
        const DeviceSerial serial = awaitTask(pairing.serial());
        if (hashed.isEmpty()) {
            QVERIFY2(QRegularExpression(u"^dev-(0|[1-9][0-9]{0,9})$"_s).match(serial.value).hasMatch(),
                     qPrintable(serial.value));
            // The pattern alone would admit 9999999999, so the number after "dev-" is also held to
            // the largest 32-bit value.
            QVERIFY(serial.value.mid(4).toULongLong() <= 4294967295ull);
            QCOMPARE(serial.source, SerialSource::random);
        } else {
            QCOMPARE(serial.value, expectedSerial(hashed));
            QCOMPARE(serial.value.size(), 52);
            QCOMPARE(serial.source, SerialSource::windowsMachine);
        }
        QCOMPARE(till.stored(u"tavrilo.terminal.serial"_s), serial.value);
        QCOMPARE(till.stored(u"tavrilo.terminal.serial_source"_s), wireWord(serial.source));

        // Derived once: another machine's details do not change it.
        till.table->raw = tableWithUuid();
        till.device->id = u"another"_s;
        QCOMPARE(awaitTask(pairing.serial()), serial);
        // A new service has nothing in memory, so an equal serial here must have come from the
        // store. This matters most for the random form, which could not be derived again.
        QCOMPARE(awaitTask(till.pairing().serial()), serial);
    }

    void failingDeviceInformationStillGivesASerialAndLabel() {
        PairingTill till;
        till.device->fails = true;
        // With the table left in place, the UUID alone could still yield a hashed serial, and the
        // random fallback would not be reached.
        till.table->raw.reset();
        auto pairing = till.pairing();
        QCOMPARE(awaitTask(pairing.serial()).source, SerialSource::random);
        QCOMPARE(awaitTask(pairing.deviceLabel()), u"Linux PC"_s);
    }

    void storedSourceWord_data() {
        QTest::addColumn<QString>("word"); // empty: none stored
        QTest::addColumn<SerialSource>("source");
        QTest::newRow("android") << u"android_id"_s << SerialSource::androidId;
        QTest::newRow("sunmi") << u"sunmi_sn"_s << SerialSource::sunmiSn;
        QTest::newRow("random") << u"random"_s << SerialSource::random;
        // A stored serial with an unknown source word, or with none, is reported as windowsMachine
        // instead of failing.
        QTest::newRow("unknown") << u"ios"_s << SerialSource::windowsMachine;
        QTest::newRow("none") << QString() << SerialSource::windowsMachine;
    }
    void storedSourceWord() {
        QFETCH(QString, word);
        QFETCH(SerialSource, source);
        PairingTill till;
        // This value fits neither derived form, so getting it back unchanged shows that a stored
        // serial is used as it is.
        awaitTask(till.store.setSerial(u"kept-1"_s));
        if (!word.isEmpty()) awaitTask(till.store.setSerialSource(word));
        auto pairing = till.pairing();
        QCOMPARE(awaitTask(pairing.serial()), (DeviceSerial{u"kept-1"_s, source}));
    }

    void deviceLabel_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("label");
        QTest::newRow("trimmed") << u"  Kitchen PC \t"_s << u"Kitchen PC"_s;
        // The name is trimmed before the test for emptiness, so a blank name gets the same
        // fallback as a missing one.
        QTest::newRow("only spaces") << u"   "_s << u"Linux PC"_s;
        QTest::newRow("empty") << QString() << u"Linux PC"_s;
    }
    void deviceLabel() {
        QFETCH(QString, name);
        QFETCH(QString, label);
        PairingTill till;
        till.device->name = name;
        auto pairing = till.pairing();
        QCOMPARE(awaitTask(pairing.deviceLabel()), label);
    }
};

// Runs the tests under a QCoreApplication, which gives an event loop without needing a display.
// The moc output is included below because the Q_OBJECT class is defined in a source file rather
// than a header.
QTEST_GUILESS_MAIN(TestPairingService)
#include "tst_pairing_service.moc"
