#pragma once

// Service ids a JS number cannot hold, for the tests that walk an id through a screen and back to
// the service: the first id a double rounds (to the one below it) and the highest 64-bit id (a
// double holds it as 2^63, past every id). Each comes with its row name for a data table.

#include <QString>

#include <cstdint>
#include <limits>

namespace wide_ids {

inline constexpr std::int64_t pastDoubles = 9007199254740993;
inline constexpr std::int64_t highest = std::numeric_limits<std::int64_t>::max();

struct WideId {
    const char *name;
    std::int64_t id;
};
inline constexpr WideId all[] = {{"2^53+1", pastDoubles}, {"2^63-1", highest}};

// Texts that are no id: what a screen could hand back where the id should be.
inline const QString garbage[] = {QStringLiteral(""), QStringLiteral("undefined"), QStringLiteral("12abc"),
                                  QStringLiteral("9007199254740993.5"),
                                  QStringLiteral("9223372036854775808")};

} // namespace wide_ids
