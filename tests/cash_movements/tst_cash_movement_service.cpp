// Cash movements against the fake service and a real local database: a drawer's list and its
// kept copy, a movement recorded on the service or held on the till, and a change of one.

#include "support/metatypes.h"

#include "features/cash_movements/cash_movement_service.h"
#include "support/await_task.h"
#include "support/fake_service.h"
#include "support/json_of.h"
#include "support/offline_store_ground.h"
#include "support/refused_address.h"

#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// One till's worth of parts for a single test. The members are built in the order they are
// declared, and `api`, `clock` and `cash` take references to those above them, so the order must
// stay as it is.
struct CashTill {
    OfflineStoreGround g;
    FakeService service;
    TavriloApi api{g.secure};
    TrustedClock clock{g.secure, g.clock};
    CashMovementService cash{api, g.store, clock};

    CashTill() {
        // A refused address would send later calls nowhere useful, so the test program stops here
        // instead of failing further on.
        if (!api.setBaseUrl(service.baseUrl())) qFatal("the fake service's address was refused");
    }

    // Nobody answers at the address: the connection is refused.
    void linkDown() { api.setBaseUrl(refusedServiceUrl()); }

    // The drawer goes by two names: "drawer-1" is what held movements are filed under on the till,
    // 41 is what the service lists by. Passing null makes it a drawer the service has not heard
    // of.
    LocalShift drawer(std::optional<std::int64_t> serverId = 41) const {
        LocalShift shift;
        shift.clientUuid = u"drawer-1"_s;
        shift.serverId = serverId;
        shift.branchId = 3;
        shift.terminalId = 7;
        shift.openedAt = g.at(0);
        return shift;
    }

    // Writes straight to the store, past CashMovementService, so a movement already waits before
    // the call under test. `minute` places it on the ground's time line, and the drawer uuid has
    // to match drawer().
    void hold(const QString &uuid, int minute, const QString &direction = u"in"_s, double amount = 25) {
        awaitTask(g.store.holdCashMovement(amount, 3, uuid, direction, std::nullopt, 4, u"Float top-up"_s,
                                           std::nullopt, g.at(minute), u"drawer-1"_s));
    }

    // Puts order, identity and waiting into one list, so a single comparison checks all three: a
    // held "cm-2" reads "cm-2 waiting", a movement without a uuid reads "-".
    QStringList uuidsOf(const QList<CashMove> &moves) const {
        QStringList out;
        for (const CashMove &m : moves)
            out.append(m.clientUuid.value_or(u"-"_s) + (m.isWaiting ? u" waiting"_s : QString()));
        return out;
    }
};

// For cash in only, yet some tests record cash out with it. record() does not weigh the reason's
// direction itself; the service's 422 does that.
const CashMovementReason kFloat{.id = 4, .name = u"Float top-up"_s, .direction = u"in"_s};

// The amount is text on purpose, as "12.50" has to be read as the number 12.5. There is no
// edited_at, so the movement counts as unedited until a test adds one.
Json serviceMove(int id, const char *uuid) {
    return Json{{"id", id},
                {"client_uuid", uuid},
                {"movement_no", "CM-" + std::to_string(id)},
                {"direction", "out"},
                {"amount", "12.50"},
                {"reason", "Change run"},
                {"cash_movement_reason_id", 9},
                {"may_edit", true},
                {"rung_at", "2023-11-14T22:15:20Z"}};
}

} // namespace

// Each test makes its own CashTill, so no held row, kept copy or route passes from one test to the
// next. A slot ending in _data fills the rows for the slot of the same name, which Qt Test then
// runs once for each row.
class TestCashMovementService : public QObject {
    Q_OBJECT

private slots:
    void aMovementOfTheServiceReadsWithItsDefaults() {
        const CashMove full = CashMove::fromJson(serviceMove(5, "u-5"));
        QCOMPARE(full.id, std::optional<std::int64_t>(5));
        QCOMPARE(full.number, u"CM-5"_s);
        QCOMPARE(full.direction, CashDirection::cashOut);
        QCOMPARE(full.amount, 12.5);
        QCOMPARE(full.reasonId, std::optional<std::int64_t>(9));
        QVERIFY(full.mayEdit);
        QVERIFY(!full.edited);
        // 22:15:20Z is 120 seconds after 1,700,000,000, hence the 120'000 at the end of the
        // milliseconds.
        QCOMPARE(full.at->instant(), UtcTime::fromMilliseconds(1'700'000'120'000));

        // Every value here is unusable or missing, and reading must still not fail. An unknown
        // direction falls back to cash in, "yes" is not a true may_edit, and neither the null
        // rung_at nor the unreadable created_at gives a time. An edited_at alone is enough to mark
        // the movement edited.
        const CashMove bare = CashMove::fromJson(Json{{"direction", "sideways"},
                                                      {"may_edit", "yes"},
                                                      {"edited_at", "2023-11-14T22:15:20Z"},
                                                      {"rung_at", nullptr},
                                                      {"created_at", "not a time"}});
        QCOMPARE(bare.direction, CashDirection::cashIn);
        QCOMPARE(bare.number, QString());
        QVERIFY(!bare.id && !bare.at && !bare.mayEdit);
        QVERIFY(bare.edited);
    }

