#pragma once

// Included before the test sources of a folder's executable. Qt Test's QTEST_MAIN,
// QTEST_GUILESS_MAIN and QTEST_APPLESS_MAIN all expand to QTEST_MAIN_WRAPPER: here it registers
// the test case under the name its batch gives (TAVRILO_TEST_CASE_NAME, "<area>/<role>") instead
// of defining main, so a test source reads the same as one built on its own. Every wait of a test
// follows the suite's patience (support/patience.h), its QTRY_* macros included.
#include <QtTest/QTest>

#include <QStringList>

#include <optional>

#include "support/patient_try.h"

namespace tavrilo::testing {

using TestCaseMain = int (*)(int argc, char *argv[]);
bool registerTestCase(const char *name, TestCaseMain run);

// Qt Test's arguments as given, but for "-part <k>/<n>", which becomes the names of the k-th of n
// shares of `test`'s functions, dealt in turn in the order the class declares them: the n parts of a
// long test run side by side as separate processes, each function in exactly one of them, whatever
// functions the test gains later. Nothing when the part is malformed or its share is empty (no
// names would run every function).
std::optional<QStringList> qtestArguments(const QObject &test, int argc, char *argv[]);

} // namespace tavrilo::testing

#undef QTEST_MAIN_WRAPPER
#define QTEST_MAIN_WRAPPER(TestObject, ...)                                                                  \
    static int tavriloRunTestCase_##TestObject(int argc, char *argv[]) {                                     \
        QT_PREPEND_NAMESPACE(QTest::Internal::callInitMain)<TestObject>();                                   \
        __VA_ARGS__                                                                                          \
        TestObject tc;                                                                                       \
        const auto arguments = ::tavrilo::testing::qtestArguments(tc, argc, argv);                           \
        return arguments ? QTest::qExec(&tc, *arguments) : 2;                                                \
    }                                                                                                        \
    [[maybe_unused]] static const bool tavriloTestCaseRegistered_##TestObject =                              \
        ::tavrilo::testing::registerTestCase(TAVRILO_TEST_CASE_NAME, &tavriloRunTestCase_##TestObject);
