// The version check against the fake service: what it asks, how it reads the answer (a value of
// the wrong type is no answer at all), failures that become the empty answer without passing for
// "up to date", and "Check" asking again with only the latest answer counting.

#include "features/support/app_update.h"
#include "support/fake_service_till.h"
#include "till_support/update_metatypes.h"

#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;
using Json = nlohmann::ordered_json;

namespace {
// Each case builds its own FakeServiceTill, scripts the reply to GET app/version, and only then
// reads appUpdateProvider, since that read is enough to send the question. The reply arrives
// through the event loop, so the cases wait until the phase leaves asking before they compare the
// phase, the update and requiresUpdate(). Leaving asking covers both answered and failed, so a
// finished wait says nothing yet about success. Later cases script raw bodies, failures and a held
// reply to reach the less ordinary paths.
bool settled(const AppUpdateCheck &check) { return check.phase() != AppUpdateCheck::Phase::asking; }
} // namespace

class TestVersionCheck : public QObject {
    Q_OBJECT
private slots:
    void asksForThisBuildOnThisPlatform() {
        FakeServiceTill till;
        // An empty data object is enough to settle the check; this case looks only at the request.
        till.service.on("GET", u"app/version"_s).reply(200, {{"data", Json::object()}});
        AppUpdateCheck &check = till.registry->read(appUpdateProvider);
        QTRY_VERIFY(settled(check));
        QCOMPARE(till.service.count("GET", u"app/version"_s), 1);
        QCOMPARE(till.service.last().queryValue(u"build"_s), u"49"_s);
        QCOMPARE(till.service.last().queryValue(u"platform"_s), u"linux"_s);
        // The build number shows twice, as 49 in the query and in the label's brackets, so a new
        // build number means changing both literals.
        QCOMPARE(this_build::label(), u"1.0.48 (49)"_s);
    }

    // Qt Test runs this first and then calls readsTheAnswer once per row; the column names must
    // match the QFETCH names there.
    void readsTheAnswer_data() {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<bool>("failed");
        QTest::addColumn<AppUpdate>("expected");
        QTest::addColumn<QString>("label");

        const QByteArray full = QByteArray::fromStdString(Json{
            {"data",
             {{"version", "1.0.50"},
              {"build", 50},
              {"url", "https:/"
                      "/dl.example/t.deb"},
              {"update_available", true},
              {"mandatory", true},
              {"notes", "Faster receipts."},
              {"released_at", "2026-12-01"},
              {"sha256", "ab"}}}}.dump());
        QTest::newRow("every field") << full << false
                                     << AppUpdate{.version = u"1.0.50"_s,
                                                  .build = 50,
                                                  .url = u"https:/"
                                                         "/dl.example/t.deb"_s,
                                                  .updateAvailable = true,
                                                  .mandatory = true,
                                                  .notes = u"Faster receipts."_s,
                                                  .releasedAt = u"2026-12-01"_s,
                                                  .sha256 = u"ab"_s}
                                     << u"1.0.50 (50)"_s;
        // The version sits outside data, so it is not picked up, yet the question still counts as
        // answered.
        QTest::newRow("no data") << QByteArray(R"({"version":"9"})") << false << AppUpdate{} << u"unknown"_s;
        QTest::newRow("data not an object")
            << QByteArray(R"({"data":[1]})") << false << AppUpdate{} << u"unknown"_s;
        // Wrongly typed flags do not fail the answer, and a version without a build gets a
        // question mark in its label.
        QTest::newRow("flags as text count false")
            << QByteArray(R"({"data":{"version":"2","update_available":"true","mandatory":1}})") << false
            << AppUpdate{.version = u"2"_s} << u"2 (?)"_s;
        // JSON reads 51.0 as a floating-point number, and build still comes out as 51.
        QTest::newRow("a build with a fraction counts whole")
            << QByteArray(R"({"data":{"version":"2","build":51.0}})") << false
            << AppUpdate{.version = u"2"_s, .build = 51} << u"2 (51)"_s;
        QTest::newRow("nulls are missing")
            << QByteArray(R"({"data":{"version":null,"url":null,"build":null}})") << false << AppUpdate{}
            << u"unknown"_s;
        // One unusable field discards the whole answer: the readable version 2 and the true flag
        // are lost with it.
        QTest::newRow("build as text")
            << QByteArray(R"({"data":{"version":"2","build":"50","update_available":true}})") << true
            << AppUpdate{} << u"unknown"_s;
        QTest::newRow("url as a number") << QByteArray(R"({"data":{"url":5,"update_available":true}})")
                                         << true << AppUpdate{} << u"unknown"_s;
        QTest::newRow("notes as an object")
            << QByteArray(R"({"data":{"notes":{},"update_available":true,"mandatory":true}})") << true
            << AppUpdate{} << u"unknown"_s;
    }
    void readsTheAnswer() {
        QFETCH(QByteArray, answer);
        QFETCH(bool, failed);
        QFETCH(AppUpdate, expected);
        QFETCH(QString, label);
        FakeServiceTill till;
        // The body goes out as raw bytes, so each row controls the exact JSON types.
        till.service.on("GET", u"app/version"_s).replyRaw(200, answer, "application/json");
        AppUpdateCheck &check = till.registry->read(appUpdateProvider);
        QTRY_VERIFY(settled(check));
        QCOMPARE(check.phase(), failed ? AppUpdateCheck::Phase::failed : AppUpdateCheck::Phase::answered);
        QVERIFY(check.update() == expected);
        QCOMPARE(check.update().label(), label);
        // In the last row the body says mandatory is true, but a failed read must not demand an
        // update.
        QCOMPARE(check.requiresUpdate(), expected.mandatory && !failed);
    }

