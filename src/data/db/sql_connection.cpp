/*
 * Runs SQL text on one SQLCipher handle and turns the engine's result codes into `SqlError`
 * exceptions. A statement is compiled and bound by `prepare`, then stepped by `execute`, `query`
 * or `eachRow` while a guard owns it. `query` copies the rows out, whereas `eachRow` lends a
 * cursor over the live statement. `begin`, `commit` and `rollback` serve the header's
 * `transaction` template and share `m_savepoints`, which names the open savepoints. A key has to
 * be applied before the first statement that reads the file.
 */
#include "data/db/sql_connection.h"

#include <sqlcipher/sqlite3.h>

#include <QHash>

using namespace Qt::StringLiterals;

namespace {

QString engineMessage(sqlite3 *db, int code) {
    if (db) return QString::fromUtf8(sqlite3_errmsg(db));
    return QString::fromUtf8(sqlite3_errstr(code));
}

// Finalises the statement however the caller leaves.
struct StatementGuard {
    sqlite3_stmt *statement;
    ~StatementGuard() { sqlite3_finalize(statement); }
};

// The type is asked for first because reading a value as text may convert it, after which the type
// is undefined. The pointer is likewise fetched before its byte count, since the fetch settles the
// form that the count refers to.
SqlValue columnValue(sqlite3_stmt *statement, int column) {
    switch (sqlite3_column_type(statement, column)) {
    case SQLITE_INTEGER:
        return std::int64_t(sqlite3_column_int64(statement, column));
    case SQLITE_FLOAT:
        return sqlite3_column_double(statement, column);
    case SQLITE_NULL:
        return std::monostate{};
    case SQLITE_BLOB: {
        const auto *bytes = static_cast<const char *>(sqlite3_column_blob(statement, column));
        return SqlBlob{QByteArray(bytes, sqlite3_column_bytes(statement, column))};
    }
    default: {
        const auto *bytes = reinterpret_cast<const char *>(sqlite3_column_text(statement, column));
        return QString::fromUtf8(bytes, sqlite3_column_bytes(statement, column));
    }
    }
}

} // namespace

QString sqlValueText(const SqlValue &value) {
    if (const auto *i = std::get_if<std::int64_t>(&value)) return QString::number(*i);
    // 17 significant digits are enough to tell any two doubles apart, so 0.1 prints as
    // 0.10000000000000001.
    if (const auto *d = std::get_if<double>(&value)) return QString::number(*d, 'g', 17);
    if (const auto *s = std::get_if<QString>(&value)) return u'\'' + *s + u'\'';
    if (const auto *blob = std::get_if<SqlBlob>(&value))
        return QStringLiteral("<%1 bytes>").arg(blob->bytes.size());
    return QStringLiteral("NULL");
}

bool SqlError::isDiskFailure(int code) {
    // The low byte of an extended code is its primary code: SQLITE_IOERR_READ is 266, and 266 &
    // 0xff gives 10, SQLITE_IOERR.
    const int primary = code & 0xff;
    return primary == SQLITE_FULL || primary == SQLITE_IOERR;
}

const SqlValue *SqlRow::find(QStringView name) const {
    // The match is case-sensitive, and when a result has two columns of one name, the first is
    // found.
    const auto index = m_names->indexOf(name);
    return index < 0 ? nullptr : &m_values[std::size_t(index)];
}

const SqlValue &SqlRow::at(QStringView name) const {
    if (const auto *value = find(name)) return *value;
    throw SqlError(SQLITE_ERROR, u"The result has no column named "_s + name.toString() + u'.');
}

std::unique_ptr<SqlConnection> SqlConnection::open(const QString &path) {
    sqlite3 *db = nullptr;
    const int code =
        sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (code != SQLITE_OK) {
        // A failed open can still leave a handle, so it is closed here; the message is copied
        // first because it belongs to the handle. Closing null does nothing.
        const QString message = engineMessage(db, code);
        sqlite3_close(db);
        throw SqlError(code, message);
    }
    sqlite3_extended_result_codes(db, 1);
    return std::unique_ptr<SqlConnection>(new SqlConnection(db));
}

