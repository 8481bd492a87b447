// The announcements over the till on the fake service: read at once and on the interval only while
// someone is signed in online, cleared on sign-out, kept through a failed read, and the strips of
// each tone as the banner draws them.

#include "features/auth/session.h"
#include "features/support/announcement_banner_controller.h"
#include "support/await_task.h"
#include "support/fake_service_till.h"
#include "support/json_of.h"
#include "support/qml_harness.h"
#include "till_support/support_timers_bench.h"

#include <QTest>

using namespace Qt::StringLiterals;
using Json = nlohmann::ordered_json;

namespace {
Session signedIn(bool offline) {
    Session session;
    session.userName = u"Sana"_s;
    session.role = u"cashier"_s;
    session.isOffline = offline;
    return session;
}

Json listing(const std::vector<Json> &rows) { return Json{{"data", Json(rows)}}; }

Json row(std::int64_t id, const char *message, const char *tone = "info") {
    return Json{{"id", id}, {"title", nullptr}, {"message", message}, {"tone", tone}};
}

std::vector<std::int64_t> idsOf(const AnnouncementsNotifier &notifier) {
    std::vector<std::int64_t> ids;
    for (const TillAnnouncement &a : notifier.state().items)
        ids.push_back(a.id);
    return ids;
}

struct AnnouncementsGround {
    FakeServiceTill till;
    SupportTimerBench timers;
    AnnouncementsGround() {
        timers.placeIn(till.registry.registry());
        till.service.on("GET", u"announcements"_s).reply(200, listing({row(1, "Stock count tonight")}));
    }
    AnnouncementsNotifier &notifier() { return till.registry->read(announcementsProvider); }
    qsizetype reads() const { return till.service.count("GET", u"announcements"_s); }
};
} // namespace

class TestAnnouncements : public QObject {
    Q_OBJECT
private slots:
    void readsAsTheServiceSendsThem_data() {
        QTest::addColumn<QByteArray>("row");
        QTest::addColumn<qint64>("id");
        QTest::addColumn<QString>("title"); // "<none>" for none
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("tone");
        QTest::newRow("whole") << R"({"id":4,"title":" Closing ","message":"At 9","tone":"warning"})"_ba
                               << qint64(4) << u" Closing "_s << u"At 9"_s << u"warning"_s;
        QTest::newRow("blank title") << R"({"id":5,"title":"   ","message":"m"})"_ba << qint64(5)
                                     << u"<none>"_s << u"m"_s << u"info"_s;
        QTest::newRow("title alone") << R"({"id":6,"title":"Eid","message":null,"tone":null})"_ba << qint64(6)
                                     << u"Eid"_s << QString() << u"info"_s;
        QTest::newRow("fractional id") << R"({"id":7.9,"title":3,"message":"m","tone":"loud"})"_ba
                                       << qint64(7) << u"<none>"_s << u"m"_s << u"loud"_s;
    }
    void readsAsTheServiceSendsThem() {
        QFETCH(QByteArray, row);
        QFETCH(qint64, id);
        QFETCH(QString, title);
        QFETCH(QString, message);
        QFETCH(QString, tone);
        const TillAnnouncement a = TillAnnouncement::fromJson(jsonOf(row));
        QCOMPARE(a.id, id);
        QCOMPARE(a.title.value_or(u"<none>"_s), title);
        QCOMPARE(a.message, message);
        QCOMPARE(a.tone, tone);
    }

