// The support screen on the fake service: the panel and the update row as the version answer and
// the till's state have them, the report sent with its note and copied without it, and the reset
// section: the blocked dialog, the question, a failed count, and the whole reset through the
// manager's PIN to the wipe and the till at pairing. Screenshots of the screen and the dialogs.

#include "core/image_store.h"
#include "features/display/display_problem.h"
#include "features/support/app_update.h"
#include "features/support/support_screen_controller.h"
#include "features/support/till_reset.h"
#include "screen_kit/notices/notice_messenger.h"
#include "support/fake_service_till.h"
#include "support/json_of.h"
#include "support/metatypes.h"
#include "support/qml_harness.h"
#include "support/till_ground.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QTest>

using namespace Qt::StringLiterals;
using Json = nlohmann::ordered_json;

namespace {
QString supportText(QmlHarness &h, const QString &name, const char *property = "text") {
    QQuickItem *item = h.find(name);
    return item ? item->property(property).toString() : u"<missing>"_s;
}

bool supportClick(QmlHarness &h, const QString &name) {
    QQuickItem *flick = h.find(u"support-content"_s);
    QQuickItem *item = h.find(name);
    if (flick && item && item->parentItem()) scrollInto(flick, item);
    return h.click(name);
}

// The demo update: https, with a digest, so the till may install it itself.
Json offeredUpdate(bool mandatory = false) {
    return {{"data",
             {{"version", "1.0.50"},
              {"build", 50},
              {"url", "https:/"
                      "/downloads.tavrilo.example/tavrilo-50.deb"},
              {"update_available", true},
              {"mandatory", mandatory},
              {"sha256", std::string(64, 'a')}}}};
}

void typeKeys(QmlHarness &h, const QString &keys) {
    for (const QChar key : keys)
        QTest::keyClick(&h.view(), key.toLatin1());
}
} // namespace

class TestSupportScreen : public QObject {
    Q_OBJECT
private slots:
    // The panel, the update on offer, "Check" asking again, and a check that failed.
    void theTillAtAGlance() {
        FakeServiceTill till;
        till.service.on("GET", u"pos/offline-bundle"_s).reply(500);
        till.service.on("GET", u"app/version"_s).reply(200, offeredUpdate());
        QmlHarness h;
        QVERIFY(h.load(u"features/support/SupportScreen.qml"_s));
        QTRY_COMPARE(supportText(h, u"support-update-status"_s), u"Tavrilo 1.0.50 (50) is out."_s);
        QCOMPARE(supportText(h, u"screen-scaffold-title"_s), u"Support"_s);
        QVERIFY(
            supportText(h, u"support-intro"_s).startsWith(u"Tavrilo 1.0.48 (49). Write what went wrong"_s));
        QCOMPARE(supportText(h, u"support-line-0"_s), u"Talking to the server"_s);
        QTRY_COMPARE(supportText(h, u"support-line-1"_s), u"Never pulled"_s);
        QCOMPARE(supportText(h, u"support-line-2"_s), u"0 sales"_s);
        QCOMPARE(supportText(h, u"support-line-3"_s), u"None set up on this till"_s);
        QCOMPARE(supportText(h, u"support-update-action"_s), u"Update now"_s);
        QVERIFY(shown(h.find(u"support-update-action"_s)));
        QVERIFY(!h.screenshot(u"support-screen"_s).isEmpty());

        till.service.on("GET", u"app/version"_s).reply(500);
        QVERIFY(supportClick(h, u"support-update-check"_s));
        QTRY_COMPARE(supportText(h, u"support-update-status"_s), SupportScreenController::couldNotCheck);
        QVERIFY(!shown(h.find(u"support-update-action"_s)));
        QCOMPARE(till.service.count("GET", u"app/version"_s), 2);

        till.service.on("GET", u"app/version"_s).reply(200, {{"data", {{"update_available", false}}}});
        QVERIFY(supportClick(h, u"support-update-check"_s));
        QTRY_COMPARE(supportText(h, u"support-update-status"_s), u"Up to date."_s);
        QML_VERIFY_CLEAN(h);
    }

