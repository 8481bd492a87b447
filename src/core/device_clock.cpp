#include "core/device_clock.h"

UtcTime SystemDeviceClock::now() const {
    using namespace std::chrono;
    return UtcTime::fromMicroseconds(
        duration_cast<microseconds>(system_clock::now().time_since_epoch()).count());
}
