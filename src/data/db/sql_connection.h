#pragma once

// A thin layer over one SQLCipher connection: statements are always prepared and take their values
// only as bound parameters, rows are read by column name, and transactions nest as savepoints.
// A connection is used by one thread at a time (the database's worker).

#include "core/failure_sentence.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <variant>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

// Bytes that are no text (a packed copy), stored as a BLOB and read back as they were stored.
struct SqlBlob {
    QByteArray bytes;
    bool operator==(const SqlBlob &) const = default;
};

// NULL, INTEGER, REAL, TEXT or BLOB: the storage classes the till's tables use.
using SqlValue = std::variant<std::monostate, std::int64_t, double, QString, SqlBlob>;

inline bool isNull(const SqlValue &value) { return std::holds_alternative<std::monostate>(value); }
// Debug text of a value ("NULL", a number or the text between single quotes).
QString sqlValueText(const SqlValue &value);

// An error reported by the engine; what() is the engine's own message. A full disk and the system's
// refused reads and writes (SQLITE_FULL, SQLITE_IOERR and its extended codes) are the disk's failure.
class SqlError : public std::runtime_error, public StorageFailure {
public:
    SqlError(int code, const QString &message)
        : std::runtime_error(message.toStdString()), StorageFailure(isDiskFailure(code)), m_code(code) {}
    // The primary result code (SQLITE_CONSTRAINT, SQLITE_NOTADB, SQLITE_BUSY, ...).
    int code() const { return m_code & 0xff; }
    int extendedCode() const { return m_code; }

private:
    static bool isDiskFailure(int code);

    int m_code;
};

// One result row; values are found by column name, so the column order of the table does not matter.
class SqlRow {
public:
    SqlRow(std::shared_ptr<const QStringList> names, std::vector<SqlValue> values)
        : m_names(std::move(names)), m_values(std::move(values)) {}

    // The value under that column name; none when the row has no such column.
    const SqlValue *find(QStringView name) const;
    // The value under that column name; throws SqlError when the row has no such column.
    const SqlValue &at(QStringView name) const;
    const QStringList &names() const { return *m_names; }
    const std::vector<SqlValue> &values() const { return m_values; }

private:
    std::shared_ptr<const QStringList> m_names;
    std::vector<SqlValue> m_values;
};

// The row a statement stands on, read in place: valid only inside the callback it is handed to.
class SqlCursor {
public:
    explicit SqlCursor(sqlite3_stmt *statement) : m_statement(statement) {}

    bool isNull(int column) const;
    // An INTEGER column; none when the value is NULL or stored as anything else.
    std::optional<std::int64_t> integer(int column) const;
    // A TEXT column's UTF-8 bytes as stored, without a copy; none when the value is NULL or no text.
    std::optional<std::string_view> text(int column) const;
    // The value as `SqlConnection::query` would give it.
    SqlValue value(int column) const;

private:
    sqlite3_stmt *m_statement;
};

class SqlConnection {
public:
    // Opens (and creates when missing) the database file. Nothing is read from it yet.
    static std::unique_ptr<SqlConnection> open(const QString &path);
    ~SqlConnection();
    SqlConnection(const SqlConnection &) = delete;
    SqlConnection &operator=(const SqlConnection &) = delete;

    // Hands the passphrase to SQLCipher through its C API, never through SQL text.
    void applyKey(const QByteArray &passphrase);

    // Runs one statement to its end; yields the number of rows it changed.
    int execute(QStringView sql, const std::vector<SqlValue> &args = {});
    // Runs one statement and collects every row it yields.
    std::vector<SqlRow> query(QStringView sql, const std::vector<SqlValue> &args = {});
    // Runs one statement and hands each row to `row` as it comes, keeping none: for reads of thousands
    // of rows that are parsed or summed at once, where copying every value first would cost more.
    void eachRow(QStringView sql, const std::vector<SqlValue> &args,
                 const std::function<void(const SqlCursor &)> &row);
    // The first column of the first row; NULL when there is no row.
    SqlValue scalar(QStringView sql, const std::vector<SqlValue> &args = {});

    std::int64_t lastInsertRowid() const;
    bool inTransaction() const;

    // Runs `body` all or nothing: a transaction of its own ("BEGIN IMMEDIATE"), or a savepoint inside
    // a transaction already open. An exception rolls back and goes on to the caller.
    template <class F> auto transaction(F &&body) -> decltype(body()) {
        const bool nested = inTransaction();
        begin(nested);
        try {
            if constexpr (std::is_void_v<decltype(body())>) {
                body();
                commit(nested);
            } else {
                auto result = body();
                commit(nested);
                return result;
            }
        } catch (...) {
            rollback(nested);
            throw;
        }
    }

private:
    explicit SqlConnection(sqlite3 *db) : m_db(db) {}
    [[noreturn]] void fail(int code) const;
    sqlite3_stmt *prepare(QStringView sql, const std::vector<SqlValue> &args);
    void begin(bool nested);
    void commit(bool nested);
    void rollback(bool nested) noexcept;

    sqlite3 *m_db = nullptr;
    int m_savepoints = 0;
};
