// The till killed without warning (SIGKILL) while it opens drawers, sells under them and counts
// them through a proxy that spoils a third of the requests, started again each time on the same
// files, then once more to finish what it still holds. In the end every drawer it opened is on the
// service once, closed with its own float and count and holding its own sales once each, and the
// till holds nothing more to send. TAVRILO_KILL_SEED replays a run; TAVRILO_FAULT_KILLS (5) makes
// it longer, each start taking on three more drawers.

#include "kill_run.h"

#include <map>
#include <set>

using namespace Qt::StringLiterals;
using namespace kill_run;

class TestDrawerKills : public QObject {
    Q_OBJECT

private slots:
    // Drawers opened, sold under and counted one after another (the driver's "drawers" path). Each
    // drawer that reached the till is on the service once, closed with its own float and count,
    // holding its own sales once each; no drawer is there that the till did not open, and nothing
    // of the drawers or their sales is left on the till.
    void everyDrawerOnceThroughKillsAndFaults() {
        KillRun run;
        // Each drawer prints about six lines: opening, opened, one or two sold, pass, closed.
        runWithKills(run,
                     {.path = u"drawers"_s, .items = 3, .linesPerItem = 6, .killWithinMs = 120, .kills = 5});
        if (QTest::currentTestFailed()) return;
        tillHoldsNothing(run);
        const std::vector<QStringList> drawersLeft = linesOf(run, u"drawers"_s);
        QVERIFY(!drawersLeft.empty());
        QCOMPARE(drawersLeft.back().mid(1), (QStringList{u"unsent=0"_s, u"open=0"_s}));

        std::set<int> asked;
        for (const QStringList &words : linesOf(run, u"opening"_s))
            asked.insert(words.value(1).toInt());
        // A drawer's number is its float; its count and its sales follow from it.
        std::map<int, const local_service::ShiftRecord *> byNumber;
        std::map<QString, const local_service::ShiftRecord *> byUuid;
        for (const local_service::ShiftRecord &shift : run.state.shifts) {
            const int number = qRound(shift.openingFloat);
            QVERIFY2(shift.openingFloat == number && !byNumber.contains(number),
                     qPrintable(u"drawer of float %1 is on the service twice or is none of the till's"_s.arg(
                         shift.openingFloat)));
            QVERIFY2(asked.contains(number), qPrintable(u"drawer %1 was never opened"_s.arg(number)));
            byNumber[number] = &shift;
            byUuid[shift.clientUuid] = &shift;
            QVERIFY2(!shift.open, qPrintable(u"drawer %1 is still open on the service"_s.arg(number)));
            QCOMPARE(shift.countedCash, std::optional(number + 1000.5));
        }
        std::map<std::int64_t, int> salesByShift;
        std::map<QString, const local_service::OrderRecord *> byKey;
        for (const local_service::OrderRecord &order : run.state.orders) {
            QVERIFY(order.clientUuid);
            QVERIFY2(!byKey.contains(*order.clientUuid), "a sale's key is on the service twice");
            byKey[*order.clientUuid] = &order;
            QVERIFY2(order.shiftId, "a sale is on the service under no drawer");
            ++salesByShift[*order.shiftId];
        }
        for (const auto &[number, shift] : byNumber)
            QVERIFY2(salesByShift[shift->id] == 1 + number % 2,
                     qPrintable(u"drawer %1 holds %2 sales"_s.arg(number).arg(salesByShift[shift->id])));

        std::set<int> opened;
        for (const QStringList &words : linesOf(run, u"opened"_s)) {
            opened.insert(words.value(1).toInt());
            QVERIFY2(byUuid.contains(words.value(2)),
                     qPrintable(u"drawer "_s + words.value(1) + u" is not on the service"_s));
            QCOMPARE(qRound(byUuid[words.value(2)]->openingFloat), words.value(1).toInt());
        }
        int sold = 0;
        for (const QStringList &words : linesOf(run, u"sold"_s)) {
            ++sold;
            const QString sale = words.value(3);
            QVERIFY2(byKey.contains(sale),
                     qPrintable(u"a sale of drawer "_s + words.value(1) + u" is lost"_s));
            QCOMPARE(byKey[sale]->shiftId, std::optional(byUuid[words.value(2)]->id));
        }
        qInfo("drawers asked for %zu, reported open %zu, closed on the service with their own float and "
              "count %zu of %zu there; sales reported %d, on the service %zu, each once in its drawer",
              asked.size(), opened.size(), byNumber.size(), run.state.shifts.size(), sold,
              run.state.orders.size());
    }
};

QTEST_GUILESS_MAIN(TestDrawerKills)
#include "tst_drawer_kills.moc"
