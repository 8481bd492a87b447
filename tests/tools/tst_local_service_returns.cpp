// The local service's answers to a sale's order detail: the lines that may still come back and
// taking them back (with a manager's token for a cashier), changing how the sale was paid, and
// sending it to the tax authority, as a till reads them over HTTP.

#include "core/bounded_json.h"
#include "local_service/local_service.h"
#include "support/json_of.h"
#include "support/metatypes.h"

#include <QFloat16> // Json as a test-data type makes QMetaType look at its comparisons with qfloat16
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using local_service::Json;
using local_service::LocalService;
using namespace Qt::StringLiterals;

namespace {

// One answer of the service. The defaults, status 0 and a null body, stand for no answer in time,
// so a test that compares the status fails on them.
struct ReturnsReply {
    int status = 0;
    Json body;
    // A body that is not an object, or has no "data", gives null; value() would throw on anything
    // but an object, hence the check before it.
    Json data() const { return body.is_object() ? body.value("data", Json()) : Json(); }
    // True when the answer carries a field error under this name. The key is looked for before it
    // is read, since reading a missing key of a const object is undefined.
    bool names(const char *field) const {
        return body.is_object() && body.contains("errors") && body["errors"].contains(field);
    }
};

// A paired till on the local service, signed in as one of the demo staff.
class ReturnsClient {
public:
    explicit ReturnsClient(QUrl base) : m_base(std::move(base)) {}

    ReturnsReply get(const QString &path) { return send("GET", path, {}); }
    // A post without a body sends an empty object, as the fiscal send does.
    ReturnsReply post(const QString &path, const Json &body = Json::object()) {
        return send("POST", path, QByteArray::fromStdString(body.dump()));
    }

    // Pairs the till, then signs in. The device token has to be kept before signIn() runs, because
    // send() adds it to the auth/pin request. An answer object without a token leaves the text
    // empty, and the result is false.
    bool ready(const char *email, const char *pin) {
        const Json paired = post(u"terminals/register"_s, {{"pairing_code", "DEMOAUTO"},
                                                           {"device_serial", "win-returns"},
                                                           {"name", "Front till"},
                                                           {"platform", "windows"},
                                                           {"device_serial_source", "windows_machine"},
                                                           {"device_label", "Test PC"}})
                                .body;
        m_device = QString::fromStdString(paired.value("device_token", std::string()));
        return signIn(email, pin) && !m_device.isEmpty();
    }
    // Takes the place of the session held so far; later requests carry the new token.
    bool signIn(const char *email, const char *pin) {
        const Json session = post(u"auth/pin"_s, {{"email", email}, {"pin", pin}}).body;
        m_session = QString::fromStdString(session.value("token", std::string()));
        return !m_session.isEmpty();
    }

private:
    ReturnsReply send(const QByteArray &method, const QString &path, const QByteArray &body) {
        // The path is relative and may bring its own query, as in "orders?status=completed".
        // Resolving replaces whatever follows the last slash of the base, so a base with a path
        // has to end in a slash.
        QNetworkRequest request(m_base.resolved(QUrl(path)));
        request.setHeader(QNetworkRequest::ContentTypeHeader, u"application/json"_s);
        // Each header is added once its token is known: the registration goes out with neither,
        // the sign-in after it with the device token alone.
        if (!m_device.isEmpty()) request.setRawHeader("X-Terminal-Token", m_device.toUtf8());
        if (!m_session.isEmpty()) request.setRawHeader("Authorization", "Bearer " + m_session.toUtf8());
        // The caller owns a reply of the network manager, so the pointer deletes it on each way
        // out, the timeout included.
        std::unique_ptr<QNetworkReply> reply(
            method == "GET" ? m_network.get(request) : m_network.sendCustomRequest(request, method, body));
        // The spy sees only signals sent after it is made. Waiting for a reply that has already
        // finished would run to the timeout.
        if (!reply->isFinished()) {
            QSignalSpy finished(reply.get(), &QNetworkReply::finished);
            // The wait runs the event loop, which the reply needs in order to finish.
            if (!finished.wait(patient(20000))) return {};
        }
        // Error answers are read like the others, since the tests look into the bodies of 422
        // replies. Without an HTTP status, as when the connection fails, the attribute is empty
        // and toInt() gives 0.
        return {reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(),
                bounded_json::parse(reply->readAll())};
    }

