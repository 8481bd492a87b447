/*
 * Reads and writes points in time as ISO-like text and converts them between UTC, the system time
 * zone and the database form. Writing splits microseconds since 1970 into a date and a time of
 * day; reading walks the text with a cursor, checks the ranges and subtracts the offset to get the
 * instant. Both directions share the calendar arithmetic at the top. A stored value is either UTC
 * or local, and its database text keeps the difference: a closing Z for UTC, a numeric offset for
 * local time.
 */
#include "core/date_time.h"

#include <QHashFunctions>
#include <QTimeZone>

#include <array>

// The calendar arithmetic is the proleptic Gregorian calendar of H. Hinnant's days_from_civil and
// civil_from_days, in 64-bit integers so that the six-digit years of the text form fit. Nothing
// here consults a locale or QDateTime except LocalTime::fromUtc (the system time zone) and the
// display conversions.

namespace {

constexpr std::int64_t usPerSecond = 1'000'000;
constexpr std::int64_t usPerDay = 86'400 * usPerSecond;
// The widest range of instants we accept: 100,000,000 days either side of 1970-01-01.
constexpr std::int64_t maxDays = 100'000'000;
// This is 8.64e18, below the 64-bit limit of about 9.22e18, so an instant at the edge still has
// room for an offset to be added.
constexpr std::int64_t maxMicros = maxDays * usPerDay;

struct Civil {
    std::int64_t year;
    unsigned month;
    unsigned day;
};

// Division in C++ rounds towards zero, which is wrong before 1970. One microsecond before the
// epoch must fall on day -1, not day 0, so that the remaining time of day is not negative.
constexpr std::int64_t floorDiv(std::int64_t a, std::int64_t b) {
    const std::int64_t q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

// Days since 1970-01-01. Years are counted from March, which puts the leap day last, and grouped
// in eras of 400 years or 146097 days. For 2000-03-01 the era is 5 and the day within it 0, so the
// result is 5 * 146097 - 719468 = 11017.
constexpr std::int64_t daysFromCivil(std::int64_t y, unsigned m, unsigned d) {
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

// The inverse of daysFromCivil. For -1 the shifted day is 719467: era 4, day 135079 within it,
// year 369 of the era and day 305 counted from 1 March. That gives month index 9 and day 31, hence
// 1969-12-31.
constexpr Civil civilFromDays(std::int64_t z) {
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const auto doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t y = static_cast<std::int64_t>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    const unsigned d = doy - (153 * mp + 2) / 5 + 1;
    const unsigned m = mp < 10 ? mp + 3 : mp - 9;
    return {y + (m <= 2), m, d};
}

static_assert(daysFromCivil(1970, 1, 1) == 0);
static_assert(daysFromCivil(2000, 3, 1) == 11017);
static_assert(civilFromDays(-1).year == 1969 && civilFromDays(-1).month == 12 && civilFromDays(-1).day == 31);

constexpr bool isLeap(std::int64_t y) { return y % 4 == 0 && (y % 100 != 0 || y % 400 == 0); }

constexpr unsigned daysInMonth(std::int64_t y, unsigned m) {
    constexpr std::array<unsigned, 12> days{31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && isLeap(y) ? 29 : days[m - 1];
}

// Pads with zeros up to `width` but does not cut a longer number. The digits are gathered from the
// last to the first and written out in reverse; 24 places are enough for the 20 digits of the
// largest 64-bit value.
void appendDigits(QString &out, std::uint64_t value, int width) {
    char buffer[24];
    int n = 0;
    do {
        buffer[n++] = char('0' + value % 10);
        value /= 10;
    } while (value != 0);
    for (int i = n; i < width; ++i)
        out += u'0';
    while (n > 0)
        out += QLatin1Char(buffer[--n]);
}

// Outside four digits the sign is always written and the year padded to six: 12024 becomes
// "+012024", and year -5 becomes "-0005". The reader accepts both forms.
void appendYear(QString &out, std::int64_t year) {
    if (year >= -9999 && year <= 9999) {
        if (year < 0) out += u'-';
        appendDigits(out, static_cast<std::uint64_t>(year < 0 ? -year : year), 4);
    } else {
        out += year < 0 ? u'-' : u'+';
        appendDigits(out, static_cast<std::uint64_t>(year < 0 ? -year : year), 6);
    }
}

// "2024-03-05T14:07:09.120" or "...09.120456" for a wall-clock time given as microseconds since
// 1970-01-01T00:00:00 of the same clock.
void appendWallClock(QString &out, std::int64_t micros) {
    // Rounding down keeps inDay between 0 and one day less a microsecond, also for times before
    // 1970.
    const std::int64_t days = floorDiv(micros, usPerDay);
    const std::int64_t inDay = micros - days * usPerDay;
    const Civil date = civilFromDays(days);
    const std::int64_t seconds = inDay / usPerSecond;
    const std::int64_t fraction = inDay % usPerSecond;

    appendYear(out, date.year);
    out += u'-';
    appendDigits(out, date.month, 2);
    out += u'-';
    appendDigits(out, date.day, 2);
    out += u'T';
    appendDigits(out, static_cast<std::uint64_t>(seconds / 3600), 2);
    out += u':';
    appendDigits(out, static_cast<std::uint64_t>(seconds / 60 % 60), 2);
    out += u':';
    appendDigits(out, static_cast<std::uint64_t>(seconds % 60), 2);
    out += u'.';
    appendDigits(out, static_cast<std::uint64_t>(fraction / 1000), 3);
    // The microsecond digits appear only when they are not all zero: a fraction of 120456 gives
    // "120456", one of 120000 gives "120".
    if (fraction % 1000 != 0) appendDigits(out, static_cast<std::uint64_t>(fraction % 1000), 3);
}

// ---- Reading ----------------------------------------------------------------------------------

enum class Zone { None, Utc, Offset };

struct ParsedIso {
    std::int64_t wallMicros = 0; // the text's wall-clock time as microseconds since 1970
    Zone zone = Zone::None;
    int offsetSeconds = 0;

    // Offsets count east of UTC as positive, so 14:00 at +02:00 is the instant 12:00 UTC.
    std::int64_t instantMicros() const { return wallMicros - offsetSeconds * usPerSecond; }
};

// Only ASCII digits count. QChar::isDigit would also accept those of other scripts, for which
// digit() gives wrong values.
bool isDigit(QChar c) { return c.unicode() >= u'0' && c.unicode() <= u'9'; }
int digit(QChar c) { return c.unicode() - u'0'; }

// A reading position in the text. A take that does not match leaves the position where it was, and
// a copy of the cursor serves to look ahead without committing.
class Cursor {
public:
    explicit Cursor(QStringView text, qsizetype pos = 0) : m_text(text), m_pos(pos) {}

    bool atEnd() const { return m_pos >= m_text.size(); }
    bool peek(char16_t c) const { return !atEnd() && m_text[m_pos].unicode() == c; }
    bool take(char16_t c) {
        if (!peek(c)) return false;
        ++m_pos;
        return true;
    }
    bool peekDigits(qsizetype count, qsizetype from = 0) const {
        if (m_pos + from + count > m_text.size()) return false;
        for (qsizetype i = 0; i < count; ++i)
            if (!isDigit(m_text[m_pos + from + i])) return false;
        return true;
    }
    // Exactly `count` digits, or nothing consumed.
    std::optional<int> takeDigits(qsizetype count) {
        if (!peekDigits(count)) return std::nullopt;
        int value = 0;
        for (qsizetype i = 0; i < count; ++i)
            value = value * 10 + digit(m_text[m_pos++]);
        return value;
    }
    // An optional ":" followed by two digits (the regex part `:?(\d\d)`), or nothing consumed.
    std::optional<int> takeOptionalColonPair() {
        const qsizetype colon = peek(u':') ? 1 : 0;
        if (!peekDigits(2, colon)) return std::nullopt;
        // The colon is consumed only now that two digits are known to follow it.
        m_pos += colon;
        return takeDigits(2);
    }
    // One or more digits, read as microseconds (to six digits; further digits are dropped).
    std::optional<std::int64_t> takeFraction() {
        if (!peekDigits(1)) return std::nullopt;
        std::int64_t value = 0;
        int count = 0;
        while (!atEnd() && isDigit(m_text[m_pos])) {
            if (count < 6) {
                value = value * 10 + digit(m_text[m_pos]);
                ++count;
            }
            ++m_pos;
        }
        // Scales short fractions up: ".5" becomes 500000, while ".1234567" has already been cut to
        // 123456.
        for (; count < 6; ++count)
            value *= 10;
        return value;
    }

private:
    QStringView m_text;
    qsizetype m_pos;
};

// Everything after a year of `yearDigits` digits starting at `yearStart`; the grammar of the
// lenient ISO-8601 reader:
//   ^([+-]?\d{4,6})-?(\d\d)-?(\d\d)
//    (?:[ T](\d\d)(?::?(\d\d)(?::?(\d\d)(?:[.,](\d+))?)?)?( ?[zZ]| ?([-+])(\d\d)(?::?(\d\d))?)?)?$
std::optional<ParsedIso> parseFromYear(QStringView text, qsizetype yearStart, qsizetype yearDigits,
                                       bool negativeYear) {
    std::int64_t year = 0;
    for (qsizetype i = 0; i < yearDigits; ++i)
        year = year * 10 + digit(text[yearStart + i]);
    if (negativeYear) year = -year;

    Cursor c(text, yearStart + yearDigits);
    c.take(u'-');
    const auto month = c.takeDigits(2);
    if (!month) return std::nullopt;
    c.take(u'-');
    const auto day = c.takeDigits(2);
    if (!day) return std::nullopt;

    int hour = 0, minute = 0, second = 0;
    std::int64_t fraction = 0;
    ParsedIso parsed;
    if (!c.atEnd()) {
        if (!(c.take(u'T') || c.take(u't') || c.take(u' '))) return std::nullopt;
        const auto h = c.takeDigits(2);
        if (!h) return std::nullopt;
        hour = *h;
        if (const auto m = c.takeOptionalColonPair()) {
            minute = *m;
            if (const auto s = c.takeOptionalColonPair()) {
                second = *s;
                if (c.peek(u'.') || c.peek(u',')) {
                    // Tried on a copy: if no digit follows the separator, the cursor stays in
                    // front of it and the zone part below refuses the text.
                    Cursor probe = c;
                    probe.take(u'.') || probe.take(u',');
                    if (const auto f = probe.takeFraction()) {
                        fraction = *f;
                        c = probe;
                    }
                }
            }
        }
        if (!c.atEnd()) {
            Cursor zone = c;
            zone.take(u' ');
            if (zone.take(u'Z') || zone.take(u'z')) {
                parsed.zone = Zone::Utc;
            } else {
                const bool minus = zone.peek(u'-');
                if (!(zone.take(u'+') || zone.take(u'-'))) return std::nullopt;
                const auto offsetHours = zone.takeDigits(2);
                if (!offsetHours) return std::nullopt;
                // The minutes may be missing: "+05" is five hours. For "+05:3" nothing is taken
                // here, and the end check below refuses the remainder.
                const int offsetMinutes = zone.takeOptionalColonPair().value_or(0);
                if (*offsetHours > 23 || offsetMinutes > 59) return std::nullopt;
                parsed.zone = Zone::Offset;
                // The sign applies to hours and minutes together: "-03:30" gives -12600 seconds.
                parsed.offsetSeconds = (minus ? -1 : 1) * (*offsetHours * 3600 + offsetMinutes * 60);
            }
            if (!zone.atEnd()) return std::nullopt;
        }
    }

    // The month has to be checked before the day, because daysInMonth uses it as an array index.
    if (*month < 1 || *month > 12) return std::nullopt;
    if (*day < 1 || static_cast<unsigned>(*day) > daysInMonth(year, static_cast<unsigned>(*month)))
        return std::nullopt;
    // Neither 24:00 nor a leap second of 60 is accepted.
    if (hour > 23 || minute > 59 || second > 59) return std::nullopt;

    const std::int64_t days = daysFromCivil(year, static_cast<unsigned>(*month), static_cast<unsigned>(*day));
    // Checked before multiplying, since a year such as 999999 would overflow 64 bits as
    // microseconds. The spare day on either side admits a wall clock that its offset brings back
    // into range; the check on the instant below decides exactly.
    if (days < -maxDays - 1 || days > maxDays + 1) return std::nullopt;
    parsed.wallMicros = days * usPerDay + ((hour * 60 + minute) * 60 + second) * usPerSecond + fraction;
    const std::int64_t instant = parsed.instantMicros();
    if (instant < -maxMicros || instant > maxMicros) return std::nullopt;
    return parsed;
}

std::optional<ParsedIso> parseIso(QStringView text) {
    qsizetype start = 0;
    bool negative = false;
    if (!text.isEmpty() && (text[0] == u'+' || text[0] == u'-')) {
        negative = text[0] == u'-';
        start = 1;
    }
    // For "20240305" the run is 8 and the first try takes 6 digits: year 202403, month 05 and no
    // day left. Five digits leave month 30 and a single digit; four leave 03 and 05, which fits. A
    // run shorter than 4 gives no try at all.
    qsizetype run = 0;
    while (start + run < text.size() && isDigit(text[start + run]))
        ++run;
    // The regex takes as many year digits as it can (at most 6) and gives them back one by one
    // while the rest does not match ("20240305" has a year of four digits).
    for (qsizetype digits = std::min<qsizetype>(run, 6); digits >= 4; --digits)
        if (auto parsed = parseFromYear(text, start, digits, negative)) return parsed;
    return std::nullopt;
}

bool isSign(QChar c) { return c == u'+' || c == u'-'; }

// An optional space, a sign, two digits, then optionally ":" and two digits or just two digits,
// at the end of the text. (The optional space does not change whether the text matches.)
bool endsInOffset(QStringView t) {
    // The length is tested before each look back, so no index falls before the start of the text.
    const qsizetype n = t.size();
    auto digitsAt = [&](qsizetype from, qsizetype count) {
        for (qsizetype i = 0; i < count; ++i)
            if (!isDigit(t[from + i])) return false;
        return true;
    };
    if (n >= 6 && isSign(t[n - 6]) && digitsAt(n - 5, 2) && t[n - 3] == u':' && digitsAt(n - 2, 2))
        return true;
    if (n >= 5 && isSign(t[n - 5]) && digitsAt(n - 4, 4)) return true;
    return n >= 3 && isSign(t[n - 3]) && digitsAt(n - 2, 2);
}

// Seconds east of UTC under the system zone's rules at that instant, so summer and winter dates
// may differ. Rounding down to milliseconds keeps times before 1970 from moving forward.
int systemOffsetAt(std::int64_t instantMicros) {
    const auto at = QDateTime::fromMSecsSinceEpoch(floorDiv(instantMicros, 1000), Qt::UTC);
    return QTimeZone::systemTimeZone().offsetFromUtc(at);
}

// The sign is written once and the parts come from the magnitude: -12600 gives "-03:30". Dividing
// the negative number itself would put signs into the parts.
QString offsetText(int offsetSeconds, bool withSeconds) {
    QString out;
    out += offsetSeconds < 0 ? u'-' : u'+';
    const auto magnitude = static_cast<std::uint64_t>(offsetSeconds < 0 ? -std::int64_t(offsetSeconds)
                                                                        : std::int64_t(offsetSeconds));
    appendDigits(out, magnitude / 3600, 2);
    out += u':';
    appendDigits(out, magnitude / 60 % 60, 2);
    if (withSeconds) {
        out += u':';
        appendDigits(out, magnitude % 60, 2);
    }
    return out;
}

} // namespace

// ---- UtcTime ----------------------------------------------------------------------------------

QDateTime UtcTime::toQDateTime() const {
    // QDateTime counts in milliseconds, so the microseconds below that are lost in this
    // conversion.
    return QDateTime::fromMSecsSinceEpoch(millisecondsSinceEpoch(), Qt::UTC);
}

QString toIsoUtcText(UtcTime time) {
    QString out;
    out.reserve(32);
    appendWallClock(out, time.microsecondsSinceEpoch());
    out += u'Z';
    return out;
}

// Text without a zone is read as UTC, because its offset stays 0.
std::optional<UtcTime> parseIsoToUtc(QStringView text) {
    const auto parsed = parseIso(text);
    if (!parsed) return std::nullopt;
    return UtcTime::fromMicroseconds(parsed->instantMicros());
}

// ---- LocalTime --------------------------------------------------------------------------------

LocalTime LocalTime::fromUtc(UtcTime instant) {
    return LocalTime(instant, systemOffsetAt(instant.microsecondsSinceEpoch()));
}

QDateTime LocalTime::toQDateTime() const {
    // Uses the offset held by the value, so the wall clock shown does not depend on the system
    // zone at the time of the call.
    return QDateTime::fromMSecsSinceEpoch(m_instant.millisecondsSinceEpoch(), Qt::OffsetFromUTC, m_offset);
}

// ---- StoredDateTime ---------------------------------------------------------------------------

UtcTime StoredDateTime::instant() const {
    return std::visit(
        [](const auto &value) -> UtcTime {
            if constexpr (std::is_same_v<std::decay_t<decltype(value)>, UtcTime>)
                return value;
            else
                return value.instant();
        },
        m_value);
}

std::optional<LocalTime> StoredDateTime::local() const {
    if (const auto *value = std::get_if<LocalTime>(&m_value)) return *value;
    return std::nullopt;
}

QString StoredDateTime::toDatabaseText() const {
    if (const auto *utc = std::get_if<UtcTime>(&m_value)) return toIsoUtcText(*utc);
    const LocalTime &local = std::get<LocalTime>(m_value);
    const int offset = local.offsetSeconds();
    // The text has room for hours and minutes only. An offset of 1172 seconds (00:19:32) would be
    // written as +00:19 and read back as an instant 32 seconds off, so it is refused.
    if (offset % 60 != 0)
        throw InvalidUtcOffset("Cannot be mapped to SQL: Invalid UTC offset " +
                               offsetText(offset, true).toStdString());
    QString out;
    out.reserve(40);
    // Adding the offset turns the instant into the wall clock that stands before it in the text;
    // the reader subtracts it again.
    appendWallClock(out, local.instant().microsecondsSinceEpoch() + offset * usPerSecond);
    out += u' ';
    out += offsetText(offset, false);
    return out;
}

std::optional<StoredDateTime> StoredDateTime::fromDatabaseText(QStringView text) {
    // The ending decides the kind: a numeric offset makes a local value, everything else a UTC
    // one.
    if (endsInOffset(text)) {
        const auto parsed = parseIso(text);
        if (!parsed) return std::nullopt;
        std::int64_t instant = parsed->instantMicros();
        if (parsed->zone == Zone::None) {
            // A date alone ("2024-03-05" ends like an offset): the wall clock of the system time
            // zone, the usual reading of text without an offset.
            instant = parsed->wallMicros - systemOffsetAt(parsed->wallMicros) * usPerSecond;
            // The first lookup treated the wall clock as if it were UTC and can land on the wrong
            // side of a clock change. Say the zone goes from +10:00 to +11:00 at 16:00 UTC on
            // Saturday: Sunday's date first finds +11:00 and so 13:00 UTC on Saturday. There the
            // offset is still +10:00, which gives 14:00 UTC, the true local midnight.
            instant = parsed->wallMicros - systemOffsetAt(instant) * usPerSecond;
        }
        // Only the instant is kept from the text. The offset is looked up anew in the system zone,
        // so a row written at +02:00 may come back with another offset.
        return StoredDateTime(LocalTime::fromUtc(UtcTime::fromMicroseconds(instant)));
    }
    // A time without a zone marker gets a Z appended, which makes it explicitly UTC.
    std::optional<ParsedIso> parsed;
    if (text.endsWith(u'Z'))
        parsed = parseIso(text);
    else
        parsed = parseIso(QString(text.toString() + u'Z'));
    if (!parsed) return std::nullopt;
    return StoredDateTime(UtcTime::fromMicroseconds(parsed->instantMicros()));
}

QDateTime StoredDateTime::toQDateTime() const {
    if (const auto *value = std::get_if<LocalTime>(&m_value)) return value->toQDateTime();
    return std::get<UtcTime>(m_value).toQDateTime();
}

// A UTC and a local value of the same instant are unequal, as their database texts differ in form.
// Two local values with different offsets are equal when their instants are.
bool StoredDateTime::operator==(const StoredDateTime &other) const {
    return isUtc() == other.isUtc() && instant() == other.instant();
}

// Hashes the same two parts that operator== compares, so equal values have equal hashes; adding
// the offset here would break that.
size_t qHash(const StoredDateTime &value, size_t seed) noexcept {
    return qHashMulti(seed, value.instant().microsecondsSinceEpoch(), value.isUtc());
}
