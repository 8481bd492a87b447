#pragma once

// The pattern every table of the local database follows. A table is described once, as a list of
// columns that each tie an SQL column to a field of the row record and a member of the companion;
// everything else is derived from that list: the CREATE TABLE text, the integrity check of a
// companion, the columns it writes, the reading of a result row (by column name), and the text,
// JSON, equality and hash forms of a row record.
//
// A table description is a struct with
//   using Record, Companion;
//   static constexpr const char *name, *recordName;
//   static constexpr std::array<const char *, N> primaryKey;
//   static constexpr auto columns = std::tuple{column(...), ...};
// and its Record and Companion name it back through `using Table`.

#include "core/date_time.h"
#include "data/db/sql_connection.h"

#include <nlohmann/json.hpp>

#include <QString>
#include <QStringList>

#include <array>
#include <concepts>
#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

// ---- Companion values ---------------------------------------------------------------------------

template <class T> struct IsOptional : std::false_type {};
template <class T> struct IsOptional<std::optional<T>> : std::true_type {};

template <class T> struct UnwrapOptional { using type = T; };
template <class T> struct UnwrapOptional<std::optional<T>> { using type = T; };
template <class T> using UnwrapOptionalT = typename UnwrapOptional<T>::type;

template <class T> class Value;
template <class T> struct IsValue : std::false_type {};
template <class T> struct IsValue<Value<T>> : std::true_type {};

// One member of a companion: absent (not written), present with NULL, or present with a value.
template <class T> class Value {
public:
    Value() = default;
    Value(std::nullopt_t) : m_value(std::optional<T>()) {}
    Value(std::optional<T> value) : m_value(std::move(value)) {}
    template <class U>
    requires(!IsOptional<std::decay_t<U>>::value && !IsValue<std::decay_t<U>>::value &&
             !std::same_as<std::decay_t<U>, std::nullopt_t> && std::convertible_to<U, T> &&
             // No silent truncation of a fraction, and only a real bool for a boolean column.
             !(std::is_floating_point_v<std::decay_t<U>> &&
               std::is_integral_v<T>)&&(!std::same_as<T, bool> || std::same_as<std::decay_t<U>, bool>))
        Value(U &&value)
        : m_value(std::optional<T>(T(std::forward<U>(value)))) {}

    static Value absent() { return {}; }

    bool present() const { return m_value.has_value(); }
    bool isNull() const { return m_value.has_value() && !m_value->has_value(); }
    // The present value, NULL as none; only for a present member.
    const std::optional<T> &get() const {
        if (!m_value) throw std::logic_error("Value::get on an absent value");
        return *m_value;
    }
    bool operator==(const Value &) const = default;

private:
    std::optional<std::optional<T>> m_value;
};

// ---- Column descriptions ------------------------------------------------------------------------

enum class ColumnKind { Integer, Real, Text, Blob, Boolean, DateTime };
enum class ColumnConstraint { None, AutoIncrementKey, Unique };

struct ColumnOptions {
    // The SQL literal of the column's default, as it goes into the definition ("'pending'", "0").
    const char *defaultSql = nullptr;
    ColumnConstraint constraint = ColumnConstraint::None;
    // Secret contents: the text forms show "<hidden>" instead of the value.
    bool hidden = false;
};

inline constexpr ColumnOptions autoIncrementKey{.constraint = ColumnConstraint::AutoIncrementKey};
inline constexpr ColumnOptions uniqueColumn{.constraint = ColumnConstraint::Unique};
inline constexpr ColumnOptions hiddenColumn{.hidden = true};
constexpr ColumnOptions withDefault(const char *literal) { return {.defaultSql = literal}; }

// What the rest of the system needs to know of a column without its C++ types.
struct ColumnSpec {
    QString name;  // SQL name, "client_uuid"
    QString field; // lower camel case, "clientUuid"
    ColumnKind kind;
    bool nullable;
    QString defaultSql; // empty: no SQL default
    ColumnConstraint constraint;
    // Not nullable, no SQL default, and not a key that SQLite can assign.
    bool requiredAtInsert = false;

