#include "data/db/schema.h"

#include <climits>
#include <cstdint>
#include <limits>
#include <optional>
#include <string_view>
#include <utility>

using namespace Qt::StringLiterals;

const std::vector<const TableSpec *> &allSchemaEntities() {
    static const std::vector<const TableSpec *> tables{
        &tableSpec<BundleSnapshotsTable>(),     &tableSpec<OutboxOrdersTable>(),
        &tableSpec<LocalHoldsTable>(),          &tableSpec<ServerHoldsTable>(),
        &tableSpec<LocalShiftsTable>(),         &tableSpec<OfflineCredentialsTable>(),
        &tableSpec<LocalPrintersTable>(),       &tableSpec<OutboxSpendsTable>(),
        &tableSpec<DispatchEventsTable>(),      &tableSpec<BoardSnapshotsTable>(),
        &tableSpec<PendingRoundsTable>(),       &tableSpec<ServerReadsTable>(),
        &tableSpec<RiderPingsTable>(),          &tableSpec<RiderStepsTable>(),
        &tableSpec<OutboxCashMovementsTable>(),
    };
    return tables;
}

const TableSpec &schemaTable(QStringView name) {
    for (const auto *table : allSchemaEntities())
        if (table->name == name) return *table;
    throw std::logic_error("no table of the schema is named " + name.toString().toStdString());
}

NewerSchemaError::NewerSchemaError()
    : TillFailure(QStringLiteral(
          "This till's data was written by a newer version of Tavrilo. Update Tavrilo to go on.")) {}

const std::vector<UpgradeStep> &upgradeSteps() {
    constexpr int any = INT_MIN;
    static const std::vector<UpgradeStep> steps{
        {any, 2, "local_shifts", nullptr},
        {any, 3, "local_printers", "queue"},
        {any, 4, "local_holds", nullptr},
        {any, 5, "server_holds", nullptr},
        {any, 5, "outbox_orders", "settles_order_id"},
        // The lower bounds keep a column from being added to a table this same upgrade has just
        // created with its full column list.
        {2, 6, "local_shifts", "company_id"},
        {4, 6, "local_holds", "company_id"},
        {5, 6, "server_holds", "company_id"},
        {any, 7, "outbox_spends", nullptr},
        {any, 8, "dispatch_events", nullptr},
        {any, 8, "board_snapshots", nullptr},
        {any, 8, "outbox_orders", "settles_hold_uuid"},
        {4, 8, "local_holds", "closed_at"},
        {any, 9, "pending_rounds", nullptr},
        {any, 10, "server_reads", nullptr},
        {any, 11, "rider_pings", nullptr},
        {any, 11, "rider_steps", nullptr},
        {11, 12, "rider_steps", "pin_accuracy"},
        {any, 13, "outbox_cash_movements", nullptr},
        {11, 14, "rider_steps", "rider_id"},
        {11, 14, "rider_pings", "rider_id"},
        {any, 15, "outbox_orders", "shift_client_uuid"},
        {8, 16, "dispatch_events", "client_uuid"},
        {11, 16, "rider_steps", "client_uuid"},
        {any, 18, "outbox_orders", "order_type"},
        {any, 18, "outbox_orders", "payments"},
    };
    return steps;
}

