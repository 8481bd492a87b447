#pragma once

// Tells a keyboard-wedge scanner's bursts from a cashier's typing. Every key press the till frame
// receives passes through here on its way to the focused control (the collector never keeps a key
// from it); a burst ends with Enter, the keypad's Enter or Tab, or after `idle` without a key, and
// comes out as `burst` when it was fast and long enough to be a code.
//
// Lives as long as the registry, so other parts of the till (the pay sheet) can ask whether a
// scan is being typed right now.

#include "core/device_clock.h"
#include "core/registry.h"
#include "screen_kit/widgets/wedge_buffer.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>
#include <memory>

class QKeyEvent;

class ScanCollector : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds idle{120};

    // `clock` outlives the collector.
    explicit ScanCollector(const DeviceClock &clock, QObject *parent = nullptr);
    ~ScanCollector() override;

    // One key press (not a repeat) that reached the till frame while nothing covered it.
    void keyPressed(const QKeyEvent &event);
    // Characters of a possible burst have come and it has not ended yet.
    bool burstUnderWay() const { return !m_buffer.isEmpty(); }
    // Forgets a burst half typed, without firing it.
    void reset();

signals:
    void burst(const QString &code);

private:
    void fire();

    const DeviceClock &m_clock;
    WedgeBuffer m_buffer;
    QTimer m_idle;
};

inline const Provider<ScanCollector> scanCollectorProvider{
    "scanCollector",
    [](Registry &r) { return std::make_unique<ScanCollector>(r.read(deviceClockProvider)); }};
