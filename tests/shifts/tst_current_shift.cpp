#include "support/metatypes.h"
// The current drawer: `load` answers with the drawer kept on the till and then settles it with the
// service in the background (kept when the service is out of reach, cleared when the service has
// none, replaced by the service's own); `open` and `close` go through the drawer service; a close
// without a drawer fails and sends nothing; a settling that ends after a newer open or close does
// not undo it.

#include "core/app_state.h"
#include "features/shifts/current_shift.h"
#include "shift_till.h"
#include "support/task_watch.h"

#include <QSignalSpy>
#include <QTest>

using Json = nlohmann::ordered_json;
using namespace std::chrono_literals;

namespace {
const QString currentPath = QStringLiteral("shifts/current");
const QString openPath = QStringLiteral("shifts/open");
const QString closePath = QStringLiteral("shifts/close");

Json serviceDrawer(int id, double openingFloat) {
    return {{"id", id},
            {"opening_float", openingFloat},
            {"opened_at", "2024-03-05T09:07:00Z"},
            {"opened_by", "Bilal"}};
}

// A drawer opened on this till and known to the service as 41 (online), or opened while the
// service could not be reached (its opening still waiting); the service's log starts afresh.
LocalShift keptDrawer(ShiftTill &till, bool online, double openingFloat = 1500) {
    if (online) {
        till.service.on("GET", currentPath).reply(200, {{"shift", nullptr}});
        till.service.on("POST", openPath).reply(201, {{"data", {{"id", 41}}}});
    } else {
        till.service.on("GET", currentPath).drop();
        till.service.on("POST", openPath).drop();
    }
    LocalShift kept =
        awaitTask(till.registry->read(shiftServiceProvider)
                      .open(3, QStringLiteral("Amina"), 7, QStringLiteral("Front till"), openingFloat));
    till.service.clearLog();
    return kept;
}

// The service's answer about the current drawer: a refusal to a till nobody is signed in on.
std::function<FakeReply(const ReceivedRequest &)> withinASession(const Json &answer) {
    return [answer](const ReceivedRequest &request) {
        if (!request.hasHeader("Authorization"))
            return FakeReply::json(401, {{"message", "Unauthenticated."}});
        return FakeReply::json(200, answer);
    };
}

qsizetype drawerRequests(const FakeService &service) {
    qsizetype count = 0;
    for (const auto &request : service.requests())
        if (request.path.startsWith(QLatin1String("shifts/"))) ++count;
    return count;
}
} // namespace

class TestCurrentShift : public QObject {
    Q_OBJECT
private slots:
    void tillThatIsNotPairedHasNoDrawer() {
        ShiftTill till(false);
        CurrentShift &current = till.registry->read(currentShiftProvider);
        current.replace(LocalShift{.clientUuid = QStringLiteral("left-over")});
        awaitTask(current.load());
        QVERIFY(!current.state());
        QCOMPARE(drawerRequests(till.service), 0);
    }

    void loadAnswersWithTheKeptDrawerThenSettlesIt_data() {
        QTest::addColumn<std::optional<Json>>("answer");
        QTest::addColumn<QString>("after");
        QTest::newRow("service out of reach: kept") << std::optional<Json>() << "kept";
        QTest::newRow("service has none: cleared") << std::optional<Json>(Json{{"shift", nullptr}}) << "none";
        QTest::newRow("service holds another: adopted")
            << std::optional<Json>(Json{{"shift", serviceDrawer(90, 2000)}}) << "adopted";
    }
    void loadAnswersWithTheKeptDrawerThenSettlesIt() {
        QFETCH(std::optional<Json>, answer);
        QFETCH(QString, after);
        ShiftTill till;
        const LocalShift kept = keptDrawer(till, true);
        // The answer comes late, so `load` has long finished when it does.
        if (answer)
            till.service.on("GET", currentPath).reply(200, *answer).delay(300ms);
        else
            till.service.on("GET", currentPath).drop();

        CurrentShift &current = till.registry->read(currentShiftProvider);
        QSignalSpy settled(&current, &CurrentShift::settled);
        awaitTask(current.load());
        QCOMPARE(current.state(), std::optional(kept));
        QVERIFY(settled.isEmpty());

        QTRY_COMPARE(settled.count(), 1);
        if (after == QLatin1String("kept")) {
            QCOMPARE(current.state(), std::optional(kept));
        } else if (after == QLatin1String("none")) {
            QVERIFY(!current.state());
        } else {
            QVERIFY(current.state());
            QCOMPARE(current.state()->serverId, std::optional<std::int64_t>(90));
            QCOMPARE(current.state()->openingFloat, 2000.0);
            QVERIFY(current.state()->clientUuid != kept.clientUuid);
        }
        QCOMPARE(current.state(), awaitTask(till.store().openShift(7)));
    }

