// The local service's open orders as the open-orders screen reads and acts on them, through the
// till's own client: the list of held orders, the pre-payment bill the till prints, and declining
// an order, which takes a manager's approval unless a manager asks.

#include "core/api_failure.h"
#include "core/secure_store.h"
#include "core/tavrilo_api.h"
#include "features/printing/print_service.h"
#include "local_service/local_service.h"
#include "support/await_task.h"
#include "support/in_memory_secret_backend.h"
#include "support/manual_clock.h"
#include "support/recording_transport.h"

#include <QRegularExpression>
#include <QTest>

#include <memory>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

using OpenOrdersJson = nlohmann::ordered_json;

// A null, or any other value that is not a string, gives an empty text; get on its own would throw
// a type error for it.
QString openOrdersText(const OpenOrdersJson &value) {
    return value.is_string() ? QString::fromStdString(value.get<std::string>()) : QString();
}

// A till paired with the local service and signed in by PIN.
struct OpenOrdersTill {
    // Members are built in the order they stand here, so the backend is there for the store and
    // the store for the client.
    InMemorySecretBackend backend;
    SecureStore store{backend};
    TavriloApi api{store};

    // Pairing comes first, and its token is stored before auth/pin is posted; the session token
    // comes from that second answer. A refused address ends the whole program through qFatal, not
    // just the running test.
    OpenOrdersTill(const QUrl &base, const char *email, const char *pin) {
        if (!api.setBaseUrl(base.toString())) qFatal("the till refused the local service's address");
        const OpenOrdersJson paired = awaitTask(
            api.post(u"terminals/register"_s, OpenOrdersJson{{"pairing_code", "DEMOAUTO"},
                                                             {"device_serial", "win-open-orders"},
                                                             {"name", "Front till"},
                                                             {"platform", "windows"},
                                                             {"device_serial_source", "windows_machine"},
                                                             {"device_label", "Test PC"}}));
        awaitTask(store.setDeviceToken(openOrdersText(paired["device_token"])));
        const OpenOrdersJson session =
            awaitTask(api.post(u"auth/pin"_s, OpenOrdersJson{{"email", email}, {"pin", pin}}));
        awaitTask(store.setSessionToken(openOrdersText(session["token"])));
    }

    // Places an order for two of variant 301 that stays on hold and gives back the id the service
    // chose. The bill test finds the pair again as "2 x Cola Can" at 300.00.
    std::int64_t hold(const char *type, std::optional<const char *> table) {
        OpenOrdersJson body{{"branch_id", 1},
                            {"type", type},
                            {"items", OpenOrdersJson::array({{{"variant_id", 301}, {"quantity", 2}}})},
                            {"hold", true}};
        // Without a table the key is left out, not sent as null.
        if (table) body["table_number"] = *table;
        return awaitTask(api.post(u"orders"_s, body))["data"]["id"].get<std::int64_t>();
    }

    // The ids of the held and confirmed orders, as the board reads them.
    QList<std::int64_t> openIds() {
        // One page of up to 50 orders is read, and the ids keep the order of the answer, which a
        // test compares.
        const OpenOrdersJson answer = awaitTask(
            api.getObject(u"orders"_s, {{u"status"_s, u"held,confirmed"_s}, {u"per_page"_s, u"50"_s}}));
        QList<std::int64_t> ids;
        for (const OpenOrdersJson &order : answer["data"])
            ids.append(order["id"].get<std::int64_t>());
        return ids;
    }

    // The failure of a void, or none when it went through.
    std::optional<ApiFailure> voidOrder(std::int64_t id, const OpenOrdersJson &body) {
        // The failure comes back as a value so that a test can look at its kind, fields and
        // message. Exceptions of another type pass through to the test.
        try {
            awaitTask(api.post(u"orders/%1/void"_s.arg(id), body));
            return std::nullopt;
        } catch (const ApiFailure &failure) {
            return failure;
        }
    }
};

} // namespace

// Each test, and each row of declining(), calls start() for a service of its own and pairs a new
// till with it, so a test holds the orders it needs itself and takes their ids from hold().
class TestLocalServiceOpenOrders : public QObject {
    Q_OBJECT

    std::unique_ptr<local_service::LocalService> start() {
        local_service::Options options;
        options.dataFile = QStringLiteral(TAVRILO_LOCAL_SERVICE_SOURCE_DIR) + u"/demo_data.json"_s;
        // The clock stands still, so what the service reads from it does not depend on when the
        // test runs.
        options.clock = [] { return QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9), Qt::UTC); };
        auto service = std::make_unique<local_service::LocalService>(std::move(options));
        // QVERIFY leaves with a bare return, which a function with a result cannot do, so a
        // service that does not listen is handed back as null for the caller to verify.
        if (service->listenOnLoopback(0) == 0) return nullptr;
        return service;
    }

