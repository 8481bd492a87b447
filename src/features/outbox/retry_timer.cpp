/*
 * Runs the latest callback once on a single QTimer, whose restart drops the shot before it.
 */
#include "features/outbox/retry_timer.h"

QtRetryTimer::QtRetryTimer() {
    m_timer.setSingleShot(true);
    QObject::connect(&m_timer, &QTimer::timeout, [this] {
        if (m_fire) m_fire();
    });
}

void QtRetryTimer::start(std::chrono::milliseconds after, std::function<void()> fire) {
    m_fire = std::move(fire);
    m_timer.start(after);
}
