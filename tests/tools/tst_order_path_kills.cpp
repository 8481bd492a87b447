// The till killed without warning (SIGKILL) while it works an order path through a proxy that
// spoils a third of the requests, started again each time on the same files, then once more to
// finish what it still holds: tables held with a round, tables paid from the pay sheet, the
// waiter's sends and the dispatch board's steps. In the end each is on the service exactly once and
// the till holds nothing more to send. The kill points and the proxy's draws come from a seed,
// printed; TAVRILO_KILL_SEED replays a run and TAVRILO_FAULT_KILLS sets how many kills it makes (a
// longer run by hand).
//
// Call-centre orders answered from the banner go the same way, and each accepted order's kitchen
// ticket prints once.

#include "local_service/local_service.h"
#include "local_service/service_state.h"
#include "support/fake_printer.h"
#include "support/fault_proxy.h"
#include "support/json_of.h"
#include "support/order_run.h"
#include "support/patience.h"
#include "tools/call_centre_orders.h"
#include "tools/order_driver.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <map>
#include <memory>
#include <random>
#include <set>

using namespace Qt::StringLiterals;
using Json = nlohmann::ordered_json;

namespace {

quint32 killSeed() {
    bool given = false;
    const quint32 seed = qEnvironmentVariable("TAVRILO_KILL_SEED").toUInt(&given);
    return given ? seed : std::random_device{}();
}

int killsOfThisRun() {
    bool given = false;
    const int kills = qEnvironmentVariable("TAVRILO_FAULT_KILLS").toInt(&given);
    return given && kills > 0 ? kills : 10;
}

// One start of the driver: what it printed, and whether it was killed.
struct DriverRun {
    QStringList lines;
    bool killed = false;
    bool failed = false;
    QString errors;
};

// Starts the driver and, with `killAt`, kills it once it has printed that many lines of its work
// (and a moment more); waits for its end on the event loop, so the service and proxy of this
// process go on answering.
DriverRun runDriver(const QStringList &arguments, std::optional<int> killAt, int afterMs) {
    DriverRun run;
    QProcess driver;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"ASAN_OPTIONS"_s, u"detect_leaks=0"_s);
    driver.setProcessEnvironment(env);
    QByteArray pending;
    bool killing = false;
    QObject::connect(&driver, &QProcess::readyReadStandardOutput, &driver, [&] {
        pending += driver.readAllStandardOutput();
        qsizetype end;
        while ((end = pending.indexOf('\n')) >= 0) {
            run.lines << QString::fromUtf8(pending.left(end));
            pending.remove(0, end + 1);
        }
        if (killAt && !killing && run.lines.size() >= *killAt) {
            killing = true;
            QTimer::singleShot(afterMs, &driver, [&driver] { driver.kill(); });
        }
    });
    driver.start(QCoreApplication::applicationDirPath() + u"/tools_order_driver"_s, arguments);
    if (!QTest::qWaitFor([&] { return driver.state() == QProcess::NotRunning; }, patient(180'000))) {
        driver.kill();
        driver.waitForFinished();
        run.failed = true;
        run.errors = u"the driver did not end"_s;
        return run;
    }
    run.killed = killing && driver.exitStatus() == QProcess::CrashExit;
    run.failed = !run.killed && (driver.exitStatus() != QProcess::NormalExit || driver.exitCode() != 0);
    run.errors = QString::fromUtf8(driver.readAllStandardError());
    return run;
}

// A path's run through kills: every line each start printed, the last start's report of what the
// till still holds, and what the service holds in the end.
struct KillRun {
    QStringList lines;
    std::map<QString, int> left;
    local_service::ServiceState state;
    QList<FaultProxy::Carried> carried;
};

// The words of a line that starts with `word`, each line once, in the order printed.
std::vector<QStringList> linesOf(const KillRun &run, const QString &word) {
    std::vector<QStringList> found;
    for (const QString &line : run.lines)
        if (const QStringList words = line.split(u' '); words.value(0) == word) found.push_back(words);
    return found;
}

// A path of the driver: each start takes on `items` new tables or deliveries, each of which prints
// `linesPerItem` lines; a kill comes up to `killWithinMs` after a line, long enough on a path whose
// next step sends its requests a while after the line to meet the till inside them; the keys the
// last start is given are the third words of its `keyWord` lines.
struct PathRun {
    QString path;
    int items = 4;
    int linesPerItem = 1;
    int killWithinMs = 40;
    QString keyWord{};
};

// Starts the driver on the path with kills at seeded points until it was killed often enough, then
// once more with nothing new, to finish the work and report what the till still holds.
void runWithKills(KillRun &run, const PathRun &path) {
    const quint32 seed = killSeed();
    qInfo("seed %u (TAVRILO_KILL_SEED=%u replays it)", seed, seed);
    std::mt19937 random(seed);
    const auto pick = [&random](int low, int high) {
        return std::uniform_int_distribution(low, high)(random);
    };

    QTemporaryDir serviceFolder;
    QTemporaryDir tillFolder;
    const QString stateFile = serviceFolder.filePath(u"state.json"_s);
    int kills = 0;
    int starts = 0;
    {
        local_service::Options options;
        options.dataFile = QStringLiteral(TAVRILO_LOCAL_SERVICE_SOURCE_DIR) + u"/demo_data.json"_s;
        options.stateFile = stateFile;
        local_service::LocalService central(std::move(options));
        QVERIFY(central.listenOnLoopback(0) != 0);
        FaultProxy proxy(central.baseUrl(), ~seed);
        QVERIFY(proxy.listen());
        const QString base = proxy.baseUrl().toString();

        while (kills < killsOfThisRun()) {
            QVERIFY2(++starts <= 4 * killsOfThisRun(), "too few starts were killed");
            const QStringList arguments{base, tillFolder.path(), path.path, QString::number(starts * 100),
                                        QString::number(path.items)};
            // The pass of what was left prints a line first.
            const DriverRun driven =
                runDriver(arguments, pick(1, path.linesPerItem * path.items + 1), pick(0, path.killWithinMs));
            QVERIFY2(!driven.failed, qPrintable(driven.errors));
            if (driven.killed) ++kills;
            run.lines << driven.lines;
        }
        QStringList arguments{base, tillFolder.path(), path.path, QString::number(++starts * 100), u"0"_s};
        for (const QStringList &words : linesOf(run, path.keyWord))
            arguments << words.value(2);
        const DriverRun last = runDriver(arguments, std::nullopt, 0);
        QVERIFY2(!last.failed, qPrintable(last.errors));
        run.lines << last.lines;
        const QStringList report = last.lines.value(last.lines.size() - 1).split(u' ');
        QCOMPARE(report.value(0), u"left"_s);
        for (const QString &pair : report.mid(1))
            run.left[pair.section(u'=', 0, 0)] = pair.section(u'=', 1).toInt();
        qInfo("%d starts, %d kills", starts, kills);
        for (const auto &[fault, count] : proxy.counts())
            qInfo("%s: %d", proxyFaultName(fault), count);
        run.carried = proxy.carried();
    }
    run.state = local_service::StateStore(stateFile).open();
}

QString tableOf(const local_service::OrderRecord &order) {
    return QString::fromStdString(order.data.value("table_number", Json()).is_string()
                                      ? order.data["table_number"].get<std::string>()
                                      : std::string());
}

// Nothing is left on the till: no sale, hold, round or step to send, none refused or to check.
void tillHoldsNothing(const KillRun &run, const QStringList &also = {}) {
    QStringList held;
    for (const QString &what :
         QStringList{u"unsent"_s, u"rejected"_s, u"discrepancy"_s, u"holds"_s, u"rounds"_s, u"steps"_s} +
             also) {
        QVERIFY2(run.left.contains(what), qPrintable(what));
        if (run.left.at(what) != 0) held << u"%1 %2"_s.arg(run.left.at(what)).arg(what);
    }
    QVERIFY2(held.isEmpty(), qPrintable(u"the till still holds "_s + held.join(u", "_s)));
}

} // namespace

class TestOrderPathKills : public QObject {
    Q_OBJECT

private slots:
    // Every table reported held is one order on the service, no table is there twice, a round
    // reported sent is on its order once (one the till was killed in is there once or not at all).
    void everyTableOnceThroughKillsAndFaults() {
        KillRun run;
        // Each table prints four lines: held, pass, round, pass.
        runWithKills(run, {.path = u"tables"_s, .linesPerItem = 4});
        if (QTest::currentTestFailed()) return;
        tillHoldsNothing(run);

        std::map<QString, int> byTable;
        std::map<QString, const local_service::OrderRecord *> byKey;
        for (const local_service::OrderRecord &order : run.state.orders) {
            ++byTable[tableOf(order)];
            QVERIFY(order.clientUuid);
            QVERIFY2(!byKey.contains(*order.clientUuid), "an order's key is on the service twice");
            byKey[*order.clientUuid] = &order;
        }
        for (const auto &[table, count] : byTable)
            QVERIFY2(count == 1, qPrintable(table + u" is on the service more than once"_s));
        std::set<QString> roundSent;
        for (const QStringList &words : linesOf(run, u"round"_s))
            roundSent.insert(words.value(1));
        for (const QStringList &words : linesOf(run, u"held"_s)) {
            const QString table = words.value(1);
            QVERIFY2(byKey.contains(words.value(2)), qPrintable(table + u" is not on the service"_s));
            const std::int64_t water =
                order_run::linesByVariant(byKey[words.value(2)]->data)[order_run::waterVariant];
            QVERIFY2(water <= 1, qPrintable(table + u"'s round is on it twice"_s));
            if (roundSent.contains(table)) QVERIFY2(water == 1, qPrintable(table + u"'s round is lost"_s));
        }
    }