private slots:
    void theTillPrintsTheBillOfAnOpenOrder() {
        auto service = start();
        QVERIFY(service);
        OpenOrdersTill till(service->baseUrl(), "cashier@demo.tavrilo.test", "1234");
        const std::int64_t table = till.hold("dine_in", "7");
        const std::int64_t takeaway = till.hold("takeaway", std::nullopt);
        // The newest order comes first: the takeaway was held second. The parentheses keep the
        // macro from splitting its arguments at the comma inside the braces.
        QCOMPARE(till.openIds(), (QList<std::int64_t>{takeaway, table}));

        ManualClock clock;
        // The transport factory and the test share this script, so the test can count the jobs and
        // read their bytes after printing.
        auto script = std::make_shared<TransportScript>();
        const LocalPrinter counter{.id = u"counter"_s,
                                   .name = u"Counter"_s,
                                   .paper = u"58mm"_s,
                                   .host = u"10.0.0.7"_s,
                                   .cutPaper = false};
        PrintService printing(till.api, {counter}, RecordingTransport::factory(script), clock);
        QVERIFY(awaitTask(printing.printBill(table)).ok);
        QCOMPARE(script->jobs.size(), 1);
        const QByteArray bill = script->jobs[0].bytes;
        QVERIFY(bill.startsWith("\x1b@"));
        QVERIFY(bill.contains("BILL\n"));
        // Label, gap and value fill one line of the 58mm paper: 5 + 26 + 1 = 32 characters.
        QVERIFY(bill.contains("\nTable" + QByteArray(26, ' ') + "7\n"));
        // The pattern leaves the width of the gap open and fixes the amount at the end of the row.
        QVERIFY(QString::fromLatin1(bill).contains(QRegularExpression(u"\n2 x Cola Can +300\\.00\n"_s)));
        // Bold ends with a zero byte, which the page keeps.
        QVERIFY(bill.contains(QByteArray("\x1b\x45\x00", 3)));
        QVERIFY(bill.contains("Not paid - this is not a receipt\n"));
        // The bill ends with the paper feed and nothing follows it, as this printer has cutPaper
        // off.
        QVERIFY(bill.endsWith("\x1b\x64\x04"));

        // A declined order takes no bill, and an unknown one is not found.
        QVERIFY(!till.voidOrder(takeaway, {{"reason", "Walked out"}, {"approval_token", "t-1"}}));
        QVERIFY(!awaitTask(printing.printBill(takeaway)).ok);
        QVERIFY(!awaitTask(printing.printBill(999)).ok);
        // Still the one job of the first bill: neither failed print sent anything to the printer.
        QCOMPARE(script->jobs.size(), 1);
    }

    void declining_data() {
        QTest::addColumn<QByteArray>("email");
        QTest::addColumn<QByteArray>("pin");
        QTest::addColumn<bool>("needsApproval");
        QTest::newRow("a cashier") << QByteArray("cashier@demo.tavrilo.test") << QByteArray("1234") << true;
        QTest::newRow("a manager") << QByteArray("manager@demo.tavrilo.test") << QByteArray("2468") << false;
    }
    void declining() {
        QFETCH(QByteArray, email);
        QFETCH(QByteArray, pin);
        QFETCH(bool, needsApproval);
        auto service = start();
        QVERIFY(service);
        OpenOrdersTill till(service->baseUrl(), email.constData(), pin.constData());
        const std::int64_t id = till.hold("dine_in", "4");

        // Two blanks count as no reason. The token is sent along so that the reason is what the
        // refusal is about, for the manager as well as the cashier.
        std::optional<ApiFailure> noReason =
            till.voidOrder(id, {{"reason", "  "}, {"approval_token", "t-1"}});
        QVERIFY(noReason);
        QVERIFY(noReason->fieldErrors.contains(u"reason"_s));

        // With a null token the two rows part: the manager's call already declines the order here,
        // while the cashier's is refused.
        std::optional<ApiFailure> alone =
            till.voidOrder(id, {{"reason", "Walked out"}, {"approval_token", nullptr}});
        QCOMPARE(alone.has_value(), needsApproval);
        if (needsApproval) {
            QCOMPARE(alone->kind, ApiFailureKind::refused);
            QCOMPARE(alone->fieldErrors.value(u"approval_token"_s),
                     u"Declining a placed order needs a manager's approval."_s);
            // The refused attempt left the order on the board, so the same order can be declined
            // with a token next.
            QCOMPARE(till.openIds(), QList<std::int64_t>{id});
            QVERIFY(!till.voidOrder(id, {{"reason", "Walked out"}, {"approval_token", "t-1"}}));
        }
        // Both rows meet here with the order gone, the manager's after one good call and the
        // cashier's after a second.
        QVERIFY(till.openIds().isEmpty());
        const OpenOrdersJson voided =
            awaitTask(till.api.getObject(u"orders"_s, {{u"status"_s, u"voided"_s}}));
        QCOMPARE(openOrdersText(voided["data"][0]["void_reason"]), u"Walked out"_s);

        // Declined once is declined: a second time, or an order nobody holds, is refused.
        std::optional<ApiFailure> again =
            till.voidOrder(id, {{"reason", "Again"}, {"approval_token", "t-2"}});
        // The reason and the token are both filled in, so the refusal comes from the state of the
        // order.
        QVERIFY(again);
        QCOMPARE(again->message, u"This order is no longer open, so there is nothing to decline."_s);
        QVERIFY(till.voidOrder(999, {{"reason", "Gone"}, {"approval_token", "t-2"}}));
    }
};

// The moc file is included below because the Q_OBJECT class is declared in this .cpp; without it
// the class's meta-object code would be missing at link time.
QTEST_MAIN(TestLocalServiceOpenOrders)
#include "tst_local_service_open_orders.moc"
