// The main of a test folder's executable: each tests/<area>/tst_<role>.cpp registers its test case
// under "<area>/<role>" (see test_case_registration.h), and the first argument picks the one case
// this process runs. Every other argument goes to Qt Test as it would to a test of its own, but
// "-part <k>/<n>", which runs a share of the case's functions (see qtestArguments).
#include "test_case_registration.h"

#include <QByteArray>
#include <QMetaMethod>
#include <QRegularExpression>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace {

std::map<std::string, tavrilo::testing::TestCaseMain> &testCases() {
    static std::map<std::string, tavrilo::testing::TestCaseMain> cases;
    return cases;
}

// What Qt Test runs as a test function: a private slot without parameters, neither a data function
// nor one of the four that frame the others.
bool isTestFunction(const QMetaMethod &method) {
    if (method.methodType() != QMetaMethod::Slot || method.access() != QMetaMethod::Private ||
        method.parameterCount() != 0 || method.returnMetaType() != QMetaType::fromType<void>())
        return false;
    const QByteArray name = method.name();
    return !name.endsWith("_data") && name != "initTestCase" && name != "cleanupTestCase" && name != "init" &&
           name != "cleanup";
}

} // namespace

std::optional<QStringList> tavrilo::testing::qtestArguments(const QObject &test, int argc, char *argv[]) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    const qsizetype at = arguments.indexOf(QStringLiteral("-part"));
    if (at < 0) return arguments;
    const auto share =
        QRegularExpression(QStringLiteral("^([1-9][0-9]*)/([1-9][0-9]*)$")).match(arguments.value(at + 1));
    const int part = share.captured(1).toInt();
    const int parts = share.captured(2).toInt();
    if (!share.hasMatch() || part > parts) {
        std::fprintf(stderr, "-part wants <k>/<n> with 1 <= k <= n\n");
        return std::nullopt;
    }
    arguments.remove(at, 2);
    const QMetaObject *meta = test.metaObject();
    int dealt = 0;
    qsizetype named = 0;
    for (int m = 0; m < meta->methodCount(); ++m) {
        if (!isTestFunction(meta->method(m))) continue;
        if (dealt++ % parts == part - 1)
            arguments.insert(at + named++, QString::fromLatin1(meta->method(m).name()));
    }
    if (named == 0) {
        std::fprintf(stderr, "part %d of %d has no test function: the case has %d\n", part, parts, dealt);
        return std::nullopt;
    }
    return arguments;
}

bool tavrilo::testing::registerTestCase(const char *name, TestCaseMain run) {
    if (!testCases().emplace(name, run).second) {
        std::fprintf(stderr, "Two test cases are named %s\n", name);
        std::abort();
    }
    return true;
}

int main(int argc, char *argv[]) {
    const auto found = argc > 1 ? testCases().find(argv[1]) : testCases().end();
    if (found == testCases().end()) {
        std::fprintf(stderr, "Usage: %s <test case> [Qt Test arguments]\nTest cases:\n",
                     argc > 0 ? argv[0] : "tests");
        for (const auto &[name, run] : testCases())
            std::fprintf(stderr, "  %s\n", name.c_str());
        return 2;
    }
    std::vector<char *> arguments{argv[0]};
    arguments.insert(arguments.end(), argv + 2, argv + argc);
    arguments.push_back(nullptr);
    int count = argc - 1;
    return found->second(count, arguments.data());
}
