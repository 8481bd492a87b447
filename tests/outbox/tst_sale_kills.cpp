// The till killed without warning (SIGKILL) while it takes sales and while a pass sends them,
// started again each time on the same files. In the end no sale it reported taken is missing from
// the service, none is there twice, every row of its outbox is the service's, and the database is
// whole. The kill points come from a seeded generator; the seed is printed, and setting
// TAVRILO_KILL_SEED to it replays the run.

#include "core/file_secret_backend.h"
#include "core/secure_store.h"
#include "data/db/outbox_tables.h"
#include "data/db/tavrilo_database.h"
#include "support/await_task.h"
#include "support/fake_service.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <map>
#include <memory>
#include <numeric>
#include <random>
#include <set>
#include <string>
#include <tuple>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using Json = nlohmann::ordered_json;

namespace {

constexpr int kKills = 22;
constexpr int kSalesPerRun = 40;
// Tills killed side by side: each start of the driver costs seconds of loading.
constexpr int kLanes = 3;

// An idempotent service: a client UUID it has seen is answered with the order it made then. Its
// answers come a little late at random, and now and then the connection drops once the sale is
// taken, so that kills also land while an answer is awaited or lost.
struct KilledServiceBook {
    struct Order {
        int id = 0;
        double total = 0;
    };
    std::mt19937 &random;
    std::map<std::string, Order> orders{};
    std::map<std::string, int> requests{};
    int nextId = 7000;

    FakeReply answer(const ReceivedRequest &request) {
        const std::string uuid = request.json.value("client_uuid", "");
        ++requests[uuid];
        double total = 0;
        for (const auto &payment : request.json.value("payments", Json::array()))
            total += payment.value("amount", 0.0);
        const auto [order, fresh] = orders.try_emplace(uuid, Order{nextId, total});
        if (fresh) ++nextId;
        FakeReply reply = FakeReply::json(201, {{"data",
                                                 {{"id", order->second.id},
                                                  {"order_no", "A-" + std::to_string(order->second.id)},
                                                  {"total", order->second.total}}}});
        reply.delay = std::chrono::milliseconds(std::uniform_int_distribution(0, 30)(random));
        if (std::uniform_int_distribution(0, 7)(random) == 0) reply.action = FakeReply::Action::drop;
        return reply;
    }
};

struct TakenSale {
    QString localRef;
    double total = 0;
};

QString driverProgram() { return QCoreApplication::applicationDirPath() + u"/outbox_sale_driver"_s; }

// One till and its data folder, started, killed and started again until it has been killed
// `wanted` times, then started once more to send all it holds. Runs on the event loop, so that
// the service in this process keeps answering and several tills run side by side.
class Lane {
public:
    Lane(QString base, quint32 seed, int wanted) : m_base(std::move(base)), m_random(seed), m_wanted(wanted) {
        next();
    }

    bool done() const { return m_done; }
    QString failure() const { return m_failure; }
    int kills() const { return m_kills; }
    QString folder() const { return m_dir.path(); }
    // The sales the driver reported taken, by client UUID.
    const std::map<QString, TakenSale> &taken() const { return m_taken; }

private:
    void next() {
        if (m_kills >= m_wanted) {
            m_final = true;
            start({u"drain"_s}, std::nullopt, {}, 0ms);
        } else if (++m_runs > 4 * m_wanted) {
            fail(u"too few runs were killed: %1 of %2"_s.arg(m_kills).arg(m_runs));
        } else if (m_runs % 3 == 0) {
            // Killed during a pass of what earlier runs left.
            start({u"drain"_s}, 1, u"pass"_s, std::chrono::milliseconds(pick(0, 60)));
        } else {
            // Killed while it takes sales, with passes under way.
            start({u"take"_s, QString::number(kSalesPerRun)}, pick(1, 30), {},
                  std::chrono::milliseconds(pick(0, 20)));
        }
    }

    int pick(int low, int high) { return std::uniform_int_distribution(low, high)(m_random); }

    void start(QStringList mode, std::optional<int> killAt, QString counted,
               std::chrono::milliseconds after) {
        m_pending.clear();
        m_seen = 0;
        m_killAt = killAt;
        m_counted = std::move(counted);
        m_after = after;
        m_killing = false;
        m_lines.clear();
        m_driver = std::make_unique<QProcess>();
        // A killed driver can report nothing, and one that ends by itself is not what is tested
        // here: its leak report would only make its exit status vary.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"ASAN_OPTIONS"_s, u"detect_leaks=0"_s);
        m_driver->setProcessEnvironment(env);
        QObject::connect(m_driver.get(), &QProcess::readyReadStandardOutput, &m_context,
                         [this] { readLines(); });
        QObject::connect(m_driver.get(), &QProcess::finished, &m_context, [this] {
            // Not inside the process's own signal: the next run replaces it.
            QTimer::singleShot(0, &m_context, [this] { ended(); });
        });
        m_driver->start(driverProgram(), QStringList{m_base, folder()} + mode);
    }

    void readLines() {
        m_pending += m_driver->readAllStandardOutput();
        qsizetype end;
        while ((end = m_pending.indexOf('\n')) >= 0) {
            const QString line = QString::fromUtf8(m_pending.left(end));
            m_pending.remove(0, end + 1);
            m_lines << line;
            const QStringList words = line.split(u' ');
            if (words.size() == 4 && words[0] == u"taken")
                m_taken[words[1]] = {words[2], words[3].toDouble()};
            if (line.startsWith(m_counted)) ++m_seen;
        }
        if (m_killAt && m_seen >= *m_killAt && !m_killing) {
            m_killing = true;
            QTimer::singleShot(m_after, m_driver.get(), [driver = m_driver.get()] { driver->kill(); });
        }
    }

