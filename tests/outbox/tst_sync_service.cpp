// One sync pass against the fake service over a real offline store: the order of the queues and
// the bodies they send, the cap on sales, how each answer and each failure settles a sale, the
// pending count the service hears, and that one unreadable or failing row does not hold the
// outbox back.

#include "data/db/unknown_outcomes.h"
#include "features/outbox/order_ledger.h"
#include "features/outbox/parked_order.h"
#include "support/json_of.h"
#include "support/metatypes.h"
#include "support/sync_ground.h"
#include "support/task_watch.h"

#include <QSet>
#include <QTest>

#include <algorithm>
#include <iterator>
#include <set>

using namespace Qt::StringLiterals;

namespace {

// The ground's start and its minutes, as the wire writes them.
const std::string kAt0 = "2023-11-14T22:13:20.000Z";
const std::string kAt1 = "2023-11-14T22:14:20.000Z";

QStringList pathsOf(const QList<ReceivedRequest> &requests) {
    QStringList paths;
    for (const auto &r : requests)
        paths << QString::fromLatin1(r.method) + u' ' + r.path;
    return paths;
}

// A table's payment, as the till charged its lines, and the order on the service holding them: a
// payment is read against its order before it goes.
Json tableSale() { return Json{{"type", "dine_in"}, {"items", {{{"variant_id", 100}, {"quantity", 2}}}}}; }
void holdOpen(FakeService &service, std::int64_t id) {
    service.on("GET", u"orders/%1"_s.arg(id))
        .reply(200, {{"data",
                      {{"id", id},
                       {"status", "held"},
                       {"lines_version", "3"},
                       {"items", {{{"product_variant_id", 100}, {"quantity", 2}}}}}}});
}

// The posts among the requests: a dispatch step the service refuses is followed by a read of its
// order.
qsizetype postsIn(const FakeService &service) {
    return std::ranges::count_if(service.requests(),
                                 [](const ReceivedRequest &r) { return r.method == "POST"; });
}

// A service that takes a dispatch step once per key, as it takes a sale: a step without a key is
// taken every time it comes. Each attempt is answered as its script says, after the service acted.
struct KeyedSteps {
    enum Reply { lost, fault, page, refused, taken };
    std::set<std::string> keys;
    int applied = 0;
    QStringList sentKeys;

    FakeReply answer(const ReceivedRequest &request, Reply reply) {
        const std::string key = request.json.value("client_uuid", std::string());
        sentKeys << QString::fromStdString(key);
        if (key.empty() || keys.insert(key).second) ++applied;
        switch (reply) {
        case lost:
            return FakeReply::dropped();
        case fault:
            return FakeReply::json(500);
        case page:
            return FakeReply::raw(200, "<html><body>Sign in to the hotel Wi-Fi</body></html>", "text/html");
        case refused:
            return FakeReply::json(422, {{"message", "This delivery came back and was voided."}});
        case taken:
            break;
        }
        return FakeReply::json(200, {{"data", {{"id", 55}, {"dispatch_status", "out"}}}});
    }
};

// A kept row's state as the rules table writes it: "taken" once the store let it go, "kept" while
// it waits unmarked, else the sentence it was marked refused with.
template <class Row> QString stateOf(const std::optional<Row> &row) {
    if (!row) return u"taken"_s;
    return row->pushError.value_or(u"kept"_s);
}
template <class Row, class Key> std::optional<Row> rowWith(std::vector<Row> rows, Key Row::*key, Key value) {
    for (Row &row : rows)
        if (row.*key == value) return std::move(row);
    return std::nullopt;
}

// One of the queues sent before the sales, with two rows that go up apart (other drawers, other
// orders), and where its rows are posted.
struct QueueUnderTest {
    const char *name;
    QStringList paths;
    void (*fill)(SyncGround &);
    // The two rows' states, oldest first.
    QStringList (*statesOf)(SyncGround &);
};

const QueueUnderTest queuesUnderTest[] = {
    {"parked orders",
     {u"orders"_s},
     [](SyncGround &t) {
         for (int i : {1, 2})
             awaitTask(t.g.store.parkTable(3, std::nullopt, u"hold-%1"_s.arg(i), t.g.at(i), u"FT-%1"_s.arg(i),
                                           u"dine_in"_s, Json::object(), Json::object(), std::nullopt,
                                           u"4"_s));
     },
     [](SyncGround &t) {
         return QStringList{stateOf(awaitTask(t.g.store.localHold(u"hold-1"_s))),
                            stateOf(awaitTask(t.g.store.localHold(u"hold-2"_s)))};
     }},
    {"kitchen rounds",
     {u"orders/55/lines"_s, u"orders/56/lines"_s},
     [](SyncGround &t) {
         for (std::int64_t order : {55, 56})
             awaitTask(t.g.store.queueRound(3, std::nullopt, order, Json{{"lines", Json::array({1})}},
                                            std::nullopt));
     },
     [](SyncGround &t) {
         return QStringList{stateOf(awaitTask(t.g.store.pendingRound(55))),
                            stateOf(awaitTask(t.g.store.pendingRound(56)))};
     }},
    {"dispatch steps",
     {u"orders/55/dispatch/out"_s, u"orders/56/dispatch/out"_s},
     [](SyncGround &t) {
         for (std::int64_t order : {55, 56})
             awaitTask(t.g.store.queueDispatchEvent(u"out"_s, 3, std::nullopt, t.g.at(1), order, std::nullopt,
                                                    std::nullopt, std::nullopt, std::nullopt));
     },
     [](SyncGround &t) {
         const auto events = awaitTask(t.g.store.dispatchEventsToPush());
         return QStringList{
             stateOf(rowWith(events, &DispatchEvent::orderId, std::optional<std::int64_t>(55))),
             stateOf(rowWith(events, &DispatchEvent::orderId, std::optional<std::int64_t>(56)))};
     }},
    {"expenses",
     {u"expenses"_s},
     [](SyncGround &t) {
         for (int i : {1, 2})
             awaitTask(t.g.store.holdSpend(12.5, 3, u"Fuel"_s, u"sp-%1"_s.arg(i), std::nullopt,
                                           Json{{"amount", 12.5}}, t.g.at(i)));
     },
     [](SyncGround &t) {
         const auto spends = awaitTask(t.g.store.heldSpends());
         return QStringList{stateOf(rowWith(spends, &OutboxSpend::clientUuid, u"sp-1"_s)),
                            stateOf(rowWith(spends, &OutboxSpend::clientUuid, u"sp-2"_s))};
     }},
    {"cash movements",
     {u"cash-movements"_s},
     [](SyncGround &t) {
         for (int i : {1, 2})
             awaitTask(t.g.store.holdCashMovement(25, 3, u"cm-%1"_s.arg(i), u"out"_s, std::nullopt, 4,
                                                  u"Supplies"_s, std::nullopt, t.g.at(i),
                                                  u"drawer-%1"_s.arg(i)));
     },
     [](SyncGround &t) {
         const auto movements = awaitTask(t.g.store.cashMovementsToPush());
         return QStringList{stateOf(rowWith(movements, &OutboxCashMovement::clientUuid, u"cm-1"_s)),
                            stateOf(rowWith(movements, &OutboxCashMovement::clientUuid, u"cm-2"_s))};
     }},
};

// How the service answers each of a queue's rows.
enum class Answer {
    noLink,
    refused,
    refusedForItsDrawer,
    signedOut,
    serverFault,
    takenWithoutTheRecord,
    taken
};
const char *const answerNames[] = {"no link",    "refused",      "refused for its drawer",
                                   "signed out", "server fault", "taken without the record",
                                   "taken"};

FakeReply replyOf(Answer answer, const ReceivedRequest &request, int &nextId) {
    switch (answer) {
    case Answer::noLink:
        return FakeReply::dropped();
    case Answer::refused:
        return FakeReply::json(422, {{"message", "No."}});
    case Answer::refusedForItsDrawer:
        return FakeReply::json(422, {{"message", "No drawer."}, {"errors", {{"shift", {"No drawer."}}}}});
    case Answer::signedOut:
        return FakeReply::json(401, {{"message", "Sign in."}});
    case Answer::serverFault:
        return FakeReply::json(500);
    case Answer::takenWithoutTheRecord:
        return FakeReply::json(201, {{"data", {{"status", "ok"}}}});
    case Answer::taken:
        break;
    }
    // A step or a round is answered with its own order.
    const qint64 inPath = request.path.section(u'/', 1, 1).toLongLong();
    return FakeReply::json(201, {{"data", {{"id", inPath ? inPath : nextId++}}}});
}

// A service that keeps one drawer of a till open at a time, as the real one does, and answers
// the attempts at the older drawer's opening and close as each row of a table scripts them:
// "taken"; "lost" (taken, and the answer dropped); "dropped" (nothing reached it); "fault" (a 500
// that took nothing). Later attempts are taken.
struct OneDrawerAtATime {
    QStringList olderOpening;
    QStringList olderClose;
    QString older;
    Json current = nullptr;
    // The drawers it has opened, by client uuid.
    std::set<std::string> known{};
    int nextId = 40;
    QStringList refusals{};

    void serve(FakeService &service, std::shared_ptr<OneDrawerAtATime> self) {
        service.on("GET", "shifts/current").handle([self](const ReceivedRequest &) {
            return FakeReply::json(200, {{"shift", self->current}});
        });
        service.on("POST", "shifts/open").handle([self](const ReceivedRequest &r) {
            const QString uuid = QString::fromStdString(r.json.value("client_uuid", ""));
            return self->scripted(uuid == self->older ? &self->olderOpening : nullptr, [&] {
                if (self->current.is_object() && self->current["client_uuid"] == r.json["client_uuid"])
                    return FakeReply::json(200, {{"data", self->current}});
                if (!self->current.is_null()) {
                    self->refusals.append(uuid);
                    return FakeReply::json(
                        422, {{"message",
                               "This till already has an open drawer. Close it before opening another."}});
                }
                self->current = Json{{"id", self->nextId++}, {"client_uuid", r.json["client_uuid"]}};
                self->known.insert(r.json.value("client_uuid", ""));
                return FakeReply::json(200, {{"data", self->current}});
            });
        });
        // Cash moved in a drawer it does not know is refused for that drawer.
        service.on("POST", "cash-movements").handle([self](const ReceivedRequest &r) {
            if (!self->known.contains(r.json.value("shift_client_uuid", "")))
                return FakeReply::json(422,
                                       {{"message", "No drawer."}, {"errors", {{"shift", {"No drawer."}}}}});
            return FakeReply::json(201, {{"data", {{"id", 9}}}});
        });
        service.on("POST", "shifts/close").handle([self](const ReceivedRequest &r) {
            const QString uuid = QString::fromStdString(r.json.value("client_uuid", ""));
            return self->scripted(uuid == self->older ? &self->olderClose : nullptr, [&] {
                self->current = nullptr;
                return FakeReply::json(200, {{"data", Json::object()}});
            });
        });
    }

    // The next scripted reply of `script`; taken without one.
    template <class Take> FakeReply scripted(QStringList *script, Take take) {
        const QString next = !script || script->isEmpty() ? u"taken"_s : script->takeFirst();
        if (next == u"dropped") return FakeReply::dropped();
        if (next == u"fault") return FakeReply::json(500);
        FakeReply reply = take();
        return next == u"lost" ? FakeReply::dropped() : reply;
    }
};

} // namespace