    // Tables held and paid from the pay sheet, online or held in the outbox when the service did
    // not answer, some parked here first: each table is paid once, its payments come to its
    // total, and no sale, parked table or payment key of unknown outcome is left on the till.
    void everyPaymentOnceThroughKillsAndFaults() {
        KillRun run;
        // Each table prints three lines: held, paid, pass.
        runWithKills(run, {.path = u"pay"_s, .linesPerItem = 3, .killWithinMs = 250, .keyWord = u"held"_s});
        if (QTest::currentTestFailed()) return;
        tillHoldsNothing(run, {u"remembered"_s, u"unknown"_s});

        std::map<QString, int> byTable;
        std::set<QString> keys;
        for (const local_service::OrderRecord &order : run.state.orders) {
            const QString table = tableOf(order);
            ++byTable[table];
            if (order.clientUuid) keys.insert(*order.clientUuid);
            QCOMPARE(order.data.value("status", std::string()), std::string("completed"));
            QCOMPARE(order_run::linesByVariant(order.data),
                     (std::map<std::int64_t, std::int64_t>{{order_run::zingerVariant, 1},
                                                           {order_run::waterVariant, 2}}));
            double payments = 0;
            for (const Json &payment : order.data.value("payments", Json::array()))
                payments += payment.value("amount", 0.0);
            QVERIFY2(
                qFuzzyCompare(payments, order.data.value("total", 0.0)),
                qPrintable(table + u" is paid %1 of %2"_s.arg(payments).arg(order.data.value("total", 0.0))));
        }
        for (const auto &[table, count] : byTable)
            QVERIFY2(count == 1, qPrintable(table + u" is on the service more than once"_s));
        for (const QStringList &words : linesOf(run, u"held"_s))
            QVERIFY2(keys.contains(words.value(2)), qPrintable(words.value(1) + u" is not on the service"_s));
        std::map<QString, int> paidHow;
        for (const QStringList &words : linesOf(run, u"paid"_s))
            ++paidHow[words.mid(2).join(u' ')];
        qInfo("%zu tables paid on the service", run.state.orders.size());
        for (const auto &[how, count] : paidHow)
            qInfo("reported paid, %s: %d", qPrintable(how), count);
    }

