#pragma once

// The device's own clock, and a monotonic one for spans that setting the clock must not stretch
// or cut; both injectable so tests can move time.

#include "core/date_time.h"
#include "core/registry.h"

#include <chrono>

class DeviceClock {
public:
    virtual ~DeviceClock() = default;
    virtual UtcTime now() const = 0;
};

class SystemDeviceClock final : public DeviceClock {
public:
    UtcTime now() const override;
};

inline const Provider<DeviceClock> deviceClockProvider{
    "deviceClock", [](Registry &) { return std::make_unique<SystemDeviceClock>(); }};

class MonotonicClock {
public:
    virtual ~MonotonicClock() = default;
    // Time since some fixed point of this process; never runs back.
    virtual std::chrono::milliseconds elapsed() const = 0;
};

class SteadyMonotonicClock final : public MonotonicClock {
public:
    std::chrono::milliseconds elapsed() const override;
};

inline const Provider<MonotonicClock> monotonicClockProvider{
    "monotonicClock", [](Registry &) { return std::make_unique<SteadyMonotonicClock>(); }};
