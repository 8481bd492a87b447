// The till killed without warning (SIGKILL) while it answers call-centre orders from the incoming
// banner through a proxy that spoils a third of the requests, started again each time on the same
// files, then once more to finish what it still holds. In the end each order is accepted or
// rejected on the service as the driver meant, each accepted order's kitchen ticket printed once
// (twice at most where a kill came between the print and the till's record of it), a rejected
// one's never, and the till holds nothing more. TAVRILO_KILL_SEED replays a run;
// TAVRILO_FAULT_KILLS (10) makes it longer.

#include "kill_run.h"
#include "support/fake_printer.h"
#include "tools/call_centre_orders.h"
#include "tools/order_driver.h"

#include <map>
#include <set>

using namespace Qt::StringLiterals;
using namespace kill_run;

class TestAcceptKills : public QObject {
    Q_OBJECT

private slots:
    // Call-centre orders placed and answered from the banner, every few rejected: each ends accepted
    // or rejected on the service as the driver meant, an accepted one's kitchen ticket printed on
    // the kitchen printer once (also when the accept's answer was lost or its start killed, and the
    // next start asked after it; twice at most when a kill came between its print and the till's
    // record of it), a rejected one's never.
    void everyAcceptOnceThroughKillsAndFaults() {
        fake_printer::FakePrinter kitchen;
        QVERIFY(kitchen.listen());
        KillRun run;
        qputenv("TAVRILO_KITCHEN_PRINTER_PORT", QByteArray::number(kitchen.port()));
        // Each order prints three lines: placed, its tap and what became of it.
        runWithKills(run, {.path = u"accepts"_s, .items = 3, .linesPerItem = 3, .killWithinMs = 250});
        qunsetenv("TAVRILO_KITCHEN_PRINTER_PORT");
        if (QTest::currentTestFailed()) return;
        tillHoldsNothing(run);
        // Every connection to the printer closed: no ticket is left on its way.
        QVERIFY(QTest::qWaitFor([&] { return kitchen.closedCount() == kitchen.connections().size(); },
                                patient(20'000)));

        // An accept a start reports without having tapped it was kept by an earlier, killed start.
        std::set<std::int64_t> finishedLater;
        std::set<QString> tappedThisStart;
        for (const QString &line : run.lines) {
            const QStringList words = line.split(u' ');
            if (words.value(0) == u"pass") tappedThisStart.clear();
            if (words.value(0) == u"accepting") tappedThisStart.insert(words.value(1));
            if (words.value(0) == u"accepted" && !tappedThisStart.contains(words.value(1)))
                finishedLater.insert(words.value(1).toLongLong());
        }
        const std::map<QString, int> tickets = call_centre::ticketsByOrder(kitchen.received());
        std::map<std::int64_t, std::string> statusOf;
        int accepted = 0;
        int printedAgain = 0;
        for (const local_service::OrderRecord &order : run.state.orders) {
            QVERIFY(order.data.value("call_centre", false));
            const std::string status = order.data.value("status", std::string());
            statusOf[order.id] = status;
            const QString reference = u"CC-%1"_s.arg(order.id, 4, 10, QChar(u'0'));
            const bool rejected = order.id % order_driver::rejectEvery == 0;
            QVERIFY2(status == (rejected ? "rejected" : "confirmed"),
                     qPrintable(reference + u" is "_s + QString::fromStdString(status)));
            const int printed = tickets.contains(reference) ? tickets.at(reference) : 0;
            // A printer takes bytes without a receipt: a start killed after an accept's tickets
            // went out but before the till forgot the accept leaves the next start to print them
            // again, rather than risk that they never printed. Only then may they print twice.
            const int mayPrint = rejected ? 0 : finishedLater.contains(order.id) ? 2 : 1;
            QVERIFY2(printed == mayPrint || (printed >= 1 && printed < mayPrint),
                     qPrintable(reference + u"'s kitchen ticket printed %1 times"_s.arg(printed)));
            if (!rejected) ++accepted;
            if (printed > 1) ++printedAgain;
        }
        for (const QStringList &words : linesOf(run, u"placed"_s))
            QVERIFY2(statusOf.contains(words.value(1).toLongLong()),
                     qPrintable(words.join(u' ') + u", but the service does not hold it"_s));
        for (const QString &word : {u"accepted"_s, u"rejected"_s})
            for (const QStringList &words : linesOf(run, word))
                QVERIFY2(statusOf[words.value(1).toLongLong()] ==
                             (word == u"accepted" ? "confirmed" : "rejected"),
                         qPrintable(words.join(u' ') + u", but the service does not say so"_s));
        qInfo(
            "%zu call-centre orders: %d accepted (%zu of them finished by a later start, %d printed twice), "
            "%zu rejected",
            statusOf.size(), accepted, finishedLater.size(), printedAgain,
            statusOf.size() - std::size_t(accepted));
    }
};

QTEST_GUILESS_MAIN(TestAcceptKills)
#include "tst_accept_kills.moc"
