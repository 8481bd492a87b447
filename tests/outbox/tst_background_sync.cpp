// The background seam of this platform, which sends nothing while the application is closed, and
// the background pass kept for a platform that would start it: what it does with and without a
// signed-in session, and what it tells the scheduler.

#include "features/outbox/background_drain.h"
#include "features/outbox/background_sync.h"
#include "support/fake_service.h"
#include "support/offline_store_ground.h"

#include <QFile>
#include <QTest>

using namespace Qt::StringLiterals;

class TestBackgroundSync : public QObject {
    Q_OBJECT

    struct Ground {
        OfflineStoreGround g;
        FakeService service;

        // The drain is handed only the secrets, a folder and a clock, so the fake service's
        // address has to reach it through the secure store.
        Ground() { awaitTask(g.secure.setBaseUrl(service.baseUrl())); }
        bool drain() {
            return awaitTask(
                drainOutbox({.secrets = &g.backend, .databaseFolder = g.dir.path(), .clock = &g.clock}));
        }
        // Queries the database on each call, so a row read after the pass shows what the pass
        // wrote.
        OutboxOrder row(const QString &uuid) {
            return awaitTask(
                g.db.single<OutboxOrdersTable>({.where = equals(&OutboxOrder::clientUuid, uuid)}));
        }
    };

private slots:
    void thisPlatformSendsNothingInTheBackground() {
        NoBackgroundSync none;
        QVERIFY(!none.sendsInBackground());
        awaitTask(none.schedule());
        awaitTask(none.cancel());
    }

    void withoutASessionThePassTouchesNothing() {
        Ground t;
        // Having no session counts as done, not as a failure, so the answer is true even though
        // nothing was sent.
        QVERIFY(t.drain());
        // The missing file shows that the pass turned back before it opened a database; it also
        // means that the ground has not created one by itself.
        QVERIFY(!QFile::exists(t.g.dir.filePath(QString::fromLatin1(TavriloDatabase::fileName))));
        QVERIFY(t.service.requests().isEmpty());
    }

    void withASessionItSendsTheOutboxAndSaysWhetherItGotThrough_data() {
        QTest::addColumn<bool>("linkUp");
        QTest::addColumn<QString>("status");
        QTest::newRow("the service answers") << true << u"synced"_s;
        QTest::newRow("the service fails") << false << u"pending"_s;
    }
    void withASessionItSendsTheOutboxAndSaysWhetherItGotThrough() {
        QFETCH(bool, linkUp);
        QFETCH(QString, status);
        Ground t;
        // The token is what sets this case apart from the one above, and it must come back in the
        // Authorization header at the end.
        awaitTask(t.g.secure.setSessionToken(u"token"_s));
        awaitTask(t.g.store.holdSale(3, u"s1"_s, u"FT-1"_s, Json{{"type", "takeaway"}}, Json{{"total", 10}},
                                     t.g.at(0), std::nullopt, std::nullopt));
        // Left half-sent by an application that stopped.
        awaitTask(t.g.store.markSyncing(t.row(u"s1"_s).id));
        if (linkUp)
            t.service.on("POST", "orders").reply(201, {{"data", {{"id", 4}, {"total", 10}}}});
        else
            t.service.on("POST", "orders").reply(500);

        // The answer follows the service: true after the 201, false after the 500, which leaves
        // the sale pending for a later pass. One request in both cases means that a failed sale is
        // not tried again within the same pass.
        QCOMPARE(t.drain(), linkUp);
        QCOMPARE(t.row(u"s1"_s).status, status);
        QCOMPARE(t.service.count("POST", u"orders"_s), 1);
        QCOMPARE(t.service.last().header("Authorization"), QByteArray("Bearer token"));
    }
};

QTEST_MAIN(TestBackgroundSync)
#include "tst_background_sync.moc"
