// The till killed without warning (SIGKILL) while it gives tables rounds that queue (the first of
// each with the service out of reach) and pays them on the pay sheet, through a proxy that spoils a
// third of the requests; started again each time on the same files, then once more to pay what is
// still open. The kill points and the proxy's draws come from a seed, printed; TAVRILO_KILL_SEED
// replays a run and TAVRILO_FAULT_KILLS sets how many kills it makes (a longer run by hand).

#include "kill_run.h"
#include "queued_round_checks.h"

#include <QElapsedTimer>

#include <map>
#include <set>

using namespace Qt::StringLiterals;
using namespace kill_run;

class TestQueuedRoundKills : public QObject {
    Q_OBJECT

private slots:
    // Every table reported held is one order on the service, every order on it paid, each round on it once
    // (one the till was killed in once or not at all), paid exactly its total; nothing is left on the till,
    // and no tap was answered as changed on another till.
    void everyQueuedRoundPaidOnceThroughKills() {
        QElapsedTimer clock;
        clock.start();
        KillRun run;
        // Each table prints up to six lines: held, pass, a round or two, paid, pass.
        runWithKills(run, {.path = u"queued"_s,
                           .items = 2,
                           .linesPerItem = 6,
                           .killWithinMs = 250,
                           .keyWord = u"held"_s,
                           .kills = 6});
        if (QTest::currentTestFailed()) return;
        tillHoldsNothing(run, {u"remembered"_s, u"unknown"_s});

        std::map<QString, int> roundsSaid;
        std::set<QString> paidOnline;
        for (const QStringList &words : linesOf(run, u"paid"_s))
            if (words.value(2) == u"online") paidOnline.insert(words.value(1));
        for (const QStringList &words : linesOf(run, u"round"_s))
            ++roundsSaid[words.value(1)];
        int worded = 0;
        for (const QStringList &words : linesOf(run, u"worded"_s))
            worded += words.value(3).toInt();
        const auto byKey = queued_round_run::ordersByKey(run.state);
        QStringList faults;
        int held = 0;
        for (const QStringList &words : linesOf(run, u"held"_s)) {
            ++held;
            const auto found = byKey.find(words.value(2));
            if (found == byKey.end() || found->second.size() != 1)
                faults << words.value(1) + u" is on the service %1 time(s)"_s.arg(
                                               found == byKey.end() ? 0 : found->second.size());
        }
        // A table the till was killed in before it said so is on the service too, and as sound.
        std::map<QString, int> byTable;
        for (const local_service::OrderRecord &order : run.state.orders) {
            const QString table = QString::fromStdString(order.data.value("table_number", std::string()));
            if (++byTable[table] > 1) faults << table + u" is on the service more than once"_s;
            // An odd table takes two rounds, an even one; a round the till was killed in may be
            // there or not.
            const std::int64_t planned = 1 + table.mid(1).toInt() % 2;
            const std::int64_t said = roundsSaid[table];
            const auto fits = [&](const std::map<std::int64_t, std::int64_t> &lines) {
                const std::int64_t drinks =
                    lines.contains(order_run::waterVariant) ? lines.at(order_run::waterVariant) : 0;
                return lines.size() <= 2 && lines.contains(order_run::zingerVariant) &&
                       lines.at(order_run::zingerVariant) == 1 && drinks >= said &&
                       drinks <= std::min(said + 1, planned);
            };
            faults << queued_round_run::prefixed(
                table, queued_round_run::faultsOf(order, fits, paidOnline.contains(table)));
        }
        qInfo("%d tables held, %zu orders on the service, %d taps worded another till, %lld s, load %s", held,
              run.state.orders.size(), worded, clock.elapsed() / 1000,
              qPrintable(queued_round_run::loadNow()));
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u"\n"_s)));
        QCOMPARE(worded, 0);
    }
};

QTEST_GUILESS_MAIN(TestQueuedRoundKills)
#include "tst_queued_round_kills.moc"
