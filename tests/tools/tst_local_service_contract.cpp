// What the till reads of each answer of the central service, checked against the local service that
// plays it: for every endpoint the till reads, the keys it takes and the type each must have. The
// tables are the service's side of the wire, not the till's payloads: an answer that hands back what
// the till sent ("variant_id", "modifier_ids", "deal_selections") misses the keys the till reads.

#include "core/bounded_json.h"
#include "local_service/local_service.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTest>

#include <map>
#include <memory>
#include <optional>

using local_service::Json;
using namespace Qt::StringLiterals;

namespace {

// A till's side of the wire for these checks: JSON in, status and JSON out.
class ContractClient {
public:
    // Where a path lands depends on its first character, by the usual rules for relative URLs.
    // "orders/7" is resolved against the base's own path, replacing whatever follows its last
    // slash, while "/operator/incoming" starts again from the root of the host. That is why the
    // till's calls are written without a leading slash and the operator's with one.
    explicit ContractClient(QUrl base) : m_base(std::move(base)) {}
    // Sent as X-Terminal-Token once it is set. The caller copies it out of the pairing answer, and
    // may copy it to a second client to act as another user on the same device, as the rider's
    // part of initTestCase does.
    QByteArray deviceToken;
    // Sent as the Bearer token once it is set. It belongs to the user and not to the device, so
    // two clients may share deviceToken and differ here.
    QByteArray sessionToken;
    // HTTP status of the last finished call. Each finished call overwrites it, so a status needed
    // later has to be copied out before the same client sends anything else.
    int lastStatus = 0;

    // The empty body is not sent at all: send() passes a body on only for methods other than GET.
    Json get(const QString &path) { return send("GET", path, {}); }
    // With no body given, the empty object is dumped and "{}" goes out, so a call such as
    // orders/{id}/bill still carries valid JSON rather than nothing.
    Json post(const QString &path, const Json &body = Json::object()) {
        return send("POST", path, QByteArray::fromStdString(body.dump()));
    }
    Json put(const QString &path, const Json &body) {
        return send("PUT", path, QByteArray::fromStdString(body.dump()));
    }

private:
    // Makes one call look synchronous. It builds the request, waits in a nested event loop until
    // the reply has finished, notes the status and hands back the parsed body. A call that does
    // not finish in time comes back as a null Json, in which the rows then find no keys.
    Json send(const QByteArray &method, const QString &path, const QByteArray &body) {
        QNetworkRequest request(m_base.resolved(QUrl(path)));
        request.setHeader(QNetworkRequest::ContentTypeHeader, u"application/json"_s);
        // Both headers are left out while their token is empty. Pairing has to go out before there
        // is a device token and sign-in before there is a session, so an unset token must not turn
        // into an empty header.
        if (!deviceToken.isEmpty()) request.setRawHeader("X-Terminal-Token", deviceToken);
        if (!sessionToken.isEmpty()) request.setRawHeader("Authorization", "Bearer " + sessionToken);
        // The caller owns a QNetworkReply, so the unique_ptr deletes it when the call is over,
        // while m_network, a member, is still alive. GET has its own function because it has no
        // body; the other verbs go through sendCustomRequest, which takes the verb as text.
        std::unique_ptr<QNetworkReply> reply(
            method == "GET" ? m_network.get(request) : m_network.sendCustomRequest(request, method, body));
        // The signal is waited for only if the reply is still running. A spy attached after
        // finished() was emitted would see nothing and wait out the whole timeout. The wait also
        // runs the event loop, without which the reply could not make progress.
        if (!reply->isFinished()) {
            QSignalSpy finished(reply.get(), &QNetworkReply::finished);
            if (!finished.wait(patient(20000))) return Json();
        }
        // Read on refusals as well as on successes. If the exchange never got as far as an HTTP
        // answer the attribute is invalid and toInt() gives 0, which matches none of the statuses
        // the tests expect.
        lastStatus = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        // The body is read whatever the status. Qt still delivers the content of a 4xx answer, and
        // the rows for refusals ("message", "errors.pin") depend on that.
        return bounded_json::parse(reply->readAll());
    }

    QUrl m_base;
    QNetworkAccessManager m_network;
};

// Whether `value` is of the kind named: "text", "integer", "number", "flag", "list" or "object",
// or any of several joined by "|", with "null" for an explicit null.
bool isOfKind(const Json &value, const QString &kinds) {
    // One matching kind is enough. "number" takes whole and fractional values, while "integer"
    // takes only what was written as a whole number: 1500 passes both, 1500.0 passes "number"
    // alone. A kind spelled wrongly matches nothing, so such a row fails instead of passing
    // unnoticed.
    for (const QString &kind : kinds.split(u'|')) {
        if ((kind == u"text" && value.is_string()) || (kind == u"integer" && value.is_number_integer()) ||
            (kind == u"number" && value.is_number()) || (kind == u"flag" && value.is_boolean()) ||
            (kind == u"list" && value.is_array()) || (kind == u"object" && value.is_object()) ||
            (kind == u"null" && value.is_null()))
            return true;
    }
    return false;
}

// Walks `path` ("data.items[].modifiers[].id": "[]" is every element of a list, which must have at
// least one, "[2]" its third) and gives every place where the answer strays from `kinds`.
void strayings(const Json &at, const QStringList &path, qsizetype step, const QString &kinds,
               const QString &where, QStringList &out) {
    // The recursion ends when the steps are used up; `at` is then the value the path names and its
    // kind is tested. `step` counts the parts already walked, and `where` carries the same route
    // with real positions filled in, so that a message can say "data.items[1].name".
    if (step == path.size()) {
        // The value itself is quoted, cut to 80 characters, because a stray object or list could
        // otherwise fill the log with a whole order.
        if (!isOfKind(at, kinds))
            out << u"%1 is %2, not %3"_s.arg(where, QString::fromStdString(at.dump()).left(80), kinds);
        return;
    }
    // One step may hold a key and a bracket together. "items[]" becomes the key "items" with
    // `each` set. For "messages[1]" the bracket opens at 8 in a text of 11 characters, so mid(9,
    // 1) gives "1" as the place and left(8) leaves "messages" as the key.
    QString key = path[step];
    const bool each = key.endsWith(u"[]"_s);
    if (each) key.chop(2);
    // Optional because 0 is a real position: "items[0]" must be told apart from a step without a
    // bracket.
    std::optional<std::size_t> place;
    if (const qsizetype open = key.indexOf(u'['); !each && open >= 0 && key.endsWith(u']')) {
        place = key.mid(open + 1, key.size() - open - 2).toULong();
        key = key.left(open);
    }
    // Starts as the current value, so a step that is nothing but a bracket applies to the list
    // already reached instead of looking up a key first.
    Json value = at;
    QString here = where;
    if (!key.isEmpty()) {
        // The key's presence is tested before it is read, since reading an absent key from a
        // constant Json is not allowed. A key that is there with null passes this point and is
        // judged by its kind, so "text|null" still demands that the key be sent.
        if (!at.is_object() || !at.contains(key.toStdString())) {
            out << u"%1 has no \"%2\""_s.arg(where.isEmpty() ? u"the answer"_s : where, key);
            return;
        }
        value = at[key.toStdString()];
        here = where.isEmpty() ? key : where + u'.' + key;
    }
    if (place) {
        // "[2]" needs at least three entries. A shorter list, or a value that is no list, is
        // reported as a missing entry, and the walk stops there because there is nothing below it
        // to look at.
        if (!value.is_array() || value.size() <= *place) {
            out << u"%1 has no entry %2"_s.arg(here).arg(*place);
            return;
        }
        return strayings(value[*place], path, step + 1, kinds, u"%1[%2]"_s.arg(here).arg(*place), out);
    }
    // A plain key, neither "[]" nor a numbered place, simply moves one level down with the value
    // just read.
    if (!each) return strayings(value, path, step + 1, kinds, here, out);
    // An empty list counts as a straying. The loop below would otherwise have nothing to visit,
    // and every row beneath such a list would pass without having checked a single value. This is
    // what obliges initTestCase to fill each list that is read with "[]".
    if (!value.is_array() || value.empty()) {
        out << u"%1 is not a list with entries"_s.arg(here);
        return;
    }
    // All entries are visited even after one has strayed, so one failing row names every position
    // that is wrong.
    for (std::size_t i = 0; i < value.size(); ++i)
        strayings(value[i], path, step + 1, kinds, u"%1[%2]"_s.arg(here).arg(i), out);
}

} // namespace

// The work is split in two. initTestCase plays the whole day once and files the answers in
// m_answers; most test functions then only read what was filed, so they can run in any order and
// after one another's failures. theSupportCalls also talks to the shared service again, and the
// two waiter tests start services of their own.
class TestLocalServiceContract : public QObject {
    Q_OBJECT

    std::unique_ptr<local_service::LocalService> m_service;
    // Each answer the till reads, under the name of its call.
    std::map<QString, Json> m_answers;
    // Status of the approved change of the opening float. The initial 0 is no HTTP status, so the
    // check cannot pass if the call was never reached.
    int m_floatChangeStatus = 0;
    // Statuses of the rider's calls by name. A name never stored reads as 0 from the map and so
    // fails its comparison with 200 or 403.
    std::map<QString, int> m_riderStatuses;
    // The delivery the rider takes, filed by initTestCase so that riderCalls can look for it in
    // both of the rider's lists.
    std::int64_t m_riderDeliveryId = 0;
    // The help chat's refusals: an unknown thread, a blank question.
    QList<int> m_helpStatuses;
    // Status of the payment a cashier tries to make from the bank; theSupplierBooks expects 403.
    int m_bankPaymentStatus = 0;

    // The name is the only link between a call and its rows, so it must be spelled the same in
    // both places. Filing twice under one name replaces the first answer; that is why calls made
    // more than once carry a note in brackets, such as "(sent again)" or "(no token)".
    void keep(const char *name, const Json &answer) { m_answers[QString::fromLatin1(name)] = answer; }

