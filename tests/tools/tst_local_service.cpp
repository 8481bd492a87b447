/*
 * Drives a local service, started in the test's own process on a loopback port, over real HTTP and
 * checks its statuses, JSON bodies, printed bytes and state files. Client sends plain requests
 * with whatever tokens a test gives it, while Till runs the till's own API client and secret store
 * against the same service. Requests build on each other: a terminal is paired first, its token is
 * needed to sign in, the session is needed for shop calls, and a sale that names drawer "d-1"
 * needs that drawer opened. The service reads its time from the test object's clock value, so
 * moving that value moves a running service's time. Tests of restarts start a second service on
 * the state file the first one left.
 */
#include "core/bounded_json.h"
#include "core/secure_store.h"
#include "core/tavrilo_api.h"
#include "data/models/category.h"
#include "data/models/product.h"
#include "data/models/tax.h"
#include "domain/bundle_answer.h"
#include "domain/menu.h"
#include "domain/menu_bundle.h"
#include "features/auth/discount_approval.h"
#include "features/cart/sale_option.h"
#include "features/expenses/spend.h"
#include "features/menu_browser/half_partners.h"
#include "features/menu_browser/variant_axes.h"
#include "features/printing/print_service.h"
#include "features/printing/shift_slip_renderer.h"
#include "local_service/local_service.h"
#include "support/await_task.h"
#include "support/in_memory_secret_backend.h"
#include "support/json_of.h"
#include "support/local_service_process.h"
#include "support/manual_clock.h"
#include "support/metatypes.h"
#include "support/recording_transport.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QFloat16> // Json as a test-data type makes QMetaType look at its comparisons with qfloat16
#include <QImage>
#include <QLocale>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <ctime>
#include <memory>
#include <set>

using local_service::Json;
using local_service::LocalService;
using namespace Qt::StringLiterals;

namespace {

// Comes from a macro set by the build, so the demo data file and the demo README are found in the
// source tree whatever directory the test program is run from.
const QString sourceDir = QStringLiteral(TAVRILO_LOCAL_SERVICE_SOURCE_DIR);
// Compared word for word in two places: against the raw HTTP answer, and against the failure the
// till's own client makes of it. A change of wording in the service has to be made here as well.
const QString unpairedMessage =
    QStringLiteral("This device is not paired with a branch. Pair it again from Admin > Terminals.");
const QString cashierEmail = QStringLiteral("cashier@demo.tavrilo.test");
// Shared by all Client objects of a test. Client::send raises it for an HTTP answer without a Date
// header, init() sets it back to zero and cleanup() requires zero, so each test that uses Client
// also checks the header without a line of its own.
int answersWithoutDate = 0;

// The outcome of one request. A positive status is an HTTP answer, 0 is a connection that ended
// without one (error then says how), and -1 is the wait in Client::send running out. Tests that
// expect a dropped connection compare with 0, so a mere timeout does not pass for one.
struct Reply {
    int status = 0; // 0: no HTTP answer came
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    Json body;
    // Gives a null string when the body is not an object or has no text under "message". A
    // comparison with the expected wording then fails with both values shown, where a JSON type
    // exception would only end the test.
    QString message() const {
        return body.is_object() && body.contains("message") && body["message"].is_string()
                   ? QString::fromStdString(body["message"].get<std::string>())
                   : QString();
    }
};

// Turns anything but a JSON string, a missing value read as null included, into a null QString.
// Callers can therefore chain it on answers that may be refusals and test the result with
// isEmpty().
QString str(const Json &value) {
    return value.is_string() ? QString::fromStdString(value.get<std::string>()) : QString();
}

// A till's side of the wire, reduced to what these tests need: JSON in, status and JSON out.
class Client {
public:
    // The base has to end in "/", as the service's "/api/v1/" does: QUrl::resolved replaces
    // whatever follows the last slash, so "health" becomes "/api/v1/health". Without that slash
    // the last part of the base would be lost.
    explicit Client(QUrl base) : m_base(std::move(base)) {}

    // Both tokens are sent with each request while they are not empty, and the header is left out
    // when they are. Tests assign them directly to act as an unpaired till, as a signed-out
    // cashier, or as the same till after the service restarted. Neither is filled in by a request;
    // the caller stores what the answer gave.
    QString deviceToken;
    QString sessionToken;

    Reply get(const QString &path) { return send("GET", path, {}); }
    // The default body is an empty object, not an empty byte array, so a call such as signing out
    // still sends "{}". A test that wants no body at all, or one that is not valid for the path,
    // uses send() directly.
    Reply post(const QString &path, const Json &body = Json::object()) {
        return send("POST", path, QByteArray::fromStdString(body.dump()));
    }
    // Sends one request and blocks until its answer is complete. The reply object is destroyed on
    // return, so all that a test may need later, the Date header included, is copied out of it
    // first.
    Reply send(const QByteArray &method, const QString &path, const QByteArray &body) {
        // A path with a leading "/" leaves the till's root, as the operator's do.
        QNetworkRequest request(m_base.resolved(QUrl(path)));
        request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
        request.setRawHeader("Accept", "application/json");
        if (!deviceToken.isEmpty()) request.setRawHeader("X-Terminal-Token", deviceToken.toUtf8());
        if (!sessionToken.isEmpty()) request.setRawHeader("Authorization", "Bearer " + sessionToken.toUtf8());
        // GET goes through its own call, which takes no body; the argument is ignored for it.
        // Other methods go out under the name given, which lets a test send a POST with empty or
        // malformed bytes.
        std::unique_ptr<QNetworkReply> reply(
            method == "GET" ? m_network.get(request) : m_network.sendCustomRequest(request, method, body));
        // A reply that is already finished will not signal again, and waiting for it would use up
        // the whole timeout. The wait itself runs an event loop, which the network access manager
        // needs to make progress.
        if (!reply->isFinished()) {
            QSignalSpy finished(reply.get(), &QNetworkReply::finished);
            if (!finished.wait(patient(20000))) return {-1, QNetworkReply::TimeoutError, {}};
        }
        Reply out;
        // With no HTTP answer the attribute is an invalid variant and converts to 0, which is how
        // a dropped connection gets the status 0.
        out.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        out.error = reply->error();
        out.body = bounded_json::parse(reply->readAll());
        // A connection without an HTTP answer has no headers to judge, so it is not counted.
        // Without the status check, the tests that make the service drop connections would fail in
        // cleanup().
        if (out.status != 0 && !reply->hasRawHeader("Date")) ++answersWithoutDate;
        // Overwritten by each answer, with an empty value when the header is missing, so
        // lastDate() speaks only of the latest completed request.
        m_lastDate = reply->rawHeader("Date");
        return out;
    }
    QByteArray lastDate() const { return m_lastDate; }

private:
    QUrl m_base;
    QNetworkAccessManager m_network;
    QByteArray m_lastDate;
};

// A registration body that is complete and valid apart from what the caller passes in. The serial
// is what tells tills apart: the same serial pairs the same terminal again, another serial makes
// another till. Tests of refusals take this body and spoil one field of it.
Json registration(const QString &code, const QString &serial = QStringLiteral("win-test-serial")) {
    return {{"pairing_code", code.toStdString()},
            {"device_serial", serial.toStdString()},
            {"name", "Front till"},
            {"platform", "windows"},
            {"device_serial_source", "windows_machine"},
            {"device_label", "Test PC"}};
}

// The till's own client and secure store, pointed at a local service.
struct Till {
    // The order of these members matters. Each is built from the one above it, the store on the
    // backend and the client on the store, and C++ builds members in the order declared and
    // destroys them in reverse. Moving one would hand out a reference to an object that does not
    // exist yet.
    InMemorySecretBackend backend;
    SecureStore store{backend};
    TavriloApi api{store};
    // Filled by the callbacks set in the constructor. The optional stays empty until the client
    // reports a server time, and sessionRefused, once true, is not set back, so it tells whether
    // any call since the till was made had its session refused.
    std::optional<UtcTime> serverTime;
    bool sessionRefused = false;

    // Both callbacks capture this object's address, so a Till has to stay where it was built and
    // must not be copied or moved. A refused base address ends the whole program through qFatal,
    // since a constructor has no result a test could check.
    explicit Till(const QUrl &baseUrl) {
        if (!api.setBaseUrl(baseUrl.toString())) qFatal("the till refused the local service's address");
        api.setOnServerTime([this](UtcTime time) { serverTime = time; });
        api.setOnSessionRefused([this] { sessionRefused = true; });
    }
    // Paired and signed in as the cashier, as the pairing and sign-in screens leave it.
    void pairAndSignIn() {
        // Runs in the one order the service accepts: the device token has to be in the store
        // before the PIN is sent, because a sign-in from an unpaired till is refused with 403. A
        // refused step leaves awaitTask as an ApiFailure, so no half-prepared till is handed to
        // the test.
        const Json paired =
            awaitTask(api.post(QStringLiteral("terminals/register"), registration("DEMOAUTO")));
        awaitTask(store.setDeviceToken(str(paired["device_token"])));
        const Json session = awaitTask(api.post(
            QStringLiteral("auth/pin"), Json{{"email", "cashier@demo.tavrilo.test"}, {"pin", "1234"}}));
        awaitTask(store.setSessionToken(str(session["token"])));
    }
};

// Collects every place where the bundle strays from the types the till's catalogue records read.
class Shapes {
public:
    // Problems are gathered rather than asserted one at a time. A check does not stop the walk
    // through the bundle, and the test prints the full list at the end, so a change to the demo
    // data that breaks several records shows them together.
    QStringList problems;

    // A required whole number. A number written with a fraction part, such as 5.0, is a
    // floating-point value to the JSON library and is reported, as are null and a missing key.
    void integer(const Json &o, const char *key, const QString &at) {
        if (!o.contains(key) || !o[key].is_number_integer()) problem(at, key, "an integer");
    }
    // Here null is as good as absent, unlike in optionalText() below. The two differ because the
    // till's records read them differently, so one cannot stand in for the other.
    void optionalInteger(const Json &o, const char *key, const QString &at) {
        if (o.contains(key) && !o[key].is_null() && !o[key].is_number_integer())
            problem(at, key, "an integer");
    }
    // Required, but an empty string passes: the check is of the type and presence, not of the
    // content.
    void text(const Json &o, const char *key, const QString &at) {
        if (!o.contains(key) || !o[key].is_string()) problem(at, key, "text");
    }
    // Optional texts take text or absence only: a null fails the till's whole menu.
    void optionalText(const Json &o, const char *key, const QString &at) {
        if (o.contains(key) && !o[key].is_string()) problem(at, key, "text or absent");
    }
    // Absence passes, null and the numbers 0 and 1 do not.
    void flag(const Json &o, const char *key, const QString &at) {
        if (o.contains(key) && !o[key].is_boolean()) problem(at, key, "true or false");
    }
    // A required amount, whole or with a fraction: 150 and 150.0 both pass, "150" as text does
    // not.
    void money(const Json &o, const char *key, const QString &at) {
        if (!o.contains(key) || !o[key].is_number()) problem(at, key, "a number");
    }
    // A list of whole numbers or nothing at all. Each element that is something else adds its own
    // problem, so a list with two bad ids is reported twice.
    void ids(const Json &o, const char *key, const QString &at) {
        if (!o.contains(key)) return;
        if (!o[key].is_array()) return problem(at, key, "a list");
        for (const Json &id : o[key])
            if (!id.is_number_integer()) problem(at, key, "a list of integers");
    }
    // A list of records: absent is empty; anything but a list of objects fails the till's menu.
    Json objects(const Json &o, const char *key, const QString &at) {
        if (!o.contains(key)) return Json::array();
        if (!o[key].is_array()) {
            problem(at, key, "a list");
            return Json::array();
        }
        // The result holds only the elements that are objects. Callers go on to read keys from
        // each element, which throws on anything but an object, so the bad ones are reported here
        // and then left out.
        Json out = Json::array();
        for (const Json &element : o[key]) {
            if (element.is_object())
                out.push_back(element);
            else
                problem(at, key, "a list of objects");
        }
        return out;
    }
    // Absence is accepted; null is not an object and is reported. The content is left to the
    // caller, which has to look at the type again before it reads from the value.
    void object(const Json &o, const char *key, const QString &at) {
        if (o.contains(key) && !o[key].is_object()) problem(at, key, "an object");
    }
    // For rules that are not about the type of one key, such as references between records. The
    // text is built by the caller whether or not the rule holds.
    void check(bool ok, const QString &what) {
        if (!ok) problems << what;
    }

private:
    // Gives texts of the form: product 12 "name" is not text. The place comes first, so the joined
    // list reads record by record.
    void problem(const QString &at, const char *key, const char *expected) {
        problems
            << QStringLiteral("%1 \"%2\" is not %3").arg(at, QLatin1String(key), QLatin1String(expected));
    }
};

} // namespace

// QtTest runs the private slots one after another and calls a slot once per row when a slot of the
// same name ending in _data supplies rows. init() and cleanup() surround each of those runs, and
// each run starts a service of its own, so no drawer, order number or pairing carries over. The
// private helpers above the slots are not run as tests.
class TestLocalService : public QObject {
    Q_OBJECT

    QDateTime m_now;

    // Starts a service for one test and returns null if it cannot listen, which callers check
    // before use. Port 0 lets the system choose a free port, so parallel runs do not collide. The
    // options are taken by value: the defaults put in here do not reach the caller's copy, which
    // can be passed again to start a second service on the same state file.
    std::unique_ptr<LocalService> start(local_service::Options options = {}) {
        if (options.dataFile.isEmpty()) options.dataFile = sourceDir + QStringLiteral("/demo_data.json");
        // The service asks this function for the time and gets the current m_now, not a copy taken
        // at the start. A test that changes m_now between two requests thereby lets time pass for
        // the running service.
        options.clock = [this] { return m_now; };
        auto service = std::make_unique<LocalService>(std::move(options));
        if (service->listenOnLoopback(0) == 0) return nullptr;
        return service;
    }

    // Returns the token without storing it in the client, which lets a test hold an old and a new
    // token side by side. A refusal carries no token and gives an empty string.
    static QString pair(Client &client, const QString &serial = QStringLiteral("win-test-serial")) {
        Reply reply = client.post(QStringLiteral("terminals/register"), registration("DEMOAUTO", serial));
        return str(reply.body.value("device_token", Json()));
    }

    // The client must already hold a device token, or the service answers 403 and the result is
    // empty. As with pair(), the session token is returned and not stored.
    static QString signIn(Client &client, const QString &email = cashierEmail, const QString &pin = "1234") {
        Reply reply = client.post(QStringLiteral("auth/pin"),
                                  {{"email", email.toStdString()}, {"pin", pin.toStdString()}});
        return str(reply.body.value("token", Json()));
    }

    // A paired till with a cashier signed in.
    static bool ready(Client &client) {
        // The token of the first line is sent as a header by the second, so the two cannot change
        // places. Pairing with the default serial also means that a second client made ready on
        // the same service takes over the same terminal and puts the first one's token out of use.
        client.deviceToken = pair(client);
        client.sessionToken = signIn(client);
        return !client.deviceToken.isEmpty() && !client.sessionToken.isEmpty();
    }

    // The menu bundle a till paired with the demo shop downloads; null when it cannot be had.
    Json demoBundle() {
        // The service lives only as long as this call. The data stays usable afterwards, but
        // picture addresses in it lead to a port that is closed again.
        auto service = start();
        if (!service) return {};
        Client client(service->baseUrl());
        if (!ready(client)) return {};
        return client.get(QStringLiteral("pos/offline-bundle")).body.value("data", Json());
    }

