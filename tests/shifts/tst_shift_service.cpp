// The drawer service against the fake service and a real local database: what goes up for an
// opening and a close and when, how the till's open drawer is matched with the service's, and what
// a close leaves in the row.

#include "features/shifts/shift_service.h"
#include "support/await_task.h"
#include "support/fake_service.h"
#include "support/json_of.h"
#include "support/metatypes.h"
#include "support/offline_store_ground.h"
#include "support/stray_bodies.h"
#include "support/task_watch.h"

#include <QRegularExpression>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

using ServerId = std::optional<std::int64_t>;

namespace {

// The ground's clock start, 1,700,000,000 s after the epoch, as the wire writes it.
const std::string kStartText = "2023-11-14T22:13:20.000Z";

// Written out here rather than taken from `ShiftService`, as `floatNotChangedMessage` is, so a
// change of the wording shows up as a failed test.
const QString floatChangeUnknown =
    u"The service did not answer, so this till cannot tell whether the opening amount changed. Save it "
    u"again: it is set to the same amount, so it cannot change twice."_s;

// One till with its own database, clock and fake service. `api` and `shifts` refer to members
// declared above them, so the order of declaration is also the order in which they must be built.
struct ShiftServiceTill {
    OfflineStoreGround g;
    FakeService service;
    TavriloApi api{g.secure};
    ShiftService shifts{api, g.store, g.clock};

    ShiftServiceTill() {
        if (!api.setBaseUrl(service.baseUrl())) qFatal("the fake service's address was refused");
    }

    // The service answers nothing at all.
    void outage() { service.otherwise().drop(); }
    // A service that keeps one drawer of this till as its current one, `current` at first (null:
    // none): an opening makes the drawer it names current, with id `openedId`, and a close ends it.
    void keepsDrawers(Json current, std::int64_t openedId = 90) {
        // The three handlers share this one value and run long after the function has returned, so
        // each holds a share of it. What an opening writes, the next look at the current drawer
        // reads.
        auto held = std::make_shared<Json>(std::move(current));
        service.on("GET", "shifts/current").handle([held](const ReceivedRequest &) {
            return FakeReply::json(200, {{"shift", *held}});
        });
        // The id is the same for every opening; it is the client uuid, copied from the request,
        // that tells the drawers apart when the till asks which one is current.
        service.on("POST", "shifts/open").handle([held, openedId](const ReceivedRequest &r) {
            *held = Json{{"id", openedId}, {"client_uuid", r.json.value("client_uuid", "")}};
            return FakeReply::json(200, {{"data", *held}});
        });
        // Ends whatever is current without comparing it with the drawer named. A test that needs
        // to know which drawer was closed has to look at the request.
        service.on("POST", "shifts/close").handle([held](const ReceivedRequest &) {
            *held = nullptr;
            return FakeReply::json(200, {{"data", Json::object()}});
        });
    }
    // A fixed answer that does not change with openings and closes, unlike `keepsDrawers`. A later
    // call takes the place of the earlier one, which lets a test change what the service says
    // halfway.
    void serviceDrawer(const Json &shift) {
        service.on("GET", "shifts/current").reply(200, {{"shift", shift}});
    }

    // An open drawer of terminal 7, opened at `minute`, its opening on the service as `serverId`.
    LocalShift seed(const QString &uuid, int minute, ServerId serverId = 41, double openingFloat = 500) {
        auto row = LocalShiftsCompanion::insert(uuid, 3, 7, g.at(minute));
        row.terminalName = u"Front till"_s;
        row.openedBy = u"Ayesha"_s;
        row.openingFloat = openingFloat;
        row.serverId = serverId;
        // An id and a sent opening go together here. Tests that need one without the other, such
        // as an opening that was taken but gave no id, change the row afterwards.
        row.openSynced = serverId.has_value();
        awaitTask(g.store.saveShift(row));
        // Returned as read back and not as built, so a test can compare the whole row with a later
        // reading.
        return stored(uuid);
    }
    // The drawer closed on the till at `minute` with `counted`, its close not sent.
    LocalShift seedClosed(const QString &uuid, int minute, ServerId serverId, std::optional<double> counted) {
        // Reuses `seed`, so an opening without `serverId` is still to be sent as well. The closing
        // time is 30 minutes after the opening, and `closeSynced` is left as it was, which makes
        // the close one that is waiting.
        seed(uuid, minute, serverId);
        awaitTask(g.store.updateShift(
            uuid,
            {.closedAt = StoredDateTime(g.at(minute + 30)), .countedCash = counted, .status = u"closed"_s}));
        return stored(uuid);
    }
    // Gives a value and not an optional, so a missing row ends the run. The checks of Qt Test
    // return without a value and cannot be used in a function that has to return one.
    LocalShift stored(const QString &uuid) {
        const auto row = awaitTask(g.store.shiftFor(uuid));
        if (!row) qFatal("the drawer row is missing");
        return *row;
    }
    // Method and path of each request in the order of arrival, so one comparison covers what was
    // sent, what was not and in which order.
    QStringList sentPaths() const {
        QStringList out;
        for (const auto &r : service.requests())
            out.append(QString::fromLatin1(r.method) + u' ' + r.path);
        return out;
    }
};

// Turns a task for a drawer into one for an optional drawer, so that `open` and `reconcile` can
// stand in the two branches of one conditional. The task is taken by value and so lives in this
// coroutine until it is awaited.
QCoro::Task<std::optional<LocalShift>> someDrawer(QCoro::Task<LocalShift> task) {
    co_return co_await std::move(task);
}

// Accepts lower-case uuids of version 4 whose fourth group starts with `a`. That is narrower than
// the general form, so a uuid made elsewhere may well fail it; it tells a uuid made by the till
// from a text it was given.
bool isClientUuid(const QString &text) {
    static const QRegularExpression form(
        u"^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-a[0-9a-f]{3}-[0-9a-f]{12}$"_s);
    return form.match(text).hasMatch();
}

} // namespace

// Most checks come in pairs: what was sent, from the fake service's log, and what the local row
// holds afterwards. The two must agree, since the flags `openSynced` and `closeSynced` decide what
// is sent again.
class TestShiftService : public QObject {
    Q_OBJECT
private slots:
    void openingGoesUpWithFloatTimeAndUuid() {
        ShiftServiceTill till;
        // `open` first asks what the service has open. With none there it makes a drawer of its
        // own; otherwise it would take over the one found.
        till.serviceDrawer(nullptr);
        till.service.on("POST", "shifts/open").reply(201, {{"data", {{"id", 41}}}});
        // The float is rounded once, 1234.567 to 1234.57, and the same value goes to the service
        // and into the row, so the two sides do not differ by a fraction.
        const LocalShift drawer = awaitTask(till.shifts.open(3, u"Ayesha"_s, 7, u"Front till"_s, 1234.567));

        QVERIFY(isClientUuid(drawer.clientUuid));
        QCOMPARE(till.sentPaths(), (QStringList{u"GET shifts/current"_s, u"POST shifts/open"_s}));
        COMPARE_JSON(till.service.last().json, (Json{{"opening_float", 1234.57},
                                                     {"opened_at", kStartText},
                                                     {"client_uuid", drawer.clientUuid.toStdString()}}));
        QCOMPARE(drawer.serverId, ServerId(41));
        QVERIFY(drawer.openSynced);
        QVERIFY(!drawer.closeSynced);
        QCOMPARE(drawer.status, u"open"_s);
        QCOMPARE(drawer.openingFloat, 1234.57);
        QCOMPARE(drawer.openedBy, std::optional(u"Ayesha"_s));
        QCOMPARE(drawer.terminalName, u"Front till"_s);
        QCOMPARE(drawer.branchId, std::int64_t(3));
        QCOMPARE(drawer.terminalId, std::int64_t(7));
        QCOMPARE(drawer.openedAt, StoredDateTime(till.g.start));
        QCOMPARE(awaitTask(till.shifts.current(7)), std::optional(drawer));
        // The open drawer is looked up by terminal: another till of the branch does not see it.
        QCOMPARE(awaitTask(till.shifts.current(8)), std::nullopt);
    }

