#include "features/auth/guess_limiter.h"

#include "core/json_values.h"

#include <algorithm>

namespace {
// The row of server_reads that holds the count, under no company: the limit is the till's.
const QString keptKey = QStringLiteral("offline_guesses");
} // namespace

GuessLimiter::GuessLimiter(OfflineStore &store, WallClock wall, Clock monotonic)
    : m_store(store), m_wall(std::move(wall)), m_clock(std::move(monotonic)) {}

std::chrono::milliseconds GuessLimiter::now() const {
    if (m_clock) return m_clock();
    return std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now().time_since_epoch());
}

std::chrono::milliseconds GuessLimiter::waitAfter(int misses) {
    if (misses <= freeMisses) return std::chrono::milliseconds::zero();
    // 30 s at the fifth miss, then twice as long each time, up to about 17 hours.
    const int doublings = std::min(misses - freeMisses - 1, 11);
    return firstWait * (1 << doublings);
}

QCoro::Task<> GuessLimiter::load() {
    if (m_loaded) co_return;
    const auto alive = m_lifetime.token();
    auto reading = m_store.deviceValue(keptKey);
    const std::optional<nlohmann::ordered_json> kept = co_await reading;
    alive.check();
    // Another check may have loaded and counted meanwhile; what it holds is newer.
    if (m_loaded) co_return;
    m_loaded = true;
    if (!kept || !kept->is_object()) co_return;
    if (m_clearOnLoad) {
        // A reset came before the count was read: what was kept is over.
        m_clearOnLoad = false;
        auto clearing = keep();
        co_await clearing;
        co_return;
    }
    m_misses = int(std::clamp<std::int64_t>(
        json_values::integerPart(json_values::at(*kept, "misses")).value_or(0), 0, 1'000'000));
    const nlohmann::ordered_json &until = json_values::at(*kept, "locked_until");
    const std::optional<UtcTime> lockedUntil =
        until.is_string() ? parseIsoToUtc(QString::fromStdString(until.get<std::string>())) : std::nullopt;
    if (!lockedUntil) co_return;
    // What is left of the wait, never more than the whole wait: a clock set back while the till was
    // off must not lock it for longer.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(*lockedUntil - m_wall());
    const auto wait = std::clamp(left, std::chrono::milliseconds::zero(), waitAfter(m_misses));
    if (wait > std::chrono::milliseconds::zero()) m_lockedUntil = now() + wait;
}

QCoro::Task<> GuessLimiter::keep() {
    nlohmann::ordered_json kept = {{"misses", m_misses}, {"locked_until", nullptr}};
    if (m_lockedUntil) {
        const auto left = std::max(*m_lockedUntil - now(), std::chrono::milliseconds::zero());
        kept["locked_until"] = toIsoUtcText(m_wall() + left).toStdString();
    }
    auto writing = m_store.keepDeviceValue(keptKey, std::move(kept));
    co_await writing;
}

QCoro::Task<std::optional<QString>> GuessLimiter::refusal() {
    const auto alive = m_lifetime.token();
    auto loading = load();
    co_await loading;
    alive.check();
    if (!m_lockedUntil) co_return std::nullopt;
    const std::chrono::milliseconds left = *m_lockedUntil - now();
    if (left <= std::chrono::milliseconds::zero()) co_return std::nullopt;
    const auto seconds = (left.count() + 999) / 1000;
    co_return QStringLiteral("Too many wrong tries. Wait %1 seconds and try again.").arg(seconds);
}

QCoro::Task<> GuessLimiter::missed() {
    const auto alive = m_lifetime.token();
    auto loading = load();
    co_await loading;
    alive.check();
    ++m_misses;
    if (const auto wait = waitAfter(m_misses); wait > std::chrono::milliseconds::zero())
        m_lockedUntil = now() + wait;
    auto keeping = keep();
    co_await keeping;
}

QCoro::Task<> GuessLimiter::settle() {
    auto loading = load();
    co_await loading;
}

QCoro::Task<> GuessLimiter::reset() {
    if (!m_loaded) {
        m_clearOnLoad = true;
        m_misses = 0;
        m_lockedUntil.reset();
        co_return;
    }
    const bool nothingKept = m_misses == 0 && !m_lockedUntil;
    m_misses = 0;
    m_lockedUntil.reset();
    if (nothingKept) co_return;
    auto keeping = keep();
    co_await keeping;
}
