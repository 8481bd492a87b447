#pragma once

// What the kill runs over the order driver's paths share: the driver started on one path again and
// again on the same data folder through a proxy that spoils a third of the requests, killed
// (SIGKILL) at seeded points, then once more to finish the work and report what the till still
// holds. TAVRILO_KILL_SEED replays a run and TAVRILO_FAULT_KILLS sets how many kills it makes.

#include "local_service/local_service.h"
#include "local_service/service_state.h"
#include "support/fault_proxy.h"
#include "support/order_run.h"
#include "support/patience.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <map>
#include <optional>
#include <random>

namespace kill_run {

using namespace Qt::StringLiterals;

inline quint32 killSeed() {
    bool given = false;
    const quint32 seed = qEnvironmentVariable("TAVRILO_KILL_SEED").toUInt(&given);
    return given ? seed : std::random_device{}();
}

inline int killsOfThisRun(int byDefault) {
    bool given = false;
    const int kills = qEnvironmentVariable("TAVRILO_FAULT_KILLS").toInt(&given);
    return given && kills > 0 ? kills : byDefault;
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
inline DriverRun runDriver(const QStringList &arguments, std::optional<int> killAt, int afterMs) {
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
inline std::vector<QStringList> linesOf(const KillRun &run, const QString &word) {
    std::vector<QStringList> found;
    for (const QString &line : run.lines)
        if (const QStringList words = line.split(u' '); words.value(0) == word) found.push_back(words);
    return found;
}

// A path of the driver: each start takes on `items` new tables or deliveries, each of which prints
// `linesPerItem` lines; a kill comes up to `killWithinMs` after a line, long enough on a path whose
// next step sends its requests a while after the line to meet the till inside them; the keys the
// last start is given are the third words of its `keyWord` lines. `kills` is how many kills a run
// makes unless TAVRILO_FAULT_KILLS says otherwise.
struct PathRun {
    QString path;
    int items = 4;
    int linesPerItem = 1;
    int killWithinMs = 40;
    QString keyWord{};
    int kills = 10;
};

// Starts the driver on the path with kills at seeded points until it was killed often enough, then
// once more with nothing new, to finish the work and report what the till still holds.
inline void runWithKills(KillRun &run, const PathRun &path) {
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

        const int wanted = killsOfThisRun(path.kills);
        while (kills < wanted) {
            QVERIFY2(++starts <= 4 * wanted, "too few starts were killed");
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

// Nothing is left on the till: no sale, hold, round or step to send, none refused or to check.
inline void tillHoldsNothing(const KillRun &run, const QStringList &also = {}) {
    QStringList held;
    for (const QString &what :
         QStringList{u"unsent"_s, u"rejected"_s, u"discrepancy"_s, u"holds"_s, u"rounds"_s, u"steps"_s} +
             also) {
        QVERIFY2(run.left.contains(what), qPrintable(what));
        if (run.left.at(what) != 0) held << u"%1 %2"_s.arg(run.left.at(what)).arg(what);
    }
    QVERIFY2(held.isEmpty(), qPrintable(u"the till still holds "_s + held.join(u", "_s)));
}

} // namespace kill_run