    // Adds one row for each key, named like "orders (hold): data.id", so a missing key shows up as
    // its own failure. The three values must be streamed in the order the calling _data function
    // declared its columns: answer, path, kinds.
    void addRows(const char *answer, std::initializer_list<std::pair<const char *, const char *>> keys) {
        for (const auto &[path, kinds] : keys)
            QTest::addRow("%s: %s", answer, path)
                << QString::fromLatin1(answer) << QString::fromLatin1(path) << QString::fromLatin1(kinds);
    }

private slots:
    // One day of a till against the service, each answer kept: paired, signed in by PIN as a fresh
    // till does, a drawer opened, a table held with modifiers, a half-and-half, a deal, a discount
    // and a free item, its round, a paid sale with a discount and the cash handed over, its return,
    // a cash movement (listed, and changed with a manager's token) and an expense, the opening float
    // changed, and the drawer's figures.
    void initTestCase() {
        // If a QVERIFY fails in this function Qt runs none of the tests, so only what the rest
        // cannot do without is verified here. Everything else is filed as it came and judged
        // later, row by row.
        local_service::Options options;
        options.dataFile = QStringLiteral(TAVRILO_LOCAL_SERVICE_SOURCE_DIR) + u"/demo_data.json"_s;
        // The clock stands still at 14:00 UTC on 5 March 2024. The times sent below lie on that
        // day, and the last expense list asks for exactly that date, so a running clock would let
        // the business day drift away from the requests.
        options.clock = [] { return QDateTime(QDate(2024, 3, 5), QTime(14, 0), Qt::UTC); };
        m_service = std::make_unique<local_service::LocalService>(std::move(options));
        // Zero from listenOnLoopback means there is nothing to talk to. The base URL is taken only
        // after this, once the service is listening.
        QVERIFY(m_service->listenOnLoopback(0) != 0);
        ContractClient till(m_service->baseUrl());

        // The first call goes out with neither token, since this answer is what supplies the
        // device token for all the till's later calls.
        const Json paired = till.post(u"terminals/register"_s, {{"pairing_code", "DEMOAUTO"},
                                                                {"device_serial", "win-contract"},
                                                                {"name", "Front till"},
                                                                {"platform", "windows"},
                                                                {"device_serial_source", "windows_machine"},
                                                                {"device_label", "Test PC"}});
        keep("terminals/register", paired);
        till.deviceToken = QByteArray::fromStdString(paired.value("device_token", std::string()));
        keep("terminals/mine", till.get(u"terminals/mine"_s));
        // The session used from here on is the one from the password sign-in. The PIN sign-in that
        // follows is made only to file its answer; its token is not used. The session token is set
        // after both, so neither sign-in carries an Authorization header.
        const Json signedIn =
            till.post(u"auth/login"_s, {{"email", "cashier@demo.tavrilo.test"}, {"password", "1234"}});
        keep("auth/login", signedIn);
        keep("auth/pin", till.post(u"auth/pin"_s, {{"email", "cashier@demo.tavrilo.test"}, {"pin", "1234"}}));
        till.sessionToken = QByteArray::fromStdString(signedIn.value("token", std::string()));
        keep("auth/me", till.get(u"auth/me"_s));
        // Only the shape of this answer is checked. The steps below send fixed approval tokens,
        // "a-1" to "a-4", and not the one given here.
        keep("approvals",
             till.post(u"approvals"_s, {{"action", "discount"}, {"pin", "2468"}, {"branch_id", 1}}));

        // "d-1" is the drawer's key: the orders, the cash movement, the expense and the close
        // below all name the drawer by it. Other calls address the same drawer as shift 1 in their
        // path or query, so this has to stay the first drawer opened on this service.
        keep("shifts/open", till.post(u"shifts/open"_s, {{"opening_float", 1000},
                                                         {"opened_at", "2024-03-05T09:00:00Z"},
                                                         {"client_uuid", "d-1"}}));
        keep("shifts/current", till.get(u"shifts/current"_s));

        // The order of the three lines is part of the contract with the rows: place 0 has
        // modifiers and a note, place 1 is the half-and-half with one list of modifiers for each
        // half, place 2 is the deal with its two choices. Rows such as "items[1].halves[]" count
        // on it, and the hold, the round, the quote and the sale all share this list.
        const Json table = Json::array(
            {{{"variant_id", 101}, {"quantity", 1}, {"modifier_ids", {1001, 1002}}, {"notes", "well done"}},
             {{"variant_id", 101},
              {"half_variant_id", 112},
              {"half_modifier_ids", {{1001}, {3001}}},
              {"quantity", 1}},
             {{"variant_id", 401},
              {"quantity", 1},
              {"deal_selections",
               {{{"deal_item_id", 1}, {"product_variant_id", 102}, {"quantity", 1}},
                {{"deal_item_id", 2}, {"product_variant_id", 302}, {"quantity", 2}}}}}});
        const Json held = till.post(u"orders"_s, {{"branch_id", 1},
                                                  {"type", "dine_in"},
                                                  {"table_number", "7"},
                                                  {"discount", {{"type", "percent"}, {"value", 10}}},
                                                  {"approval_token", "a-1"},
                                                  {"free_variant_id", 201},
                                                  {"free_modifier_ids", {5001}},
                                                  {"items", table},
                                                  {"hold", true},
                                                  {"shift_client_uuid", "d-1"}});
        keep("orders (hold)", held);
        // The default is a Json and not an int, so the value comes back as Json whatever was sent
        // and is converted once. If the id is absent the following paths are built with 0.
        const auto heldId = held["data"].value("id", Json(0)).get<std::int64_t>();
        // A round is sent as the whole list and not just the addition: the three lines already
        // held, then one more.
        Json round = table;
        round.push_back({{"variant_id", 311}, {"quantity", 1}});
        keep("orders/{id}/lines", till.post(u"orders/%1/lines"_s.arg(heldId), {{"branch_id", 1},
                                                                               {"order_id", heldId},
                                                                               {"type", "dine_in"},
                                                                               {"table_number", "7"},
                                                                               {"free_variant_id", 201},
                                                                               {"free_modifier_ids", {5001}},
                                                                               {"items", round}}));
        // This has to be read while the held order is the only one open. The rows for this answer
        // apply to every listed order and ask for items[1] and items[2]; the delivery confirmed
        // further down has a single line and would fail them if it were in the list.
        const Json open = till.get(u"orders?status=held,confirmed&per_page=50"_s);
        keep("orders (open)", open);
        // The free item is recognised by its "free_offer" object, not by its position. It is filed
        // on its own so that rows can read it from its root. If no item carries the offer nothing
        // is filed, and the rows for it fail because the name is unknown.
        for (const Json &item : open["data"][0]["items"])
            if (item.value("free_offer", Json()).is_object()) keep("orders (open): free item", item);
        keep("orders/quote",
             till.post(u"orders/quote"_s, {{"branch_id", 1}, {"type", "takeaway"}, {"items", table}}));

        // Rung up in the same drawer with the same three lines, so the order detail can be checked
        // for modifiers, halves and deal parts. The cash handed over is 6000 against a payment of
        // 5000. The flat discount also gives the drawer's figures an entry under
        // by_discount_source, which the rows require.
        const Json sale = till.post(
            u"orders"_s,
            {{"branch_id", 1},
             {"type", "takeaway"},
             {"discount", {{"type", "flat"}, {"value", 100}, {"reason", "Regular"}}},
             {"items", table},
             {"shift_client_uuid", "d-1"},
             {"payments", Json::array({{{"method", "cash"}, {"amount", 5000}, {"tendered", 6000}}})},
             {"client_uuid", "s-1"},
             {"rung_at", "2024-03-05T13:59:00.000Z"}});
        keep("orders (sale)", sale);
        const auto saleId = sale["data"].value("id", Json(0)).get<std::int64_t>();
        keep("orders (sales list)", till.get(u"orders?status=completed,voided&shift_id=1&per_page=200"_s));
        // What may be returned is asked before the return is made, as a till would ask it.
        keep("orders/{id}/till-returnable", till.get(u"orders/%1/till-returnable"_s.arg(saleId)));
        // The return has to come before the order is read again below: the rows for "orders/{id}"
        // walk "data.returns[].items[]" and would fail on an order without a return.
        keep("orders/{id}/till-returns",
             till.post(u"orders/%1/till-returns"_s.arg(saleId),
                       {{"reason", "Cold"},
                        {"approval_token", "a-2"},
                        {"items",
                         Json::array({{{"order_item_id", 1}, {"quantity", 1}, {"condition", "damaged"}}})}}));
        // Read after the return, so this one answer shows the sale, its payment and what was given
        // back.
        keep("orders/{id}", till.get(u"orders/%1"_s.arg(saleId)));
        keep("orders/{id}/kitchen-tickets", till.get(u"orders/%1/kitchen-tickets"_s.arg(heldId)));
        keep("orders/{id}/print", till.get(u"orders/%1/print"_s.arg(saleId)));
        keep("orders/{id}/bill", till.post(u"orders/%1/bill"_s.arg(heldId)));
        // The ticket's number comes from the answer filed just above, so the two calls must keep
        // this order and the name must match exactly.
        const auto heldTicket = m_answers[u"orders/{id}/kitchen-tickets"_s]["data"][0].value("id", Json(0));
        keep("kitchen-tickets/{id}/reprint",
             till.post(u"kitchen-tickets/%1/reprint"_s.arg(heldTicket.get<std::int64_t>())));

        // 200 taken out of the drawer. It is changed to 250 further down, and the drawer's figures
        // must then show the 250.
        keep("cash-movements", till.post(u"cash-movements"_s, {{"direction", "out"},
                                                               {"amount", 200},
                                                               {"cash_movement_reason_id", 1},
                                                               {"note", "Float"},
                                                               {"client_uuid", "m-1"},
                                                               {"shift_client_uuid", "d-1"}}));
        // Paid from the till, which gives the drawer's figures the entry that the rows for
        // "paid_out_lines[]" need.
        keep("expenses", till.post(u"expenses"_s, {{"expense_category_id", 4},
                                                   {"paid_from", "till"},
                                                   {"amount", 120},
                                                   {"payee", "Milk man"},
                                                   {"client_uuid", "e-1"},
                                                   {"shift_client_uuid", "d-1"}}));
        keep("expense-categories", till.get(u"expense-categories"_s));
        keep("expenses/options", till.get(u"expenses/options"_s));
        // Read before the expense is voided at the end of the drawer's day. The rows for this list
        // want "voided_at" to be null, and those for the later list want it to be text.
        keep("expenses (list)", till.get(u"expenses?branch_id=1&shift_id=1&per_page=100"_s));
        keep("cash-movements (list)", till.get(u"cash-movements?shift_id=1"_s));
        // The change is sent first as it stands and then with a token. Since the approved body is
        // a copy with that one key added, the refusal of the first can only be about the token.
        const Json movementChange = {{"direction", "out"},
                                     {"amount", 250},
                                     {"cash_movement_reason_id", 1},
                                     {"note", nullptr},
                                     {"reason", "Typed 200 for 250"}};
        // Movement 1 is the one recorded above, the first on this service. This attempt must leave
        // it unchanged.
        keep("cash-movements/{id} (no token)", till.put(u"cash-movements/1"_s, movementChange));
        Json approvedChange = movementChange;
        approvedChange["approval_token"] = "a-3";
        keep("cash-movements/{id}", till.put(u"cash-movements/1"_s, approvedChange));
        // The same pair of attempts for the opening float, from 1000 down to 900: one without a
        // token, then one with it.
        const Json floatChange = {{"opening_float", 900}, {"reason", "Typed 1,000 for 900"}};
        keep("shifts/{id}/opening-float (no token)", till.post(u"shifts/1/opening-float"_s, floatChange));
        Json approvedFloat = floatChange;
        approvedFloat["approval_token"] = "a-4";
        keep("shifts/{id}/opening-float", till.post(u"shifts/1/opening-float"_s, approvedFloat));
        // Copied at once, because the next call of this client overwrites lastStatus.
        m_floatChangeStatus = till.lastStatus;
        // Taken after both changes and before the delivery, so its figures can be compared with
        // fixed numbers: a float of 900 and 250 paid out.
        keep("shifts/{id}/declaration", till.get(u"shifts/1/declaration"_s));

        // A delivery placed, given to a rider, sent out, delivered and paid in cash, then the
        // rider's cash counted in.
        const Json delivery =
            till.post(u"orders"_s, {{"branch_id", 1},
                                    {"type", "delivery"},
                                    {"status", "confirmed"},
                                    {"customer", {{"name", "Sana"}, {"address", "12 Canal Road"}}},
                                    {"items", Json::array({{{"variant_id", 101}, {"quantity", 1}}})},
                                    {"shift_client_uuid", "d-1"}});
        const auto deliveryId = delivery["data"].value("id", Json(0)).get<std::int64_t>();
        keep("dispatch/riders", till.get(u"dispatch/riders?branch_id=1"_s));
        keep("delivery-failure-reasons", till.get(u"delivery-failure-reasons?active_only=1"_s));
        // A rider is given before the board is read, so that the board's first entry has a rider
        // to show.
        keep("orders/{id}/dispatch/assign",
             till.post(u"orders/%1/dispatch/assign"_s.arg(deliveryId), {{"rider_id", 1}}));
        keep("dispatch/board", till.get(u"dispatch/board?branch_id=1"_s));
        // The step between being given to a rider and being delivered. Its answer is not filed, so
        // nothing checks it directly.
        till.post(u"orders/%1/dispatch/out"_s.arg(deliveryId), Json::object());
        keep("orders/{id}/dispatch/delivered",
             till.post(u"orders/%1/dispatch/delivered"_s.arg(deliveryId), Json::object()));
        // Caught between delivery and payment, the one moment at which the rider has a delivered
        // order not yet paid. Moving it after the payment would leave
        // theRidersCashFollowsTheDeliveries without its "before".
        keep("dispatch/settlements (unpaid)", till.get(u"dispatch/settlements?branch_id=1"_s));
        till.post(u"orders/%1/complete"_s.arg(deliveryId),
                  {{"branch_id", 1},
                   {"payments", Json::array({{{"method", "cash"}, {"amount", 5000}}})},
                   {"client_uuid", "s-2"},
                   {"shift_client_uuid", "d-1"}});
        // One body for both sends, "rc-1" included. The key is what lets the service know the
        // second send for the same count, so both answers must be equal.
        const Json count = {{"branch_id", 1},
                            {"rider_id", 1},
                            {"declared_cash", 100},
                            {"notes", nullptr},
                            {"client_uuid", "rc-1"}};
        keep("dispatch/settlements (POST)", till.post(u"dispatch/settlements"_s, count));
        keep("dispatch/settlements (POST, sent again)", till.post(u"dispatch/settlements"_s, count));
        keep("dispatch/settlements", till.get(u"dispatch/settlements?branch_id=1"_s));
        // Closed by the drawer's own key. By now the drawer holds a sale with a discount, a
        // movement and an expense, so the lists the rows walk under "data.totals." have entries.
        keep("shifts/close", till.post(u"shifts/close"_s, {{"counted_cash", 5000}, {"client_uuid", "d-1"}}));
        // The void comes after the drawer is closed: voided earlier, the expense might be missing
        // from the closing figures, whose rows ask for at least one paid-out line.
        keep("expenses/{id}/void", till.post(u"expenses/1/void"_s, {{"reason", "Typed twice"}}));
        keep("expenses (list, voided)",
             till.get(u"expenses?branch_id=1&from=2024-03-05&to=2024-03-05&per_page=100"_s));

        // A call-centre order from the operator, listed for the branch, accepted with its kitchen
        // tickets; another rejected (first without a reason); the accepted order's lines ready at the
        // pass, read as this till's, one collected.
        till.post(u"/operator/incoming"_s, {{"customer", "Amina"}});
        const Json incoming = till.get(u"orders/incoming?branch_id=1"_s);
        keep("orders/incoming", incoming);
        // The operator's first order is the only one waiting here, which
        // answeredOrdersAndCollectedPlatesLeave checks, so the first entry is the one just placed.
        const auto callId = incoming["data"][0].value("id", Json(0)).get<std::int64_t>();
        // No body is given, so "{}" is sent.
        keep("orders/{id}/accept", till.post(u"orders/%1/accept"_s.arg(callId)));
        // Its answer lost, the till reads the order back and its tickets as a reprint does.
        keep("orders/{id}/accept (again)", till.post(u"orders/%1/accept"_s.arg(callId)));
        // Read back after the acceptance: the rows want "accepted_at" to be text here, where the
        // waiting list had to give null.
        keep("orders/{id} (accepted call)", till.get(u"orders/%1"_s.arg(callId)));
        const Json callTickets = till.get(u"orders/%1/kitchen-tickets"_s.arg(callId));
        keep("orders/{id}/kitchen-tickets (accepted call)", callTickets);
        const auto ticketId = callTickets["data"][0].value("id", Json(0)).get<std::int64_t>();
        keep("kitchen-tickets/{id}/reprint (accepted call)",
             till.post(u"kitchen-tickets/%1/reprint"_s.arg(ticketId)));
        // This order's number is taken straight from the operator's answer, without going through
        // the waiting list as the first one did.
        const Json second = till.post(u"/operator/incoming"_s, {{"type", "takeaway"}});
        const auto secondId = second["data"].value("id", Json(0)).get<std::int64_t>();
        // The reason is a single space, which must count as none. The refused attempt has to leave
        // the order waiting, since the same order is rejected with a real reason straight after.
        keep("orders/{id}/reject (no reason)",
             till.post(u"orders/%1/reject"_s.arg(secondId), {{"reason", " "}}));
        keep("orders/{id}/reject",
             till.post(u"orders/%1/reject"_s.arg(secondId), {{"reason", "Out of dough"}}));
        // Both orders have been answered by now, one accepted and one rejected, so this list is
        // expected to be empty.
        keep("orders/incoming (answered)", till.get(u"orders/incoming?branch_id=1"_s));
        // Plays the kitchen: without it nothing would be ready and the pass would have no plates
        // to list.
        till.post(u"/operator/kitchen/ready"_s, {{"order_id", callId}});
        const Json pass = till.get(u"kitchen/pass?branch_id=1&mine=1"_s);
        keep("kitchen/pass", pass);
        // One of the two plates is collected, so the second reading of the pass must be shorter by
        // one.
        const auto plateId = pass["data"][0].value("id", Json(0)).get<std::int64_t>();
        keep("kitchen/plates/{id}/collected", till.post(u"kitchen/plates/%1/collected"_s.arg(plateId)));
        keep("kitchen/pass (collected)", till.get(u"kitchen/pass?branch_id=1&mine=1"_s));

        // A rider's phone on the same till: a delivery placed by the cashier waits for a rider, the
        // rider takes it, goes on duty, sends positions and goes off duty.
        const Json riderDelivery =
            till.post(u"orders"_s, {{"branch_id", 1},
                                    {"type", "delivery"},
                                    {"items", Json::array({{{"variant_id", 101}, {"quantity", 2}}})},
                                    {"hold", true},
                                    {"shift_client_uuid", "d-1"}});
        const auto riderDeliveryId = riderDelivery["data"].value("id", Json(0)).get<std::int64_t>();
        // Filed for riderCalls, which looks for this order after the local variable is gone.
        m_riderDeliveryId = riderDeliveryId;
        ContractClient rider(m_service->baseUrl());
        // The same device with a session of its own: the rider signs in on the till's terminal and
        // does not pair a phone of his own.
        rider.deviceToken = till.deviceToken;
        rider.sessionToken =
            QByteArray::fromStdString(rider
                                          .post(u"auth/login"_s, {{"email", "rider@demo.tavrilo.test"},
                                                                  {"password", "Rider-demo-2024"}})
                                          .value("token", std::string()));
        keep("rider/me", rider.get(u"rider/me"_s));
        // Read before the rider takes the order. riderCalls compares this list's length with the
        // one read after the step and expects one entry less.
        keep("rider/orders (waiting)", rider.get(u"rider/orders"_s));
        keep("orders/{id}/dispatch/assign (a rider)",
             rider.post(u"orders/%1/dispatch/assign"_s.arg(riderDeliveryId),
                        {{"occurred_at", "2024-03-05T14:00:00Z"}, {"rider_id", 5}}));
        keep("rider/orders (mine)", rider.get(u"rider/orders"_s));
        keep("rider/duty/start",
             rider.post(u"rider/duty/start"_s,
                        {{"occurred_at", "2024-03-05T14:01:00Z"}, {"lat", 31.5}, {"lng", 74.3}}));
        // Read straight after the call, for the next one on this client replaces it.
        m_riderStatuses[u"rider/duty/start"_s] = rider.lastStatus;
        // The profile is read three times: before duty, between its start and its end, and after
        // it. This middle reading is the one that must have a start time; the last must have null.
        keep("rider/me (on duty)", rider.get(u"rider/me"_s));
        // Positions travel as a list, here with a single entry. Only the status of this call is
        // kept, and likewise for the end of duty.
        rider.post(u"rider/pings"_s, {{"pings", Json::array({{{"recorded_at", "2024-03-05T14:02:00Z"},
                                                              {"lat", 31.5},
                                                              {"lng", 74.3},
                                                              {"heading", 90}}})}});
        m_riderStatuses[u"rider/pings"_s] = rider.lastStatus;
        rider.post(u"rider/duty/end"_s, {{"occurred_at", "2024-03-05T14:30:00Z"}});
        m_riderStatuses[u"rider/duty/end"_s] = rider.lastStatus;
        keep("rider/me (off duty)", rider.get(u"rider/me"_s));
        // Carries the till's two tokens, so it differs from the rider's client in its session
        // alone. The 403 expected here therefore comes from who is signed in and not from the
        // device.
        ContractClient cashier(m_service->baseUrl());
        cashier.deviceToken = till.deviceToken;
        cashier.sessionToken = till.sessionToken;
        cashier.get(u"rider/me"_s);
        m_riderStatuses[u"rider/me (a cashier)"_s] = cashier.lastStatus;

        // The help chat: a question, the same thread continued, the past list and one thread; the
        // announcements over the till.
        const Json asked = till.post(u"help/ask"_s, {{"question", "Where do I add a printer?"}});
        keep("help/ask", asked);
        // Names the thread to go on with. With it the second question must join the first; the
        // filed list of threads is expected to hold one thread, not two.
        const std::int64_t threadId = asked["data"].value("id", std::int64_t(0));
        keep("help/ask (continued)",
             till.post(u"help/ask"_s, {{"question", "And close the drawer?"}, {"thread_id", threadId}}));
        keep("help/ask (no such thread)",
             till.post(u"help/ask"_s, {{"question", "Hello"}, {"thread_id", 999}}));
        // The two refusals are appended in the order they are made, and theHelpThreads compares
        // the whole list with 404 then 422.
        m_helpStatuses << till.lastStatus;
        keep("help/ask (no question)", till.post(u"help/ask"_s, {{"question", "  "}}));
        m_helpStatuses << till.lastStatus;
        keep("help/threads", till.get(u"help/threads"_s));
        keep("help/threads/{id}", till.get(u"help/threads/%1"_s.arg(threadId)));
        keep("announcements", till.get(u"announcements"_s));

        // The suppliers: the list, one supplier's open bills, a payment against a bill's charge
        // from the till, one from the bank that a cashier may not make, and the list again.
        keep("suppliers", till.get(u"suppliers?active_only=1&per_page=200"_s));
        // Read before the payment, while the freight charge is still open. The rows ask for a
        // third bill, "bills[2]", with a charge number, and after the payment only two bills are
        // left.
        keep("suppliers/{id}/open-bills", till.get(u"suppliers/1/open-bills"_s));
        // Pays 1000.5 against charge 71 out of the till. The key "sp-1" is repeated in the second
        // send, which must be answered as the first was and must not lower the balance again.
        const Json supplierPayment = {{"amount", 1000.5},
                                      {"paid_from", "till"},
                                      {"purchase_charge_id", 71},
                                      {"reference", "CHQ-1"},
                                      {"client_uuid", "sp-1"}};
        keep("suppliers/{id}/payments", till.post(u"suppliers/1/payments"_s, supplierPayment));
        keep("suppliers/{id}/payments (sent again)", till.post(u"suppliers/1/payments"_s, supplierPayment));
        // Refused for a cashier, so the balances read afterwards must reflect the one payment from
        // the till and nothing of these 100.
        keep("suppliers/{id}/payments (the bank)",
             till.post(u"suppliers/1/payments"_s, {{"amount", 100}, {"paid_from", "bank"}}));
        m_bankPaymentStatus = till.lastStatus;
        keep("suppliers (after a payment)", till.get(u"suppliers?active_only=1&per_page=200"_s));
        keep("suppliers/{id}/open-bills (after a payment)", till.get(u"suppliers/1/open-bills"_s));

        // The support screens: the version check without and with the operator's offer, a report,
        // and the reset, after which the terminal is switched off.
        keep("app/version (nothing offered)", till.get(u"app/version?build=49&platform=linux"_s));
        // The offer is build 50 and the tills below say they run 49, one behind. theSupportCalls
        // later asks as build 50 and must be told there is nothing newer.
        m_service->setUpdateOffer({.offered = true,
                                   .version = u"1.0.50"_s,
                                   .build = 50,
                                   .mandatory = true,
                                   .notes = u"Faster receipts."_s});
        keep("app/version", till.get(u"app/version?build=49&platform=linux"_s));
        keep("app/version (another platform)", till.get(u"app/version?build=49&platform=windows"_s));
        // Sent without the "snapshot" key, so the refusal can name what is missing under
        // "errors.snapshot".
        keep("terminals/diagnostics (refused)",
             till.post(u"terminals/diagnostics"_s, {{"note", "no snapshot"}}));
        keep("terminals/diagnostics", till.post(u"terminals/diagnostics"_s,
                                                {{"snapshot", {{"app_version", "1.0.48"}, {"app_build", 49}}},
                                                 {"note", "Printer jams"}}));
        // The wrong PIN goes first, while the terminal is still in use; after the successful reset
        // the refusal could have another cause.
        keep("terminals/reset (refused)", till.post(u"terminals/reset"_s, {{"pin", "0000"}}));
        // Switches the terminal off, so any step that needs the paired till has to stand above
        // this line. The call after it is made precisely to file how a switched-off terminal is
        // answered.
        keep("terminals/reset", till.post(u"terminals/reset"_s, {{"pin", "2468"}}));
        keep("terminals/mine (switched off)", till.get(u"terminals/mine"_s));
    }

