// The till killed without warning (SIGKILL) while it answers call-centre orders from the incoming
// banner through a proxy that spoils a third of the requests, started again each time on the same
// files, then once more to finish what it still holds. In the end each order is accepted or
// rejected on the service as the driver meant, each accepted order's kitchen ticket printed once
// and never twice (none only where a kill came while it printed, which the next start says), a
// rejected one's never, and the till holds nothing more. TAVRILO_KILL_SEED replays a run;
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
    // next start asked after it), never twice, a rejected one's never.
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
        std::set<std::int64_t> unsure;
        for (const QStringList &words : linesOf(run, u"unsure"_s))
            unsure.insert(words.value(1).toLongLong());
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
        int missing = 0;
        for (const local_service::OrderRecord &order : run.state.orders) {
            QVERIFY(order.data.value("call_centre", false));
            const std::string status = order.data.value("status", std::string());
            statusOf[order.id] = status;
            const QString reference = u"CC-%1"_s.arg(order.id, 4, 10, QChar(u'0'));
            const bool rejected = order.id % order_driver::rejectEvery == 0;
            QVERIFY2(status == (rejected ? "rejected" : "confirmed"),
                     qPrintable(reference + u" is "_s + QString::fromStdString(status)));
            const int printed = tickets.contains(reference) ? tickets.at(reference) : 0;
            // A printer takes bytes without a receipt: a start killed while an accept's tickets
            // printed cannot know whether they came out. The next start does not print them again
            // (the kitchen would make the order twice) but tells the cashier to look, so only then
            // may they be missing.
            const int mayPrint = rejected ? 0 : 1;
            QVERIFY2(printed == mayPrint || (printed == 0 && !rejected && unsure.contains(order.id)),
                     qPrintable(reference + u"'s kitchen ticket printed %1 times"_s.arg(printed)));
            if (!rejected) ++accepted;
            if (!rejected && printed == 0) ++missing;
        }
        for (const QStringList &words : linesOf(run, u"placed"_s))
            QVERIFY2(statusOf.contains(words.value(1).toLongLong()),
                     qPrintable(words.join(u' ') + u", but the service does not hold it"_s));
        for (const QString &word : {u"accepted"_s, u"rejected"_s})
            for (const QStringList &words : linesOf(run, word))
                QVERIFY2(statusOf[words.value(1).toLongLong()] ==
                             (word == u"accepted" ? "confirmed" : "rejected"),
                         qPrintable(words.join(u' ') + u", but the service does not say so"_s));
        qInfo("%zu call-centre orders: %d accepted (%zu of them finished by a later start, %zu killed while "
              "printing, %d of those not printed), %zu rejected",
              statusOf.size(), accepted, finishedLater.size(), unsure.size(), missing,
              statusOf.size() - std::size_t(accepted));
    }
};

QTEST_GUILESS_MAIN(TestAcceptKills)
#include "tst_accept_kills.moc"