    void aReasonWithoutADirectionServesBoth() {
        // Three entries go in and two come out: the bare text is skipped, while the number 7 is
        // accepted as a name and becomes "7".
        const QList<CashMovementReason> reasons = CashMovementReason::listFrom(Json::array(
            {{{"id", 1}, {"name", "Float"}, {"direction", "in"}}, "not a reason", {{"id", 2}, {"name", 7}}}));
        QCOMPARE(reasons.size(), 2);
        QVERIFY(reasons[0].allows(CashDirection::cashIn));
        QVERIFY(!reasons[0].allows(CashDirection::cashOut));
        QCOMPARE(reasons[1].name, u"7"_s);
        QVERIFY(reasons[1].allows(CashDirection::cashIn) && reasons[1].allows(CashDirection::cashOut));
    }

    void aDrawerTheServiceDoesNotKnowListsOnlyWhatWaits() {
        CashTill t;
        t.hold(u"cm-1"_s, 2);
        // Without a service id there is nothing to ask by, so only the store is read. No request
        // goes out, and no read time is given because no kept copy is shown.
        const CashMoves listed = awaitTask(t.cash.forShift(t.drawer(std::nullopt)));
        QCOMPARE(t.uuidsOf(listed.moves), QStringList{u"cm-1 waiting"_s});
        QVERIFY(!listed.readAt);
        QVERIFY(t.service.requests().isEmpty());
    }

    void theServicesListComesFirstAndAMovementItHasIsListedOnce() {
        CashTill t;
        // "u-5" is both held here and listed by the service. The uuid ties the two together, and
        // the service's one stands, without the waiting mark; "cm-2" is unknown to the service and
        // follows after its list.
        t.hold(u"u-5"_s, 1);
        t.hold(u"cm-2"_s, 2);
        t.service.on("GET", "cash-movements")
            .reply(200, {{"data", Json::array({serviceMove(5, "u-5"), "junk", serviceMove(6, "u-6")})}});
        const CashMoves listed = awaitTask(t.cash.forShift(t.drawer()));
        QCOMPARE(t.uuidsOf(listed.moves), (QStringList{u"u-5"_s, u"u-6"_s, u"cm-2 waiting"_s}));
        QVERIFY(!listed.readAt);
        QCOMPARE(t.service.last().queryValue(u"shift_id"_s), u"41"_s);
        const auto kept = awaitTask(t.g.store.lastRead(u"cash_moves:41"_s));
        QVERIFY(kept);
        // The copy is kept as the service sent it, "junk" included, so it has three entries where
        // the list shows two of them. Entries are dropped when read, not when stored.
        QCOMPARE(kept->payload.size(), std::size_t(3));
    }

    void aFailedListingShowsTheKeptCopyWithItsReadTime_data() {
        QTest::addColumn<bool>("copyKept");
        QTest::newRow("a copy kept") << true;
        QTest::newRow("no copy") << false;
    }
    void aFailedListingShowsTheKeptCopyWithItsReadTime() {
        QFETCH(bool, copyKept);
        CashTill t;
        t.hold(u"cm-2"_s, 2);
        if (copyKept) {
            // The copy is stamped at minute 5 and the clock then moves on to 9, so the read time
            // expected below can only be that of the copy, not that of the failed listing.
            t.g.clock.set(t.g.at(5));
            awaitTask(t.g.store.rememberRead(u"cash_moves:41"_s, Json::array({serviceMove(5, "u-5")})));
            t.g.clock.set(t.g.at(9));
        }
        t.service.on("GET", "cash-movements").reply(500);
        const CashMoves listed = awaitTask(t.cash.forShift(t.drawer()));
        if (copyKept) {
            QCOMPARE(t.uuidsOf(listed.moves), (QStringList{u"u-5"_s, u"cm-2 waiting"_s}));
            QCOMPARE(listed.readAt, std::optional<UtcTime>(t.g.at(5)));
        } else {
            QCOMPARE(t.uuidsOf(listed.moves), QStringList{u"cm-2 waiting"_s});
            // No read time without a copy: what waits on the till is current and needs no age
            // shown.
            QVERIFY(!listed.readAt);
        }
    }