    // The waiter's screen sends a dish, then a drink, per table; after a restart the waiter opens
    // the open tables and sends what each lacks. Each table's lines are on the service exactly once.
    void everyWaiterSendOnceThroughKillsAndFaults() {
        KillRun run;
        // Each table prints two lines: its dish sent, its drink sent.
        runWithKills(run, {.path = u"waiter"_s, .linesPerItem = 2});
        if (QTest::currentTestFailed()) return;
        tillHoldsNothing(run);

        std::map<QString, int> byTable;
        for (const local_service::OrderRecord &order : run.state.orders) {
            const QString table = tableOf(order);
            ++byTable[table];
            QVERIFY2(order_run::linesByVariant(order.data) ==
                         (std::map<std::int64_t, std::int64_t>{{order_run::zingerVariant, 1},
                                                               {order_run::waterVariant, 1}}),
                     qPrintable(table + u" holds "_s + QString::fromStdString(order.data["items"].dump())));
        }
        for (const auto &[table, count] : byTable)
            QVERIFY2(count == 1, qPrintable(table + u" is on the service more than once"_s));
        for (const QStringList &words : linesOf(run, u"sent"_s))
            QVERIFY2(byTable.contains(words.value(1)),
                     qPrintable(words.value(1) + u" is not on the service"_s));
        qInfo("%zu tables on the service", byTable.size());
    }