    bool hasDefault() const { return !defaultSql.isEmpty(); }
    QString sqlType() const;
    // "\"cut_paper\" INTEGER NOT NULL DEFAULT 1 CHECK (\"cut_paper\" IN (0, 1))"
    QString definition() const;
};

struct TableSpec {
    QString name;
    std::vector<ColumnSpec> columns;
    QStringList primaryKey;

    const ColumnSpec *find(QStringView column) const;
    bool autoIncrementKey() const;
    // "CREATE TABLE IF NOT EXISTS ..." with every column in declaration order.
    QString createStatement() const;
};

// "client_uuid" -> "clientUuid"
QString lowerCamel(QStringView sqlName);
// "outbox_orders" -> "OutboxOrders"
QString upperCamel(QStringView sqlName);
// An identifier of our own table descriptions, between double quotes.
QString quoted(QStringView identifier);

// A companion was refused before any SQL ran; what() is the whole sentence with one line per field.
class InvalidDataError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A result row did not fit the row record (NULL in a column that is not nullable, a wrong type).
class RowReadError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

inline constexpr const char *requiredValueMissing = "This value was required, but isn't present";
inline constexpr const char *nullNotAllowed =
    "This column is not nullable and doesn't have a default value. Null fields thus can't be inserted.";

// ---- Storage forms of field values ---------------------------------------------------------------

template <class T> struct ColumnTypeOf;
template <> struct ColumnTypeOf<std::int64_t> { static constexpr ColumnKind kind = ColumnKind::Integer; };
template <> struct ColumnTypeOf<double> { static constexpr ColumnKind kind = ColumnKind::Real; };
template <> struct ColumnTypeOf<QString> { static constexpr ColumnKind kind = ColumnKind::Text; };
template <> struct ColumnTypeOf<SqlBlob> { static constexpr ColumnKind kind = ColumnKind::Blob; };
template <> struct ColumnTypeOf<bool> { static constexpr ColumnKind kind = ColumnKind::Boolean; };
template <> struct ColumnTypeOf<StoredDateTime> { static constexpr ColumnKind kind = ColumnKind::DateTime; };

inline SqlValue toSqlValue(std::int64_t value) { return value; }
inline SqlValue toSqlValue(double value) { return value; }
inline SqlValue toSqlValue(const QString &value) { return value; }
inline SqlValue toSqlValue(const SqlBlob &value) { return value; }
inline SqlValue toSqlValue(bool value) { return std::int64_t(value ? 1 : 0); }
// The database text form; throws InvalidUtcOffset for a local time whose offset has seconds.
SqlValue toSqlValue(const StoredDateTime &value);
template <class T> SqlValue toSqlValue(const std::optional<T> &value) {
    return value ? toSqlValue(*value) : SqlValue(std::monostate{});
}

// Reads a stored value as T (one of the column types); `where` names the column for the error text.
template <class T> T readStored(const SqlValue &stored, const QString &where);
template <> std::int64_t readStored<std::int64_t>(const SqlValue &stored, const QString &where);
template <> double readStored<double>(const SqlValue &stored, const QString &where);
template <> QString readStored<QString>(const SqlValue &stored, const QString &where);
template <> SqlBlob readStored<SqlBlob>(const SqlValue &stored, const QString &where);
template <> bool readStored<bool>(const SqlValue &stored, const QString &where);
template <> StoredDateTime readStored<StoredDateTime>(const SqlValue &stored, const QString &where);

QString valueText(std::int64_t value);
QString valueText(double value);
QString valueText(const QString &value);
QString valueText(const SqlBlob &value);
QString valueText(bool value);
QString valueText(const StoredDateTime &value);
template <class T> QString valueText(const std::optional<T> &value) {
    return value ? valueText(*value) : QStringLiteral("null");
}

nlohmann::ordered_json jsonValue(std::int64_t value);
nlohmann::ordered_json jsonValue(double value);
nlohmann::ordered_json jsonValue(const QString &value);
// The bytes in base64.
nlohmann::ordered_json jsonValue(const SqlBlob &value);
nlohmann::ordered_json jsonValue(bool value);
// Whole milliseconds since 1970-01-01T00:00:00Z, rounded down.
nlohmann::ordered_json jsonValue(const StoredDateTime &value);
template <class T> nlohmann::ordered_json jsonValue(const std::optional<T> &value) {
    return value ? jsonValue(*value) : nlohmann::ordered_json(nullptr);
}

