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
        s.eachRow(sql, where.args(), [&](const SqlCursor &stored) {
            OutboxOrder row;
            row.id = stored.integer(0).value_or(0);
            row.clientUuid = textOrNone(stored.value(1)).value_or(QString());
            row.status = textOrNone(stored.value(2)).value_or(QString());
            if (!stored.isNull(3)) row.syncedAt = readStored<StoredDateTime>(stored.value(3), sentAt);
            row.orderType = textOrNone(stored.value(4));
            rows.push_back(std::move(row));
        });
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
        // Parsed from the stored bytes themselves: a busy drawer's ten thousand texts are not copied
        // twice over (into text and back) on the way.
        s.eachRow(u"SELECT server_order_id, payments, quoted_totals FROM outbox_orders "
                  u"WHERE shift_client_uuid = ?"_s +
                      newestRungFirst,
                  {drawerUuid}, [&](const SqlCursor &stored) {
                      DrawerSaleFigures &sale = sales.emplace_back();
                      sale.serverOrderId = stored.integer(0);
                      if (const auto payments = stored.text(1))
                          sale.payments = bounded_json::parse(*payments);
                      if (const auto totals = stored.text(2))
                          sale.quotedTotals = bounded_json::parse(*totals);
                      else
                          sale.quotedTotals = bounded_json::Json(bounded_json::Json::value_t::discarded);
                  });
        return sales;
    });
}