    // Gives the list of messages for one field, or null when the answer has no errors or none for
    // that field. Callers compare with an array or ask is_array(), both of which fail on null.
    static Json errorsOf(Reply &reply, const char *field) {
        if (!reply.body.is_object() || !reply.body.contains("errors")) return Json();
        return reply.body["errors"].value(field, Json());
    }

private slots:
    // Runs before each test and each data row. Expected values further down are written against
    // this moment, a Tuesday at 14:07:09 UTC without milliseconds, so changing it means changing
    // those texts too.
    void init() {
        m_now = QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9), Qt::UTC);
        answersWithoutDate = 0;
    }

    // Runs after each test or row, failed ones included, and fails it when an HTTP answer to a
    // Client had no Date header. Requests made by Till or by a bare network manager are not part
    // of the count.
    void cleanup() { QCOMPARE(answersWithoutDate, 0); }

    void healthAnswersWithTheServiceTimeInTheDateHeader() {
        auto service = start();
        QVERIFY(service);
        // No pairing takes place: the health path answers a till that has no token yet.
        Client client(service->baseUrl());
        Reply reply = client.get(QStringLiteral("health"));
        QCOMPARE(reply.status, 200);
        // The header shows the time of the service's own clock, the one the test supplies. A Date
        // taken from the machine would show today and fail here.
        QCOMPARE(client.lastDate(), QByteArray("Tue, 05 Mar 2024 14:07:09 GMT"));
        // Read with the C locale because day and month names in HTTP dates are English whatever
        // the language of the machine. The format text has to match in full, literal GMT included,
        // for the result to be valid.
        const QDateTime parsed = QLocale::c().toDateTime(QString::fromLatin1(client.lastDate()),
                                                         QStringLiteral("ddd, dd MMM yyyy hh:mm:ss 'GMT'"));
        QVERIFY(parsed.isValid());
    }

    void pairingWithTheDemoCodeGivesADeviceToken() {
        auto service = start();
        QVERIFY(service);
        Client client(service->baseUrl());
        // The till sends the code trimmed and upper-cased; a hand-typed request is taken as kindly.
        Reply reply = client.post(QStringLiteral("terminals/register"), registration(" demoauto "));
        QCOMPARE(reply.status, 200);
        const QString token = str(reply.body["device_token"]);
        // Sixty-four lower-case hexadecimal digits, which is thirty-two bytes written out.
        QVERIFY(QRegularExpression(QStringLiteral("^[0-9a-f]{64}$")).match(token).hasMatch());
        Json terminal = reply.body["terminal"];
        // The names are compared as a list, so their order counts as well as their presence. An
        // added, missing or moved key fails the test.
        QStringList keys;
        for (const auto &[key, value] : terminal.items())
            keys << QString::fromStdString(key);
        QCOMPARE(keys, (QStringList{"id", "name", "branch_id", "branch", "offline_selling", "company_id",
                                    "business_date"}));
        QCOMPARE(str(terminal["name"]), QStringLiteral("Front till"));
        QCOMPARE(str(terminal["branch"]), QStringLiteral("Main Street"));
        QCOMPARE(terminal["offline_selling"], Json(true));
        QVERIFY(QDate::fromString(str(terminal["business_date"]), Qt::ISODate).isValid());

        client.deviceToken = token;
        // The token just issued is sent with this call, and the terminal it leads to must equal
        // the one in the registration answer in all its fields.
        Reply mine = client.get(QStringLiteral("terminals/mine"));
        QCOMPARE(mine.status, 200);
        QCOMPARE(mine.body["terminal"], terminal);
    }

    // Each row takes a complete registration and spoils one field, so the field named in the
    // refusal can only be the one that was changed.
    void registrationIsRefused_data() {
        QTest::addColumn<Json>("body");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("message");
        const QString badCode =
            QStringLiteral("That pairing code is not valid. Check it, or ask the owner for a new one.");
        QTest::newRow("wrong code") << registration("NOPE-0000") << "pairing_code" << badCode;
        // Three spaces count as no name, so blank text is treated like missing text and not stored
        // as given.
        Json noName = registration("DEMOAUTO");
        noName["name"] = "   ";
        QTest::newRow("blank name") << noName << "name"
                                    << "Give this till a name.";
        Json noSerial = registration("DEMOAUTO");
        noSerial.erase("device_serial");
        QTest::newRow("no serial") << noSerial << "device_serial"
                                   << "The device serial is missing.";
        // A code sent as a number gets the message for a code that was not typed, not the one for
        // a wrong code. The type is settled before the code is looked up.
        Json numberCode = registration("DEMOAUTO");
        numberCode["pairing_code"] = 1234;
        QTest::newRow("code of another type") << numberCode << "pairing_code"
                                              << "Type the pairing code from Admin > Terminals.";
    }

    // A refusal of this kind carries its text twice, as the general message and as a list of one
    // under the field at fault. Both are checked, along with the absence of a token, so that a
    // refused registration cannot hand one out by mistake.
    void registrationIsRefused() {
        QFETCH(Json, body);
        QFETCH(QString, field);
        QFETCH(QString, message);
        auto service = start();
        QVERIFY(service);
        Client client(service->baseUrl());
        Reply reply = client.post(QStringLiteral("terminals/register"), body);
        QCOMPARE(reply.status, 422);
        QCOMPARE(reply.message(), message);
        QCOMPARE(errorsOf(reply, field.toLatin1().constData()), Json::array({message.toStdString()}));
        QVERIFY(!reply.body.contains("device_token"));
    }

    // The first body is valid JSON but no object. The second is an object, and well formed: 10,000
    // opening brackets are matched by as many closing ones. It is the depth that has to be turned
    // down, with an ordinary 422 and the same message.
    void aBodyThatIsNotAJsonObjectIsRefused_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("a list") << QByteArray("[1, 2]");
        QTest::newRow("an object nested 10,000 deep")
            << QByteArray(R"({"pairing_code": "DEMOAUTO", "name": )") + QByteArray(10'000, '[') +
                   QByteArray(10'000, ']') + '}';
    }
    // The bytes go out through send(), because post() would have to build them as a Json value
    // first.
    void aBodyThatIsNotAJsonObjectIsRefused() {
        QFETCH(QByteArray, body);
        auto service = start();
        QVERIFY(service);
        Client client(service->baseUrl());
        Reply reply = client.send("POST", QStringLiteral("terminals/register"), body);
        QCOMPARE(reply.status, 422);
        QCOMPARE(reply.message(), QStringLiteral("The request body must be a JSON object."));
    }

    // The two ways the service recognises a till it knows: by its serial alone, or by the token it
    // still holds when the serial has changed.
    void pairingAgainKeepsTheTerminalAndReplacesItsToken_data() {
        QTest::addColumn<bool>("sendsOldToken");
        QTest::addColumn<QString>("secondSerial");
        QTest::newRow("same serial") << false << "win-test-serial";
        QTest::newRow("old token, new serial") << true << "win-other-serial";
    }

    // Pairs twice and expects one terminal with a new token, then pairs with a third serial and no
    // old token, which must give another terminal. That last step shows that the id is kept
    // because the till was recognised and not because there is one terminal for all.
    void pairingAgainKeepsTheTerminalAndReplacesItsToken() {
        QFETCH(bool, sendsOldToken);
        QFETCH(QString, secondSerial);
        auto service = start();
        QVERIFY(service);
        Client client(service->baseUrl());
        Reply first = client.post(QStringLiteral("terminals/register"), registration("DEMOAUTO"));
        const QString oldToken = str(first.body["device_token"]);
        Json again = registration("DEMOAUTO", secondSerial);
        if (sendsOldToken) again["device_token"] = oldToken.toStdString();
        Reply second = client.post(QStringLiteral("terminals/register"), again);
        QCOMPARE(second.status, 200);
        QCOMPARE(second.body["terminal"]["id"], first.body["terminal"]["id"]);
        QVERIFY(str(second.body["device_token"]) != oldToken);

        // The replaced token stops working at once, with the 403 of an unpaired till, and the new
        // one takes its place. A till that missed the second answer would have to pair again.
        client.deviceToken = oldToken;
        QCOMPARE(client.get(QStringLiteral("terminals/mine")).status, 403);
        client.deviceToken = str(second.body["device_token"]);
        QCOMPARE(client.get(QStringLiteral("terminals/mine")).status, 200);

        Client otherTill(service->baseUrl());
        Reply other = otherTill.post(QStringLiteral("terminals/register"), registration("DEMOAUTO", "win-3"));
        QVERIFY(other.body["terminal"]["id"] != first.body["terminal"]["id"]);
    }

    // A delay of 0 switches approval by time off; it does not mean approval at once. That is why
    // the first row has to be approved by the operator.
    void aWaitingRegistrationIsClaimedOnceApproved_data() {
        QTest::addColumn<int>("approveAfterMs");
        QTest::addColumn<bool>("byOperator");
        QTest::newRow("by the operator") << 0 << true;
        QTest::newRow("after the delay") << 10000 << false;
    }

    // A registration with the waiting code gets a secret in place of a token, and the till polls
    // with that secret until a token comes. The test claims before approval, at the edge of
    // approval, after it, and once more when the token has been handed over.
    void aWaitingRegistrationIsClaimedOnceApproved() {
        QFETCH(int, approveAfterMs);
        QFETCH(bool, byOperator);
        local_service::Options options;
        options.approveAfter = std::chrono::milliseconds(approveAfterMs);
        auto service = start(options);
        QVERIFY(service);
        Client client(service->baseUrl());
        Reply registered = client.post(QStringLiteral("terminals/register"), registration("DEMOWAIT"));
        QCOMPARE(registered.status, 200);
        QVERIFY(!registered.body.contains("device_token"));
        const QString secret = str(registered.body["claim_secret"]);
        QVERIFY(!secret.isEmpty());
        // The claim names both the device and the secret it was given, and the same body is sent
        // each time. What changes between the answers is the state of the registration, not the
        // request.
        const Json claim{{"device_serial", "win-test-serial"}, {"claim_secret", secret.toStdString()}};

        // A claim that comes too early is no error: it answers 200 without a token, which tells
        // the till to ask again. A refusal here would end its polling.
        Reply early = client.post(QStringLiteral("terminals/claim"), claim);
        QCOMPARE(early.status, 200);
        QVERIFY(!early.body.contains("device_token"));

        if (byOperator) {
            m_now = m_now.addDays(1); // time alone never approves without a delay
            QCOMPARE(client.post(QStringLiteral("terminals/claim"), claim).body.contains("device_token"),
                     false);
            // The leading slash takes the path outside the till's root, and no tokens are needed
            // there. The answer counts the registrations it approved, here the one.
            Reply approved = client.send("POST", QStringLiteral("/operator/terminals/approve"), {});
            QCOMPARE(approved.status, 200);
            QCOMPARE(approved.body["approved"], Json(1));
        } else {
            // With a delay of 10,000 ms the clock stands at 9,999 ms after the registration, and
            // the claim still waits. One more millisecond makes it 10,000 and the claim succeeds,
            // so the limit itself counts as passed.
            m_now = m_now.addMSecs(approveAfterMs - 1);
            QCOMPARE(client.post(QStringLiteral("terminals/claim"), claim).body.contains("device_token"),
                     false);
            m_now = m_now.addMSecs(1);
        }
        Reply claimed = client.post(QStringLiteral("terminals/claim"), claim);
        QCOMPARE(claimed.status, 200);
        QVERIFY(!str(claimed.body["device_token"]).isEmpty());
        QCOMPARE(str(claimed.body["terminal"]["name"]), QStringLiteral("Front till"));

        // A claim secret gives one token only; the till stops polling on the refusal.
        Reply again = client.post(QStringLiteral("terminals/claim"), claim);
        QCOMPARE(again.status, 422);
        QCOMPARE(again.message(),
                 QStringLiteral("This till's registration is no longer known. Register it again."));
    }

    void aClaimWithAnotherSecretOrSerialIsRefused() {
        auto service = start();
        QVERIFY(service);
        Client client(service->baseUrl());
        const QString secret = str(
            client.post(QStringLiteral("terminals/register"), registration("DEMOWAIT")).body["claim_secret"]);
        // Approving first matters. While a registration waits, a claim answers without a token in
        // any case; once it is approved, the refusals below can only come from the wrong secret or
        // serial.
        service->approveWaiting();
        Reply wrongSecret = client.post(QStringLiteral("terminals/claim"),
                                        {{"device_serial", "win-test-serial"}, {"claim_secret", "0000"}});
        QCOMPARE(wrongSecret.status, 422);
        Reply wrongSerial = client.post(QStringLiteral("terminals/claim"),
                                        {{"device_serial", "win-x"}, {"claim_secret", secret.toStdString()}});
        QCOMPARE(wrongSerial.status, 422);
        // The error stands under the secret even though the serial was at fault, so the answer
        // does not say which of the two failed to match.
        QVERIFY(!errorsOf(wrongSerial, "claim_secret").is_null());
    }

    // Each path gives two rows, one with no token header and one with a token the service never
    // issued. Both have to end in the same answer.
    void callsWithoutAKnownTerminalTokenAreUnpaired_data() {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("token");
        const QList<QPair<QByteArray, QString>> calls{
            {"GET", "terminals/mine"},     {"POST", "auth/login"},
            {"POST", "auth/pin"},          {"GET", "auth/me"},
            {"POST", "auth/logout"},       {"POST", "approvals"},
            {"GET", "pos/offline-bundle"}, {"POST", "shifts/open"},
            {"POST", "shifts/close"},      {"GET", "shifts/current"},
            {"GET", "printers"},           {"GET", "shifts/1/print"}};
        for (const auto &[method, path] : calls) {
            QTest::addRow("%s without a token", qPrintable(path)) << method << path << QString();
            QTest::addRow("%s with an unknown token", qPrintable(path))
                << method << path << QStringLiteral("f00d");
        }
    }

    // The 403 has to come before anything else is looked at. The bodies are empty objects that
    // would fail their own checks, and no drawer 1 exists to print, yet the missing pairing is
    // what is reported.
    void callsWithoutAKnownTerminalTokenAreUnpaired() {
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        QFETCH(QString, token);
        auto service = start();
        QVERIFY(service);
        Client client(service->baseUrl());
        QVERIFY(ready(client)); // a real session: only the terminal token is missing
        client.deviceToken = token;
        Reply reply = client.send(method, path, method == "GET" ? QByteArray() : QByteArray("{}"));
        QCOMPARE(reply.status, 403);
        // This field is what sets the answer apart as a lost pairing and not some other refusal.
        QCOMPARE(reply.body["terminal_status"], Json("unpaired"));
        QCOMPARE(reply.message(), unpairedMessage);
    }

    // The rows cover both sign-in paths and end in the same account. E-mail addresses are compared
    // without regard to case or surrounding spaces, and the password path takes the PIN as well.
    void signInGivesASession_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<Json>("body");
        QTest::newRow("password") << "auth/login"
                                  << Json{{"email", "cashier@demo.tavrilo.test"},
                                          {"password", "Cashier-demo-2024"}};
        QTest::newRow("PIN") << "auth/pin" << Json{{"email", "cashier@demo.tavrilo.test"}, {"pin", "1234"}};
        // A fresh till knows no PIN e-mail yet: its "PIN or password" field goes up as the password.
        QTest::newRow("PIN typed as the password")
            << "auth/login" << Json{{"email", "cashier@demo.tavrilo.test"}, {"password", "1234"}};
        QTest::newRow("e-mail in another case, with spaces")
            << "auth/pin" << Json{{"email", "  Cashier@Demo.Tavrilo.test "}, {"pin", "1234"}};
    }

    // Follows one session from its start to its end: signing in, reading the account back, signing
    // out, and finding the token no longer accepted.
    void signInGivesASession() {
        QFETCH(QString, path);
        QFETCH(Json, body);
        auto service = start();
        QVERIFY(service);
        Client client(service->baseUrl());
        client.deviceToken = pair(client);
        Reply reply = client.post(path, body);
        QCOMPARE(reply.status, 200);
        Json user = reply.body["user"];
        QCOMPARE(str(user["name"]), QStringLiteral("Cara Cashier"));
        QCOMPARE(str(user["role"]), QStringLiteral("cashier"));
        QCOMPARE(str(user["role_label"]), QStringLiteral("Cashier"));
        QCOMPARE(str(user["email"]), cashierEmail);
        QCOMPARE(user["branch_id"], Json(1));
        QCOMPARE(str(user["branch"]["name"]), QStringLiteral("Main Street"));
        QCOMPARE(user["may_override_price"], Json(false));
        QCOMPARE(user["has_pin"], Json(true));

        client.sessionToken = str(reply.body["token"]);
        Reply me = client.get(QStringLiteral("auth/me"));
        QCOMPARE(me.status, 200);
        // The account read back with the session equals the one in the sign-in answer field for
        // field, so a till may use either.
        QCOMPARE(me.body["user"], user);

        QCOMPARE(client.post(QStringLiteral("auth/logout")).status, 200);
        Reply after = client.get(QStringLiteral("auth/me"));
        // The till is still paired, so the answer is 401 and not 403. The first asks for a new
        // sign-in, the second for a new pairing.
        QCOMPARE(after.status, 401);
        QCOMPARE(after.message(), QStringLiteral("Your session has ended. Sign in again."));
    }

    // A wrong password and an unknown address share one message and one field, so the answer does
    // not tell which addresses have an account. Wrong PINs are reported under "pin" with a message
    // of their own.
    void signInIsRefused_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<Json>("body");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("message");
        const QString badPassword = QStringLiteral("That e-mail and password do not match a staff account.");
        const QString badPin = QStringLiteral("That e-mail and PIN do not match a staff account.");
        QTest::newRow("wrong password")
            << "auth/login" << Json{{"email", cashierEmail.toStdString()}, {"password", "x"}} << "email"
            << badPassword;
        // Spaces around an e-mail address are dropped, but a password is taken exactly as typed,
        // so the correct one with a space behind it is wrong.
        QTest::newRow("password with a space added")
            << "auth/login" << Json{{"email", cashierEmail.toStdString()}, {"password", "Cashier-demo-2024 "}}
            << "email" << badPassword;
        QTest::newRow("unknown e-mail")
            << "auth/login" << Json{{"email", "nobody@demo.tavrilo.test"}, {"password", "Cashier-demo-2024"}}
            << "email" << badPassword;
        QTest::newRow("no password") << "auth/login" << Json{{"email", cashierEmail.toStdString()}}
                                     << "password"
                                     << "Type your password.";
        QTest::newRow("wrong PIN") << "auth/pin"
                                   << Json{{"email", cashierEmail.toStdString()}, {"pin", "9999"}} << "pin"
                                   << badPin;
        // The PIN in this row belongs to the manager. It is a valid PIN in the shop, but it has to
        // match the account named in the request.
        QTest::newRow("another person's PIN")
            << "auth/pin" << Json{{"email", cashierEmail.toStdString()}, {"pin", "2468"}} << "pin" << badPin;
        QTest::newRow("account without a PIN")
            << "auth/pin" << Json{{"email", "waiter@demo.tavrilo.test"}, {"pin", "1234"}} << "pin"
            << "There is no PIN for this account. Sign in with the password.";
        QTest::newRow("no e-mail") << "auth/pin" << Json{{"pin", "1234"}} << "email"
                                   << "Type your e-mail address.";
    }

    // The till is paired first, otherwise each row would end in the 403 of an unpaired till. The
    // absence of a session token is checked along with the messages.
    void signInIsRefused() {
        QFETCH(QString, path);
        QFETCH(Json, body);
        QFETCH(QString, field);
        QFETCH(QString, message);
        auto service = start();
        QVERIFY(service);
        Client client(service->baseUrl());
        client.deviceToken = pair(client);
        Reply reply = client.post(path, body);
        QCOMPARE(reply.status, 422);
        QCOMPARE(reply.message(), message);
        QCOMPARE(errorsOf(reply, field.toLatin1().constData()), Json::array({message.toStdString()}));
        QVERIFY(!reply.body.contains("token"));
    }

    // Four states of the session header that must look alike to the caller: absent, never issued,
    // ended, and issued to a different terminal.
    void callsThatNeedASessionRefuseAnyOther_data() {
        QTest::addColumn<QString>("whose");
        QTest::newRow("none") << "none";
        QTest::newRow("unknown") << "unknown";
        QTest::newRow("signed out") << "signed out";
        QTest::newRow("another till's") << "another till";
    }

    void callsThatNeedASessionRefuseAnyOther() {
        QFETCH(QString, whose);
        auto service = start();
        QVERIFY(service);
        Client client(service->baseUrl());
        QVERIFY(ready(client));
        if (whose == QLatin1String("none")) client.sessionToken.clear();
        if (whose == QLatin1String("unknown")) client.sessionToken = QStringLiteral("0123");
        // The client keeps its token after signing out, so the loop below sends one that was valid
        // a moment ago.
        if (whose == QLatin1String("signed out"))
            QCOMPARE(client.post(QStringLiteral("auth/logout")).status, 200);
        // The device token is replaced by that of a second terminal while the session stays. Both
        // are valid by themselves, but a session belongs to the terminal it was opened on, so the
        // pair is refused.
        if (whose == QLatin1String("another till")) {
            Client other(service->baseUrl());
            other.deviceToken = pair(other, QStringLiteral("win-other-till"));
            client.deviceToken = other.deviceToken;
        }
        for (const QString &path : {QStringLiteral("auth/me"), QStringLiteral("pos/offline-bundle"),
                                    QStringLiteral("shifts/current"), QStringLiteral("printers"),
                                    QStringLiteral("shifts/1/print")}) {
            Reply reply = client.get(path);
            QCOMPARE(reply.status, 401);
            // The field that marks a lost pairing must be missing. With it, an ended session could
            // be taken for a till that has to be paired again.
            QVERIFY(!reply.body.contains("terminal_status"));
        }
    }

    // A manager approves at the branch he belongs to, the owner at any branch, even one numbered
    // 9. The PIN with spaces around it shows that they are dropped before the comparison.
    void aManagerPinGivesAnApproval_data() {
        QTest::addColumn<Json>("body");
        QTest::addColumn<int>("approverId");
        QTest::addColumn<QString>("approverName");
        QTest::newRow("manager") << Json{{"action", "void"}, {"pin", "2468"}, {"branch_id", 1}} << 2
                                 << "Marco Manager";
        QTest::newRow("owner, discount")
            << Json{{"action", "discount"}, {"pin", " 1357 "}, {"branch_id", 1}, {"discount_percent", 25}}
            << 1 << "Olivia Owner";
        QTest::newRow("owner at any branch")
            << Json{{"action", "refund"}, {"pin", "1357"}, {"branch_id", 9}} << 1 << "Olivia Owner";
    }

    // The cashier stays signed in and only the PIN in the body changes. The approver in the answer
    // therefore has to come from the PIN, not from the session that sent it.
    void aManagerPinGivesAnApproval() {
        QFETCH(Json, body);
        QFETCH(int, approverId);
        QFETCH(QString, approverName);
        auto service = start();
        QVERIFY(service);
        Client client(service->baseUrl());
        QVERIFY(ready(client));
        Reply reply = client.post(QStringLiteral("approvals"), body);
        QCOMPARE(reply.status, 200);
        Json data = reply.body["data"];
        QVERIFY(!str(data["token"]).isEmpty());
        QCOMPARE(data["approver"]["id"], Json(approverId));
        QCOMPARE(str(data["approver"]["name"]), approverName);
    }

    void anApprovalIsRefused_data() {
        QTest::addColumn<Json>("body");
        QTest::addColumn<QString>("field");
        // A request that would be granted as it stands. The rows below change one field each, so
        // the refusal can be traced to that field.
        const Json manager{{"action", "void"}, {"pin", "2468"}, {"branch_id", 1}};
        Json cashier = manager;
        cashier["pin"] = "1234";
        // This PIN signs the cashier in, but an approval needs someone with the right to give it,
        // so it is reported as a wrong PIN would be.
        QTest::newRow("a cashier's PIN") << cashier << "pin";
        Json elsewhere = manager;
        elsewhere["branch_id"] = 2;
        QTest::newRow("a manager of another branch") << elsewhere << "pin";
        Json unknownAction = manager;
        unknownAction["action"] = "dance";
        QTest::newRow("unknown action") << unknownAction << "action";
        Json noBranch = manager;
        noBranch.erase("branch_id");
        QTest::newRow("no branch") << noBranch << "branch_id";
        // The percentage may be left out, as the base request does, but when it is there it has to
        // be a number.
        Json textPercent = manager;
        textPercent["discount_percent"] = "ten";
        QTest::newRow("discount as text") << textPercent << "discount_percent";
    }

    // No fixed wording is asked for here, only that there is a message, that it stands under the
    // expected field and that no approval came with it.
    void anApprovalIsRefused() {
        QFETCH(Json, body);
        QFETCH(QString, field);
        auto service = start();
        QVERIFY(service);
        Client client(service->baseUrl());
        QVERIFY(ready(client));
        Reply reply = client.post(QStringLiteral("approvals"), body);
        QCOMPARE(reply.status, 422);
        QVERIFY(!reply.message().isEmpty());
        QVERIFY(errorsOf(reply, field.toLatin1().constData()).is_array());
        QVERIFY(!reply.body.contains("data"));
    }

    // The till's own records read every category, product and tax of the demo bundle.
    void theTillsCatalogueReadsTheBundle() {
        auto service = start();
        QVERIFY(service);
        Client client(service->baseUrl());
        QVERIFY(ready(client));
        Reply reply = client.get(QStringLiteral("pos/offline-bundle"));
        QCOMPARE(reply.status, 200);
        // The service's JSON type and the one the catalogue records read are different, so the
        // data crosses from one to the other as text, much as it does between service and till.
        const catalogue::Json data = jsonOf(reply.body["data"].dump());

        // Category ids are gathered before the products are read, since each product has to name
        // one of them. A product without a category fails as well.
        std::set<std::int64_t> categoryIds;
        for (const auto &c : data.at("categories"))
            categoryIds.insert(Category::fromJson(c).id);
        QVERIFY(!categoryIds.empty());
        int products = 0, variants = 0;
        for (const auto &p : data.at("products")) {
            const Product product = Product::fromJson(p);
            QVERIFY2(product.categoryId && categoryIds.count(*product.categoryId), qPrintable(product.name));
            variants += int(product.variants.size());
            ++products;
        }
        QCOMPARE(products, int(data.at("products").size()));
        // There are at least as many variants as products. A bundle in which many products had
        // nothing to sell would fall short.
        QVERIFY(variants >= products);
        for (const auto &t : data.at("taxes"))
            QVERIFY(!Tax::fromJson(t).name.isEmpty());
    }

    // The demo menu shows every kind of choice the options sheet handles, and its pictures come from
    // the service itself, at the port it listens on.
    void theDemoMenuHasEveryKindOfChoiceAndItsPictures() {
        auto service = start();
        QVERIFY(service);
        Client client(service->baseUrl());
        QVERIFY(ready(client));
        Reply reply = client.get(QStringLiteral("pos/offline-bundle"));
        QCOMPARE(reply.status, 200);
        const catalogue::Json data = jsonOf(reply.body["data"].dump());
        const Menu menu = Menu::fromBundle(data);

        // The loop adds a label each time a product shows a kind of choice, and the sorted list of
        // labels is compared as one text. When the demo data loses a kind, the failure shows which
        // label is missing.
        QStringList kinds;
        for (const Product &product : menu.products) {
            // Variants are rebuilt as the simple records the axis search takes. The same is done
            // for deal options further down, so both kinds of choice go through one function.
            std::vector<Pickable> variants;
            for (const Variant &variant : product.variants)
                variants.push_back({variant.id, variant.name, variant.price, variant.optionValueIds});
            if (variant_axes::axesOf(variants, product.optionTypes).size() >= 2) kinds << "two axes";
            const auto &groups = product.modifierGroups;
            // Both kinds have to occur on the same product. A required group on one and an
            // optional group on another would not show the options sheet handling them together.
            if (std::ranges::any_of(groups, &ModifierGroup::isRequired) &&
                std::ranges::any_of(groups, [](const ModifierGroup &g) { return !g.isRequired; }))
                kinds << "required and optional groups";
            // Looks for a pair of products that may be halved with each other and where each side
            // has a group chosen per half. The inner loop asks the menu for the partners of one
            // exact variant, as the till would.
            for (const Variant &variant : product.variants)
                for (const MenuMatch &partner : half_partners::halfPartners(menu, product, &variant))
                    if (std::ranges::any_of(groups, &ModifierGroup::perHalf) &&
                        std::ranges::any_of(partner.product->modifierGroups, &ModifierGroup::perHalf))
                        kinds << "halves with groups of their own";
            if (product.availableFrom && !product.availableDays.empty()) kinds << "hours";
            const auto &items = product.dealItems;
            // An item counts when the customer has a choice in it and its options spread over at
            // least one axis of the menu, such as a size. A fixed item is passed over even if its
            // options would form an axis.
            const bool axisItem = std::ranges::any_of(items, [&](const DealItem &item) {
                std::vector<Pickable> options;
                for (const DealOption &option : item.options)
                    options.push_back(
                        {option.variantId, option.name, option.priceDelta, option.optionValueIds});
                return item.isChoice && !variant_axes::axesOf(options, menu.axes()).empty();
            });
            // One deal has to show it all together: a fixed item, an item that needs an answer,
            // and a choice that spreads over an axis.
            if (product.isDeal() && axisItem && std::ranges::any_of(items, &DealItem::needsAnswer) &&
                std::ranges::any_of(items, [](const DealItem &item) { return !item.isChoice; }))
                kinds << "a deal of fixed, choice and axis items";
        }
        // Many products may show the same kind, in menu order. Removing duplicates and sorting
        // makes the result independent of how many there are and where they stand.
        kinds.removeDuplicates();
        kinds.sort();
        QCOMPARE(kinds.join(u", "),
                 QStringLiteral("a deal of fixed, choice and axis items, halves with groups of "
                                "their own, hours, required and optional groups, two axes"));

        const QStringList pictures = menuImageUrls(reply.body["data"]);
        QVERIFY(pictures.size() >= 10);
        // The port is chosen when the service starts, so the addresses in the bundle cannot be
        // fixed in the demo data. They must name the port this service listens on.
        const QString origin = QStringLiteral("http://127.0.0.1:%1/pictures/").arg(service->baseUrl().port());
        QNetworkAccessManager network;
        // Fetches without any token, so pictures are open to a plain request. The function returns
        // a value, which rules out QVERIFY inside it, since that macro leaves with a bare return;
        // hence qFatal for a missing answer.
        const auto fetch = [&](const QString &url) {
            std::unique_ptr<QNetworkReply> answer(network.get(QNetworkRequest(QUrl(url))));
            QSignalSpy finished(answer.get(), &QNetworkReply::finished);
            if (!finished.wait(patient(10'000))) qFatal("no answer for %s", qPrintable(url));
            const int status = answer->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
            // The bytes are decoded only when the answer calls itself a PNG. A picture sent under
            // another type gives a null image and fails below like one that cannot be read.
            const bool png = answer->header(QNetworkRequest::ContentTypeHeader).toString() == u"image/png";
            return std::pair(status, png ? QImage::fromData(answer->readAll(), "PNG") : QImage());
        };
        for (const QString &url : pictures) {
            QVERIFY2(url.startsWith(origin), qPrintable(url));
            const auto [status, image] = fetch(url);
            QCOMPARE(status, 200);
            QVERIFY2(!image.isNull(), qPrintable(url));
        }
        // Neither a name the service has no picture for nor one with another ending gets a
        // substitute picture: both are 404.
        QCOMPARE(fetch(origin + QStringLiteral("Not-a-name.png")).first, 404);
        QCOMPARE(fetch(origin + QStringLiteral("margherita.jpg")).first, 404);
    }

    // The till's menu, settings included, reads the demo bundle as the till would after a fetch.
    void theTillsMenuReadsTheBundle() {
        auto service = start();
        QVERIFY(service);
        Client client(service->baseUrl());
        QVERIFY(ready(client));
        Reply reply = client.get(QStringLiteral("pos/offline-bundle"));
        QCOMPARE(reply.status, 200);
        const catalogue::Json data = jsonOf(reply.body["data"].dump());
        // A reference into data, which has to stay alive for the rest of the test. Setting names
        // such as "order.delivery_charge" are single keys with a dot in them, not paths into
        // nested objects.
        const catalogue::Json &settings = data.at("settings");

        const Menu menu = Menu::fromBundle(data);
        // Settings the menu does not hold are read from the bundle by those who need them.
        QCOMPARE(settings.value("shifts.required", catalogue::Json()), catalogue::Json(true));
        QCOMPARE(menu.maxDiscountPercent, settings.at("discounts.max_discount_percent").get<double>());
        QVERIFY(menu.maxDiscountPercent < 100);
        QCOMPARE(menu.deliveryCharge, settings.at("order.delivery_charge").get<double>());
        QVERIFY(menu.deliveryCharge > 0);
        // The three switches are read in different ways. The free-item tax is charged on one exact
        // word, rounding needs a literal true, and the delivery charge stays editable unless the
        // setting is a literal false.
        QCOMPARE(menu.freeItemTaxCharged, settings.at("discounts.free_item_tax") == "charged");
        QCOMPARE(menu.roundCashTotal, settings.at("order.round_cash_total") == true);
        QCOMPARE(menu.deliveryChargeEditable, settings.at("order.delivery_charge_editable") != false);
        QCOMPARE(menu.currencySymbol, catalogue::textForm(settings.at("business.currency_symbol")));
        QCOMPARE(menu.companyName, catalogue::textForm(data.at("receipt").at("company").at("name")));
        QVERIFY(menu.companyName != QStringLiteral("Tavrilo"));

        // Equal counts show that no record was dropped on the way from the bundle into the menu.
        QCOMPARE(menu.categories.size(), data.at("categories").size());
        QCOMPARE(menu.products.size(), data.at("products").size());
        QCOMPARE(menu.taxes.size(), data.at("taxes").size());
        QCOMPARE(menu.campaigns.size(), data.at("campaigns").size());
        QCOMPARE(menu.creditCustomers.size(), data.at("credit_customers").size());
        QCOMPARE(menu.areaCharges.size(), data.at("areas").size());
        QVERIFY(!menu.products.empty() && !menu.taxes.empty() && !menu.campaigns.empty());
        QCOMPARE(menu.branchId, std::optional<std::int64_t>(data.at("branch").at("id").get<std::int64_t>()));
        QVERIFY(menu.city);

        // Every product sits in a category of the menu, and the browser counts them all.
        int counted = 0;
        // Each category's count has to match the products listed under it, and the counts together
        // have to match the menu. A product counted in two categories, or in none, would upset the
        // sum.
        for (const auto &[category, count] : menu.categoryCounts()) {
            QCOMPARE(int(menu.inCategory(category).size()), count);
            counted += count;
        }
        QCOMPARE(counted, int(menu.products.size()));
        const catalogue::Json &area = data.at("areas").at(0);
        QCOMPARE(menu.deliveryChargeFor(area.at("id").get<std::int64_t>(), QStringLiteral("delivery"),
                                        std::nullopt),
                 area.at("delivery_charge").get<double>());
    }

    // Scanning and discounts can be tried on the demo shop: barcodes on products of every kind, each
    // naming one thing, and a cashier limit below the company cap, with PINs on.
    void theDemoMenuScansAndCapsDiscounts() {
        auto service = start();
        QVERIFY(service);
        Client client(service->baseUrl());
        QVERIFY(ready(client));
        Reply reply = client.get(QStringLiteral("pos/offline-bundle"));
        QCOMPARE(reply.status, 200);
        const catalogue::Json data = jsonOf(reply.body["data"].dump());
        const Menu menu = Menu::fromBundle(data);

        // One set for the codes of products and of variants, because a scanner sends just the
        // code. An insert that finds the code already there fails the test and prints it.
        std::set<QString> seen;
        int productsWithCodes = 0;
        bool variedProductScans = false;
        for (const Product &product : menu.products) {
            bool coded = false;
            for (const Variant &variant : product.variants) {
                if (!variant.barcode) continue;
                coded = true;
                QVERIFY2(seen.insert(*variant.barcode).second, qPrintable(*variant.barcode));
                // A variant's code has to lead to that variant and not merely to its product,
                // otherwise scanning a large size could ring up a small one.
                const std::optional<MenuMatch> found = menu.byBarcode(*variant.barcode);
                QVERIFY(found);
                QCOMPARE(found->variant->id, variant.id);
                // True once a code sits on a product with more than one variant, the case in which
                // a scan also settles which variant is meant.
                variedProductScans = variedProductScans || product.variants.size() > 1;
            }
            if (product.barcode) {
                QVERIFY2(seen.insert(*product.barcode).second, qPrintable(*product.barcode));
                const std::optional<MenuMatch> found = menu.byBarcode(*product.barcode);
                // A code on the product itself finds the product and leaves the variant open.
                QVERIFY(found && found->product->id == product.id && !found->variant);
            }
            // Counts products with a code on at least one variant; a code on the product alone
            // does not raise the number.
            productsWithCodes += coded ? 1 : 0;
        }
        QVERIFY(productsWithCodes >= 4);
        QVERIFY(variedProductScans);

        const DiscountRules rules = DiscountRules::fromSettings(&data.at("settings"));
        QCOMPARE(rules.maxDiscountPercent, 30.0);
        QCOMPARE(rules.cashierMaxDiscountPercent, 10.0);
        QVERIFY(rules.discountRequiresPin);
        QVERIFY(rules.focRequiresPin);
        // A cashier gives 10% alone and needs a manager above it; a manager never needs one.
        const ManualDiscount ten{.type = QStringLiteral("percent"), .value = 10, .reason = std::nullopt};
        const ManualDiscount fifteen{.type = QStringLiteral("percent"), .value = 15, .reason = std::nullopt};
        // With a cashier limit of 10 the first call is at the limit and passes alone, so the limit
        // is inclusive. At 15 the cashier needs a PIN while the manager does not, though both are
        // below the shop's cap of 30.
        QVERIFY(!rules.needsPinForDiscount(ten, QStringLiteral("cashier"), 1000));
        QVERIFY(rules.needsPinForDiscount(fifteen, QStringLiteral("cashier"), 1000));
        QVERIFY(!rules.needsPinForDiscount(fifteen, QStringLiteral("branch_manager"), 1000));
    }

    // What the demo sign-in details promise: the cashier records expenses and pays suppliers from
    // the till, as the owner and the manager do; the waiter and the rider do neither.
    void theDemoStaffSpendAsTheReadmeSays() {
        // The settings come from the service's own bundle and the staff from the data file, so the
        // two sources are checked against each other: the roles in one must have the rights the
        // other grants.
        const catalogue::Json settings = jsonOf(demoBundle()["settings"].dump());
        QVERIFY(settings.is_object());
        const auto staff = local_service::DemoData::load(sourceDir + u"/demo_data.json"_s).staff;
        QCOMPARE(staff.size(), std::size_t(5));
        for (const local_service::StaffMember &member : staff) {
            // All but two of the five staff members may spend. The fixed count above makes sure a
            // newly added person is noticed and considered here.
            const bool spends = member.role != u"waiter"_s && member.role != u"rider"_s;
            QVERIFY2(mayRecordSpend(member.role, &settings) == spends, qPrintable(member.email));
            QVERIFY2(mayPaySuppliers(member.role, &settings) == spends, qPrintable(member.email));
        }
    }

    // The bundle holds to the types and cross-references the catalogue records rely on.
    void theBundleHasTheShapesTheCatalogueReads() {
        auto service = start();
        QVERIFY(service);
        Client client(service->baseUrl());
        QVERIFY(ready(client));
        Reply reply = client.get(QStringLiteral("pos/offline-bundle"));
        QCOMPARE(reply.status, 200);
        QVERIFY(reply.body["data"].is_object());
        Json data = reply.body["data"];

        Shapes s;
        // The bundle is stamped with the service's clock, in UTC and with milliseconds written out
        // even when they are zero.
        QCOMPARE(str(data["generated_at"]), QStringLiteral("2024-03-05T14:07:09.000Z"));
        s.integer(data, "max_age_hours", "bundle");
        s.check(data["branch"]["id"] == Json(1) && data["branch"]["city"].is_string(),
                "branch has no id or city");
        s.check(data["settings"].is_object(), "settings is not an object");
        s.check(data["receipt"]["company"]["name"].is_string(), "receipt has no company name");
        Json settings = data["settings"];
        // Read with value() because the key may be missing; the null it then gives differs from
        // true and is reported with the rest.
        s.check(settings.value("shifts.required", Json()) == Json(true),
                "the shop does not require a drawer");
        s.check(settings.value("approvals.pin_length", Json()) == Json(4), "the PIN length is not 4");

        // Ids are collected in a first pass over all products. A deal may name a product or
        // variant that stands later in the list, so checking references in the same pass would
        // report good data.
        std::set<std::int64_t> categoryIds, variantIds, productIds;
        for (const Json &c : s.objects(data, "categories", "bundle")) {
            const QString at =
                QStringLiteral("category %1").arg(QString::fromStdString(c.value("id", Json()).dump()));
            s.integer(c, "id", at);
            s.text(c, "name", at);
            s.optionalText(c, "image_url", at);
            s.optionalInteger(c, "department_id", at);
            if (c.value("id", Json()).is_number_integer()) categoryIds.insert(c["id"].get<std::int64_t>());
        }
        const Json products = s.objects(data, "products", "bundle");
        for (const Json &p : products) {
            for (const Json &v : p.value("variants", Json::array()))
                if (v.is_object() && v.value("id", Json()).is_number_integer())
                    variantIds.insert(v["id"].get<std::int64_t>());
            if (p.value("id", Json()).is_number_integer()) productIds.insert(p["id"].get<std::int64_t>());
        }
        // These two record whether the demo shop has at least one example of each feature. A
        // bundle can be correct in form without them, so they are checked separately after the
        // loop.
        bool perHalfGroup = false;
        bool choiceSlot = false;
        for (const Json &p : products) {
            // The id is written as raw JSON, so a product without one is reported as "product
            // null" and not lost from the report.
            const QString at =
                QStringLiteral("product %1").arg(QString::fromStdString(p.value("id", Json()).dump()));
            s.integer(p, "id", at);
            s.text(p, "name", at);
            s.text(p, "type", at);
            s.optionalInteger(p, "category_id", at);
            if (p.value("category_id", Json()).is_number_integer())
                s.check(categoryIds.count(p["category_id"].get<std::int64_t>()),
                        at + " names an unknown category");
            s.flag(p, "can_be_half", at);
            s.ids(p, "available_days", at);
            for (const char *key :
                 {"available_from", "available_until", "hours_label", "places_label", "image_url", "barcode"})
                s.optionalText(p, key, at);
            s.object(p, "places", at);
            s.optionalInteger(p, "department_id", at);

            // Belongs to one product and starts empty for each. An option value known to another
            // product is therefore unknown here, which is what the rule below needs.
            std::set<std::int64_t> valueIds;
            for (const Json &type : s.objects(p, "option_types", at)) {
                s.integer(type, "id", at + " option type");
                s.text(type, "name", at + " option type");
                s.integer(type, "sort_order", at + " option type");
                for (const Json &value : s.objects(type, "values", at + " option type")) {
                    s.integer(value, "id", at + " option value");
                    s.text(value, "name", at + " option value");
                    s.optionalText(value, "image_url", at + " option value");
                    s.flag(value, "half_and_half", at + " option value");
                    if (value.value("id", Json()).is_number_integer())
                        valueIds.insert(value["id"].get<std::int64_t>());
                }
            }
            // Checks each id of a list against the values gathered for the current product, so it
            // must not be called before the option types have been read. The type is tested first,
            // because reading text as a number would throw.
            const auto knownValues = [&](const Json &list, const QString &where) {
                for (const Json &id : list)
                    s.check(id.is_number_integer() && valueIds.count(id.get<std::int64_t>()),
                            where + " names an option value the product does not have");
            };
            const Json variants = s.objects(p, "variants", at);
            // A product is sold through its variants, so one with an empty list could be shown but
            // not rung up.
            s.check(!variants.empty(), at + " has no variant to sell");
            for (const Json &v : variants) {
                const QString vat = at + " variant";
                s.integer(v, "id", vat);
                // The variant repeats the id of the product it stands in, and the two must agree.
                // The comparison is of JSON values, so it does not throw when either is missing.
                s.check(v.value("product_id", Json()) == p.value("id", Json()),
                        vat + " names another product");
                s.text(v, "name", vat);
                s.money(v, "price", vat);
                s.ids(v, "option_value_ids", vat);
                knownValues(v.value("option_value_ids", Json::array()), vat);
                s.flag(v, "is_default", vat);
                s.optionalText(v, "sku", vat);
                s.optionalText(v, "barcode", vat);
            }
            for (const Json &g : s.objects(p, "modifier_groups", at)) {
                const QString gat = at + " modifier group";
                s.integer(g, "id", gat);
                s.text(g, "name", gat);
                s.integer(g, "min_select", gat);
                s.integer(g, "max_select", gat);
                s.flag(g, "is_required", gat);
                s.flag(g, "per_half", gat);
                perHalfGroup = perHalfGroup || g.value("per_half", Json()) == Json(true);
                // Scopes and option prices tie a group or a modifier's price to option values of
                // the product. A value the product does not have would leave the scope or the
                // price without effect.
                for (const Json &scope : s.objects(g, "option_scopes", gat)) {
                    s.integer(scope, "variant_option_value_id", gat + " scope");
                    // The single id is wrapped in a list so that the check for lists can be used.
                    // A missing id becomes null and is reported as unknown.
                    knownValues(Json::array({scope.value("variant_option_value_id", Json())}),
                                gat + " scope");
                }
                for (const Json &m : s.objects(g, "modifiers", gat)) {
                    const QString mat = gat + " modifier";
                    s.integer(m, "id", mat);
                    s.check(m.value("modifier_group_id", Json()) == g.value("id", Json()),
                            mat + " names another group");
                    s.text(m, "name", mat);
                    s.optionalText(m, "display_name", mat);
                    s.optionalText(m, "image_url", mat);
                    s.money(m, "price_delta", mat);
                    s.flag(m, "is_default", mat);
                    for (const Json &price : s.objects(m, "option_prices", mat)) {
                        s.integer(price, "variant_option_value_id", mat + " price");
                        s.money(price, "price_delta", mat + " price");
                        knownValues(Json::array({price.value("variant_option_value_id", Json())}),
                                    mat + " price");
                    }
                }
            }
            // A deal slot either carries a fixed variant or offers options to choose from. The
            // variant is looked into only when it is an object; the call above has already
            // reported it when it is something else.
            for (const Json &slot : s.objects(p, "deal_items", at)) {
                const QString dat = at + " deal slot";
                s.integer(slot, "id", dat);
                s.flag(slot, "is_choice", dat);
                s.integer(slot, "quantity", dat);
                s.optionalText(slot, "name", dat);
                s.object(slot, "variant", dat);
                if (slot.contains("variant") && slot["variant"].is_object()) {
                    s.text(slot["variant"], "name", dat + " variant");
                    s.integer(slot["variant"], "product_id", dat + " variant");
                    // A missing product id is read as 0, which then has to be among the known ids
                    // like any other number.
                    s.check(
                        productIds.count(slot["variant"].value("product_id", Json(0)).get<std::int64_t>()),
                        dat + " names an unknown product");
                }
                const Json options = s.objects(slot, "options", dat);
                // A slot marked as a choice but without options does not count, since there would
                // be nothing to choose.
                choiceSlot =
                    choiceSlot || (slot.value("is_choice", Json()) == Json(true) && !options.empty());
                for (const Json &option : options) {
                    const QString oat = dat + " option";
                    s.integer(option, "product_variant_id", oat);
                    // The type check stands first and && stops there when it fails, so the id is
                    // read as a number only when it is one.
                    s.check(option.value("product_variant_id", Json()).is_number_integer() &&
                                variantIds.count(option["product_variant_id"].get<std::int64_t>()),
                            oat + " names an unknown variant");
                    s.text(option, "name", oat);
                    s.text(option, "variant_name", oat);
                    s.ids(option, "option_value_ids", oat);
                    s.money(option, "price_delta", oat);
                    s.flag(option, "is_default", oat);
                }
            }
        }
        s.check(perHalfGroup, "no modifier group is chosen per half");
        s.check(choiceSlot, "no deal has a slot to choose");

        const Json taxes = s.objects(data, "taxes", "bundle");
        s.check(!taxes.empty(), "no tax");
        for (const Json &t : taxes) {
            s.integer(t, "id", "tax");
            s.text(t, "name", "tax");
            // Each tax has two rates, one for cash and one for card, and the sale prices tested
            // further down depend on both being present.
            s.money(t, "rate_cash", "tax");
            s.money(t, "rate_card", "tax");
            s.flag(t, "is_inclusive", "tax");
            s.text(t, "authority", "tax");
            s.text(t, "applies_to", "tax");
            s.ids(t, "applies_to_ids", "tax");
        }
        const Json campaigns = s.objects(data, "campaigns", "bundle");
        s.check(!campaigns.empty(), "no campaign");
        for (const Json &c : campaigns) {
            s.integer(c, "id", "campaign");
            s.text(c, "name", "campaign");
            s.ids(c, "category_ids", "campaign");
            for (const Json &id : c.value("category_ids", Json::array()))
                s.check(id.is_number_integer() && categoryIds.count(id.get<std::int64_t>()),
                        "a campaign names an unknown category");
        }
        // Called for the report alone: the result is not used, but a list of the wrong form still
        // ends up among the problems.
        s.objects(data, "credit_customers", "bundle");
        for (const Json &area : s.objects(data, "areas", "bundle"))
            s.integer(area, "id", "area");
        // The only assertion on the shapes. It prints all the problems, one per line.
        QVERIFY2(s.problems.isEmpty(), qPrintable(s.problems.join(QLatin1Char('\n'))));
    }

    // The till prints the service's own slip of a drawer the service knows, and its own otherwise.
    void theTillPrintsTheServicesDrawerSlip() {
        auto service = start();
        QVERIFY(service);
        Till till(service->baseUrl());
        till.pairAndSignIn();
        // The drawer is opened through the till's client, so the service has a real drawer with an
        // id that the print request can name.
        const Json opened = awaitTask(till.api.post(
            QStringLiteral("shifts/open"),
            Json{{"opening_float", 5000}, {"opened_at", "2024-03-05T09:00:00Z"}, {"client_uuid", "u-1"}}));
        const std::int64_t id = opened["data"]["id"].get<std::int64_t>();

        ManualClock clock;
        auto script = std::make_shared<TransportScript>();
        // Paper of 58 mm gives slips of 32 characters a line, and the printer does not cut. Both
        // show in the bytes compared below.
        const LocalPrinter counter{.id = QStringLiteral("counter"),
                                   .name = QStringLiteral("Counter"),
                                   .paper = QStringLiteral("58mm"),
                                   .host = QStringLiteral("10.0.0.7"),
                                   .cutPaper = false};
        // The recording transport keeps each job's bytes instead of sending them to a printer, and
        // the script object shared with the factory is where the test reads them.
        PrintService printing(till.api, {counter}, RecordingTransport::factory(script), clock);
        // The till's own version of the slip, made from an empty declaration. It differs from the
        // service's on purpose: it tells which of the two was printed.
        const ShiftSlipDocument slip =
            ShiftSlipDocument::fromDeclaration({}, {.company = QStringLiteral("Demo Bistro Ltd")});

        QVERIFY(awaitTask(printing.printShift(slip, id)).ok);
        QCOMPARE(script->jobs.size(), 1);
        const QByteArray fromService = script->jobs[0].bytes;
        // ESC @ resets the printer, so the slip does not inherit the style of the job before it.
        QVERIFY(fromService.startsWith("\x1b@"));
        QVERIFY(fromService.contains("DRAWER DECLARATION\n"));
        QVERIFY(fromService.contains("\n" + QByteArray(32, '=') + "\n"));
        // One row fills the 32 characters: 13 for the label, 12 spaces, and 7 for the amount,
        // which ends at the right edge.
        QVERIFY(fromService.contains("\nOpening float" + QByteArray(12, ' ') + "5000.00\n"));
        // Its times as the till prints its own: local, to the minute, no raw ISO text.
        const QString opening = QLocale::c().toString(
            QDateTime::fromString(QStringLiteral("2024-03-05T09:00:00Z"), Qt::ISODate).toLocalTime(),
            QStringLiteral("yyyy-MM-dd hh:mm AP"));
        // The time has 19 characters, so 32 less 6 for the label and 19 leaves 7 spaces. It is
        // computed in local time here because the result depends on the machine's time zone.
        QVERIFY2(fromService.contains("\nOpened" + QByteArray(32 - 6 - opening.size(), ' ') +
                                      opening.toLatin1() + "\n"),
                 fromService.constData());
        QVERIFY(!fromService.contains("T09:00"));
        QVERIFY(fromService.contains("Printed by the local service\n"));
        // ESC d 4 feeds four lines and ends the job. No cutting command follows, in keeping with
        // the printer's settings.
        QVERIFY(fromService.endsWith("\x1b\x64\x04"));

        // The next id belongs to no drawer. The print still succeeds, and its bytes equal what the
        // till's own renderer makes of the slip at 32 characters without a cut.
        QVERIFY(awaitTask(printing.printShift(slip, id + 1)).ok);
        QCOMPARE(script->jobs.size(), 2);
        QCOMPARE(script->jobs[1].bytes, ShiftSlipRenderer::escPos(slip, 32, false).bytes());

        // This client pairs with the serial the till used, so it takes over that terminal and the
        // till's own token is no longer good. It therefore comes after the last call made through
        // the till.
        Client client(service->baseUrl());
        QVERIFY(ready(client));
        QCOMPARE(client.get(QStringLiteral("shifts/%1/print").arg(id + 1)).status, 404);
        // An id that is not a number is an unknown path, 404 like the unknown drawer, while a
        // known path under the wrong method is 405.
        QCOMPARE(client.get(QStringLiteral("shifts/abc/print")).status, 404);
        QCOMPARE(client.post(QStringLiteral("shifts/%1/print").arg(id)).status, 405);
    }

    void drawersOpenCloseAndReportCurrent() {
        auto service = start();
        QVERIFY(service);
        Client client(service->baseUrl());
        QVERIFY(ready(client));
        // A till without an open drawer gets an explicit null and status 200. Having no drawer is
        // a normal answer, not a missing page.
        QCOMPARE(client.get(QStringLiteral("shifts/current")).body, Json({{"shift", nullptr}}));

        // Two values the service has to bring into its own form: 5000.456 is rounded to 5000.46,
        // and 19:07:09 at an offset of five hours becomes 14:07:09 in UTC.
        const Json opening{
            {"opening_float", 5000.456}, {"opened_at", "2024-03-05T19:07:09+05:00"}, {"client_uuid", "u-1"}};
        Reply opened = client.post(QStringLiteral("shifts/open"), opening);
        QCOMPARE(opened.status, 200);
        const Json id = opened.body["data"]["id"];
        QVERIFY(id.is_number_integer());

        Reply current = client.get(QStringLiteral("shifts/current"));
        QCOMPARE(current.body["shift"]["id"], id);
        QCOMPARE(current.body["shift"]["opening_float"], Json(5000.46));
        QCOMPARE(str(current.body["shift"]["opened_at"]), QStringLiteral("2024-03-05T14:07:09.000Z"));
        QCOMPARE(str(current.body["shift"]["opened_by"]), QStringLiteral("Cara Cashier"));

        // The till sends an opening again when it missed the answer: the same drawer comes back.
        Reply resent = client.post(QStringLiteral("shifts/open"), opening);
        QCOMPARE(resent.status, 200);
        QCOMPARE(resent.body["data"]["id"], id);
        Json another = opening;
        // The same opening under a new key is a new request, and it is refused because the till
        // may have one open drawer at a time.
        another["client_uuid"] = "u-2";
        Reply second = client.post(QStringLiteral("shifts/open"), another);
        QCOMPARE(second.status, 422);
        QCOMPARE(second.message(),
                 QStringLiteral("This till already has an open drawer. Close it before opening another."));

        // Another till keeps a drawer of its own.
        Client otherTill(service->baseUrl());
        otherTill.deviceToken = pair(otherTill, QStringLiteral("win-other-till"));
        otherTill.sessionToken = signIn(otherTill);
        // Drawers belong to a terminal, not to the branch or the cashier. The same cashier on a
        // second till finds none open.
        QCOMPARE(otherTill.get(QStringLiteral("shifts/current")).body["shift"], Json(nullptr));

        // An hour passes, which the close below shows: it sends null as its time, and the service
        // puts in its own clock, 15:07:09.
        m_now = m_now.addSecs(3600);
        // A close names its drawer.
        Reply unnamed =
            client.post(QStringLiteral("shifts/close"), {{"counted_cash", 5100}, {"closed_at", nullptr}});
        QCOMPARE(unnamed.status, 422);
        QVERIFY(unnamed.body["errors"].contains("client_uuid"));
        // Three refusals in a row: a close with no name for its drawer, one with a key that no
        // drawer has, and one whose key is right but whose id belongs to no such drawer. When both
        // are given, both have to fit.
        QCOMPARE(client.post(QStringLiteral("shifts/close"), {{"counted_cash", 5100}, {"client_uuid", "u-9"}})
                     .status,
                 422);
        QCOMPARE(client
                     .post(QStringLiteral("shifts/close"), {{"counted_cash", 5100},
                                                            {"client_uuid", "u-1"},
                                                            {"shift_id", id.get<std::int64_t>() + 1}})
                     .status,
                 422);
        // The drawer reads exactly as before the refused closes, so none of them counted the cash
        // or ended it.
        QCOMPARE(current.body, client.get(QStringLiteral("shifts/current")).body);

        Reply closed = client.post(QStringLiteral("shifts/close"),
                                   {{"counted_cash", 5100}, {"closed_at", nullptr}, {"client_uuid", "u-1"}});
        QCOMPARE(closed.status, 200);
        Json totals = closed.body["data"]["totals"];
        QVERIFY(totals.is_object());
        // With no sales, the expected cash is the opening float. The variance is counted less
        // expected: 5100 less 5000.46 is 99.54, positive when there is too much in the drawer.
        QCOMPARE(totals["expected_cash"], Json(5000.46));
        QCOMPARE(totals["counted_cash"], Json(5100.0));
        QCOMPARE(totals["cash_variance"], Json(99.54));
        QCOMPARE(str(totals["closed_at"]), QStringLiteral("2024-03-05T15:07:09.000Z"));
        QCOMPARE(str(totals["closed_by"]), QStringLiteral("Cara Cashier"));
        // All payment methods and discount sources are listed even though nothing was sold, so a
        // reader of the figures does not have to deal with missing rows.
        QCOMPARE(totals["by_payment_method"].size(), std::size_t{5});
        QCOMPARE(totals["by_discount_source"].size(), std::size_t{4});

        QCOMPARE(client.get(QStringLiteral("shifts/current")).body["shift"], Json(nullptr));
        // Sent again after its answer was lost: the close it took, whatever the count says now.
        Reply closeAgain =
            client.post(QStringLiteral("shifts/close"), {{"counted_cash", 1}, {"shift_id", id}});
        // This close names the drawer by its id alone and claims a count of 1. The answer is the
        // stored one with 5100, so a repeated close does not count again.
        QCOMPARE(closeAgain.status, 200);
        QCOMPARE(closeAgain.body, closed.body);
        another["client_uuid"] = "u-3";
        QCOMPARE(client.post(QStringLiteral("shifts/open"), another).status, 200);
        // ... and never the drawer opened since.
        QCOMPARE(
            client.post(QStringLiteral("shifts/close"), {{"counted_cash", 1}, {"client_uuid", "u-1"}}).body,
            closed.body);
        // The drawer opened in the meantime is still open. A repeated close that fell back to the
        // till's current drawer would have ended it.
        QCOMPARE(client.get(QStringLiteral("shifts/current")).body["shift"]["client_uuid"], Json("u-3"));
    }

    // Rows spoil one field each. A closing time may be null, which means now, but neither a number
    // nor unreadable text is accepted as a time.
    void drawerRequestsAreChecked_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<Json>("body");
        QTest::addColumn<QString>("field");
        const Json opening{
            {"opening_float", 100}, {"opened_at", "2024-03-05T14:00:00Z"}, {"client_uuid", "u-9"}};
        Json negative = opening;
        negative["opening_float"] = -1;
        QTest::newRow("negative float") << "shifts/open" << negative << "opening_float";
        Json textFloat = opening;
        textFloat["opening_float"] = "100";
        QTest::newRow("float as text") << "shifts/open" << textFloat << "opening_float";
        Json badTime = opening;
        badTime["opened_at"] = "yesterday";
        QTest::newRow("unreadable opening time") << "shifts/open" << badTime << "opened_at";
        Json noUuid = opening;
        noUuid.erase("client_uuid");
        QTest::newRow("no client uuid") << "shifts/open" << noUuid << "client_uuid";
        QTest::newRow("no counted cash")
            << "shifts/close" << Json{{"closed_at", nullptr}, {"client_uuid", "u-1"}} << "counted_cash";
        QTest::newRow("unreadable closing time")
            << "shifts/close" << Json{{"counted_cash", 1}, {"closed_at", 12}, {"client_uuid", "u-1"}}
            << "closed_at";
    }

    // A drawer is opened first under a key of its own. Each refused request has to leave it open
    // and current, so a failed check can be seen to have had no effect.
    void drawerRequestsAreChecked() {
        QFETCH(QString, path);
        QFETCH(Json, body);
        QFETCH(QString, field);
        auto service = start();
        QVERIFY(service);
        Client client(service->baseUrl());
        QVERIFY(ready(client));
        QCOMPARE(
            client
                .post(QStringLiteral("shifts/open"),
                      {{"opening_float", 0}, {"opened_at", "2024-03-05T14:00:00Z"}, {"client_uuid", "u-0"}})
                .status,
            200);
        Reply reply = client.post(path, body);
        QCOMPARE(reply.status, 422);
        // An opening would be refused anyway while a drawer is open, and these closes name a
        // drawer that does not exist. The error has to stand under the spoiled field all the same,
        // so the form of the body is judged first.
        QVERIFY(errorsOf(reply, field.toLatin1().constData()).is_array());
        QCOMPARE(client.get(QStringLiteral("shifts/current")).body["shift"]["client_uuid"], Json("u-0"));
    }

    void printersListTheBranchPrinters() {
        auto service = start();
        QVERIFY(service);
        Client client(service->baseUrl());
        QVERIFY(ready(client));
        Reply reply = client.get(QStringLiteral("printers"));
        QCOMPARE(reply.status, 200);
        QVERIFY(reply.body["data"].is_array());
        QVERIFY(!reply.body["data"].empty());
        // Each printer is copied out of the answer, so reading a missing key gives null in the
        // copy and a failed comparison, without touching the answer.
        for (Json printer : reply.body["data"]) {
            QVERIFY(printer["id"].is_number_integer());
            QVERIFY(printer["role"] == Json("receipt") || printer["role"] == Json("kitchen"));
            QCOMPARE(printer["transport"], Json("network"));
            QCOMPARE(printer["host"], Json("127.0.0.1"));
        }
    }

    // What the sale-details sheet reads, through the till's own client: the active channels, the
    // customers on account, and a staff member by a code sent as the sheet sends it.
    void theSaleDetailsListsAndTheStaffLookup() {
        auto service = start();
        QVERIFY(service);
        Till till(service->baseUrl());
        till.pairAndSignIn();

        // The filter goes up as a query, and the answer must hold the active channels alone, in
        // the order given.
        const Json channels = awaitTask(till.api.get(u"channels"_s, {{u"active_only"_s, u"1"_s}}));
        QStringList names;
        for (const SaleOption &channel : SaleOption::listOf(channels["data"]))
            names.append(channel.name);
        QCOMPARE(names, (QStringList{u"FoodRush"_s, u"Eatsy"_s}));

        const Json customers =
            awaitTask(till.api.get(u"customers"_s, {{u"credit_only"_s, u"1"_s}, {u"per_page"_s, u"200"_s}}));
        std::vector<CreditCustomer> onAccount;
        for (const Json &entry : customers["data"])
            onAccount.push_back(CreditCustomer::fromJson(entry));
        QCOMPARE(onAccount.size(), 2u);
        QCOMPARE(onAccount[1].name, u"Green Clinic"_s);
        // A customer without a phone gives an empty optional and not an empty text, so the sheet
        // can tell that there is none.
        QCOMPARE(onAccount[1].phone, std::nullopt);

        const Json found = awaitTask(till.api.get(u"employees/lookup"_s, {{u"code"_s, u"stf-0142"_s}}));
        QCOMPARE(found["data"]["employee_id"], Json(3));
        QCOMPARE(found["data"]["name"], Json("Cara Cashier"));
        // The first code contains a space and an ampersand. It has to arrive as one value: sent
        // without encoding, the part behind the ampersand would become a parameter of its own. The
        // second is empty and gets the message for a code not typed.
        for (const QString &code : {u"STF 0142&x=1"_s, QString()}) {
            try {
                awaitTask(till.api.get(u"employees/lookup"_s, {{u"code"_s, code}}));
                // Reached only when awaitTask returned, which means the service answered a lookup
                // it should have refused. The refusal itself arrives as an exception.
                QFAIL("an unknown or missing code was answered");
            } catch (const ApiFailure &failure) {
                QCOMPARE(failure.message,
                         code.isEmpty() ? u"Type a staff code."_s : u"No staff member has that code."_s);
            }
        }
    }

    // None of these calls carries a token, so an unknown path and a wrong method are settled
    // before the pairing is asked for. A path that exists under another method answers 405, and
    // one that does not exist answers 404.
    void unknownPathsAndMethodsAreRefused() {
        auto service = start();
        QVERIFY(service);
        Client client(service->baseUrl());
        QCOMPARE(client.get(QStringLiteral("orders/estimate")).status, 404);
        QCOMPARE(client.get(QStringLiteral("terminals/register")).status, 405);
        QCOMPARE(client.get(QStringLiteral("orders/quote")).status, 405);
        // The operator's switches are not under the till's paths.
        QCOMPARE(client.get(QStringLiteral("operator/switches")).status, 404);
        QCOMPARE(client.get(QStringLiteral("/switches")).status, 404);
    }

    // Measured with a real timer, since the service's clock is the test's and stands still. A
    // delay of 300 ms holds for a till's call, while the operator's own paths answer at once and
    // stay usable to take the delay back.
    void theSlowSwitchDelaysEveryAnswer() {
        auto service = start();
        QVERIFY(service);
        Client client(service->baseUrl());
        QCOMPARE(client.post(QStringLiteral("/operator/switches"), {{"delay_ms", 300}}).status, 200);
        QCOMPARE(service->switches().delayMs, 300);
        QElapsedTimer elapsed;
        elapsed.start();
        QCOMPARE(client.get(QStringLiteral("health")).status, 200);
        QVERIFY2(elapsed.elapsed() >= 300, qPrintable(QString::number(elapsed.elapsed())));
        elapsed.restart();
        QCOMPARE(client.get(QStringLiteral("/operator/switches")).status, 200);
        QVERIFY(elapsed.elapsed() < 300);
    }

    // Dropping a connection means that no HTTP answer comes at all, so the status is 0 and an
    // error is set. The operator's path has to keep answering, otherwise the switch could not be
    // turned off again.
    void theRefuseSwitchDropsTillCallsButNotTheOperator() {
        auto service = start();
        QVERIFY(service);
        Client client(service->baseUrl());
        QCOMPARE(client.post(QStringLiteral("/operator/switches"), {{"refuse", true}}).status, 200);
        Reply dropped = client.get(QStringLiteral("health"));
        QCOMPARE(dropped.status, 0);
        QVERIFY(dropped.error != QNetworkReply::NoError);
        Reply switches = client.post(QStringLiteral("/operator/switches"), {{"refuse", false}});
        QCOMPARE(switches.status, 200);
        // The answer to a change lists all the switches, not just the one sent, so the operator
        // sees the full state after each call.
        QCOMPARE(switches.body, Json({{"delay_ms", 0},
                                      {"refuse", false},
                                      {"fail", false},
                                      {"refuse_sessions", false},
                                      {"lose_answers_to", ""},
                                      {"fail_client_uuid", ""},
                                      {"fail_path", ""},
                                      {"surcharge", 0.0}}));
        QCOMPARE(client.get(QStringLiteral("health")).status, 200);
    }

    // The last path does not exist, yet it answers 500 and not 404. The switch acts before the
    // path is looked up, just as a server that has broken down would.
    void theFailSwitchAnswers500() {
        auto service = start();
        QVERIFY(service);
        Client client(service->baseUrl());
        QVERIFY(ready(client));
        QCOMPARE(client.post(QStringLiteral("/operator/switches"), {{"fail", true}}).status, 200);
        for (const QString &path :
             {QStringLiteral("health"), QStringLiteral("auth/me"), QStringLiteral("nowhere")}) {
            Reply reply = client.get(path);
            QCOMPARE(reply.status, 500);
            QVERIFY(!reply.message().isEmpty());
        }
    }

    void theRefuseSessionsSwitchAnswers401ToSignedInCalls() {
        auto service = start();
        QVERIFY(service);
        Client client(service->baseUrl());
        QVERIFY(ready(client));
        QCOMPARE(client.post(QStringLiteral("/operator/switches"), {{"refuse_sessions", true}}).status, 200);
        // Only calls that need a session are refused. Asking for the terminal needs no session and
        // still answers 200.
        QCOMPARE(client.get(QStringLiteral("auth/me")).status, 401);
        QCOMPARE(client.get(QStringLiteral("shifts/current")).status, 401);
        QCOMPARE(client.get(QStringLiteral("terminals/mine")).status, 200);
        // Signing in needs no session, so the resume sheet can still sign the cashier in.
        QVERIFY(!signIn(client).isEmpty());
        QCOMPARE(client.post(QStringLiteral("/operator/switches"), {{"refuse_sessions", false}}).status, 200);
        // The token sent here is the one from before the switch, because the result of the sign-in
        // above was not stored. The switch hides sessions for a time and does not end them.
        QCOMPARE(client.get(QStringLiteral("auth/me")).status, 200);
    }

    // Numbers and truth values are kept apart: text is no number, and 1 is not true. A name the
    // service does not know is refused under that name, so a misspelt switch does not pass
    // unnoticed.
    void operatorSwitchesTakeOnlyKnownValues_data() {
        QTest::addColumn<Json>("body");
        QTest::addColumn<QString>("field");
        QTest::newRow("negative delay") << Json{{"delay_ms", -5}} << "delay_ms";
        QTest::newRow("delay as text") << Json{{"delay_ms", "5"}} << "delay_ms";
        QTest::newRow("switch as number") << Json{{"fail", 1}} << "fail";
        QTest::newRow("unknown switch") << Json{{"explode", true}} << "explode";
        QTest::newRow("surcharge as text") << Json{{"surcharge", "5"}} << "surcharge";
    }

    // The change is taken as a whole or not at all. The switch is read from the service object
    // itself, since a refused request would not show it.
    void operatorSwitchesTakeOnlyKnownValues() {
        QFETCH(Json, body);
        QFETCH(QString, field);
        auto service = start();
        QVERIFY(service);
        Client client(service->baseUrl());
        body["refuse"] = true; // a good value beside a bad one changes nothing either
        Reply reply = client.post(QStringLiteral("/operator/switches"), body);
        QCOMPARE(reply.status, 422);
        QVERIFY(errorsOf(reply, field.toLatin1().constData()).is_array());
        QCOMPARE(service->switches().refuse, false);
    }

    // ---- orders, expenses and cash movements ---------------------------------------------------

    // Two small Margheritas with olives (1000 each), paid in cash into the drawer "d-1".
    static Json sale(const char *clientUuid) {
        // The full body of a paid sale, from which tests change or remove keys. Two at 1000 make
        // 2000, the cash rate of 16 % adds 320, and the payment is the 2320 that results. The
        // drawer it names has to be opened first, or the sale is refused.
        return {{"branch_id", 1},
                {"type", "takeaway"},
                {"items", Json::array({{{"variant_id", 101}, {"quantity", 2}, {"modifier_ids", {1001}}}})},
                {"shift_client_uuid", "d-1"},
                {"payments", Json::array({{{"method", "cash"}, {"amount", 2320}}})},
                {"client_uuid", clientUuid},
                {"rung_at", "2024-03-05T14:00:00.000Z"}};
    }

    // Opens the drawer that sale() pays into and tells whether it worked. A second call on the
    // same till with the same key is a repeat, so a test calls it once and sets the float there.
    static bool openDrawer(Client &client, double openingFloat = 1000) {
        return client
                   .post(QStringLiteral("shifts/open"), {{"opening_float", openingFloat},
                                                         {"opened_at", "2024-03-05T14:00:00Z"},
                                                         {"client_uuid", "d-1"}})
                   .status == 200;
    }

    // A sale new to the service answers 201, the repeat of one it has answers 200 with the order
    // as stored. The key decides: the repeat asks for 5 where the first asked for 2, and the
    // stored figures stand.
    void aSaleIsKeptOncePerClientUuid() {
        auto service = start();
        QVERIFY(service);
        Client client(service->baseUrl());
        QVERIFY(ready(client));
        QVERIFY(openDrawer(client));

        Reply first = client.post(QStringLiteral("orders"), sale("s-1"));
        QCOMPARE(first.status, 201);
        const Json order = first.body["data"];
        QCOMPARE(str(order["status"]), QStringLiteral("completed"));
        QCOMPARE(str(order["client_uuid"]), QStringLiteral("s-1"));
        QCOMPARE(str(order["order_no"]), QStringLiteral("LS-0001"));
        QCOMPARE(order["total"], Json(2320.0));
        QVERIFY(order["shift_id"].is_number_integer());

        // Sent again after a lost answer, even with other figures: the stored sale answers.
        Json again = sale("s-1");
        again["items"][0]["quantity"] = 5;
        Reply repeated = client.post(QStringLiteral("orders"), again);
        QCOMPARE(repeated.status, 200);
        QCOMPARE(repeated.body["data"], order);
        Reply next = client.post(QStringLiteral("orders"), sale("s-2"));
        // The next new sale has the number right after the first, so the repeat in between used
        // none.
        QCOMPARE(next.status, 201);
        QCOMPARE(str(next.body["data"]["order_no"]), QStringLiteral("LS-0002"));
    }

    // What the sales screen reads: the till's paid orders of a day or a drawer, newest first, with
    // their day, drawer and item names; the till's drawers; and a drawer's figures as they stand.
    void theSalesScreenReadsTheTillsSalesAndDrawers() {
        auto service = start();
        QVERIFY(service);
        Client client(service->baseUrl());
        QVERIFY(ready(client));
        QVERIFY(openDrawer(client));
        QCOMPARE(client.post(QStringLiteral("orders"), sale("s-1")).status, 201);
        QCOMPARE(client.post(QStringLiteral("orders"), sale("s-2")).status, 201);
        // Without payments the same body becomes an open order. It is there to show that the lists
        // of completed and voided orders leave it out.
        Json held = sale("h-1");
        held.erase("payments");
        QCOMPARE(client.post(QStringLiteral("orders"), held).status, 201);
        // The business day is the local calendar day of the service's clock, so it is computed
        // here and not written out: near midnight it differs from the day in UTC.
        const std::string today = m_now.toLocalTime().date().toString(Qt::ISODate).toStdString();
        const Json drawerId = client.get(QStringLiteral("shifts/current")).body["shift"]["id"];

        Reply day = client.get(u"orders?status=completed,voided&business_date=%1&per_page=200"_s.arg(
            QString::fromStdString(today)));
        QCOMPARE(day.status, 200);
        QCOMPARE(day.body["data"].size(), std::size_t{2});
        // Newest first means that the sale sent last is at the front, although both sales carry
        // the same time in their bodies.
        const Json newest = day.body["data"][0];
        QCOMPARE(str(newest["client_uuid"]), u"s-2"_s);
        QCOMPARE(str(newest["business_date"]), QString::fromStdString(today));
        QCOMPARE(str(newest["cashier"]), u"Cara Cashier"_s);
        QVERIFY(!str(newest["completed_at"]).isEmpty());
        QCOMPARE(newest["shift"]["id"], drawerId);
        QCOMPARE(newest["shift"]["is_open"], Json(true));
        QCOMPARE(str(newest["shift"]["opened_by"]), u"Cara Cashier"_s);
        QVERIFY(!str(newest["items"][0]["name"]).isEmpty());

        // Gives the number of orders a query returns. Each call below changes one filter, so a
        // filter that was ignored would give 2 where 0 or 1 is expected.
        const auto count = [&](const QString &query) {
            return client.get(u"orders?"_s + query).body["data"].size();
        };
        QCOMPARE(count(u"status=completed,voided&shift_id=%1"_s.arg(drawerId.get<std::int64_t>())),
                 std::size_t{2});
        QCOMPARE(count(u"status=completed,voided&shift_id=%1"_s.arg(drawerId.get<std::int64_t>() + 1)),
                 std::size_t{0});
        QCOMPARE(count(u"status=completed,voided&business_date=2023-01-01"_s), std::size_t{0});
        QCOMPARE(count(u"status=completed,voided&terminal_id=999"_s), std::size_t{0});
        QCOMPARE(count(u"status=completed,voided&per_page=1"_s), std::size_t{1});
        QCOMPARE(count(u"status=held"_s), std::size_t{1});

        Reply drawers = client.get(QStringLiteral("shifts"));
        QCOMPARE(drawers.body["data"].size(), std::size_t{1});
        QCOMPARE(drawers.body["data"][0]["id"], drawerId);
        Reply figures = client.get(u"shifts/%1/declaration"_s.arg(drawerId.get<std::int64_t>()));
        QCOMPARE(figures.status, 200);
        QCOMPARE(figures.body["figures"]["orders_count"], Json(2));
        // Two sales of 2320 in cash make 4640. The held order adds nothing to the figures.
        QCOMPARE(figures.body["figures"]["cash_sales"], Json(4640.0));
        QCOMPARE(client.get(u"shifts/%1/declaration"_s.arg(drawerId.get<std::int64_t>() + 1)).status, 404);
    }

    // The row's changes are laid over the standard sale: 2000 before tax, at 16 % for cash and 5 %
    // for card. The four expected figures are exact, so rounding is tested as well as the rule.
    void theServicePricesTheSale_data() {
        QTest::addColumn<Json>("changes");
        QTest::addColumn<Json>("expected"); // items_total, discount_amount, tax_amount, total
        QTest::newRow("cash pays the cash rate") << Json::object() << Json({2000.0, 0.0, 320.0, 2320.0});
        QTest::newRow("card pays the card rate")
            << Json{{"payments", Json::array({{{"method", "card"}, {"amount", 2100}}})}}
            << Json({2000.0, 0.0, 100.0, 2100.0});
        // Each method pays half, so the rate is the mean of 16 and 5, that is 10.5 %, and 2000
        // gives 210 of tax.
        QTest::newRow("half cash, half wallet: the blend")
            << Json{{"payments", Json::array({{{"method", "cash"}, {"amount", 1105}},
                                              {{"method", "wallet"}, {"amount", 1105}}})}}
            << Json({2000.0, 0.0, 210.0, 2210.0});
        // Ten per cent of 2000 is 200, and the tax is taken on the 1800 left: 288. Tax before the
        // discount would give 320. The flat amount follows the same order: 1850 at 16 % is 296.
        QTest::newRow("a percentage off, tax after it")
            << Json{{"discount", {{"type", "percent"}, {"value", 10}}}}
            << Json({2000.0, 200.0, 288.0, 2088.0});
        QTest::newRow("an amount off")
            << Json{{"discount", {{"type", "flat"}, {"value", 150}}}} << Json({2000.0, 150.0, 296.0, 2146.0});
        QTest::newRow("free of charge") << Json{{"is_foc", true}} << Json({2000.0, 2000.0, 0.0, 0.0});
        // Goods and tax come to 2320, and the charge of 150 goes on top without tax. Taxed, it
        // would add another 24.
        QTest::newRow("a delivery adds its charge untaxed")
            << Json{{"type", "delivery"}, {"delivery_charge", 150}} << Json({2000.0, 0.0, 320.0, 2470.0});
        // As the till prices it offline: no charge named, the area's, else the shop's own.
        QTest::newRow("a delivery with no charge named pays the shop's")
            << Json{{"type", "delivery"}} << Json({2000.0, 0.0, 320.0, 2470.0});
        QTest::newRow("a delivery to an area pays the area's")
            << Json{{"type", "delivery"}, {"area_id", 2}} << Json({2000.0, 0.0, 320.0, 2520.0});
        QTest::newRow("a named charge stands over the area's")
            << Json{{"type", "delivery"}, {"area_id", 2}, {"delivery_charge", 0}}
            << Json({2000.0, 0.0, 320.0, 2320.0});
        QTest::newRow("a takeaway pays no delivery")
            << Json{{"area_id", 2}} << Json({2000.0, 0.0, 320.0, 2320.0});
        // The typed 800 replaces the price of the pizza but not that of the olives, which add 100:
        // twice 900 is 1800.
        QTest::newRow("a typed price, modifiers on top")
            << Json{{"items", Json::array({{{"variant_id", 101},
                                            {"quantity", 2},
                                            {"modifier_ids", {1001}},
                                            {"unit_price", 800}}})}}
            << Json({1800.0, 0.0, 288.0, 2088.0});
        // The small pizza costs 900 and the halves come to 1350 together, to which 16 % adds 216.
        // Charging the dearer half in full would give a higher figure.
        QTest::newRow("half and half at the halves' average, to a whole unit")
            << Json{{"items",
                     Json::array({{{"variant_id", 101}, {"half_variant_id", 112}, {"quantity", 1}}})}}
            << Json({1350.0, 0.0, 216.0, 1566.0});
        // Olives cost 100 on the small half and 150 on the large one: the halves' options at 125.
        QTest::newRow("each half's modifiers, priced on its own variant")
            << Json{{"items", Json::array({{{"variant_id", 101},
                                            {"half_variant_id", 112},
                                            {"half_modifier_ids", {{1001}, {3001}}},
                                            {"quantity", 1}}})}}
            << Json({1475.0, 0.0, 236.0, 1711.0});
        // The picked drink costs 100 extra and is picked twice, so it adds 200 to the deal. An
        // upgrade counted once per line and not per unit would come out 100 lower.
        QTest::newRow("a deal's upgrade, once per unit picked")
            << Json{{"items",
                     Json::array(
                         {{{"variant_id", 401},
                           {"quantity", 1},
                           {"deal_selections",
                            {{{"deal_item_id", 1}, {"product_variant_id", 102}, {"quantity", 1}},
                             {{"deal_item_id", 2}, {"product_variant_id", 302}, {"quantity", 2}}}}}})}}
            << Json({2150.0, 0.0, 344.0, 2494.0});
        // The gift itself is not in the total, but its modifier adds 60: 2060 at 16 % gives 329.60
        // of tax.
        QTest::newRow("a free item's modifiers are charged, not the item")
            << Json{{"free_variant_id", 201}, {"free_modifier_ids", {5001}}}
            << Json({2060.0, 0.0, 329.6, 2389.6});
    }
    // Changes replace whole keys of the body and do not merge into them, so a row that changes one
    // item has to give the full list of items. The payment of the standard sale stays where the
    // row does not replace it, and it is its method that sets the tax rate.
    void theServicePricesTheSale() {
        QFETCH(Json, changes);
        QFETCH(Json, expected);
        auto service = start();
        QVERIFY(service);
        Client client(service->baseUrl());
        QVERIFY(ready(client));
        QVERIFY(openDrawer(client));
        Json body = sale("p-1");
        for (const auto &[key, value] : changes.items())
            body[key] = value;
        Reply reply = client.post(QStringLiteral("orders"), body);
        QCOMPARE(reply.status, 201);
        const Json &order = reply.body["data"];
        const Json figures{order["items_total"], order["discount_amount"], order["tax_amount"],
                           order["total"]};
        QCOMPARE(figures, expected);
    }

    // The pay sheet's quote is the service's price of the order, kept nowhere; the operator's
    // surcharge moves quotes and sales alike, and a sale answers the change of its cash.
    void theServiceQuotesAsItPrices() {
        auto service = start();
        QVERIFY(service);
        Client client(service->baseUrl());
        QVERIFY(ready(client));
        QVERIFY(openDrawer(client));
        Json order = sale("q-1");
        // A quote is not kept, so it needs no key that would protect it from being taken twice.
        order.erase("client_uuid");
        // The amount of 1 is a placeholder: the quote reads the method to find the tax rate, and
        // the total is what the caller is asking for.
        order["payments"] = Json::array({{{"method", "cash"}, {"amount", 1.0}}});

        Reply quote = client.post(QStringLiteral("orders/quote"), order);
        QCOMPARE(quote.status, 200);
        QCOMPARE(quote.body["data"]["totals"], Json({{"items_total", 2000.0},
                                                     {"discount_amount", 0.0},
                                                     {"tax_amount", 320.0},
                                                     {"delivery_charge", 0.0},
                                                     {"delivery_waived", 0},
                                                     {"total", 2320.0}}));
        order["payments"] = Json::array({{{"method", "card"}, {"amount", 1.0}}});
        QCOMPARE(client.post(QStringLiteral("orders/quote"), order).body["data"]["totals"]["total"],
                 Json(2100.0));

        // The surcharge is added to the final total: 2100 becomes 2115.50 for the card quote, and
        // 2320 becomes 2335.50 for the cash sale below. It gives a test, or the operator, a
        // service whose price differs from the till's.
        QCOMPARE(client.post(QStringLiteral("/operator/switches"), {{"surcharge", 15.5}}).status, 200);
        QCOMPARE(client.post(QStringLiteral("orders/quote"), order).body["data"]["totals"]["total"],
                 Json(2115.5));
        Json paid = sale("q-2");
        paid["payments"] = Json::array({{{"method", "cash"}, {"amount", 2335.5}, {"tendered", 3000}}});
        Reply saved = client.post(QStringLiteral("orders"), paid);
        QCOMPARE(saved.status, 201);
        QCOMPARE(saved.body["data"]["total"], Json(2335.5));
        // Change is what was handed over less the amount due: 3000 less 2335.50 is 664.50.
        QCOMPARE(saved.body["data"]["change_amount"], Json(664.5));
        // Quotes took no order number.
        QCOMPARE(str(saved.body["data"]["order_no"]), QStringLiteral("LS-0001"));

        // A quote goes through the same checks as a sale, so an order that could not be sold
        // cannot be priced either.
        order["items"] = Json::array({{{"variant_id", 9999}, {"quantity", 1}}});
        Reply refused = client.post(QStringLiteral("orders/quote"), order);
        QCOMPARE(refused.status, 422);
        QVERIFY(errorsOf(refused, "items").is_array());
    }

    // In the last row the error stands under "shift", although the key sent is
    // "shift_client_uuid". That name marks a drawer whose opening has not arrived yet, which may
    // be cured by waiting, unlike a fault in the order itself.
    void anOrderTheServiceCannotTakeIsRefused_data() {
        QTest::addColumn<Json>("changes");
        QTest::addColumn<QString>("field");
        QTest::newRow("a variant not on the menu")
            << Json{{"items", Json::array({{{"variant_id", 9999}, {"quantity", 1}}})}} << "items";
        QTest::newRow("no items") << Json{{"items", Json::array()}} << "items";
        QTest::newRow("a drawer the service has not seen opened")
            << Json{{"shift_client_uuid", "d-unknown"}} << "shift";
    }
    // The second order uses the key of the refused one. It answers 201, as a new sale does, and
    // not 200, which shows that a refused order does not use up its key.
    void anOrderTheServiceCannotTakeIsRefused() {
        QFETCH(Json, changes);
        QFETCH(QString, field);
        auto service = start();
        QVERIFY(service);
        Client client(service->baseUrl());
        QVERIFY(ready(client));
        QVERIFY(openDrawer(client));
        Json body = sale("r-1");
        for (const auto &[key, value] : changes.items())
            body[key] = value;
        Reply reply = client.post(QStringLiteral("orders"), body);
        QCOMPARE(reply.status, 422);
        QVERIFY(errorsOf(reply, field.toLatin1().constData()).is_array());
        // Nothing was kept: the same key goes through once the order is right.
        QCOMPARE(client.post(QStringLiteral("orders"), sale("r-1")).status, 201);
    }

    // Takes one table from its first order to its payment. The version of the order's lines rises
    // with each round, and whoever changes or pays the order may name the version seen last; a
    // change made from an older copy is turned away.
    void aHeldOrderTakesRoundsThenIsPaidOnce() {
        auto service = start();
        QVERIFY(service);
        Client client(service->baseUrl());
        QVERIFY(ready(client));
        QVERIFY(openDrawer(client));
        // A cola costs 150, so the table stands at 150 now and at 300 after the round.
        const Json oneCola = Json::array({{{"variant_id", 301}, {"quantity", 1}}});
        Reply held = client.post(QStringLiteral("orders"), {{"branch_id", 1},
                                                            {"type", "dine_in"},
                                                            {"table_number", "7"},
                                                            {"items", oneCola},
                                                            {"hold", true},
                                                            {"shift_client_uuid", "d-1"}});
        QCOMPARE(held.status, 201);
        QCOMPARE(str(held.body["data"]["status"]), QStringLiteral("held"));
        QCOMPARE(held.body["data"]["takes_rounds"], Json(true));
        // The version is text, not a number, both in the answer and when it is sent back.
        QCOMPARE(str(held.body["data"]["lines_version"]), QStringLiteral("1"));
        QVERIFY(held.body["kitchen"].is_array());
        const QString path = u"orders/%1"_s.arg(held.body["data"]["id"].get<std::int64_t>());

        // A round sends all the lines the order is to have, not just the new ones. Two colas
        // replace the one, which is why the total below is 300 and not 450.
        const Json twoColas = Json::array({{{"variant_id", 301}, {"quantity", 2}}});
        Reply round = client.post(
            path + u"/lines"_s, {{"type", "dine_in"}, {"items", twoColas}, {"expected_lines_version", "1"}});
        QCOMPARE(round.status, 200);
        QCOMPARE(str(round.body["data"]["lines_version"]), QStringLiteral("2"));
        QCOMPARE(round.body["data"]["items_total"], Json(300.0));
        Reply stale = client.post(path + u"/lines"_s, {{"items", oneCola}, {"expected_lines_version", "1"}});
        // Version 1 was replaced by the round above. The status is 409 with a code to act on, so a
        // till can tell a change by someone else from a fault in its own request.
        QCOMPARE(stale.status, 409);
        QCOMPARE(str(stale.body["code"]), QStringLiteral("order_changed"));

        // A payment made from a copy older than the order would bill it without the later round:
        // it is turned away as the round is, and the order stays open.
        Json payingStale{
            {"branch_id", 1},         {"type", "dine_in"},
            {"items", oneCola},       {"payments", Json::array({{{"method", "cash"}, {"amount", 174}}})},
            {"client_uuid", "pay-0"}, {"expected_lines_version", "1"}};
        Reply stalePayment = client.post(path + u"/complete"_s, payingStale);
        QCOMPARE(stalePayment.status, 409);
        QCOMPARE(str(stalePayment.body["code"]), QStringLiteral("order_changed"));
        QCOMPARE(str(client.get(path).body["data"]["status"]), QStringLiteral("held"));

        // The sale that pays it, sent twice by the sync; then a third time without its key.
        const Json paying{{"branch_id", 1},
                          {"type", "dine_in"},
                          {"items", twoColas},
                          {"payments", Json::array({{{"method", "cash"}, {"amount", 348}}})},
                          {"client_uuid", "pay-1"},
                          {"rung_at", "2024-03-05T15:00:00.000Z"},
                          {"expected_lines_version", "2"}};
        Reply paid = client.post(path + u"/complete"_s, paying);
        QCOMPARE(paid.status, 200);
        QCOMPARE(str(paid.body["data"]["status"]), QStringLiteral("completed"));
        QCOMPARE(paid.body["data"]["total"], Json(348.0));
        // The key makes the repeat return the first answer in full. The version it names is out of
        // date by then or the order closed, but neither is held against it.
        QCOMPARE(client.post(path + u"/complete"_s, paying).body, paid.body);
        Json withoutKey = paying;
        withoutKey.erase("client_uuid");
        // Without the key the service cannot know it for a repeat, so it is a second attempt to
        // pay and is refused.
        QCOMPARE(client.post(path + u"/complete"_s, withoutKey).message(),
                 QStringLiteral("This order is already paid."));
        QCOMPARE(client.post(path + u"/lines"_s, {{"items", oneCola}}).status, 422);
        QCOMPARE(client.post(QStringLiteral("orders/999/complete"), withoutKey).status, 404);
    }

    // A recalled table's round carries its lines but not the discount or the free item's choice as
    // held: the order keeps them, its lines keep their modifiers and picks, its quote counts them,
    // and its bill shows it all.
    void aRoundKeepsWhatTheTableWasHeldWith() {
        auto service = start();
        QVERIFY(service);
        Client client(service->baseUrl());
        QVERIFY(ready(client));
        QVERIFY(openDrawer(client));
        // A pizza with a modifier and a deal with two picks: the parts of a line that could be
        // lost when it is sent back as part of a round.
        const Json lines =
            Json::array({{{"variant_id", 101}, {"quantity", 1}, {"modifier_ids", {1001}}},
                         {{"variant_id", 401},
                          {"quantity", 1},
                          {"deal_selections",
                           {{{"deal_item_id", 1}, {"product_variant_id", 102}, {"quantity", 1}},
                            {{"deal_item_id", 2}, {"product_variant_id", 302}, {"quantity", 2}}}}}});
        Reply held = client.post(u"orders"_s, {{"branch_id", 1},
                                               {"type", "dine_in"},
                                               {"table_number", "7"},
                                               {"discount", {{"type", "percent"}, {"value", 10}}},
                                               {"items", lines},
                                               {"hold", true}});
        QCOMPARE(held.status, 201);
        const std::int64_t id = held.body["data"]["id"].get<std::int64_t>();
        // 1000 and 2150 less 10 %, taxed at 16 %.
        QCOMPARE(held.body["data"]["total"], Json(3288.6));

        // What a recall makes of it: the service's own items read back into the till's payload.
        Json recalled = Json::array();
        // Rebuilds the request from the answer, and the names differ between them: the answer's
        // "product_variant_id" goes up as "variant_id", and a component's "variant_id" goes up as
        // "product_variant_id". Lists that are empty are left out.
        for (const Json &item : held.body["data"]["items"]) {
            Json line{{"variant_id", item["product_variant_id"]}, {"quantity", item["quantity"]}};
            Json ids = Json::array();
            for (const Json &modifier : item["modifiers"])
                ids.push_back(modifier["id"]);
            if (!ids.empty()) line["modifier_ids"] = ids;
            Json picks = Json::array();
            for (const Json &component : item["components"])
                picks.push_back({{"deal_item_id", component["deal_item_id"]},
                                 {"product_variant_id", component["variant_id"]},
                                 {"quantity", component["quantity"]}});
            if (!picks.empty()) line["deal_selections"] = picks;
            recalled.push_back(line);
        }
        // One bottle of water at 80 is the only thing new, so the total of the items rises from
        // 3150 to 3230.
        recalled.push_back({{"variant_id", 311}, {"quantity", 1}});
        Reply round =
            client.post(u"orders/%1/lines"_s.arg(id),
                        {{"branch_id", 1}, {"order_id", id}, {"type", "dine_in"}, {"items", recalled}});
        QCOMPARE(round.status, 200);
        const Json &order = round.body["data"];
        // The round named no discount, yet 10 % of the new 3230 is taken off. The held discount is
        // kept as a percentage and applied again, not as the amount of 315 it first gave.
        QCOMPARE(order["items_total"], Json(3230.0));
        QCOMPARE(order["discount_amount"], Json(323.0));
        QCOMPARE(str(order["discount_label"]), u"Discount 10%"_s);
        QCOMPARE(order["items"][0]["modifiers"][0]["name"], Json("Olives"));
        QCOMPARE(order["items"][1]["components"][1]["name"], Json("Cola"));
        QCOMPARE(order["items"][1]["components"][1]["price_delta"], Json(100.0));
        QCOMPARE(order["items"][1]["line_subtotal"], Json(2150.0));
        // The lines sent back unchanged are recognised as the ones already cooked, so the kitchen
        // gets a single ticket with the water on it.
        const QStringList tickets = ticketsOf(round.body);
        QCOMPARE(tickets.size(), 1);
        QVERIFY(tickets[0].contains(u"ADDED TO ORDER"_s) &&
                tickets[0].contains(u"1 x Mineral water 500 ml"_s));
        QVERIFY(!tickets[0].contains(u"Margherita"_s));

        // The pay sheet quotes the recalled cart, which has no discount of its own, at what paying
        // it will cost; a discount the cashier gives at the sheet stands instead of the held one.
        Json paying{{"branch_id", 1}, {"order_id", id}, {"type", "dine_in"}, {"items", recalled}};
        Reply quote = client.post(u"orders/quote"_s, paying);
        QCOMPARE(quote.status, 200);
        // The quote names the order by its id, which is how the service finds the discount the
        // request leaves out. A quote without it would be higher than what paying then costs.
        QCOMPARE(quote.body["data"]["totals"]["discount_amount"], order["discount_amount"]);
        QCOMPARE(quote.body["data"]["totals"]["total"], order["total"]);
        paying["discount"] = {{"type", "flat"}, {"value", 100}};
        QCOMPARE(client.post(u"orders/quote"_s, paying).body["data"]["totals"]["discount_amount"],
                 Json(100.0));

        // A bill is asked for with POST, and printer role, paper and switches go in the query. The
        // page comes back as printer bytes in base64.
        Reply bill = client.post(u"orders/%1/bill?role=receipt&paper=80mm&cut=1&drawer=0"_s.arg(id));
        const QString page = QString::fromLatin1(QByteArray::fromBase64(
            QByteArray::fromStdString(str(bill.body["data"]["escpos"]).toStdString())));
        // The rows are patterns because the gap between name and amount depends on the paper's
        // width. The drink's row shows the extra for one unit, 100, beside a quantity of 2.
        for (const QString &row :
             {u"\n1 x Margherita Small +1000\\.00\n"_s, u"\n   \\+ Olives +100\\.00\n"_s,
              u"\n   2 x Cola 1\\.5 litre +100\\.00\n"_s, u"\nDiscount 10% +-323\\.00\n"_s})
            QVERIFY2(page.contains(QRegularExpression(row)), qPrintable(row));
    }

    // Each kitchen job of an answer: its printer's id and the ticket's text.
    static QStringList ticketsOf(const Json &answer) {
        // The answer has to carry a "kitchen" list. Each job becomes one string of the form "2: "
        // and the decoded text, so a test can check the printer and the wording in one place.
        // Control bytes of the printer stay in the text.
        QStringList out;
        for (const Json &job : answer["kitchen"])
            out.append(QString::number(job["printer"]["id"].get<std::int64_t>()) + u": "_s +
                       QString::fromLatin1(QByteArray::fromBase64(
                           QByteArray::fromStdString(str(job["escpos"]).toStdString()))));
        return out;
    }

    // Holds, deliveries and rounds come back with the kitchen's tickets of what changed, for the
    // shop's kitchen printer (2); a round that changes nothing with none.
    void kitchenJobsOfHoldsAndRounds() {
        auto service = start();
        QVERIFY(service);
        Client client(service->baseUrl());
        QVERIFY(ready(client));
        QVERIFY(openDrawer(client));
        // A pizza with a note and a cola. The same list is used for the table and for the delivery
        // further down.
        const Json pizzaAndCola = Json::array({{{"variant_id", 102}, {"quantity", 1}, {"notes", "well done"}},
                                               {{"variant_id", 301}, {"quantity", 1}}});
        Reply held = client.post(u"orders"_s, {{"branch_id", 1},
                                               {"type", "dine_in"},
                                               {"table_number", "7"},
                                               {"items", pizzaAndCola},
                                               {"hold", true}});
        QCOMPARE(held.status, 201);
        QStringList tickets = ticketsOf(held.body);
        // Both items are for the same kitchen printer, so they share one ticket.
        QCOMPARE(tickets.size(), 1);
        QVERIFY(tickets[0].startsWith(u"2: "_s));
        for (const QString &part :
             {u"NEW ORDER"_s, u"Order "_s + str(held.body["data"]["order_no"]), u"Table 7"_s,
              u"1 x Margherita Large"_s, u"well done"_s, u"1 x Cola Can"_s})
            QVERIFY2(tickets[0].contains(part), qPrintable(part));
        const QString path = u"orders/%1/lines"_s.arg(held.body["data"]["id"].get<std::int64_t>());

        // Two more colas, the pizza taken off.
        Reply round = client.post(path, {{"items", Json::array({{{"variant_id", 301}, {"quantity", 3}}})}});
        QCOMPARE(round.status, 200);
        tickets = ticketsOf(round.body);
        // The service compares the old lines with the new ones: colas went from 1 to 3, which is 2
        // more, and the pizza went from 1 to none. Additions and cancellations go on separate
        // tickets, the additions first.
        QCOMPARE(tickets.size(), 2);
        QVERIFY(tickets[0].contains(u"ADDED TO ORDER"_s));
        QVERIFY(tickets[0].contains(u"2 x Cola Can"_s));
        QVERIFY(!tickets[0].contains(u"Margherita"_s));
        QVERIFY(tickets[1].contains(u"CANCELLED"_s));
        QVERIFY(tickets[1].contains(u"1 x Margherita Large"_s));
        QVERIFY(!tickets[1].contains(u"Cola"_s));

        Reply same = client.post(path, {{"items", Json::array({{{"variant_id", 301}, {"quantity", 3}}})},
                                        {"expected_lines_version", "2"}});
        QCOMPARE(same.status, 200);
        // Nothing changed, so there is nothing to cook and the list is empty, but the round still
        // counts as one: the version goes from 2 to 3.
        QVERIFY(ticketsOf(same.body).isEmpty());
        QCOMPARE(str(same.body["data"]["lines_version"]), u"3"_s);

        Reply delivery = client.post(
            u"orders"_s, {{"branch_id", 1},
                          {"type", "delivery"},
                          {"items", pizzaAndCola},
                          {"status", "confirmed"},
                          {"customer", {{"name", "Sara"}, {"phone", "0300"}, {"address", "12 Mall Rd"}}}});
        QCOMPARE(delivery.status, 201);
        QCOMPARE(ticketsOf(delivery.body).size(), 1);
        QVERIFY(ticketsOf(delivery.body)[0].contains(u"NEW ORDER"_s));
        // The kitchen is told it is a delivery, the table's ticket what kind of order it is.
        QVERIFY(ticketsOf(delivery.body)[0].contains(u"Type Delivery\n"_s));
        // The variable still holds the tickets of the round that changed something, since the
        // later answers were read without storing them. Its first ticket is the one with the added
        // colas.
        QVERIFY(tickets[0].contains(u"\nType Dine-in\n"_s));
    }

    // A sale paid at once is cooked too: its answer carries the kitchen's ticket, and so does the
    // same sale sent again after a lost answer. Paying a held table tells the kitchen only what the
    // cashier added at the pay sheet, again the same when the payment is sent twice.
    void paidSalesTellTheKitchenOnce() {
        auto service = start();
        QVERIFY(service);
        Client client(service->baseUrl());
        QVERIFY(ready(client));
        QVERIFY(openDrawer(client));
        Reply paid = client.post(u"orders"_s, sale("k-1"));
        QCOMPARE(paid.status, 201);
        QStringList tickets = ticketsOf(paid.body);
        QCOMPARE(tickets.size(), 1);
        for (const QString &part : {u"NEW ORDER"_s, u"Order LS-0001"_s, u"2 x Margherita Small"_s,
                                    u"   + Olives"_s, u"Type Takeaway"_s})
            QVERIFY2(tickets[0].contains(part), qPrintable(part));
        // The body as a whole is compared, kitchen tickets included. A till that lost the first
        // answer gets the ticket it still has to print.
        Reply again = client.post(u"orders"_s, sale("k-1"));
        QCOMPARE(again.status, 200);
        QCOMPARE(again.body, paid.body);

        const Json oneCola = Json::array({{{"variant_id", 301}, {"quantity", 1}}});
        Reply held = client.post(u"orders"_s, {{"branch_id", 1},
                                               {"type", "dine_in"},
                                               {"table_number", "4"},
                                               {"items", oneCola},
                                               {"hold", true}});
        QCOMPARE(held.status, 201);
        const QString path = u"orders/%1/complete"_s.arg(held.body["data"]["id"].get<std::int64_t>());
        // The payment lists the cola already held and one large pizza added at the last moment.
        // Only the pizza is new to the kitchen.
        Json paying{{"branch_id", 1},
                    {"type", "dine_in"},
                    {"items", Json::array({{{"variant_id", 301}, {"quantity", 1}},
                                           {{"variant_id", 102}, {"quantity", 1}}})},
                    {"payments", Json::array({{{"method", "cash"}, {"amount", 5000}}})},
                    {"client_uuid", "k-2"}};
        Reply completed = client.post(path, paying);
        QCOMPARE(completed.status, 200);
        tickets = ticketsOf(completed.body);
        QCOMPARE(tickets.size(), 1);
        QVERIFY2(tickets[0].contains(u"ADDED TO ORDER"_s), qPrintable(tickets[0]));
        QVERIFY2(tickets[0].contains(u"1 x Margherita Large"_s), qPrintable(tickets[0]));
        QVERIFY2(!tickets[0].contains(u"Cola"_s), qPrintable(tickets[0]));
        // The tickets come from the stored answer. Compared with the order as it now stands, the
        // repeat would find no change and give none.
        QCOMPARE(client.post(path, paying).body, completed.body);
    }

    // A call-centre delivery the till accepts waits on the dispatch board for a rider, with the
    // caller's name; a takeaway from the call centre does not go on the board.
    void anAcceptedDeliveryIsOnTheBoard() {
        auto service = start();
        QVERIFY(service);
        Client client(service->baseUrl());
        QVERIFY(ready(client));
        // Puts in an order as the call centre would and returns its id. The first call names no
        // type and becomes a delivery.
        const auto called = [&](const Json &body) {
            return client.post(u"/operator/incoming"_s, body).body["data"]["id"].get<std::int64_t>();
        };
        const std::int64_t delivery = called({{"customer", "Amina"}});
        const std::int64_t takeaway = called({{"type", "takeaway"}});
        // Before it is accepted a delivery is not on the board, so the two entries above do not
        // show yet.
        QCOMPARE(client.get(u"dispatch/board?branch_id=1"_s).body["data"], Json::array());
        QCOMPARE(client.post(u"orders/%1/accept"_s.arg(delivery)).status, 200);
        QCOMPARE(client.post(u"orders/%1/accept"_s.arg(takeaway)).status, 200);

        const Json rows = client.get(u"dispatch/board?branch_id=1"_s).body["data"];
        // Both orders were accepted and one row appears, the delivery. It waits without a rider,
        // given as an explicit null.
        QCOMPARE(rows.size(), std::size_t(1));
        QCOMPARE(rows[0]["id"], Json(delivery));
        QCOMPARE(rows[0]["dispatch_status"], Json("pending"));
        QCOMPARE(rows[0]["rider_id"], Json(nullptr));
        QCOMPARE(rows[0]["customer"]["name"], Json("Amina"));
        Reply assigned = client.post(u"orders/%1/dispatch/assign"_s.arg(delivery), {{"rider_id", 1}});
        QCOMPARE(assigned.status, 200);
        QCOMPARE(assigned.body["data"]["dispatch_status"], Json("assigned"));
    }

    // Walks one delivery from a rider being assigned to its coming back, with the refusals along
    // the way. The steps are the last part of the path, and the order's own status changes with
    // the last of them.
    void aDeliveryGoesThroughItsDispatchSteps() {
        auto service = start();
        QVERIFY(service);
        Client client(service->baseUrl());
        QVERIFY(ready(client));
        QVERIFY(openDrawer(client));
        Reply placed = client.post(QStringLiteral("orders"),
                                   {{"branch_id", 1},
                                    {"type", "delivery"},
                                    {"items", Json::array({{{"variant_id", 201}, {"quantity", 1}}})},
                                    {"delivery_charge", 150},
                                    {"status", "confirmed"}});
        QCOMPARE(placed.status, 201);
        QCOMPARE(str(placed.body["data"]["status"]), QStringLiteral("confirmed"));
        const QString path = u"orders/%1/dispatch/"_s.arg(placed.body["data"]["id"].get<std::int64_t>());

        // Nothing may come of the refusals: the assignment after them has to find the order still
        // waiting and succeed.
        Reply noRider = client.post(path + u"assign"_s, {{"branch_id", 1}});
        QCOMPARE(noRider.status, 422);
        QVERIFY(errorsOf(noRider, "rider_id").is_array());
        // Only a rider of the shop takes it: not someone unknown, nor the waiter (staff member 4).
        QCOMPARE(client.post(path + u"assign"_s, {{"branch_id", 1}, {"rider_id", 9}}).status, 422);
        QCOMPARE(client.post(path + u"assign"_s, {{"branch_id", 1}, {"rider_id", 4}}).status, 422);
        Reply assigned = client.post(path + u"assign"_s, {{"branch_id", 1}, {"rider_id", 2}});
        QCOMPARE(str(assigned.body["data"]["dispatch_status"]), QStringLiteral("assigned"));
        QCOMPARE(assigned.body["data"]["rider_id"], Json(2));
        QCOMPARE(str(client.post(path + u"out"_s, {{"occurred_at", "2024-03-05T15:00:00.000Z"}})
                         .body["data"]["dispatch_status"]),
                 QStringLiteral("out"));
        // A failed delivery changes two states at once: the dispatch step becomes failed, and the
        // order itself is voided.
        Reply failed = client.post(path + u"failed"_s, {{"failed_reason_id", 3}});
        QCOMPARE(str(failed.body["data"]["dispatch_status"]), QStringLiteral("failed"));
        QCOMPARE(failed.body["data"]["failed_reason_id"], Json(3));
        // A delivery that came back is voided and takes no further step.
        QCOMPARE(str(failed.body["data"]["status"]), QStringLiteral("voided"));
        QCOMPARE(client.post(path + u"out"_s).status, 422);
        // An unknown step is an unknown path, 404, whereas a known step that the order can no
        // longer take is 422.
        QCOMPARE(client.post(path + u"lost"_s).status, 404);

        // A takeaway has no dispatch, so even a step that exists is refused for it.
        Reply takeaway = client.post(QStringLiteral("orders"), sale("t-1"));
        const QString other =
            u"orders/%1/dispatch/out"_s.arg(takeaway.body["data"]["id"].get<std::int64_t>());
        QCOMPARE(client.post(other).status, 422);
    }

    // The path of a step on a delivery the till has just placed ("orders/<id>/dispatch/").
    static QString placedDelivery(Client &client) {
        // Returns an empty path when the order is refused, which callers check before they add a
        // step to it. The path ends in a slash, so the name of the step can be appended directly.
        Reply placed =
            client.post(u"orders"_s, {{"branch_id", 1},
                                      {"type", "delivery"},
                                      {"items", Json::array({{{"variant_id", 201}, {"quantity", 1}}})},
                                      {"status", "confirmed"}});
        if (placed.status != 201) return {};
        return u"orders/%1/dispatch/"_s.arg(placed.body["data"]["id"].get<std::int64_t>());
    }

    // A step sent again under the key it was taken with (its answer lost) is answered with the
    // order as it is, not taken again: an old "assign" does not take back an order that went out,
    // before or after the service restarts. A step under a new key is a new step.
    void aDispatchStepSentAgainUnderItsKeyIsTakenOnce() {
        QTemporaryDir dir;
        local_service::Options options;
        options.stateFile = dir.filePath(u"state.json"_s);
        // The body is kept for the whole test because the same bytes are sent three times: when
        // the step is taken, after the order has gone out, and after the restart.
        const Json assign{{"rider_id", 1}, {"client_uuid", "step-1"}};
        QString deviceToken;
        QString sessionToken;
        QString path;
        {
            // The inner block ends the first service before the second opens the same state file.
            // What the second needs, the tokens and the path, is copied out before that.
            auto service = start(options);
            QVERIFY(service);
            Client client(service->baseUrl());
            QVERIFY(ready(client));
            deviceToken = client.deviceToken;
            sessionToken = client.sessionToken;
            QVERIFY(openDrawer(client));
            path = placedDelivery(client);
            QVERIFY(!path.isEmpty());
            QCOMPARE(client.post(path + u"assign"_s, assign).status, 200);
            QCOMPARE(client.post(path + u"out"_s, {{"client_uuid", "step-2"}}).status, 200);
            // The repeat answers 200 but shows "out", the present state. A step that was carried
            // out again would show "assigned" and take the order off the road.
            Reply again = client.post(path + u"assign"_s, assign);
            QCOMPARE(again.status, 200);
            QCOMPARE(str(again.body["data"]["dispatch_status"]), u"out"_s);
        }
        auto restarted = start(options);
        QVERIFY(restarted);
        Client after(restarted->baseUrl());
        after.deviceToken = deviceToken;
        after.sessionToken = sessionToken;
        Reply again = after.post(path + u"assign"_s, assign);
        QCOMPARE(again.status, 200);
        QCOMPARE(str(again.body["data"]["dispatch_status"]), u"out"_s);
        // The same kind of step under a new key is carried out: the order goes from out back to
        // assigned, now with rider 2. This shows that the key and not the state held the repeats
        // back.
        Reply fresh = after.post(path + u"assign"_s, {{"rider_id", 2}, {"client_uuid", "step-3"}});
        QCOMPARE(str(fresh.body["data"]["dispatch_status"]), u"assigned"_s);
        QCOMPARE(fresh.body["data"]["rider_id"], Json(2));
    }

    // A step sent again without a key finds the order where that same step left it: it is answered
    // with the order as it is, a delivery that came back included. Another rider or another reason
    // is another step.
    void aStepTheOrderAlreadyShowsIsAnsweredWithTheOrder_data() {
        // The columns are the step, its body the first time and the second, and what the second
        // answer has to be. A null rider means that the rider is not compared.
        QTest::addColumn<QString>("action");
        QTest::addColumn<Json>("first");
        QTest::addColumn<Json>("again");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("state");
        QTest::addColumn<Json>("rider");
        QTest::newRow("came back") << u"failed"_s << Json{{"failed_reason_id", 3}}
                                   << Json{{"failed_reason_id", 3}} << 200 << u"failed"_s << Json();
        QTest::newRow("delivered") << u"delivered"_s << Json::object() << Json::object() << 200
                                   << u"delivered"_s << Json();
        QTest::newRow("taken by that rider") << u"assign"_s << Json{{"rider_id", 1}} << Json{{"rider_id", 1}}
                                             << 200 << u"assigned"_s << Json(1);
        QTest::newRow("given to another rider") << u"assign"_s << Json{{"rider_id", 1}}
                                                << Json{{"rider_id", 2}} << 200 << u"assigned"_s << Json(2);
        // The delivery was voided by the first step. The repeat with another reason is a new step
        // on a voided order and is refused, where the same reason would count as the one already
        // taken.
        QTest::newRow("came back for another reason")
            << u"failed"_s << Json{{"failed_reason_id", 3}} << Json{{"failed_reason_id", 1}} << 422
            << QString() << Json();
    }
    // No request carries a key here, so the service has only the state of the order and the
    // content of the step to know a repeat by.
    void aStepTheOrderAlreadyShowsIsAnsweredWithTheOrder() {
        QFETCH(QString, action);
        QFETCH(Json, first);
        QFETCH(Json, again);
        QFETCH(int, status);
        QFETCH(QString, state);
        QFETCH(Json, rider);
        auto service = start();
        QVERIFY(service);
        Client client(service->baseUrl());
        QVERIFY(ready(client));
        QVERIFY(openDrawer(client));
        const QString path = placedDelivery(client);
        QVERIFY(!path.isEmpty());
        QCOMPARE(client.post(path + action, first).status, 200);
        Reply sentAgain = client.post(path + action, again);
        QCOMPARE(sentAgain.status, status);
        if (status != 200) {
            QCOMPARE(sentAgain.message(), u"This delivery came back and was voided."_s);
            return;
        }
        QCOMPARE(str(sentAgain.body["data"]["dispatch_status"]), state);
        if (!rider.is_null()) QCOMPARE(sentAgain.body["data"]["rider_id"], rider);
    }

    // One request of a kind under a key: "create" places a delivery, "complete" pays `orderId`,
    // any other kind is that dispatch step on it.
    static Reply keyedRequest(Client &client, const QString &kind, std::int64_t orderId, const char *key) {
        // Sends the request of the given kind with just the fields it needs. The order's id is
        // ignored for "create", which makes a new order; the key is put in each of them, and that
        // is what the test is about.
        if (kind == u"create")
            return client.post(u"orders"_s, {{"branch_id", 1},
                                             {"type", "delivery"},
                                             {"items", Json::array({{{"variant_id", 201}, {"quantity", 1}}})},
                                             {"status", "confirmed"},
                                             {"client_uuid", key}});
        if (kind == u"complete")
            return client.post(u"orders/%1/complete"_s.arg(orderId),
                               {{"branch_id", 1},
                                {"shift_client_uuid", "d-1"},
                                {"payments", Json::array({{{"method", "cash"}, {"amount", 5000}}})},
                                {"client_uuid", key}});
        return client.post(u"orders/%1/dispatch/%2"_s.arg(orderId).arg(kind),
                           {{"rider_id", 1}, {"client_uuid", key}});
    }

    // A key is one request. Sent again for that same request on the same order (its answer lost),
    // it is answered with the order as that request left it; sent for another kind of request, or
    // on another order, it is refused, and nothing is done under it.
    void aKeyAnswersOnlyItsOwnRequest_data() {
        // The first three rows repeat a request exactly and are answered. The others use the key
        // for another kind of request or another order and are refused, whichever of the two
        // requests came first.
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("then");
        QTest::addColumn<bool>("onAnotherOrder");
        QTest::addColumn<bool>("answered");
        QTest::newRow("an order created again") << u"create"_s << u"create"_s << false << true;
        QTest::newRow("an order paid again") << u"complete"_s << u"complete"_s << false << true;
        QTest::newRow("a step taken again") << u"assign"_s << u"assign"_s << false << true;
        QTest::newRow("the creation key pays the order") << u"create"_s << u"complete"_s << false << false;
        QTest::newRow("the creation key as a step") << u"create"_s << u"assign"_s << false << false;
        QTest::newRow("the payment key creates an order") << u"complete"_s << u"create"_s << false << false;
        QTest::newRow("the payment key as a step") << u"complete"_s << u"out"_s << false << false;
        QTest::newRow("the payment key pays another order")
            << u"complete"_s << u"complete"_s << true << false;
        QTest::newRow("a step's key for another step") << u"assign"_s << u"out"_s << false << false;
        QTest::newRow("a step's key on another order") << u"assign"_s << u"assign"_s << true << false;
        QTest::newRow("a step's key creates an order") << u"out"_s << u"create"_s << false << false;
    }
    // Two deliveries exist beforehand, so there is an order to use the key on and another to
    // misuse it on. The state of both is read before the second request and compared afterwards.
    void aKeyAnswersOnlyItsOwnRequest() {
        QFETCH(QString, first);
        QFETCH(QString, then);
        QFETCH(bool, onAnotherOrder);
        QFETCH(bool, answered);
        auto service = start();
        QVERIFY(service);
        Client client(service->baseUrl());
        QVERIFY(ready(client));
        QVERIFY(openDrawer(client));
        const auto placed = [&client](const char *key) {
            const Reply reply = keyedRequest(client, u"create"_s, 0, key);
            // Gives 0 for an order that was not taken, and no order has that id, so the check
            // below catches either of the two failing.
            return reply.status == 201 ? reply.body["data"].value("id", std::int64_t(0)) : std::int64_t(0);
        };
        const std::int64_t order = placed("placed-1");
        const std::int64_t other = placed("placed-2");
        QVERIFY(order && other);

        const Reply taken = keyedRequest(client, first, order, "key-1");
        QVERIFY2(taken.status == 200 || taken.status == 201, qPrintable(taken.message()));
        // For "create" this is the new order and not the one passed in; for the other kinds it is
        // the same order. Reading it from the answer covers both.
        const std::int64_t takenOn = taken.body["data"].value("id", std::int64_t(0));
        const Json before = client.get(u"orders/%1"_s.arg(takenOn)).body;
        const Json otherBefore = client.get(u"orders/%1"_s.arg(other)).body;

        Reply again = keyedRequest(client, then, onAnotherOrder ? other : takenOn, "key-1");
        if (answered) {
            QCOMPARE(again.status, 200);
            // The statuses may differ, 201 the first time and 200 the second, but the order in the
            // answer must be the same in each field.
            QCOMPARE(again.body["data"], taken.body["data"]);
        } else {
            QCOMPARE(again.status, 422);
            QCOMPARE(again.message(), u"This client uuid was already used for another request."_s);
            QCOMPARE(errorsOf(again, "client_uuid"), Json::array({again.message().toStdString()}));
        }
        QCOMPARE(client.get(u"orders/%1"_s.arg(takenOn)).body, before);
        QCOMPARE(client.get(u"orders/%1"_s.arg(other)).body, otherBefore);
        // Ids count up by one, so the id after the highest known one would be taken by any order
        // made in secret. With orders 1 and 2 placed and 3 created under the key, order 4 must not
        // exist.
        const std::int64_t next = std::max(takenOn, other) + 1;
        QCOMPARE(client.get(u"orders/%1"_s.arg(next)).status, 404);
    }

    // Expenses and cash movements follow the rule of sales: one record per key. Each is sent
    // twice, then once with a fault under a new key.
    void expensesAndCashMovementsAreKeptOncePerClientUuid() {
        auto service = start();
        QVERIFY(service);
        Client client(service->baseUrl());
        QVERIFY(ready(client));
        QVERIFY(openDrawer(client));
        const Json expense{{"expense_category_id", 4},
                           {"paid_from", "till"},
                           {"amount", 120.5},
                           {"payee", "Milk man"},
                           {"branch_id", 1},
                           {"client_uuid", "e-1"},
                           {"rung_at", "2024-03-05T14:30:00.000Z"}};
        Reply spent = client.post(QStringLiteral("expenses"), expense);
        QCOMPARE(spent.status, 201);
        QCOMPARE(spent.body["data"]["amount"], Json(120.5));
        QCOMPARE(str(spent.body["data"]["payee"]), QStringLiteral("Milk man"));
        // The repeat gives the id of the record already kept, so no second expense was made.
        QCOMPARE(client.post(QStringLiteral("expenses"), expense).body["data"]["id"],
                 spent.body["data"]["id"]);
        Json noAmount = expense;
        noAmount.erase("amount");
        noAmount["client_uuid"] = "e-2";
        Reply refused = client.post(QStringLiteral("expenses"), noAmount);
        QCOMPARE(refused.status, 422);
        QVERIFY(errorsOf(refused, "amount").is_array());

        const Json movement{{"direction", "in"},
                            {"amount", 500},
                            {"cash_movement_reason_id", 2},
                            {"note", "Change"},
                            {"client_uuid", "m-1"},
                            {"shift_client_uuid", "d-1"},
                            {"rung_at", "2024-03-05T14:40:00.000Z"}};
        Reply moved = client.post(QStringLiteral("cash-movements"), movement);
        QCOMPARE(moved.status, 201);
        QCOMPARE(str(moved.body["data"]["movement_no"]), QStringLiteral("CM-0001"));
        QCOMPARE(str(moved.body["data"]["recorded_by"]), QStringLiteral("Cara Cashier"));
        // The answer to the repeat equals the first in full, movement number included, so no
        // number was used up.
        QCOMPARE(client.post(QStringLiteral("cash-movements"), movement).body, moved.body);
        // A movement of a drawer whose opening has not gone up waits for it: the sync reads "shift".
        Json early = movement;
        early["client_uuid"] = "m-2";
        early["shift_client_uuid"] = "d-later";
        Reply waiting = client.post(QStringLiteral("cash-movements"), early);
        QCOMPARE(waiting.status, 422);
        QVERIFY(errorsOf(waiting, "shift").is_array());
        // A figure that rounds to nothing is no money moved or spent.
        for (const char *path : {"cash-movements", "expenses"}) {
            // The amount of 0.004 is above zero as sent but becomes 0.00 when rounded to two
            // places. It is judged after rounding, and both paths have to do so.
            Json tiny = QLatin1StringView(path) == QLatin1StringView("expenses") ? expense : movement;
            tiny["amount"] = 0.004;
            tiny["client_uuid"] = "tiny";
            Reply nothing = client.post(QString::fromLatin1(path), tiny);
            QCOMPARE(nothing.status, 422);
            QVERIFY(errorsOf(nothing, "amount").is_array());
        }
    }

    // A till that took a drawer over from the service knows it by its id, under a client uuid of its
    // own: a sale naming the id goes into that drawer.
    void aSaleNamesItsDrawerByIdOrByUuid_data() {
        QTest::addColumn<Json>("naming");
        QTest::addColumn<int>("status");
        // A fresh service gives its first drawer the id 1. When the id is known it is enough, and
        // the key beside it, which the service never saw, does no harm.
        QTest::newRow("its id, with the till's own uuid")
            << Json{{"shift_id", 1}, {"shift_client_uuid", "made-on-the-till"}} << 201;
        QTest::newRow("its id alone") << Json{{"shift_id", 1}} << 201;
        QTest::newRow("its uuid") << Json{{"shift_client_uuid", "d-1"}} << 201;
        QTest::newRow("a uuid the service never heard of")
            << Json{{"shift_client_uuid", "made-on-the-till"}} << 422;
        QTest::newRow("an id of no drawer") << Json{{"shift_id", 2}} << 422;
    }
    // The standard key is removed before the row's own naming goes in. Left in place, it would
    // lead to the right drawer by itself and hide what the row is about.
    void aSaleNamesItsDrawerByIdOrByUuid() {
        QFETCH(Json, naming);
        QFETCH(int, status);
        auto service = start();
        QVERIFY(service);
        Client client(service->baseUrl());
        QVERIFY(ready(client));
        QVERIFY(openDrawer(client, 1000));
        Json body = sale("n-1");
        body.erase("shift_client_uuid");
        for (const auto &[key, value] : naming.items())
            body[key] = value;
        Reply taken = client.post(QStringLiteral("orders"), body);
        QCOMPARE(taken.status, status);
        if (status == 201)
            QCOMPARE(taken.body["data"]["shift_id"], Json(1));
        else
            QVERIFY(errorsOf(taken, "shift").is_array());
    }

    // Checks each figure of a closed drawer against two sales and two cash movements, then adds a
    // sale after the close and looks for it in the state file.
    void theDrawerFiguresCountItsSales() {
        QTemporaryDir dir;
        local_service::Options options;
        options.stateFile = dir.filePath(QStringLiteral("state.json"));
        auto service = start(options);
        QVERIFY(service);
        Client client(service->baseUrl());
        QVERIFY(ready(client));
        QVERIFY(openDrawer(client, 1000));
        QCOMPARE(client.post(QStringLiteral("orders"), sale("f-1")).status, 201);
        Json byCard = sale("f-2");
        byCard["payments"] = Json::array({{{"method", "card"}, {"amount", 2100}}});
        // This sale comes to 1890: 2000 less 10 % is 1800, and the card rate of 5 % adds 90. Its
        // payment is left at 2100, which is the amount the card line below shows.
        byCard["discount"] = {{"type", "percent"}, {"value", 10}};
        QCOMPARE(client.post(QStringLiteral("orders"), byCard).status, 201);
        // Cash put in and cash taken out, apart from any sale. They change what should be in the
        // drawer but not the sales figures.
        for (const auto &[uuid, direction, amount] :
             {std::tuple("m-in", "in", 500), std::tuple("m-out", "out", 200)})
            QCOMPARE(client
                         .post(QStringLiteral("cash-movements"), {{"direction", direction},
                                                                  {"amount", amount},
                                                                  {"cash_movement_reason_id", 1},
                                                                  {"client_uuid", uuid},
                                                                  {"shift_client_uuid", "d-1"}})
                         .status,
                     201);

        Reply closed =
            client.post(QStringLiteral("shifts/close"), {{"counted_cash", 3620}, {"client_uuid", "d-1"}});
        const Json totals = closed.body["data"]["totals"];
        QCOMPARE(totals["orders_count"], Json(2));
        QCOMPARE(totals["gross_sales"], Json(4000.0));
        QCOMPARE(totals["discount_total"], Json(200.0));
        QCOMPARE(totals["net_sales"], Json(3800.0));
        QCOMPARE(totals["tax_total"], Json(410.0)); // 320 in cash, 90 by card on 1800
        // The two orders as sold: 2320 in cash and 1890 by card.
        QCOMPARE(totals["total_sales"], Json(4210.0));
        QCOMPARE(totals["by_payment_method"][0],
                 Json({{"method", "cash"}, {"label", "Cash"}, {"count", 1}, {"amount", 2320.0}}));
        QCOMPARE(totals["by_payment_method"][1]["amount"], Json(2100.0));
        QCOMPARE(totals["by_discount_source"][0]["amount"], Json(200.0));
        QCOMPARE(totals["cash_sales"], Json(2320.0));
        QCOMPARE(totals["cash_in_total"], Json(500.0));
        QCOMPARE(totals["cash_out_total"], Json(200.0));
        // The float of 1000, cash sales of 2320 and 500 put in, less 200 taken out, make 3620. The
        // card payment is not in it. The close counted the same amount, so nothing is missing.
        QCOMPARE(totals["expected_cash"], Json(3620.0));
        QCOMPARE(totals["cash_variance"], Json(0.0));

        // A sale taken offline reaches the service after its drawer closed: the figures follow.
        QCOMPARE(client.post(QStringLiteral("orders"), sale("f-3")).status, 201);
        // Ends the first service before the second one opens the file. Unlike a block, this keeps
        // the client in reach, whose tokens are used again below.
        service.reset();
        auto restarted = start(options);
        QVERIFY(restarted);
        Client after(restarted->baseUrl());
        after.deviceToken = client.deviceToken;
        after.sessionToken = client.sessionToken;
        QCOMPARE(after.post(QStringLiteral("orders"), sale("f-1")).status, 200);
        // The file is read after the restart because opening the store folds its log into it.
        // Before that, the late sale might stand in the log alone.
        QFile file(options.stateFile);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const Json state = jsonOf(file.readAll().toStdString());
        QCOMPARE(state["shifts"][0]["totals"]["orders_count"], Json(3));
        // The late sale adds its 2320 in cash to the 3620 expected at the close, which makes 5940.
        // A closed drawer's figures are therefore not final while sales are still on their way.
        QCOMPARE(state["shifts"][0]["totals"]["expected_cash"], Json(5940.0));
    }

    // Cash handed to a supplier out of the till leaves the drawer: the figures say how much, once
    // per payment however often it is sent.
    void suppliersPaidOutOfTheTillLowerTheDrawersCash() {
        auto service = start();
        QVERIFY(service);
        Client client(service->baseUrl());
        QVERIFY(ready(client));
        const Json payment{{"amount", 2000}, {"paid_from", "till"}, {"client_uuid", "p-1"}};
        // Before a drawer is open, the payment leaves no drawer short.
        QCOMPARE(client.post(QStringLiteral("suppliers/1/payments"), {{"amount", 50}, {"paid_from", "till"}})
                     .status,
                 201);
        QVERIFY(openDrawer(client, 5000));
        const Json drawerId = client.get(QStringLiteral("shifts/current")).body["shift"]["id"];
        // The repeat also answers 201, not the 200 a repeated sale gets, so the status does not
        // tell a new payment from a known one. The figures below do.
        QCOMPARE(client.post(QStringLiteral("suppliers/1/payments"), payment).status, 201);
        QCOMPARE(client.post(QStringLiteral("suppliers/1/payments"), payment).status, 201);
        QCOMPARE(
            client.post(QStringLiteral("suppliers/2/payments"), {{"amount", 300.5}, {"paid_from", "till"}})
                .status,
            201);

        const Json figures =
            client.get(u"shifts/%1/declaration"_s.arg(drawerId.get<std::int64_t>())).body["figures"];
        // The 2000 counts once and 300.50 is added, while the 50 paid before the drawer was open
        // is left out. The float of 5000 less 2300.50 leaves 2699.50.
        QCOMPARE(figures["cash_to_suppliers"], Json(2300.5));
        QCOMPARE(figures["expected_cash"], Json(2699.5));
        // Not counted yet: no count and no difference.
        QCOMPARE(figures["counted_cash"], Json(nullptr));
        QCOMPARE(figures["cash_variance"], Json(nullptr));
        Reply closed =
            client.post(QStringLiteral("shifts/close"), {{"counted_cash", 2699.5}, {"client_uuid", "d-1"}});
        QCOMPARE(closed.body["data"]["totals"]["cash_to_suppliers"], Json(2300.5));
        QCOMPARE(closed.body["data"]["totals"]["cash_variance"], Json(0.0));
    }

    // What the suppliers were paid out of a drawer stays in its figures across a restart, and a
    // payment sent again after the restart under its key is not taken out of the drawer twice.
    void suppliersPaidOutOfTheTillSurviveARestart() {
        // Both services have the same state file in a directory that is removed with the test, so
        // a run does not see what an earlier one left.
        QTemporaryDir dir;
        local_service::Options options;
        options.stateFile = dir.filePath(QStringLiteral("state.json"));
        const Json payment{{"amount", 1200}, {"paid_from", "till"}, {"client_uuid", "p-9"}};
        std::pair<QString, QString> tokens;
        std::int64_t drawerId = 0;
        Json taken;
        {
            auto service = start(options);
            QVERIFY(service);
            Client client(service->baseUrl());
            QVERIFY(ready(client));
            // The tokens outlive the first service. The service remembers pairings and sessions in
            // its state, so they are good for the second one without pairing again.
            tokens = {client.deviceToken, client.sessionToken};
            QVERIFY(openDrawer(client, 5000));
            drawerId = client.get(QStringLiteral("shifts/current")).body["shift"]["id"].get<std::int64_t>();
            Reply paid = client.post(QStringLiteral("suppliers/1/payments"), payment);
            QCOMPARE(paid.status, 201);
            taken = paid.body;
        }
        auto service = start(options);
        QVERIFY(service);
        Client client(service->baseUrl());
        std::tie(client.deviceToken, client.sessionToken) = tokens;
        const QString declaration = u"shifts/%1/declaration"_s.arg(drawerId);
        Json figures = client.get(declaration).body["figures"];
        QCOMPARE(figures["cash_to_suppliers"], Json(1200.0));
        // The drawer was opened with 5000 and 1200 went to the supplier. The figure is the same
        // before and after the repeat that follows.
        QCOMPARE(figures["expected_cash"], Json(3800.0));

        Reply again = client.post(QStringLiteral("suppliers/1/payments"), payment);
        QCOMPARE(again.status, 201);
        // The answer given before the restart comes back unchanged, so answers to keyed payments
        // are part of what the state keeps.
        QCOMPARE(again.body, taken);
        figures = client.get(declaration).body["figures"];
        QCOMPARE(figures["cash_to_suppliers"], Json(1200.0));
        Reply closed =
            client.post(QStringLiteral("shifts/close"), {{"counted_cash", 3800}, {"client_uuid", "d-1"}});
        QCOMPARE(closed.body["data"]["totals"]["cash_variance"], Json(0.0));
    }

    // Looks at the state from both sides: what may stand in the file, and what a second service
    // makes of it.
    void theStateFileKeepsPairingsSessionsAndDrawers() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        local_service::Options options;
        options.stateFile = dir.filePath(QStringLiteral("state.json"));
        QString deviceToken;
        QString sessionToken;
        QString claimSecret;
        {
            auto service = start(options);
            QVERIFY(service);
            Client client(service->baseUrl());
            QVERIFY(ready(client));
            deviceToken = client.deviceToken;
            sessionToken = client.sessionToken;
            QCOMPARE(client
                         .post(QStringLiteral("shifts/open"), {{"opening_float", 250},
                                                               {"opened_at", "2024-03-05T14:00:00Z"},
                                                               {"client_uuid", "u-7"}})
                         .status,
                     200);
            claimSecret =
                str(client.post(QStringLiteral("terminals/register"), registration("DEMOWAIT", "win-waiting"))
                        .body["claim_secret"]);
        }
        QFile file(options.stateFile);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray saved = file.readAll();
        // None of the three secrets may stand in the file as it was handed out. The service can
        // still recognise them afterwards, as the second half of the test shows.
        QVERIFY(!saved.contains(deviceToken.toLatin1()));
        QVERIFY(!saved.contains(sessionToken.toLatin1()));
        QVERIFY(!saved.contains(claimSecret.toLatin1()));
        // Neither the group nor other users may read the file; the mask leaves just those two bits
        // to be compared with none.
        QCOMPARE(file.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther),
                 QFileDevice::Permissions());

        auto restarted = start(options);
        QVERIFY(restarted);
        Client client(restarted->baseUrl());
        client.deviceToken = deviceToken;
        client.sessionToken = sessionToken;
        QCOMPARE(str(client.get(QStringLiteral("terminals/mine")).body["terminal"]["name"]),
                 QStringLiteral("Front till"));
        QCOMPARE(str(client.get(QStringLiteral("auth/me")).body["user"]["name"]),
                 QStringLiteral("Cara Cashier"));
        QCOMPARE(client.get(QStringLiteral("shifts/current")).body["shift"]["client_uuid"], Json("u-7"));
        // The registration was still waiting when the first service ended. It can be approved and
        // claimed now, so waiting registrations are kept along with the paired tills.
        restarted->approveWaiting();
        Reply claimed =
            client.post(QStringLiteral("terminals/claim"),
                        {{"device_serial", "win-waiting"}, {"claim_secret", claimSecret.toStdString()}});
        QVERIFY(!str(claimed.body["device_token"]).isEmpty());
        // A new terminal after a restart does not reuse the first one's id.
        QVERIFY(claimed.body["terminal"]["id"] !=
                client.get(QStringLiteral("terminals/mine")).body["terminal"]["id"]);
    }

    // What a day changes comes back after a restart: an order changed after it was taken, sales,
    // and a log whose last line the stopped program had not finished.
    void theStateSurvivesARestartChangeByChange() {
        QTemporaryDir dir;
        local_service::Options options;
        options.stateFile = dir.filePath(QStringLiteral("state.json"));
        QString deviceToken;
        QString sessionToken;
        std::int64_t heldId = 0;
        {
            auto service = start(options);
            QVERIFY(service);
            Client client(service->baseUrl());
            QVERIFY(ready(client));
            deviceToken = client.deviceToken;
            sessionToken = client.sessionToken;
            QVERIFY(openDrawer(client));
            // The order of these requests fixes the ids: the sale comes right before the held
            // table and the second sale right after it. The last check counts on that.
            QCOMPARE(client.post(QStringLiteral("orders"), sale("r-1")).status, 201);
            Reply held =
                client.post(u"orders"_s, {{"branch_id", 1},
                                          {"type", "dine_in"},
                                          {"table_number", "4"},
                                          {"items", Json::array({{{"variant_id", 101}, {"quantity", 1}}})},
                                          {"hold", true}});
            QCOMPARE(held.status, 201);
            heldId = held.body["data"]["id"].get<std::int64_t>();
            // Voiding changes an order that was written earlier. The change has to reach the log
            // as well, or the order would be open again after the restart.
            QCOMPARE(client
                         .post(u"orders/%1/void"_s.arg(heldId),
                               {{"reason", "Left before ordering"}, {"approval_token", "any"}})
                         .status,
                     200);
            QCOMPARE(client.post(QStringLiteral("orders"), sale("r-2")).status, 201);
        }
        // The program stopped half-way through writing a line: that line never happened.
        QFile log(options.stateFile + QStringLiteral(".log"));
        QVERIFY(log.exists());
        QCOMPARE(log.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther),
                 QFileDevice::Permissions());
        // Adds the beginning of a record without its end or a line break, as a program stopped in
        // mid-write would leave it. The record claims the id 99.
        QVERIFY(log.open(QIODevice::Append));
        log.write("{\"orders\":[{\"id\":99,\"terminal");
        log.close();

        auto restarted = start(options);
        QVERIFY(restarted);
        Client after(restarted->baseUrl());
        after.deviceToken = deviceToken;
        after.sessionToken = sessionToken;
        const Json voided = after.get(u"orders/%1"_s.arg(heldId)).body["data"];
        QCOMPARE(voided["status"], Json("voided"));
        QCOMPARE(voided["void_reason"], Json("Left before ordering"));
        // Both sales are known by their keys, and the next order takes the next number.
        QCOMPARE(after.post(QStringLiteral("orders"), sale("r-1")).status, 200);
        QCOMPARE(after.post(QStringLiteral("orders"), sale("r-2")).status, 200);
        Reply next = after.post(QStringLiteral("orders"), sale("r-3"));
        QCOMPARE(next.status, 201);
        // The second sale has the id after the held order, so the next is two after it. Had the
        // unfinished line been taken in, the ids would go on from 99.
        QCOMPARE(next.body["data"]["id"], Json(heldId + 2));
    }

    // A rider counted in before a restart stays counted in: the board does not ask for the count
    // again, the count sent again under its key is the one taken, and a later count is a new one.
    void aRidersCountSurvivesARestart() {
        // The same count is sent in each of three runs and has to be taken in the first alone. The
        // fourth start then sends a new key.
        QTemporaryDir dir;
        local_service::Options options;
        options.stateFile = dir.filePath(QStringLiteral("state.json"));
        const Json count{{"branch_id", 1}, {"rider_id", 2}, {"declared_cash", 350}, {"client_uuid", "rc-7"}};
        std::pair<QString, QString> tokens;
        Json taken;
        // The same till on the same state file, three starts of the service.
        for (int run = 0; run < 3; ++run) {
            auto service = start(options);
            QVERIFY(service);
            Client client(service->baseUrl());
            if (run == 0) {
                QVERIFY(ready(client));
                tokens = {client.deviceToken, client.sessionToken};
            }
            std::tie(client.deviceToken, client.sessionToken) = tokens;
            // The board is read before the count is sent, so in the second and third run the row
            // can only come from the saved state.
            const Json rows = client.get(u"dispatch/settlements?branch_id=1"_s).body["data"];
            // The status is 201 in each run, a repeat included. Whether a new record was made is
            // seen from the data, which must equal that of the first run.
            Reply counted = client.post(u"dispatch/settlements"_s, count);
            QCOMPARE(counted.status, 201);
            if (run == 0) {
                QCOMPARE(rows, Json::array());
                taken = counted.body["data"];
                continue;
            }
            QCOMPARE(rows.size(), std::size_t(1));
            QCOMPARE(rows[0]["rider_id"], Json(2));
            QCOMPARE(rows[0]["settled"], Json(true));
            QCOMPARE(rows[0]["declared"], Json(350.0));
            QCOMPARE(counted.body["data"], taken);
        }
        auto service = start(options);
        QVERIFY(service);
        Client client(service->baseUrl());
        std::tie(client.deviceToken, client.sessionToken) = tokens;
        Reply next =
            client.post(u"dispatch/settlements"_s,
                        {{"branch_id", 1}, {"rider_id", 2}, {"declared_cash", 0}, {"client_uuid", "rc-8"}});
        QCOMPARE(next.status, 201);
        // The next count gets the id 2 after three sends of the first, so the repeats made no
        // records. It declares 0, which is a valid count and not a missing one.
        QCOMPARE(next.body["data"]["id"], Json(2));
    }

    // 5,000 orders one after the other: each costs a short line, not the whole state written
    // again (which took 0.4 s an order after 2,000), and the store opened again holds every one.
    void fiveThousandOrdersCostAShortWriteEach() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("state.json"));
        // Makes a new QFileInfo each time, because the object keeps what it read and would go on
        // giving the old size. A file that does not exist yet counts as 0.
        const auto sizeOf = [](const QString &file) { return QFileInfo(file).size(); };
        local_service::StateStore store(path);
        // Works on the store directly, without HTTP, so the measured work is that of saving alone.
        local_service::ServiceState state = store.open();
        // An order about as long as the service's answer for a sale of a few lines.
        Json data = {
            {"status", "completed"}, {"type", "takeaway"}, {"total", 2320.0}, {"items", Json::array()}};
        for (int line = 0; line < 4; ++line)
            data["items"].push_back({{"product_variant_id", 101 + line},
                                     {"name", "Chicken karahi, half"},
                                     {"quantity", 2},
                                     {"unit_price", 1000.0},
                                     {"modifiers", Json::array({{{"id", 1001}, {"name", "Extra raita"}}})}});
        int folds = 0;
        // The work of the saves, not the wall clock: on a loaded machine the wall clock measures
        // the other jobs, while a state written again whole costs this thread the same anywhere.
        const auto threadCpuMs = [] {
            // This clock counts the processor time of the calling thread. Seconds and nanoseconds
            // are brought to whole milliseconds; time spent waiting for the disk or for other
            // programs is not in it.
            timespec now{};
            clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
            return qint64(now.tv_sec) * 1000 + now.tv_nsec / 1'000'000;
        };
        qint64 lastThousandFrom = 0;
        for (std::int64_t id = 1; id <= 5000; ++id) {
            // Measuring starts when 4,000 orders are already there. If each save wrote the whole
            // state, the last thousand would be the most costly, so this is where it would show.
            if (id == 4001) lastThousandFrom = threadCpuMs();
            data["id"] = id;
            // The new order is added at the end and the save is told of no changed ones: the store
            // finds added orders by itself, and the second argument is for earlier ones that were
            // altered.
            state.orders.push_back({id, 1, 1, QStringLiteral("o-%1").arg(id), std::nullopt, data, {}});
            state.nextOrderId = id + 1;
            const qint64 copyBefore = sizeOf(path);
            const qint64 logBefore = sizeOf(store.logPath());
            QString error;
            QVERIFY2(store.save(state, {}, &error), qPrintable(error));
            // A log that became shorter was folded into the full copy during this save. Such a
            // save is allowed to write much, so it is counted and the size checks below are
            // skipped.
            if (sizeOf(store.logPath()) < logBefore) {
                ++folds;
                continue;
            }
            // An ordinary save leaves the full copy as it is and adds less than 2 KB to the log.
            // The limit holds for the last order as for the first, so the cost does not grow with
            // the number of orders.
            QCOMPARE(sizeOf(path), copyBefore);
            QVERIFY2(sizeOf(store.logPath()) - logBefore < 2048, qPrintable(QString::number(id)));
        }
        // Covers the saves from order 4,001 to 5,000, together with any folds that fall among
        // them.
        const qint64 spent = threadCpuMs() - lastThousandFrom;
        // The whole copy is written again only as the log outgrows it: a few times in a day.
        QVERIFY2(folds <= 8, qPrintable(QString::number(folds)));
        QVERIFY2(spent < patient(10'000), qPrintable(QString::number(spent)));

        // One taken early is changed late: only that one goes in the line.
        state.orders[9].data["status"] = "voided";
        const qint64 logBefore = sizeOf(store.logPath());
        QString error;
        QVERIFY(store.save(state, {10}, &error));
        QVERIFY(sizeOf(store.logPath()) - logBefore < 2048);

        local_service::StateStore again(path);
        // A second store on the same path reads the copy and the log together. The early change
        // and the last order added both have to be in what it gives back.
        const local_service::ServiceState back = again.open();
        QCOMPARE(back.orders.size(), size_t(5000));
        QCOMPARE(back.nextOrderId, 5001);
        QCOMPARE(back.orders[9].data["status"], Json("voided"));
        QCOMPARE(back.orders[4999].data, state.orders[4999].data);
        QCOMPARE(back.orders[4999].clientUuid, std::optional(QStringLiteral("o-5000")));
        // Opened, it folded its log: it starts the next day empty.
        QCOMPARE(sizeOf(again.logPath()), 0);
    }

    // From plain to subtle: no JSON, JSON without the parts of a state, and a complete state in
    // which one token hash is a number. The last shows that the types inside the records are
    // checked too.
    void aDamagedStateFileStopsTheStart_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("not JSON") << QByteArray("{");
        QTest::newRow("not a state") << QByteArray("{}");
        QTest::newRow("token of another type") << QByteArray(
            R"({"version":1,"next_terminal_id":2,"next_shift_id":1,"terminals":[{"id":1,"name":"T",)"
            R"("serial":"s","serial_source":"random","label":"L","token_sha256":7}],"waiting":[],)"
            R"("sessions":[],"shifts":[]})");
    }

    void aDamagedStateFileStopsTheStart() {
        QFETCH(QByteArray, content);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("state.json"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
        file.close();
        local_service::Options options;
        // The service is built directly here, so the data file that start() would fill in has to
        // be named. Without it the exception might come from the missing data and not from the
        // damaged state.
        options.dataFile = sourceDir + QStringLiteral("/demo_data.json");
        options.stateFile = path;
        // The constructor itself has to throw. A service that began with an empty state would
        // forget pairings, open drawers and sales that the damaged file may still hold.
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, LocalService{options});
        // Nothing was overwritten: the operator can still look at what broke.
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), content);
    }

    // The demo README is the one place the demo secrets stand in the clear; the data file keeps their
    // hashes, and the two must agree or the newcomer cannot sign in.
    void theDemoDataKeepsHashesThatMatchTheReadme() {
        const auto data = local_service::DemoData::load(sourceDir + QStringLiteral("/demo_data.json"));
        QFile readmeFile(sourceDir + QStringLiteral("/DEMO_README.md"));
        QVERIFY(readmeFile.open(QIODevice::ReadOnly));
        const QString readme = QString::fromUtf8(readmeFile.readAll());
        QFile dataFile(sourceDir + QStringLiteral("/demo_data.json"));
        QVERIFY(dataFile.open(QIODevice::ReadOnly));
        const QByteArray raw = dataFile.readAll();

        // Matches the staff rows of the README's table and captures the last three columns:
        // address, password and PIN. The address must contain an @, which keeps headings and other
        // tables out.
        static const QRegularExpression row(
            QStringLiteral(R"(^\| [^|]+ \| [^|]+ \| (\S+@\S+) \| (\S+) \| (\S+) \|$)"),
            QRegularExpression::MultilineOption);
        int people = 0;
        // The count goes up with each match and is compared with the number of staff at the end.
        // If the table changed its form and nothing matched, the loop would pass without a check,
        // and the count is what notices.
        for (auto it = row.globalMatch(readme); it.hasNext(); ++people) {
            const auto match = it.next();
            const auto *staff = data.staffByEmail(match.captured(1));
            QVERIFY2(staff, qPrintable(match.captured(1)));
            QVERIFY(staff->passwordHash.startsWith("$argon2id$"));
            QVERIFY(local_service::verifyArgon2id(staff->passwordHash, match.captured(2)));
            // The raw bytes of the data file are searched for the password as well, so it may not
            // stand in any other field either.
            QVERIFY(!raw.contains(match.captured(2).toUtf8()));
            if (match.captured(3) == QLatin1String("none")) {
                // An account without a PIN has to have no hash at all, which goes with the sign-in
                // message that tells such a person to use the password.
                QVERIFY(staff->pinHash.isEmpty());
            } else {
                QVERIFY(staff->pinHash.startsWith("$argon2id$"));
                QVERIFY(local_service::verifyArgon2id(staff->pinHash, match.captured(3)));
            }
        }
        QCOMPARE(people, static_cast<int>(data.staff.size()));
        // Codes are looked for with their backquotes, so one that merely appears inside a longer
        // word does not count.
        for (const auto &code : data.pairingCodes)
            QVERIFY(readme.contains(QLatin1Char('`') + code.code + QLatin1Char('`')));
    }

    void theTillsOwnClientWalksFromPairingToADrawer() {
        auto service = start();
        QVERIFY(service);
        Till till(service->baseUrl());
        const Json paired =
            awaitTask(till.api.post(QStringLiteral("terminals/register"), registration("DEMOAUTO")));
        // The till counts in microseconds and the test's clock in milliseconds, hence the factor.
        // The clock stands on a whole second, so the times agree exactly even when they are passed
        // on in whole seconds.
        QCOMPARE(till.serverTime->microsecondsSinceEpoch(), m_now.toMSecsSinceEpoch() * 1000);
        awaitTask(till.store.setDeviceToken(str(paired["device_token"])));
        QCOMPARE(str(awaitTask(till.api.get(QStringLiteral("terminals/mine")))["terminal"]["name"]),
                 QStringLiteral("Front till"));
        // Signs in with a password, and as the manager, where pairAndSignIn() uses the cashier's
        // PIN. The walk thus covers the other way into a session.
        const Json session =
            awaitTask(till.api.post(QStringLiteral("auth/login"), Json{{"email", "manager@demo.tavrilo.test"},
                                                                       {"password", "Manager-demo-2024"}}));
        awaitTask(till.store.setSessionToken(str(session["token"])));
        QCOMPARE(str(awaitTask(till.api.get(QStringLiteral("auth/me")))["user"]["role"]),
                 QStringLiteral("branch_manager"));
        Json bundle = awaitTask(till.api.get(QStringLiteral("pos/offline-bundle")));
        QVERIFY(!bundle["data"]["products"].empty());
        const Json approval =
            awaitTask(till.api.post(QStringLiteral("approvals"),
                                    Json{{"action", "opening_float"}, {"pin", "2468"}, {"branch_id", 1}}));
        QCOMPARE(approval["data"]["approver"]["id"], Json(2));
        awaitTask(till.api.post(
            QStringLiteral("shifts/open"),
            Json{{"opening_float", 100}, {"opened_at", "2024-03-05T14:00:00Z"}, {"client_uuid", "u-1"}}));
        QCOMPARE(awaitTask(till.api.get(QStringLiteral("shifts/current")))["shift"]["client_uuid"],
                 Json("u-1"));
        awaitTask(till.api.post(QStringLiteral("auth/logout")));
        // Signing out ends the session from the till's side and must not be reported as a refusal,
        // which would bring up the sign-in again.
        QVERIFY(!till.sessionRefused);
    }

    // What the till's client makes of each failure the local service can be told or made to give.
    void theTillsOwnClientReadsEveryFailureAsItsKind_data() {
        // The last two rows give one kind, offline, for two causes: a connection that broke and an
        // answer that did not come in time. Only a refused session sets the till's flag.
        QTest::addColumn<QString>("situation");
        QTest::addColumn<ApiFailureKind>("kind");
        QTest::addColumn<bool>("sessionRefused");
        QTest::newRow("not paired") << "unpaired" << ApiFailureKind::unpaired << false;
        QTest::newRow("wrong PIN") << "wrong pin" << ApiFailureKind::refused << false;
        QTest::newRow("sessions refused") << "refuse_sessions" << ApiFailureKind::unauthenticated << true;
        QTest::newRow("every call fails") << "fail" << ApiFailureKind::server << false;
        QTest::newRow("connections dropped") << "refuse" << ApiFailureKind::offline << false;
        QTest::newRow("slower than the till waits") << "slow" << ApiFailureKind::offline << false;
    }

    void theTillsOwnClientReadsEveryFailureAsItsKind() {
        QFETCH(QString, situation);
        QFETCH(ApiFailureKind, kind);
        QFETCH(bool, sessionRefused);
        auto service = start();
        QVERIFY(service);
        Till till(service->baseUrl());
        // The till is prepared before any switch is set. With the switches on, pairing or signing
        // in would already fail, and the failure would come from the wrong call.
        if (situation != QLatin1String("unpaired")) till.pairAndSignIn();
        local_service::Switches switches;
        switches.refuseSessions = situation == QLatin1String("refuse_sessions");
        switches.fail = situation == QLatin1String("fail");
        switches.refuse = situation == QLatin1String("refuse");
        if (situation == QLatin1String("slow")) {
            // The service waits 2,000 ms and the shorter of the till's limits is 200 ms, so the
            // till gives up long before the answer. The limits are changed after the sign-in,
            // which ran with the usual ones.
            switches.delayMs = 2000;
            till.api.setTimeouts({std::chrono::milliseconds(5000), std::chrono::milliseconds(200)});
        }
        service->setSwitches(switches);

        const auto failure =
            situation == QLatin1String("wrong pin")
                ? apiFailureOf(till.api.post(QStringLiteral("approvals"),
                                             Json{{"action", "void"}, {"pin", "0000"}, {"branch_id", 1}}))
                : apiFailureOf(till.api.get(QStringLiteral("auth/me")));
        QVERIFY(failure);
        QCOMPARE(failure->kind, kind);
        QCOMPARE(till.sessionRefused, sessionRefused);
        // The text under the field and the general one are the same, so a screen can show the
        // message beside the PIN field or by itself.
        if (kind == ApiFailureKind::refused)
            QCOMPARE(failure->fieldErrors.value(QStringLiteral("pin")), failure->message);
        if (kind == ApiFailureKind::unpaired) QCOMPARE(failure->message, unpairedMessage);
    }

    void theProgramStartsOnAFreePortAndStopsWithItsTest() {
        QTemporaryDir dir;
        // Starts the program itself as a separate process, which covers the command line and its
        // output. The process object ends it when the test leaves.
        LocalServiceProcess process;
        QVERIFY(process.start({QStringLiteral("--state"), dir.filePath(QStringLiteral("state.json"))}));
        QCOMPARE(process.baseUrl().host(), QStringLiteral("127.0.0.1"));
        QVERIFY(process.baseUrl().port() > 0);
        QCOMPARE(process.baseUrl().path(), QStringLiteral("/api/v1/"));
        Client client(process.baseUrl());
        // Pairing is also what gives the program something to save, so that the state file can be
        // looked for at the end.
        QVERIFY(!pair(client).isEmpty());
        // Output of another process arrives when it likes, so the check is repeated until the text
        // is there or the time is up.
        QTRY_VERIFY(process.output().contains("Demo sign-in details"));
        QVERIFY(QFile::exists(dir.filePath(QStringLiteral("state.json"))));
    }

    // The order detail's reads: one sale with its lists, its receipt again, its kitchen tickets
    // and a ticket's reprint; another till's sale and a ticket beyond the kitchen printers are
    // not known.
    void oneSaleItsReceiptAndItsKitchenTickets() {
        // One sale is read in each form the order detail shows, first on the till that took it and
        // then on a second till of the branch.
        auto service = start();
        QVERIFY(service);
        Client client(service->baseUrl());
        QVERIFY(ready(client));
        QVERIFY(openDrawer(client));
        Reply taken = client.post(QStringLiteral("orders"), sale("s-1"));
        QCOMPARE(taken.status, 201);
        const std::int64_t id = taken.body["data"]["id"].get<std::int64_t>();

        Reply order = client.get(u"orders/%1"_s.arg(id));
        QCOMPARE(order.status, 200);
        const Json data = order.body["data"];
        QCOMPARE(data["id"], Json(id));
        QCOMPARE(str(data["order_no"]), u"LS-0001"_s);
        QVERIFY(!str(data["items"][0]["name"]).isEmpty());
        QCOMPARE(data["payments"][0]["amount"], Json(2320));
        QVERIFY(data["tax_breakdown"].is_array());
        QCOMPARE(data["returns"], Json::array());
        QCOMPARE(client.get(u"orders/%1"_s.arg(id + 1)).status, 404);
        // The number is followed by letters. A reading that stopped at the first letter would find
        // the order, but the path has to be refused as a whole.
        QCOMPARE(client.get(u"orders/%1abc"_s.arg(id)).status, 404);

        Reply receipt = client.get(u"orders/%1/print?role=receipt&paper=58mm&cut=1&drawer=0"_s.arg(id));
        QCOMPARE(receipt.status, 200);
        const QByteArray receiptBytes = QByteArray::fromBase64(
            QByteArray::fromStdString(str(receipt.body["data"]["escpos"]).toStdString()));
        QVERIFY(receiptBytes.startsWith("\x1b@"));
        // The shop, every line at its amount with its options, the tax, and the cash handed over.
        const QString receiptText = QString::fromLatin1(receiptBytes);
        for (const QString &row : {u"Demo Bistro Ltd\n"_s, u"Main Street\n"_s, u"\nOrder +LS-0001\n"_s,
                                   u"\n2 x Margherita Small +2000\\.00\n"_s, u"\n   \\+ Olives +100\\.00\n"_s,
                                   u"\nGST 16% +320\\.00\n"_s, u"TOTAL +2320\\.00\n"_s,
                                   u"Cash +2320\\.00\n"_s, u"\nCash received +2320\\.00\n"_s})
            QVERIFY2(receiptText.contains(QRegularExpression(row)), qPrintable(row));
        // ESC E 0 turns bold type off. The last byte is zero, which would end an ordinary C
        // string, so the length is given explicitly; the same goes for the cutting command below.
        QVERIFY(receiptBytes.contains(QByteArray("\x1b\x45\x00", 3)));
        QVERIFY(receiptBytes.endsWith(QByteArray("\x1d\x56\x42\x00", 4)));

        Reply tickets = client.get(u"orders/%1/kitchen-tickets"_s.arg(id));
        QCOMPARE(tickets.status, 200);
        QCOMPARE(tickets.body["data"].size(), std::size_t{1});
        const Json ticket = tickets.body["data"][0];
        // A ticket has no record of its own: its id is the order's id times 100 plus the number of
        // the kitchen printer, counted from 1. Order 7 would have the ticket 701.
        QCOMPARE(ticket["id"], Json(id * 100 + 1));
        QCOMPARE(str(ticket["printer"]), u"Kitchen"_s);
        QCOMPARE(str(ticket["kind_label"]), u"New"_s);
        QCOMPARE(ticket["lines"][0]["quantity"], Json(2));
        QVERIFY(!str(ticket["lines"][0]["name"]).isEmpty());

        Reply reprint = client.send("POST", u"kitchen-tickets/%1/reprint"_s.arg(id * 100 + 1), {});
        QCOMPARE(reprint.status, 200);
        // This is the printer's own id, 2, not its place among the kitchen printers, which is the
        // 1 in the ticket's id.
        QCOMPARE(reprint.body["data"]["printer"]["id"], Json(2));
        QVERIFY(QByteArray::fromBase64(
                    QByteArray::fromStdString(str(reprint.body["data"]["escpos"]).toStdString()))
                    .contains("NEW ORDER"));
        // The shop has one kitchen printer, so the place 2 is beyond the last and the place 0
        // before the first. Both are unknown tickets.
        QCOMPARE(client.send("POST", u"kitchen-tickets/%1/reprint"_s.arg(id * 100 + 2), {}).status, 404);
        QCOMPARE(client.send("POST", u"kitchen-tickets/%1/reprint"_s.arg(id * 100), {}).status, 404);

        // Another till of the branch reads the order, its receipt and its tickets as this one does:
        // a waiter's table is placed on one device and printed and paid at another.
        Client other(service->baseUrl());
        other.deviceToken = pair(other, u"win-other-serial"_s);
        other.sessionToken = signIn(other);
        QCOMPARE(other.get(u"orders/%1"_s.arg(id)).status, 200);
        QCOMPARE(other.get(u"orders/%1/print"_s.arg(id)).status, 200);
        QCOMPARE(other.get(u"orders/%1/kitchen-tickets"_s.arg(id)).body, tickets.body);
        // The reprint has to be the same to the byte on either till, so nothing of the asking till
        // may appear on it.
        QCOMPARE(other.send("POST", u"kitchen-tickets/%1/reprint"_s.arg(id * 100 + 1), {}).body,
                 reprint.body);
    }

    // A deal's fixed items come with it whatever was picked. The order lists the picks alone, the
    // deal's choices a till reads back when it recalls the order; the bill, the receipt, the
    // kitchen's ticket and its reprint name the fixed items too, and a round that adds to the table
    // tells the kitchen only of what it adds.
    void aDealsFixedItemsArePrintedNotPicked() {
        auto service = start();
        QVERIFY(service);
        Client client(service->baseUrl());
        QVERIFY(ready(client));
        QVERIFY(openDrawer(client));
        // Two picks are sent, for the slots 4 and 5. The colas that belong to the deal are not
        // mentioned in the request, and that they are printed all the same is the point of the
        // test.
        const Json feast{{"variant_id", 411},
                         {"quantity", 1},
                         {"deal_selections",
                          {{{"deal_item_id", 4}, {"product_variant_id", 124}, {"quantity", 1}},
                           {{"deal_item_id", 5}, {"product_variant_id", 201}, {"quantity", 2}}}}};
        Reply held = client.post(u"orders"_s, {{"branch_id", 1},
                                               {"type", "dine_in"},
                                               {"table_number", "6"},
                                               {"items", Json::array({feast})},
                                               {"hold", true}});
        QCOMPARE(held.status, 201);
        const std::int64_t id = held.body["data"]["id"].get<std::int64_t>();
        // The answer to the order and a later reading of it are put through the same checks. A
        // till that recalls the order would send the listed components back as picks, so the fixed
        // items must not be among them.
        for (const Json &listed : {held.body["data"], client.get(u"orders/%1"_s.arg(id)).body["data"]}) {
            const Json &components = listed["items"][0]["components"];
            QCOMPARE(components.size(), std::size_t(2));
            QCOMPARE(components[0]["deal_item_id"], Json(4));
            QCOMPARE(components[1]["deal_item_id"], Json(5));
            QCOMPARE(components[1]["quantity"], Json(2));
        }
        // The fixed items cost nothing on top: the upgrades alone are added to the deal's price.
        QCOMPARE(held.body["data"]["items"][0]["unit_price_with_options"], Json(3200.0 + 150 + 2 * 250));

        // Fetches the printer bytes out of an answer as text. Bill, receipt and reprint all carry
        // them in the same place, so one function serves the three.
        const auto bytesOf = [](const Reply &reply) {
            return QString::fromLatin1(QByteArray::fromBase64(
                QByteArray::fromStdString(str(reply.body["data"]["escpos"]).toStdString())));
        };
        // In the menu's order: the fixed colas come before the picks.
        const QRegularExpression dealRows(u"\\n   2 x Cola Can[^\\n]*\\n   1 x [^\\n]*\\n   2 x "_s);
        const QStringList tickets = ticketsOf(held.body);
        QCOMPARE(tickets.size(), 1);
        QVERIFY2(tickets[0].contains(dealRows), qPrintable(tickets[0]));
        const QString bill = bytesOf(client.post(u"orders/%1/bill"_s.arg(id)));
        QVERIFY2(bill.contains(dealRows), qPrintable(bill));

        // The deal goes up again unchanged with a pizza beside it. The kitchen must see the pizza
        // alone, which requires the fixed colas to be counted on both sides of the comparison.
        Reply round = client.post(u"orders/%1/lines"_s.arg(id),
                                  {{"items", Json::array({feast, {{"variant_id", 102}, {"quantity", 1}}})},
                                   {"expected_lines_version", "1"}});
        QCOMPARE(round.status, 200);
        QCOMPARE(round.body["data"]["items"][0]["components"].size(), std::size_t(2));
        const QStringList added = ticketsOf(round.body);
        QCOMPARE(added.size(), 1);
        QVERIFY2(added[0].contains(u"ADDED TO ORDER"_s) && added[0].contains(u"1 x Margherita Large"_s),
                 qPrintable(added[0]));
        QVERIFY2(!added[0].contains(u"Cola"_s), qPrintable(added[0]));

        QCOMPARE(client
                     .post(u"orders/%1/complete"_s.arg(id),
                           {{"branch_id", 1},
                            {"payments", Json::array({{{"method", "cash"}, {"amount", 10000}}})},
                            {"client_uuid", "deal-1"},
                            {"shift_client_uuid", "d-1"}})
                     .status,
                 200);
        const QString receipt = bytesOf(client.get(u"orders/%1/print?paper=80mm"_s.arg(id)));
        QVERIFY2(receipt.contains(dealRows), qPrintable(receipt));
        const QString reprint =
            bytesOf(client.send("POST", u"kitchen-tickets/%1/reprint"_s.arg(id * 100 + 1), {}));
        QVERIFY2(reprint.contains(dealRows), qPrintable(reprint));
    }

    // A deal's pizza made of two halves: the receipt, the bill and the kitchen name both halves under
    // the pick, as the till's own documents do, not the first half as the whole pizza.
    void aHalvedPizzaInADealPrintsBothHalves() {
        auto service = start();
        QVERIFY(service);
        Client client(service->baseUrl());
        QVERIFY(ready(client));
        QVERIFY(openDrawer(client));
        // Just the pizza of the deal is picked, made of two variants: the pick and the half beside
        // it.
        const Json feast = Json::array({{{"variant_id", 411},
                                         {"quantity", 1},
                                         {"deal_selections",
                                          {{{"deal_item_id", 4},
                                            {"product_variant_id", 123},
                                            {"half_variant_id", 133},
                                            {"quantity", 1}}}}}});
        Reply held = client.post(
            u"orders"_s,
            {{"branch_id", 1}, {"type", "dine_in"}, {"table_number", "3"}, {"items", feast}, {"hold", true}});
        QCOMPARE(held.status, 201);
        const std::int64_t id = held.body["data"]["id"].get<std::int64_t>();
        const auto bytesOf = [](const Reply &reply) {
            return QString::fromLatin1(QByteArray::fromBase64(
                QByteArray::fromStdString(str(reply.body["data"]["escpos"]).toStdString())));
        };
        // The pick is indented by three spaces and its halves by six. One text is looked for on
        // all four documents, so they have to agree on the form as well as on the names.
        const QString halves =
            u"   1 x BBQ Chicken Large Thin\n      1/2 BBQ Chicken\n      1/2 Veggie Supreme\n"_s;
        const QStringList tickets = ticketsOf(held.body);
        QCOMPARE(tickets.size(), 1);
        QVERIFY2(tickets[0].contains(halves), qPrintable(tickets[0]));
        const QString bill = bytesOf(client.post(u"orders/%1/bill"_s.arg(id)));
        QVERIFY2(bill.contains(halves), qPrintable(bill));

        QCOMPARE(client
                     .post(u"orders/%1/complete"_s.arg(id),
                           {{"branch_id", 1},
                            {"payments", Json::array({{{"method", "cash"}, {"amount", 3712}}})},
                            {"client_uuid", "h-1"},
                            {"shift_client_uuid", "d-1"}})
                     .status,
                 200);
        const QString receipt = bytesOf(client.get(u"orders/%1/print?role=receipt&paper=58mm"_s.arg(id)));
        QVERIFY2(receipt.contains(halves), qPrintable(receipt));
        const QString reprint =
            bytesOf(client.send("POST", u"kitchen-tickets/%1/reprint"_s.arg(id * 100 + 1), {}));
        QVERIFY2(reprint.contains(halves), qPrintable(reprint));
    }
};

// Starts the tests with a core application and no display, which suffices for networking and for
// decoding pictures with QImage.
QTEST_GUILESS_MAIN(TestLocalService)
#include "tst_local_service.moc"
