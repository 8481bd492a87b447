// Two tills on the fake service side by side, as the screen tests hold them: the end of one waits
// for its own database to close, left open or closed, and not for the other's, which stays open
// until the other's own end.

#include "data/db/offline_store.h"
#include "support/await_task.h"
#include "support/fake_service_till.h"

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
};

QTEST_MAIN(TestRegistryTeardown)
#include "tst_registry_teardown.moc"