std::size_t hashValue(std::int64_t value);
std::size_t hashValue(double value);
std::size_t hashValue(const QString &value);
std::size_t hashValue(const SqlBlob &value);
std::size_t hashValue(bool value);
std::size_t hashValue(const StoredDateTime &value);
template <class T> std::size_t hashValue(const std::optional<T> &value) {
    return value ? hashValue(*value) + 1 : 0;
}

// ---- Columns ------------------------------------------------------------------------------------

template <class Record, class Companion, class Field> struct Column {
    using Stored = UnwrapOptionalT<Field>;
    static constexpr bool nullable = IsOptional<Field>::value;

    const char *name;
    Field Record::*recordField;
    Value<Stored> Companion::*companionField;
    ColumnOptions options;

    ColumnSpec spec() const {
        return {QString::fromLatin1(name),
                lowerCamel(QString::fromLatin1(name)),
                ColumnTypeOf<Stored>::kind,
                nullable,
                QString::fromLatin1(options.defaultSql ? options.defaultSql : ""),
                options.constraint};
    }
};

template <class Record, class Companion, class Field>
constexpr Column<Record, Companion, Field> column(const char *name, Field Record::*recordField,
                                                  Value<UnwrapOptionalT<Field>> Companion::*companionField,
                                                  ColumnOptions options = {}) {
    return {name, recordField, companionField, options};
}

template <class T>
concept TableDescription = requires {
    typename T::Record;
    typename T::Companion;
    { T::name } -> std::convertible_to<const char *>;
    { T::recordName } -> std::convertible_to<const char *>;
    T::columns;
    T::primaryKey;
};

template <class R>
concept TableRecord = requires {
    typename R::Table;
}
&&std::same_as<R, typename R::Table::Record>;
template <class C>
concept TableCompanion = requires {
    typename C::Table;
}
&&std::same_as<C, typename C::Table::Companion>;

template <class C>
concept CompanionWithRowid = requires(C c) {
    { c.rowid } -> std::convertible_to<Value<std::int64_t>>;
};

namespace table_detail {
template <class Table, class F> void forEachColumn(F &&f) {
    std::apply([&](const auto &...columns) { (f(columns), ...); }, Table::columns);
}

QString companionName(const char *tableName);
QString joinForm(const QString &name, const QStringList &parts);
QString hiddenText();
constexpr std::size_t combineHash(std::size_t seed, std::size_t value) {
    return seed ^ (value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2));
}
[[noreturn]] void throwInvalid(const QString &companionText,
                               const QList<std::pair<QString, QString>> &failures);
[[noreturn]] void throwUnknownField(const char *tableName);
} // namespace table_detail

namespace table_detail {
constexpr bool sameName(const char *a, const char *b) {
    while (*a && *a == *b)
        ++a, ++b;
    return *a == *b;
}

// Required at insert: not nullable, no SQL default, and not a key that SQLite can assign (an
// auto-increment id, or a one-column INTEGER key, which is the row id).
template <class Table, std::size_t I> constexpr bool requiredAtInsert() {
    constexpr const auto &c = std::get<I>(Table::columns);
    using ColumnT = std::remove_cvref_t<decltype(c)>;
    if constexpr (ColumnT::nullable) return false;
    if (c.options.defaultSql) return false;
    if (c.options.constraint == ColumnConstraint::AutoIncrementKey) return false;
    return !(Table::primaryKey.size() == 1 && std::is_same_v<typename ColumnT::Stored, std::int64_t> &&
             sameName(c.name, Table::primaryKey[0]));
}

template <class Table, std::size_t I> constexpr bool requiredFrom() {
    if constexpr (I == std::tuple_size_v<std::remove_cvref_t<decltype(Table::columns)>>)
        return false;
    else
        return requiredAtInsert<Table, I>() || requiredFrom<Table, I + 1>();
}

template <class Table, std::size_t I, class C, class... Values>
void assignRequired(C &companion, Values &&...values) {
    if constexpr (sizeof...(Values) == 0) {
        static_assert(!requiredFrom<Table, I>(), "the insert form leaves out a value required at insert");
    } else {
        static_assert(I < std::tuple_size_v<std::remove_cvref_t<decltype(Table::columns)>>,
                      "the insert form gives more values than the table requires");
        if constexpr (requiredAtInsert<Table, I>()) {
            constexpr const auto &c = std::get<I>(Table::columns);
            auto assignFirst = [&](auto &&first, auto &&...rest) {
                using Stored = typename std::remove_cvref_t<decltype(c)>::Stored;
                static_assert(std::is_same_v<std::remove_cvref_t<decltype(first)>, Stored>,
                              "an insert value differs in type from its column");
                companion.*(c.companionField) = std::forward<decltype(first)>(first);
                assignRequired<Table, I + 1>(companion, std::forward<decltype(rest)>(rest)...);
            };
            assignFirst(std::forward<Values>(values)...);
        } else {
            assignRequired<Table, I + 1>(companion, std::forward<Values>(values)...);
        }
    }
}
} // namespace table_detail

