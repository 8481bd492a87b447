// The reads of the sales board and of a drawer's figures: a busy offline day keeps thousands of
// sales, so they read what an index holds and leave the payloads alone.

#include "data/db/offline_store.h"

#include "core/bounded_json.h"
#include "data/db/offline_store_jobs.h"

#include <array>

using namespace Qt::StringLiterals;
using namespace offline_store_detail;

namespace {
// Nullable text, as stored.
std::optional<QString> textOrNone(const SqlValue &stored) {
    if (const auto *text = std::get_if<QString>(&stored)) return *text;
    return std::nullopt;
}

// The order of `allHeld`, which the indexes below keep but for sales rung at the same time.
const QString newestRungFirst = u" ORDER BY rung_at DESC, rowid DESC"_s;
} // namespace

QCoro::Task<std::vector<OutboxOrder>> OfflineStore::heldForSales(std::optional<StoredDateTime> sentSince) {
    // Named one by one, so that the index "outbox_board" finds them; it holds every column read.
    const std::array<QString, 3> unsent{u"pending"_s, u"syncing"_s, u"rejected"_s};
    const std::array<QString, 2> wentUp{u"synced"_s, u"discrepancy"_s};
    Condition where = isIn(&OutboxOrder::status, unsent);
    if (sentSince)
        where = where || (isIn(&OutboxOrder::status, wentUp) && atLeast(&OutboxOrder::syncedAt, *sentSince));
    return m_db.run([where = std::move(where)](SqlSession &s) {
        const QString sql =
            u"SELECT id, client_uuid, status, synced_at, order_type FROM outbox_orders WHERE "_s +
            where.text() + newestRungFirst;
        const QString sentAt = u"\"outbox_orders\".\"synced_at\""_s;
        std::vector<OutboxOrder> rows;
        for (const SqlRow &stored : s.query(sql, where.args())) {
            const std::vector<SqlValue> &v = stored.values();
            OutboxOrder row;
            row.id = std::get<std::int64_t>(v[0]);
            row.clientUuid = std::get<QString>(v[1]);
            row.status = std::get<QString>(v[2]);
            if (!isNull(v[3])) row.syncedAt = readStored<StoredDateTime>(v[3], sentAt);
            row.orderType = textOrNone(v[4]);
            rows.push_back(std::move(row));
        }
        return rows;
    });
}

QCoro::Task<std::vector<OutboxOrder>> OfflineStore::heldSales(std::vector<std::int64_t> ids) {
    return m_db.select<OutboxOrdersTable>(
        {.where = isIn(&OutboxOrder::id, ids), .orderBy = {descending(&OutboxOrder::rungAt), storedLast()}});
}

QCoro::Task<std::vector<DrawerSaleFigures>> OfflineStore::drawerSaleFigures(QString drawerUuid) {
    return m_db.run([drawerUuid = std::move(drawerUuid)](SqlSession &s) {
        std::vector<DrawerSaleFigures> sales;
        for (const SqlRow &stored :
             s.query(u"SELECT server_order_id, payments, quoted_totals FROM outbox_orders "
                     u"WHERE shift_client_uuid = ?"_s +
                         newestRungFirst,
                     {drawerUuid})) {
            const std::vector<SqlValue> &v = stored.values();
            DrawerSaleFigures sale;
            if (const auto *id = std::get_if<std::int64_t>(&v[0])) sale.serverOrderId = *id;
            if (const auto *payments = std::get_if<QString>(&v[1]))
                sale.payments = bounded_json::parse(payments->toUtf8());
            if (const auto *totals = std::get_if<QString>(&v[2]))
                sale.quotedTotals = bounded_json::parse(totals->toUtf8());
            else
                sale.quotedTotals = bounded_json::Json(bounded_json::Json::value_t::discarded);
            sales.push_back(std::move(sale));
        }
        return sales;
    });
}
