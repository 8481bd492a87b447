/*
 * Turns table descriptions into SQL text and converts column values between their stored, text,
 * JSON and hash forms. The templates in the header walk a table's columns and call the overloads
 * here once per field, so a column type needs its own version of each conversion. Reading is
 * strict: a stored value of the wrong type raises RowReadError naming the column, and does not
 * become a default. The helpers at the end build the names and error messages those templates use.
 */
#include "data/db/table_description.h"

#include <QLocale>

#include <cmath>
#include <functional>

using namespace Qt::StringLiterals;

QString ColumnSpec::sqlType() const {
    switch (kind) {
    case ColumnKind::Integer:
    case ColumnKind::Boolean:
        return QStringLiteral("INTEGER");
    case ColumnKind::Real:
        return QStringLiteral("REAL");
    case ColumnKind::Blob:
        return QStringLiteral("BLOB");
    case ColumnKind::Text:
    case ColumnKind::DateTime:
        break;
    }
    // Text and DateTime both end up here, as date-times are stored in their database text form.
    return QStringLiteral("TEXT");
}

QString ColumnSpec::definition() const {
    QString out = quoted(name) + u' ' + sqlType() + (nullable ? u" NULL"_s : u" NOT NULL"_s);
    // The default goes in as it stands, so a text default must bring its own single quotes:
    // 'pending' gives DEFAULT 'pending', while 0 gives DEFAULT 0.
    if (hasDefault()) out += u" DEFAULT "_s + defaultSql;
    switch (constraint) {
    case ColumnConstraint::AutoIncrementKey:
        out += u" PRIMARY KEY AUTOINCREMENT"_s;
        break;
    case ColumnConstraint::Unique:
        out += u" UNIQUE"_s;
        break;
    case ColumnConstraint::None:
        break;
    }
    // SQLite would accept other integers in an INTEGER column, and readStored<bool> refuses
    // anything but 0 and 1, so the table rejects them on writing. A NULL in a nullable column
    // still passes, because SQLite counts a CHECK that yields NULL as met.
    if (kind == ColumnKind::Boolean) out += u" CHECK ("_s + quoted(name) + u" IN (0, 1))"_s;
    return out;
}

const ColumnSpec *TableSpec::find(QStringView column) const {
    for (const auto &c : columns)
        if (c.name == column) return &c;
    return nullptr;
}

// True for a one-column key whose column carries AutoIncrementKey. A composite key, or a key name
// that matches no column, gives false.
bool TableSpec::autoIncrementKey() const {
    if (primaryKey.size() != 1) return false;
    const auto *key = find(primaryKey.front());
    return key && key->constraint == ColumnConstraint::AutoIncrementKey;
}

QString TableSpec::createStatement() const {
    QStringList parts;
    for (const auto &c : columns)
        parts.append(c.definition());
    // An auto-increment key already has PRIMARY KEY in its column definition, and SQLite refuses a
    // table with two such clauses. Other keys, composite ones included, are listed here after the
    // columns.
    if (!autoIncrementKey()) {
        QStringList keys;
        for (const auto &k : primaryKey)
            keys.append(quoted(k));
        parts.append(u"PRIMARY KEY ("_s + keys.join(u", "_s) + u')');
    }
    return u"CREATE TABLE IF NOT EXISTS "_s + quoted(name) + u" ("_s + parts.join(u", "_s) + u')';
}

// Drops underscores and upper-cases the character after them; other characters keep their case. A
// run of underscores counts as one, so "a__b" gives "aB", a leading one makes "_id" into "Id", and
// a trailing one just disappears.
QString lowerCamel(QStringView sqlName) {
    QString out;
    bool upper = false;
    for (const QChar ch : sqlName) {
        if (ch == u'_') {
            upper = true;
            continue;
        }
        out += upper ? ch.toUpper() : ch;
        upper = false;
    }
    return out;
}

QString upperCamel(QStringView sqlName) {
    QString out = lowerCamel(sqlName);
    if (!out.isEmpty()) out[0] = out[0].toUpper();
    return out;
}

QString quoted(QStringView identifier) {
    QString inner = identifier.toString();
    // SQL writes a double quote inside a quoted identifier as two, so a"b becomes "a""b". Without
    // this the name would end early.
    inner.replace(u'"', QStringLiteral("\"\""));
    return u'"' + inner + u'"';
}

// ---- Storage forms ------------------------------------------------------------------------------

SqlValue toSqlValue(const StoredDateTime &value) { return value.toDatabaseText(); }

namespace {
// Being noreturn, it lets the readers below end in this call without a return value.
[[noreturn]] void wrongType(const SqlValue &stored, const char *kind, const QString &where) {
    throw RowReadError(QStringLiteral("The column %1 holds %2, which is not %3.")
                           .arg(where, sqlValueText(stored), QLatin1StringView(kind))
                           .toStdString());
}
} // namespace