    void theServiceAnswersWhatTheTillReads_data() {
        // Qt pairs this function with the test of the same name by its "_data" ending and runs the
        // test once for each row. The columns must be declared before the first row, with the type
        // QFETCH names.
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("kinds");

        addRows("terminals/register", {{"device_token", "text"},
                                       {"terminal.id", "integer"},
                                       {"terminal.name", "text"},
                                       {"terminal.branch_id", "integer"}});
        addRows("terminals/mine", {{"terminal.id", "integer"}, {"terminal.branch_id", "integer"}});
        // The sign-in answers and the user they carry.
        for (const char *answer : {"auth/login", "auth/pin"})
            addRows(answer, {{"token", "text"}, {"user", "object"}});
        addRows("auth/me", {{"user.id", "integer"},
                            {"user.name", "text"},
                            {"user.role", "text"},
                            {"user.role_label", "text"},
                            {"user.branch_id", "integer"},
                            {"user.branch.name", "text"},
                            {"user.email", "text"},
                            {"user.may_override_price", "flag"},
                            {"user.has_pin", "flag"}});
        addRows("approvals", {{"data.token", "text"}});
        // Both lists are only choices to pick from, a number and a name. Each must have at least
        // one entry, as "[]" demands.
        for (const char *answer : {"dispatch/riders", "delivery-failure-reasons"})
            addRows(answer, {{"data[].id", "integer"}, {"data[].name", "text"}});
        addRows("dispatch/board", {{"data[].id", "integer"},
                                   {"data[].order_no", "text"},
                                   {"data[].dispatch_status", "text"},
                                   {"data[].total", "number"},
                                   {"data[].customer.name", "text|null"},
                                   {"data[].customer.address", "text|null"},
                                   {"data[].rider", "text|null"},
                                   {"data[].failed_reason", "text|null"},
                                   {"data[].minutes_late", "integer|null"},
                                   {"data[].is_late", "flag"},
                                   {"meta.business_date", "text"},
                                   {"meta.late", "integer"}});
        for (const char *answer : {"orders/{id}/dispatch/assign", "orders/{id}/dispatch/delivered"})
            addRows(answer,
                    {{"data.id", "integer"}, {"data.dispatch_status", "text"}, {"data.items", "list"}});
        for (const char *answer : {"dispatch/settlements (POST)", "dispatch/settlements (POST, sent again)"})
            addRows(answer, {{"data.id", "integer"}, {"data.variance", "number"}});
        // The two readings, before and after the count, share their rows. "declared" and
        // "variance" may therefore be null, as long as the keys are sent.
        for (const char *answer : {"dispatch/settlements", "dispatch/settlements (unpaid)"})
            addRows(answer, {{"data[].rider_id", "integer"},
                             {"data[].name", "text"},
                             {"data[].delivered", "integer"},
                             {"data[].failed", "integer"},
                             {"data[].unpaid", "integer"},
                             {"data[].cash", "number"},
                             {"data[].card", "number"},
                             {"data[].declared", "number|null"},
                             {"data[].variance", "number|null"},
                             {"data[].settled", "flag"},
                             {"meta.enabled", "flag"}});
        addRows("app/version", {{"data.version", "text"},
                                {"data.build", "integer"},
                                {"data.url", "text"},
                                {"data.update_available", "flag"},
                                {"data.mandatory", "flag"},
                                {"data.notes", "text"},
                                {"data.released_at", "text"},
                                {"data.sha256", "text"}});
        // Without an offer only the presence of an object is asked for here; that it is empty is
        // checked in theSupportCalls. The same goes for the other platform.
        addRows("app/version (nothing offered)", {{"data", "object"}});
        addRows("app/version (another platform)", {{"data", "object"}});
        addRows("terminals/diagnostics", {{"message", "text"}});
        addRows("terminals/diagnostics (refused)", {{"message", "text"}, {"errors.snapshot", "list"}});
        addRows("terminals/reset", {{"approver.name", "text"}});
        addRows("terminals/reset (refused)", {{"message", "text"}, {"errors.pin", "list"}});
        addRows("terminals/mine (switched off)", {{"terminal_status", "text"}, {"message", "text"}});
        addRows("shifts/open", {{"data.id", "integer"}, {"data.client_uuid", "text"}});
        // The current drawer is answered under "shift", while opening one answers under "data".
        addRows("shifts/current", {{"shift.id", "integer"}, {"shift.status", "text"}});

        // A held order as a recall reads it, and its kitchen jobs.
        for (const char *answer : {"orders (hold)", "orders/{id}/lines"})
            addRows(answer, {{"data.id", "integer"},
                             {"data.order_no", "text"},
                             {"data.type", "text"},
                             {"data.table_number", "text"},
                             {"data.lines_version", "text"},
                             {"data.takes_rounds", "flag"},
                             {"data.items[].product_variant_id", "integer"},
                             {"data.items[].quantity", "number"},
                             {"data.items[].modifiers", "list"},
                             {"data.items[].components", "list"},
                             {"kitchen[].escpos", "text"},
                             {"kitchen[].printer.id", "integer"}});
        // The numbered items follow the lines of `table`: 0 with modifiers and a note, 1 the
        // half-and-half, 2 the deal. "half_modifier_ids[]" of kind "list" means a list of lists,
        // one for each half, as in [[1001], [3001]].
        addRows("orders (open)", {{"data[].id", "integer"},
                                  {"data[].type", "text"},
                                  {"data[].type_label", "text"},
                                  {"data[].status", "text"},
                                  {"data[].table_number", "text|null"},
                                  {"data[].order_no", "text"},
                                  {"data[].cashier", "text"},
                                  {"data[].total", "number"},
                                  {"data[].client_uuid", "text|null"},
                                  {"data[].lines_version", "text"},
                                  {"data[].takes_rounds", "flag"},
                                  {"data[].items[].quantity", "number"},
                                  {"data[].items[].product_variant_id", "integer"},
                                  {"data[].items[].name", "text"},
                                  {"data[].items[].line_subtotal", "number"},
                                  {"data[].items[0].modifiers[].id", "integer"},
                                  {"data[].items[0].notes", "text"},
                                  {"data[].items[1].half_variant_id", "integer"},
                                  {"data[].items[1].half_modifier_ids[]", "list"},
                                  {"data[].items[1].halves[].name", "text"},
                                  {"data[].items[2].components[].deal_item_id", "integer"},
                                  {"data[].items[2].components[].variant_id", "integer"},
                                  {"data[].items[2].components[].name", "text"},
                                  {"data[].items[2].components[].variant_name", "text"},
                                  {"data[].items[2].components[].quantity", "number"},
                                  {"data[].items[2].components[].price_delta", "number"}});
        // These paths start at the item itself, because initTestCase filed the single free item
        // and not the answer around it.
        addRows("orders (open): free item",
                {{"free_offer", "object"}, {"product_variant_id", "integer"}, {"modifiers[].id", "integer"}});
        // "tax_breakdown" is only asked to be a list and may be empty here; the order detail below
        // walks "tax_breakdown[]" and needs an entry.
        addRows("orders/quote", {{"data.totals.items_total", "number"},
                                 {"data.totals.discount_amount", "number"},
                                 {"data.totals.tax_amount", "number"},
                                 {"data.totals.delivery_charge", "number"},
                                 {"data.totals.total", "number"},
                                 {"data.tax_breakdown", "list"}});

        // A sale as the sales screen lists it and the order detail shows it.
        addRows("orders (sale)",
                {{"data.id", "integer"}, {"data.order_no", "text"}, {"data.total", "number"}});
        addRows("orders (sales list)", {{"data[].id", "integer"},
                                        {"data[].status", "text"},
                                        {"data[].business_date", "text"},
                                        {"data[].total", "number"}});
        addRows("orders/{id}", {{"data.id", "integer"},
                                {"data.order_no", "text"},
                                {"data.status", "text"},
                                {"data.type_label", "text"},
                                {"data.business_date", "text"},
                                {"data.completed_at", "text"},
                                {"data.cashier", "text"},
                                {"data.terminal", "text"},
                                {"data.items[].name", "text"},
                                {"data.items[].variant_name", "text"},
                                {"data.items[].quantity", "number"},
                                {"data.items[].unit_price", "number"},
                                {"data.items[].unit_price_with_options", "number"},
                                {"data.items[].line_subtotal", "number"},
                                {"data.items[0].modifiers[].name", "text"},
                                {"data.items[0].modifiers[].price_delta", "number"},
                                {"data.items[1].halves[].modifiers[].name", "text"},
                                {"data.items[2].components[].modifiers", "list"},
                                {"data.items_total", "number"},
                                {"data.discount_amount", "number"},
                                {"data.delivery_charge", "number"},
                                {"data.total", "number"},
                                {"data.change_amount", "number"},
                                {"data.is_foc", "flag"},
                                {"data.discount_label", "text"},
                                {"data.tax_breakdown[].name", "text"},
                                {"data.tax_breakdown[].rate", "number"},
                                {"data.tax_breakdown[].amount", "number"},
                                {"data.payments[].method", "text"},
                                {"data.payments[].method_label", "text"},
                                {"data.payments[].amount", "number"},
                                {"data.returns[].id", "integer"},
                                {"data.returns[].return_no", "text"},
                                {"data.returns[].business_date", "text"},
                                {"data.returns[].created_by", "text"},
                                {"data.returns[].approved_by", "text|null"},
                                {"data.returns[].items[].quantity", "number"},
                                {"data.returns[].items[].name", "text"},
                                {"data.returns[].items[].condition_label", "text"},
                                {"data.returns[].reason", "text"},
                                {"data.returns[].refund_method", "text"},
                                {"data.returns[].total", "number"},
                                {"data.net_after_returns", "number"},
                                {"data.may_return_at_till", "flag"},
                                {"data.may_change_payment_method", "flag"},
                                {"data.may_send_to_authority", "flag"},
                                {"data.fiscal_skipped", "flag"},
                                {"data.fiscal_invoice_no", "text|null"}});
        addRows("orders/{id}/till-returnable", {{"data.lines[].order_item_id", "integer"},
                                                {"data.lines[].name", "text"},
                                                {"data.lines[].returnable", "number"},
                                                {"data.lines[].unit_refund", "number"}});
        addRows("orders/{id}/kitchen-tickets", {{"data[].id", "integer"}, {"data[].lines[].name", "text"}});

        // Cash and the drawer's figures.
        addRows("cash-movements", {{"data.id", "integer"},
                                   {"data.movement_no", "text"},
                                   {"data.direction", "text"},
                                   {"data.amount", "number"},
                                   {"data.reason", "text"},
                                   {"data.may_edit", "flag"}});
        addRows("expenses", {{"data.id", "integer"}, {"data.expense_no", "text"}, {"data.amount", "number"}});
        for (const char *answer : {"cash-movements (list)", "cash-movements/{id}"}) {
            // The list and the changed movement hold the same keys one level apart,
            // "data[].amount" against "data.amount". The comparison goes through string_view
            // because two `const char *` would be compared by address and not by text.
            const QByteArray at = answer == std::string_view("cash-movements (list)") ? "data[]." : "data.";
            const auto rows = {std::pair("id", "integer"),
                               std::pair("client_uuid", "text|null"),
                               std::pair("movement_no", "text"),
                               std::pair("direction", "text"),
                               std::pair("amount", "number"),
                               std::pair("reason", "text"),
                               std::pair("cash_movement_reason_id", "integer"),
                               std::pair("note", "text|null"),
                               std::pair("recorded_by", "text|null"),
                               std::pair("rung_at", "text|null"),
                               std::pair("created_at", "text|null"),
                               std::pair("may_edit", "flag")};
            // Added here and not through addRows, which takes finished paths: these are joined
            // from the prefix and the key. The row is named by the key alone; the answer's name in
            // front keeps the two sets apart.
            for (const auto &[key, kinds] : rows)
                QTest::addRow("%s: %s", answer, key)
                    << QString::fromLatin1(answer) << QString::fromLatin1(at + key)
                    << QString::fromLatin1(kinds);
        }
        // "accepted_at" must be there and be null: an order still waiting has not been accepted,
        // and leaving the key out would fail the row as much as a time would.
        addRows("orders/incoming", {{"data[].id", "integer"},
                                    {"data[].order_no", "text"},
                                    {"data[].type_label", "text"},
                                    {"data[].source_label", "text"},
                                    {"data[].total", "number"},
                                    {"data[].customer.name", "text"},
                                    {"data[].area_name", "text|null"},
                                    {"data[].delivery_promise_minutes", "integer|null"},
                                    {"data[].taken_by", "text|null"},
                                    {"data[].accepted_at", "null"},
                                    {"data[].amended_at", "text|null"},
                                    {"data[].scheduled_for", "text|null"},
                                    {"meta.alert_seconds", "integer"}});
        addRows("orders/{id}/accept", {{"kitchen[].escpos", "text"}, {"kitchen[].printer.id", "integer"}});
        addRows("orders/{id}/accept (again)", {{"message", "text"}});
        addRows("orders/{id} (accepted call)", {{"data.accepted_at", "text"}, {"data.order_no", "text"}});
        addRows("orders/{id}/kitchen-tickets (accepted call)", {{"data[].id", "integer"}});
        addRows("kitchen-tickets/{id}/reprint (accepted call)", {{"data.escpos", "text"}});
        addRows("orders/{id}/reject (no reason)", {{"message", "text"}, {"errors.reason", "list"}});
        addRows("kitchen/pass", {{"data[].id", "integer"},
                                 {"data[].quantity", "number"},
                                 {"data[].name", "text"},
                                 {"data[].order_no", "text|null"},
                                 {"data[].table_number", "text|null"},
                                 {"data[].variant_name", "text|null"},
                                 {"data[].ready_at", "text"},
                                 {"meta.warn_minutes", "integer"}});
        // Added to the rows shared with the list above: only the answer to a change is asked when
        // it was edited.
        addRows("cash-movements/{id}", {{"data.edited_at", "text"}});
        addRows("expense-categories", {{"data[].id", "integer"}, {"data[].name", "text"}});
        addRows("expenses/options", {{"data.paid_from[].value", "text"}, {"data.paid_from[].label", "text"}});
        // The same rows serve both lists except for "voided_at", which must be null before the
        // void and text after it. A kind such as "text|null" would let either list pass in the
        // wrong state.
        for (const auto &[answer, voidedAt] :
             {std::pair("expenses (list)", "null"), std::pair("expenses (list, voided)", "text")})
            addRows(answer, {{"data[].id", "integer"},
                             {"data[].expense_no", "text"},
                             {"data[].amount", "number|text"},
                             {"data[].paid_from_label", "text"},
                             {"data[].voided_at", voidedAt},
                             {"data[].may_void", "flag"},
                             {"data[].category", "text|null"},
                             {"data[].payee", "text|null"}});
        addRows("expenses/{id}/void", {{"data.id", "integer"}, {"data.voided_at", "text"}});
        addRows("suppliers", {{"data[].id", "integer"},
                              {"data[].name", "text"},
                              {"data[].balance", "number"},
                              {"data[].payment_terms_days", "integer"}});
        addRows("suppliers/{id}/open-bills", {{"data.balance", "number"},
                                              {"data.bills[].bill_key", "text"},
                                              {"data.bills[].outstanding", "number"},
                                              {"data.bills[].is_past_due", "flag"},
                                              {"data.bills[].reference", "text"},
                                              {"data.bills[].description", "text"},
                                              {"data.bills[].business_date", "text"},
                                              {"data.bills[0].purchase_id", "integer"},
                                              {"data.bills[0].purchase_no", "text"},
                                              {"data.bills[2].purchase_charge_id", "integer"}});
        addRows("suppliers/{id}/payments (the bank)", {{"message", "text"}});
        // A cashier's change without a manager's token is refused naming the token.
        for (const char *answer : {"cash-movements/{id} (no token)", "shifts/{id}/opening-float (no token)"})
            addRows(answer, {{"message", "text"}, {"errors.approval_token", "list"}});
        // A help answer is the whole thread, questions included.
        for (const char *answer : {"help/ask", "help/ask (continued)", "help/threads/{id}"})
            addRows(answer, {{"data.id", "integer"},
                             {"data.messages[].role", "text"},
                             {"data.messages[].body", "text"},
                             {"data.messages[].chapters", "list"},
                             {"data.messages[].model", "text|null"},
                             {"data.messages[1].chapters[].title", "text"},
                             {"data.messages[1].chapters[].menu", "text|null"}});
        // Messages alternate from place 0: question, answer, question, answer. Place 1 above is
        // the first answer, and place 3, which only the continued thread has, is the second.
        addRows("help/ask (continued)", {{"data.messages[3].chapters[].title", "text"}});
        addRows("help/threads",
                {{"data[].id", "integer"}, {"data[].title", "text"}, {"data[].updated_at", "text|null"}});
        addRows("help/ask (no such thread)", {{"message", "text"}});
        addRows("help/ask (no question)", {{"message", "text"}, {"errors.question", "list"}});
        addRows("announcements", {{"data[].id", "integer"},
                                  {"data[].title", "text|null"},
                                  {"data[].message", "text"},
                                  {"data[].tone", "text"}});
        // The same figures are read in two places, as they stand before the close and as the close
        // answers them. Only the prefix differs, so a key missing from one of them fails there
        // alone.
        for (const auto &[answer, prefix] :
             {std::pair("shifts/{id}/declaration", "figures."), std::pair("shifts/close", "data.totals.")}) {
            // "closed_at", "counted_cash" and "cash_variance" may be null because the first of the
            // two answers is taken from a drawer still open. The keys with "[]" need an entry in
            // both, which the sale, its discount, the movement and the expense provide.
            const auto rows = {std::pair("terminal", "text"),
                               std::pair("opened_by", "text|null"),
                               std::pair("opened_at", "text"),
                               std::pair("closed_at", "text|null"),
                               std::pair("opening_float", "number"),
                               std::pair("orders_count", "integer"),
                               std::pair("gross_sales", "number"),
                               std::pair("discount_total", "number"),
                               std::pair("net_sales", "number"),
                               std::pair("tax_total", "number"),
                               std::pair("total_sales", "number"),
                               std::pair("by_payment_method[].method", "text"),
                               std::pair("by_payment_method[].label", "text"),
                               std::pair("by_payment_method[].count", "integer"),
                               std::pair("by_payment_method[].amount", "number"),
                               std::pair("by_discount_source[].source", "text"),
                               std::pair("by_discount_source[].count", "integer"),
                               std::pair("by_discount_source[].amount", "number"),
                               std::pair("cash_sales", "number"),
                               std::pair("cash_in_total", "number"),
                               std::pair("cash_out_total", "number"),
                               std::pair("cash_refunds", "number"),
                               std::pair("cash_paid_out", "number"),
                               std::pair("cash_to_suppliers", "number"),
                               std::pair("cash_movement_lines[].label", "text"),
                               std::pair("cash_movement_lines[].movement_no", "text"),
                               std::pair("cash_movement_lines[].direction", "text"),
                               std::pair("cash_movement_lines[].amount", "number"),
                               std::pair("paid_out_lines[].label", "text"),
                               std::pair("paid_out_lines[].expense_no", "text"),
                               std::pair("paid_out_lines[].amount", "number"),
                               std::pair("expected_cash", "number"),
                               std::pair("counted_cash", "number|null"),
                               std::pair("cash_variance", "number|null")};
            for (const auto &[key, kinds] : rows)
                QTest::addRow("%s: %s", answer, key)
                    << QString::fromLatin1(answer) << QString::fromLatin1(prefix) + QString::fromLatin1(key)
                    << QString::fromLatin1(kinds);
        }
    }
    void riderAnswers_data() {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("kinds");
        // The readings before and during duty share these rows; the start time, which depends on
        // the state, has rows of its own below.
        for (const char *answer : {"rider/me", "rider/me (on duty)"})
            addRows(answer, {{"data.rider.id", "integer"},
                             {"data.rider.name", "text"},
                             {"data.rider.code", "text|null"},
                             {"data.branch.id", "integer|null"},
                             {"data.branch.name", "text|null"},
                             {"data.branch.phone", "text|null"},
                             {"data.duty.is_open", "flag"},
                             {"data.ping_seconds_out", "integer"},
                             {"data.ping_seconds_idle", "integer"},
                             {"data.self_assign", "flag"},
                             {"data.batch", "integer"},
                             {"data.failure_reasons[].id", "integer"},
                             {"data.failure_reasons[].name", "text"},
                             {"data.pin_accuracy_metres", "number"},
                             {"data.pin_move_metres", "number"}});
        addRows("rider/me (on duty)", {{"data.duty.started_at", "text"}});
        addRows("rider/me (off duty)", {{"data.duty.started_at", "null"}});
        // An order has one shape wherever a rider meets it, so its rows are written once and put
        // under a prefix: the waiting list, the rider's own list, and the answer to a step.
        const auto orderRows = [](const char *answer, const char *list) {
            const std::pair<const char *, const char *> rows[] = {{"id", "integer"},
                                                                  {"order_no", "text"},
                                                                  {"dispatch_status", "text"},
                                                                  {"customer", "object|null"},
                                                                  {"area_name", "text|null"},
                                                                  {"notes", "text|null"},
                                                                  {"promised_at", "text|null"},
                                                                  {"minutes_late", "integer|null"},
                                                                  {"collect.amount", "number|text"},
                                                                  {"collect.how", "text"},
                                                                  {"items[].name", "text"},
                                                                  {"items[].variant_name", "text|null"},
                                                                  {"items[].quantity", "number|text"},
                                                                  {"items[].options", "list"},
                                                                  {"items[].components", "list"},
                                                                  {"items[].notes", "text|null"},
                                                                  {"branch", "object|null"},
                                                                  {"drop", "object|null"},
                                                                  {"pin.saveable", "flag"}};
            for (const auto &[key, kinds] : rows)
                QTest::addRow("%s: %s", answer, key)
                    << QString::fromLatin1(answer) << QString::fromLatin1(list) + QString::fromLatin1(key)
                    << QString::fromLatin1(kinds);
        };
        // "rider/orders" answers with two lists, the waiting orders under "waiting" and the
        // rider's own under "data". The first is checked on the answer filed before the order was
        // taken, when at least one was waiting.
        orderRows("rider/orders (waiting)", "waiting[].");
        orderRows("rider/orders (mine)", "data[].");
        // A rider's step is answered with the order in the rider's shape, what to collect with it.
        orderRows("orders/{id}/dispatch/assign (a rider)", "data.");
    }
    // Runs the shared check over the rows of riderAnswers_data. QFETCH reads from the test
    // function Qt is currently running, so the columns there must have the same names and types.
    void riderAnswers() { theServiceAnswersWhatTheTillReads(); }