    // A customer display asked of the host program that does not show: the row says why, for as long
    // as the host says it; none without a host or while the display shows.
    void whyNoCustomerDisplayShows() {
        FakeServiceTill till;
        till.service.on("GET", u"app/version"_s).reply(200, {{"data", {{"update_available", false}}}});
        QObject host(qApp);
        host.setObjectName(QLatin1String(display_problem::holderName));
        const QString problem = u"No screen called \"screen\" is attached (attached: screen 1920x1080+0+0, "
                                u"screen 1920x1080+1920+0)."_s;
        host.setProperty(display_problem::property, problem);
        QmlHarness h({800, 600});
        QVERIFY(h.load(u"features/support/SupportScreen.qml"_s));
        QTRY_COMPARE(supportText(h, u"support-line-4"_s), problem);
        QVERIFY(shown(h.find(u"support-line-4"_s)));
        QVERIFY(!h.screenshot(u"support-screen-customer-display-800"_s).isEmpty());

        host.setProperty(display_problem::property, QString());
        QTRY_COMPARE(supportText(h, u"support-line-4"_s), u"<missing>"_s);
        host.setProperty(display_problem::property, problem);
        QTRY_COMPARE(supportText(h, u"support-line-4"_s), problem);
        QML_VERIFY_CLEAN(h);
    }

    // "Send to support" with the typed report, which stays; "Copy report" copies the snapshot alone.
    void sendAndCopy() {
        FakeServiceTill till;
        till.service.on("GET", u"pos/offline-bundle"_s).reply(500);
        till.service.on("GET", u"app/version"_s).reply(200, {{"data", Json::object()}});
        auto answer = std::make_shared<FakeGate>();
        till.service.on("POST", u"terminals/diagnostics"_s)
            .waitFor(answer)
            .reply(200, {{"message", "Ticket 41."}});
        QmlHarness h;
        QVERIFY(h.load(u"features/support/SupportScreen.qml"_s));
        QQuickItem *report = h.find(u"support-report"_s);
        QVERIFY(report);
        report->forceActiveFocus();
        typeKeys(h, u"Printer jams"_s);
        QVERIFY(supportClick(h, u"support-send"_s));
        QTRY_COMPARE(supportText(h, u"support-send"_s), u"Sending…"_s);
        QVERIFY(!h.find(u"support-send"_s)->isEnabled());
        answer->open();
        QTRY_COMPARE(supportText(h, u"support-result"_s), u"Ticket 41."_s);
        QCOMPARE(supportText(h, u"support-report"_s), u"Printer jams"_s);
        QCOMPARE(QString::fromStdString(till.service.last().json["note"].get<std::string>()),
                 u"Printer jams"_s);

        QVERIFY(supportClick(h, u"support-copy"_s));
        const Json copied = jsonOf(QGuiApplication::clipboard()->text().toUtf8());
        QVERIFY(copied.contains("app_version"));
        QVERIFY(!QGuiApplication::clipboard()->text().contains(u"Printer jams"_s));
        QVERIFY(QGuiApplication::clipboard()->text().contains(u"\n  \"app_build\": 49"_s));
        QCOMPARE(till.registry->read(noticeMessengerProvider).message(), u"Copied."_s);
        QML_VERIFY_CLEAN(h);
    }

    // Held sales and an open drawer: the dialog says what, and the reset goes no further.
    void blockedWhileAnythingIsHeld() {
        FakeServiceTill till;
        till.service.on("GET", u"pos/offline-bundle"_s).reply(500);
        till.service.on("GET", u"app/version"_s).reply(200, {{"data", Json::object()}});
        const UtcTime t = till.clock->now();
        for (const QString &uuid : {u"s1"_s, u"s2"_s})
            awaitTask(till.store().holdSale(3, uuid, u"L"_s, Json::object(), Json::object(), t, std::nullopt,
                                            std::nullopt));
        awaitTask(till.store().holdCashMovement(1.0, 3, u"cm"_s, u"in"_s, std::nullopt, 1, u"Float"_s,
                                                std::nullopt, t, u"d"_s));
        QmlHarness h;
        QVERIFY(h.load(u"features/support/SupportScreen.qml"_s));
        QVERIFY(supportClick(h, u"reset-till"_s));
        QTRY_VERIFY(h.findVisible(u"reset-blocked-text"_s));
        QCOMPARE(supportText(h, u"reset-blocked-text"_s),
                 TillReset::holdingMessage +
                     u"\n\n•  2 sales not sent to the server\n•  1 cash in or out not sent"_s);
        QVERIFY(!h.screenshot(u"support-reset-blocked"_s).isEmpty());
        QVERIFY(h.click(u"reset-blocked-ok"_s));
        QTRY_VERIFY(!h.findVisible(u"reset-blocked-text"_s));
        QVERIFY(h.find(u"reset-till"_s)->isEnabled());
        QCOMPARE(supportText(h, u"reset-till"_s), u"Reset this till"_s);
        QCOMPARE(till.service.count("POST", u"terminals/reset"_s), 0);
        QML_VERIFY_CLEAN(h);
    }