    // A drawer already open on the till wins over what is typed. The 999 and the new name are
    // dropped, the stored 500 stays, and the service is not even asked.
    void openKeepsTheDrawerTheTillHasWhateverFloatIsTyped() {
        ShiftServiceTill till;
        const LocalShift kept = till.seed(u"kept"_s, 0);
        QCOMPARE(awaitTask(till.shifts.open(3, u"Bilal"_s, 7, u"Front till"_s, 999)), kept);
        QVERIFY(till.service.requests().isEmpty());
    }

    void openingTakenDuringAnOutageGoesUpUnchangedLater() {
        ShiftServiceTill till;
        till.outage();
        // No answer does not stop the opening. The drawer is usable at once, with `openSynced`
        // false and no server id as the sign that its opening is still to go.
        const LocalShift drawer = awaitTask(till.shifts.open(3, std::nullopt, 7, u"Front till"_s, 250));
        QVERIFY(!drawer.openSynced);
        QCOMPARE(drawer.serverId, std::nullopt);
        QCOMPARE(drawer.status, u"open"_s);

        // Two hours pass so that a body built from the clock would differ. The opening time must
        // be the stored one, or the service would date the drawer by the end of the outage.
        till.g.clock.advance(2h);
        till.service.on("POST", "shifts/open").reply(200, {{"data", {{"id", 52}}}});
        QVERIFY(awaitTask(till.shifts.pushOpen(drawer.clientUuid)));
        COMPARE_JSON(till.service.last().json, (Json{{"opening_float", 250.0},
                                                     {"opened_at", kStartText},
                                                     {"client_uuid", drawer.clientUuid.toStdString()}}));
        QCOMPARE(till.stored(drawer.clientUuid).serverId, ServerId(52));
        QVERIFY(till.stored(drawer.clientUuid).openSynced);

        // Already on the service: nothing more goes.
        till.service.clearLog();
        QVERIFY(awaitTask(till.shifts.pushOpen(drawer.clientUuid)));
        // True means that nothing is left to send, not that something was sent. An unknown uuid
        // counts as that, just as an opening already taken does.
        QVERIFY(awaitTask(till.shifts.pushOpen(u"no-such-drawer"_s)));
        QVERIFY(till.service.requests().isEmpty());
    }

    // A JSON number counts as an id when it is whole and fits 64 bits: 41.0 gives 41, while 41.9
    // is not cut down to 41 and 1e80 is not forced into range. Text is not read as a number here.
    void openingAnswerGivesTheServerId_data() {
        QTest::addColumn<Json>("answer");
        QTest::addColumn<ServerId>("serverId");
        QTest::newRow("id") << Json{{"data", {{"id", 41}}}} << ServerId(41);
        QTest::newRow("whole decimal") << Json{{"data", {{"id", 41.0}}}} << ServerId(41);
        QTest::newRow("fraction: no id") << Json{{"data", {{"id", 41.9}}}} << ServerId();
        QTest::newRow("beyond the range: no id") << Json{{"data", {{"id", 1e80}}}} << ServerId();
        QTest::newRow("no id") << Json{{"data", Json::object()}} << ServerId();
        QTest::newRow("no data") << Json::object() << ServerId();
        QTest::newRow("id as text") << Json{{"data", {{"id", "41"}}}} << ServerId();
    }
    void openingAnswerGivesTheServerId() {
        QFETCH(Json, answer);
        QFETCH(ServerId, serverId);
        ShiftServiceTill till;
        till.seed(u"d"_s, 0, std::nullopt);
        till.service.on("POST", "shifts/open").reply(200, answer);
        QVERIFY(awaitTask(till.shifts.pushOpen(u"d"_s)));
        QCOMPARE(till.stored(u"d"_s).serverId, serverId);
        // A 200 with an object means the opening was taken even when no id can be read. Were it
        // left as unsent, the same opening would go up again and again.
        QVERIFY(till.stored(u"d"_s).openSynced);
    }

    void refusedOpeningLeavesTheRowAsItWas_data() {
        QTest::addColumn<int>("status");
        QTest::newRow("refused") << 422;
        QTest::newRow("server") << 500;
        QTest::newRow("not allowed") << 403;
        QTest::newRow("no connection") << 0;
    }
    // The whole row is compared, so a failed sending may not leave a trace such as a half-set
    // flag. The opening then stays in line for the next try.
    void refusedOpeningLeavesTheRowAsItWas() {
        QFETCH(int, status);
        ShiftServiceTill till;
        const LocalShift before = till.seed(u"d"_s, 0, std::nullopt);
        if (status == 0)
            till.outage();
        else
            till.service.on("POST", "shifts/open").reply(status, {{"message", "No."}});
        QVERIFY(!awaitTask(till.shifts.pushOpen(u"d"_s)));
        QCOMPARE(till.stored(u"d"_s), before);
    }

    // The till's drawer has been on the service, which now has none open, so it was ended
    // elsewhere. The till ends its own too, at the time it learns of it.
    void serviceWithoutADrawerEndsTheTillsDrawer() {
        ShiftServiceTill till;
        till.seed(u"old"_s, 0, 41);
        till.serviceDrawer(nullptr);
        till.g.clock.advance(1h);
        QCOMPARE(awaitTask(till.shifts.reconcile(3, 7, u"Front till"_s)), std::nullopt);

        const LocalShift abandoned = till.stored(u"old"_s);
        QCOMPARE(abandoned.status, u"closed"_s);
        QCOMPARE(abandoned.closedAt, std::optional(StoredDateTime(till.g.start + 1h)));
        // Marked as sent though no close went up. There is no count to send, and this flag is what
        // keeps later passes from trying; the empty `countedCash` tells such a drawer from one
        // closed by hand.
        QVERIFY(abandoned.closeSynced);
        QVERIFY(abandoned.openSynced);
        QCOMPARE(abandoned.countedCash, std::nullopt);
        QCOMPARE(till.sentPaths(), QStringList{u"GET shifts/current"_s});

        // Its close is never sent, and it counts as nothing left to send.
        till.service.clearLog();
        QVERIFY(awaitTask(till.shifts.pushClose(u"old"_s)));
        QVERIFY(till.service.requests().isEmpty());

        // A new drawer follows.
        till.service.on("POST", "shifts/open").reply(200, {{"data", {{"id", 42}}}});
        // Nothing is open on either side now, so `open` makes a new drawer under a new uuid
        // instead of reviving the old row.
        const LocalShift next = awaitTask(till.shifts.open(3, u"Bilal"_s, 7, u"Front till"_s, 100));
        QVERIFY(next.clientUuid != u"old"_s);
        QCOMPARE(next.serverId, ServerId(42));
        QCOMPARE(awaitTask(till.shifts.current(7)), std::optional(next));
    }

    // The service cannot know a drawer whose opening it has not received. That it has none, or has
    // another, is therefore no reason to end the one on the till.
    void drawerWhoseOpeningNeverWentUpStaysOpen_data() {
        QTest::addColumn<Json>("serviceShift");
        QTest::newRow("service has none") << Json(nullptr);
        QTest::newRow("service has another") << Json{{"id", 77}, {"opening_float", 10}};
    }
    void drawerWhoseOpeningNeverWentUpStaysOpen() {
        QFETCH(Json, serviceShift);
        ShiftServiceTill till;
        const LocalShift local = till.seed(u"local"_s, 0, std::nullopt);
        till.serviceDrawer(serviceShift);
        till.service.on("POST", "shifts/open").reply(422, {{"message", "Not now."}});
        QCOMPARE(awaitTask(till.shifts.reconcile(3, 7, u"Front till"_s)), std::optional(local));
        QCOMPARE(till.stored(u"local"_s), local);
        // `reconcile` tries the opening itself, once. The refusal leaves the row alone, and in the
        // second case drawer 77 is not taken over in its place.
        QCOMPARE(till.service.count("POST", "shifts/open"), 1);

        // It goes up at the next chance and is matched from then on.
        till.service.on("POST", "shifts/open").reply(200, {{"data", {{"id", 60}}}});
        // Both answers have to fit together: the opening gives id 60, and the look at the current
        // drawer shows the same id, so the two are taken as one drawer.
        till.serviceDrawer(Json{{"id", 60}});
        const auto matched = awaitTask(till.shifts.reconcile(3, 7, u"Front till"_s));
        QVERIFY(matched);
        QCOMPARE(matched->clientUuid, u"local"_s);
        QCOMPARE(matched->serverId, ServerId(60));
        QCOMPARE(matched->status, u"open"_s);
    }

