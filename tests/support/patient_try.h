#pragma once

// Every QTRY_* macro, with or without its own timeout (5 s when none is given), waits through
// QTRY_IMPL: stretched here by the suite's patience, all of them follow its one factor.

#include "support/patience.h"

#include <QtTest/qtestcase.h>

#ifndef QTRY_IMPL
#error "Qt Test no longer waits through QTRY_IMPL: route its QTRY_* timeouts through patient() anew"
#endif
#undef QTRY_IMPL
#define QTRY_IMPL(expr, timeout)                                                                             \
    const int qt_test_timeoutValue = patient(timeout);                                                       \
    const int qt_test_step = qt_test_timeoutValue < 350 ? qt_test_timeoutValue / 7 + 1 : 50;                 \
    {QTRY_LOOP_IMPL(expr, qt_test_timeoutValue, qt_test_step)} QTRY_TIMEOUT_DEBUG_IMPL(                      \
        expr, qt_test_timeoutValue, qt_test_step)