namespace {
// Sales that went up stay for the till's life, so nothing that reads a few of them may read them all
// (a payload sits before most columns, so even a row's status is read through its payload). Every
// index is also written by every sale the till takes, a page each on the disk before the cashier may
// go on, so each one earns its place by a read that would otherwise go through every sale:
// - "outbox_rung": the held-sales list reads its newest page;
// - "outbox_board": the sales board reads the sales that have not gone up and those that went up
//   lately by their state, with their lanes, from what the index holds (an upgraded file has no
//   "outbox_pending", so it also finds the next sale to send there);
// - "outbox_drawer_sales": a drawer's sales in the order of its close, and how many of them have not
//   gone up. The figures the close sums are read from the sales themselves: a copy of the payments
//   and totals in the index cost every sale a page more, and its entries outgrew the index's pages.
void indexRung(SqlConnection &connection) {
    connection.execute(u"CREATE INDEX outbox_rung ON outbox_orders (rung_at)"_s);
}

void indexBoard(SqlConnection &connection) {
    connection.execute(
        u"CREATE INDEX outbox_board ON outbox_orders (status, synced_at, rung_at, order_type, client_uuid)"_s);
}

// The upgrade to 20 builds it as well, on files that may have it already: like the other steps, it
// leaves what it finds in place.
void indexDrawerSales(SqlConnection &connection) {
    connection.execute(u"CREATE INDEX IF NOT EXISTS outbox_drawer_sales ON outbox_orders "
                       u"(shift_client_uuid, rung_at, status)"_s);
}

// Files before 20 kept a drawer's sales under two indexes, one repeating every sale's payments and
// totals, and a third index that was the board's first two columns: one index serves both reads now.
void slimDrawerIndexes(SqlConnection &connection) {
    for (const char *index : {"outbox_drawer", "outbox_figures", "outbox_sent"})
        connection.execute(u"DROP INDEX IF EXISTS "_s + QLatin1StringView(index));
    indexDrawerSales(connection);
}

// Sales stored before a column read from the payload was kept get it from their payloads. A till
// keeps its sales for its whole life: they are read a piece at a time, in the order of their ids,
// each payload parsed where the engine holds it, and only the few columns read from a piece are
// kept until they are written. What the upgrade holds stays the same whatever the count (the
// engine spills the transaction's pages it cannot cache to its journal).
void fillFromPayloads(SqlConnection &connection) {
    constexpr std::int64_t piece = 512;
    std::int64_t after = std::numeric_limits<std::int64_t>::min();
    for (;;) {
        std::vector<std::pair<std::int64_t, OutboxPayloadColumns>> read;
        std::int64_t rows = 0;
        connection.eachRow(u"SELECT id, payload FROM outbox_orders WHERE id > ? ORDER BY id LIMIT ?"_s,
                           {after, piece}, [&](const SqlCursor &row) {
                               ++rows;
                               after = row.integer(0).value_or(after);
                               const std::optional<std::string_view> payload = row.text(1);
                               OutboxPayloadColumns columns =
                                   payload ? outboxPayloadColumns(*payload) : OutboxPayloadColumns{};
                               if (!(columns == OutboxPayloadColumns{}))
                                   read.emplace_back(after, std::move(columns));
                           });
        for (const auto &[id, columns] : read)
            connection.execute(
                u"UPDATE outbox_orders SET shift_client_uuid = ?, order_type = ?, payments = ? WHERE id = ?"_s,
                {toSqlValue(columns.drawer), toSqlValue(columns.orderType), toSqlValue(columns.payments),
                 id});
        if (rows < piece) return;
    }
}

// Files before 19 kept each menu bundle as its whole text, before the column of its fetch: the
// table is made again with the bundle packed and last, and the copies it held are packed into it,
// so that a till upgraded while the service cannot be reached still starts from its copy.
// A copy is tens of megabytes for a large shop: they are read one at a time.
void packBundles(SqlConnection &connection) {
    connection.execute(u"ALTER TABLE bundle_snapshots RENAME TO bundle_snapshots_unpacked"_s);
    connection.execute(schemaTable(u"bundle_snapshots").createStatement());
    for (const SqlRow &branch :
         connection.query(u"SELECT rowid AS kept FROM bundle_snapshots_unpacked ORDER BY rowid"_s)) {
        const auto rows = connection.query(
            u"SELECT branch_id, version, generated_at, max_age_hours, fetched_at, "
            u"CAST(payload AS BLOB) AS text FROM bundle_snapshots_unpacked WHERE rowid = ?"_s,
            {branch.at(u"kept")});
        if (rows.empty()) continue;
        const SqlRow &row = rows.front();
        const auto *text = std::get_if<SqlBlob>(&row.at(u"text"));
        connection.execute(u"INSERT INTO bundle_snapshots (branch_id, version, generated_at, max_age_hours, "
                           u"fetched_at, payload) VALUES (?, ?, ?, ?, ?, ?)"_s,
                           {row.at(u"branch_id"), row.at(u"version"), row.at(u"generated_at"),
                            row.at(u"max_age_hours"), row.at(u"fetched_at"),
                            packBundleText(text ? text->bytes : QByteArray())});
    }
    connection.execute(u"DROP TABLE bundle_snapshots_unpacked"_s);
}
} // namespace

