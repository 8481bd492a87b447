/*
 * Gathers key presses into a buffer and emits its text as a burst when Enter, Tab or a 120 ms
 * pause ends it and the buffer accepts it. Each character restarts the one-shot timer.
 */
#include "features/menu_browser/scan_collector.h"

#include <QKeyEvent>

ScanCollector::ScanCollector(const DeviceClock &clock, QObject *parent) : QObject(parent), m_clock(clock) {
    m_idle.setSingleShot(true);
    m_idle.setInterval(idle);
    connect(&m_idle, &QTimer::timeout, this, &ScanCollector::fire);
}

ScanCollector::~ScanCollector() { m_idle.stop(); }

void ScanCollector::keyPressed(const QKeyEvent &event) {
    const UtcTime at = m_clock.now();
    const int key = event.key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Tab) {
        // Cancelled first, so one burst never fires twice.
        m_idle.stop();
        fire();
        return;
    }
    const QString typed = event.text();
    // Keys without text, such as Shift, and control characters, such as Escape (27), neither enter
    // the buffer nor restart the timer.
    if (typed.isEmpty() || typed.front().unicode() <= 31) return;
    m_buffer.character(typed, at);
    m_idle.start();
}

void ScanCollector::reset() {
    m_idle.stop();
    m_buffer.reset();
}

void ScanCollector::fire() {
    if (const std::optional<ScanBurst> finished = m_buffer.submit()) emit burst(finished->text);
}