    void ended() {
        readLines();
        const bool crashed = m_driver->exitStatus() == QProcess::CrashExit;
        const QString errors = QString::fromUtf8(m_driver->readAllStandardError());
        if (m_killing && crashed) {
            ++m_kills;
        } else if (crashed || m_driver->exitCode() != 0) {
            return fail(u"the driver failed: "_s + errors);
        } else if (m_final) {
            if (m_lines.value(m_lines.size() - 1) != u"drained") return fail(u"the last run did not drain"_s);
            m_done = true;
            return;
        }
        next();
    }

    void fail(QString why) {
        m_failure = std::move(why);
        m_done = true;
    }

    QTemporaryDir m_dir;
    QString m_base;
    std::mt19937 m_random;
    int m_wanted;
    int m_kills = 0;
    int m_runs = 0;
    bool m_final = false;
    bool m_done = false;
    QString m_failure;
    std::map<QString, TakenSale> m_taken;
    std::unique_ptr<QProcess> m_driver;
    QByteArray m_pending;
    QStringList m_lines;
    int m_seen = 0;
    std::optional<int> m_killAt;
    QString m_counted;
    std::chrono::milliseconds m_after{0};
    bool m_killing = false;
    // Last, so that it goes first: nothing queued for this lane runs once the lane is going.
    QObject m_context;
};

struct StoredOutbox {
    QString integrity;
    std::vector<OutboxOrder> rows;
};

StoredOutbox readOutbox(const QString &folder) {
    FileSecretBackend secrets(folder + u"/secure/secrets.json"_s);
    SecureStore secure(secrets);
    TavriloDatabase db(secure, folder);
    StoredOutbox stored;
    const auto integrity = awaitTask(db.query(u"PRAGMA integrity_check"_s));
    for (const auto &row : integrity)
        stored.integrity += std::get<QString>(row.at(u"integrity_check"_s));
    stored.rows = awaitTask(db.select<OutboxOrdersTable>());
    awaitTask(db.close());
    return stored;
}

quint32 seedOfThisRun() {
    bool given = false;
    const quint32 seed = qEnvironmentVariable("TAVRILO_KILL_SEED").toUInt(&given);
    return given ? seed : std::random_device{}();
}

} // namespace

class TestSaleKills : public QObject {
    Q_OBJECT

private slots:
    void noSaleLostOrDoubledThroughKills() {
        const quint32 seed = seedOfThisRun();
        qInfo("seed %u (TAVRILO_KILL_SEED=%u replays it)", seed, seed);
        // The service's own draws, apart from the tills'.
        std::mt19937 random(~seed);
        FakeService service;
        KilledServiceBook book{random};
        service.on("POST", "orders").handle([&book](const ReceivedRequest &r) { return book.answer(r); });

        std::vector<std::unique_ptr<Lane>> lanes;
        for (int lane = 0; lane < kLanes; ++lane)
            lanes.push_back(std::make_unique<Lane>(service.baseUrl(), seed + quint32(lane),
                                                   kKills / kLanes + (lane < kKills % kLanes ? 1 : 0)));
        const auto allDone = [&lanes] {
            return std::ranges::all_of(lanes, [](const auto &lane) { return lane->done(); });
        };
        // About 30 s on a quiet machine; each start of the driver spends over a second loading,
        // which a busy machine stretches several times.
        QVERIFY(QTest::qWaitFor(allDone, patient(240'000)));

        std::map<QString, TakenSale> taken;
        std::vector<OutboxOrder> rows;
        int kills = 0;
        for (const auto &lane : lanes) {
            QVERIFY2(lane->failure().isEmpty(), qPrintable(lane->failure()));
            kills += lane->kills();
            taken.insert(lane->taken().begin(), lane->taken().end());
            StoredOutbox stored = readOutbox(lane->folder());
            QCOMPARE(stored.integrity, u"ok"_s);
            rows.insert(rows.end(), stored.rows.begin(), stored.rows.end());
            std::set<QString> refs;
            for (const OutboxOrder &row : stored.rows)
                refs.insert(row.localRef);
            // No serial was given twice on one till.
            QCOMPARE(refs.size(), stored.rows.size());
        }
        QCOMPARE(kills, kKills);
        QVERIFY(!taken.empty());

        // Every sale the till reported taken reached the service, at its total.
        for (const auto &[uuid, sale] : taken) {
            const auto order = book.orders.find(uuid.toStdString());
            QVERIFY2(order != book.orders.end(), qPrintable(u"lost: "_s + uuid));
            QCOMPARE(order->second.total, sale.total);
        }
        // The service holds the outbox's sales and nothing else (a sale taken when a kill came
        // before it was reported still went up, once), and each row is settled as its order.
        QCOMPARE(book.orders.size(), rows.size());
        for (const OutboxOrder &row : rows) {
            const auto order = book.orders.find(row.clientUuid.toStdString());
            QVERIFY2(order != book.orders.end(), qPrintable(u"never sent: "_s + row.clientUuid));
            QCOMPARE(row.status, u"synced"_s);
            QCOMPARE(row.serverOrderId, std::optional<std::int64_t>(order->second.id));
            if (const auto reported = taken.find(row.clientUuid); reported != taken.end())
                QCOMPARE(row.localRef, reported->second.localRef);
        }
        qInfo("%zu sales taken, %zu reported, %d requests", rows.size(), taken.size(),
              int(std::accumulate(book.requests.begin(), book.requests.end(), 0,
                                  [](int sum, const auto &r) { return sum + r.second; })));
    }
};

QTEST_GUILESS_MAIN(TestSaleKills)
#include "tst_sale_kills.moc"
