#pragma once

// Time values of the till, to the microsecond. `UtcTime` is an instant; `LocalTime` is an instant
// together with the till's UTC offset at that moment, as the local database stores it. QDateTime
// holds milliseconds only, so it serves display, never stored or sent times.

#include <QString>

#include <chrono>
#include <compare>
#include <cstdint>
#include <optional>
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

private:
    constexpr explicit UtcTime(std::int64_t us) : m_us(us) {}
    std::int64_t m_us = 0;
};