    // Offline no read; online at once and on every interval; another online sign-in does not read
    // early; sign-out clears and stops.
    void readsOnlyWhileSignedInOnline() {
        AnnouncementsGround g;
        g.till.registry->set(sessionProvider, std::optional(signedIn(true)));
        AnnouncementBannerController banner(g.till.registry.registry(), std::chrono::seconds(300));
        QVERIFY(!banner.refreshing());
        QTest::qWait(50);
        QCOMPARE(g.reads(), 0);

        g.till.registry->set(sessionProvider, std::optional(signedIn(false)));
        QTRY_COMPARE(idsOf(g.notifier()), std::vector<std::int64_t>{1});
        QCOMPARE(g.reads(), 1);
        QCOMPARE(g.timers.armed().size(), size_t(1));
        QCOMPARE(g.timers.armed().front()->armedFor(), std::chrono::milliseconds(300'000));

        Session other = signedIn(false);
        other.userName = u"Bilal"_s;
        g.till.registry->set(sessionProvider, std::optional(other));
        QTest::qWait(50);
        QCOMPARE(g.reads(), 1);

        g.till.service.on("GET", u"announcements"_s)
            .reply(200, listing({row(1, "a"), row(2, "b", "danger")}));
        g.timers.armed().front()->elapse();
        QTRY_COMPARE(idsOf(g.notifier()), (std::vector<std::int64_t>{1, 2}));
        QCOMPARE(g.timers.armed().size(), size_t(1));
        QCOMPARE(banner.lines().size(), 2);
        QCOMPARE(banner.lines().at(1).toMap().value(u"tone"_s).toString(), u"danger"_s);

        g.till.registry->set(sessionProvider, std::optional<Session>());
        QVERIFY(g.notifier().state().items.empty());
        QVERIFY(g.timers.armed().empty());
        QVERIFY(!banner.refreshing());
    }

    // A sign-in that turns offline clears the strips as a sign-out does.
    void anOfflineSignInClears() {
        AnnouncementsGround g;
        g.till.registry->set(sessionProvider, std::optional(signedIn(false)));
        AnnouncementBannerController banner(g.till.registry.registry(), std::chrono::seconds(300));
        QTRY_COMPARE(idsOf(g.notifier()), std::vector<std::int64_t>{1});
        g.till.registry->set(sessionProvider, std::optional(signedIn(true)));
        QVERIFY(g.notifier().state().items.empty());
        QVERIFY(g.timers.armed().empty());
    }

    // A read answered after the online sign-in ended changes nothing, so a later offline sign-in
    // does not show strips the sign-out cleared; while the sign-in lasts the answer is shown.
    void anAnswerAfterTheSignInEndedIsDropped_data() {
        QTest::addColumn<int>("ending"); // 0 stays signed in, 1 signs out, 2 turns offline, 3 cleared
        QTest::addColumn<bool>("shown");
        QTest::newRow("still signed in") << 0 << true;
        QTest::newRow("signed out") << 1 << false;
        QTest::newRow("turned offline") << 2 << false;
        QTest::newRow("cleared") << 3 << false;
    }
    void anAnswerAfterTheSignInEndedIsDropped() {
        QFETCH(int, ending);
        QFETCH(bool, shown);
        AnnouncementsGround g;
        auto gate = std::make_shared<FakeGate>();
        g.till.service.on("GET", u"announcements"_s).reply(200, listing({row(1, "a")})).waitFor(gate);
        g.till.registry->set(sessionProvider, std::optional(signedIn(false)));
        auto reading = g.notifier().refresh();
        QTRY_COMPARE(g.reads(), 1);
        if (ending == 1) g.till.registry->set(sessionProvider, std::optional<Session>());
        if (ending == 2) g.till.registry->set(sessionProvider, std::optional(signedIn(true)));
        if (ending == 3) g.notifier().clear();
        gate->open();
        awaitTask(std::move(reading));
        QCOMPARE(idsOf(g.notifier()), shown ? std::vector<std::int64_t>{1} : std::vector<std::int64_t>{});
    }

    // What a refresh leaves: a failed or misshapen answer keeps the last good list; an empty list
    // clears it.
    void aFailedReadKeepsTheList_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("kept");
        QTest::newRow("server error") << 500 << "{}"_ba << true;
        QTest::newRow("row without an id")
            << 200 << R"({"data":[{"id":2,"message":"b"},{"message":"c"}]})"_ba << true;
        QTest::newRow("id as text") << 200 << R"({"data":[{"id":"2","message":"b"}]})"_ba << true;
        QTest::newRow("data not a list") << 200 << R"({"data":{"id":2}})"_ba << true;
        QTest::newRow("empty list") << 200 << R"({"data":[]})"_ba << false;
        QTest::newRow("no data") << 200 << R"({"meta":1})"_ba << false;
    }
    void aFailedReadKeepsTheList() {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, kept);
        AnnouncementsGround g;
        g.till.registry->set(sessionProvider, std::optional(signedIn(false)));
        AnnouncementBannerController banner(g.till.registry.registry(), std::chrono::seconds(300));
        QTRY_COMPARE(idsOf(g.notifier()), std::vector<std::int64_t>{1});
        g.till.service.on("GET", u"announcements"_s).reply(status, jsonOf(body));
        g.timers.armed().front()->elapse();
        QTRY_COMPARE(g.reads(), 2);
        QTest::qWait(20);
        QCOMPARE(idsOf(g.notifier()), kept ? std::vector<std::int64_t>{1} : std::vector<std::int64_t>{});
        QCOMPARE(g.timers.armed().size(), size_t(1));
    }