// The outbox's counts by state are kept by the database itself, in the transaction of every write
// that adds a sale, moves it to another state or removes it: counting the rows would read every
// sale the till has kept (a file of a year of sales: a tenth of a second a count). A state not
// counted yet gets its line as its first sale comes; no conflict clause, so that an outer
// statement's own (an ignored insert, say) cannot change what the line does.
void keepOutboxTally(SqlConnection &connection) {
    connection.execute(u"CREATE TABLE outbox_tally (status TEXT NOT NULL PRIMARY KEY, n INTEGER NOT NULL)"_s);
    const QString countIn = u"INSERT INTO outbox_tally (status, n) SELECT NEW.status, 0 WHERE NOT EXISTS "
                            u"(SELECT 1 FROM outbox_tally WHERE status = NEW.status); "
                            u"UPDATE outbox_tally SET n = n + 1 WHERE status = NEW.status; "_s;
    const QString countOut = u"UPDATE outbox_tally SET n = n - 1 WHERE status = OLD.status; "_s;
    connection.execute(u"CREATE TRIGGER outbox_tally_added AFTER INSERT ON outbox_orders BEGIN "_s + countIn +
                       u"END"_s);
    connection.execute(u"CREATE TRIGGER outbox_tally_moved AFTER UPDATE OF status ON outbox_orders "
                       u"WHEN NEW.status IS NOT OLD.status BEGIN "_s +
                       countOut + countIn + u"END"_s);
    connection.execute(u"CREATE TRIGGER outbox_tally_removed AFTER DELETE ON outbox_orders BEGIN "_s +
                       countOut + u"END"_s);
    // The sales a file already holds are counted once, as it is upgraded.
    connection.execute(
        u"INSERT INTO outbox_tally (status, n) SELECT status, COUNT(*) FROM outbox_orders GROUP BY status"_s);
}

void createSchema(SqlConnection &connection) {
    for (const auto *table : allSchemaEntities())
        connection.execute(table->createStatement());
    connection.execute(u"CREATE INDEX outbox_pending ON outbox_orders (status, rung_at)"_s);
    indexRung(connection);
    keepOutboxTally(connection);
    indexBoard(connection);
    indexDrawerSales(connection);
}

void upgradeSchema(SqlConnection &connection, int from) {
    for (const auto &step : upgradeSteps()) {
        if (from < step.atLeast || from >= step.below) continue;
        const TableSpec &table = schemaTable(QString::fromLatin1(step.table));
        if (!step.column) {
            connection.execute(table.createStatement());
            continue;
        }
        const ColumnSpec *column = table.find(QString::fromLatin1(step.column));
        if (!column)
            throw std::logic_error(std::string("upgrade step names an unknown column ") + step.column);
        connection.execute(u"ALTER TABLE "_s + quoted(table.name) + u" ADD COLUMN "_s + column->definition());
    }
    if (from < 18) fillFromPayloads(connection);
    if (from < 15) indexRung(connection);
    if (from < 17) keepOutboxTally(connection);
    if (from < 18) indexBoard(connection);
    if (from < 19) packBundles(connection);
    if (from < 20) slimDrawerIndexes(connection);
}

void migrateSchema(SqlConnection &connection, const std::function<void()> &upgrading) {
    const SqlValue stored = connection.scalar(u"PRAGMA user_version"_s);
    const int from = int(std::get<std::int64_t>(stored));
    if (from == schemaVersion) return;
    if (from > schemaVersion) throw NewerSchemaError();
    if (from != 0 && upgrading) upgrading();
    // One transaction: a step that fails leaves neither half an upgrade nor a new version behind,
    // so the next opening starts again from the same version.
    connection.transaction([&] {
        if (from == 0)
            createSchema(connection);
        else
            upgradeSchema(connection, from);
        connection.execute(u"PRAGMA user_version = %1;"_s.arg(schemaVersion));
    });
}