    QUrl m_base;
    QNetworkAccessManager m_network;
    QString m_device;
    QString m_session;
};

// Two small Margheritas with a topping (1,160 a unit in cash) and a large Pepperoni (2,088),
// paid in cash: 4,408.
const Json returnsSale = jsonOf(R"({"branch_id": 1, "type": "takeaway", "client_uuid": "r-1",
    "items": [{"variant_id": 101, "quantity": 2, "modifier_ids": [1001]}, {"variant_id": 112, "quantity": 1}],
    "shift_client_uuid": "d-1", "payments": [{"method": "cash", "amount": 4408}]})");

// One entry of a return's "items": which line of the sale, how much of it, and the state it comes
// back in.
Json returnsTaking(std::int64_t line, double quantity, const char *condition = "good") {
    return {{"order_item_id", line}, {"quantity", quantity}, {"condition", condition}};
}

} // namespace

// Each test calls sell() first, which starts a new service, pairs a till, opens drawer "d-1" and
// rings up returnsSale. The tests can therefore name the sale as order 1, its lines as 1 and 2 and
// the drawer as shift 1. What a request changed is then read back through a second request, mostly
// listedSale().
class TestLocalServiceReturns : public QObject {
    Q_OBJECT

    std::unique_ptr<LocalService> m_service;
    // Declared after the service so that it is destroyed before it, the same order cleanup()
    // keeps.
    std::unique_ptr<ReturnsClient> m_client;

    // A sale of the demo shop, taken by the signed-in cashier (or the manager).
    bool sell(const char *email = "cashier@demo.tavrilo.test", const char *pin = "1234") {
        local_service::Options options;
        options.dataFile = QStringLiteral(TAVRILO_LOCAL_SERVICE_SOURCE_DIR) + u"/demo_data.json"_s;
        m_service = std::make_unique<LocalService>(std::move(options));
        if (m_service->listenOnLoopback(0) == 0) return false;
        m_client = std::make_unique<ReturnsClient>(m_service->baseUrl());
        if (!m_client->ready(email, pin)) return false;
        // The drawer is opened before the sale because the sale names it by "d-1". Its float of
        // 1,000 and the 4,408 in cash make the 5,408 the drawer test starts from.
        if (m_client
                ->post(
                    u"shifts/open"_s,
                    {{"opening_float", 1000}, {"opened_at", "2024-03-05T14:00:00Z"}, {"client_uuid", "d-1"}})
                .status != 200)
            return false;
        // A new order answers 201, where opening the drawer answers 200.
        return m_client->post(u"orders"_s, returnsSale).status == 201;
    }

    // Asks the service anew at each call, so it shows the sale as it stands after the last
    // request. If nothing is listed, the index gives null.
    Json listedSale() { return m_client->get(u"orders?status=completed"_s).data()[0]; }

private slots:
    // Qt Test runs this after each test and each data row, also after a failed one, so the next
    // sell() starts from nothing.
    void cleanup() {
        m_client.reset();
        m_service.reset();
    }

