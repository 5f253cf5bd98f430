#include "webtest/Environment.h"

#include <sys/stat.h>

#include <cstdlib>

namespace helpertest {

void isolateEnvironment(const std::filesystem::path& dir, const std::filesystem::path& companionRecord) {
    std::filesystem::create_directories(dir / "tmp");
    std::filesystem::create_directories(dir / "run");
    ::chmod((dir / "run").c_str(), 0700);
    ::setenv("TMPDIR", (dir / "tmp").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", (dir / "run").c_str(), 1);
    ::setenv("XDG_DATA_DIRS", (dir / "share").c_str(), 1);
    ::setenv("FAKE_COMPANION_RECORD", companionRecord.c_str(), 1);
    ::setenv("FAKE_COMPANION_IDLE_MS", "3000", 1);
    ::unsetenv("FAKE_COMPANION_PORTAL_VERDICT");
    for (const char* proxy : {"http_proxy", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
        ::unsetenv(proxy);
}

} // namespace helpertest