SqlConnection::~SqlConnection() { sqlite3_close_v2(m_db); }

// SQLCipher does not test the passphrase here: a wrong one shows up as SQLITE_NOTADB at the first
// read of the file. The length is passed along, so a zero byte does not cut the passphrase short.
void SqlConnection::applyKey(const QByteArray &passphrase) {
    const int code = sqlite3_key(m_db, passphrase.constData(), int(passphrase.size()));
    if (code != SQLITE_OK) fail(code);
}

void SqlConnection::fail(int code) const { throw SqlError(code, engineMessage(m_db, code)); }

sqlite3_stmt *SqlConnection::prepare(QStringView sql, const std::vector<SqlValue> &args) {
    const QByteArray text = sql.toUtf8();
    sqlite3_stmt *statement = nullptr;
    const char *tail = nullptr;
    int code = sqlite3_prepare_v2(m_db, text.constData(), int(text.size()), &statement, &tail);
    if (code != SQLITE_OK) fail(code);
    if (!statement) throw SqlError(SQLITE_MISUSE, QStringLiteral("The SQL text holds no statement."));
    // SQLite compiles just the first statement and points `tail` past it. A spare `;` is let
    // through, but other text, even a comment after the semicolon, is refused: `SELECT 1; SELECT
    // 2` would otherwise silently run half.
    if (tail && QByteArray(tail).trimmed().size() > 0 && QByteArray(tail).trimmed() != ";") {
        sqlite3_finalize(statement);
        throw SqlError(SQLITE_MISUSE, QStringLiteral("The SQL text holds more than one statement."));
    }
    // SQLite would read an unbound parameter as NULL, so a missing value is refused before
    // anything runs.
    if (int(args.size()) != sqlite3_bind_parameter_count(statement)) {
        sqlite3_finalize(statement);
        throw SqlError(SQLITE_RANGE, QStringLiteral("The statement takes %1 values, %2 were given.")
                                         .arg(sqlite3_bind_parameter_count(statement))
                                         .arg(args.size()));
    }
    for (std::size_t i = 0; i < args.size(); ++i) {
        const int index = int(i) + 1;
        const SqlValue &value = args[i];
        if (const auto *n = std::get_if<std::int64_t>(&value))
            code = sqlite3_bind_int64(statement, index, *n);
        else if (const auto *d = std::get_if<double>(&value))
            code = sqlite3_bind_double(statement, index, *d);
        else if (const auto *s = std::get_if<QString>(&value)) {
            // `bytes` ends with this block, so SQLITE_TRANSIENT has SQLite take its own copy.
            const QByteArray bytes = s->toUtf8();
            code =
                sqlite3_bind_text(statement, index, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
        } else if (const auto *blob = std::get_if<SqlBlob>(&value)) {
            // Bound in place: the values outlive every step of the statement.
            code = sqlite3_bind_blob(statement, index, blob->bytes.constData(), int(blob->bytes.size()),
                                     SQLITE_STATIC);
        } else
            code = sqlite3_bind_null(statement, index);
        if (code != SQLITE_OK) {
            sqlite3_finalize(statement);
            fail(code);
        }
    }
    return statement;
}

int SqlConnection::execute(QStringView sql, const std::vector<SqlValue> &args) {
    StatementGuard guard{prepare(sql, args)};
    int code;
    while ((code = sqlite3_step(guard.statement)) == SQLITE_ROW) {
    }
    if (code != SQLITE_DONE) fail(code);
    // The count is that of the latest INSERT, UPDATE or DELETE, without rows changed by triggers;
    // other statements leave it as it was.
    return sqlite3_changes(m_db);
}

std::vector<SqlRow> SqlConnection::query(QStringView sql, const std::vector<SqlValue> &args) {
    StatementGuard guard{prepare(sql, args)};
    const int columns = sqlite3_column_count(guard.statement);
    auto names = std::make_shared<QStringList>();
    for (int c = 0; c < columns; ++c)
        names->append(QString::fromUtf8(sqlite3_column_name(guard.statement, c)));
    std::vector<SqlRow> rows;
    int code;
    while ((code = sqlite3_step(guard.statement)) == SQLITE_ROW) {
        std::vector<SqlValue> values;
        values.reserve(std::size_t(columns));
        for (int c = 0; c < columns; ++c)
            values.push_back(columnValue(guard.statement, c));
        rows.emplace_back(names, std::move(values));
    }
    if (code != SQLITE_DONE) fail(code);
    return rows;
}

void SqlConnection::eachRow(QStringView sql, const std::vector<SqlValue> &args,
                            const std::function<void(const SqlCursor &)> &row) {
    // An exception from `row` ends the read early, and the guard finalises the statement on the
    // way out.
    StatementGuard guard{prepare(sql, args)};
    const SqlCursor cursor(guard.statement);
    int code;
    while ((code = sqlite3_step(guard.statement)) == SQLITE_ROW)
        row(cursor);
    if (code != SQLITE_DONE) fail(code);
}

bool SqlCursor::isNull(int column) const { return sqlite3_column_type(m_statement, column) == SQLITE_NULL; }

std::optional<std::int64_t> SqlCursor::integer(int column) const {
    // The storage class decides, with no conversion: a REAL 5.0 or the text '5' gives none.
    if (sqlite3_column_type(m_statement, column) != SQLITE_INTEGER) return std::nullopt;
    return std::int64_t(sqlite3_column_int64(m_statement, column));
}

std::optional<std::string_view> SqlCursor::text(int column) const {
    if (sqlite3_column_type(m_statement, column) != SQLITE_TEXT) return std::nullopt;
    const auto *bytes = reinterpret_cast<const char *>(sqlite3_column_text(m_statement, column));
    // The view points into the statement's own memory, which the next step may release or reuse.
    return std::string_view(bytes, std::size_t(sqlite3_column_bytes(m_statement, column)));
}

SqlValue SqlCursor::value(int column) const { return columnValue(m_statement, column); }

SqlValue SqlConnection::scalar(QStringView sql, const std::vector<SqlValue> &args) {
    const auto rows = query(sql, args);
    if (rows.empty() || rows.front().values().empty()) return std::monostate{};
    return rows.front().values().front();
}

std::int64_t SqlConnection::lastInsertRowid() const { return sqlite3_last_insert_rowid(m_db); }

bool SqlConnection::inTransaction() const { return sqlite3_get_autocommit(m_db) == 0; }

void SqlConnection::begin(bool nested) {
    if (!nested) {
        // IMMEDIATE takes the write lock at once, so two connections never deadlock upgrading a read lock.
        execute(u"BEGIN IMMEDIATE"_s);
        return;
    }
    // Savepoints are numbered by depth: the first inside a transaction is `s1`, one inside that
    // `s2`, and closing `s2` takes the count back to 1.
    execute(QStringLiteral("SAVEPOINT \"s%1\"").arg(++m_savepoints));
}

void SqlConnection::commit(bool nested) {
    if (!nested) {
        execute(u"COMMIT"_s);
        return;
    }
    // The count drops after the RELEASE because, if that fails, `transaction` calls `rollback`,
    // which needs the same number and lowers the count itself.
    execute(QStringLiteral("RELEASE \"s%1\"").arg(m_savepoints));
    --m_savepoints;
}

void SqlConnection::rollback(bool nested) noexcept {
    // A failed statement may already have ended the transaction (SQLite does so on some errors).
    try {
        if (!nested) {
            if (inTransaction()) execute(u"ROLLBACK"_s);
            return;
        }
        // The count is lowered even when the engine has already ended the transaction, so it keeps
        // in step with the nesting of `transaction` calls.
        const int savepoint = m_savepoints--;
        if (!inTransaction()) return;
        // ROLLBACK TO undoes the changes but keeps the savepoint open; RELEASE then removes it.
        execute(QStringLiteral("ROLLBACK TO \"s%1\"").arg(savepoint));
        execute(QStringLiteral("RELEASE \"s%1\"").arg(savepoint));
    } catch (...) {
        // Nothing more can be done; the caller's exception says what went wrong.
    }
}