    void aMovementOnTheServiceIsAnsweredAsItSendsIt() {
        CashTill t;
        // The answer differs from what is recorded below, cash out against cash in and 12.50
        // against 0.125, as the service's version is the one to be returned.
        t.service.on("POST", "cash-movements").reply(201, {{"data", serviceMove(8, "from-service")}});
        const CashMove made = awaitTask(t.cash.record(CashDirection::cashIn, u"  for change "_s, true, kFloat,
                                                      u"Ayesha"_s, 0.125, t.drawer()));
        QCOMPARE(made.id, std::optional<std::int64_t>(8));
        QVERIFY(!made.isWaiting);
        // Six keys and no more: the cashier's name passed to record() is not sent.
        const Json &sent = t.service.last().json;
        QCOMPARE(sent.size(), std::size_t(6));
        // The uuid is made afresh for each call, so it is taken from the request itself and only
        // the other values are fixed. The amount shows a half cent going up, 0.125 to 0.13, and
        // the note loses its outer spaces.
        const std::string uuid = sent["client_uuid"].get<std::string>();
        COMPARE_JSON(sent, (Json{{"direction", "in"},
                                 {"amount", 0.13},
                                 {"cash_movement_reason_id", 4},
                                 {"note", "for change"},
                                 {"client_uuid", uuid},
                                 {"shift_client_uuid", "drawer-1"}}));
        // Once the service has the movement, no row may stay behind, or it would wait to be sent
        // again.
        QVERIFY(awaitTask(t.g.store.cashMovementsForShift(u"drawer-1"_s)).empty());
    }

    void aMovementTheServiceCannotTakeNowIsHeldUnderThePostsUuid_data() {
        // Above zero it is the HTTP status answered. 0 stands for a refused connection, and -1 for
        // a till that already knows it is offline and should not try.
        QTest::addColumn<int>("status");
        QTest::addColumn<Json>("answer");
        QTest::newRow("offline") << 0 << Json::object();
        QTest::newRow("server") << 503 << Json::object();
        QTest::newRow("unauthenticated") << 401 << Json{{"message", "Sign in again."}};
        // A success whose data is not a movement proves nothing, so it is held like a failure.
        QTest::newRow("taken without the movement") << 201 << Json{{"data", "ok"}};
        QTest::newRow("not online") << -1 << Json::object();
    }
    void aMovementTheServiceCannotTakeNowIsHeldUnderThePostsUuid() {
        QFETCH(int, status);
        QFETCH(Json, answer);
        CashTill t;
        t.g.clock.set(t.g.at(3));
        if (status == 0)
            t.linkDown();
        else
            t.service.on("POST", "cash-movements").reply(status, answer);
        // Only -1 makes the online flag false; 0 still tries and meets the refused connection. The
        // blank note must end up as no note, not as an empty one.
        const CashMove held = awaitTask(t.cash.record(CashDirection::cashOut, u"   "_s, status >= 0, kFloat,
                                                      std::nullopt, 40.005, t.drawer()));
        QVERIFY(held.isWaiting);
        QVERIFY(!held.id && !held.note && !held.mayEdit);
        QCOMPARE(held.amount, 40.01);
        // With no answer to take a time from, the movement carries the till's clock, set to minute
        // 3 above.
        QCOMPARE(held.at->instant(), t.g.at(3));

        const auto rows = awaitTask(t.g.store.cashMovementsForShift(u"drawer-1"_s));
        QCOMPARE(rows.size(), std::size_t(1));
        // The returned movement and the stored row must share one uuid, as that is what later
        // matches the row with the service's list.
        QCOMPARE(rows[0].clientUuid, *held.clientUuid);
        QCOMPARE(rows[0].direction, u"out"_s);
        QCOMPARE(rows[0].amount, 40.01);
        QCOMPARE(rows[0].reasonName, u"Float top-up"_s);
        QCOMPARE(rows[0].note, std::optional<QString>());
        QCOMPARE(rows[0].rungAt.instant(), t.g.at(3));
        // Where the post reached the service, the row must keep the uuid that was posted. If the
        // service did take it, as in the 201 row, a new uuid would make the same cash look like
        // two movements.
        if (status > 0) {
            const Json &sent = t.service.last().json;
            QCOMPARE(QString::fromStdString(sent["client_uuid"].get<std::string>()), rows[0].clientUuid);
            QVERIFY(!sent.contains("note"));
        } else {
            QVERIFY(t.service.requests().isEmpty());
        }
    }

