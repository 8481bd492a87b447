/*
 * Merges two sources of time, the device's clock and the times a service reports. Reports enter
 * through sawServerTime() or, from an earlier run, through load(); both move m_newestServerTime
 * forward only, and now(), rolledBack() and awayFor() derive their answers from it and a fresh
 * device reading. m_lastPersisted is tracked apart from it, because not every report is written to
 * the store. The strict HTTP date reader in the anonymous namespace serves fromHeader() and
 * touches none of this state.
 */
#include "core/trusted_clock.h"

#include <algorithm>
#include <array>
#include <chrono>

namespace {
using namespace std::chrono;

// Measured between server times, not elapsed device time: with 12:00:00 persisted, 12:00:59 stays
// in memory and 12:01:00 is written.
constexpr Microseconds kPersistStep = seconds(60);
constexpr Microseconds kRollbackLimit = seconds(600);

std::optional<UtcTime> later(std::optional<UtcTime> a, std::optional<UtcTime> b) {
    if (!a) return b;
    if (!b) return a;
    return std::max(*a, *b);
}

constexpr std::array<QStringView, 7> kDayNames{u"Mon", u"Tue", u"Wed", u"Thu", u"Fri", u"Sat", u"Sun"};
constexpr std::array<QStringView, 7> kLongDayNames{u"Monday", u"Tuesday",  u"Wednesday", u"Thursday",
                                                   u"Friday", u"Saturday", u"Sunday"};
// The order matters: toUtc() adds one to the index, so "Nov" at index 10 becomes month 11.
constexpr std::array<QStringView, 12> kMonthNames{u"Jan", u"Feb", u"Mar", u"Apr", u"May", u"Jun",
                                                  u"Jul", u"Aug", u"Sep", u"Oct", u"Nov", u"Dec"};

// Reads an HTTP date strictly, byte by byte: names are case-sensitive English, no locale involved.
class DateReader {
public:
    explicit DateReader(QStringView text) : m_text(text) {}

    bool atEnd() const { return m_pos == m_text.size(); }

    // The position moves only on a full match, so a failed try leaves it in place for the next
    // candidate; oneOf() and the padded day in asctimeDate() rely on this.
    bool literal(QStringView expected) {
        if (!m_text.sliced(m_pos).startsWith(expected)) return false;
        m_pos += expected.size();
        return true;
    }

    // Takes exactly `count` digits, with no sign or space, and leaves the position alone on
    // failure.
    std::optional<int> digits(int count) {
        if (m_pos + count > m_text.size()) return std::nullopt;
        int value = 0;
        for (int i = 0; i < count; ++i) {
            const char16_t c = m_text[m_pos + i].unicode();
            if (c < u'0' || c > u'9') return std::nullopt;
            value = value * 10 + (c - u'0');
        }
        m_pos += count;
        return value;
    }

    // The index of the name read.
    template <std::size_t N> std::optional<int> oneOf(const std::array<QStringView, N> &names) {
        for (std::size_t i = 0; i < N; ++i)
            if (literal(names[i])) return int(i);
        return std::nullopt;
    }

