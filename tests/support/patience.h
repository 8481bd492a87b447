#pragma once

// How long tests wait before they fail. Every limit a test waits under (QTRY_*, a signal spy's
// wait, QTest::qWaitFor, a process's waitFor*, awaitTask's watchdog) goes through `patient`: one
// factor for the whole suite stretches them all, so a machine running at three times its cores'
// load fails no test that passes on a quiet one. The factor is TAVRILO_TEST_PATIENCE when set
// (ctest sets it once for the whole run, see tests/patience/patience.cmake, and CI may set it); a
// test run by hand without it works it out from the load as ctest does. The QTRY_* macros follow
// it through support/patient_try.h, which every test source includes.
//
// Waits that show that something does NOT happen keep their plain figure: a longer one proves
// nothing more, it only makes the suite slower.

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <thread>

#include <sched.h>

namespace tavrilo::testing {

// The cores this process may run on: a run pinned to two cores of a larger machine has two.
inline unsigned usableCores() {
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) return unsigned(CPU_COUNT(&set));
    return std::max(1u, std::thread::hardware_concurrency());
}

// The machine's one-minute load per usable core, plus the share a test run adds itself; at least 1.
inline double patienceFromLoad() {
    double load = 0;
    std::ifstream loadavg("/proc/loadavg");
    if (!(loadavg >> load)) return 1;
    return std::clamp(1 + load / usableCores(), 1.0, 10.0);
}

inline double patienceFactor() {
    static const double factor = [] {
        if (const char *given = std::getenv("TAVRILO_TEST_PATIENCE")) {
            char *end = nullptr;
            const double value = std::strtod(given, &end);
            if (end != given && value >= 1) return value;
        }
        return patienceFromLoad();
    }();
    return factor;
}

// `ms`, a limit that holds on a quiet machine, stretched by the suite's factor.
inline int patient(int ms) { return int(std::min(double(INT_MAX), ms * patienceFactor())); }

} // namespace tavrilo::testing

using tavrilo::testing::patient;

// The limit, before the factor, of waits for work that crosses the fake service or a sync pass:
// generous, since a sanitized build under a full parallel test run can take seconds for what
// takes milliseconds alone.
inline constexpr int kPatience = 30'000;
