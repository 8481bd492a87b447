#pragma once

// What a test's driver process writes when its run ends on an error: the error, on stderr, named
// after the driver, for the test that reads its output.

#include <cstdio>
#include <exception>

inline void reportDriverFailure(const char *driver, std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s: %s\n", driver, e.what());
    } catch (...) {
        std::fprintf(stderr, "%s: an unknown error\n", driver);
    }
}