    // A drawer closed or opened on the till while the service is asked is not overruled by its
    // answer about the drawer the till had before.
    void drawerChangedWhileTheServiceIsAskedIsLeftAlone_data() {
        QTest::addColumn<bool>("closedMeanwhile"); // else a drawer is opened meanwhile
        QTest::newRow("closed meanwhile") << true;
        QTest::newRow("opened meanwhile") << false;
    }
    void drawerChangedWhileTheServiceIsAskedIsLeftAlone() {
        QFETCH(bool, closedMeanwhile);
        ShiftServiceTill till;
        if (closedMeanwhile) till.seed(u"old"_s, 0, 41);
        // The answer names drawer 99 and is held back for 300 ms, long enough for the test to
        // change the till's drawer while the question is under way.
        till.service.on("GET", "shifts/current")
            .reply(200, {{"shift", {{"id", 99}, {"opening_float", 300}, {"opened_at", kStartText}}}})
            .delay(300ms);
        // Started without being awaited; an `awaitTask` here would only return after the answer
        // had been dealt with. The wait below makes sure the request has been made before the
        // drawer is changed.
        TaskWatch<std::optional<LocalShift>> reconciling(till.shifts.reconcile(3, 7, u"Front till"_s));
        QTRY_VERIFY(!till.service.requests().isEmpty());

        if (closedMeanwhile) {
            awaitTask(till.g.store.updateShift(
                u"old"_s,
                {.closedAt = StoredDateTime(till.g.at(5)), .countedCash = 500.0, .status = u"closed"_s}));
        } else {
            // The till had no drawer when it asked. Taking over 99 now would leave two open
            // drawers on one terminal.
            till.seed(u"new"_s, 5, 42);
        }
        QTRY_VERIFY(reconciling.isDone());
        QVERIFY(!reconciling.failure());

        if (closedMeanwhile) {
            // Drawer 99 is not taken over either: the answer belongs to a state that has passed,
            // and the next look will settle it. Had the old drawer been marked as abandoned, its
            // count of 500 would never go up.
            QCOMPARE(reconciling.value(), std::nullopt);
            // Its close is still to be sent.
            QVERIFY(!till.stored(u"old"_s).closeSynced);
            QCOMPARE(awaitTask(till.shifts.current(7)), std::nullopt);
        } else {
            QCOMPARE(reconciling.value(), std::optional(till.stored(u"new"_s)));
            QCOMPARE(awaitTask(till.shifts.current(7)), std::optional(till.stored(u"new"_s)));
        }
    }

    void anotherDrawerOnTheServiceIsTakenOver() {
        ShiftServiceTill till;
        till.seed(u"old"_s, 0, 41);
        // The values come in forms that have to be converted: the float as text, 300.456 to
        // 300.46, and a time with an offset, 19:07:09 at +05:00 being 14:07:09 in UTC.
        till.serviceDrawer(Json{{"id", 77},
                                {"opening_float", "300.456"},
                                {"opened_at", "2024-03-05T19:07:09+05:00"},
                                {"opened_by", "Zara"}});
        // Branch and till name are those of the call, 4 and "Side till", while the name of the
        // opener, the float and the time come from the service.
        const auto adopted = awaitTask(till.shifts.reconcile(4, 7, u"Side till"_s));
        QVERIFY(adopted);
        QVERIFY(isClientUuid(adopted->clientUuid));
        QCOMPARE(adopted->serverId, ServerId(77));
        QCOMPARE(adopted->openingFloat, 300.46);
        QCOMPARE(adopted->openedAt, StoredDateTime(*parseIsoToUtc(u"2024-03-05T14:07:09Z")));
        QCOMPARE(adopted->openedBy, std::optional(u"Zara"_s));
        QCOMPARE(adopted->branchId, std::int64_t(4));
        QCOMPARE(adopted->terminalName, u"Side till"_s);
        QVERIFY(adopted->openSynced);
        QVERIFY(!adopted->closeSynced);
        QCOMPARE(adopted->status, u"open"_s);
        QCOMPARE(till.stored(u"old"_s).status, u"closed"_s);
        // The old drawer is ended as one without a count, so its close is not waiting to be sent.
        QVERIFY(till.stored(u"old"_s).closeSynced);
        QCOMPARE(awaitTask(till.shifts.current(7)), adopted);
        // Taking over is a local matter: no close is sent for the old drawer and no opening for
        // the new one, which the service has already.
        QCOMPARE(till.sentPaths(), QStringList{u"GET shifts/current"_s});
    }

    // A till reset or paired again finds its drawer open on the service: its sales must name the
    // drawer by the uuid the service knows it by, or every one of them is refused there.
    void takenOverDrawerKeepsTheServicesUuid_data() {
        QTest::addColumn<Json>("givenUuid");
        QTest::addColumn<QString>("keptUuid"); // empty: one the till makes
        QTest::newRow("given") << Json("7d3f0c1e-opened-elsewhere") << u"7d3f0c1e-opened-elsewhere"_s;
        QTest::newRow("missing") << Json() << QString();
        QTest::newRow("empty") << Json("") << QString();
        QTest::newRow("a number") << Json(12) << QString();
    }
    void takenOverDrawerKeepsTheServicesUuid() {
        QFETCH(Json, givenUuid);
        QFETCH(QString, keptUuid);
        ShiftServiceTill till;
        Json shift{{"id", 77}, {"opening_float", 300}, {"opened_at", kStartText}};
        // Null in the table stands for a key that is left out altogether, not for a key with null
        // in it.
        if (!givenUuid.is_null()) shift["client_uuid"] = givenUuid;
        till.serviceDrawer(shift);
        const auto adopted = awaitTask(till.shifts.reconcile(3, 7, u"Front till"_s));
        QVERIFY(adopted);
        if (keptUuid.isEmpty())
            QVERIFY(isClientUuid(adopted->clientUuid));
        else
            QCOMPARE(adopted->clientUuid, keptUuid);
        QCOMPARE(adopted->serverId, ServerId(77));
        QVERIFY(adopted->openSynced);
        QCOMPARE(awaitTask(till.shifts.current(7)), adopted);

        // Matched from then on, and nothing of it goes up again.
        QCOMPARE(awaitTask(till.shifts.reconcile(3, 7, u"Front till"_s)), adopted);
        QVERIFY(awaitTask(till.shifts.pushOpen(adopted->clientUuid)));
        QCOMPARE(till.service.count("POST", "shifts/open"), 0);
        QCOMPARE(awaitTask(till.g.store.holdingForReset()).openDrawers, 1);
    }