    // Returnable quantities go down with each return; the returns and the net show on the sale.
    void aSaleIsTakenBackLineByLine() {
        QVERIFY(sell());
        // This is true for the cashier too, although the return itself will ask for a manager's
        // token.
        QCOMPARE(listedSale()["may_return_at_till"], Json(true));
        ReturnsReply lines = m_client->get(u"orders/1/till-returnable"_s);
        QCOMPARE(lines.status, 200);
        // What one unit gives back is what taking it back gives: 1,160 for a pizza of the first line,
        // then 1,160 + 2,088 for the other pizza and the second line.
        QCOMPARE(lines.data()["lines"], jsonOf(R"([
            {"order_item_id": 1, "name": "Margherita", "variant_name": "Small", "quantity": 2, "returnable": 2.0,
             "unit_refund": 1160.0},
            {"order_item_id": 2, "name": "Pepperoni", "variant_name": "Large", "quantity": 1, "returnable": 1.0,
             "unit_refund": 2088.0}])"));

        // A cashier brings a manager's token.
        const Json first = {{"items", Json::array({returnsTaking(1, 1.0, "damaged")})},
                            {"reason", " Rung twice "}};
        // The items and the reason are good, so the missing token is what the service refuses.
        ReturnsReply refused = m_client->post(u"orders/1/till-returns"_s, first);
        QCOMPARE(refused.status, 422);
        QVERIFY(refused.names("approval_token"));
        Json approved = first;
        approved["approval_token"] = "ap-1";
        ReturnsReply taken = m_client->post(u"orders/1/till-returns"_s, approved);
        QCOMPARE(taken.status, 201);
        QCOMPARE(taken.data()["return_no"], Json("RT-0001"));
        // One unit of the first line at its unit_refund; being damaged does not lower it.
        QCOMPARE(taken.data()["total"], Json(1160.0));
        // The blanks around the reason are gone.
        QCOMPARE(taken.data()["reason"], Json("Rung twice"));
        QCOMPARE(taken.data()["items"][0]["condition_label"], Json("Damaged"));
        // Two sold less one returned. The refused attempt before it took nothing off.
        QCOMPARE(m_client->get(u"orders/1/till-returnable"_s).data()["lines"][0]["returnable"], Json(1.0));

        // The reason and the token stay from the first return; only the items are new. This takes
        // the last unit of both lines: 1,160 + 2,088 = 3,248.
        approved["items"] = Json::array({returnsTaking(1, 1.0), returnsTaking(2, 1.0, "expired")});
        taken = m_client->post(u"orders/1/till-returns"_s, approved);
        QCOMPARE(taken.status, 201);
        QCOMPARE(taken.data()["return_no"], Json("RT-0002"));
        QCOMPARE(taken.data()["total"], Json(3248.0));
        const Json sale = listedSale();
        QCOMPARE(sale["returns"].size(), std::size_t(2));
        // 4,408 - 1,160 - 3,248 = 0.
        QCOMPARE(sale["net_after_returns"], Json(0.0));
        // With nothing left to bring back the till may no longer offer a return, while the way of
        // payment can still be changed.
        QCOMPARE(sale["may_return_at_till"], Json(false));
        QCOMPARE(sale["may_change_payment_method"], Json(true));
        // Lines that came back in full stay in the list with a returnable of 0.
        const Json left = m_client->get(u"orders/1/till-returnable"_s).data()["lines"];
        QCOMPARE(left[0]["returnable"], Json(0.0));
        QCOMPARE(left[1]["returnable"], Json(0.0));
    }

    // A return taken with a manager's approval names the manager who gave it; a token the service
    // never gave names nobody.
    void aReturnNamesItsApprover_data() {
        QTest::addColumn<bool>("given");
        QTest::addColumn<Json>("approver");
        QTest::newRow("approved at the till") << true << Json("Marco Manager");
        QTest::newRow("a token not given here") << false << Json(nullptr);
    }
    void aReturnNamesItsApprover() {
        QFETCH(bool, given);
        QFETCH(Json, approver);
        QVERIFY(sell());
        std::string token = "ap-unknown";
        if (given) {
            // The approval is given by the manager's PIN while the cashier stays signed in, so the
            // name on the return comes from the token and not from the session.
            const ReturnsReply approval =
                m_client->post(u"approvals"_s, {{"action", "refund"}, {"pin", "2468"}, {"branch_id", 1}});
            QCOMPARE(approval.status, 200);
            token = approval.data().value("token", std::string());
        }
        const ReturnsReply taken = m_client->post(
            u"orders/1/till-returns"_s,
            {{"items", Json::array({returnsTaking(1, 1.0)})}, {"reason", "Cold"}, {"approval_token", token}});
        // Both rows are taken with 201; they differ in the name that goes with the return.
        QCOMPARE(taken.status, 201);
        QCOMPARE(taken.data()["approved_by"], approver);
        // The name is kept with the sale and not just put in the answer to the return.
        QCOMPARE(listedSale()["returns"][0]["approved_by"], approver);
    }