    // The rider's own calls are taken; a cashier's session reads no rider's profile. The order a
    // rider took leaves the waiting list and is the rider's, as the step left it.
    void riderCalls() {
        QCOMPARE(m_riderStatuses[u"rider/duty/start"_s], 200);
        QCOMPARE(m_riderStatuses[u"rider/pings"_s], 200);
        QCOMPARE(m_riderStatuses[u"rider/duty/end"_s], 200);
        QCOMPARE(m_riderStatuses[u"rider/me (a cashier)"_s], 403);
        // The two readings lie on either side of the end of duty, so the flag has to change
        // between them.
        QVERIFY(m_answers[u"rider/me (on duty)"_s]["data"]["duty"]["is_open"].get<bool>());
        QVERIFY(!m_answers[u"rider/me (off duty)"_s]["data"]["duty"]["is_open"].get<bool>());
        // Other deliveries of the branch (a call-centre one) may still wait; the one taken does not.
        const Json &taken = m_answers[u"rider/orders (mine)"_s];
        // The rider has taken one order, so the list must have just that entry and the comparisons
        // on its first place are about the right one.
        QCOMPARE(taken["data"].size(), std::size_t(1));
        QCOMPARE(taken["data"][0]["id"], Json(m_riderDeliveryId));
        QCOMPARE(taken["data"][0]["dispatch_status"].get<std::string>(), "assigned");
        // `taken` holds both lists as they stood after the step; the order must have left this one
        // as it appeared in the other.
        for (const Json &waiting : taken["waiting"])
            QVERIFY(waiting["id"] != Json(m_riderDeliveryId));
        // One order fewer than before the step. Counting the difference and not the length leaves
        // room for other deliveries that may be waiting too.
        QCOMPARE(m_answers[u"rider/orders (waiting)"_s]["waiting"].size(), taken["waiting"].size() + 1);
    }

