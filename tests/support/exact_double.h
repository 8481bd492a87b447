#pragma once

// Exact comparison of amounts, negative zero included: QCOMPARE on doubles is fuzzy, and money
// must come out bit for bit as computed.

#include <QByteArray>
#include <QTest>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>

namespace exact_double {
inline bool same(double a, double b) {
    return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

// The shortest text that reads back as the same double.
inline QByteArray text(double value) {
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    QByteArray out(buffer, int(result.ptr - buffer));
    if (std::signbit(value) && value == 0) out = "-0 (negative zero)";
    return out;
}
} // namespace exact_double

#define COMPARE_EXACT(actual, expected)                                                                      \
    do {                                                                                                     \
        const double a_ = (actual);                                                                          \
        const double e_ = (expected);                                                                        \
        QVERIFY2(exact_double::same(a_, e_),                                                                 \
                 "got " + exact_double::text(a_) + ", expected " + exact_double::text(e_));                  \
    } while (false)