// Takes integers alone: a stored 3.0 is refused, not converted, whereas the double reader below
// does accept an integer.
template <> std::int64_t readStored<std::int64_t>(const SqlValue &stored, const QString &where) {
    if (const auto *i = std::get_if<std::int64_t>(&stored)) return *i;
    wrongType(stored, "an integer", where);
}

template <> double readStored<double>(const SqlValue &stored, const QString &where) {
    if (const auto *d = std::get_if<double>(&stored)) return *d;
    // A raw query may still yield a whole number for a REAL column.
    if (const auto *i = std::get_if<std::int64_t>(&stored)) return double(*i);
    wrongType(stored, "a number", where);
}

template <> QString readStored<QString>(const SqlValue &stored, const QString &where) {
    if (const auto *s = std::get_if<QString>(&stored)) return *s;
    wrongType(stored, "a text", where);
}

template <> SqlBlob readStored<SqlBlob>(const SqlValue &stored, const QString &where) {
    if (const auto *blob = std::get_if<SqlBlob>(&stored)) return *blob;
    wrongType(stored, "bytes", where);
}

template <> bool readStored<bool>(const SqlValue &stored, const QString &where) {
    // A stored 2 is an error here and does not count as true.
    if (const auto *i = std::get_if<std::int64_t>(&stored); i && (*i == 0 || *i == 1)) return *i == 1;
    wrongType(stored, "0 or 1", where);
}

template <> StoredDateTime readStored<StoredDateTime>(const SqlValue &stored, const QString &where) {
    // Text that does not parse as a date-time falls through to the same error as a value that is
    // not text.
    if (const auto *s = std::get_if<QString>(&stored))
        if (auto parsed = StoredDateTime::fromDatabaseText(*s)) return *parsed;
    wrongType(stored, "a date-time", where);
}

QString valueText(std::int64_t value) { return QString::number(value); }
// Gives the fewest digits that read back as the same double, so 0.1 shows as "0.1".
QString valueText(double value) { return QString::number(value, 'g', QLocale::FloatingPointShortest); }
QString valueText(const QString &value) { return value; }
QString valueText(const SqlBlob &value) { return QStringLiteral("<%1 bytes>").arg(value.bytes.size()); }
QString valueText(bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); }
QString valueText(const StoredDateTime &value) {
    // The database form throws for an offset with seconds. Text forms also go into error messages
    // such as the one from validateIntegrity, so this falls back to the UTC instant and the
    // original error still gets through.
    try {
        return value.toDatabaseText();
    } catch (const InvalidUtcOffset &) {
        return toIsoUtcText(value.instant());
    }
}

nlohmann::ordered_json jsonValue(std::int64_t value) { return value; }
nlohmann::ordered_json jsonValue(double value) { return value; }
// toStdString yields UTF-8, the encoding the JSON library expects in its strings.
nlohmann::ordered_json jsonValue(const QString &value) { return value.toStdString(); }
nlohmann::ordered_json jsonValue(const SqlBlob &value) { return value.bytes.toBase64().toStdString(); }
nlohmann::ordered_json jsonValue(bool value) { return value; }
nlohmann::ordered_json jsonValue(const StoredDateTime &value) {
    return value.instant().millisecondsSinceEpoch();
}

std::size_t hashValue(std::int64_t value) { return std::hash<std::int64_t>{}(value); }
std::size_t hashValue(double value) { return std::hash<double>{}(value); }
std::size_t hashValue(const QString &value) { return qHash(value); }
std::size_t hashValue(const SqlBlob &value) { return qHash(value.bytes); }
// False is not 0, and the optional overload adds 1, so a nullable boolean hashes to 0 for null, 2
// for true and 3 for false.
std::size_t hashValue(bool value) { return value ? 1 : 2; }
std::size_t hashValue(const StoredDateTime &value) { return qHash(value); }

// ---- Helpers of the templates -------------------------------------------------------------------

namespace table_detail {

// "outbox_orders" gives "OutboxOrdersCompanion".
QString companionName(const char *tableName) {
    return upperCamel(QString::fromLatin1(tableName)) + u"Companion"_s;
}

QString joinForm(const QString &name, const QStringList &parts) {
    return name + u'(' + parts.join(u", "_s) + u')';
}

QString hiddenText() { return QStringLiteral("<hidden>"); }

// Reports all failures at once, one bulleted line per field. The companion text comes from toText,
// which has already masked hidden columns, so their values stay out of the message.
void throwInvalid(const QString &companionText, const QList<std::pair<QString, QString>> &failures) {
    QStringList lines;
    for (const auto &[field, reason] : failures)
        lines.append(u"\u2022 "_s + field + u": "_s + reason);
    const QString message =
        u"Sorry, "_s + companionText + u" cannot be used for that because: \n"_s + lines.join(u'\n');
    throw InvalidDataError(message.toStdString());
}

// Reached from columnOf when a record field has no column in the table's description. That is a
// mistake in the calling code, not in the data, hence logic_error.
void throwUnknownField(const char *tableName) {
    throw std::logic_error(std::string("field is not a column of ") + tableName);
}

} // namespace table_detail
