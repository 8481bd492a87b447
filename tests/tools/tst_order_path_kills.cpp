// The till killed without warning (SIGKILL) while it holds tables and sends their rounds through a
// proxy that spoils a third of the requests, started again each time on the same files, then once
// more to send what it still holds. In the end every table it reported held is one order on the
// service, no table is there twice, a round it reported sent is on its order once (one it was
// killed in is there once or not at all), and the till holds nothing more to send. The kill points
// and the proxy's draws come from a seed, printed; TAVRILO_KILL_SEED replays a run and
// TAVRILO_FAULT_KILLS sets how many kills it makes (a longer run by hand).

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
#include <memory>
#include <random>

using namespace Qt::StringLiterals;
using Json = nlohmann::ordered_json;

namespace {

constexpr int kTablesPerRun = 4;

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

} // namespace

class TestOrderPathKills : public QObject {
    Q_OBJECT

private slots:
    void everyTableOnceThroughKillsAndFaults() {
        const quint32 seed = killSeed();
        qInfo("seed %u (TAVRILO_KILL_SEED=%u replays it)", seed, seed);
        std::mt19937 random(seed);
        const auto pick = [&random](int low, int high) {
            return std::uniform_int_distribution(low, high)(random);
        };

        QTemporaryDir serviceFolder;
        QTemporaryDir tillFolder;
        const QString stateFile = serviceFolder.filePath(u"state.json"_s);
        std::map<QString, QString> held;   // table -> client UUID
        std::map<QString, bool> roundSent; // table -> its round reported sent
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
                const QStringList arguments{base, tillFolder.path(), u"tables"_s,
                                            QString::number(starts * 100), QString::number(kTablesPerRun)};
                // Each table prints four lines (held, pass, round, pass), after the pass of what was left.
                const DriverRun run = runDriver(arguments, pick(1, 4 * kTablesPerRun + 1), pick(0, 40));
                QVERIFY2(!run.failed, qPrintable(run.errors));
                if (run.killed) ++kills;
                for (const QString &line : run.lines) {
                    const QStringList words = line.split(u' ');
                    if (words.value(0) == u"held" && words.size() == 3) held[words[1]] = words[2];
                    if (words.value(0) == u"round" && words.size() == 2) roundSent[words[1]] = true;
                }
            }
            const DriverRun last = runDriver({base, tillFolder.path(), u"drain"_s}, std::nullopt, 0);
            QVERIFY2(!last.failed, qPrintable(last.errors));
            QCOMPARE(last.lines.value(last.lines.size() - 1), u"drained"_s);
            qInfo("%d starts, %d kills, %zu tables reported held", starts + 1, kills, held.size());
            for (const auto &[fault, count] : proxy.counts())
                qInfo("%s: %d", proxyFaultName(fault), count);
        }

        const local_service::ServiceState state = local_service::StateStore(stateFile).open();
        std::map<std::string, int> byTable;
        std::map<QString, const local_service::OrderRecord *> byKey;
        for (const local_service::OrderRecord &order : state.orders) {
            ++byTable[order.data.value("table_number", std::string())];
            QVERIFY(order.clientUuid);
            QVERIFY2(!byKey.contains(*order.clientUuid), "an order's key is on the service twice");
            byKey[*order.clientUuid] = &order;
        }
        for (const auto &[table, count] : byTable)
            QVERIFY2(count == 1, (table + " is on the service more than once").c_str());
        for (const auto &[table, key] : held) {
            QVERIFY2(byKey.contains(key), qPrintable(table + u" is not on the service"_s));
            std::int64_t water = 0;
            for (const Json &item : byKey[key]->data.value("items", Json::array()))
                if (item.value("product_variant_id", std::int64_t(0)) == order_run::waterVariant)
                    water += item.value("quantity", std::int64_t(0));
            QVERIFY2(water <= 1, qPrintable(table + u"'s round is on it twice"_s));
            if (roundSent[table]) QVERIFY2(water == 1, qPrintable(table + u"'s round is lost"_s));
        }
    }
};

QTEST_GUILESS_MAIN(TestOrderPathKills)
#include "tst_order_path_kills.moc"