    // Orders still open on the service outlive the reset: the question says how many, every page of
    // them, and says nothing when there are none or they cannot be counted. A page past the first is
    // asked only when the answer says one follows.
    void theQuestionSaysHowManyOrdersStayOpen_data() {
        QTest::addColumn<FakeReply>("listed");
        QTest::addColumn<QStringList>("pages");
        QTest::addColumn<QString>("said");
        QTest::newRow("three open")
            << FakeReply::json(200, jsonOf(R"({"data": [{"id": 3}, {"id": 2}, {"id": 1}]})"))
            << QStringList{u""_s}
            << u"3 open order(s) are still on the server, not paid. The reset leaves them there."_s;
        QTest::newRow("a second page")
            << FakeReply::json(
                   200, jsonOf(R"({"data": [{"id": 3}], "meta": {"current_page": 1, "last_page": 2}})"))
            // Read twice: a list of two pages may move between them.
            << QStringList{u""_s, u"2"_s, u""_s, u"2"_s}
            << u"3 open order(s) are still on the server, not paid. The reset leaves them there."_s;
        QTest::newRow("none") << FakeReply::json(200, jsonOf(R"({"data": []})")) << QStringList{u""_s}
                              << QString();
        QTest::newRow("not read") << FakeReply::dropped() << QStringList{u""_s} << QString();
    }
    void theQuestionSaysHowManyOrdersStayOpen() {
        QFETCH(FakeReply, listed);
        QFETCH(QStringList, pages);
        QFETCH(QString, said);
        FakeServiceTill till;
        till.service.on("GET", u"pos/offline-bundle"_s).reply(500);
        till.service.on("GET", u"app/version"_s).reply(200, {{"data", Json::object()}});
        till.service.on("GET", u"orders"_s).handle([listed](const ReceivedRequest &request) {
            if (request.queryValue(u"page"_s) != u"2"_s) return listed;
            return FakeReply::json(
                200,
                jsonOf(R"({"data": [{"id": 2}, {"id": 1}], "meta": {"current_page": 2, "last_page": 2}})"));
        });
        QmlHarness h;
        QVERIFY(h.load(u"features/support/SupportScreen.qml"_s));
        QVERIFY(supportClick(h, u"reset-till"_s));
        QTRY_VERIFY(h.findVisible(u"reset-till-confirm"_s));
        QStringList asked;
        for (const ReceivedRequest &request : till.service.requestsTo("GET", u"orders"_s)) {
            QCOMPARE(request.queryValue(u"status"_s), u"held,confirmed"_s);
            asked << request.queryValue(u"page"_s);
        }
        // A GET dropped on a kept-alive connection goes out once more from Qt's own stack, on a fresh
        // connection, before the till hears that it failed: the till still read the first page once.
        if (listed.action == FakeReply::Action::drop) asked.removeDuplicates();
        QCOMPARE(asked, pages);
        QCOMPARE(bool(h.findVisible(u"reset-confirm-open-orders"_s)), !said.isEmpty());
        QCOMPARE(supportText(h, u"reset-confirm-open-orders"_s), said);
        if (!said.isEmpty()) QVERIFY(!h.screenshot(u"support-reset-open-orders"_s).isEmpty());
        QVERIFY(h.click(u"reset-till-keep"_s));
        QTRY_VERIFY(!h.findVisible(u"reset-till-confirm"_s));
        QML_VERIFY_CLEAN(h);
    }

    // A count that fails ends "Checking…" and says so under the section.
    void aFailedCountIsShown() {
        FakeServiceTill till;
        till.service.on("GET", u"pos/offline-bundle"_s).reply(500);
        till.service.on("GET", u"app/version"_s).reply(200, {{"data", Json::object()}});
        QmlHarness h;
        QVERIFY(h.load(u"features/support/SupportScreen.qml"_s));
        awaitTask(till.database->close());
        till.database = nullptr;
        QVERIFY(supportClick(h, u"reset-till"_s));
        QTRY_VERIFY(shown(h.find(u"reset-till-error"_s)));
        QVERIFY(!supportText(h, u"reset-till-error"_s).isEmpty());
        QCOMPARE(supportText(h, u"reset-till"_s), u"Reset this till"_s);
        QVERIFY(h.find(u"reset-till"_s)->isEnabled());
        QVERIFY(!h.findVisible(u"reset-confirm"_s));
    }