    // Cash given back for a return leaves the drawer open at the till, as does an expense paid out of
    // the till; one paid from petty cash does not touch it.
    void aCashRefundAndATillExpenseLowerTheExpectedCash() {
        QVERIFY(sell());
        // The figures lie beside "data" and not in it, so body is read directly. The lambda
        // returns a copy, so nothing refers to the reply after it is gone.
        const auto figures = [this] { return m_client->get(u"shifts/1/declaration"_s).body["figures"]; };
        // The float and the cash sale: 1,000 + 4,408.
        QCOMPARE(figures()["expected_cash"], Json(5408.0));
        QCOMPARE(m_client
                     ->post(u"orders/1/till-returns"_s, {{"items", Json::array({returnsTaking(1, 1.0)})},
                                                         {"reason", "Cold"},
                                                         {"approval_token", "ap-1"}})
                     .status,
                 201);
        QCOMPARE(figures()["cash_refunds"], Json(1160.0));
        // 5,408 - 1,160 given back.
        QCOMPARE(figures()["expected_cash"], Json(4248.0));
        // Two expenses of 120 that differ in their uuid and in where the money came from.
        // std::pair turns the literals into pointers, so both pairs have one type despite the
        // different lengths.
        for (const auto &[uuid, from] : {std::pair("e-1", "till"), std::pair("e-2", "petty_cash")})
            QCOMPARE(m_client
                         ->post(u"expenses"_s, {{"expense_category_id", 4},
                                                {"paid_from", from},
                                                {"amount", 120},
                                                {"client_uuid", uuid},
                                                {"shift_client_uuid", "d-1"}})
                         .status,
                     201);
        const Json after = figures();
        QCOMPARE(after["cash_paid_out"], Json(120.0));
        // The petty cash expense is not listed among the drawer's lines.
        QCOMPARE(after["paid_out_lines"].size(), std::size_t(1));
        // 4,248 - 120: one of the two expenses counts.
        QCOMPARE(after["expected_cash"], Json(4128.0));
        // The refund has a figure of its own and is not taken off the sales.
        QCOMPARE(after["cash_sales"], Json(4408.0));
    }