// The table's columns, key and CREATE TABLE text, made once.
template <TableDescription Table> const TableSpec &tableSpec() {
    static const TableSpec spec = [] {
        TableSpec s;
        s.name = QString::fromLatin1(Table::name);
        table_detail::forEachColumn<Table>([&](const auto &c) { s.columns.push_back(c.spec()); });
        [&]<std::size_t... I>(std::index_sequence<I...>) {
            ((s.columns[I].requiredAtInsert = table_detail::requiredAtInsert<Table, I>()), ...);
        }
        (std::make_index_sequence<std::tuple_size_v<std::remove_cvref_t<decltype(Table::columns)>>>());
        for (const char *key : Table::primaryKey)
            s.primaryKey.append(QString::fromLatin1(key));
        return s;
    }();
    return spec;
}

// The quoted SQL name of the column behind a record field.
template <TableRecord R, class F> QString columnOf(F R::*field) {
    using Table = typename R::Table;
    const char *found = nullptr;
    table_detail::forEachColumn<Table>([&](const auto &c) {
        if constexpr (std::is_same_v<std::remove_cvref_t<decltype(c.recordField)>, F R::*>)
            if (c.recordField == field) found = c.name;
    });
    if (!found) table_detail::throwUnknownField(Table::name);
    return quoted(QString::fromLatin1(found));
}

// ---- Companions ---------------------------------------------------------------------------------

// The insert form: the values required at insert, in column order, and every other member absent.
// Checked when compiled: the values must be exactly the required columns, in order and type.
template <TableDescription Table, class... Values> typename Table::Companion insertForm(Values &&...values) {
    typename Table::Companion companion;
    table_detail::assignRequired<Table, 0>(companion, std::forward<Values>(values)...);
    return companion;
}

// The companion's name, "(", then "field: Value(...)" or "field: Value.absent()" for each member.
template <TableCompanion C> QString toText(const C &companion) {
    using Table = typename C::Table;
    QStringList parts;
    auto member = [&](const QString &field, const auto &value, bool hidden) {
        if (!value.present()) {
            parts.append(field + QStringLiteral(": Value.absent()"));
            return;
        }
        const QString shown = hidden ? table_detail::hiddenText() : valueText(value.get());
        parts.append(field + QStringLiteral(": Value(") + shown + u')');
    };
    table_detail::forEachColumn<Table>([&](const auto &c) {
        member(lowerCamel(QString::fromLatin1(c.name)), companion.*(c.companionField), c.options.hidden);
    });
    if constexpr (CompanionWithRowid<C>) member(QStringLiteral("rowid"), companion.rowid, false);
    return table_detail::joinForm(table_detail::companionName(Table::name), parts);
}

