#pragma once

// The statements the till makes on its tables, built from the table descriptions: every identifier
// comes from our own descriptions, every value is a bound parameter. A session runs on the
// database's worker; `TavriloDatabase` hands one to each job.

#include "data/db/sql_connection.h"
#include "data/db/table_description.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

// A WHERE condition: SQL text with `?` placeholders and the values that go into them.
class Condition {
public:
    // The constant true.
    static Condition always() { return Condition(QStringLiteral("1"), {}); }

    const QString &text() const { return m_text; }
    const std::vector<SqlValue> &args() const { return m_args; }

    friend Condition operator&&(const Condition &a, const Condition &b) {
        return join(a, QStringLiteral(" AND "), b);
    }
    friend Condition operator||(const Condition &a, const Condition &b) {
        return join(a, QStringLiteral(" OR "), b);
    }
    friend Condition operator!(const Condition &a) {
        return Condition(QStringLiteral("NOT (") + a.m_text + u')', a.m_args);
    }

    // Only for the helpers below, whose text comes from table descriptions.
    Condition(QString text, std::vector<SqlValue> args) : m_text(std::move(text)), m_args(std::move(args)) {}

private:
    static Condition join(const Condition &a, const QString &op, const Condition &b);
    QString m_text;
    std::vector<SqlValue> m_args;
};

namespace condition_detail {
template <class F, class V> SqlValue bound(const V &value) { return toSqlValue(UnwrapOptionalT<F>(value)); }
Condition compare(const QString &column, const QString &op, SqlValue value);
Condition list(const QString &column, const QString &op, std::vector<SqlValue> values);
} // namespace condition_detail

// The column of `field` equal to `value`.
template <TableRecord R, class F, class V> Condition equals(F R::*field, const V &value) {
    return condition_detail::compare(columnOf(field), QStringLiteral("="), condition_detail::bound<F>(value));
}
// At least `value` (>=).
template <TableRecord R, class F, class V> Condition atLeast(F R::*field, const V &value) {
    return condition_detail::compare(columnOf(field), QStringLiteral(">="),
                                     condition_detail::bound<F>(value));
}
// Below `value` (<).
template <TableRecord R, class F, class V> Condition below(F R::*field, const V &value) {
    return condition_detail::compare(columnOf(field), QStringLiteral("<"), condition_detail::bound<F>(value));
}
template <TableRecord R, class F> Condition isNull(F R::*field) {
    return Condition(columnOf(field) + QStringLiteral(" IS NULL"), {});
}
template <TableRecord R, class F> Condition isNotNull(F R::*field) {
    return Condition(columnOf(field) + QStringLiteral(" IS NOT NULL"), {});
}
template <TableRecord R, class F, class List> Condition isIn(F R::*field, const List &values) {
    std::vector<SqlValue> bound;
    for (const auto &v : values)
        bound.push_back(condition_detail::bound<F>(v));
    return condition_detail::list(columnOf(field), QStringLiteral("IN"), std::move(bound));
}
template <TableRecord R, class F, class List> Condition isNotIn(F R::*field, const List &values) {
    std::vector<SqlValue> bound;
    for (const auto &v : values)
        bound.push_back(condition_detail::bound<F>(v));
    return condition_detail::list(columnOf(field), QStringLiteral("NOT IN"), std::move(bound));
}
// The column of `field` is not among the values of one column of the rows of another table that
// meet `where` (a condition on that table's own columns).
template <TableRecord R, class F, TableRecord S, class G>
Condition isNotInSelect(F R::*field, G S::*otherColumn, const Condition &where = Condition::always()) {
    return Condition(columnOf(field) + QStringLiteral(" NOT IN (SELECT ") + columnOf(otherColumn) +
                         QStringLiteral(" FROM ") + quoted(QString::fromLatin1(S::Table::name)) +
                         QStringLiteral(" WHERE ") + where.text() + u')',
                     where.args());
}

struct Order {
    QString text;
};
template <TableRecord R, class F> Order ascending(F R::*field) {
    return {columnOf(field) + QStringLiteral(" ASC")};
}
template <TableRecord R, class F> Order descending(F R::*field) {
    return {columnOf(field) + QStringLiteral(" DESC")};
}
// The order in which rows were first stored.
inline Order storageOrder() { return {QStringLiteral("rowid ASC")}; }

