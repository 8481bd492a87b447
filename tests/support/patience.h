#pragma once

// How long, in milliseconds, a test waits for work that crosses the fake service or a sync pass
// before it fails: generous, since a sanitized build under a full parallel test run can take
// seconds for what takes milliseconds alone.
inline constexpr int kPatience = 30'000;