class TestSyncService : public QObject {
    Q_OBJECT

private slots:
    void onePassSendsEveryQueueInOrderWithItsBody() {
        SyncGround t;
        auto &s = t.g.store;
        // Stored in the opposite order to the one they go up in.
        t.sale(u"sale-1"_s,
               {.payload = Json{{"type", "takeaway"}, {"branch_id", 9}, {"lines", Json::array()}}});
        awaitTask(s.holdCashMovement(25, 3, u"cm-1"_s, u"out"_s, u"Milk"_s, 4, u"Supplies"_s, u"Ayesha"_s,
                                     t.g.at(1), u"drawer-1"_s));
        awaitTask(s.holdSpend(12.5, 3, u"Fuel"_s, u"sp-1"_s, u"Shell"_s,
                              Json{{"amount", 12.5}, {"client_uuid", "stale"}, {"note", "van"}}, t.g.at(1)));
        awaitTask(s.queueDispatchEvent(u"assign"_s, 3, std::nullopt, t.g.at(1), 55, std::nullopt,
                                       std::nullopt, 8, u"Bilal"_s, u"step-1"_s));
        awaitTask(s.queueRound(3, u"v4"_s, 55, Json{{"lines", Json::array({1})}}, u"7"_s));
        awaitTask(s.parkTable(3, u"Ayesha"_s, u"hold-1"_s, t.g.at(1), u"FT-1"_s, u"dine_in"_s,
                              Json{{"type", "dine_in"}, {"hold", false}, {"status", "open"}},
                              Json{{"total", 5}}, std::nullopt, u"7"_s));
        t.acceptOrders();
        t.service.on("POST", "orders/55/lines").reply(200, {{"data", {{"id", 55}}}});
        t.service.on("POST", "orders/55/dispatch/assign").reply(200, {{"data", {{"id", 55}}}});
        t.service.on("POST", "expenses").reply(201, {{"data", {{"id", 1}}}});
        t.service.on("POST", "cash-movements").reply(201, {{"data", {{"id", 1}}}});

        const SyncReport report = t.run();

        QCOMPARE(
            pathsOf(t.service.requests()),
            (QStringList{u"POST orders"_s, u"POST orders/55/lines"_s, u"POST orders/55/dispatch/assign"_s,
                         u"POST expenses"_s, u"POST cash-movements"_s, u"POST orders"_s}));
        const auto &r = t.service.requests();
        // A payload key already in the body keeps its place and takes the payload's value.
        COMPARE_JSON(r[0].json, (Json{{"branch_id", 3},
                                      {"type", "dine_in"},
                                      {"hold", true},
                                      {"status", "open"},
                                      {"client_uuid", "hold-1"},
                                      {"rung_at", kAt1}}));
        COMPARE_JSON(r[1].json, (Json{{"lines", Json::array({1})}, {"expected_lines_version", "v4"}}));
        COMPARE_JSON(
            r[2].json,
            (Json{{"branch_id", 3}, {"rider_id", 8}, {"occurred_at", kAt1}, {"client_uuid", "step-1"}}));
        COMPARE_JSON(r[3].json, (Json{{"amount", 12.5},
                                      {"client_uuid", "sp-1"},
                                      {"note", "van"},
                                      {"branch_id", 3},
                                      {"rung_at", kAt1}}));
        COMPARE_JSON(r[4].json, (Json{{"direction", "out"},
                                      {"amount", 25.0},
                                      {"cash_movement_reason_id", 4},
                                      {"note", "Milk"},
                                      {"client_uuid", "cm-1"},
                                      {"shift_client_uuid", "drawer-1"},
                                      {"rung_at", kAt1}}));
        COMPARE_JSON(r[5].json, (Json{{"branch_id", 9},
                                      {"type", "takeaway"},
                                      {"lines", Json::array()},
                                      {"client_uuid", "sale-1"},
                                      {"rung_at", kAt0}}));

        QCOMPARE(report, (SyncReport{.sent = 1}));
        QCOMPARE(report.sentence(), u"1 sent."_s);
        const OutboxOrder sold = t.row(u"sale-1"_s);
        QCOMPARE(sold.status, u"synced"_s);
        QCOMPARE(sold.serverOrderId, std::optional<std::int64_t>(1001));
        QCOMPARE(sold.orderNo, std::optional<QString>(u"A-1001"_s));
        // The queued records went and were deleted; the parked order is now the service's.
        QVERIFY(awaitTask(s.localHolds({.includeClosed = true})).empty());
        QVERIFY(awaitTask(s.pendingRounds()).empty());
        QVERIFY(awaitTask(s.dispatchEventsToPush()).empty());
        QVERIFY(awaitTask(s.spendsToPush()).empty());
        QVERIFY(awaitTask(s.cashMovementsToPush()).empty());
        // The service's copies of the parked order and of the order that took the round.
        QCOMPARE(fieldOf(awaitTask(s.rememberedHolds(3)), &ServerHold::orderId),
                 (QList<std::int64_t>{55, 1000}));
    }

    // The drawer an expense was paid out of reaches the service before the expense, when it was
    // opened here without it.
    void anExpenseGoesAfterItsDrawersOpening() {
        SyncGround t;
        auto drawer = LocalShiftsCompanion::insert(u"drawer-1"_s, 3, 7, t.g.at(0));
        drawer.openingFloat = 500.0;
        awaitTask(t.g.store.saveShift(drawer));
        awaitTask(t.g.store.holdSpend(5, 3, std::nullopt, u"sp-1"_s, std::nullopt,
                                      Json{{"amount", 5}, {"shift_client_uuid", "drawer-1"}}, t.g.at(1)));
        t.service.on("POST", "shifts/open").reply(201, {{"data", {{"id", 41}, {"client_uuid", "drawer-1"}}}});
        t.service.on("POST", "expenses").reply(201);
        t.run();
        QCOMPARE(pathsOf(t.service.requests()), (QStringList{u"POST shifts/open"_s, u"POST expenses"_s}));
        QVERIFY(awaitTask(t.g.store.shiftFor(u"drawer-1"_s))->openSynced);
    }

    // Two drawers opened on this till while the service could not be reached: the older one closed
    // with its count, the younger one open with a cash movement waiting. The younger drawer is
    // opened on the service only once the older one is opened and closed there: when the older
    // one's opening or close does not go on a pass, nothing of the younger goes either, and the
    // next pass sends them in order, each under its own drawer's key.
    void heldDrawersGoUpInTheOrderTheyWereOpened_data() {
        QTest::addColumn<QStringList>("olderOpening");
        QTest::addColumn<QStringList>("olderClose");
        QTest::newRow("all taken") << QStringList{u"taken"_s} << QStringList{u"taken"_s};
        QTest::newRow("opening dropped") << QStringList{u"dropped"_s} << QStringList{};
        QTest::newRow("opening's answer lost") << QStringList{u"lost"_s} << QStringList{};
        QTest::newRow("opening in a server fault") << QStringList{u"fault"_s} << QStringList{};
        QTest::newRow("opening dropped twice") << QStringList{u"dropped"_s, u"dropped"_s} << QStringList{};
        QTest::newRow("close dropped") << QStringList{} << QStringList{u"dropped"_s};
        QTest::newRow("close's answer lost") << QStringList{} << QStringList{u"lost"_s};
        QTest::newRow("close in a server fault") << QStringList{} << QStringList{u"fault"_s};
    }
    void heldDrawersGoUpInTheOrderTheyWereOpened() {
        QFETCH(QStringList, olderOpening);
        QFETCH(QStringList, olderClose);
        SyncGround t;
        auto older = LocalShiftsCompanion::insert(u"drawer-1"_s, 3, 7, t.g.at(0));
        older.openingFloat = 500.0;
        awaitTask(t.g.store.saveShift(older));
        awaitTask(t.g.store.updateShift(
            u"drawer-1"_s,
            {.closedAt = StoredDateTime(t.g.at(30)), .countedCash = 480.0, .status = u"closed"_s}));
        auto younger = LocalShiftsCompanion::insert(u"drawer-2"_s, 3, 7, t.g.at(40));
        younger.openingFloat = 300.0;
        awaitTask(t.g.store.saveShift(younger));
        awaitTask(t.g.store.holdCashMovement(25, 3, u"cm-2"_s, u"out"_s, std::nullopt, 4, u"Supplies"_s,
                                             std::nullopt, t.g.at(41), u"drawer-2"_s));
        auto service = std::make_shared<OneDrawerAtATime>(
            OneDrawerAtATime{.olderOpening = olderOpening, .olderClose = olderClose, .older = u"drawer-1"_s});
        service->serve(t.service, service);
        const auto drawerPosts = [&t] {
            QStringList posts;
            for (const ReceivedRequest &r : t.service.requests())
                if (r.method == "POST" && r.path.startsWith(u"shifts/"_s))
                    posts.append(r.path + u' ' + QString::fromStdString(r.json.value("client_uuid", "")));
            return posts;
        };

        const bool olderGoesAtOnce = olderOpening.count(u"taken"_s) == olderOpening.size() &&
                                     olderClose.count(u"taken"_s) == olderClose.size();
        const int passes = 1 + int(std::max(olderOpening.size(), olderClose.size()));
        for (int pass = 0; pass < passes; ++pass) {
            t.run();
            if (pass == 0) QCOMPARE(drawerPosts().contains(u"shifts/open drawer-2"_s), olderGoesAtOnce);
        }

        QCOMPARE(service->refusals, QStringList());
        const QStringList posts = drawerPosts();
        QCOMPARE(posts.last(), u"shifts/open drawer-2"_s);
        QCOMPARE(posts.count(u"shifts/open drawer-2"_s), 1);
        QCOMPARE(posts.count(u"shifts/open drawer-1"_s),
                 1 + olderOpening.size() - olderOpening.count(u"taken"_s));
        COMPARE_JSON(service->current["client_uuid"], "drawer-2");
        const LocalShift first = *awaitTask(t.g.store.shiftFor(u"drawer-1"_s));
        QVERIFY(first.openSynced && first.closeSynced);
        QVERIFY(awaitTask(t.g.store.shiftFor(u"drawer-2"_s))->openSynced);
        QVERIFY(awaitTask(t.g.store.cashMovementsToPush()).empty());
    }

    void aConfirmedParkedOrderGoesWithoutTheHoldFlagAndWithItsDrawer() {
        SyncGround t;
        awaitTask(t.g.store.parkTable(3, std::nullopt, u"hold-1"_s, t.g.at(0), u"FT-1"_s, u"delivery"_s,
                                      Json{{"status", "confirmed"}}, Json::object(), u"drawer-1"_s,
                                      std::nullopt));
        t.acceptOrders();
        t.run();
        COMPARE_JSON(t.service.last().json, (Json{{"branch_id", 3},
                                                  {"status", "confirmed"},
                                                  {"client_uuid", "hold-1"},
                                                  {"rung_at", kAt0},
                                                  {"shift_client_uuid", "drawer-1"}}));
    }

    void aPassSendsAtMostFiftySales() {
        SyncGround t;
        for (int i = 0; i < 51; ++i)
            t.sale(u"s%1"_s.arg(i, 2, 10, QChar(u'0')), {.minute = i});
        t.acceptOrders();

        const SyncReport first = t.run();
        QCOMPARE(first.sentence(), u"50 sent."_s);
        // Full: what is left goes with the next pass, at once.
        QVERIFY(first.full);
        QCOMPARE(t.service.count("POST", u"orders"_s), 50);
        QCOMPARE(t.row(u"s50"_s).status, u"pending"_s);
        QCOMPARE(t.row(u"s49"_s).status, u"synced"_s);

        const SyncReport second = t.run();
        QCOMPARE(second.sentence(), u"1 sent."_s);
        QVERIFY(!second.full);
        COMPARE_JSON(t.service.last().json["client_uuid"], "s50");
    }

    void theServiceTotalSettlesTheSale_data() {
        QTest::addColumn<Json>("total");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("sentence");
        QTest::newRow("10.004 is the quoted 10.00") << Json(10.004) << u"synced"_s << u"1 sent."_s;
        QTest::newRow("10.01 is not") << Json(10.01) << u"discrepancy"_s << u"1 to check."_s;
        QTest::newRow("9.995 is not") << Json(9.995) << u"discrepancy"_s << u"1 to check."_s;
        QTest::newRow("numeric text") << Json("10.50") << u"discrepancy"_s << u"1 to check."_s;
        QTest::newRow("no total") << Json() << u"synced"_s << u"1 sent."_s;
        QTest::newRow("a total that is no number") << Json("n/a") << u"synced"_s << u"1 sent."_s;
    }
    void theServiceTotalSettlesTheSale() {
        QFETCH(Json, total);
        QFETCH(QString, status);
        QFETCH(QString, sentence);
        SyncGround t;
        t.sale(u"s1"_s, {.quoted = 10.00});
        Json data = {{"id", 70.0}, {"order_no", "B-7"}, {"items_total", "12"}, {"tax_amount", 1.5}};
        if (!total.is_null()) data["total"] = total;
        t.service.on("POST", "orders").reply(201, {{"data", data}});

        QCOMPARE(t.run().sentence(), sentence);
        const OutboxOrder row = t.row(u"s1"_s);
        QCOMPARE(row.status, status);
        QCOMPARE(row.serverOrderId, std::optional<std::int64_t>(70));
        QCOMPARE(row.orderNo, std::optional<QString>(u"B-7"_s));
        if (status == u"discrepancy"_s) {
            const Json kept = jsonOf(row.serverTotals.value().toStdString());
            COMPARE_JSON(kept, (Json{{"items_total", 12.0},
                                     {"discount_amount", 0.0},
                                     {"tax_amount", 1.5},
                                     {"total", total.is_number() ? total.get<double>() : 10.5}}));
        } else {
            QCOMPARE(row.serverTotals, std::optional<QString>());
        }
    }

