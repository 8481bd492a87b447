// A shop with more open orders than one page holds: 120 tables held on the local service, which
// the open-orders board and the waiter's tables both show, the oldest as well as the newest, and
// the board again from its kept copy once the service cannot be reached.

#include "features/auth/session.h"
#include "features/sales/tables_reads.h"
#include "features/sales/tables_screen_controller.h"
#include "features/waiter/waiter_screen_controller.h"
#include "tools/fault_run_till.h"

#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace fault_run;

namespace {

constexpr int openTables = 120;

QStringList boardKeys(const TablesScreenController &board) {
    QStringList keys;
    for (const OpenOrderEntry &entry : board.orders())
        keys.append(entry.key);
    return keys;
}

} // namespace

class TestOpenOrderPages : public QObject {
    Q_OBJECT

private slots:
    void everyOpenTableOnTheBoardAndTheWaitersList() {
        QTemporaryDir serviceFolder;
        FaultRunTill till(0, serviceFolder.filePath(u"state.json"_s));
        till.proxy->setFaulting(false);
        std::vector<std::int64_t> ids;
        for (int table = 1; table <= openTables; ++table) {
            const Json held = awaitTask(till.direct.post(
                u"orders"_s, Json{{"branch_id", till.branch()},
                                  {"type", "dine_in"},
                                  {"table_number", std::to_string(table)},
                                  {"items", Json::array({{{"variant_id", waterVariant}, {"quantity", 1}}})},
                                  {"hold", true}}));
            ids.push_back(held["data"]["id"].get<std::int64_t>());
        }
        const std::int64_t oldest = ids.front();
        const std::int64_t newest = ids.back();

        // The service answers a page at a time and says where the rest is.
        const Json last = awaitTask(till.direct.getObject(
            u"orders"_s,
            {{u"status"_s, u"held,confirmed"_s}, {u"per_page"_s, u"50"_s}, {u"page"_s, u"3"_s}}));
        QCOMPARE(last["data"].size(), std::size_t(20));
        QCOMPARE(last["data"].back()["id"].get<std::int64_t>(), oldest);
        QCOMPARE(last["meta"]["current_page"].get<int>(), 3);
        QCOMPARE(last["meta"]["last_page"].get<int>(), 3);
        QCOMPARE(last["meta"]["total"].get<int>(), int(openTables));
        QVERIFY(last["links"]["next"].is_null());
        QVERIFY(last["links"]["prev"].is_string());

        TablesScreenController board(till.registry.registry(), {});
        board.load();
        QTRY_VERIFY_WITH_TIMEOUT(!board.loading(), kPatience);
        QCOMPARE(board.error(), QString());
        QCOMPARE(board.notice(), QString());
        QStringList keys = boardKeys(board);
        QCOMPARE(keys.size(), openTables);
        QCOMPARE(keys.first(), u"server-%1"_s.arg(newest));
        QCOMPARE(keys.last(), u"server-%1"_s.arg(oldest));
        const QStringList online = keys;

        Session waiter;
        waiter.userName = u"Walt"_s;
        waiter.role = u"waiter"_s;
        waiter.branchId = till.branch();
        till.registry->set(sessionProvider, std::optional<Session>(waiter));
        WaiterScreenController tables;
        awaitTask(tables.loadTables());
        QCOMPARE(tables.message(), QString());
        const auto &rows = tables.tablesModel()->rows();
        QCOMPARE(int(rows.size()), openTables);
        QCOMPARE(rows.front().title, u"Table 120"_s);
        QCOMPARE(rows.back().title, u"Table 1"_s);
        tables.recall(rows.back().key);
        QVERIFY(tables.bound());
        QCOMPARE(tables.table(), u"1"_s);

        // Without the service the board shows what it kept of the last read: every table, newest
        // first as the service lists them.
        till.proxy.reset();
        board.load();
        QTRY_VERIFY_WITH_TIMEOUT(!board.loading(), kPatience);
        QCOMPARE(board.error(), QString());
        QCOMPARE(board.notice(), tablesRememberedNotice);
        keys = boardKeys(board);
        QCOMPARE(keys.size(), openTables);
        QCOMPARE(keys.replaceInStrings(u"remembered-"_s, u"server-"_s), online);
    }
};

QTEST_MAIN(TestOpenOrderPages)
#include "tst_open_order_pages.moc"