    // A settling that went out while nobody was signed in could not ask the service, which speaks
    // of drawers only within a session: after a sign-in the drawer is settled again, and only then.
    void settlesAgainAfterASignInOnlyWhenItCouldNotAsk_data() {
        QTest::addColumn<bool>("signedInAtLoad");
        QTest::newRow("nobody signed in at the load") << false;
        QTest::newRow("signed in at the load") << true;
    }
    void settlesAgainAfterASignInOnlyWhenItCouldNotAsk() {
        QFETCH(bool, signedInAtLoad);
        ShiftTill till;
        keptDrawer(till, true);
        SecureStore &secure = till.registry->read(secureStoreProvider);
        if (signedInAtLoad) awaitTask(secure.setSessionToken(QStringLiteral("tok")));
        // Within a session the service says it has closed the drawer.
        till.service.on("GET", currentPath).handle(withinASession(Json{{"shift", nullptr}}));
        CurrentShift &current = till.registry->read(currentShiftProvider);
        awaitTask(current.load());
        QTRY_VERIFY_WITH_TIMEOUT(!current.isSettling(), 10'000);
        QCOMPARE(current.state().has_value(), !signedInAtLoad);

        awaitTask(secure.setSessionToken(QStringLiteral("tok")));
        QCOMPARE(current.settleAgainIfUnasked(), !signedInAtLoad);
        QTRY_VERIFY_WITH_TIMEOUT(!current.isSettling(), 10'000);
        QVERIFY(!current.state());
        QCOMPARE(till.service.count("GET", currentPath), signedInAtLoad ? 1 : 2);
        QCOMPARE(till.service.last().header("Authorization"), "Bearer tok");
        QVERIFY(!current.settleAgainIfUnasked());
    }

    // A sign-in while the settling without a session is still out: the new settling waits for it
    // instead of running beside it.
    void settlingAgainFollowsTheOneStillOut() {
        ShiftTill till;
        keptDrawer(till, true);
        const auto refusal = std::chrono::milliseconds(1000);
        till.service.on("GET", currentPath).handle([refusal](const ReceivedRequest &request) {
            FakeReply reply = withinASession(Json{{"shift", nullptr}})(request);
            if (reply.status == 401) reply.delay = refusal;
            return reply;
        });
        CurrentShift &current = till.registry->read(currentShiftProvider);
        QSignalSpy settled(&current, &CurrentShift::settled);
        awaitTask(current.load());
        QTRY_COMPARE(till.service.count("GET", currentPath), 1);

        awaitTask(till.registry->read(secureStoreProvider).setSessionToken(QStringLiteral("tok")));
        QVERIFY(current.settleAgainIfUnasked());
        QVERIFY(current.isSettling());
        QTRY_COMPARE_WITH_TIMEOUT(settled.count(), 2, 10'000);
        QVERIFY(!current.isSettling());
        QVERIFY(!current.state());
        const auto asked = till.service.requestsTo("GET", currentPath);
        QCOMPARE(asked.size(), 2);
        QVERIFY(asked[1].receivedAt >= asked[0].receivedAt + refusal);
        QCOMPARE(asked[1].header("Authorization"), "Bearer tok");
    }

    void openMakesTheDrawerCurrent() {
        ShiftTill till;
        till.service.on("GET", currentPath).reply(200, {{"shift", nullptr}});
        till.service.on("POST", openPath).reply(201, {{"data", {{"id", 41}}}});
        CurrentShift &current = till.registry->read(currentShiftProvider);
        QSignalSpy changed(&current, &CurrentShift::stateChanged);
        const LocalShift opened =
            awaitTask(current.open(3, QStringLiteral("Amina"), 7, QStringLiteral("Front till"), 1234.567));
        QCOMPARE(current.state(), std::optional(opened));
        QCOMPARE(opened.openingFloat, 1234.57);
        QCOMPARE(opened.serverId, std::optional<std::int64_t>(41));
        QCOMPARE(changed.count(), 1);
    }

    void closeWithoutADrawerFailsAndSendsNothing() {
        ShiftTill till;
        CurrentShift &current = till.registry->read(currentShiftProvider);
        TaskWatch<ShiftClose> closing(current.close(4950));
        QTRY_VERIFY(closing.isDone());
        QVERIFY(closing.failedWith<ShiftStateError>());
        try {
            std::rethrow_exception(closing.failure());
        } catch (const ShiftStateError &error) {
            QCOMPARE(QString::fromUtf8(error.what()),
                     QStringLiteral("There is no drawer open on this till."));
        }
        QCOMPARE(drawerRequests(till.service), 0);
    }

    void closeClosesTheCurrentDrawer_data() {
        QTest::addColumn<std::optional<bool>>("linesSetting");
        QTest::addColumn<bool>("lines");
        QTest::newRow("movement lines by default") << std::optional<bool>() << true;
        QTest::newRow("movement lines turned off") << std::optional<bool>(false) << false;
    }
    void closeClosesTheCurrentDrawer() {
        QFETCH(std::optional<bool>, linesSetting);
        QFETCH(bool, lines);
        ShiftTill till;
        Json settings = Json::object();
        if (linesSetting) settings["shifts.cash_movement_lines_on_declaration"] = *linesSetting;
        till.serveSettings(settings);
        till.loadBundle();
        till.registry->set(cashierNameProvider, std::optional<QString>(QStringLiteral("Chidi")));
        const LocalShift kept = keptDrawer(till, false, 5000);
        awaitTask(till.store().holdCashMovement(
            200, 3, QStringLiteral("c0ffee00-0000-4000-8000-000000000001"), QStringLiteral("out"),
            std::nullopt, 4, QStringLiteral("Change"), std::nullopt, kept.openedAt, kept.clientUuid));
        // The close cannot go up: the till's own declaration is the answer.
        till.service.on("POST", closePath).drop();
        CurrentShift &current = till.registry->read(currentShiftProvider);
        current.replace(kept);

        const ShiftClose closed = awaitTask(current.close(4950));
        QVERIFY(!current.state());
        QCOMPARE(closed.shift.clientUuid, kept.clientUuid);
        QCOMPARE(closed.shift.status, QStringLiteral("closed"));
        QCOMPARE(closed.shift.countedCash, std::optional<double>(4950));
        QCOMPARE(QString::fromStdString(closed.declaration.value("closed_by", std::string())),
                 QStringLiteral("Chidi"));
        QCOMPARE(closed.declaration.contains("cash_movement_lines"), lines);
        QVERIFY(!awaitTask(till.store().openShift(7)));
    }

    // The open-drawer screen's "Start selling" while start-up's settling still waits for the
    // service: both take the service's one answer, and the till ends with one drawer, current.
    void openDuringTheSettlingTakesTheSameDrawer() {
        ShiftTill till;
        auto gate = std::make_shared<FakeGate>();
        till.service.on("GET", currentPath).reply(200, {{"shift", serviceDrawer(90, 2000)}}).waitFor(gate);
        CurrentShift &current = till.registry->read(currentShiftProvider);
        QSignalSpy settled(&current, &CurrentShift::settled);
        awaitTask(current.load());
        QVERIFY(!current.state());
        QTRY_COMPARE_WITH_TIMEOUT(till.service.count("GET", currentPath), 1, 30'000);

        TaskWatch<LocalShift> opening(
            current.open(3, QStringLiteral("Amina"), 7, QStringLiteral("Front till"), 100));
        // The open looks for a drawer on the till first; then it waits for the same answer.
        awaitTask(till.store().openShift(7));
        gate->open();
        QTRY_VERIFY_WITH_TIMEOUT(opening.isDone(), 30'000);
        QVERIFY(opening.succeeded());
        const LocalShift opened = opening.value();
        QCOMPARE(opened.serverId, std::optional<std::int64_t>(90));
        QCOMPARE(opened.openingFloat, 2000.0);
        QTRY_COMPARE_WITH_TIMEOUT(settled.count(), 1, 30'000);
        QCOMPARE(current.state(), std::optional(opened));
        QCOMPARE(till.service.count("GET", currentPath), 1);
        QCOMPARE(till.service.count("POST", openPath), 0);
        QCOMPARE(awaitTask(till.store().holdingForReset()).openDrawers, 1);
    }

    void lateSettlingDoesNotBringBackAClosedDrawer() {
        ShiftTill till;
        const LocalShift kept = keptDrawer(till, true);
        // The service still reports the drawer as open (under a new id), but only after the close;
        // the close's own look at the service is answered at once.
        till.service.on("GET", currentPath).handle([asked = 0](const ReceivedRequest &) mutable {
            FakeReply reply = FakeReply::json(200, {{"shift", serviceDrawer(90, 1500)}});
            if (asked++ == 0) reply.delay = 1500ms;
            return reply;
        });
        till.service.on("POST", closePath).drop();
        till.service.on("POST", openPath).drop();
        CurrentShift &current = till.registry->read(currentShiftProvider);
        QSignalSpy settled(&current, &CurrentShift::settled);
        awaitTask(current.load());
        QCOMPARE(current.state(), std::optional(kept));
        QTRY_COMPARE(till.service.count("GET", currentPath), 1);

        awaitTask(current.close(1500));
        QVERIFY(!current.state());
        QVERIFY(settled.isEmpty());
        QTRY_COMPARE_WITH_TIMEOUT(settled.count(), 1, 10'000);
        QVERIFY(!current.state());
    }
};

QTEST_MAIN(TestCurrentShift)
#include "tst_current_shift.moc"