    // Deliveries taken through the board's steps (assign, out, delivered), live or kept on the till
    // under their keys. Each order ends delivered with its rider, each step taken once under one
    // key, and the service's answers to the steps show each order going forward only.
    void everyDispatchStepOnceAndInOrderThroughKillsAndFaults() {
        KillRun run;
        // Each delivery prints seven lines: placed, pass, and a step and a pass for each of three.
        runWithKills(run, {.path = u"dispatch"_s, .items = 2, .linesPerItem = 7, .killWithinMs = 120});
        if (QTest::currentTestFailed()) return;
        tillHoldsNothing(run);

        std::map<std::int64_t, QStringList> statuses;
        for (const FaultProxy::Carried &carried : run.carried) {
            const QStringList parts = QUrl(carried.path).path().split(u'/');
            const qsizetype at = parts.indexOf(u"dispatch"_s);
            if (carried.method != "POST" || at < 2 || carried.status != 200) continue;
            // The service answers every step with its JSON.
            const Json answer = jsonOf(carried.answer);
            const Json data = answer.is_object() ? answer.value("data", Json()) : Json();
            if (!data.is_object()) continue;
            QStringList &seen = statuses[parts.value(at - 1).toLongLong()];
            const QString status = QString::fromStdString(data.value("dispatch_status", std::string()));
            if (seen.isEmpty() || seen.back() != status) seen << status;
        }
        std::map<QString, int> byCustomer;
        for (const local_service::OrderRecord &order : run.state.orders) {
            const QString customer = QString::fromStdString(
                order.data.value("customer", Json::object()).value("name", std::string()));
            ++byCustomer[customer];
            QCOMPARE(order.data.value("dispatch_status", std::string()), std::string("delivered"));
            QVERIFY(order.data.value("rider_id", Json()).is_number_integer());
            std::set<QString> distinct;
            for (const local_service::StepKey &key : order.stepKeys)
                distinct.insert(key.clientUuid);
            QVERIFY2(distinct.size() == order.stepKeys.size() && distinct.size() == 3,
                     qPrintable(customer + u" took %1 steps"_s.arg(order.stepKeys.size())));
            QCOMPARE(statuses[order.id], (QStringList{u"assigned"_s, u"out"_s, u"delivered"_s}));
        }
        for (const auto &[customer, count] : byCustomer)
            QVERIFY2(count == 1, qPrintable(customer + u" is on the service more than once"_s));
        for (const QStringList &words : linesOf(run, u"placed"_s))
            QVERIFY2(byCustomer.contains(words.value(1)),
                     qPrintable(words.value(1) + u" is not on the service"_s));
        qInfo("%zu deliveries on the service", byCustomer.size());
    }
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

QTEST_GUILESS_MAIN(TestOrderPathKills)
#include "tst_order_path_kills.moc"
