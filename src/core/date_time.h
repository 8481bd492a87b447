#pragma once

// Time values of the till, to the microsecond. `UtcTime` is an instant; `LocalTime` is an instant
// together with the till's UTC offset at that moment, as the local database stores it. QDateTime
// holds milliseconds only, so it serves display, never stored or sent times.

#include <QDateTime>
#include <QString>
#include <QStringView>

#include <chrono>
#include <compare>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <variant>

using Microseconds = std::chrono::microseconds;

class UtcTime {
public:
    constexpr UtcTime() = default;
    static constexpr UtcTime fromMicroseconds(std::int64_t sinceEpoch) { return UtcTime(sinceEpoch); }
    static constexpr UtcTime fromMilliseconds(std::int64_t sinceEpoch) { return UtcTime(sinceEpoch * 1000); }

    constexpr std::int64_t microsecondsSinceEpoch() const { return m_us; }
    // Whole milliseconds since 1970-01-01T00:00:00Z, rounded down (towards the past).
    constexpr std::int64_t millisecondsSinceEpoch() const {
        return m_us >= 0 ? m_us / 1000 : -((-m_us + 999) / 1000);
    }

    constexpr UtcTime operator+(Microseconds d) const { return UtcTime(m_us + d.count()); }
    constexpr UtcTime operator-(Microseconds d) const { return UtcTime(m_us - d.count()); }
    constexpr Microseconds operator-(UtcTime other) const { return Microseconds(m_us - other.m_us); }
    constexpr auto operator<=>(const UtcTime &) const = default;

    // For display only: QDateTime in UTC, to the millisecond (rounded down).
    QDateTime toQDateTime() const;

private:
    constexpr explicit UtcTime(std::int64_t us) : m_us(us) {}
    std::int64_t m_us = 0;
};

// ---- Text forms -------------------------------------------------------------------------------
// UTC form (wire and database): 2024-03-05T14:07:09.120Z; three more digits of microseconds only
// when they are not all zero; years 0 to 9999 with four digits (years -9999 to -1 as "-0001",
// others as a sign and six digits, "+010000").
QString toIsoUtcText(UtcTime time);

// Lenient ISO-8601 date and time: a year of 4 to 6 digits with
// an optional sign, month and day, each "-" optional ("2024-03-05", "20240305"); then optionally
// "T", "t" or a space and hours, with optional minutes, seconds and a fraction ("." or ",", any
// number of digits, read to the microsecond, further digits cut off), each ":" optional; then
// optionally, after an optional space, "Z"/"z" or a sign, two digits of hours and optionally two
// digits of minutes with an optional ":". A date alone is midnight; text without an offset is
// taken as UTC. Fields out of range (month 13, 30 February, hour 24, minute or second 60, offset
// hours above 23) are refused, and so are instants beyond 100,000,000 days from 1970. None when it
// does not parse or is empty.
std::optional<UtcTime> parseIsoToUtc(QStringView text);

// A local wall-clock time: an instant and the till's offset from UTC at that moment.
class LocalTime {
public:
    constexpr LocalTime() = default;
    constexpr LocalTime(UtcTime instant, int offsetSeconds) : m_instant(instant), m_offset(offsetSeconds) {}
    // The instant in the system time zone, with the zone's offset at that moment.
    static LocalTime fromUtc(UtcTime instant);

    constexpr UtcTime instant() const { return m_instant; }
    constexpr int offsetSeconds() const { return m_offset; }
    constexpr bool operator==(const LocalTime &) const = default;

    // For display only: QDateTime at the offset, to the millisecond (rounded down).
    QDateTime toQDateTime() const;

private:
    UtcTime m_instant;
    int m_offset = 0;
};

// Thrown when a local time whose offset has seconds is stored; what() is
// "Cannot be mapped to SQL: Invalid UTC offset " followed by the offset as sign, hours, minutes
// and seconds: "+05:30:15", "-00:00:01".
class InvalidUtcOffset : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A date-time as the local database keeps it: UTC or local. Two are equal when they are the same
// instant and both UTC or both local.
class StoredDateTime {
public:
    StoredDateTime(UtcTime utc) : m_value(utc) {}       // NOLINT: implicit on purpose
    StoredDateTime(LocalTime local) : m_value(local) {} // NOLINT
    bool isUtc() const { return std::holds_alternative<UtcTime>(m_value); }
    UtcTime instant() const;
    std::optional<LocalTime> local() const;

    // "2024-03-05T14:07:09.120Z" or "2024-03-05T19:07:09.120 +05:00"; throws InvalidUtcOffset.
    QString toDatabaseText() const;
    // Text ending in an offset reads as local time; any other text as UTC ("Z" appended when
    // missing). None when the text is not a date-time. A local time read back carries the
    // system time zone's offset at its instant (LocalTime::fromUtc), like any local time,
    // not the offset written in the text; the instant is the one the text gives.
    static std::optional<StoredDateTime> fromDatabaseText(QStringView text);

    // For display only: the UTC or local QDateTime.
    QDateTime toQDateTime() const;

    bool operator==(const StoredDateTime &other) const;

private:
    std::variant<UtcTime, LocalTime> m_value;
};

// Equal date-times hash alike: the instant and whether it is UTC.
size_t qHash(const StoredDateTime &value, size_t seed = 0) noexcept;