    void aRefusalReachesTheCallerAndHoldsNothing() {
        CashTill t;
        // A 422 is the service's decision on the movement, unlike the 401 and 503 above, which
        // only put it off. Holding it would queue something already turned down, so the message
        // goes to the caller instead.
        t.service.on("POST", "cash-movements").reply(422, {{"message", "That reason is for cash in only."}});
        const auto failure = apiFailureOf(
            t.cash.record(CashDirection::cashOut, QString(), true, kFloat, std::nullopt, 10, t.drawer()));
        QVERIFY(failure);
        QCOMPARE(failure->message, u"That reason is for cash in only."_s);
        QVERIFY(awaitTask(t.g.store.cashMovementsForShift(u"drawer-1"_s)).empty());
    }

    void aChangeSendsEveryKeyAndTheTokenOnlyWhenGiven_data() {
        QTest::addColumn<std::optional<QString>>("token");
        QTest::addColumn<Json>("expected");
        // The blank note is sent as null, where record() leaves the key out, so a change can clear
        // a note. 12.345 is rounded to 12.35, while the reason for the change keeps its spaces.
        QTest::newRow("no token") << std::optional<QString>()
                                  << Json{{"direction", "out"},
                                          {"amount", 12.35},
                                          {"cash_movement_reason_id", 9},
                                          {"note", nullptr},
                                          {"reason", "  typo "}};
        // The same body with approval_token added; without a token the key is absent, not null.
        QTest::newRow("a token") << std::optional<QString>(u"tok-1"_s)
                                 << Json{{"direction", "out"},           {"amount", 12.35},
                                         {"cash_movement_reason_id", 9}, {"note", nullptr},
                                         {"reason", "  typo "},          {"approval_token", "tok-1"}};
    }
    void aChangeSendsEveryKeyAndTheTokenOnlyWhenGiven() {
        QFETCH(std::optional<QString>, token);
        QFETCH(Json, expected);
        CashTill t;
        t.service.on("PUT", "cash-movements/5").reply(200, {{"data", serviceMove(5, "u-5")}});
        const CashMove changed =
            awaitTask(t.cash.edit(CashMove::fromJson(serviceMove(5, "u-5")), token, CashDirection::cashOut,
                                  u"  "_s, 9, 12.345, u"  typo "_s, 41));
        COMPARE_JSON(t.service.last().json, expected);
        QCOMPARE(changed.id, std::optional<std::int64_t>(5));
    }

