// The printers screen's logic without its page: the rows change row by row as printers answer
// and a test print runs (never a reset), and whatever ends after the screen has gone is dropped.

#include "features/printing/local_printers.h"
#include "features/printing/printers_screen_controller.h"
#include "screen_kit/notices/notice_messenger.h"
#include "support/await_task.h"
#include "support/fake_printer.h"
#include "support/fake_service_till.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Two network printers on the fake printer, the second linked to the service's printer 5.
struct RowsTill : FakeServiceTill {
    fake_printer::FakePrinter printer;

    RowsTill() {
        if (!printer.listen()) qFatal("the fake printer could not listen");
        for (const QString &id : {u"a"_s, u"b"_s}) {
            LocalPrinter one{.id = id,
                             .name = id.toUpper(),
                             .transport = PrintTransport::network,
                             .host = u"127.0.0.1"_s,
                             .port = printer.port()};
            if (id == u"b"_s) one.serverPrinterId = 5;
            awaitTask(store().savePrinter(one.toRow()));
        }
    }
};

} // namespace

class TestPrintersScreenRows : public QObject {
    Q_OBJECT
private slots:
    void rowsChangeOneByOne() {
        RowsTill till;
        till.service.on("GET", u"printers"_s).reply(200, {{"data", nlohmann::ordered_json::array()}});
        PrintersScreenController screen(till.registry.registry());
        PrinterRowsModel &rows = *screen.rows();
        QAbstractItemModelTester tester(&rows, QAbstractItemModelTester::FailureReportingMode::QtTest);
        screen.start();
        QTRY_COMPARE_WITH_TIMEOUT(rows.rowCount(), 2, 10'000);
        QTRY_VERIFY_WITH_TIMEOUT(rows.rows()[0].statusText == u"Reachable"_s &&
                                     rows.rows()[1].statusText == u"Reachable"_s,
                                 10'000);

        QSignalSpy resets(&rows, &QAbstractItemModel::modelReset);
        QSignalSpy changed(&rows, &QAbstractItemModel::dataChanged);
        auto gate = std::make_shared<FakeGate>();
        till.service.on("POST", u"printers/5/test"_s).waitFor(gate).reply(500);
        screen.testPrint(u"b"_s);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed[0][0].toModelIndex().row(), 1);
        QVERIFY(rows.rows()[1].testing);
        QVERIFY(!rows.rows()[0].testing);
        // A second tap while it runs starts nothing.
        screen.testPrint(u"b"_s);
        QCOMPARE(changed.count(), 1);
        gate->open();
        // The service failed: the till's own test page goes to the printer instead.
        QTRY_VERIFY_WITH_TIMEOUT(!rows.rows()[1].testing, 10'000);
        QCOMPARE(rows.rows()[1].statusText, u"Ready"_s);
        QCOMPARE(changed.count(), 2);
        QCOMPARE(changed[1][0].toModelIndex().row(), 1);
        QCOMPARE(resets.count(), 0);
        QCOMPARE(till.registry->read(noticeMessengerProvider).message(), u"Test print sent."_s);
        QTRY_VERIFY(!till.printer.received().isEmpty());
    }

    // A test print that ends after the screen was closed shows nothing and touches nothing.
    void aTestPrintEndingAfterTheScreen() {
        RowsTill till;
        auto gate = std::make_shared<FakeGate>();
        till.service.on("POST", u"printers/5/test"_s).waitFor(gate).reply(500);
        awaitTask(till.registry->read(localPrintersProvider).load());
        auto screen = std::make_unique<PrintersScreenController>(till.registry.registry());
        screen->testPrint(u"b"_s);
        QVERIFY(screen->rows()->rows()[1].testing);
        screen.reset();
        gate->open();
        // The till's own page reached the printer and the connection closed: the print has ended.
        QTRY_VERIFY_WITH_TIMEOUT(till.printer.closedCount() >= 1, 10'000);
        QVERIFY(!till.printer.received().isEmpty());
        QVERIFY(!till.registry->read(noticeMessengerProvider).shown());
    }
};

QTEST_MAIN(TestPrintersScreenRows)
#include "tst_printers_screen_rows.moc"