    // "Keep it" leaves everything; "Reset", the manager's PIN and the service's confirmation wipe
    // the device, and "Pair this till" starts it again at pairing.
    void theWholeReset() {
        FakeService service;
        TillGround ground;
        AppRestart root(nullptr);
        ground.follow(root);
        root.registry().put(
            deviceWipeGroundProvider,
            std::make_unique<DeviceWipeGround>(DeviceWipeGround{
                .secrets =
                    [s = ground.sharedSecrets()] { return std::make_unique<InMemorySecretBackend>(s); },
                .databaseFolder = ground.folder()}));
        ground.store(u"tavrilo.terminal.device_token"_s, u"device-token"_s);
        ground.store(u"tavrilo.terminal.info"_s, u"{\"id\":4,\"name\":\"Front\",\"branch_id\":3}"_s);
        QVERIFY(root.registry().read(apiProvider).setBaseUrl(service.baseUrl()));
        service.on("GET", u"pos/offline-bundle"_s).reply(500);
        service.on("GET", u"app/version"_s).reply(200, {{"data", Json::object()}});
        service.on("POST", u"terminals/reset"_s).reply(200, {{"approver", {{"name", "Olga Owner"}}}});
        QTemporaryDir pictures;
        awaitTask(ImageStore::init(pictures.path()));
        QVERIFY(QFile(pictures.filePath(u"picture"_s)).open(QIODevice::WriteOnly));

        QmlHarness h;
        root.setWindow(&h.view());
        QVERIFY(h.load(u"features/support/SupportScreen.qml"_s));
        QVERIFY(supportClick(h, u"reset-till"_s));
        QTRY_VERIFY(h.findVisible(u"reset-till-confirm"_s));
        QVERIFY(!h.screenshot(u"support-reset-confirm"_s).isEmpty());
        QVERIFY(h.click(u"reset-till-keep"_s));
        QTRY_VERIFY(!h.findVisible(u"reset-till-confirm"_s));
        QVERIFY(h.find(u"reset-till"_s)->isEnabled());

        QVERIFY(supportClick(h, u"reset-till"_s));
        QTRY_VERIFY(h.findVisible(u"reset-till-confirm"_s));
        QVERIFY(h.click(u"reset-till-confirm"_s));
        QTRY_VERIFY(h.findVisible(u"manager-pin-field"_s));
        QCOMPARE(supportText(h, u"manager-pin-reason"_s), u"Resetting this till back to new."_s);
        QVERIFY(QFile::exists(QDir(ground.folder()).filePath(u"tavrilo.db"_s)));
        QVERIFY(!h.screenshot(u"support-reset-pin"_s).isEmpty());
        h.find(u"manager-pin-field"_s)->forceActiveFocus();
        typeKeys(h, u"2468"_s);
        QTRY_VERIFY_WITH_TIMEOUT(root.hasMessage(), 10'000);
        QCOMPARE(root.messageText(), reset_messages::confirmed);
        QVERIFY(root.wiped());
        QCOMPARE(service.last().body, QByteArray("{\"pin\":\"2468\"}"));
        QCOMPARE(QDir(ground.folder()).entryList({u"tavrilo.db*"_s}, QDir::Files), QStringList());
        QCOMPARE(QDir(pictures.path()).entryList(QDir::Files), QStringList());
        QVERIFY(ground.secrets().values.empty());

        // The next start: the reset frame's "Pair this till", then pairing.
        ground.useService(service);
        QmlHarness app;
        root.setWindow(&app.view());
        QVERIFY(app.load(u"app/AppRoot.qml"_s));
        QTRY_VERIFY(app.findVisible(u"restart-continue"_s));
        QCOMPARE(app.findVisible(u"restart-continue"_s)->property("text").toString(), u"Pair this till"_s);
        QVERIFY(!app.screenshot(u"support-reset-done"_s).isEmpty());
        QVERIFY(app.click(u"restart-continue"_s));
        QTRY_VERIFY_WITH_TIMEOUT(app.findVisible(u"pairing-form-step"_s), 10'000);
    }
};

QTEST_MAIN(TestSupportScreen)
#include "tst_support_screen.moc"
