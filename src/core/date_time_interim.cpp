// The two UTC text forms the trusted clock needs, until the full date-time text forms are in.

#include "core/date_time.h"

#include <chrono>

namespace {
using namespace std::chrono;

constexpr std::int64_t kMicrosPerDay = 86'400'000'000;

// C++ division truncates towards zero, so one is taken off when a remainder is left and the signs
// differ: -1 over a day's microseconds gives 0 and becomes -1. An instant before 1970 thus falls
// in the day that contains it.
std::int64_t floorDiv(std::int64_t a, std::int64_t b) {
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}

// Reads exactly `count` ASCII digits at `pos`.
std::optional<int> digits(QStringView text, qsizetype &pos, int count) {
    // On failure `pos` stays where it was; it moves past the digits only once all of them have
    // been read.
    if (pos + count > text.size()) return std::nullopt;
    int value = 0;
    for (int i = 0; i < count; ++i) {
        const QChar c = text[pos + i];
        // A plain range test, since QChar::isDigit also accepts digits of other scripts, for which
        // subtracting '0' gives no usable value.
        if (c < u'0' || c > u'9') return std::nullopt;
        value = value * 10 + (c.unicode() - u'0');
    }
    pos += count;
    return value;
}
} // namespace

QString toIsoUtcText(UtcTime time) {
    const std::int64_t us = time.microsecondsSinceEpoch();
    const std::int64_t dayNumber = floorDiv(us, kMicrosPerDay);
    // Because the day was rounded down, this lies between 0 and one microsecond short of a day,
    // also before 1970: -1 gives day -1 and 86,399,999,999, written 1969-12-31T23:59:59.999999Z.
    std::int64_t inDay = us - dayNumber * kMicrosPerDay;
    const year_month_day date{sys_days{days{dayNumber}}};
    const int hour = int(inDay / 3'600'000'000);
    inDay %= 3'600'000'000;
    const int minute = int(inDay / 60'000'000);
    inDay %= 60'000'000;
    const int second = int(inDay / 1'000'000);
    const int fraction = int(inDay % 1'000'000);
    QString text = QString::asprintf("%04d-%02d-%02dT%02d:%02d:%02d", int(date.year()),
                                     unsigned(date.month()), unsigned(date.day()), hour, minute, second);
    // A fraction of 120,000 is written .120Z, 120,500 is written .120500Z, and 0 still gets .000Z.
    if (fraction % 1000 == 0)
        text += QString::asprintf(".%03dZ", fraction / 1000);
    else
        text += QString::asprintf(".%06dZ", fraction);
    return text;
}

std::optional<UtcTime> parseIsoToUtc(QStringView text) {
    qsizetype pos = 0;
    const auto y = digits(text, pos, 4);
    // The bounds test must come before the indexing, and the same condition steps past the
    // separator.
    if (!y || pos >= text.size() || text[pos++] != u'-') return std::nullopt;
    const auto mo = digits(text, pos, 2);
    if (!mo || pos >= text.size() || text[pos++] != u'-') return std::nullopt;
    const auto d = digits(text, pos, 2);
    if (!d) return std::nullopt;
    const year_month_day date{year{*y}, month{unsigned(*mo)}, day{unsigned(*d)}};
    // The calendar types take any numbers unchecked; ok() is what refuses month 13 or 30 February,
    // before the conversion to days.
    if (!date.ok()) return std::nullopt;

    std::int64_t us = 0;
    if (pos < text.size() && (text[pos] == u'T' || text[pos] == u't' || text[pos] == u' ')) {
        ++pos;
        const auto h = digits(text, pos, 2);
        if (!h || pos >= text.size() || text[pos++] != u':') return std::nullopt;
        const auto mi = digits(text, pos, 2);
        if (!mi || *h > 23 || *mi > 59) return std::nullopt;
        int s = 0;
        if (pos < text.size() && text[pos] == u':') {
            ++pos;
            const auto sec = digits(text, pos, 2);
            if (!sec || *sec > 59) return std::nullopt;
            s = *sec;
        }
        std::int64_t fraction = 0;
        if (pos < text.size() && (text[pos] == u'.' || text[pos] == u',')) {
            ++pos;
            int count = 0;
            while (pos < text.size() && text[pos] >= u'0' && text[pos] <= u'9') {
                // Digits after the sixth are counted but not added, so a long fraction is cut off
                // and cannot overflow. The loop below pads short ones: ".5" reads as 5 and becomes
                // 500,000.
                if (count < 6) fraction = fraction * 10 + (text[pos].unicode() - u'0');
                ++count;
                ++pos;
            }
            if (count == 0) return std::nullopt;
            for (int i = count; i < 6; ++i)
                fraction *= 10;
        }
        us = ((std::int64_t(*h) * 60 + *mi) * 60 + s) * 1'000'000 + fraction;
        if (pos < text.size()) {
            const QChar sign = text[pos];
            if (sign == u'Z' || sign == u'z') {
                ++pos;
            } else if (sign == u'+' || sign == u'-') {
                ++pos;
                const auto oh = digits(text, pos, 2);
                if (!oh) return std::nullopt;
                int om = 0;
                if (pos < text.size() && text[pos] == u':') ++pos;
                if (pos < text.size()) {
                    const auto m = digits(text, pos, 2);
                    if (!m) return std::nullopt;
                    om = *m;
                }
                if (*oh > 23 || om > 59) return std::nullopt;
                const std::int64_t offset = (std::int64_t(*oh) * 60 + om) * 60'000'000;
                // The offset is local time minus UTC, so it is subtracted: 19:07 at +05:00 is
                // 14:07 UTC. The result may leave the day, as 01:00 at +05:00 gives minus four
                // hours; adding it to the date's microseconds carries it into the neighbouring
                // day.
                us -= sign == u'+' ? offset : -offset;
            }
        }
    }
    // Whatever the steps above did not consume makes the whole text invalid, including any
    // character other than "T", "t" or a space right after the date.
    if (pos != text.size()) return std::nullopt;
    return UtcTime::fromMicroseconds(sys_days{date}.time_since_epoch().count() * kMicrosPerDay + us);
}