    // Leaving the till screen stops the refresh and keeps what it showed.
    void leavingTheTillKeepsTheList() {
        AnnouncementsGround g;
        g.till.registry->set(sessionProvider, std::optional(signedIn(false)));
        {
            AnnouncementBannerController banner(g.till.registry.registry(), std::chrono::seconds(300));
            QTRY_COMPARE(idsOf(g.notifier()), std::vector<std::int64_t>{1});
        }
        QVERIFY(g.timers.live.empty());
        g.till.registry->set(sessionProvider, std::optional<Session>());
        QCOMPARE(idsOf(g.notifier()), std::vector<std::int64_t>{1});
    }

    // The three tones as strips, with the service's markup shown as written.
    void stripsByTone() {
        AnnouncementsGround g;
        g.till.service.on("GET", u"announcements"_s)
            .reply(200, listing({{{"id", 11},
                                  {"title", "Eid hours"},
                                  {"message", "Open till 2 am tonight."},
                                  {"tone", "info"}},
                                 {{"id", 12},
                                  {"title", "<b>Stock</b>"},
                                  {"message", "Count the drinks fridge before you close the drawer."},
                                  {"tone", "warning"}},
                                 {{"id", 13},
                                  {"title", nullptr},
                                  {"message", "Card payments are down: take cash only until further notice."},
                                  {"tone", "danger"}}}));
        g.till.registry->set(sessionProvider, std::optional(signedIn(false)));
        QmlHarness h({900, 260});
        QVERIFY(h.loadSource("import QtQuick\nimport Tavrilo\nRectangle {\n"
                             "  color: TavriloTheme.tokens.background\n"
                             "  AnnouncementBanner { width: parent.width; every: 300 }\n}\n"));
        QTRY_VERIFY(h.find(u"announcement-13"_s));
        QQuickItem *banner = h.find(u"announcement-banner"_s);
        QVERIFY(shown(banner));
        for (const QString &name : {u"announcement-11"_s, u"announcement-12"_s, u"announcement-13"_s}) {
            QQuickItem *strip = h.find(name);
            QVERIFY(shown(strip));
            QVERIFY(strip->height() >= 48);
            QCOMPARE(strip->width(), 900.0);
        }
        QCOMPARE(
            h.find(u"announcement-12"_s)->findChild<QQuickItem *>(u"announcement-title"_s)->property("text"),
            u"<b>Stock</b>  "_s);
        QCOMPARE(
            h.find(u"announcement-12"_s)->findChild<QQuickItem *>(u"announcement-icon"_s)->property("name"),
            u"campaign"_s);
        QVERIFY(!h.find(u"announcement-13"_s)->findChild<QQuickItem *>(u"announcement-title"_s)->isVisible());
        QCOMPARE(
            h.find(u"announcement-13"_s)->findChild<QQuickItem *>(u"announcement-icon"_s)->property("name"),
            u"error"_s);
        QVERIFY(!h.screenshot(u"announcement-banner"_s).isEmpty());

        // The list is app-wide: a till screen built again shows it before its own read comes back.
        QmlHarness again({900, 260});
        QVERIFY(again.loadSource("import QtQuick\nimport Tavrilo\nAnnouncementBanner { width: 900 }\n"));
        QTRY_VERIFY(shown(again.find(u"announcement-13"_s)));
        QML_VERIFY_CLEAN(again);

        g.till.registry->set(sessionProvider, std::optional<Session>());
        QTRY_VERIFY(!banner->isVisible());
        QVERIFY(!h.find(u"announcement-11"_s));
        QML_VERIFY_CLEAN(h);
    }
};

QTEST_MAIN(TestAnnouncements)
#include "tst_announcements.moc"
