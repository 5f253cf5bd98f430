#pragma once

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <functional>

namespace gnrtest {

// The sanitizers' shadow memory does not fit an address-space limit: tests of allocation failure
// skip under them.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr bool SANITIZED = true;
#else
inline constexpr bool SANITIZED = false;
#endif
inline constexpr const char* SANITIZED_SKIP_REASON =
    "an address-space limit does not mix with the sanitizers' shadow memory";

// Runs `child` in a forked process limited to `bytes` of address space; true when it answered
// true (and ended normally).
inline bool passesWithAddressSpaceLimit(std::uint64_t bytes, const std::function<bool()>& child) {
    std::fflush(stdout);
    const pid_t pid = fork();
    if (pid < 0)
        return false;
    if (pid == 0) {
        const rlimit limit{static_cast<rlim_t>(bytes), static_cast<rlim_t>(bytes)};
        setrlimit(RLIMIT_AS, &limit);
        _exit(child() ? 0 : 1);
    }
    int status = 0;
    return waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace gnrtest
