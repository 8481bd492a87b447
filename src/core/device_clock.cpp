/*
 * Reads the system clock as microseconds since 1970, and the steady clock, which clock changes do
 * not move, as milliseconds.
 */
#include "core/device_clock.h"

UtcTime SystemDeviceClock::now() const {
    using namespace std::chrono;
    return UtcTime::fromMicroseconds(
        duration_cast<microseconds>(system_clock::now().time_since_epoch()).count());
}

std::chrono::milliseconds SteadyMonotonicClock::elapsed() const {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now().time_since_epoch());
}