    // Each row holds one fault. A null body means the path is read with GET; otherwise the body is
    // posted.
    void aReturnIsChecked_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<Json>("body");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("field"); // the field error named; empty for none
        const Json reason = "Rung twice";
        QTest::newRow("more than is left")
            << u"orders/1/till-returns"_s << Json{{"items", {returnsTaking(1, 2.5)}}, {"reason", reason}}
            << 422 << u"items"_s;
        QTest::newRow("one line named twice past what is left")
            << u"orders/1/till-returns"_s
            << Json{{"items", {returnsTaking(2, 1.0), returnsTaking(2, 1.0)}}, {"reason", reason}} << 422
            << u"items"_s;
        QTest::newRow("a line not on the sale")
            << u"orders/1/till-returns"_s << Json{{"items", {returnsTaking(3, 1.0)}}, {"reason", reason}}
            << 422 << u"items"_s;
        QTest::newRow("another condition")
            << u"orders/1/till-returns"_s
            << Json{{"items", {returnsTaking(1, 1.0, "stale")}}, {"reason", reason}} << 422 << u"items"_s;
        QTest::newRow("nothing picked")
            << u"orders/1/till-returns"_s << Json{{"items", Json::array()}, {"reason", reason}} << 422
            << u"items"_s;
        QTest::newRow("a blank reason")
            << u"orders/1/till-returns"_s << Json{{"items", {returnsTaking(1, 1.0)}}, {"reason", "  "}} << 422
            << u"reason"_s;
        QTest::newRow("an unknown sale")
            << u"orders/9/till-returns"_s << Json{{"items", {returnsTaking(1, 1.0)}}, {"reason", reason}}
            << 404 << QString();
        // The null body makes this row a GET.
        QTest::newRow("an unknown sale's lines")
            << u"orders/9/till-returnable"_s << Json() << 404 << QString();
        QTest::newRow("a change without a reason")
            << u"orders/1/payment-method"_s << Json{{"method", "card"}} << 422 << u"reason"_s;
        QTest::newRow("a change to an account the company lacks")
            << u"orders/1/payment-method"_s
            << Json{{"method", "wallet"}, {"payment_account_id", 77}, {"reason", reason}} << 422
            << u"payment_account_id"_s;
        // This row goes out without a token, as aReturnIsChecked() leaves it off when the expected
        // field is approval_token.
        QTest::newRow("a change without a manager")
            << u"orders/1/payment-method"_s << Json{{"method", "card"}, {"reason", reason}} << 422
            << u"approval_token"_s;
    }
    void aReturnIsChecked() {
        QFETCH(QString, path);
        QFETCH(Json, body);
        QFETCH(int, status);
        QFETCH(QString, field);
        QVERIFY(sell());
        // The token is added so that a cashier's missing approval does not hide the fault the row
        // is about.
        if (!body.is_null() && field != u"approval_token") body["approval_token"] = "ap-1";
        const ReturnsReply reply = body.is_null() ? m_client->get(path) : m_client->post(path, body);
        QCOMPARE(reply.status, status);
        if (!field.isEmpty()) QVERIFY(reply.names(qPrintable(field)));
        // A refused request leaves no return behind. The default covers a sale that has no
        // "returns" key.
        QCOMPARE(listedSale().value("returns", Json::array()).size(), std::size_t(0));
    }

    // The sale is charged again at the card's tax and its payments say so; a manager needs no token.
    void theWayASaleWasPaidChanges() {
        // Signed in as the manager, so the request below can go without an approval_token.
        QVERIFY(sell("manager@demo.tavrilo.test", "2468"));
        ReturnsReply changed = m_client->post(u"orders/1/payment-method"_s,
                                              {{"method", "card"}, {"reason", "Paid by card after all"}});
        QCOMPARE(changed.status, 200);
        // 3,800 with 5 % instead of 16 %.
        QCOMPARE(changed.data()["total"], Json(3990.0));
        // The whole list is compared: the cash payment of 4,408 is replaced by a single card
        // payment of the new total, not joined by a second one.
        QCOMPARE(changed.data()["payments"],
                 jsonOf(R"([{"method": "card", "method_label": "Card", "amount": 3990.0}])"));
        // Read again from the list, to show that the new total was kept with the sale.
        QCOMPARE(listedSale()["total"], Json(3990.0));
    }

    // The first send gives the sale its invoice number and turns may_send_to_authority off; the
    // second is refused with 422.
    void aSaleGoesToTheAuthorityOnce() {
        QVERIFY(sell());
        ReturnsReply sent = m_client->post(u"orders/1/fiscal/send"_s);
        QCOMPARE(sent.status, 200);
        QCOMPARE(sent.data()["fiscal_invoice_no"], Json("FBR-0001"));
        QCOMPARE(sent.data()["may_send_to_authority"], Json(false));
        // The message for the till stands in "fiscal", next to "data".
        QCOMPARE(sent.body["fiscal"]["message"], Json("The authority has the invoice (FBR-0001)."));
        ReturnsReply again = m_client->post(u"orders/1/fiscal/send"_s);
        QCOMPARE(again.status, 422);
        QCOMPARE(again.body["message"], Json("This sale is already with the authority."));
    }
};

QTEST_MAIN(TestLocalServiceReturns)
#include "tst_local_service_returns.moc"
