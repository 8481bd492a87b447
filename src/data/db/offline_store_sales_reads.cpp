// The reads of the sales board and of a drawer's figures: a busy offline day keeps thousands of
// sales, so the board reads what an index holds and leaves the payloads alone, and the figures read
// the drawer's own sales only, found in the order of the close by an index.

#include "data/db/offline_store.h"

#include "core/bounded_json.h"
#include "data/db/offline_store_jobs.h"

#include <QThread>
#include <QtConcurrent/QtConcurrentRun>
#include <qcoro/qcorofuture.h>

#include <algorithm>
#include <array>
#include <exception>
#include <iterator>
#include <span>
#include <string>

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

namespace {
// Fewer sales than this are parsed by one worker alone: sharing them out would cost more than it
// saves.
constexpr std::size_t salesParsedAlone = 1'000;

// A drawer's sales as the database holds them, their texts not parsed yet: the bytes of every text
// one after the other, so that ten thousand sales cost a few allocations, not twenty thousand.
class StoredSaleFigures {
public:
    void add(const SqlCursor &stored, std::int64_t rowid) {
        m_sales.push_back({.rowid = rowid,
                           .serverOrderId = stored.integer(0),
                           .payments = keep(stored.text(1)),
                           .totals = keep(stored.text(2))});
    }

    // Sales rung at the same instant come from the index in an order of their own: they are put
    // last stored first, as `newestRungFirst` gives them, from `from` to the end.
    void lastStoredFirstFrom(std::size_t from) {
        std::sort(m_sales.begin() + std::ptrdiff_t(from), m_sales.end(),
                  [](const Sale &a, const Sale &b) { return a.rowid > b.rowid; });
    }
    std::size_t size() const { return m_sales.size(); }

    // Every sale, its texts parsed. Ten thousand take one thread tens of milliseconds, which a
    // cashier closing the drawer waits for: a busy drawer's are shared out between workers.
    std::vector<DrawerSaleFigures> parsed() const {
        const std::size_t count = m_sales.size();
        const std::size_t pieces = std::clamp<std::size_t>(
            count / salesParsedAlone, 1, std::size_t(std::max(1, QThread::idealThreadCount())));
        std::vector<QFuture<std::vector<DrawerSaleFigures>>> others;
        for (std::size_t piece = 1; piece < pieces; ++piece)
            others.push_back(
                QtConcurrent::run([this, from = count * piece / pieces, to = count * (piece + 1) / pieces] {
                    return parsed(from, to);
                }));
        // Every piece is waited for, even after one failed: each reads this object's bytes. A piece
        // no worker has started yet is run here, so a busy pool only slows this down.
        std::vector<DrawerSaleFigures> sales;
        std::exception_ptr failure;
        try {
            sales = parsed(0, count / pieces);
            sales.reserve(count);
        } catch (...) {
            failure = std::current_exception();
        }
        for (QFuture<std::vector<DrawerSaleFigures>> &other : others) {
            try {
                std::vector<DrawerSaleFigures> piece = other.takeResult();
                if (!failure) std::ranges::move(piece, std::back_inserter(sales));
            } catch (...) {
                if (!failure) failure = std::current_exception();
            }
        }
        if (failure) std::rethrow_exception(failure);
        return sales;
    }

private:
    struct Span {
        std::size_t at = 0;
        std::size_t size = 0;
    };
    struct Sale {
        std::int64_t rowid = 0;
        std::optional<std::int64_t> serverOrderId;
        std::optional<Span> payments;
        std::optional<Span> totals;
    };

    std::optional<Span> keep(std::optional<std::string_view> text) {
        if (!text) return std::nullopt;
        const Span span{.at = m_bytes.size(), .size = text->size()};
        m_bytes.append(*text);
        return span;
    }
    std::string_view textOf(Span span) const { return std::string_view(m_bytes).substr(span.at, span.size); }

    std::vector<DrawerSaleFigures> parsed(std::size_t from, std::size_t to) const {
        std::vector<DrawerSaleFigures> sales;
        sales.reserve(to - from);
        for (const Sale &stored : std::span(m_sales).subspan(from, to - from)) {
            DrawerSaleFigures &sale = sales.emplace_back();
            sale.serverOrderId = stored.serverOrderId;
            if (stored.payments) sale.payments = bounded_json::parse(textOf(*stored.payments));
            sale.quotedTotals = stored.totals ? bounded_json::parse(textOf(*stored.totals))
                                              : bounded_json::Json(bounded_json::Json::value_t::discarded);
        }
        return sales;
    }

    std::string m_bytes;
    std::vector<Sale> m_sales;
};

// Whether a row's stored instant is the row's before it: the same text, byte for byte, as the
// engine's ordering compares it (or the same value, for one stored as no text).
class SameRung {
public:
    bool operator()(const SqlCursor &stored, int column) {
        if (const auto text = stored.text(column)) {
            const bool same = m_isText && m_text == *text;
            m_text.assign(*text);
            m_isText = true;
            return same;
        }
        SqlValue value = stored.value(column);
        const bool same = !m_isText && m_other == value;
        m_other = std::move(value);
        m_isText = false;
        return same;
    }

private:
    bool m_isText = false;
    std::string m_text;
    std::optional<SqlValue> m_other;
};
} // namespace

QCoro::Task<std::vector<DrawerSaleFigures>> OfflineStore::drawerSaleFigures(QString drawerUuid) {
    // The texts are parsed once the rows are read, off the database's thread: it answers the next
    // question meanwhile (the Sales screen's cards would otherwise wait behind a busy drawer).
    auto reading = m_db.run([drawerUuid = std::move(drawerUuid)](SqlSession &s) {
        auto sales = std::make_shared<StoredSaleFigures>();
        SameRung sameRung;
        std::size_t tieFrom = 0;
        // In the index's own order, which the engine gives without sorting ten thousand rows first;
        // the payments and totals come from the sales themselves, which every sale writes once.
        s.eachRow(u"SELECT server_order_id, payments, quoted_totals, rung_at, rowid FROM outbox_orders "
                  u"WHERE shift_client_uuid = ? ORDER BY rung_at DESC"_s,
                  {drawerUuid}, [&](const SqlCursor &stored) {
                      if (!sameRung(stored, 3)) {
                          sales->lastStoredFirstFrom(tieFrom);
                          tieFrom = sales->size();
                      }
                      sales->add(stored, stored.integer(4).value_or(0));
                  });
        sales->lastStoredFirstFrom(tieFrom);
        return QtConcurrent::run([sales = std::move(sales)] { return sales->parsed(); });
    });
    QFuture<std::vector<DrawerSaleFigures>> parsing = co_await reading;
    co_return co_await parsing;
}
