#include "features/auth/guess_limiter.h"

#include <algorithm>

GuessLimiter::GuessLimiter(Clock monotonic) : m_clock(std::move(monotonic)) {}

GuessLimiter &GuessLimiter::process() {
    static GuessLimiter limiter;
    return limiter;
}

std::chrono::milliseconds GuessLimiter::now() const {
    if (m_clock) return m_clock();
    return std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now().time_since_epoch());
}

std::optional<QString> GuessLimiter::refusal() const {
    if (!m_lockedUntil) return std::nullopt;
    const std::chrono::milliseconds left = *m_lockedUntil - now();
    if (left <= std::chrono::milliseconds::zero()) return std::nullopt;
    const auto seconds = (left.count() + 999) / 1000;
    return QStringLiteral("Too many wrong tries. Wait %1 seconds and try again.").arg(seconds);
}

void GuessLimiter::missed() {
    ++m_misses;
    if (m_misses <= freeMisses) return;
    // 30 s at the fifth miss, then twice as long each time, up to about 17 hours.
    const int doublings = std::min(m_misses - freeMisses - 1, 11);
    m_lockedUntil = now() + firstWait * (1 << doublings);
}

void GuessLimiter::reset() {
    m_misses = 0;
    m_lockedUntil.reset();
}
