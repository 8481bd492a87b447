// The main of a test folder's executable: each tests/<area>/tst_<role>.cpp registers its test case
// under "<area>/<role>" (see test_case_registration.h), and the first argument picks the one case
// this process runs. Every other argument goes to Qt Test as it would to a test of its own.
#include "test_case_registration.h"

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

} // namespace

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