    // The service may name by its client uuid a drawer the till holds a row of already.
    void serviceDrawerTheTillHasARowOf_data() {
        QTest::addColumn<QString>("state");
        QTest::addColumn<bool>("openAfter");
        // Its opening went up but the answer gave no id.
        QTest::newRow("open, no server id") << u"open"_s << true;
        // Ended when the service seemed to have none: open there after all.
        QTest::newRow("abandoned") << u"abandoned"_s << true;
        // Counted here; the close was refused just now and goes up later.
        QTest::newRow("counted and closed") << u"counted"_s << false;
    }
    void serviceDrawerTheTillHasARowOf() {
        QFETCH(QString, state);
        QFETCH(bool, openAfter);
        ShiftServiceTill till;
        if (state == u"open") {
            till.seed(u"mine"_s, 0, std::nullopt, 300);
            // Sent but without an id: the uuid is the one thing that can link this row to the
            // service's drawer 77.
            awaitTask(till.g.store.updateShift(u"mine"_s, {.openSynced = true}));
        } else if (state == u"abandoned") {
            till.seed(u"mine"_s, 0, 77, 300);
            // The shape that `reconcile` itself leaves behind for an abandoned drawer: closed,
            // marked as sent and without a count. That missing count is what separates it from the
            // next case.
            awaitTask(till.g.store.updateShift(
                u"mine"_s,
                {.closedAt = StoredDateTime(till.g.at(5)), .status = u"closed"_s, .closeSynced = true}));
        } else {
            till.seedClosed(u"mine"_s, 0, 77, 1000);
            // The refusal keeps the close from going up, so the row still has its count waiting
            // while the service shows the drawer as open.
            till.service.on("POST", "shifts/close").reply(422, {{"message", "Not now."}});
        }
        till.serviceDrawer(Json{{"id", 77}, {"client_uuid", "mine"}, {"opening_float", 300}});

        const auto current = awaitTask(till.shifts.reconcile(3, 7, u"Front till"_s));
        const LocalShift row = till.stored(u"mine"_s);
        // For the counted drawer the answer is none, although the service has it open. Opening it
        // again would undo a count that somebody has made.
        QCOMPARE(current, openAfter ? std::optional(row) : std::nullopt);
        QCOMPARE(awaitTask(till.shifts.current(7)), current);
        QCOMPARE(row.serverId, ServerId(77));
        if (openAfter) {
            QCOMPARE(row.status, u"open"_s);
            QCOMPARE(row.openingFloat, 300.0);
            // Opening it again takes back everything the ending had set: the status, the closing
            // time and the flag for the close. A flag left at true would later keep the real close
            // from being sent.
            QCOMPARE(row.closedAt, std::nullopt);
            QVERIFY(row.openSynced);
            QVERIFY(!row.closeSynced);
        } else {
            QCOMPARE(row.status, u"closed"_s);
            QCOMPARE(row.countedCash, std::optional(1000.0));
            QVERIFY(!row.closeSynced);
        }
        QCOMPARE(awaitTask(till.g.store.holdingForReset()).openDrawers, openAfter ? 1 : 0);
        QCOMPARE(till.service.count("POST", "shifts/open"), 0);
    }

    void takenOverDrawerWithoutAReadableOpeningTimeOpensNow_data() {
        QTest::addColumn<Json>("serviceShift");
        QTest::newRow("missing") << Json{{"id", 77}};
        QTest::newRow("not a time") << Json{{"id", 77}, {"opened_at", "yesterday"}, {"opened_by", nullptr}};
        // The number equals the clock's start in seconds since the epoch, yet it is not read as a
        // time: the drawer opens at minute 5 all the same.
        QTest::newRow("a number") << Json{{"id", 77}, {"opened_at", 1700000000}};
    }
    void takenOverDrawerWithoutAReadableOpeningTimeOpensNow() {
        QFETCH(Json, serviceShift);
        ShiftServiceTill till;
        // Moves the clock off its start, so that the present time, minute 5, can be told from the
        // time given in the last row.
        till.g.clock.advance(5min);
        till.serviceDrawer(serviceShift);
        const auto adopted = awaitTask(till.shifts.reconcile(3, 7, u"Front till"_s));
        QVERIFY(adopted);
        QCOMPARE(adopted->openedAt, StoredDateTime(till.g.at(5)));
        QCOMPARE(adopted->openedBy, std::nullopt);
        // A drawer taken over without a float starts at zero, since the till has no earlier amount
        // of its own to keep.
        QCOMPARE(adopted->openingFloat, 0.0);
    }

    // A float that is there but cannot be used sets 0, whether it is text without a number or far
    // too large; a missing float leaves the till's 500. Usable ones are rounded to two places:
    // 612.345001 gives 612.35, and 500.001 gives the 500 it was.
    void sameDrawerTakesTheServicesFloat_data() {
        QTest::addColumn<Json>("serviceShift");
        QTest::addColumn<double>("openingFloat");
        QTest::newRow("other float") << Json{{"id", 41}, {"opening_float", 612.345001}} << 612.35;
        QTest::newRow("float as text") << Json{{"id", 41}, {"opening_float", " 75.5 "}} << 75.5;
        QTest::newRow("unreadable float") << Json{{"id", 41}, {"opening_float", "lots"}} << 0.0;
        QTest::newRow("float no till holds") << Json{{"id", 41}, {"opening_float", 1e307}} << 0.0;
        QTest::newRow("float as text no till holds") << Json{{"id", 41}, {"opening_float", "-1e13"}} << 0.0;
        QTest::newRow("same float") << Json{{"id", 41}, {"opening_float", 500.001}} << 500.0;
        QTest::newRow("no float") << Json{{"id", 41}} << 500.0;
    }
    void sameDrawerTakesTheServicesFloat() {
        QFETCH(Json, serviceShift);
        QFETCH(double, openingFloat);
        ShiftServiceTill till;
        LocalShift local = till.seed(u"same"_s, 0, 41, 500);
        till.serviceDrawer(serviceShift);
        const auto matched = awaitTask(till.shifts.reconcile(3, 7, u"Front till"_s));
        // The float is the one field allowed to change. Comparing the whole row shows that the
        // match leaves times, names and flags as they were.
        local.openingFloat = openingFloat;
        QCOMPARE(matched, std::optional(local));
        QCOMPARE(till.stored(u"same"_s), local);
    }

    // A failure to answer is not the same as the answer that no drawer is open. The first leaves
    // the till's drawer in use; the second would end it.
    void unreachableServiceLeavesTheTillsDrawer() {
        ShiftServiceTill till;
        const LocalShift local = till.seed(u"d"_s, 0, 41);
        till.service.on("GET", "shifts/current").reply(503);
        QCOMPARE(awaitTask(till.shifts.reconcile(3, 7, u"Front till"_s)), std::optional(local));
        till.outage();
        QCOMPARE(awaitTask(till.shifts.reconcile(3, 7, u"Front till"_s)), std::optional(local));
        QCOMPARE(till.stored(u"d"_s), local);
    }

