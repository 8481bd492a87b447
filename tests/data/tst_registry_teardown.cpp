// Two tills on the fake service side by side, as the screen tests hold them: the end of one waits
// for its own database to close, left open or closed, and not for the other's, which stays open
// until the other's own end. A till torn down in the very coroutine that closed its database (a
// program of the tests ending its work) ends at once too.

#include "data/db/offline_store.h"
#include "support/await_task.h"
#include "support/fake_service_till.h"
#include "support/in_memory_secret_backend.h"

#include <QRegularExpression>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;

class TestRegistryTeardown : public QObject {
    Q_OBJECT
private slots:
    void oneTillsEndWaitsForItsOwnDatabaseAlone_data() {
        QTest::addColumn<bool>("closedFirst");
        QTest::newRow("closed by the till") << true;
        QTest::newRow("left open to the teardown") << false;
    }
    void oneTillsEndWaitsForItsOwnDatabaseAlone() {
        QFETCH(bool, closedFirst);
        QTest::failOnWarning(QRegularExpression(u"still closing"_s));
        auto first = std::make_unique<FakeServiceTill>();
        FakeServiceTill second;
        awaitTask(first->database->count<OutboxOrdersTable>());
        awaitTask(second.database->count<OutboxOrdersTable>());
        QCOMPARE(TavriloDatabase::objectsInFlight(), 2);
        if (!closedFirst) first->database = nullptr;
        first.reset();
        QCOMPARE(TavriloDatabase::objectsInFlight(), 1);
        QCOMPARE(awaitTask(second.database->count<OutboxOrdersTable>()), 0);
    }

    void aTillEndedWhereItsCloseResumedItEndsAtOnce() {
        QTest::failOnWarning(QRegularExpression(u"still closing"_s));
        // The registry goes at the coroutine's end, on the close's own resumption of it.
        auto working = []() -> QCoro::Task<> {
            TestRegistry registry;
            registry->put(secretBackendProvider, std::unique_ptr<SecretBackend>(new InMemorySecretBackend));
            TavriloDatabase &db = registry->put(
                databaseProvider,
                std::make_unique<TavriloDatabase>(registry->read(secureStoreProvider), registry.tempPath()));
            auto counting = db.count<OutboxOrdersTable>();
            co_await counting;
            auto closing = db.close();
            co_await closing;
        };
        awaitTask(working());
        QCOMPARE(TavriloDatabase::objectsInFlight(), 0);
    }
};

QTEST_MAIN(TestRegistryTeardown)
#include "tst_registry_teardown.moc"