    // No connection and a service in trouble give the empty answer, marked as a failed question.
    void failuresAreTheEmptyAnswer_data() {
        QTest::addColumn<int>("status");
        // Zero is no HTTP status; it selects the dropped connection below.
        QTest::newRow("dropped") << 0;
        QTest::newRow("500") << 500;
        QTest::newRow("404") << 404;
    }
    void failuresAreTheEmptyAnswer() {
        QFETCH(int, status);
        FakeServiceTill till;
        if (status == 0)
            till.service.on("GET", u"app/version"_s).drop();
        else
            till.service.on("GET", u"app/version"_s).reply(status, {{"message", "No."}});
        AppUpdateCheck &check = till.registry->read(appUpdateProvider);
        QTRY_VERIFY_WITH_TIMEOUT(settled(check), 10'000);
        QCOMPARE(check.phase(), AppUpdateCheck::Phase::failed);
        QVERIFY(check.update() == AppUpdate{});
        QVERIFY(!check.requiresUpdate());
        // A failed question is not asked again by itself.
        const qsizetype asked = till.service.count("GET", u"app/version"_s);
        // qWait keeps the event loop running, so a repeat sent within these 100 ms would be
        // counted.
        QTest::qWait(100);
        QCOMPARE(till.service.count("GET", u"app/version"_s), asked);
    }

    // "Check" forgets the answer and asks again; an answer that comes after a newer question is
    // dropped.
    void recheckAsksAgainAndOnlyTheLatestCounts() {
        FakeServiceTill till;
        // Shared between the test and the first reply, so the test can release that reply later.
        auto firstAnswer = std::make_shared<FakeGate>();
        int asked = 0;
        till.service.on("GET", u"app/version"_s).handle([&](const ReceivedRequest &) {
            FakeReply reply = FakeReply::json(
                200,
                {{"data", {{"version", ++asked == 1 ? "1.0.60" : "1.0.61"}, {"update_available", true}}}});
            // The count was already raised while the reply was built: request 1 carries 1.0.60 and
            // is held, request 2 carries 1.0.61 and goes straight out.
            if (asked == 1) reply.gate = firstAnswer;
            return reply;
        });
        AppUpdateCheck &check = till.registry->read(appUpdateProvider);
        // The first request must reach the service before the recheck, or the gate could hold the
        // wrong question.
        QTRY_COMPARE(till.service.count("GET", u"app/version"_s), 1);
        QSignalSpy changed(&check, &AppUpdateCheck::changed);
        check.recheck();
        QCOMPARE(check.phase(), AppUpdateCheck::Phase::asking);
        QTRY_VERIFY(settled(check));
        QCOMPARE(check.update().version, std::optional(u"1.0.61"_s));
        firstAnswer->open();
        // Gives the released 1.0.60 time to arrive; without it the next comparison would prove
        // nothing.
        QTest::qWait(100);
        QCOMPARE(check.update().version, std::optional(u"1.0.61"_s));
        // The spy started after the first question, so two signals fit the return to asking and
        // the arrival of 1.0.61; a third would mean the late reply was noticed.
        QCOMPARE(changed.count(), 2);
    }
};

// The moc include that follows is needed because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TestVersionCheck)
#include "tst_version_check.moc"
