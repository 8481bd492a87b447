// The till killed without warning (SIGKILL) while it works an order path through a proxy that
// spoils a third of the requests, started again each time on the same files, then once more to
// finish what it still holds: tables held with a round, tables paid from the pay sheet, the
// waiter's sends and the dispatch board's steps. In the end each is on the service exactly once and
// the till holds nothing more to send. The kill points and the proxy's draws come from a seed,
// printed; TAVRILO_KILL_SEED replays a run and TAVRILO_FAULT_KILLS sets how many kills it makes (a
// longer run by hand).

#include "kill_run.h"
#include "support/json_of.h"

#include <map>
#include <set>

using namespace Qt::StringLiterals;
using namespace kill_run;
using Json = nlohmann::ordered_json;

namespace {

QString tableOf(const local_service::OrderRecord &order) {
    return QString::fromStdString(order.data.value("table_number", Json()).is_string()
                                      ? order.data["table_number"].get<std::string>()
                                      : std::string());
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
};

QTEST_GUILESS_MAIN(TestOrderPathKills)
#include "tst_order_path_kills.moc"