// The present members as (SQL column, value), in column order; the row id last when present.
template <TableCompanion C> std::vector<std::pair<QString, SqlValue>> toColumns(const C &companion) {
    std::vector<std::pair<QString, SqlValue>> out;
    table_detail::forEachColumn<typename C::Table>([&](const auto &c) {
        const auto &value = companion.*(c.companionField);
        if (value.present()) out.emplace_back(QString::fromLatin1(c.name), toSqlValue(value.get()));
    });
    if constexpr (CompanionWithRowid<C>)
        if (companion.rowid.present())
            out.emplace_back(QStringLiteral("rowid"), toSqlValue(companion.rowid.get()));
    return out;
}

// Refuses a companion with a present NULL in a column that is not nullable, and, when inserting,
// one that leaves a value required at insert absent. Throws InvalidDataError.
template <TableCompanion C> void validateIntegrity(const C &companion, bool isInserting = false) {
    using Table = typename C::Table;
    const TableSpec &spec = tableSpec<Table>();
    QList<std::pair<QString, QString>> failures;
    std::size_t index = 0;
    table_detail::forEachColumn<Table>([&](const auto &c) {
        const ColumnSpec &column = spec.columns[index++];
        const auto &value = companion.*(c.companionField);
        if (value.present()) {
            if (value.isNull() && !column.nullable)
                failures.append({column.field, QString::fromLatin1(nullNotAllowed)});
        } else if (isInserting && column.requiredAtInsert) {
            failures.append({column.field, QString::fromLatin1(requiredValueMissing)});
        }
    });
    if (!failures.isEmpty()) table_detail::throwInvalid(toText(companion), failures);
}

// ---- Row records --------------------------------------------------------------------------------

// Makes a row record from a result row, each column found by its name (or "prefix.name").
template <TableDescription Table> typename Table::Record map(const SqlRow &row, QStringView prefix = {}) {
    typename Table::Record record{};
    table_detail::forEachColumn<Table>([&](const auto &c) {
        using ColumnT = std::remove_cvref_t<decltype(c)>;
        const QString name = QString::fromLatin1(c.name);
        const QString key = prefix.isEmpty() ? name : prefix.toString() + u'.' + name;
        const QString where = quoted(QString::fromLatin1(Table::name)) + u'.' + quoted(name);
        const SqlValue &stored = row.at(key);
        auto &field = record.*(c.recordField);
        if constexpr (ColumnT::nullable) {
            if (isNull(stored)) {
                field.reset();
                return;
            }
            field = readStored<typename ColumnT::Stored>(stored, where);
        } else {
            if (isNull(stored))
                throw RowReadError(QStringLiteral("The column %1 holds NULL, but it is not nullable.")
                                       .arg(where)
                                       .toStdString());
            field = readStored<typename ColumnT::Stored>(stored, where);
        }
    });
    return record;
}

// The record's name, "(", then "field: value" for each field in column order, then ")".
template <TableRecord R> QString toText(const R &record) {
    using Table = typename R::Table;
    QStringList parts;
    table_detail::forEachColumn<Table>([&](const auto &c) {
        const QString shown =
            c.options.hidden ? table_detail::hiddenText() : valueText(record.*(c.recordField));
        parts.append(lowerCamel(QString::fromLatin1(c.name)) + QStringLiteral(": ") + shown);
    });
    return table_detail::joinForm(QString::fromLatin1(Table::recordName), parts);
}

// One key per field, named as the field and in column order; date-times as epoch milliseconds.
template <TableRecord R> nlohmann::ordered_json toJson(const R &record) {
    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    table_detail::forEachColumn<typename R::Table>([&](const auto &c) {
        out[lowerCamel(QString::fromLatin1(c.name)).toStdString()] = jsonValue(record.*(c.recordField));
    });
    return out;
}

template <TableRecord R> std::size_t hashOf(const R &record) {
    std::size_t seed = 0;
    table_detail::forEachColumn<typename R::Table>(
        [&](const auto &c) { seed = table_detail::combineHash(seed, hashValue(record.*(c.recordField))); });
    return seed;
}

template <TableRecord R> std::size_t qHash(const R &record, std::size_t seed) {
    return table_detail::combineHash(seed, hashOf(record));
}

template <TableRecord R> struct std::hash<R> {
    std::size_t operator()(const R &record) const { return hashOf(record); }
};
