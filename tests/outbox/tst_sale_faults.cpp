// 200 sales taken into the outbox while sync passes run against a service that, in turn, drops the
// connection before taking the sale and after taking it, answers too late, answers 500 and 401,
// and then recovers. Every sale must end on the service exactly once, at the till's total, and the
// outbox must hold nothing unsent.

#include "features/outbox/offline_sale.h"
#include "support/json_of.h"
#include "support/sync_ground.h"

#include <QTest>

#include <algorithm>
#include <array>
#include <map>
#include <set>
#include <string>
#include <vector>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

constexpr int kSales = 200;
// Short, so that the late answers cost little; the late answer comes well after it.
constexpr std::chrono::milliseconds kClientPatience = 250ms;
constexpr std::chrono::milliseconds kLateBy = 4 * kClientPatience;

enum class Fault { dropBeforeTaking, dropAfterTaking, lateAnswer, serverError, signedOut };
constexpr std::array kFaults{Fault::dropBeforeTaking, Fault::dropAfterTaking, Fault::lateAnswer,
                             Fault::serverError, Fault::signedOut};
constexpr int kEachFaultAtLeast = 4;

// An idempotent service's record of sales, keyed by client UUID, and what it did to each request.
struct ServiceBook {
    struct Order {
        int id = 0;
        double total = 0;
    };
    std::map<std::string, Order> orders;
    // Sales the service took whose answer never reached the till: only these may come again.
    std::set<std::string> answerLost;
    // Sales sent again although the till had heard the service's answer.
    std::vector<std::string> needlessRepeats;
    std::map<Fault, int> injected;
    bool faulty = true;
    int requests = 0;
    int nextId = 5000;

    // Every other request meets the next fault in turn while the service is faulty.
    std::optional<Fault> faultFor() {
        const int n = requests++;
        if (!faulty || n % 2 == 1) return std::nullopt;
        const Fault fault = kFaults[std::size_t(n / 2) % kFaults.size()];
        ++injected[fault];
        return fault;
    }

    // The service prices the sale at what its payments add up to.
    static double totalOf(const Json &body) {
        double total = 0;
        for (const auto &payment : body.value("payments", Json::array()))
            total += payment.value("amount", 0.0);
        return total;
    }

    FakeReply answer(const ReceivedRequest &request) {
        const std::string uuid = request.json.value("client_uuid", "");
        const std::optional<Fault> fault = faultFor();
        if (fault == Fault::dropBeforeTaking) {
            FakeReply dropped;
            dropped.action = FakeReply::Action::drop;
            return dropped;
        }
        if (fault == Fault::serverError)
            return FakeReply::json(500, {{"message", "Something went wrong on our side."}});
        if (fault == Fault::signedOut) return FakeReply::json(401, {{"message", "Unauthenticated."}});

        const auto [order, fresh] = orders.try_emplace(uuid, Order{nextId, totalOf(request.json)});
        if (fresh)
            ++nextId;
        else if (!answerLost.contains(uuid))
            needlessRepeats.push_back(uuid);
        FakeReply reply = FakeReply::json(201, {{"data",
                                                 {{"id", order->second.id},
                                                  {"order_no", "A-" + std::to_string(order->second.id)},
                                                  {"total", order->second.total}}}});
        if (fault == Fault::dropAfterTaking) {
            reply.action = FakeReply::Action::drop;
            answerLost.insert(uuid);
        } else if (fault == Fault::lateAnswer) {
            reply.delay = kLateBy;
            answerLost.insert(uuid);
        } else {
            answerLost.erase(uuid);
        }
        return reply;
    }
};

SaleToTake saleAt(const QString &uuid, double total, UtcTime at) {
    return {.branchId = 3,
            .clientUuid = uuid,
            .payments = {{u"cash"_s, total}},
            .quoted = {.itemsTotal = total, .total = total},
            .rungAt = {at, 0},
            .terminalName = u"Till 1"_s};
}

double quotedTotalOf(const OutboxOrder &row) {
    return jsonOf(row.quotedTotals.toStdString()).value("total", -1.0);
}

} // namespace

class TestSaleFaults : public QObject {
    Q_OBJECT

private slots:
    void everySaleReachesTheServiceOnceThroughEveryFault() {
        SyncGround t;
        t.api.setTimeouts({.connect = 2'000ms, .receive = kClientPatience});
        ServiceBook book;
        t.service.on("POST", "orders").handle([&book](const ReceivedRequest &r) { return book.answer(r); });
        OfflineSale till(t.g.store);

        // The till takes its sales while passes start now and then, as its triggers would; a pass
        // asked for while one runs does nothing.
        std::map<QString, double> taken;
        std::vector<QCoro::Task<SyncReport>> passes;
        for (int i = 0; i < kSales; ++i) {
            const QString uuid = OfflineSale::newUuid();
            const double total = 100 + i + 0.25 * (i % 4);
            t.g.clock.advance(1s);
            awaitTask(till.take(saleAt(uuid, total, t.g.clock.now())));
            taken.emplace(uuid, total);
            if (i % 4 == 0) passes.push_back(t.sync.run());
        }
        for (auto &pass : passes)
            awaitTask(std::move(pass));
        // Until every fault has been met a few times.
        const auto enoughFaults = [&book] {
            return std::ranges::all_of(kFaults,
                                       [&book](Fault f) { return book.injected[f] >= kEachFaultAtLeast; });
        };
        for (int pass = 0; pass < 100 && !enoughFaults(); ++pass)
            t.run();
        QVERIFY(enoughFaults());

        book.faulty = false;
        for (int pass = 0; pass < 20 && awaitTask(t.g.store.pendingCount()) > 0; ++pass)
            t.run();

        QCOMPARE(awaitTask(t.g.store.pendingCount()), std::int64_t(0));
        QCOMPARE(book.orders.size(), std::size_t(kSales));
        QVERIFY2(book.needlessRepeats.empty(),
                 book.needlessRepeats.empty() ? "" : book.needlessRepeats.front().c_str());
        const std::vector<OutboxOrder> rows = awaitTask(t.g.store.allHeld());
        QCOMPARE(rows.size(), std::size_t(kSales));
        std::set<QString> refs;
        for (const OutboxOrder &row : rows) {
            const auto order = book.orders.find(row.clientUuid.toStdString());
            QVERIFY2(order != book.orders.end(), qPrintable(row.clientUuid));
            QCOMPARE(order->second.total, taken.at(row.clientUuid));
            QCOMPARE(quotedTotalOf(row), taken.at(row.clientUuid));
            QCOMPARE(row.status, u"synced"_s);
            QCOMPARE(row.serverOrderId, std::optional<std::int64_t>(order->second.id));
            refs.insert(row.localRef);
        }
        QCOMPARE(refs.size(), std::size_t(kSales));
    }
};

QTEST_GUILESS_MAIN(TestSaleFaults)
#include "tst_sale_faults.moc"