struct Select {
    Condition where = Condition::always();
    // Empty: storage order.
    std::vector<Order> orderBy{};
    std::optional<std::int64_t> limit{};
};

// Thrown by `single` and `singleOrNone` when the rows do not fit.
class RowCountError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class SqlSession {
public:
    explicit SqlSession(SqlConnection &connection) : m_connection(connection) {}

    template <TableDescription Table> std::vector<typename Table::Record> select(const Select &query = {}) {
        std::vector<typename Table::Record> out;
        for (const auto &row : m_connection.query(selectText(tableSpec<Table>(), query), selectArgs(query)))
            out.push_back(map<Table>(row));
        return out;
    }
    // Exactly one row; RowCountError otherwise.
    template <TableDescription Table> typename Table::Record single(const Select &query = {}) {
        auto rows = select<Table>(query);
        if (rows.size() != 1) throwRowCount(Table::name, rows.size(), false);
        return std::move(rows.front());
    }
    // One row or none; RowCountError for more than one.
    template <TableDescription Table>
    std::optional<typename Table::Record> singleOrNone(const Select &query = {}) {
        auto rows = select<Table>(query);
        if (rows.size() > 1) throwRowCount(Table::name, rows.size(), true);
        if (rows.empty()) return std::nullopt;
        return std::move(rows.front());
    }
    template <TableDescription Table> std::int64_t count(const Condition &where = Condition::always()) {
        return countRows(tableSpec<Table>(), where);
    }

    // A plain insert: a conflict on a key or UNIQUE column fails. Yields the new row id.
    template <TableCompanion C> std::int64_t insert(const C &companion) {
        validateIntegrity(companion, true);
        return insertColumns(tableSpec<typename C::Table>(), toColumns(companion), false).value_or(0);
    }
    // A conflicting row is left alone and nothing is stored; yields none then.
    template <TableCompanion C> std::optional<std::int64_t> insertOrIgnore(const C &companion) {
        validateIntegrity(companion, true);
        return insertColumns(tableSpec<typename C::Table>(), toColumns(companion), true);
    }
    // A row with the same primary key gets the companion's present columns; otherwise the companion is
    // inserted. The row keeps its place and its absent columns (no INSERT OR REPLACE).
    template <TableCompanion C> void insertOrUpdate(const C &companion) {
        validateIntegrity(companion, true);
        upsertColumns(tableSpec<typename C::Table>(), toColumns(companion));
    }
    // Writes the present columns into every row matching `where`; yields the rows changed. A companion
    // with no present column changes nothing.
    template <TableCompanion C> int update(const Condition &where, const C &companion) {
        validateIntegrity(companion, false);
        return updateColumns(tableSpec<typename C::Table>(), where, toColumns(companion));
    }
    template <TableDescription Table> int remove(const Condition &where) {
        return deleteRows(tableSpec<Table>(), where);
    }

    // One statement of our own SQL with bound values.
    int execute(QStringView sql, const std::vector<SqlValue> &args = {}) {
        return m_connection.execute(sql, args);
    }
    std::vector<SqlRow> query(QStringView sql, const std::vector<SqlValue> &args = {}) {
        return m_connection.query(sql, args);
    }
    void eachRow(QStringView sql, const std::vector<SqlValue> &args,
                 const std::function<void(const SqlCursor &)> &row) {
        m_connection.eachRow(sql, args, row);
    }
    SqlConnection &connection() { return m_connection; }

private:
    using Columns = std::vector<std::pair<QString, SqlValue>>;
    static QString selectText(const TableSpec &table, const Select &query);
    static std::vector<SqlValue> selectArgs(const Select &query);
    [[noreturn]] static void throwRowCount(const char *table, std::size_t rows, bool atMostOne);
    std::int64_t countRows(const TableSpec &table, const Condition &where);
    std::optional<std::int64_t> insertColumns(const TableSpec &table, const Columns &columns, bool orIgnore);
    void upsertColumns(const TableSpec &table, const Columns &columns);
    int updateColumns(const TableSpec &table, const Condition &where, const Columns &columns);
    int deleteRows(const TableSpec &table, const Condition &where);

    SqlConnection &m_connection;
};