    void aDeliveryAlwaysNamesItsCharge_data() {
        QTest::addColumn<Json>("payload");
        QTest::addColumn<Json>("sent");
        QTest::newRow("delivery without a charge") << Json{{"type", "delivery"}}
                                                   << Json{{"branch_id", 3},
                                                           {"type", "delivery"},
                                                           {"client_uuid", "s1"},
                                                           {"rung_at", kAt0},
                                                           {"delivery_charge", 0}};
        QTest::newRow("delivery with one") << Json{{"type", "delivery"}, {"delivery_charge", 150}}
                                           << Json{{"branch_id", 3},
                                                   {"type", "delivery"},
                                                   {"delivery_charge", 150},
                                                   {"client_uuid", "s1"},
                                                   {"rung_at", kAt0}};
        QTest::newRow("takeaway") << Json{{"type", "takeaway"}}
                                  << Json{{"branch_id", 3},
                                          {"type", "takeaway"},
                                          {"client_uuid", "s1"},
                                          {"rung_at", kAt0}};
    }
    void aDeliveryAlwaysNamesItsCharge() {
        QFETCH(Json, payload);
        QFETCH(Json, sent);
        SyncGround t;
        t.sale(u"s1"_s, {.payload = payload});
        t.acceptOrders();
        t.run();
        COMPARE_JSON(t.service.last().json, sent);
    }

    void aSaleSettlingAServerOrderCompletesIt() {
        SyncGround t;
        t.sale(u"s1"_s, {.payload = tableSale(), .settlesOrder = 812});
        holdOpen(t.service, 812);
        t.service.on("POST", "orders/812/complete").reply(200, {{"data", {{"id", 812}, {"total", 10}}}});
        QCOMPARE(t.run().sentence(), u"1 sent."_s);
        QCOMPARE(pathsOf(t.service.requests()),
                 (QStringList{u"GET orders/812"_s, u"POST orders/812/complete"_s}));
        QCOMPARE(t.row(u"s1"_s).serverOrderId, std::optional<std::int64_t>(812));
    }

    void aSaleSettlingAParkedOrderWaitsForIt() {
        SyncGround t;
        awaitTask(t.g.store.parkTable(3, std::nullopt, u"hold-1"_s, t.g.at(0), u"FT-1"_s, u"dine_in"_s,
                                      Json::object(), Json::object(), std::nullopt, u"4"_s));
        t.sale(u"s1"_s, {.payload = tableSale(), .settlesHold = u"hold-1"_s, .minute = 1});

        // Open in the cart, the parked order stays, and so does the sale that settles it.
        QCOMPARE(t.run(u"hold-1"_s).sentence(), u"Nothing to send."_s);
        QVERIFY(t.service.requests().isEmpty());

        // The service refuses the parked order for now: the sale waits behind it.
        t.service.on("POST", "orders").reply(500);
        QCOMPARE(t.run().sentence(), u"Nothing to send."_s);
        QCOMPARE(pathsOf(t.service.requests()), QStringList{u"POST orders"_s});
        QCOMPARE(t.row(u"s1"_s).status, u"pending"_s);
        QCOMPARE(t.row(u"s1"_s).attempts, 0);

        // Once it is up and linked, the sale completes it in the same pass.
        t.service.clearLog();
        t.service.on("POST", "orders").reply(201, {{"data", {{"id", 640}}}});
        holdOpen(t.service, 640);
        t.service.on("POST", "orders/640/complete").reply(200, {{"data", {{"id", 640}, {"total", 10}}}});
        QCOMPARE(t.run().sentence(), u"1 sent."_s);
        QCOMPARE(pathsOf(t.service.requests()),
                 (QStringList{u"POST orders"_s, u"GET orders/640"_s, u"POST orders/640/complete"_s}));
        QCOMPARE(t.row(u"s1"_s).status, u"synced"_s);
    }

    // A sale sent under a parked order's key that the service answers with the held order pays that
    // order. The payment is another request than the one that created it: it goes under a key of
    // its own, kept on the till while its outcome is unknown, so that it goes again under the same
    // key from a sync service started afresh, and never under the order's key.
    void aSaleAnsweredWithTheHeldOrderCompletesItUnderAKeyOfItsOwn() {
        SyncGround t;
        t.sale(u"park-1"_s, {.payload = tableSale()});
        t.service.on("POST", "orders").reply(200, {{"data", {{"id", 70}, {"status", "held"}}}});
        holdOpen(t.service, 70);
        bool answering = false;
        t.service.on("POST", "orders/70/complete").handle([&](const ReceivedRequest &) {
            return answering ? FakeReply::json(
                                   200, {{"data", {{"id", 70}, {"status", "completed"}, {"total", 10}}}})
                             : FakeReply::dropped();
        });
        t.run();
        QCOMPARE(t.row(u"park-1"_s).settlesOrderId, std::optional<std::int64_t>(70));

        SyncService restarted{t.api, t.g.store, t.g.clock};
        answering = true;
        QCOMPARE(awaitTask(restarted.run()).sentence(), u"1 sent."_s);
        QCOMPARE(pathsOf(t.service.requests()),
                 (QStringList{u"POST orders"_s, u"GET orders/70"_s, u"POST orders/70/complete"_s,
                              u"GET orders/70"_s, u"POST orders/70/complete"_s}));
        const QList<ReceivedRequest> payments = t.service.requestsTo("POST", u"orders/70/complete"_s);
        const std::string key = payments[0].json.value("client_uuid", std::string());
        QVERIFY(!key.empty());
        QVERIFY(key != "park-1");
        COMPARE_JSON(payments[1].json["client_uuid"], key);
        QCOMPARE(t.row(u"park-1"_s).status, u"synced"_s);
    }

