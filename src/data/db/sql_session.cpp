/*
 * Turns table descriptions, conditions and column lists into SQL text and runs the counts and
 * writes on `m_connection`. Values travel as `?` marks with a separate argument list, and the two
 * must stay in the same left-to-right order; names and operators go into the text itself.
 * `selectText` and `selectArgs` build the two halves of one read and have to be given the same
 * query. `upsertColumns` combines the counting, updating and inserting methods inside one
 * transaction.
 */
#include "data/db/sql_session.h"

#include <QStringList>

#include <algorithm>

using namespace Qt::StringLiterals;

// The parentheses keep each side whole: `a = ? OR b = ?` joined by AND to `c = ?` would otherwise
// bind the AND to `b = ?` alone.
Condition Condition::join(const Condition &a, const QString &op, const Condition &b) {
    std::vector<SqlValue> args = a.m_args;
    args.insert(args.end(), b.m_args.begin(), b.m_args.end());
    return Condition(u'(' + a.m_text + u')' + op + u'(' + b.m_text + u')', std::move(args));
}

namespace condition_detail {

Condition compare(const QString &column, const QString &op, SqlValue value) {
    return Condition(column + u' ' + op + u" ?"_s, {std::move(value)});
}

Condition list(const QString &column, const QString &op, std::vector<SqlValue> values) {
    QStringList marks;
    // Three values under IN give `IN (?, ?, ?)`. No values give `IN ()`, which SQLite accepts: it
    // matches no row, while NOT IN matches each one.
    for (std::size_t i = 0; i < values.size(); ++i)
        marks.append(QStringLiteral("?"));
    return Condition(column + u' ' + op + u" ("_s + marks.join(u", "_s) + u')', std::move(values));
}

} // namespace condition_detail

namespace {

QString placeholders(std::size_t count) {
    QStringList marks;
    for (std::size_t i = 0; i < count; ++i)
        marks.append(QStringLiteral("?"));
    return marks.join(u", "_s);
}

} // namespace

QString SqlSession::selectText(const TableSpec &table, const Select &query) {
    QString sql = u"SELECT * FROM "_s + quoted(table.name) + u" WHERE "_s + query.where.text();
    QStringList order;
    for (const auto &o : query.orderBy)
        order.append(o.text);
    if (order.isEmpty()) order.append(storageOrder().text);
    sql += u" ORDER BY "_s + order.join(u", "_s);
    if (query.limit) sql += u" LIMIT ?"_s;
    return sql;
}

std::vector<SqlValue> SqlSession::selectArgs(const Select &query) {
    std::vector<SqlValue> args = query.where.args();
    // The limit's mark comes last in the text, so its value comes last here: two condition values
    // and a limit make three arguments.
    if (query.limit) args.emplace_back(*query.limit);
    return args;
}

void SqlSession::throwRowCount(const char *table, std::size_t rows, bool atMostOne) {
    throw RowCountError(QStringLiteral("Expected %1 row of \"%2\", got %3.")
                            .arg(atMostOne ? QStringLiteral("at most one") : QStringLiteral("exactly one"),
                                 QLatin1StringView(table))
                            .arg(rows)
                            .toStdString());
}

std::int64_t SqlSession::countRows(const TableSpec &table, const Condition &where) {
    const SqlValue n = m_connection.scalar(
        u"SELECT count(*) FROM "_s + quoted(table.name) + u" WHERE "_s + where.text(), where.args());
    return std::get<std::int64_t>(n);
}

std::optional<std::int64_t> SqlSession::insertColumns(const TableSpec &table, const Columns &columns,
                                                      bool orIgnore) {
    const QString verb = orIgnore ? QStringLiteral("INSERT OR IGNORE INTO ") : QStringLiteral("INSERT INTO ");
    int changed;
    if (columns.empty()) {
        // SQLite has no form with empty column and value lists, so a row made wholly of defaults
        // needs its own syntax.
        changed = m_connection.execute(verb + quoted(table.name) + u" DEFAULT VALUES"_s);
    } else {
        QStringList names;
        std::vector<SqlValue> values;
        for (const auto &[name, value] : columns) {
            names.append(quoted(name));
            values.push_back(value);
        }
        changed = m_connection.execute(verb + quoted(table.name) + u" ("_s + names.join(u", "_s) +
                                           u") VALUES ("_s + placeholders(values.size()) + u')',
                                       values);
    }
    // A row skipped by OR IGNORE changes nothing, and the connection would still report the rowid
    // of an earlier insert.
    if (changed == 0) return std::nullopt;
    return m_connection.lastInsertRowid();
}

void SqlSession::upsertColumns(const TableSpec &table, const Columns &columns) {
    // The row to update is the one the insert would collide with on the primary key: a key column the
    // companion leaves out takes its SQL default; one without a default (a row id SQLite assigns)
    // cannot match any row, so the companion is simply inserted.
    std::vector<SqlValue> keyValues;
    bool keyKnown = true;
    for (const auto &key : table.primaryKey) {
        const auto given =
            std::find_if(columns.begin(), columns.end(), [&](const auto &c) { return c.first == key; });
        if (given != columns.end()) {
            keyValues.push_back(given->second);
            continue;
        }
        const ColumnSpec *column = table.find(key);
        if (!column || !column->hasDefault()) {
            keyKnown = false;
            break;
        }
        keyValues.push_back(m_connection.scalar(u"SELECT "_s + column->defaultSql));
    }
    Columns rest;
    for (const auto &[name, value] : columns)
        if (!table.primaryKey.contains(name)) rest.emplace_back(name, value);
    m_connection.transaction([&] {
        if (keyKnown) {
            QStringList match;
            for (const auto &key : table.primaryKey)
                match.append(quoted(key) + u" = ?"_s);
            const Condition where(match.join(u" AND "_s), keyValues);
            // With just key columns given there is nothing to set, so finding the row is enough;
            // `updateColumns` would return 0 and the insert would then collide. An update counts
            // matched rows even if their values stay the same, so 0 means that the row is missing.
            const bool updated =
                rest.empty() ? countRows(table, where) > 0 : updateColumns(table, where, rest) > 0;
            if (updated) return;
        }
        insertColumns(table, columns, false);
    });
}

int SqlSession::updateColumns(const TableSpec &table, const Condition &where, const Columns &columns) {
    // An UPDATE with an empty SET list is not valid SQL.
    if (columns.empty()) return 0;
    QStringList sets;
    std::vector<SqlValue> values;
    for (const auto &[name, value] : columns) {
        sets.append(quoted(name) + u" = ?"_s);
        values.push_back(value);
    }
    // SET comes before WHERE in the text: two columns and a one-value condition bind marks 1 and 2
    // to the columns and 3 to the condition.
    values.insert(values.end(), where.args().begin(), where.args().end());
    return m_connection.execute(u"UPDATE "_s + quoted(table.name) + u" SET "_s + sets.join(u", "_s) +
                                    u" WHERE "_s + where.text(),
                                values);
}

// Rows removed by a foreign key's cascade are not in the returned count.
int SqlSession::deleteRows(const TableSpec &table, const Condition &where) {
    return m_connection.execute(u"DELETE FROM "_s + quoted(table.name) + u" WHERE "_s + where.text(),
                                where.args());
}
