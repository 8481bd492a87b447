#pragma once

// The device's own clock, injectable so tests can move time.

#include "app/registry.h"
#include "core/date_time.h"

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