    void eachFailureSettlesTheSale_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<Json>("body");
        QTest::addColumn<QString>("rowStatus");
        QTest::addColumn<int>("attempts");
        QTest::addColumn<QString>("lastError");
        QTest::addColumn<QString>("sentence");
        const Json shift = {{"message", "No drawer."}, {"errors", {{"shift", {"No drawer."}}}}};
        // Both sales are refused alike: a refusal never stops the pass.
        QTest::newRow("business day closed")
            << 409 << Json{{"code", "business_day_closed"}, {"message", "The day is closed."}}
            << u"rejected"_s << 0 << u"The day is closed."_s << u"2 need a manager."_s;
        QTest::newRow("period closed")
            << 409 << Json{{"code", "period_closed"}, {"message", "Period closed."}} << u"rejected"_s << 0
            << u"Period closed."_s << u"2 need a manager."_s;
        QTest::newRow("refused") << 422 << Json{{"message", "Bad lines."}} << u"rejected"_s << 0
                                 << u"Bad lines."_s << u"2 need a manager."_s;
        QTest::newRow("not allowed") << 403 << Json{{"message", "Not yours."}} << u"rejected"_s << 0
                                     << u"Not yours."_s << u"2 need a manager."_s;
        QTest::newRow("refused for its drawer")
            << 422 << shift << u"pending"_s << 1 << u"No drawer."_s << SyncService::drawerReason;
        QTest::newRow("not allowed for its drawer")
            << 403 << shift << u"pending"_s << 1 << u"No drawer."_s << SyncService::drawerReason;
        QTest::newRow("session refused") << 401 << Json{{"message", "Sign in."}} << u"pending"_s << 1
                                         << u"Sign in."_s << SyncService::signInReason;
        QTest::newRow("unpaired") << 403
                                  << Json{{"terminal_status", "unpaired"}, {"message", "Pair this till."}}
                                  << u"pending"_s << 1 << u"Pair this till."_s << u"Pair this till."_s;
        // Answers about the sale itself: sent again they would be refused again.
        QTest::newRow("order changed")
            << 409 << Json{{"code", "order_changed"}, {"message", "Changed elsewhere."}} << u"rejected"_s << 0
            << u"Changed elsewhere."_s << u"2 need a manager."_s;
        QTest::newRow("order not found") << 404 << Json{{"message", "No such order."}} << u"rejected"_s << 0
                                         << u"No such order."_s << u"2 need a manager."_s;
        QTest::newRow("not found, no message") << 404 << Json::object() << u"rejected"_s << 0
                                               << u"Something went wrong."_s << u"2 need a manager."_s;
        QTest::newRow("bad request") << 400 << Json{{"message", "Bad body."}} << u"rejected"_s << 0
                                     << u"Bad body."_s << u"2 need a manager."_s;
        QTest::newRow("another conflict")
            << 409 << Json{{"code", "stock_low"}, {"message", "Stock is low."}} << u"rejected"_s << 0
            << u"Stock is low."_s << u"2 need a manager."_s;
        QTest::newRow("gone") << 410 << Json{{"message", "Order gone."}} << u"rejected"_s << 0
                              << u"Order gone."_s << u"2 need a manager."_s;
        // Answers about the service or the pace: the same sale goes again later.
        QTest::newRow("server") << 500 << Json::object() << u"pending"_s << 1 << QString()
                                << SyncService::connectionReason;
        QTest::newRow("service unavailable") << 503 << Json{{"message", "Down."}} << u"pending"_s << 1
                                             << QString() << SyncService::connectionReason;
        QTest::newRow("too many requests") << 429 << Json{{"message", "Slow down."}} << u"pending"_s << 1
                                           << u"Slow down."_s << SyncService::connectionReason;
        QTest::newRow("request time-out")
            << 408 << Json::object() << u"pending"_s << 1 << QString() << SyncService::connectionReason;
        QTest::newRow("no link") << -1 << Json::object() << u"pending"_s << 1 << QString()
                                 << SyncService::connectionReason;
        QTest::newRow("an answer without an order")
            << 201 << Json{{"data", {{"order_no", "A-1"}}}} << u"pending"_s << 1
            << SyncService::noOrderMessage << u"Nothing to send."_s;
        QTest::newRow("an answer that is no map") << 201 << Json{{"data", Json::array()}} << u"pending"_s << 1
                                                  << SyncService::noOrderMessage << u"Nothing to send."_s;
    }
    void eachFailureSettlesTheSale() {
        QFETCH(int, status);
        QFETCH(Json, body);
        QFETCH(QString, rowStatus);
        QFETCH(int, attempts);
        QFETCH(QString, lastError);
        QFETCH(QString, sentence);
        SyncGround t;
        t.sale(u"s1"_s);
        t.sale(u"s2"_s, {.minute = 1});
        if (status < 0)
            t.linkDown();
        else
            t.service.on("POST", "orders").reply(status, body);

        const SyncReport report = t.run();
        QCOMPARE(report.sentence(), sentence);
        const OutboxOrder row = t.row(u"s1"_s);
        QCOMPARE(row.status, rowStatus);
        QCOMPARE(row.attempts, attempts);
        if (!lastError.isNull())
            QCOMPARE(row.lastError, std::optional<QString>(lastError));
        else
            QVERIFY(row.lastError.has_value());
        // A refusal lets the next sale go; anything that leaves the sale pending stops the pass.
        const bool stopped = rowStatus == u"pending"_s;
        QCOMPARE(t.service.count("POST", u"orders"_s), status < 0 ? 0 : stopped ? 1 : 2);
        QCOMPARE(t.row(u"s2"_s).status, stopped ? u"pending"_s : rowStatus);
        QCOMPARE(t.row(u"s2"_s).attempts, 0);
    }

    // A drawer taken over from the service, which gave it no client uuid, is known there by its id
    // alone: its sales name it by that id. One the service refuses for its drawer all the same,
    // though the drawer is on the service, waits for the cashier with the service's words instead
    // of holding the outbox back.
    void aSaleNamesItsDrawerTheWayTheServiceKnowsIt_data() {
        QTest::addColumn<bool>("serviceKnowsTheId");
        QTest::newRow("known by its id") << true;
        QTest::newRow("refused all the same") << false;
    }
    void aSaleNamesItsDrawerTheWayTheServiceKnowsIt() {
        QFETCH(bool, serviceKnowsTheId);
        SyncGround t;
        auto drawer = LocalShiftsCompanion::insert(u"made-here"_s, 3, 7, t.g.at(0));
        drawer.serverId = 77;
        drawer.openSynced = true;
        awaitTask(t.g.store.saveShift(drawer));
        t.sale(u"s1"_s, {.payload = Json{{"type", "takeaway"}, {"shift_client_uuid", "made-here"}}});
        t.sale(u"s2"_s, {.minute = 1});
        const Json refusal{
            {"message", "This drawer's opening has not reached the service yet."},
            {"errors", {{"shift", {"This drawer's opening has not reached the service yet."}}}}};
        t.service.on("POST", "orders")
            .handle([serviceKnowsTheId, refusal, next = 1000](const ReceivedRequest &r) mutable {
                if (r.json.contains("shift_client_uuid") &&
                    !(serviceKnowsTheId && r.json.value("shift_id", 0) == 77))
                    return FakeReply::json(422, refusal);
                const int id = next++;
                return FakeReply::json(201, {{"data", {{"id", id}, {"total", 10}}}});
            });

        const SyncReport report = t.run();
        const auto sent = t.service.requestsTo("POST", u"orders"_s);
        QVERIFY(!sent.isEmpty());
        COMPARE_JSON(sent[0].json["shift_id"], 77);
        QCOMPARE(t.service.count("POST", u"shifts/open"_s), 0);
        const OutboxOrder row = t.row(u"s1"_s);
        QCOMPARE(row.status, serviceKnowsTheId ? u"synced"_s : u"rejected"_s);
        if (!serviceKnowsTheId)
            QCOMPARE(row.lastError,
                     std::optional<QString>(u"This drawer's opening has not reached the service yet."_s));
        // The sale behind it goes either way.
        QCOMPARE(t.row(u"s2"_s).status, u"synced"_s);
        QCOMPARE(report.sentence(), serviceKnowsTheId ? u"2 sent."_s : u"1 sent · 1 need a manager."_s);
    }

    void aSaleTheServiceCannotFindWaitsForTheCashierWithoutHoldingBackTheRest() {
        SyncGround t;
        t.sale(u"gone"_s);
        t.sale(u"s1"_s, {.minute = 1});
        t.sale(u"s2"_s, {.minute = 2});
        bool found = false;
        t.service.on("POST", "orders").handle([&found, next = 1000](const ReceivedRequest &r) mutable {
            if (r.json["client_uuid"] == "gone" && !found)
                return FakeReply::json(404, {{"message", "That order is not on this branch."}});
            const int id = next++;
            return FakeReply::json(201, {{"data", {{"id", id}, {"total", 10}}}});
        });

        QCOMPARE(t.run().sentence(), u"2 sent · 1 need a manager."_s);
        const OutboxOrder refused = t.row(u"gone"_s);
        QCOMPARE(refused.status, u"rejected"_s);
        QCOMPARE(refused.lastError, std::optional<QString>(u"That order is not on this branch."_s));
        QCOMPARE(t.row(u"s2"_s).status, u"synced"_s);

        // It does not go again by itself, so it cannot come first on every pass.
        t.sale(u"s3"_s, {.minute = 3});
        QCOMPARE(t.run().sentence(), u"1 sent."_s);
        QCOMPARE(t.service.count("POST", u"orders"_s), 4);

        // Sent again by hand once the service has it, it goes up.
        found = true;
        awaitTask(t.g.store.retry(refused.id));
        QCOMPARE(t.run().sentence(), u"1 sent."_s);
        QCOMPARE(t.row(u"gone"_s).status, u"synced"_s);
    }

    void theServiceHearsHowManyWaitBehindEachSale() {
        SyncGround t;
        awaitTask(
            t.g.store.holdSpend(5, 3, std::nullopt, u"sp-1"_s, std::nullopt, Json::object(), t.g.at(0)));
        for (int i = 0; i < 3; ++i)
            t.sale(u"s%1"_s.arg(i), {.minute = i});
        QCOMPARE(awaitTask(t.sync.reportDepth()), 4);
        t.acceptOrders();
        t.service.on("POST", "expenses").reply(500);

        t.run();
        QStringList heard;
        for (const auto &r : t.service.requests())
            heard << QString::fromLatin1(r.header("X-Pending-Sync"));
        // The expense stays for the next pass and still counts behind every sale.
        QCOMPARE(heard, (QStringList{u"4"_s, u"3"_s, u"2"_s, u"1"_s}));
        QCOMPARE(t.api.pendingSync(), std::optional<int>(1));
    }

    void aSaleThatCannotBeReadDoesNotHoldTheOthersBack() {
        SyncGround t;
        const std::int64_t poisoned = t.sale(u"s1"_s);
        t.sale(u"s2"_s, {.minute = 1});
        awaitTask(t.g.db.execute(u"UPDATE outbox_orders SET payload = ? WHERE id = ?"_s,
                                 {SqlValue(u"{\"type\": \"takea"_s), SqlValue(std::int64_t(poisoned))}));
        t.acceptOrders();

        QCOMPARE(t.run().sentence(), u"1 sent · 1 need a manager."_s);
        QCOMPARE(t.row(u"s1"_s).status, u"rejected"_s);
        QCOMPARE(t.row(u"s1"_s).lastError, std::optional<QString>(SyncService::unreadableSaleMessage));
        QCOMPARE(t.row(u"s2"_s).status, u"synced"_s);
        QCOMPARE(t.service.count("POST", u"orders"_s), 1);
    }

    void unreadableRecordsOfTheOtherQueuesAreMarkedAndPassedBy() {
        SyncGround t;
        auto &s = t.g.store;
        awaitTask(s.parkTable(3, std::nullopt, u"hold-1"_s, t.g.at(0), u"FT-1"_s, u"dine_in"_s,
                              Json::object(), Json::object(), std::nullopt, u"4"_s));
        awaitTask(s.queueRound(3, std::nullopt, 55, Json::object(), std::nullopt));
        awaitTask(s.holdSpend(5, 3, std::nullopt, u"sp-1"_s, std::nullopt, Json::object(), t.g.at(0)));
        for (const char *table : {"local_holds", "pending_rounds", "outbox_spends"})
            awaitTask(t.g.db.execute(u"UPDATE %1 SET payload = ?"_s.arg(QLatin1String(table)),
                                     {SqlValue(u"[1,"_s)}));
        t.sale(u"s1"_s);
        t.acceptOrders();

        QCOMPARE(t.run().sentence(), u"1 sent."_s);
        QCOMPARE(pathsOf(t.service.requests()), QStringList{u"POST orders"_s});
        const std::optional<QString> unreadable = SyncService::unreadableRecordMessage;
        QCOMPARE(awaitTask(s.localHold(u"hold-1"_s))->pushError, unreadable);
        QCOMPARE(awaitTask(s.pendingRound(55))->pushError, unreadable);
        QCOMPARE(awaitTask(s.spendsToPush()).at(0).pushError, unreadable);
    }

    void anUnexpectedErrorMarksTheSaleFailedAndEndsThePass() {
        SyncGround t;
        t.sale(u"s1"_s);
        t.sale(u"s2"_s, {.minute = 1});
        awaitTask(
            t.g.db.execute(u"CREATE TRIGGER refuse_synced BEFORE UPDATE OF status ON outbox_orders "
                           "WHEN NEW.status = 'synced' BEGIN SELECT RAISE(ABORT, 'disk says no'); END"_s));
        t.acceptOrders();

        TaskWatch<SyncReport> pass(t.sync.run());
        QTRY_VERIFY_WITH_TIMEOUT(pass.isDone(), kPatience);
        QVERIFY(!pass.succeeded());
        QVERIFY(!t.sync.isRunning());
        const OutboxOrder row = t.row(u"s1"_s);
        QCOMPARE(row.status, u"pending"_s);
        QCOMPARE(row.attempts, 1);
        // The engine's words go to the log; the row says the till's sentence.
        QCOMPARE(row.lastError, std::optional<QString>(SyncService::stoppedSaleMessage));
        QCOMPARE(t.service.count("POST", u"orders"_s), 1);
        // The count still reached the client.
        QCOMPARE(t.api.pendingSync(), std::optional<int>(2));
    }

    void aSecondRunWhileOneGoesSendsNothing() {
        SyncGround t;
        t.sale(u"s1"_s);
        auto gate = std::make_shared<FakeGate>();
        t.acceptOrders();
        t.service.on("POST", "orders").waitFor(gate).reply(201, {{"data", {{"id", 1}, {"total", 10}}}});
        TaskWatch<SyncReport> first(t.sync.run());
        QTRY_COMPARE_WITH_TIMEOUT(t.service.requests().size(), 1, kPatience);

        const SyncReport second = t.run();
        QCOMPARE(second, SyncReport{});
        QCOMPARE(second.sentence(), u"Nothing to send."_s);
        gate->open();
        QTRY_VERIFY_WITH_TIMEOUT(first.isDone(), kPatience);
        QCOMPARE(first.value().sentence(), u"1 sent."_s);
        QCOMPARE(t.service.requests().size(), 1);
    }

    void aDispatchEventRefusedHoldsBackTheLaterOnesOfItsOrder() {
        SyncGround t;
        auto &s = t.g.store;
        awaitTask(s.queueDispatchEvent(u"assign"_s, 3, std::nullopt, t.g.at(0), 55, std::nullopt,
                                       std::nullopt, 8, u"Bilal"_s));
        awaitTask(s.queueDispatchEvent(u"delivered"_s, 3, std::nullopt, t.g.at(1), 55, std::nullopt,
                                       std::nullopt, std::nullopt, std::nullopt));
        awaitTask(s.queueDispatchEvent(u"failed"_s, 3, std::nullopt, t.g.at(2), 56, 3, u"No answer"_s,
                                       std::nullopt, std::nullopt, u"step-3"_s));
        t.service.on("POST", "orders/55/dispatch/assign").reply(422, {{"message", "Rider is off duty."}});
        t.service.on("GET", "orders/55").reply(200, {{"data", {{"id", 55}, {"dispatch_status", "pending"}}}});
        t.service.on("POST", "orders/56/dispatch/failed").reply(200, {{"data", {{"id", 56}}}});

        for (int pass = 0; pass < 2; ++pass)
            t.run();
        QCOMPARE(pathsOf(t.service.requests()),
                 (QStringList{u"POST orders/55/dispatch/assign"_s, u"GET orders/55"_s,
                              u"POST orders/56/dispatch/failed"_s}));
        COMPARE_JSON(t.service.requests()[2].json, (Json{{"branch_id", 3},
                                                         {"failed_reason_id", 3},
                                                         {"occurred_at", "2023-11-14T22:15:20.000Z"},
                                                         {"client_uuid", "step-3"}}));
        const auto left = awaitTask(s.dispatchEventsToPush());
        QCOMPARE(left.size(), std::size_t(2));
        QCOMPARE(left[0].pushError, std::optional<QString>(u"Rider is off duty."_s));
        QCOMPARE(left[1].pushError, std::optional<QString>());
    }

    // The till's clock was set back between two steps of one order, so the later one says it
    // happened first: they still go in the order they were taken, or an old "assign" would take
    // back an order that went out.
    void stepsOfOneOrderGoInTheOrderTheyWereTaken() {
        SyncGround t;
        auto &s = t.g.store;
        awaitTask(s.queueDispatchEvent(u"assign"_s, 3, std::nullopt, t.g.at(2), 55, std::nullopt,
                                       std::nullopt, 8, u"Bilal"_s));
        awaitTask(s.queueDispatchEvent(u"out"_s, 3, std::nullopt, t.g.at(1), 55, std::nullopt, std::nullopt,
                                       std::nullopt, std::nullopt));
        for (const char *path : {"orders/55/dispatch/assign", "orders/55/dispatch/out"})
            t.service.on("POST", QString::fromLatin1(path)).reply(200, {{"data", {{"id", 55}}}});

        t.run();
        QCOMPARE(pathsOf(t.service.requests()),
                 (QStringList{u"POST orders/55/dispatch/assign"_s, u"POST orders/55/dispatch/out"_s}));
        QVERIFY(awaitTask(s.dispatchEventsToPush()).empty());
    }

    // A step goes again, pass after pass, under the key it was first sent with, so a service
    // that acted on an attempt whose answer was lost takes it once; a resend it refuses is looked
    // for on its order before it is called refused.
    void aStepSentAgainIsTakenOnce_data() {
        QTest::addColumn<QList<int>>("replies");
        using K = KeyedSteps;
        QTest::newRow("answer lost") << QList<int>{K::lost, K::taken};
        QTest::newRow("the service failed after acting") << QList<int>{K::fault, K::taken};
        QTest::newRow("a portal's page") << QList<int>{K::page, K::taken};
        QTest::newRow("lost twice") << QList<int>{K::lost, K::lost, K::taken};
        QTest::newRow("lost, then refused as taken") << QList<int>{K::lost, K::refused};
    }
    void aStepSentAgainIsTakenOnce() {
        QFETCH(QList<int>, replies);
        SyncGround t;
        awaitTask(t.g.store.queueDispatchEvent(u"out"_s, 3, std::nullopt, t.g.at(0), 55, std::nullopt,
                                               std::nullopt, std::nullopt, std::nullopt));
        KeyedSteps service;
        t.service.on("POST", u"orders/55/dispatch/out"_s)
            .handle([&service, replies, attempt = 0](const ReceivedRequest &r) mutable {
                return service.answer(
                    r, KeyedSteps::Reply(replies.at(std::min(attempt++, int(replies.size()) - 1))));
            });
        t.service.on("GET", u"orders/55"_s).reply(200, {{"data", {{"id", 55}, {"dispatch_status", "out"}}}});

        for (int pass = 0; pass < replies.size(); ++pass)
            t.run();
        QCOMPARE(service.sentKeys.size(), replies.size());
        QCOMPARE(service.applied, 1);
        QVERIFY(!service.sentKeys.first().isEmpty());
        QCOMPARE(QSet<QString>(service.sentKeys.begin(), service.sentKeys.end()).size(), 1);
        QVERIFY(awaitTask(t.g.store.dispatchEventsToPush()).empty());
    }

    // A step the service refuses is first looked for on its order: found there it was taken (its
    // first answer lost) and the order's next step goes on; anything else leaves the refusal, or
    // the step for a later pass when the order cannot be read now.
    void aRefusedStepIsLookedForOnItsOrder_data() {
        QTest::addColumn<FakeReply>("order");
        QTest::addColumn<QString>("state");
        const QString refusal = u"This delivery came back and was voided."_s;
        QTest::newRow("the order shows it")
            << FakeReply::json(
                   200, {{"data", {{"id", 55}, {"dispatch_status", "failed"}, {"failed_reason_id", 3}}}})
            << u"taken"_s;
        QTest::newRow("came back for another reason")
            << FakeReply::json(
                   200, {{"data", {{"id", 55}, {"dispatch_status", "failed"}, {"failed_reason_id", 1}}}})
            << refusal;
        QTest::newRow("the order stands elsewhere")
            << FakeReply::json(200, {{"data", {{"id", 55}, {"dispatch_status", "out"}}}}) << refusal;
        QTest::newRow("the order is not known")
            << FakeReply::json(404, {{"message", "Not here."}}) << refusal;
        QTest::newRow("a portal's page") << FakeReply::raw(200, "<html></html>", "text/html") << u"kept"_s;
        QTest::newRow("no answer") << FakeReply::dropped() << u"kept"_s;
        QTest::newRow("the service fails") << FakeReply::json(503) << u"kept"_s;
    }
    void aRefusedStepIsLookedForOnItsOrder() {
        QFETCH(FakeReply, order);
        QFETCH(QString, state);
        SyncGround t;
        auto &s = t.g.store;
        const auto failed = awaitTask(s.queueDispatchEvent(u"failed"_s, 3, std::nullopt, t.g.at(0), 55, 3,
                                                           u"No answer"_s, std::nullopt, std::nullopt));
        awaitTask(s.queueDispatchEvent(u"unassign"_s, 3, std::nullopt, t.g.at(1), 55, std::nullopt,
                                       std::nullopt, std::nullopt, std::nullopt));
        t.service.on("POST", u"orders/55/dispatch/failed"_s)
            .reply(422, {{"message", "This delivery came back and was voided."}});
        t.service.on("POST", u"orders/55/dispatch/unassign"_s).reply(200, {{"data", {{"id", 55}}}});
        t.service.on("GET", u"orders/55"_s).handle([order](const ReceivedRequest &) { return order; });

        t.run();
        // The order is read before the refusal counts; a read that got no answer keeps the step, which
        // may be looked for again in the same run.
        QVERIFY(t.service.count("GET", u"orders/55"_s) >= 1);
        const auto left = awaitTask(s.dispatchEventsToPush());
        QCOMPARE(stateOf(rowWith(left, &DispatchEvent::id, failed)), state);
        // The order's next step goes on only behind a step that was taken.
        QCOMPARE(t.service.count("POST", u"orders/55/dispatch/unassign"_s), state == u"taken" ? 1 : 0);
    }

    // The action goes into the request's path: a stored row naming anything else is refused on the
    // till, holds its order's later steps back, and never reaches the service.
    void aDispatchEventOfAnUnknownKindNeverGoesUp() {
        SyncGround t;
        auto &s = t.g.store;
        awaitTask(s.queueDispatchEvent(u"../../void"_s, 3, std::nullopt, t.g.at(0), 55, std::nullopt,
                                       std::nullopt, std::nullopt, std::nullopt));
        awaitTask(s.queueDispatchEvent(u"out"_s, 3, std::nullopt, t.g.at(1), 55, std::nullopt, std::nullopt,
                                       std::nullopt, std::nullopt));
        awaitTask(s.queueDispatchEvent(u"out"_s, 3, std::nullopt, t.g.at(2), 56, std::nullopt, std::nullopt,
                                       std::nullopt, std::nullopt));
        t.service.on("POST", "orders/56/dispatch/out").reply(200, {{"data", {{"id", 56}}}});

        t.run();
        QCOMPARE(pathsOf(t.service.requests()), (QStringList{u"POST orders/56/dispatch/out"_s}));
        const auto left = awaitTask(s.dispatchEventsToPush());
        QCOMPARE(left.size(), std::size_t(2));
        QVERIFY(left[0].pushError.has_value());
        QCOMPARE(left[1].action, u"out"_s);
        QCOMPARE(left[1].pushError, std::optional<QString>());
    }

    // A 2xx that does not hold the record it answers (a stray page with status 200, a body without
    // it) is the service's fault: every queue keeps its row unmarked, and the pass that gets the
    // record deletes it.
    void aTwoHundredWithoutTheRecordKeepsEveryQueuesRow_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("type");
        QTest::newRow("an HTML page") << 200 << "<html><body>Signed in to the guest network</body></html>"_ba
                                      << "text/html"_ba;
        QTest::newRow("an empty body") << 201 << QByteArray() << "application/json"_ba;
        QTest::newRow("a message only") << 200 << R"({"message":"OK"})"_ba
                                        << "application/json"_ba;
        QTest::newRow("data without an id") << 201 << R"({"data":{"status":"ok"}})"_ba
                                            << "application/json"_ba;
        QTest::newRow("data as a list") << 200 << R"({"data":[{"id":55}]})"_ba
                                        << "application/json"_ba;
    }
    void aTwoHundredWithoutTheRecordKeepsEveryQueuesRow() {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, type);
        SyncGround t;
        auto &s = t.g.store;
        awaitTask(s.holdCashMovement(25, 3, u"cm-1"_s, u"out"_s, std::nullopt, 4, u"Supplies"_s, std::nullopt,
                                     t.g.at(0), u"drawer-1"_s));
        awaitTask(
            s.holdSpend(12.5, 3, u"Fuel"_s, u"sp-1"_s, std::nullopt, Json{{"amount", 12.5}}, t.g.at(0)));
        awaitTask(s.queueDispatchEvent(u"out"_s, 3, std::nullopt, t.g.at(0), 55, std::nullopt, std::nullopt,
                                       std::nullopt, std::nullopt));
        awaitTask(s.queueRound(3, std::nullopt, 55, Json{{"lines", Json::array({1})}}, std::nullopt));
        const char *paths[] = {"cash-movements", "expenses", "orders/55/dispatch/out", "orders/55/lines"};
        for (const char *path : paths)
            t.service.on("POST", QString::fromLatin1(path)).replyRaw(status, body, type);

        t.run();
        QCOMPARE(t.service.requests().size(), 4);
        const auto movements = awaitTask(s.cashMovementsForShift(u"drawer-1"_s));
        QCOMPARE(movements.size(), std::size_t(1));
        QCOMPARE(movements[0].pushError, std::optional<QString>());
        const auto spends = awaitTask(s.heldSpends());
        QCOMPARE(spends.size(), std::size_t(1));
        QCOMPARE(spends[0].pushError, std::optional<QString>());
        const auto events = awaitTask(s.dispatchEventsToPush());
        QCOMPARE(events.size(), std::size_t(1));
        QCOMPARE(events[0].pushError, std::optional<QString>());
        const auto round = awaitTask(s.pendingRound(55));
        QVERIFY(round);
        QCOMPARE(round->pushError, std::optional<QString>());

        t.service.on("POST", "cash-movements").reply(201, {{"data", {{"id", 1}, {"client_uuid", "cm-1"}}}});
        t.service.on("POST", "expenses").reply(201, {{"data", {{"id", 2}, {"client_uuid", "sp-1"}}}});
        for (const char *path : {"orders/55/dispatch/out", "orders/55/lines"})
            t.service.on("POST", QString::fromLatin1(path)).reply(200, {{"data", {{"id", 55}}}});
        t.run();
        // Sent again under the same client uuid, so a service that took the first one keeps one.
        const auto movementPosts = t.service.requestsTo("POST", u"cash-movements"_s);
        QCOMPARE(movementPosts.size(), 2);
        COMPARE_JSON(movementPosts[1].json["client_uuid"], "cm-1");
        QVERIFY(awaitTask(s.cashMovementsForShift(u"drawer-1"_s)).empty());
        QVERIFY(awaitTask(s.heldSpends()).empty());
        QVERIFY(awaitTask(s.dispatchEventsToPush()).empty());
        QVERIFY(!awaitTask(s.pendingRound(55)));
    }

    // An expense, a cash movement or a dispatch step the service refuses for what it is waits with
    // the service's words and is not sent again until somebody asks; one turned away for the
    // session or for now goes again by itself.
    void aRefusedRecordWaitsUntilItIsSentAgain_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("marked");
        QTest::newRow("refused") << 422 << true;
        QTest::newRow("not allowed") << 403 << true;
        QTest::newRow("not found") << 404 << true;
        QTest::newRow("signed out") << 401 << false;
        QTest::newRow("too many") << 429 << false;
        QTest::newRow("server") << 503 << false;
    }
    void aRefusedRecordWaitsUntilItIsSentAgain() {
        QFETCH(int, status);
        QFETCH(bool, marked);
        SyncGround t;
        auto &s = t.g.store;
        awaitTask(s.holdCashMovement(0.004, 3, u"cm-1"_s, u"out"_s, std::nullopt, 4, u"Supplies"_s,
                                     std::nullopt, t.g.at(0), u"drawer-1"_s));
        awaitTask(
            s.holdSpend(12.5, 3, u"Fuel"_s, u"sp-1"_s, std::nullopt, Json{{"amount", 12.5}}, t.g.at(0)));
        const auto eventId = awaitTask(s.queueDispatchEvent(u"failed"_s, 3, std::nullopt, t.g.at(0), 55, 2,
                                                            u"No answer"_s, std::nullopt, std::nullopt));
        const Json refusal{{"message", "The amount must be above zero."}};
        const char *paths[] = {"cash-movements", "expenses", "orders/55/dispatch/failed"};
        for (const char *path : paths)
            t.service.on("POST", QString::fromLatin1(path)).reply(status, refusal);

        t.run();
        t.run();
        QCOMPARE(postsIn(t.service), marked ? 3 : 6);
        const std::optional<QString> error =
            marked ? std::optional<QString>(u"The amount must be above zero."_s) : std::nullopt;
        QCOMPARE(awaitTask(s.cashMovementsForShift(u"drawer-1"_s)).at(0).pushError, error);
        QCOMPARE(awaitTask(s.heldSpends()).at(0).pushError, error);
        QCOMPARE(awaitTask(s.dispatchEventsToPush()).at(0).pushError, error);
        if (!marked) return;

        awaitTask(s.retryCashMovement(u"cm-1"_s));
        awaitTask(s.retrySpend(u"sp-1"_s));
        awaitTask(s.retryDispatchEvent(eventId));
        t.service.on("POST", "cash-movements").reply(201, {{"data", {{"id", 1}}}});
        t.service.on("POST", "expenses").reply(201, {{"data", {{"id", 2}}}});
        t.service.on("POST", "orders/55/dispatch/failed").reply(200, {{"data", {{"id", 55}}}});
        t.run();
        QCOMPARE(postsIn(t.service), 6);
        QVERIFY(awaitTask(s.cashMovementsForShift(u"drawer-1"_s)).empty());
        QVERIFY(awaitTask(s.heldSpends()).empty());
        QVERIFY(awaitTask(s.dispatchEventsToPush()).empty());
    }

    // A round or a dispatch step answered with another order than the one it went to was not taken.
    void aStepAnsweredWithAnotherOrderStays() {
        SyncGround t;
        auto &s = t.g.store;
        awaitTask(s.queueDispatchEvent(u"out"_s, 3, std::nullopt, t.g.at(0), 55, std::nullopt, std::nullopt,
                                       std::nullopt, std::nullopt));
        awaitTask(s.queueRound(3, std::nullopt, 55, Json{{"lines", Json::array({1})}}, std::nullopt));
        for (const char *path : {"orders/55/dispatch/out", "orders/55/lines"})
            t.service.on("POST", QString::fromLatin1(path)).reply(200, {{"data", {{"id", 77}}}});

        t.run();
        QCOMPARE(awaitTask(s.dispatchEventsToPush()).size(), std::size_t(1));
        QVERIFY(awaitTask(s.pendingRound(55)));
    }

    void eachQueueKeepsWhatTheServiceRefused_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<Json>("body");
        QTest::addColumn<bool>("holdKept");
        QTest::addColumn<QString>("holdError");
        QTest::addColumn<QString>("movementError");
        QTest::newRow("refused") << 422 << Json{{"message", "No."}} << true << u"No."_s << u"No."_s;
        QTest::newRow("refused for the drawer")
            << 422 << Json{{"message", "No drawer."}, {"errors", {{"shift", "No drawer."}}}} << true
            << u"No drawer."_s << QString();
        QTest::newRow("server")
            << 500 << Json::object() << true
            << u"The server had a problem. Try again — if it keeps happening, call support."_s << QString();
        QTest::newRow("an answer without an order") << 201 << Json{{"data", {{"order_no", "A-1"}}}} << true
                                                    << SyncService::noOrderMessage << QString();
        QTest::newRow("an answer without data") << 201 << Json::object() << true << QString() << QString();
    }
    void eachQueueKeepsWhatTheServiceRefused() {
        QFETCH(int, status);
        QFETCH(Json, body);
        QFETCH(bool, holdKept);
        QFETCH(QString, holdError);
        QFETCH(QString, movementError);
        SyncGround t;
        auto &s = t.g.store;
        awaitTask(s.parkTable(3, std::nullopt, u"hold-1"_s, t.g.at(0), u"FT-1"_s, u"dine_in"_s,
                              Json::object(), Json::object(), std::nullopt, u"4"_s));
        awaitTask(s.holdCashMovement(25, 3, u"cm-1"_s, u"in"_s, std::nullopt, 4, u"Float"_s, std::nullopt,
                                     t.g.at(0), u"drawer-1"_s));
        t.service.on("POST", "orders").reply(status, body);
        t.service.on("POST", "cash-movements").reply(status >= 300 ? status : 201, body);

        t.run();
        const auto holds = awaitTask(s.localHolds({.includeClosed = true}));
        QCOMPARE(holds.size(), std::size_t(holdKept ? 1 : 0));
        if (!holdError.isNull())
            QCOMPARE(holds[0].pushError, std::optional<QString>(holdError));
        else
            QCOMPARE(holds[0].pushError, std::optional<QString>());
        if (status < 300) return;
        const auto movements = awaitTask(s.cashMovementsToPush());
        QCOMPARE(movements.size(), std::size_t(1));
        QCOMPARE(movements[0].pushError,
                 movementError.isNull() ? std::optional<QString>() : std::optional<QString>(movementError));
    }

    // Each queue keeps its own rule for which answers refuse a row, so that a row in one queue is
    // never held or dropped by another's: the table is what the pass does today.
    void eachQueueKeepsItsOwnRuleForARefusal_data() {
        QTest::addColumn<int>("queue");
        QTest::addColumn<int>("answer");
        QTest::addColumn<QString>("state");
        const QString kept = u"kept"_s;
        const QString taken = u"taken"_s;
        const QString no = u"No."_s;
        const QString noDrawer = u"No drawer."_s;
        const QString signIn = u"Sign in."_s;
        const QString serverFault =
            u"The server had a problem. Try again — if it keeps happening, call support."_s;
        const QString noOrder = SyncService::noOrderMessage;
        // The state each answer leaves a row in, for parked orders, kitchen rounds, dispatch steps,
        // expenses and cash movements.
        const QString states[][std::size(queuesUnderTest)] = {
            {kept, kept, kept, kept, kept},                 // no link
            {no, no, no, no, no},                           // refused
            {noDrawer, noDrawer, noDrawer, noDrawer, kept}, // refused for its drawer
            {signIn, kept, kept, kept, kept},               // signed out
            {serverFault, kept, kept, kept, kept},          // server fault
            {noOrder, kept, kept, kept, kept},              // taken without the record
            {taken, taken, taken, taken, taken},            // taken
        };
        for (int answer = 0; answer < int(std::size(states)); ++answer)
            for (int queue = 0; queue < int(std::size(queuesUnderTest)); ++queue)
                QTest::addRow("%s, %s", queuesUnderTest[queue].name, answerNames[answer])
                    << queue << answer << states[answer][queue];
    }
    void eachQueueKeepsItsOwnRuleForARefusal() {
        QFETCH(int, queue);
        QFETCH(int, answer);
        QFETCH(QString, state);
        const QueueUnderTest &q = queuesUnderTest[queue];
        SyncGround t;
        q.fill(t);
        t.sale(u"sale-1"_s);
        t.acceptOrders();
        for (const QString &path : q.paths)
            t.service.on("POST", path).handle([answer, nextId = 1000](const ReceivedRequest &r) mutable {
                if (r.json.value("client_uuid", std::string()) == "sale-1")
                    return FakeReply::json(201, {{"data", {{"id", 900}, {"total", 10}}}});
                return replyOf(Answer(answer), r, nextId);
            });

        t.run();
        QCOMPARE(q.statesOf(t), (QStringList{state, state}));
        // A lost link ends the queue at its first row; anything else lets the second go. Either
        // way the pass goes on to the sales.
        const auto &requests = t.service.requests();
        QCOMPARE(postsIn(t.service) - 1, Answer(answer) == Answer::noLink ? 1 : 2);
        COMPARE_JSON(requests.last().json["client_uuid"], "sale-1");
        QCOMPARE(t.row(u"sale-1"_s).status, u"synced"_s);
    }

    // A round carries no key: sent again after its answer was lost, it meets the version it moved
    // itself. The order read back tells a round the service holds (done, and the table's sale goes
    // after it); one that another till then added to holds the round merged with that change too
    // (done, and the payment, charged before that change, is turned back for a manager); an order
    // that cannot be read leaves the round as it was.
    void aRoundSentAgainAfterALostAnswerIsReadBack_data() {
        QTest::addColumn<QString>("read");
        QTest::addColumn<QString>("round");
        QTest::addColumn<QString>("sale");
        QTest::newRow("the service holds its lines") << u"holds"_s << u"taken"_s << u"synced"_s;
        QTest::newRow("another till added to them") << u"other"_s << u"taken"_s << u"rejected"_s;
        QTest::newRow("the order cannot be read") << u"none"_s << u"kept"_s << u"pending"_s;
    }
    void aRoundSentAgainAfterALostAnswerIsReadBack() {
        QFETCH(QString, read);
        QFETCH(QString, round);
        QFETCH(QString, sale);
        SyncGround t;
        const Json payload = jsonOf(R"({"type": "dine_in", "items": [{"variant_id": 100, "quantity": 2},
                       {"variant_id": 200, "quantity": 1}]})");
        awaitTask(t.g.store.queueRound(3, u"3"_s, 55, payload, u"4"_s));
        // The table's payment charges what the round sent.
        t.sale(u"sale-1"_s, {.payload = payload, .settlesOrder = 55});
        // The first try's answer is lost; the service took it, and the version moved to 4.
        t.service.on("POST", "orders/55/lines").handle([tries = 0](const ReceivedRequest &) mutable {
            if (++tries == 1) return FakeReply::dropped();
            return FakeReply::json(409, {{"message", "This order was changed on another till. Open it "
                                                     "again to see it."},
                                         {"code", "order_changed"}});
        });
        Json held = jsonOf(R"({"id": 55, "status": "held", "lines_version": "4", "items": [
            {"product_variant_id": 100, "quantity": 2}, {"product_variant_id": 200, "quantity": 1},
            {"product_variant_id": 300, "quantity": 1, "free_offer": {"source": "cashier"}}]})");
        if (read == u"other") held["items"][1]["quantity"] = 3;
        if (read == u"none")
            t.service.on("GET", "orders/55").drop();
        else
            t.service.on("GET", "orders/55").reply(200, {{"data", held}});
        t.service.on("POST", "orders/55/complete").reply(200, {{"data", {{"id", 55}, {"total", 10}}}});

        t.run();
        QCOMPARE(stateOf(awaitTask(t.g.store.pendingRound(55))), u"kept"_s);
        QCOMPARE(t.row(u"sale-1"_s).status, u"pending"_s);
        t.run();
        QCOMPARE(t.service.count("POST", u"orders/55/lines"_s), qsizetype(2));
        QCOMPARE(stateOf(awaitTask(t.g.store.pendingRound(55))), round);
        QCOMPARE(t.row(u"sale-1"_s).status, sale);
        // Paid, the order is no longer one this till remembers as open.
        QCOMPARE(awaitTask(t.g.store.rememberedHolds(3)).empty(), sale != u"rejected");
    }

    // Round 2 reached the service with its answer lost, so it stayed queued against version 1, and
    // round 3 was queued on top of it, still against version 1; the till keeps both as its own
    // sends of unknown outcome. Whatever the service then refuses the queued round for, the order
    // read back decides: holding this till's own earlier lines only, the round goes again against
    // the version the order has now; holding the round's lines, it is done (also in an order paid
    // since); with another till's line, the round goes again as the merge, that line kept. The
    // payment goes after its round, and carries the lines it charged; a round refused for good
    // does not hold it back (a payment the service already took is answered as taken).
    void aRoundQueuedOnAQueuedRoundIsReadBack_data() {
        QTest::addColumn<QString>("status");
        QTest::addColumn<Json>("held");
        QTest::addColumn<qsizetype>("posts");
        QTest::addColumn<QString>("round");
        QTest::addColumn<QString>("sale");
        QTest::addColumn<Json>("sentAgain");
        const Json ownEarlier = jsonOf(R"([{"product_variant_id": 100, "quantity": 2}])");
        const Json roundLines =
            jsonOf(R"([{"variant_id": 100, "quantity": 2}, {"variant_id": 200, "quantity": 1}])");
        const Json all = jsonOf(R"([{"product_variant_id": 100, "quantity": 2},
            {"product_variant_id": 200, "quantity": 1}])");
        const Json otherTill = jsonOf(R"([{"product_variant_id": 100, "quantity": 2},
            {"product_variant_id": 300, "quantity": 1}])");
        const QString paid = u"This order is already paid, so it takes no further round."_s;
        QTest::newRow("own earlier round is there")
            << u"held"_s << ownEarlier << qsizetype(2) << u"taken"_s << u"synced"_s << roundLines;
        QTest::newRow("another till added a line")
            << u"held"_s << otherTill << qsizetype(2) << u"taken"_s << u"synced"_s
            << jsonOf(R"([{"variant_id": 100, "quantity": 2}, {"variant_id": 200, "quantity": 1},
                {"variant_id": 300, "quantity": 1}])");
        QTest::newRow("paid already, with the round")
            << u"completed"_s << all << qsizetype(1) << u"taken"_s << u"synced"_s << Json();
        QTest::newRow("paid already, without the round")
            << u"completed"_s << ownEarlier << qsizetype(1) << paid << u"synced"_s << Json();
    }
    void aRoundQueuedOnAQueuedRoundIsReadBack() {
        QFETCH(QString, status);
        QFETCH(Json, held);
        QFETCH(qsizetype, posts);
        QFETCH(QString, round);
        QFETCH(QString, sale);
        QFETCH(Json, sentAgain);
        SyncGround t;
        const Json payload = jsonOf(R"({"type": "dine_in", "table_number": "4", "items": [
            {"variant_id": 100, "quantity": 2}, {"variant_id": 200, "quantity": 1}]})");
        // The till keeps each round it queues as its own until the order shows it, as the hold
        // service queues them.
        OrderLedger ledger(t.g.store);
        awaitTask(ledger.sent(55, {.items = Json::array(), .version = "1"},
                              jsonOf(R"([{"variant_id": 100, "quantity": 2}])")));
        awaitTask(t.g.store.queueRound(3, u"1"_s, 55, Json{{"items", Json::array()}}, u"4"_s));
        awaitTask(ledger.sent(55, {}, payload["items"]));
        awaitTask(t.g.store.queueRound(3, u"2"_s, 55, payload, u"4"_s));
        t.sale(u"sale-1"_s, {.payload = payload, .settlesOrder = 55});
        Json order = {{"id", 55}, {"status", status.toStdString()}, {"lines_version", "2"}, {"items", held}};
        t.service.on("GET", "orders/55").handle([&](const ReceivedRequest &) {
            return FakeReply::json(200, {{"data", order}});
        });
        t.service.on("POST", "orders/55/lines").handle([&](const ReceivedRequest &request) {
            if (status == u"completed")
                return FakeReply::json(
                    422, {{"message", "This order is already paid, so it takes no further round."}});
            if (request.json.value("expected_lines_version", std::string()) != "2")
                return FakeReply::json(409, {{"message", "This order was changed on another till. Open it "
                                                         "again to see it."},
                                             {"code", "order_changed"}});
            order["lines_version"] = "3";
            order["items"] = jsonOf(R"([{"product_variant_id": 100, "quantity": 2},
                {"product_variant_id": 200, "quantity": 1}])");
            return FakeReply::json(200, {{"data", order}});
        });
        // A payment taken already answers its key with the paid order.
        t.service.on("POST", "orders/55/complete").handle([&](const ReceivedRequest &) {
            order["status"] = "completed";
            return FakeReply::json(200, {{"data", {{"id", 55}, {"status", "completed"}, {"total", 10}}}});
        });

        t.run();
        QCOMPARE(t.service.count("POST", u"orders/55/lines"_s), posts);
        if (posts == 2) {
            const QList<ReceivedRequest> rounds = t.service.requestsTo("POST", u"orders/55/lines"_s);
            COMPARE_JSON(rounds[0].json.value("expected_lines_version", Json()), "1");
            COMPARE_JSON(rounds[1].json.value("expected_lines_version", Json()), "2");
            COMPARE_JSON(rounds[1].json["items"], sentAgain);
        }
        QCOMPARE(stateOf(awaitTask(t.g.store.pendingRound(55))), round);
        QCOMPARE(t.row(u"sale-1"_s).status, sale);
        QCOMPARE(t.service.count("POST", u"orders/55/complete"_s), qsizetype(sale == u"synced" ? 1 : 0));
    }

    // A cart recalled before this till's own round existed (it rang the round since, or another
    // cart of this till did), the round then taken by the pass: the order's lines since are this
    // till's own to that cart, not another till's change, unless the cart lacks them (they are
    // merged in then, as nothing of the order may be dropped) or another till changed it since.
    void aRoundTakenSinceACartsRecallIsItsOwn_data() {
        QTest::addColumn<QString>("cartVersion");
        QTest::addColumn<Json>("cart");
        QTest::addColumn<Json>("now");
        QTest::addColumn<int>("moved");
        QTest::addColumn<Json>("merged");
        const Json p2 = jsonOf(R"([{"variant_id": 100, "quantity": 2}])");
        const Json p2c1 =
            jsonOf(R"([{"variant_id": 100, "quantity": 2}, {"variant_id": 200, "quantity": 1}])");
        const Json p2c1w1 = jsonOf(R"([{"variant_id": 100, "quantity": 2}, {"variant_id": 200, "quantity": 1},
            {"variant_id": 300, "quantity": 1}])");
        using order_readback::Moved;
        QTest::newRow("the cart rang the round") << u"1"_s << p2c1 << p2c1 << int(Moved::byMine) << p2c1;
        QTest::newRow("the cart rang the round and one line more")
            << u"1"_s << p2c1w1 << p2c1 << int(Moved::byMine) << p2c1w1;
        QTest::newRow("another cart of this till rang it")
            << u"1"_s << p2 << p2c1 << int(Moved::byAnother) << p2c1;
        QTest::newRow("another till added a line since")
            << u"1"_s << p2c1 << p2c1w1 << int(Moved::byAnother) << p2c1w1;
        QTest::newRow("the cart was recalled after the round")
            << u"2"_s << p2c1 << p2c1 << int(Moved::notAtAll) << p2c1;
    }
    void aRoundTakenSinceACartsRecallIsItsOwn() {
        QFETCH(QString, cartVersion);
        QFETCH(Json, cart);
        QFETCH(Json, now);
        QFETCH(int, moved);
        QFETCH(Json, merged);
        SyncGround t;
        const Json p2 = jsonOf(R"([{"variant_id": 100, "quantity": 2}])");
        const Json round = jsonOf(R"({"type": "dine_in", "items": [
            {"variant_id": 100, "quantity": 2}, {"variant_id": 200, "quantity": 1}]})");
        // Queued as the hold service queues a round: kept as this till's own first.
        OrderLedger ledger(t.g.store);
        awaitTask(ledger.sent(55, {.items = p2, .version = "1"}, round["items"]));
        awaitTask(t.g.store.queueRound(3, u"1"_s, 55, round, u"4"_s));
        const auto listed = [](const Json &items) {
            Json lines = Json::array();
            for (Json line : items) {
                line["product_variant_id"] = line["variant_id"];
                line.erase("variant_id");
                lines.push_back(line);
            }
            return lines;
        };
        Json order = {
            {"id", 55}, {"status", "held"}, {"lines_version", "2"}, {"items", listed(round["items"])}};
        t.service.on("POST", "orders/55/lines").reply(200, {{"data", order}});
        t.run();
        QCOMPARE(stateOf(awaitTask(t.g.store.pendingRound(55))), u"taken"_s);

        if (now != round["items"]) {
            order["items"] = listed(now);
            order["lines_version"] = "3";
        }
        // The cart as recalled: the lines the kitchen had then, at that version.
        const Json seenLines = cartVersion == u"1" ? p2 : Json(round["items"]);
        const order_readback::Known known =
            awaitTask(ledger.known(55, {.items = seenLines, .version = cartVersion.toStdString()}));
        const order_readback::ReadBack back = order_readback::readBack(known, cart, order);
        QCOMPARE(int(back.moved), moved);
        QCOMPARE(order_readback::countsOf(back.merged), order_readback::countsOf(merged));
    }

    // A queued round that meets an order another till took lines off goes again as the merge of
    // the two: nothing the other till took off comes back, and the round's own cola still goes.
    void aQueuedRoundKeepsAnotherTillsRemoval_data() {
        QTest::addColumn<Json>("now");
        QTest::addColumn<Json>("sent");
        QTest::newRow("one pizza taken off")
            << jsonOf(R"([{"product_variant_id": 100, "quantity": 1}])")
            << jsonOf(R"([{"variant_id": 100, "quantity": 1}, {"variant_id": 200, "quantity": 1}])");
        QTest::newRow("both pizzas taken off")
            << Json::array() << jsonOf(R"([{"variant_id": 200, "quantity": 1}])");
        QTest::newRow("a topping put on a pizza")
            << jsonOf(R"([{"product_variant_id": 100, "quantity": 1},
                {"product_variant_id": 100, "quantity": 1, "modifiers": [{"id": 6}]}])")
            << jsonOf(R"([{"variant_id": 100, "quantity": 1}, {"variant_id": 200, "quantity": 1},
                {"variant_id": 100, "quantity": 1, "modifier_ids": [6]}])");
    }
    void aQueuedRoundKeepsAnotherTillsRemoval() {
        QFETCH(Json, now);
        QFETCH(Json, sent);
        SyncGround t;
        // The table as this till last had it, and its round adding a cola, queued against it.
        awaitTask(t.g.store.rememberServerHold(3, jsonOf(R"({"id": 55, "type": "dine_in", "status": "held",
            "lines_version": "3", "items": [{"product_variant_id": 100, "quantity": 2}]})")));
        awaitTask(t.g.store.queueRound(3, u"3"_s, 55, jsonOf(R"({"type": "dine_in", "items": [
            {"variant_id": 100, "quantity": 2}, {"variant_id": 200, "quantity": 1}]})"),
                                       u"4"_s));
        Json order = {{"id", 55}, {"status", "held"}, {"lines_version", "4"}, {"items", now}};
        t.service.on("GET", "orders/55").handle([&](const ReceivedRequest &) {
            return FakeReply::json(200, {{"data", order}});
        });
        t.service.on("POST", "orders/55/lines").handle([&](const ReceivedRequest &request) {
            if (request.json.value("expected_lines_version", std::string()) != "4")
                return FakeReply::json(409, {{"message", "This order was changed on another till. Open it "
                                                         "again to see it."},
                                             {"code", "order_changed"}});
            order["lines_version"] = "5";
            return FakeReply::json(200, {{"data", order}});
        });
        t.run();
        const QList<ReceivedRequest> rounds = t.service.requestsTo("POST", u"orders/55/lines"_s);
        QCOMPARE(rounds.size(), qsizetype(2));
        COMPARE_JSON(rounds[1].json.value("expected_lines_version", Json()), "4");
        COMPARE_JSON(rounds[1].json["items"], sent);
        QCOMPARE(stateOf(awaitTask(t.g.store.pendingRound(55))), u"taken"_s);
    }

    // A payment held on the till for an order another till changed meanwhile is not sent as it
    // stands: it would take that till's lines off the order, or bill the order without them. It
    // waits for a manager with both lists; one whose order holds what it charged goes against the
    // version it read, so a change between the read and the payment is turned away too.
    void aHeldPaymentForAnOrderChangedElsewhereWaits_data() {
        QTest::addColumn<Json>("held");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("error");
        QTest::newRow("the order holds what was charged")
            << jsonOf(R"([{"product_variant_id": 100, "quantity": 2, "name": "Margherita"}])") << u"synced"_s
            << QString();
        QTest::newRow("another till added a cola")
            << jsonOf(R"([{"product_variant_id": 100, "quantity": 2, "name": "Margherita"},
                {"product_variant_id": 200, "quantity": 1, "name": "Cola"}])")
            << u"rejected"_s
            << u"Another till changed this order before this payment went up, so it was not sent. This till "
               "charged: 2 × Margherita. The order holds: 2 × Margherita, 1 × Cola. A manager checks it."_s;
    }
    void aHeldPaymentForAnOrderChangedElsewhereWaits() {
        QFETCH(Json, held);
        QFETCH(QString, status);
        QFETCH(QString, error);
        SyncGround t;
        t.sale(u"sale-1"_s,
               {.payload = jsonOf(R"({"type": "dine_in", "items": [{"variant_id": 100, "quantity": 2}]})"),
                .settlesOrder = 55});
        t.service.on("GET", "orders/55")
            .reply(200,
                   {{"data", {{"id", 55}, {"status", "held"}, {"lines_version", "4"}, {"items", held}}}});
        t.service.on("POST", "orders/55/complete")
            .reply(200, {{"data", {{"id", 55}, {"status", "completed"}, {"total", 10}}}});
        t.run();
        const OutboxOrder row = t.row(u"sale-1"_s);
        QCOMPARE(row.status, status);
        QCOMPARE(row.lastError.value_or(QString()), error);
        const QList<ReceivedRequest> payments = t.service.requestsTo("POST", u"orders/55/complete"_s);
        QCOMPARE(payments.size(), qsizetype(error.isEmpty() ? 1 : 0));
        for (const ReceivedRequest &payment : payments)
            COMPARE_JSON(payment.json.value("expected_lines_version", Json()), "4");
    }

    // A held payment tells another till's change from its own lines by whole lines: a topping or a
    // typed price put on a line elsewhere is a change, a line this till added before charging is
    // its own. An order that cannot be read, for whatever reason, defers the payment.
    void aHeldPaymentChecksWholeLines_data() {
        QTest::addColumn<Json>("held");
        QTest::addColumn<bool>("colaAdded");
        QTest::addColumn<int>("read");
        QTest::addColumn<QString>("status");
        const Json charged = jsonOf(R"([{"product_variant_id": 100, "quantity": 2}])");
        QTest::newRow("another till's topping") << jsonOf(R"([{"product_variant_id": 100, "quantity": 1},
                {"product_variant_id": 100, "quantity": 1, "modifiers": [{"id": 6}]}])")
                                                << false << 200 << u"rejected"_s;
        QTest::newRow("another till's typed price")
            << jsonOf(
                   R"([{"product_variant_id": 100, "quantity": 2, "unit_price": 5, "original_unit_price": 9}])")
            << false << 200 << u"rejected"_s;
        QTest::newRow("a line this till added before charging") << charged << true << 200 << u"synced"_s;
        QTest::newRow("the order cannot be read") << charged << false << 503 << u"pending"_s;
    }
    void aHeldPaymentChecksWholeLines() {
        QFETCH(Json, held);
        QFETCH(bool, colaAdded);
        QFETCH(int, read);
        QFETCH(QString, status);
        SyncGround t;
        // Charged from the two pizzas it recalled at version 4, with a cola added on this till or not.
        Json payload = jsonOf(R"({"type": "dine_in", "items": [{"variant_id": 100, "quantity": 2}],
                               "seen_lines": {"lines_version": "4", "items": [{"variant_id": 100, "quantity": 2}]}})");
        if (colaAdded) payload["items"].push_back(jsonOf(R"({"variant_id": 200, "quantity": 1})"));
        t.sale(u"sale-1"_s, {.payload = payload, .settlesOrder = 55});
        if (read == 200)
            t.service.on("GET", "orders/55")
                .reply(200,
                       {{"data", {{"id", 55}, {"status", "held"}, {"lines_version", "4"}, {"items", held}}}});
        else
            t.service.on("GET", "orders/55").reply(read, {{"message", "The service is busy."}});
        t.service.on("POST", "orders/55/complete")
            .reply(200, {{"data", {{"id", 55}, {"status", "completed"}, {"total", 10}}}});
        t.run();
        QCOMPARE(t.row(u"sale-1"_s).status, status);
        const QList<ReceivedRequest> payments = t.service.requestsTo("POST", u"orders/55/complete"_s);
        QCOMPARE(payments.size(), qsizetype(status == u"synced" ? 1 : 0));
        for (const ReceivedRequest &payment : payments) {
            COMPARE_JSON(payment.json.value("expected_lines_version", Json()), "4");
            // What the till knew stays on the till.
            QVERIFY(!payment.json.contains("seen_lines"));
        }
    }

    // Charged on the pay sheet with a round of its own that then went up from the outbox before the
    // payment: the order moved past the version the payment saw, and nothing is known of the round
    // any more, but the order holds exactly what was charged. That is no change of another till's:
    // the payment goes against the version read.
    void aHeldPaymentWhoseOrderHoldsWhatItChargedGoes() {
        SyncGround t;
        t.sale(u"sale-1"_s,
               {.payload = jsonOf(R"({"type": "dine_in", "items": [{"variant_id": 100, "quantity": 2},
                   {"variant_id": 200, "quantity": 1}],
                   "seen_lines": {"lines_version": "4", "items": [{"variant_id": 100, "quantity": 2}]}})"),
                .settlesOrder = 55});
        t.service.on("GET", "orders/55")
            .reply(200, {{"data",
                          {{"id", 55},
                           {"status", "held"},
                           {"lines_version", "5"},
                           {"items", jsonOf(R"([{"product_variant_id": 100, "quantity": 2},
                               {"product_variant_id": 200, "quantity": 1}])")}}}});
        t.service.on("POST", "orders/55/complete")
            .reply(200, {{"data", {{"id", 55}, {"status", "completed"}, {"total", 10}}}});
        t.run();
        QCOMPARE(t.row(u"sale-1"_s).status, u"synced"_s);
        const QList<ReceivedRequest> payments = t.service.requestsTo("POST", u"orders/55/complete"_s);
        QCOMPARE(payments.size(), qsizetype(1));
        COMPARE_JSON(payments[0].json.value("expected_lines_version", Json()), "5");
    }

    // A parked table whose hold reached the service with its answer lost goes up again under that
    // key, and the service answers with the order as it first took it. The rounds added here since
    // go up as a round of that order in the same pass, before the sale that pays it.
    void aParkedTableTheServiceKnewGetsItsRoundsBeforeItsPayment() {
        SyncGround t;
        const Json payload = jsonOf(R"({"type": "dine_in", "table_number": "4", "items": [
            {"variant_id": 100, "quantity": 2}, {"variant_id": 200, "quantity": 2},
            {"variant_id": 300, "quantity": 2}]})");
        awaitTask(t.g.store.parkTable(3, std::nullopt, u"hold-1"_s, t.g.at(0), u"FT-1"_s, u"dine_in"_s,
                                      payload, Json::object(), std::nullopt, u"4"_s));
        t.sale(u"s1"_s, {.payload = payload, .settlesHold = u"hold-1"_s, .minute = 1});
        t.service.on("POST", "orders")
            .reply(200, {{"data", jsonOf(R"({"id": 70, "status": "held", "lines_version": "1",
                "client_uuid": "hold-1", "items": [{"product_variant_id": 100, "quantity": 2}]})")}});
        t.service.on("POST", "orders/70/lines")
            .reply(200, {{"data", {{"id", 70}, {"status", "held"}, {"lines_version", "2"}}}});
        t.service.on("GET", "orders/70")
            .reply(200, {{"data", jsonOf(R"({"id": 70, "status": "held", "lines_version": "2", "items": [
                {"product_variant_id": 100, "quantity": 2}, {"product_variant_id": 200, "quantity": 2},
                {"product_variant_id": 300, "quantity": 2}]})")}});
        t.service.on("POST", "orders/70/complete").reply(200, {{"data", {{"id", 70}, {"total", 10}}}});

        QCOMPARE(t.run().sentence(), u"1 sent."_s);
        QCOMPARE(pathsOf(t.service.requests()),
                 (QStringList{u"POST orders"_s, u"POST orders/70/lines"_s, u"GET orders/70"_s,
                              u"POST orders/70/complete"_s}));
        const Json round = t.service.requestsTo("POST", u"orders/70/lines"_s).front().json;
        COMPARE_JSON(round["items"], payload["items"]);
        COMPARE_JSON(round["expected_lines_version"], "1");
        QVERIFY(!round.contains("client_uuid"));
        QCOMPARE(awaitTask(t.g.store.pendingRound(70)), std::nullopt);
        QCOMPARE(t.row(u"s1"_s).status, u"synced"_s);
    }

    // A round rung on a parked table while the pass has that table on its way up is written to the
    // parked copy after the pass read it. Nothing written after the read goes with what the pass
    // sent: the round goes up as a round of the order the service answered with.
    void aRoundRungWhileItsParkedTableGoesUpIsNotLost() {
        SyncGround t;
        const Json payload = jsonOf(R"({"type": "dine_in", "table_number": "4", "items": [
            {"variant_id": 100, "quantity": 2}]})");
        awaitTask(t.g.store.parkTable(3, std::nullopt, u"hold-1"_s, t.g.at(0), u"FT-1"_s, u"dine_in"_s,
                                      payload, Json::object(), std::nullopt, u"4"_s));
        const Json withRound = jsonOf(R"({"type": "dine_in", "table_number": "4", "items": [
            {"variant_id": 100, "quantity": 2}, {"variant_id": 200, "quantity": 1}]})");
        // The cashier's round is written while the hold is on the wire, before its answer is read.
        std::optional<decltype(t.g.store.updateParkedTable(QString(), Json(), Json()))> rung;
        t.service.on("POST", "orders").handle([&](const ReceivedRequest &) {
            rung.emplace(t.g.store.updateParkedTable(u"hold-1"_s, withRound, Json{{"items_total", 1820}}));
            return FakeReply::json(200, {{"data", jsonOf(R"({"id": 70, "status": "held", "lines_version": "1",
                "client_uuid": "hold-1", "items": [{"product_variant_id": 100, "quantity": 2}]})")}});
        });
        t.service.on("POST", "orders/70/lines")
            .reply(200, {{"data", {{"id", 70}, {"status", "held"}, {"lines_version", "2"}}}});
        t.run();
        QVERIFY(rung);
        awaitTask(std::move(*rung));
        // The round went up in the same pass, or waits to go: either way it is not lost.
        const QList<ReceivedRequest> rounds = t.service.requestsTo("POST", u"orders/70/lines"_s);
        const std::optional<PendingRound> waiting = awaitTask(t.g.store.pendingRound(70));
        QVERIFY(!rounds.isEmpty() || waiting);
        COMPARE_JSON(rounds.isEmpty() ? jsonOf(waiting->payload.toStdString())["items"]
                                      : rounds.front().json["items"],
                     withRound["items"]);
    }

    // A parked table goes up as its hold, and the service answers with the order as it now is: paid
    // already when the till was stopped after its payment reached the service and before it could
    // note it. The parked copy is gone from then on, so the key its payment goes under can never go
    // again and is let go; only an order still open is remembered as open.
    void aParkedTableGoneUpLetsItsPaymentKeyGo_data() {
        QTest::addColumn<QString>("status");
        QTest::addColumn<bool>("remembered");
        QTest::newRow("still held") << u"held"_s << true;
        QTest::newRow("paid already") << u"completed"_s << false;
    }
    void aParkedTableGoneUpLetsItsPaymentKeyGo() {
        QFETCH(QString, status);
        QFETCH(bool, remembered);
        SyncGround t;
        awaitTask(t.g.store.parkTable(3, std::nullopt, u"hold-1"_s, t.g.at(0), u"FT-1"_s, u"dine_in"_s,
                                      Json{{"type", "dine_in"}, {"table_number", "4"}}, Json::object(),
                                      std::nullopt, u"4"_s));
        UnknownOutcomes outcomes(t.g.store);
        awaitTask(parkedCompletionKey(outcomes, u"hold-1"_s));
        t.service.on("POST", "orders")
            .reply(200, {{"data",
                          {{"id", 70},
                           {"status", status.toStdString()},
                           {"client_uuid", "hold-1"},
                           {"type", "dine_in"},
                           {"table_number", "4"}}}});

        t.run();
        QVERIFY(!awaitTask(t.g.store.localHold(u"hold-1"_s)));
        QCOMPARE(!awaitTask(t.g.store.rememberedHolds(3)).empty(), remembered);
        QCOMPARE(awaitTask(outcomes.find(u"parked_completion:hold-1"_s)), std::nullopt);
    }

    void theSentenceSaysWhatThePassDid_data() {
        QTest::addColumn<SyncReport>("report");
        QTest::addColumn<QString>("sentence");
        QTest::newRow("nothing") << SyncReport{} << u"Nothing to send."_s;
        QTest::newRow("stopped at once")
            << SyncReport{.reason = u"The connection went away."_s} << u"The connection went away."_s;
        QTest::newRow("sent and to check")
            << SyncReport{.sent = 3, .toCheck = 1} << u"3 sent · 1 to check."_s;
        QTest::newRow("sent and refused, then stopped")
            << SyncReport{.sent = 2, .needManager = 1, .reason = u"The connection went away."_s}
            << u"2 sent · 1 need a manager."_s;
        QTest::newRow("all three") << SyncReport{.sent = 1, .toCheck = 2, .needManager = 3}
                                   << u"1 sent · 2 to check · 3 need a manager."_s;
    }
    void theSentenceSaysWhatThePassDid() {
        QFETCH(SyncReport, report);
        QFETCH(QString, sentence);
        QCOMPARE(report.sentence(), sentence);
    }
};

QTEST_MAIN(TestSyncService)
#include "tst_sync_service.moc"
