# Read by ctest at the start of a run (TEST_INCLUDE_FILES, see CMakeLists.txt here): the one factor
# every wait of the suite is stretched by (tests/support/patience.h), worked out once for the run.
# TAVRILO_TEST_PATIENCE, when CI or scripts/test sets it, wins; otherwise it follows the machine's
# one-minute load per usable core, plus the share the run adds itself, as patience.h works it out
# for a test started by hand. Each test's own time limit grows with it.
#
# Expects TAVRILO_PATIENT_TESTS (the tests) and TAVRILO_TEST_TIMEOUT (their limit on a quiet
# machine, in seconds).
set(patience "$ENV{TAVRILO_TEST_PATIENCE}")
if(NOT patience MATCHES "^[0-9]+(\\.[0-9]+)?$" OR patience LESS 1)
    set(patience 1)
    if(EXISTS /proc/loadavg)
        file(READ /proc/loadavg loadavg)
        string(REGEX MATCH "^[0-9]+(\\.[0-9]+)?" load "${loadavg}")
        # The cores the run may use (nproc follows the affinity mask): a run pinned to two cores
        # of a larger machine has two.
        execute_process(COMMAND nproc OUTPUT_VARIABLE cores OUTPUT_STRIP_TRAILING_WHITESPACE
            RESULT_VARIABLE nproc_failed ERROR_QUIET)
        if(nproc_failed OR NOT cores MATCHES "^[0-9]+$")
            cmake_host_system_information(RESULT cores QUERY NUMBER_OF_LOGICAL_CORES)
        endif()
        if(load AND cores GREATER 0)
            # In hundredths: the language has only whole numbers.
            string(REPLACE "." ";" parts "${load}.0")
            list(GET parts 0 whole)
            list(GET parts 1 fraction)
            string(SUBSTRING "${fraction}00" 0 2 fraction)
            math(EXPR hundredths "100 + (${whole} * 100 + ${fraction}) / ${cores}")
            if(hundredths GREATER 1000)
                set(hundredths 1000)
            endif()
            math(EXPR whole "${hundredths} / 100")
            math(EXPR fraction "${hundredths} % 100")
            if(fraction LESS 10)
                set(fraction "0${fraction}")
            endif()
            set(patience "${whole}.${fraction}")
        endif()
    endif()
    set(ENV{TAVRILO_TEST_PATIENCE} "${patience}")
endif()
string(REGEX MATCH "^[0-9]+" whole "${patience}")
string(REGEX MATCH "\\.[0-9]+" fraction "${patience}")
string(SUBSTRING "${fraction}00" 1 2 fraction)
math(EXPR timeout "${TAVRILO_TEST_TIMEOUT} * (${whole} * 100 + ${fraction}) / 100")
# Qt Test ends a test function that runs past five minutes, however patient the run: a kill run
# on a loaded machine went past it. Its watchdog now stops a function a little before the test's
# own limit would stop the whole test, so a hang still ends with the function's stack printed.
math(EXPR watchdog_ms "${timeout} * 950")
set_tests_properties(${TAVRILO_PATIENT_TESTS} PROPERTIES TIMEOUT ${timeout}
    ENVIRONMENT_MODIFICATION "QTEST_FUNCTION_TIMEOUT=set:${watchdog_ms}")