    // An answer without the movement, a lost one or one that is not the service's says nothing of
    // what the service did: the drawer's list is read, and only the movement there as the change
    // makes it is the changed movement.
    void aChangeAnsweredWithoutTheMovementIsReadBack_data() {
        QTest::addColumn<FakeReply>("answer");
        QTest::addColumn<FakeReply>("list");
        QTest::addColumn<std::optional<std::int64_t>>("drawer");
        // Empty when the change is shown.
        QTest::addColumn<QString>("failure");
        // The movement as the change below leaves it: 20 instead of 12.50 and an edit time, with
        // direction and reason already those asked for.
        Json after = serviceMove(5, "u-5");
        after["amount"] = 20;
        after["edited_at"] = "2023-11-14T22:30:00Z";
        // Another movement stands first, so the read-back has to find the changed one by its id
        // and not take the first entry.
        const FakeReply shows = FakeReply::json(200, {{"data", Json::array({serviceMove(4, "u-4"), after})}});
        const std::optional<std::int64_t> drawer = 41;
        const QString unknown = CashMovementService::changeUnknownMessage;
        QTest::newRow("no body, the list shows the change")
            << FakeReply::json(204) << shows << drawer << QString();
        QTest::newRow("no movement, the list shows the change")
            << FakeReply::json(200, Json::object()) << shows << drawer << QString();
        QTest::newRow("a portal's page, the list shows the change")
            << FakeReply::raw(200, "<html></html>", "text/html") << shows << drawer << QString();
        QTest::newRow("the answer lost, the list shows the change")
            << FakeReply::dropped() << shows << drawer << QString();
        // The list was read, but it still has 12.50 and no edit time. That is not the change asked
        // for, so the outcome stays unknown.
        QTest::newRow("the answer lost, the list shows it as it was")
            << FakeReply::dropped() << FakeReply::json(200, {{"data", Json::array({serviceMove(5, "u-5")})}})
            << drawer << unknown;
        QTest::newRow("the answer lost, the list lost too")
            << FakeReply::dropped() << FakeReply::dropped() << drawer << unknown;
        QTest::newRow("a portal's page, the list a page too")
            << FakeReply::raw(200, "<html></html>", "text/html")
            << FakeReply::raw(200, "<html></html>", "text/html") << drawer << unknown;
        QTest::newRow("no body, the list shows it as it was")
            << FakeReply::json(204) << FakeReply::json(200, {{"data", Json::array({serviceMove(5, "u-5")})}})
            << drawer << unknown;
        // A list that lacks the movement proves no more than one that could not be read.
        QTest::newRow("no body, the list without it")
            << FakeReply::json(204) << FakeReply::json(200, {{"data", Json::array()}}) << drawer << unknown;
        QTest::newRow("no body, the list not read")
            << FakeReply::json(204) << FakeReply::json(503) << drawer << unknown;
        // The list route would show the change, but with no drawer id there is nothing to ask for,
        // so the same message comes back.
        QTest::newRow("no body, no drawer to list")
            << FakeReply::json(204) << shows << std::optional<std::int64_t>() << unknown;
    }
    void aChangeAnsweredWithoutTheMovementIsReadBack() {
        QFETCH(FakeReply, answer);
        QFETCH(FakeReply, list);
        QFETCH(std::optional<std::int64_t>, drawer);
        QFETCH(QString, failure);
        CashTill t;
        // handle() passes on a ready FakeReply, which also covers dropped connections and raw
        // pages. The lambdas copy the replies, so they do not depend on the fetched variables.
        t.service.on("PUT", "cash-movements/5").handle([answer](const ReceivedRequest &) { return answer; });
        t.service.on("GET", "cash-movements").handle([list](const ReceivedRequest &) { return list; });
        // Not awaited here, because the rows part ways: the task is moved once, either into
        // apiFailureOf() or into awaitTask().
        auto editing = t.cash.edit(CashMove::fromJson(serviceMove(5, "u-5")), std::nullopt,
                                   CashDirection::cashOut, QString(), 9, 20, u"miscounted"_s, drawer);
        if (!failure.isEmpty()) {
            const auto failed = apiFailureOf(std::move(editing));
            QVERIFY(failed);
            QCOMPARE(failed->message, failure);
            return;
        }
        const CashMove move = awaitTask(std::move(editing));
        QCOMPARE(move.id, std::optional<std::int64_t>(5));
        // The movement passed in had 12.5 and no edit, so 20 and the edited mark can only come
        // from the list.
        QCOMPARE(move.amount, 20.0);
        QVERIFY(move.edited);
        QCOMPARE(t.service.requestsTo("GET", u"cash-movements"_s).front().query.queryItemValue(u"shift_id"_s),
                 u"41"_s);
    }

    void aChangeOfAMovementTheServiceLacksSendsNothing() {
        CashTill t;
        // It has a uuid but no service id, so there is no address to send a change to.
        CashMove waiting;
        waiting.clientUuid = u"cm-1"_s;
        waiting.isWaiting = true;
        const auto failure = apiFailureOf(
            t.cash.edit(waiting, std::nullopt, CashDirection::cashIn, QString(), 4, 5, u"typo"_s, 41));
        QVERIFY(failure);
        // The failure is of the offline kind although the fake service is up: the movement is what
        // has not arrived, not the link that is down. The empty request list confirms it was
        // decided on the till.
        QCOMPARE(failure->kind, ApiFailureKind::offline);
        QCOMPARE(failure->message, u"This has not reached the server yet. Change it once it has."_s);
        QVERIFY(t.service.requests().isEmpty());
    }
};

// Supplies main() with an application object and runs the private slots. The moc include after it
// is needed because a class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(TestCashMovementService)
#include "tst_cash_movement_service.moc"
