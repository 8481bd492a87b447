#pragma once

// A device clock that stands still until a test sets or moves it.

#include "core/device_clock.h"

class ManualClock final : public DeviceClock {
public:
    explicit ManualClock(UtcTime start = UtcTime::fromMilliseconds(1'700'000'000'000)) : m_now(start) {}
    UtcTime now() const override { return m_now; }
    void set(UtcTime time) { m_now = time; }
    void advance(Microseconds by) { m_now = m_now + by; }

private:
    UtcTime m_now;
};
