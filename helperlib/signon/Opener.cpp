/*
 * Starts the configured opener with posix_spawnp, polls it until it ends or the time is up, and
 * leaves a longer-running one to a detached thread.
 */
#include "Opener.h"

#include "helperlib/web/Credentials.h"

#include <settingsstore/SettingsStore.h>

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <thread>

extern char** environ;

namespace helperlib {

namespace {

constexpr const char* OPENER_VALUE = "OAuth Browser";

} // namespace

bool launchOpener(const std::string& address, std::chrono::milliseconds wait) {
    std::string opener =
        settingsstore::readString(settingsstore::Hive::CurrentUser, TervixFileHelperLibEx::SIGN_IN_KEY, OPENER_VALUE)
            .value_or("");
    if (opener.empty())
        opener = "xdg-open";
    // argv needs writable characters, so the address is copied.
    std::string argument = address;
    char* argv[] = {opener.data(), argument.data(), nullptr};
    pid_t pid = 0;
    if (::posix_spawnp(&pid, opener.c_str(), nullptr, nullptr, argv, environ) != 0)
        return false;
    const auto deadline = std::chrono::steady_clock::now() + wait;
    while (std::chrono::steady_clock::now() < deadline) {
        int status = 0;
        const pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid)
            // posix_spawnp reports a program it cannot run as exit status 127.
            return !(WIFEXITED(status) && WEXITSTATUS(status) == 127);
        // The opener did start but can no longer be waited for, so it counts as launched.
        if (done < 0 && errno != EINTR)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // Without this last waitpid the opener would remain a zombie after its end. pid is captured by
    // value because the function returns first.
    std::thread([pid] {
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    return true;
}

} // namespace helperlib