    void theServiceAnswersWhatTheTillReads() {
        QFETCH(QString, answer);
        QFETCH(QString, path);
        QFETCH(QString, kinds);
        // Looked up with find and not with [], which would quietly add a null answer for an
        // unknown name. A misspelled name is reported as such rather than as missing keys.
        const auto found = m_answers.find(answer);
        QVERIFY2(found != m_answers.end(), qPrintable(answer));
        QStringList problems;
        // The path is cut at its dots and walked from step 0 with an empty `where`, which
        // strayings words as "the answer". All places found are joined into one message.
        strayings(found->second, path.split(u'.'), 0, kinds, QString(), problems);
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(u"; "_s)));
    }

    // The till reads nothing of the change's answer but its success; the drawer's figures carry the
    // new float, and the changed movement at its new amount.
    void theDrawerChangesShowInTheFigures() {
        QCOMPARE(m_floatChangeStatus, 200);
        const Json &figures = m_answers[u"shifts/{id}/declaration"_s]["figures"];
        // 900 is the changed float; 1000 would mean that the figures still use the amount the
        // drawer was opened with.
        QCOMPARE(figures["opening_float"].get<double>(), 900.0);
        // The movement was 200 and became 250, so the total must be 250 and not 450. The expense
        // of 120 paid from the till is not in it: the figures carry that under "cash_paid_out".
        QCOMPARE(figures["cash_out_total"].get<double>(), 250.0);
        QCOMPARE(m_answers[u"cash-movements (list)"_s]["data"].size(), std::size_t(1));
    }

    // The list names the head and the place in words; a voided expense may not be voided again.
    void theExpenseListReadsInWords() {
        const Json &row = m_answers[u"expenses (list)"_s]["data"][0];
        QCOMPARE(QString::fromStdString(row.value("category", "")), u"Cleaning"_s);
        QCOMPARE(QString::fromStdString(row.value("paid_from_label", "")), u"Till"_s);
        // The two defaults are chosen against the check. A missing "may_void" reads as false here
        // and as true on the next line, so in both cases an absent key fails the test instead of
        // passing it.
        QVERIFY(row.value("may_void", false));
        QVERIFY(!m_answers[u"expenses (list, voided)"_s]["data"][0].value("may_void", true));
    }

    // A delivered order not yet paid keeps its rider from being counted in; once paid its cash is
    // owed, and a count stands against it.
    void theRidersCashFollowsTheDeliveries() {
        // The counting list as it stood between delivery and payment. One delivery is unpaid and
        // no cash is owed for it yet.
        const Json &before = m_answers[u"dispatch/settlements (unpaid)"_s]["data"][0];
        QCOMPARE(before["unpaid"].get<int>(), 1);
        QCOMPARE(before["cash"].get<double>(), 0.0);
        const Json &after = m_answers[u"dispatch/settlements"_s]["data"][0];
        QCOMPARE(after["unpaid"].get<int>(), 0);
        QVERIFY(after["cash"].get<double>() > 0);
        QVERIFY(after["settled"].get<bool>());
        QCOMPARE(after["declared"].get<double>(), 100.0);
        // The variance is what was counted less what is owed. If the order came to 1500, say, the
        // 100 declared would give -1400, so a negative figure means cash short.
        QCOMPARE(after["variance"].get<double>(), 100.0 - after["cash"].get<double>());
        // Sent again under its key, the count is the one taken, not a second.
        QCOMPARE(m_answers[u"dispatch/settlements (POST, sent again)"_s],
                 m_answers[u"dispatch/settlements (POST)"_s]);
        QCOMPARE(m_answers[u"dispatch/board"_s]["data"][0]["rider"].get<std::string>(), "Bilal Khan");
        // The rider who signs in on a phone is one of the riders the board offers.
        bool offered = false;
        // The list is searched and not read at a fixed place, as the order of the riders is no
        // part of the check.
        for (const Json &rider : m_answers[u"dispatch/riders"_s]["data"])
            offered = offered || rider["name"] == Json("Riaz Rider");
        QVERIFY(offered);
    }

    // A payment against a bill lowers that bill and the supplier's balance; a cashier cannot pay from
    // the bank; suppliers no longer active are not listed.
    void theSupplierBooks() {
        QCOMPARE(m_bankPaymentStatus, 403);
        // Finds supplier 1 by number in the named answer. If that supplier is not listed the
        // result is -1, which equals neither of the balances expected below.
        const auto balanceOf = [this](const char *answer) {
            for (const Json &supplier : m_answers[QString::fromLatin1(answer)]["data"])
                if (supplier["id"] == 1) return supplier["balance"].get<double>();
            return -1.0;
        };
        QCOMPARE(balanceOf("suppliers"), 26550.5);
        // 26550.5 less the 1000.5 paid is 25550.0. Had the repeated send been booked as well, it
        // would be 24549.5.
        QCOMPARE(balanceOf("suppliers (after a payment)"), 25550.0);
        QStringList names;
        for (const Json &supplier : m_answers[u"suppliers"_s]["data"])
            names.append(QString::fromStdString(supplier["name"].get<std::string>()));
        QVERIFY(!names.contains(u"Old Spice Traders"_s));
        // The size is checked too: an empty list would also lack the inactive supplier's name.
        QCOMPARE(names.size(), 4);
        // The freight charge is settled and gone; what was paid beyond it is paid ahead.
        QStringList open;
        // Only the keys of the bills are gathered, in the order listed; the comparison below
        // checks that order as well as what is left.
        for (const Json &bill : m_answers[u"suppliers/{id}/open-bills (after a payment)"_s]["data"]["bills"])
            open.append(QString::fromStdString(bill["bill_key"].get<std::string>()));
        QCOMPARE(open, (QStringList{u"purchase:501"_s, u"purchase:514"_s}));
        QCOMPARE(m_answers[u"suppliers/{id}/open-bills"_s]["data"]["bills"][0]["is_past_due"], Json(true));
        // The till sent an "amount"; finding it in the answer would mean the service had echoed
        // the payment.
        QCOMPARE(m_answers[u"suppliers/{id}/payments"_s]["data"].contains("amount"), false);
        // Sent again under its key, the payment is the one taken, not a second.
        QCOMPARE(m_answers[u"suppliers/{id}/payments (sent again)"_s],
                 m_answers[u"suppliers/{id}/payments"_s]);
    }

    // Keys the till would read in place of the service's: a till that found them could only have
    // had its own payload handed back.
    void theServiceHandsNoPayloadBack_data() {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("key");
        // Two answers by three keys give six rows, so each key handed back is named on its own.
        for (const char *answer : {"orders (hold)", "orders/{id}/lines"})
            for (const char *key : {"variant_id", "modifier_ids", "deal_selections"})
                QTest::addRow("%s: %s", answer, key)
                    << QString::fromLatin1(answer) << QString::fromLatin1(key);
    }
    void theServiceHandsNoPayloadBack() {
        QFETCH(QString, answer);
        QFETCH(QString, key);
        const Json &items = m_answers[answer]["data"]["items"];
        // Checked first because the loop passes over an empty list without testing anything. A
        // missing list reads as null and is caught here as well.
        QVERIFY(items.is_array() && !items.empty());
        // Only the item's own keys are looked at, not what is nested in it. That matters for
        // "variant_id", which the parts of a deal under "components" may rightly carry and which
        // the till reads there.
        for (const Json &item : items)
            QVERIFY2(!item.contains(key.toStdString()), qPrintable(QString::fromStdString(item.dump())));
    }

    // The support calls say what the service did and hand back nothing the till sent; the offered
    // installer is served with the digest the version answer publishes, and nothing is offered to
    // a build that has it already.
    void theSupportCalls() {
        // A null has size 0 as well, so this alone would not show that "data" was sent; the rows
        // that ask for an object cover that half.
        QCOMPARE(m_answers[u"app/version (nothing offered)"_s]["data"].size(), 0u);
        QCOMPARE(m_answers[u"app/version (another platform)"_s]["data"].size(), 0u);
        const Json &offer = m_answers[u"app/version"_s]["data"];
        QVERIFY(offer["update_available"].get<bool>());
        QVERIFY(offer["mandatory"].get<bool>());
        for (const char *answer : {"terminals/diagnostics", "terminals/reset"}) {
            // The whole answer is searched as text, values and keys alike. The search minds the
            // case, so a message may speak of a "PIN", but "pin" in small letters anywhere in the
            // answer, even inside a longer word, fails the check.
            const QString text = QString::fromStdString(m_answers[QString::fromLatin1(answer)].dump());
            for (const QString &sent : {u"snapshot"_s, u"Printer jams"_s, u"2468"_s, u"pin"_s})
                QVERIFY2(!text.contains(sent), qPrintable(text));
        }
        QCOMPARE(m_answers[u"terminals/mine (switched off)"_s]["terminal_status"].get<std::string>(),
                 "unpaired");

        QNetworkAccessManager network;
        // Fetched with a manager of its own and not through ContractClient, which would parse the
        // bytes as JSON. The URL comes complete from the offer, and no token is sent with it. The
        // manager is declared first so that it outlives the reply.
        std::unique_ptr<QNetworkReply> reply(
            network.get(QNetworkRequest(QUrl(QString::fromStdString(offer["url"].get<std::string>())))));
        QSignalSpy finished(reply.get(), &QNetworkReply::finished);
        QVERIFY(reply->isFinished() || finished.wait(patient(10000)));
        const QByteArray installer = reply->readAll();
        // An empty download has a digest too, so the comparison below would prove little without
        // this.
        QVERIFY(!installer.isEmpty());
        // toHex gives lower-case digits and the texts are compared as they are, so the service
        // must publish the digest in lower case.
        QCOMPARE(QCryptographicHash::hash(installer, QCryptographicHash::Sha256).toHex().toStdString(),
                 offer["sha256"].get<std::string>());

        // A new client without any token. The till's terminal was switched off at the end of
        // initTestCase, yet the version question must still be answered.
        ContractClient later(m_service->baseUrl());
        // Asks as build 50, the very build on offer. The service must answer with both flags
        // false, not with an empty object, since both keys are read here.
        const Json current = later.get(u"app/version?build=50&platform=linux"_s);
        QCOMPARE(later.lastStatus, 200);
        QVERIFY(!current["data"]["update_available"].get<bool>());
        QVERIFY(!current["data"]["mandatory"].get<bool>());
        later.get(u"app/version?platform=linux"_s);
        // Without its build number a till cannot be compared with the offer, so the question is
        // refused and not answered as if nothing were new.
        QCOMPARE(later.lastStatus, 422);
    }

    // A waiter's table: placed as a confirmed dine-in order under its client uuid (sent again, the
    // same order answers), its later sends with nothing but the whole item list, and the open
    // tables listing it with the keys the waiter screen reads.
    void aWaitersTable() {
        local_service::Options options;
        options.dataFile = QStringLiteral(TAVRILO_LOCAL_SERVICE_SOURCE_DIR) + u"/demo_data.json"_s;
        // A service of its own, fresh from the demo data. The shared one already holds the orders
        // of initTestCase, and the count of one open order further down would not hold there.
        local_service::LocalService service(std::move(options));
        QVERIFY(service.listenOnLoopback(0) != 0);
        ContractClient waiter(service.baseUrl());
        const Json paired = waiter.post(u"terminals/register"_s, {{"pairing_code", "DEMOAUTO"},
                                                                  {"device_serial", "win-waiter"},
                                                                  {"name", "Waiter phone"},
                                                                  {"platform", "windows"},
                                                                  {"device_serial_source", "windows_machine"},
                                                                  {"device_label", "Test PC"}});
        waiter.deviceToken = QByteArray::fromStdString(paired.value("device_token", std::string()));
        const Json signedIn = waiter.post(
            u"auth/login"_s, {{"email", "waiter@demo.tavrilo.test"}, {"password", "Waiter-demo-2024"}});
        waiter.sessionToken = QByteArray::fromStdString(signedIn.value("token", std::string()));
        // Checked at once, so that a failed sign-in is reported here and not as a refused order
        // later.
        QVERIFY(!waiter.sessionToken.isEmpty());

        // Kept as one constant so that the second send is the same to the letter, with the same
        // "client_uuid" by which the service must know it again.
        const Json order = {
            {"branch_id", 1},        {"type", "dine_in"},
            {"table_number", "4"},   {"items", Json::array({{{"variant_id", 101}, {"quantity", 2}}})},
            {"status", "confirmed"}, {"client_uuid", "w-1"}};
        const Json placed = waiter.post(u"orders"_s, order);
        QCOMPARE(waiter.lastStatus, 201);
        QStringList strays;
        // strayings is called directly because this test's answers are not filed in m_answers. The
        // strays of all three paths are gathered before the check, so one failure shows them
        // together.
        for (const auto &[path, kinds] : {std::pair{"data.id", "integer"},
                                          {"data.order_no", "text"},
                                          {"data.items[].product_variant_id", "integer"}})
            strayings(placed, QString::fromLatin1(path).split(u'.'), 0, QString::fromLatin1(kinds), {},
                      strays);
        QVERIFY2(strays.isEmpty(), qPrintable(strays.join(u'\n')));
        QCOMPARE(placed["data"]["status"].get<std::string>(), "confirmed");
        QCOMPARE(placed["data"]["table_number"].get<std::string>(), "4");
        const std::int64_t id = placed["data"]["id"].get<std::int64_t>();

        const Json again = waiter.post(u"orders"_s, order);
        // The same number means that the order was recognised; the list of open tables below
        // confirms that no second one was made.
        QCOMPARE(again["data"]["id"].get<std::int64_t>(), id);

        // Sends the line already ordered again along with the new one. Two items are expected, not
        // three: the list sent replaces the one on the order and is not added to it.
        const Json round = waiter.post(u"orders/%1/lines"_s.arg(id),
                                       {{"items", Json::array({{{"variant_id", 101}, {"quantity", 2}},
                                                               {{"variant_id", 311}, {"quantity", 1}}})}});
        QCOMPARE(waiter.lastStatus, 200);
        QCOMPARE(round["data"]["id"].get<std::int64_t>(), id);
        QCOMPARE(round["data"]["items"].size(), 2u);

        const Json open = waiter.get(u"orders?status=held,confirmed&per_page=50"_s);
        // One entry shows at once that the repeated send opened no second table and that the round
        // stayed on the first.
        QCOMPARE(open["data"].size(), 1u);
        QCOMPARE(open["data"][0]["id"].get<std::int64_t>(), id);
        QCOMPARE(open["data"][0]["type"].get<std::string>(), "dine_in");
        QCOMPARE(open["data"][0]["items"].size(), 2u);
    }

    // A waiter's table is opened on the waiter's device and paid at the counter: every till of the
    // branch reads it (its kitchen slips while it is open, its receipt once paid), and the sale is
    // listed on the till that took its payment, not on the device that opened it.
    void aWaitersTableOnTheCountersList() {
        local_service::Options options;
        options.dataFile = QStringLiteral(TAVRILO_LOCAL_SERVICE_SOURCE_DIR) + u"/demo_data.json"_s;
        local_service::LocalService service(std::move(options));
        QVERIFY(service.listenOnLoopback(0) != 0);
        // Pairs a device and signs a user in on it, leaving both tokens on the client, and returns
        // the terminal's number. QVERIFY cannot be used in here, since it leaves with a bare
        // return; a missing number comes back as 0 and the caller checks it.
        const auto device = [&](ContractClient &client, const char *serial, const char *email,
                                const char *password) {
            const Json paired =
                client.post(u"terminals/register"_s, {{"pairing_code", "DEMOAUTO"},
                                                      {"device_serial", serial},
                                                      {"name", serial},
                                                      {"platform", "windows"},
                                                      {"device_serial_source", "windows_machine"},
                                                      {"device_label", "Test PC"}});
            client.deviceToken = QByteArray::fromStdString(paired.value("device_token", std::string()));
            client.sessionToken = QByteArray::fromStdString(
                client.post(u"auth/login"_s, {{"email", email}, {"password", password}})
                    .value("token", std::string()));
            return paired["terminal"].value("id", std::int64_t(0));
        };
        ContractClient waiter(service.baseUrl());
        ContractClient counter(service.baseUrl());
        const std::int64_t waiterTill =
            device(waiter, "waiter-phone", "waiter@demo.tavrilo.test", "Waiter-demo-2024");
        const std::int64_t counterTill = device(counter, "counter-1", "cashier@demo.tavrilo.test", "1234");
        // Both devices pair with the same code and differ in their serial. They must become two
        // terminals, for otherwise the lists compared at the end would be one and the same.
        QVERIFY(waiterTill > 0 && counterTill > 0 && waiterTill != counterTill);
        // The drawer is opened at the counter, where the money will be taken; the waiter's device
        // has none in this test. Each missing level falls back to a default, so a refusal ends as
        // 0 and is caught below.
        const std::int64_t drawerId = counter
                                          .post(u"shifts/open"_s, {{"opening_float", 1000},
                                                                   {"opened_at", "2024-03-05T09:00:00Z"},
                                                                   {"client_uuid", "c-d"}})
                                          .value("data", Json::object())
                                          .value("id", std::int64_t(0));
        QVERIFY(drawerId > 0);

        const Json placed =
            waiter.post(u"orders"_s, {{"branch_id", 1},
                                      {"type", "dine_in"},
                                      {"table_number", "101"},
                                      {"items", Json::array({{{"variant_id", 101}, {"quantity", 2}}})},
                                      {"status", "confirmed"},
                                      {"client_uuid", "w-101"}});
        const std::int64_t id = placed["data"].value("id", std::int64_t(0));
        QVERIFY(id > 0);

        // Open, the counter prints its kitchen slips from the open-orders board.
        const Json tickets = counter.get(u"orders/%1/kitchen-tickets"_s.arg(id));
        QCOMPARE(counter.lastStatus, 200);
        QVERIFY(!tickets["data"].empty());
        const std::int64_t ticketId = tickets["data"][0].value("id", std::int64_t(0));
        // The ticket belongs to an order opened on the other device; the counter may print it all
        // the same.
        counter.post(u"kitchen-tickets/%1/reprint"_s.arg(ticketId));
        QCOMPARE(counter.lastStatus, 200);

        // The payment names the counter's drawer, "c-d". This is what ties the sale to the
        // counter, although the waiter's device placed the order.
        counter.post(u"orders/%1/complete"_s.arg(id),
                     {{"branch_id", 1},
                      {"payments", Json::array({{{"method", "cash"}, {"amount", 5000}}})},
                      {"client_uuid", "s-101"},
                      {"shift_client_uuid", "c-d"}});
        QCOMPARE(counter.lastStatus, 200);
        // The same reads once the order is paid. `%1` is filled in for each path, and the finished
        // path is the message if one is refused.
        for (const QString &read : {u"orders/%1"_s, u"orders/%1/kitchen-tickets"_s, u"orders/%1/print"_s}) {
            counter.get(read.arg(id));
            QVERIFY2(counter.lastStatus == 200, qPrintable(read.arg(id)));
        }

        // The counter asks in both cases and only "terminal_id" changes, so a difference between
        // the lists comes from where the sale is booked and not from who is asking.
        const auto listedOn = [&](std::int64_t till) {
            const Json listed =
                counter.get(u"orders?status=completed,voided&terminal_id=%1&per_page=200"_s.arg(till));
            QList<std::int64_t> ids;
            for (const Json &order : listed["data"])
                ids << order.value("id", std::int64_t(0));
            return ids;
        };
        QCOMPARE(listedOn(counterTill), QList<std::int64_t>{id});
        QCOMPARE(listedOn(waiterTill), QList<std::int64_t>{});
        // The same list narrowed to the counter's drawer, where the sale must be found too.
        const Json drawer = counter.get(
            u"orders?status=completed,voided&terminal_id=%1&shift_id=%2&per_page=200"_s.arg(counterTill)
                .arg(drawerId));
        QCOMPARE(drawer["data"].size(), std::size_t(1));
    }

    // The menu's letters outside ASCII reach every printout the service renders (the receipt, the
    // bill, the kitchen's tickets as sent and printed again) as the till's printers take text:
    // plain ASCII without a code page, an accented letter as its plain letter, never left out.
    void theMenusLettersPrint_data() {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("path");
        QTest::newRow("receipt") << u"orders/{id}/print"_s << u"data.escpos"_s;
        QTest::newRow("bill") << u"orders/{id}/bill"_s << u"data.escpos"_s;
        // These paths are written with a bare number for a place in a list, "kitchen.0.escpos".
        // They are walked by the test below and not by strayings, which would want "kitchen[0]".
        QTest::newRow("kitchen, as held") << u"orders (hold)"_s << u"kitchen.0.escpos"_s;
        QTest::newRow("kitchen, printed again") << u"kitchen-tickets/{id}/reprint"_s << u"data.escpos"_s;
    }
    void theMenusLettersPrint() {
        QFETCH(QString, answer);
        QFETCH(QString, path);
        // A copy, because the walk below replaces it at every step.
        Json at = m_answers[answer];
        for (const QString &step : path.split(u'.')) {
            bool place = false;
            // A step that reads as a number is a place in a list, any other is a key. A place or
            // key that is not there gives null, and the remaining steps keep it null, so the
            // failure is reported once by the check for text below.
            const int index = step.toInt(&place);
            if (place)
                at = at.is_array() && at.size() > std::size_t(index) ? at[std::size_t(index)] : Json();
            else
                at = at.is_object() ? at.value(step.toStdString(), Json()) : Json();
        }
        QVERIFY2(at.is_string(), qPrintable(QString::fromStdString(m_answers[answer].dump()).left(200)));
        // The printout travels as base64 inside the JSON; the checks are about the bytes a printer
        // would receive.
        const QByteArray bytes = QByteArray::fromBase64(QByteArray::fromStdString(at.get<std::string>()));
        // Shows that the accented letter was turned into its plain one. A printout that dropped it
        // would have "Jalapeos", and would still pass the test for plain ASCII below.
        QVERIFY2(bytes.contains("Jalapenos"), bytes.constData());
        // The cast is needed because char may be signed: the byte 0xF1 would then be -15, less
        // than 0x80, and would slip through. The printer's control bytes are held to the same
        // limit as the text.
        for (const char byte : bytes)
            QVERIFY2(static_cast<unsigned char>(byte) < 0x80, bytes.constData());
    }

    // An answered call-centre order no longer waits; the accepted one's lines are plates at the
    // pass, two of them (a pizza, two colas) until one is collected.
    void answeredOrdersAndCollectedPlatesLeave() {
        QCOMPARE(m_answers[u"orders/incoming"_s]["data"].size(), std::size_t(1));
        // Compared with an empty list and not by size, so that a null in place of the list fails.
        QCOMPARE(m_answers[u"orders/incoming (answered)"_s]["data"], Json::array());
        QCOMPARE(m_answers[u"orders/{id}/reject"_s]["data"]["status"], Json("rejected"));
        QCOMPARE(m_answers[u"kitchen/pass"_s]["data"].size(), std::size_t(2));
        // One less than the two above: collecting a plate takes away that plate and not the whole
        // order.
        QCOMPARE(m_answers[u"kitchen/pass (collected)"_s]["data"].size(), std::size_t(1));
        // The accepted order read back has tickets to print again.
        QVERIFY(!m_answers[u"orders/{id}/kitchen-tickets (accepted call)"_s]["data"].empty());
    }

    // A continued thread keeps its number and grows by the question and its answer; the past list
    // names it by its first question; a thread no till of this one started is not found.
    void theHelpThreads() {
        const Json &first = m_answers[u"help/ask"_s]["data"];
        const Json &continued = m_answers[u"help/ask (continued)"_s]["data"];
        QCOMPARE(continued["id"], first["id"]);
        // A question and its answer make two messages, so the continued thread must have four: the
        // new pair is added behind the old one.
        QCOMPARE(first["messages"].size(), std::size_t(2));
        QCOMPARE(continued["messages"].size(), std::size_t(4));
        QCOMPARE(continued["messages"][2]["role"].get<std::string>(), "user");
        QCOMPARE(continued["messages"][3]["role"].get<std::string>(), "assistant");
        const Json &listed = m_answers[u"help/threads"_s]["data"];
        // One thread after four calls: the continuation opened no second one, and neither did the
        // two refused questions.
        QCOMPARE(listed.size(), std::size_t(1));
        QCOMPARE(listed[0]["title"].get<std::string>(), "Where do I add a printer?");
        QCOMPARE(m_answers[u"help/threads/{id}"_s]["data"]["messages"].size(), std::size_t(4));
        // 404 for the unknown thread, then 422 for the blank question, in the order initTestCase
        // asked them.
        QCOMPARE(m_helpStatuses, (QList<int>{404, 422}));
    }

    // Qt calls this after the last test function. The service must live until then, because
    // theSupportCalls still downloads the installer from it and asks it for the version.
    void cleanupTestCase() { m_service.reset(); }
};

// Runs the tests under a QCoreApplication, without a display; the network calls need its event
// loop. The class is declared in a .cpp, so the moc output has to be included after it for
// Q_OBJECT and the private slots to work.
QTEST_GUILESS_MAIN(TestLocalServiceContract)
#include "tst_local_service_contract.moc"