    // hh ":" mm ":" ss, a second of 60 being a leap second.
    std::optional<Microseconds> timeOfDay() {
        const auto h = digits(2);
        if (!h || !literal(u":")) return std::nullopt;
        const auto m = digits(2);
        if (!m || !literal(u":")) return std::nullopt;
        const auto s = digits(2);
        if (!s || *h > 23 || *m > 59 || *s > 60) return std::nullopt;
        // A second of 60 is not clamped: 23:59:60 adds up to 24 hours, which toUtc() carries into
        // the next day's midnight.
        return hours(*h) + minutes(*m) + seconds(*s);
    }

private:
    QStringView m_text;
    qsizetype m_pos = 0;
};

std::optional<UtcTime> toUtc(int y, int monthIndex, int d, Microseconds timeOfDay) {
    const year_month_day date{year{y}, month{unsigned(monthIndex + 1)}, day{unsigned(d)}};
    // Without this check sys_days would roll an impossible day over: 30 Feb 2023 would become 2
    // March instead of none.
    if (!date.ok()) return std::nullopt;
    return UtcTime::fromMicroseconds(
        duration_cast<Microseconds>(sys_days{date}.time_since_epoch() + timeOfDay).count());
}

// "Sun, 06 Nov 1994 08:49:37 GMT"
std::optional<UtcTime> imfFixdate(QStringView text) {
    DateReader r(text);
    if (!r.oneOf(kDayNames) || !r.literal(u", ")) return std::nullopt;
    const auto d = r.digits(2);
    if (!d || !r.literal(u" ")) return std::nullopt;
    const auto mo = r.oneOf(kMonthNames);
    if (!mo || !r.literal(u" ")) return std::nullopt;
    const auto y = r.digits(4);
    if (!y || !r.literal(u" ")) return std::nullopt;
    const auto t = r.timeOfDay();
    if (!t || !r.literal(u" GMT") || !r.atEnd()) return std::nullopt;
    return toUtc(*y, *mo, *d, *t);
}

// A two-digit year is the one within fifty years of the present, as HTTP asks of recipients.
int fullYear(int twoDigits) {
    const int current = int(year_month_day{floor<days>(system_clock::now())}.year());
    // Starts in the current century and shifts by at most one. In 2025, 94 gives 2094, past 2075,
    // so 1994, while 75 stays 2075. In 2060, 05 gives 2005, not after 2010, so 2105.
    int y = current / 100 * 100 + twoDigits;
    if (y > current + 50)
        y -= 100;
    else if (y <= current - 50)
        y += 100;
    return y;
}

// "Sunday, 06-Nov-94 08:49:37 GMT"
std::optional<UtcTime> rfc850Date(QStringView text) {
    DateReader r(text);
    if (!r.oneOf(kLongDayNames) || !r.literal(u", ")) return std::nullopt;
    const auto d = r.digits(2);
    if (!d || !r.literal(u"-")) return std::nullopt;
    const auto mo = r.oneOf(kMonthNames);
    if (!mo || !r.literal(u"-")) return std::nullopt;
    const auto y = r.digits(2);
    if (!y || !r.literal(u" ")) return std::nullopt;
    const auto t = r.timeOfDay();
    if (!t || !r.literal(u" GMT") || !r.atEnd()) return std::nullopt;
    return toUtc(fullYear(*y), *mo, *d, *t);
}

// "Sun Nov  6 08:49:37 1994"
std::optional<UtcTime> asctimeDate(QStringView text) {
    DateReader r(text);
    if (!r.oneOf(kDayNames) || !r.literal(u" ")) return std::nullopt;
    const auto mo = r.oneOf(kMonthNames);
    if (!mo || !r.literal(u" ")) return std::nullopt;
    // The separating space is already read, so a second one means a padded day: "Nov  6" takes one
    // digit, "Nov 16" two.
    const auto d = r.literal(u" ") ? r.digits(1) : r.digits(2);
    if (!d || !r.literal(u" ")) return std::nullopt;
    const auto t = r.timeOfDay();
    if (!t || !r.literal(u" ")) return std::nullopt;
    const auto y = r.digits(4);
    if (!y || !r.atEnd()) return std::nullopt;
    return toUtc(*y, *mo, *d, *t);
}
} // namespace

TrustedClock::TrustedClock(SecureStore &store, const DeviceClock &device)
    : m_store(store), m_device(device) {}

UtcTime TrustedClock::now() const {
    const UtcTime device = m_device.now();
    // The device is read once above, so the time compared is also the time returned.
    if (m_newestServerTime && device <= *m_newestServerTime) return *m_newestServerTime;
    return device;
}

QCoro::Task<> TrustedClock::sawServerTime(UtcTime time) {
    if (m_newestServerTime && time <= *m_newestServerTime) co_return;
    m_newestServerTime = time;
    emit newestServerTimeChanged();
    if (m_lastPersisted && time - *m_lastPersisted < kPersistStep) co_return;
    // Set before the wait, so a report arriving during the write is measured from this time and
    // does not start another write within the step.
    m_lastPersisted = time;
    co_await m_store.setLastServerAt(toIsoUtcText(time));
}

bool TrustedClock::rolledBack() const {
    // With 12:00:00 as the newest server time, a device at 11:50:00 is not rolled back and one at
    // 11:49:59 is. Without a server time the answer is false.
    return m_newestServerTime && m_device.now() < *m_newestServerTime - kRollbackLimit;
}

std::optional<Microseconds> TrustedClock::awayFor() const {
    if (!m_newestServerTime) return std::nullopt;
    return std::max(now() - *m_newestServerTime, Microseconds::zero());
}

QCoro::Task<> TrustedClock::load() {
    // Taken before the wait: the coroutine's own copy stays readable even if the clock is
    // destroyed meanwhile, when no member may be touched.
    const std::weak_ptr<const bool> alive = m_alive;
    const OptionalText stored = co_await m_store.lastServerAt();
    if (alive.expired()) co_return;
    const std::optional<UtcTime> loaded = stored ? parse(*stored) : std::nullopt;
    // A server time that arrived during the read is newer than anything stored before it.
    const std::optional<UtcTime> before = m_newestServerTime;
    m_newestServerTime = later(m_newestServerTime, loaded);
    // A loaded time counts as persisted, so the next write waits for a server time a full step
    // later.
    m_lastPersisted = later(m_lastPersisted, loaded);
    if (m_newestServerTime != before) emit newestServerTimeChanged();
}

std::optional<UtcTime> TrustedClock::fromHeader(const QString &text) {
    const QStringView trimmed = QStringView(text).trimmed();
    if (trimmed.isEmpty()) return std::nullopt;
    // Each form starts a fresh reader, so a failed try leaves nothing behind. "Sunday, 06-Nov-94"
    // matches "Sun" here, then fails because "day" follows instead of a comma.
    if (auto time = imfFixdate(trimmed)) return time;
    if (auto time = rfc850Date(trimmed)) return time;
    return asctimeDate(trimmed);
}

std::optional<UtcTime> TrustedClock::parse(const QString &text) {
    if (text.isEmpty()) return std::nullopt;
    return parseIsoToUtc(text);
}