    // A drawer given as text is an answer that makes no sense, so it is raised as an error and not
    // treated as an outage. The row must be untouched by then.
    void currentDrawerOfAnotherShapeIsAnError() {
        ShiftServiceTill till;
        const LocalShift local = till.seed(u"d"_s, 0, 41);
        till.serviceDrawer("41");
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, awaitTask(till.shifts.reconcile(3, 7, u"Front till"_s)));
        QCOMPARE(till.stored(u"d"_s), local);
    }

    // A page or a value that is not the service's JSON object does not count as its answer: no
    // opening or close is marked sent, and the till's drawer is not ended.
    void answerThatIsNotAnObjectIsNoAnswer_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("contentType");
        // Every stray body is tried on each of the three paths, since each path has its own way of
        // marking things as done.
        for (const char *path : {"shifts/open", "shifts/close", "shifts/current"})
            for (const StrayBody &stray : strayBodies)
                QTest::addRow("%s, %s", path, stray.name)
                    << QString::fromLatin1(path) << stray.body << stray.contentType;
    }
    void answerThatIsNotAnObjectIsNoAnswer() {
        QFETCH(QString, path);
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, contentType);
        ShiftServiceTill till;
        till.service.on(path == u"shifts/current" ? "GET" : "POST", path).replyRaw(200, body, contentType);
        if (path == u"shifts/open") {
            const LocalShift before = till.seed(u"d"_s, 0, std::nullopt);
            QVERIFY(!awaitTask(till.shifts.pushOpen(u"d"_s)));
            QCOMPARE(till.stored(u"d"_s), before);
        } else if (path == u"shifts/close") {
            const LocalShift before = till.seedClosed(u"d"_s, 0, 41, 4950);
            // `pushClose` first asks whether the service still has the drawer open. Without this
            // answer it would stop there, and the stray body for the close would not be reached.
            till.serviceDrawer(Json{{"id", 41}});
            QVERIFY(!awaitTask(till.shifts.pushClose(u"d"_s)));
            QCOMPARE(till.stored(u"d"_s), before);
        } else {
            const LocalShift before = till.seed(u"d"_s, 0, 41);
            QCOMPARE(awaitTask(till.shifts.reconcile(3, 7, u"Front till"_s)), std::optional(before));
            QCOMPARE(till.stored(u"d"_s), before);
        }
        // One request to the path and no second try within the call: the next attempt is left to a
        // later pass.
        QCOMPARE(till.service.count(path == u"shifts/current" ? "GET" : "POST", path), 1);
    }

    // Two callers that match the till with the service at the same time (the open-drawer form's
    // look-up and "Start selling", or start-up and the form) share one look at the service and
    // take its drawer over once.
    void overlappingReconcilesShareOneLook_data() {
        QTest::addColumn<bool>("secondOpens"); // else the second caller reconciles too
        QTest::newRow("reconcile and reconcile") << false;
        QTest::newRow("reconcile and open") << true;
    }
    void overlappingReconcilesShareOneLook() {
        QFETCH(bool, secondOpens);
        ShiftServiceTill till;
        // The answer waits until the gate is opened, so the test decides when the first look ends
        // instead of relying on a delay.
        auto gate = std::make_shared<FakeGate>();
        till.service.on("GET", "shifts/current")
            .reply(200, {{"shift", {{"id", 77}, {"opening_float", 300}}}})
            .waitFor(gate);

        // The open looks for a drawer on the till before it reconciles; the database answers in
        // order, so it joins before the first reconcile has even asked the service.
        TaskWatch<std::optional<LocalShift>> first(till.shifts.reconcile(3, 7, u"Front till"_s));
        TaskWatch<std::optional<LocalShift>> second(
            secondOpens ? someDrawer(till.shifts.open(3, u"Bilal"_s, 7, u"Front till"_s, 999))
                        : till.shifts.reconcile(3, 7, u"Front till"_s));
        // Checked while the gate is shut. A second look would then be in flight at the same time
        // and the count would reach 2.
        QTRY_COMPARE_WITH_TIMEOUT(till.service.count("GET", "shifts/current"), 1, kPatience);
        gate->open();
        QTRY_VERIFY_WITH_TIMEOUT(first.isDone() && second.isDone(), kPatience);

        QVERIFY(first.succeeded());
        QVERIFY(second.succeeded());
        QVERIFY(first.value());
        QCOMPARE(first.value()->serverId, ServerId(77));
        QCOMPARE(second.value(), first.value());
        QCOMPARE(till.service.count("GET", "shifts/current"), 1);
        QCOMPARE(till.service.count("POST", "shifts/open"), 0);
        QCOMPARE(awaitTask(till.g.store.holdingForReset()).openDrawers, 1);
        QCOMPARE(awaitTask(till.shifts.current(7)), first.value());

        // Once settled, the next reconcile asks the service again.
        QCOMPARE(awaitTask(till.shifts.reconcile(3, 7, u"Front till"_s)), first.value());
        // The look is shared only while it is under way. Had its result been kept, the till would
        // go on with an old answer and miss a drawer closed elsewhere.
        QCOMPARE(till.service.count("GET", "shifts/current"), 2);
    }

    // Two drawer services on one database (a generation being replaced) that both find the service's
    // drawer new to the till leave one row for it.
    void twoHandsTakingOverOneDrawerLeaveOneRow() {
        ShiftServiceTill till;
        // A second service object on the same API, store and clock. A look under way is shared
        // within one object and not between two, so this one asks for itself.
        ShiftService other{till.api, till.g.store, till.g.clock};
        auto gate = std::make_shared<FakeGate>();
        till.service.on("GET", "shifts/current")
            .reply(200, {{"shift", {{"id", 77}, {"opening_float", 300}}}})
            .waitFor(gate);

        TaskWatch<std::optional<LocalShift>> first(till.shifts.reconcile(3, 7, u"Front till"_s));
        TaskWatch<std::optional<LocalShift>> second(other.reconcile(3, 7, u"Front till"_s));
        // Both requests must have arrived before the gate opens. Only then have both found no
        // drawer on the till, which is the state in which two rows could be made.
        QTRY_COMPARE_WITH_TIMEOUT(till.service.count("GET", "shifts/current"), 2, kPatience);
        gate->open();
        QTRY_VERIFY_WITH_TIMEOUT(first.isDone() && second.isDone(), kPatience);

        QVERIFY(first.succeeded() && first.value());
        QVERIFY(second.succeeded());
        // The one that comes second has to return the row the first has stored, uuid included, and
        // not the one it was about to make.
        QCOMPARE(second.value(), first.value());
        QCOMPARE(awaitTask(till.g.store.holdingForReset()).openDrawers, 1);
    }

    void pushAllSendsEachDrawerOpeningFirstOldestFirst() {
        ShiftServiceTill till;
        // Stored in another order than they were opened, b before a, so that the order of sending
        // must come from the opening time and not from the order of the rows.
        till.seedClosed(u"b-closed-unopened"_s, 10, std::nullopt, 100);
        till.seedClosed(u"a-closed"_s, 0, 41, 50);
        till.seed(u"c-open-unopened"_s, 20, std::nullopt);
        // Abandoned before its opening went up: the opening still goes, the close never.
        till.seed(u"d-abandoned"_s, 30, std::nullopt);
        // Without a count and marked as sent, so there is no close to send; the opening is a
        // separate matter and still has to reach the service.
        awaitTask(till.g.store.updateShift(u"d-abandoned"_s, {.status = u"closed"_s, .closeSynced = true}));
        till.seed(u"e-done"_s, 40, 44);
        // The service starts with the oldest drawer open, because a close goes only to the drawer
        // that is current there. From then on the openings and closes that arrive move it along.
        till.keepsDrawers(Json{{"id", 41}, {"client_uuid", "a-closed"}});

        QCOMPARE(awaitTask(till.shifts.pushAll(7)), 6);
        QStringList sent;
        for (const auto &r : till.service.requests())
            if (r.method == "POST")
                sent.append(r.path + u' ' + QString::fromStdString(r.json["client_uuid"].get<std::string>()));
        QCOMPARE(sent, (QStringList{u"shifts/close a-closed"_s, u"shifts/open b-closed-unopened"_s,
                                    u"shifts/close b-closed-unopened"_s, u"shifts/open c-open-unopened"_s,
                                    u"shifts/open d-abandoned"_s}));
        // Left: the closes of the two drawers still open.
        QCOMPARE(awaitTask(till.g.store.shiftsToSync(7)).size(), std::size_t(2));
        // The pass is limited to one terminal: another till's number finds nothing to send.
        QCOMPARE(awaitTask(till.shifts.pushAll(8)), 0);
    }

    // The service opens one drawer of a till at a time: b opened there ahead of a would keep a
    // from ever opening or closing. So what does not go stops the rest, and the count is of what
    // went before it.
    void pushAllStopsAtWhatDidNotGo() {
        ShiftServiceTill till;
        till.seedClosed(u"a"_s, 0, 40, 100);
        till.seedClosed(u"b"_s, 10, std::nullopt, 100);
        till.seed(u"c"_s, 20, std::nullopt);
        // Drawer a is current, so its close can go. That one success is what the count of 1 stands
        // for.
        till.keepsDrawers(Json{{"id", 40}, {"client_uuid", "a"}});
        // Takes the place of the opening handler set by `keepsDrawers`. Drawer c would be accepted
        // if it were sent, so its absence shows that the pass stopped at b and not that c failed
        // too.
        till.service.on("POST", "shifts/open").handle([](const ReceivedRequest &r) {
            return r.json.value("client_uuid", "") == "b" ? FakeReply::json(422, {{"message", "No."}})
                                                          : FakeReply::json(200, {{"data", {{"id", 5}}}});
        });
        QCOMPARE(awaitTask(till.shifts.pushAll(7)), 1);
        QCOMPARE(till.sentPaths().filter(u"POST"_s),
                 (QStringList{u"POST shifts/close"_s, u"POST shifts/open"_s}));
        COMPARE_JSON(till.service.requestsTo("POST", u"shifts/open"_s).last().json["client_uuid"], "b");
        // The refusal is not for a younger drawer open there: asking what is open ends the pass.
        QCOMPARE(till.sentPaths().last(), u"GET shifts/current"_s);
        QVERIFY(!till.stored(u"b"_s).openSynced);
        // Still waiting, untried: c is younger than b, and its turn comes after b has gone.
        QVERIFY(!till.stored(u"c"_s).openSynced);
    }

    // A close names a drawer the service must know first, so `pushClose` sends a missing opening
    // before it. When that fails the close stays back too, with the count kept in the row.
    void closeWhoseOpeningCannotGoSendsNothing() {
        ShiftServiceTill till;
        const LocalShift before = till.seedClosed(u"d"_s, 0, std::nullopt, 100);
        till.outage();
        QVERIFY(!awaitTask(till.shifts.pushClose(u"d"_s)));
        QCOMPARE(till.service.count("POST", "shifts/close"), 0);
        QCOMPARE(till.stored(u"d"_s), before);
    }

    void closeBodyNamesTheCountTheTimeAndTheDrawer() {
        ShiftServiceTill till;
        till.seedClosed(u"d"_s, 0, 41, 4950);
        till.serviceDrawer(Json{{"id", 41}});
        // Totals of another shape do not undo the close: the 200 counts as taken, and the row is
        // left without totals instead of holding something that cannot be read.
        till.service.on("POST", "shifts/close").reply(200, {{"data", {{"totals", "not an object"}}}});
        QVERIFY(awaitTask(till.shifts.pushClose(u"d"_s)));
        COMPARE_JSON(till.service.last().json, (Json{{"counted_cash", 4950.0},
                                                     {"closed_at", "2023-11-14T22:43:20.000Z"},
                                                     {"client_uuid", "d"},
                                                     {"shift_id", 41}}));
        const LocalShift after = till.stored(u"d"_s);
        QVERIFY(after.closeSynced);
        QCOMPARE(after.totals, std::nullopt);

        till.service.clearLog();
        QVERIFY(awaitTask(till.shifts.pushClose(u"d"_s)));
        QVERIFY(till.service.requests().isEmpty());
    }

    // The service totals the drawer as it closes: the drawer's held expenses and cash movements go
    // up first under their client uuids, and while one of them cannot, the close is not sent.
    void aCloseGoesUpAfterTheDrawersHeldMoney_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<Json>("answer");
        QTest::addColumn<bool>("closed");
        QTest::newRow("taken") << 201 << Json{{"data", {{"id", 5}, {"client_uuid", "cm-d"}}}} << true;
        // A 200 alone is not enough for a held row: without the record in the answer it is kept
        // and tried again, since dropping it could lose the money for good.
        QTest::newRow("an answer without it") << 200 << Json::object() << false;
        QTest::newRow("service in trouble") << 503 << Json::object() << false;
        QTest::newRow("refused") << 422 << Json{{"message", "The amount must be above zero."}} << false;
    }
    void aCloseGoesUpAfterTheDrawersHeldMoney() {
        QFETCH(int, status);
        QFETCH(Json, answer);
        QFETCH(bool, closed);
        ShiftServiceTill till;
        till.seedClosed(u"d"_s, 0, 41, 4950);
        auto &s = till.g.store;
        awaitTask(s.holdCashMovement(200, 3, u"cm-d"_s, u"out"_s, std::nullopt, 9, u"Change run"_s,
                                     std::nullopt, till.g.at(5), u"d"_s));
        // A movement of another drawer. It must neither be sent by this close nor hold it up, and
        // it is still there at the end.
        awaitTask(s.holdCashMovement(70, 3, u"cm-e"_s, u"out"_s, std::nullopt, 9, u"Change run"_s,
                                     std::nullopt, till.g.at(5), u"e"_s));
        awaitTask(s.holdSpend(25, 3, u"Tea"_s, u"sp-d"_s, std::nullopt,
                              Json{{"amount", 25}, {"shift_client_uuid", "d"}}, till.g.at(6)));
        // The expense is taken in every row of the table, so it is the movement alone that decides
        // whether the close goes.
        till.service.on("POST", "expenses").reply(201, {{"data", {{"id", 9}}}});
        till.service.on("POST", "cash-movements").reply(status, answer);
        till.service.on("POST", "shifts/close").reply(200, {{"data", {{"totals", Json::object()}}}});
        till.service.on("GET", "shifts/current").reply(200, {{"shift", {{"id", 41}}}});

        QCOMPARE(awaitTask(till.shifts.pushClose(u"d"_s)), closed);
        // The current drawer is asked for first, so nothing is sent for a drawer that is no longer
        // open; then come expenses and movements, and the close last.
        QStringList sent{u"GET shifts/current"_s, u"POST expenses"_s, u"POST cash-movements"_s};
        if (closed) sent << u"POST shifts/close"_s;
        QCOMPARE(till.sentPaths(), sent);
        COMPARE_JSON(till.service.requestsTo("POST", u"cash-movements"_s).last().json["client_uuid"], "cm-d");
        QCOMPARE(till.stored(u"d"_s).closeSynced, closed);
        QVERIFY(awaitTask(s.heldSpends()).empty());
        // What the service has taken is no longer held here. The movement that did not go stays,
        // and it is the reason why the close waits.
        QCOMPARE(awaitTask(s.cashMovementsForShift(u"d"_s)).size(), std::size_t(closed ? 0 : 1));
        QCOMPARE(awaitTask(s.cashMovementsForShift(u"e"_s)).size(), std::size_t(1));
        if (closed || status == 422) return;

        // Once the service takes it, the close goes after it.
        till.service.on("POST", "cash-movements").reply(201, {{"data", {{"id", 5}}}});
        till.service.clearLog();
        QVERIFY(awaitTask(till.shifts.pushClose(u"d"_s)));
        // The expense went up the first time and is not sent again; only what was left over goes
        // before the close.
        QCOMPARE(till.sentPaths(),
                 (QStringList{u"GET shifts/current"_s, u"POST cash-movements"_s, u"POST shifts/close"_s}));
    }

    // A close whose answer was lost may have closed the drawer on the service already, and the
    // drawer the service has open now may be a newer one: the close goes only to this drawer.
    void closeGoesOnlyWhileTheServiceHasThatDrawerOpen_data() {
        QTest::addColumn<int>("currentStatus");
        QTest::addColumn<Json>("serviceShift");
        QTest::addColumn<bool>("sent");
        QTest::addColumn<bool>("done");
        QTest::newRow("this drawer, by its id") << 200 << Json{{"id", 41}} << true << true;
        QTest::newRow("this drawer, by its uuid")
            << 200 << Json{{"id", 99}, {"client_uuid", "d"}} << true << true;
        QTest::newRow("none: closed already") << 200 << Json(nullptr) << false << true;
        // Sending now could close drawer 42 with the count of drawer 41.
        QTest::newRow("a newer drawer") << 200 << Json{{"id", 42}} << false << true;
        QTest::newRow("a newer drawer, by its uuid")
            << 200 << Json{{"id", 42}, {"client_uuid", "other"}} << false << true;
        QTest::newRow("no answer") << 503 << Json(nullptr) << false << false;
    }
    void closeGoesOnlyWhileTheServiceHasThatDrawerOpen() {
        QFETCH(int, currentStatus);
        QFETCH(Json, serviceShift);
        QFETCH(bool, sent);
        QFETCH(bool, done);
        ShiftServiceTill till;
        const LocalShift before = till.seedClosed(u"d"_s, 0, 41, 4950);
        till.service.on("GET", "shifts/current").reply(currentStatus, {{"shift", serviceShift}});
        till.service.on("POST", "shifts/close").reply(200, {{"data", Json::object()}});
        QCOMPARE(awaitTask(till.shifts.pushClose(u"d"_s)), done);
        QCOMPARE(till.service.count("POST", "shifts/close"), sent ? 1 : 0);
        LocalShift expected = before;
        // The flag for the close is the only thing that may change, also when nothing was sent:
        // count and closing time stay in the row.
        expected.closeSynced = done;
        QCOMPARE(till.stored(u"d"_s), expected);
    }

    // A close sent again that the service refuses because it took it before counts as sent; a
    // refusal while the drawer stays open there does not.
    void refusedCloseCountsAsDoneOnceTheDrawerIsNoLongerOpen_data() {
        QTest::addColumn<Json>("afterwards");
        QTest::addColumn<bool>("done");
        QTest::newRow("closed there already") << Json(nullptr) << true;
        QTest::newRow("still open there") << Json{{"id", 41}} << false;
    }
    void refusedCloseCountsAsDoneOnceTheDrawerIsNoLongerOpen() {
        QFETCH(Json, afterwards);
        QFETCH(bool, done);
        ShiftServiceTill till;
        const LocalShift before = till.seedClosed(u"d"_s, 0, 41, 4950);
        // Counts the looks, so the first finds the drawer open, which lets the close go, and later
        // ones give the answer under test. The count is shared because the handler is called anew
        // for each request.
        auto asked = std::make_shared<int>(0);
        till.service.on("GET", "shifts/current").handle([asked, afterwards](const ReceivedRequest &) {
            return FakeReply::json(200, {{"shift", (*asked)++ == 0 ? Json{{"id", 41}} : afterwards}});
        });
        till.service.on("POST", "shifts/close").reply(422, {{"message", "This drawer is already closed."}});
        // The refusal's text is not what decides. After a refusal the service is asked once more,
        // and the drawer counts as done when it is no longer open there.
        QCOMPARE(awaitTask(till.shifts.pushClose(u"d"_s)), done);
        QCOMPARE(till.service.count("POST", "shifts/close"), 1);
        LocalShift expected = before;
        expected.closeSynced = done;
        QCOMPARE(till.stored(u"d"_s), expected);
    }

    void closeOnlineKeepsTheServicesTotals() {
        ShiftServiceTill till;
        const LocalShift open = till.seed(u"d"_s, 0, 41, 1000);
        const Json totals{{"orders_count", 12}, {"total_sales", 8800.5}, {"cash_variance", -1.5}};
        till.serviceDrawer(Json{{"id", 41}, {"client_uuid", "d"}});
        till.service.on("POST", "shifts/close").reply(200, {{"data", {{"totals", totals}}}});
        till.g.clock.advance(8h);

        // The drawer is handed over as it was before the close; `close` stores count and time
        // first and then sends them. The count of 4950.004 becomes 4950.00 in both places.
        const ShiftClose closed = awaitTask(till.shifts.close(open, 4950.004, u"Bilal"_s, true));
        COMPARE_JSON(till.service.last().json, (Json{{"counted_cash", 4950.0},
                                                     {"closed_at", "2023-11-15T06:13:20.000Z"},
                                                     {"client_uuid", "d"},
                                                     {"shift_id", 41}}));
        // The service's totals take the place of the till's figures in what is returned and in
        // what is stored. They are kept as text, key for key as they came.
        COMPARE_JSON(closed.declaration, totals);
        QCOMPARE(closed.shift, till.stored(u"d"_s));
        QCOMPARE(closed.shift.status, u"closed"_s);
        QCOMPARE(closed.shift.countedCash, std::optional(4950.0));
        QCOMPARE(closed.shift.closedAt, std::optional(StoredDateTime(till.g.start + 8h)));
        QVERIFY(closed.shift.closeSynced);
        QCOMPARE(closed.shift.totals, std::optional(QString::fromStdString(totals.dump())));
    }

    void closeOfflineKeepsTheTillsDeclarationWithTheCloser() {
        ShiftServiceTill till;
        const LocalShift open = till.seed(u"d"_s, 0, 41, 1000);
        till.outage();
        till.g.clock.advance(8h);

        // Without an answer the close still takes effect on the till. The row is closed with its
        // count, `closeSynced` stays false, and the declaration is the one the till works out.
        const ShiftClose closed = awaitTask(till.shifts.close(open, 1200, u"Bilal"_s, true));
        QCOMPARE(closed.shift.status, u"closed"_s);
        QVERIFY(!closed.shift.closeSynced);
        QCOMPARE(closed.shift.countedCash, std::optional(1200.0));
        QVERIFY(closed.shift.totals);
        // What is stored is what was returned, so a declaration shown again later is the same as
        // the one given at the close.
        COMPARE_JSON(jsonOf(closed.shift.totals->toStdString()), closed.declaration);

        const Json &d = closed.declaration;
        // The name is added after the till's figures, as the last key. The order of the keys is
        // kept by `Json` and is part of what is checked.
        QCOMPARE(QString::fromStdString(std::prev(d.end()).key()), u"closed_by"_s);
        COMPARE_JSON(d["closed_by"], "Bilal");
        COMPARE_JSON(d["closed_at"], nullptr); // the row before the close
        COMPARE_JSON(d["terminal"], "Front till");
        COMPARE_JSON(d["counted_cash"], 1200.0);
        COMPARE_JSON(d["expected_cash"], 1000.0);
        // Nothing was sold, so the expected cash is the float of 1000, and 1200 - 1000 = 200.
        COMPARE_JSON(d["cash_variance"], 200.0);

        // Without a closer's name there is no "closed_by".
        const LocalShift other = till.seed(u"e"_s, 1, 42, 0);
        // The key is left out when no name is given, so a reader can test for its presence and
        // need not handle null.
        QVERIFY(
            !awaitTask(till.shifts.close(other, 0, std::nullopt, true)).declaration.contains("closed_by"));
    }

    void anOpeningFloatChangeGoesUpThenIsStored_data() {
        QTest::addColumn<std::optional<QString>>("token");
        QTest::addColumn<Json>("expected");
        // The token is sent only when there is one; the first row expects a body without the key
        // rather than one with null.
        QTest::newRow("no token") << std::optional<QString>()
                                  << Json{{"opening_float", 700.13}, {"reason", "Typed 1,000 for 700"}};
        QTest::newRow("a manager's token")
            << std::optional<QString>(u"tok-9"_s)
            << Json{
                   {"opening_float", 700.13}, {"reason", "Typed 1,000 for 700"}, {"approval_token", "tok-9"}};
    }
    void anOpeningFloatChangeGoesUpThenIsStored() {
        QFETCH(std::optional<QString>, token);
        QFETCH(Json, expected);
        ShiftServiceTill t;
        const LocalShift drawer = t.seed(u"d-1"_s, 0, 41, 1000);
        // The answer shows another amount, as text, on purpose. What is stored is the amount that
        // was sent, 700.126 rounded to 700.13; from the answer the till needs only that it holds
        // the drawer.
        t.service.on("POST", "shifts/41/opening-float")
            .reply(200, {{"data", {{"id", 41}, {"opening_float", "999"}}}});
        const LocalShift changed =
            awaitTask(t.shifts.changeOpeningFloat(drawer, token, u"Typed 1,000 for 700"_s, 700.126));
        COMPARE_JSON(t.service.last().json, expected);
        QCOMPARE(changed.openingFloat, 700.13);
        QCOMPARE(t.stored(u"d-1"_s).openingFloat, 700.13);
    }

    void anOpeningFloatChangeTheServiceCannotTakeChangesNothing_data() {
        QTest::addColumn<ServerId>("serverId");
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("message");
        QTest::newRow("not on the service yet")
            << ServerId() << 0 << int(ApiFailureKind::offline)
            << u"This drawer has not reached the server yet. Change its opening amount once it has."_s;
        QTest::newRow("a manager wanted")
            << ServerId(41) << 422 << int(ApiFailureKind::refused) << u"A manager must approve this."_s;
    }
    void anOpeningFloatChangeTheServiceCannotTakeChangesNothing() {
        QFETCH(ServerId, serverId);
        QFETCH(int, status);
        QFETCH(int, kind);
        QFETCH(QString, message);
        ShiftServiceTill t;
        const LocalShift drawer = t.seed(u"d-1"_s, 0, serverId, 1000);
        t.service.on("POST", "shifts/41/opening-float")
            .reply(status, {{"message", "A manager must approve this."},
                            {"errors", {{"approval_token", "A manager must approve this."}}}});
        // The failure is taken out as a value so that its kind, message and field errors can be
        // checked one by one.
        const auto failure = apiFailureOf(t.shifts.changeOpeningFloat(drawer, std::nullopt, u"typo"_s, 700));
        QVERIFY(failure);
        QCOMPARE(int(failure->kind), kind);
        QCOMPARE(failure->message, message);
        QCOMPARE(failure->fieldErrors.contains(u"approval_token"_s), status == 422);
        // A refusal is a clear answer that nothing was changed, so the drawer is not read back
        // after it: one request and no second.
        QCOMPARE(t.service.requests().size(), status ? 1 : 0);
        QCOMPARE(t.stored(u"d-1"_s).openingFloat, 1000.0);
    }

    // A 2xx that does not hold the drawer (a proxy's page, an answer without it) is a fault of the
    // service: it says nothing of what was taken, so the drawer is read back; while it shows the old
    // amount the float on the till stays as it was, and the change is said not to have been made.
    void anOpeningFloatAnswerWithoutTheDrawerChangesNothing_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("type");
        QTest::newRow("a page") << QByteArray("<html><body>Signed in to the hotel wifi</body></html>")
                                << QByteArray("text/html");
        QTest::newRow("an empty object") << QByteArray("{}") << QByteArray("application/json");
        // The amount is right but the drawer's id is missing, so the answer cannot be tied to this
        // drawer and is not taken as proof of the change.
        QTest::newRow("data without an id")
            << QByteArray(R"({"data": {"opening_float": 700.13}})") << QByteArray("application/json");
    }
    void anOpeningFloatAnswerWithoutTheDrawerChangesNothing() {
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, type);
        ShiftServiceTill t;
        const LocalShift drawer = t.seed(u"d-1"_s, 0, 41, 1000);
        t.service.on("POST", "shifts/41/opening-float").replyRaw(200, body, type);
        // The reading after the doubtful answer finds the old amount. That settles it: the change
        // was not made, and the message may say so.
        t.serviceDrawer({{"id", 41}, {"client_uuid", "d-1"}, {"opening_float", 1000}});
        const auto failure = apiFailureOf(t.shifts.changeOpeningFloat(drawer, std::nullopt, u"typo"_s, 700));
        QVERIFY(failure);
        QCOMPARE(failure->kind, ApiFailureKind::server);
        QCOMPARE(failure->message, ShiftService::floatNotChangedMessage);
        QCOMPARE(t.stored(u"d-1"_s).openingFloat, 1000.0);
    }

    // A lost answer, or one that is not the service's, says nothing of what the service did: the
    // till's drawer on the service is read, and the change is stored only when that drawer shows
    // the new amount; it is said not to have been made when that drawer shows the amount it had,
    // and otherwise the outcome is said to be unknown.
    void anOpeningFloatChangeWithoutAnAnswerIsReadBack_data() {
        QTest::addColumn<FakeReply>("answer");
        QTest::addColumn<FakeReply>("current");
        QTest::addColumn<double>("stored");
        QTest::addColumn<QString>("said");
        // The uuid goes with the id, so that a drawer with another id is another drawer in every
        // respect and cannot be matched by its uuid.
        const auto drawerWith = [](std::int64_t id, double amount) {
            return FakeReply::json(
                200, {{"shift",
                       {{"id", id}, {"client_uuid", id == 41 ? "d-1" : "d-2"}, {"opening_float", amount}}}});
        };
        const FakeReply page = FakeReply::raw(200, "<html><body>Hotel wifi</body></html>", "text/html");
        QTest::newRow("the answer lost, the drawer shows it")
            << FakeReply::dropped() << drawerWith(41, 700.13) << 700.13 << QString();
        QTest::newRow("a page, the drawer shows it") << page << drawerWith(41, 700.13) << 700.13 << QString();
        // A 503 is handled like a lost answer: the service may have made the change before it
        // failed, and the reading shows that here it had.
        QTest::newRow("a 503, the drawer shows it")
            << FakeReply::json(503) << drawerWith(41, 700.13) << 700.13 << QString();
        QTest::newRow("the answer lost, the drawer as it was")
            << FakeReply::dropped() << drawerWith(41, 1000) << 1000.0 << ShiftService::floatNotChangedMessage;
        QTest::newRow("the answer lost, the read lost too")
            << FakeReply::dropped() << FakeReply::dropped() << 1000.0 << floatChangeUnknown;
        QTest::newRow("the answer lost, the read a page")
            << FakeReply::dropped() << page << 1000.0 << floatChangeUnknown;
        // Drawer 42 shows the very amount that was asked for, but it says nothing about drawer 41.
        // Going by the amount alone would store a change that may not have happened.
        QTest::newRow("the answer lost, another drawer current")
            << FakeReply::dropped() << drawerWith(42, 700.13) << 1000.0 << floatChangeUnknown;
        QTest::newRow("the answer lost, no drawer current")
            << FakeReply::dropped() << FakeReply::json(200, {{"shift", nullptr}}) << 1000.0
            << floatChangeUnknown;
    }
    void anOpeningFloatChangeWithoutAnAnswerIsReadBack() {
        QFETCH(FakeReply, answer);
        QFETCH(FakeReply, current);
        QFETCH(double, stored);
        QFETCH(QString, said);
        ShiftServiceTill t;
        const LocalShift drawer = t.seed(u"d-1"_s, 0, 41, 1000);
        t.service.on("POST", "shifts/41/opening-float").handle([answer](const ReceivedRequest &) {
            return answer;
        });
        t.service.on("GET", "shifts/current").handle([current](const ReceivedRequest &) { return current; });
        // The task is held in a variable so that the branch below can either take its failure or
        // await its value. It can be used up once, hence the moves.
        auto changing = t.shifts.changeOpeningFloat(drawer, std::nullopt, u"typo"_s, 700.126);
        // The old amount in the table marks the rows that must fail. In those the message matters
        // as much as the failure, since it tells the user whether the change is known not to have
        // been made or is in doubt.
        if (stored == 1000.0) {
            const auto failure = apiFailureOf(std::move(changing));
            QVERIFY(failure);
            QCOMPARE(failure->message, said);
        } else {
            QCOMPARE(awaitTask(std::move(changing)).openingFloat, stored);
        }
        QCOMPARE(t.stored(u"d-1"_s).openingFloat, stored);
        // The change is sent once and not repeated by the service object; after a doubtful answer
        // it reads, and saving again is left to the user.
        QCOMPARE(t.service.count("POST", u"shifts/41/opening-float"_s), 1);
    }
};

QTEST_GUILESS_MAIN(TestShiftService)
#include "tst_shift_service.moc"
