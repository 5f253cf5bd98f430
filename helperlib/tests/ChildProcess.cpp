/*
 * Starts the running test executable again with a changed environment and a filter for the current
 * test. inChild tells the two processes apart by a mark variable: without it, it adds the mark,
 * waits for runSelf and returns false; with it, it returns true at once, which also keeps the
 * child from starting children of its own.
 */
#include "ChildProcess.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace helpertest {

namespace {
constexpr const char* CHILD_MARK = "HELPERLIB_TEST_CHILD";
}

int runSelf(const Environment& env, const std::vector<std::string>& arguments) {
    std::vector<std::string> vars;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string item = *e;
        const std::string name = item.substr(0, item.find('='));
        bool replaced = false;
        for (const auto& [key, value] : env)
            replaced = replaced || key == name;
        if (!replaced)
            vars.push_back(item);
    }
    // Every name in env was left out of the copy above, so none appears twice, and one with an
    // empty value ends up unset.
    for (const auto& [key, value] : env) {
        if (!value.empty())
            vars.push_back(key + "=" + value);
    }
    std::vector<char*> envp;
    for (std::string& v : vars)
        envp.push_back(v.data());
    // The array holds pointers into vars, so vars must not change from here until the spawn.
    envp.push_back(nullptr);
    std::string self = "/proc/self/exe";
    std::vector<std::string> args = arguments;
    std::vector<char*> argv{self.data()};
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (::posix_spawn(&pid, "/proc/self/exe", nullptr, nullptr, argv.data(), envp.data()) != 0)
        return -1;
    int status = 0;
    // A child killed by a signal yields -1, so a crash cannot pass for exit status 0.
    if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

bool inChild(const Environment& env) {
    if (std::getenv(CHILD_MARK) != nullptr)
        return true;
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string filter = std::string("--gtest_filter=") + info->test_suite_name() + "." + info->name();
    Environment all = env;
    all.emplace_back(CHILD_MARK, "1");
    EXPECT_EQ(runSelf(all, {filter}), 0) << "the test failed in its child process";
    return false;
}

std::string childValue(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

} // namespace helpertest
