/*
 * Runs localedef as a child process to build a locale in the given folder, then switches
 * LC_NUMERIC to it while the object lives. The constructor saves the old locale name and LOCPATH
 * before changing either, and the destructor puts both back, so overlapping objects must end in
 * reverse order of creation. Both settings belong to the whole process, not to one thread.
 */
#include "gnrtest/CommaLocale.h"

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace gnrtest {

namespace {

constexpr const char* NAME = "de_DE.UTF-8";

// localedef -i de_DE -f UTF-8 <folder>/de_DE.UTF-8, its output discarded.
bool makeLocale(const std::filesystem::path& folder) {
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    std::string out = (folder / NAME).string();
    std::string program = "localedef", input = "-i", source = "de_DE", charset = "-f", utf8 = "UTF-8";
    char* argv[] = {program.data(), input.data(), source.data(), charset.data(), utf8.data(), out.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int rc = ::posix_spawnp(&pid, "localedef", &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0)
        return false;
    int status = 0;
    ::waitpid(pid, &status, 0);
    // The compiled file decides, not the exit status, because localedef can report mere warnings
    // with a non-zero status.
    return std::filesystem::exists(folder / NAME / "LC_NUMERIC", ec);
}

} // namespace

CommaLocale::CommaLocale(const std::filesystem::path& folder) {
    const char* current = std::setlocale(LC_NUMERIC, nullptr);
    // Copied at once, since a later setlocale call may overwrite the string behind the pointer.
    mPrevious = current != nullptr ? current : "C";
    if (const char* path = std::getenv("LOCPATH")) {
        mHadLocPath = true;
        mPreviousLocPath = path;
    }
    if (!makeLocale(folder))
        return;
    ::setenv("LOCPATH", folder.c_str(), 1);
    mActive = std::setlocale(LC_NUMERIC, NAME) != nullptr && std::strcmp(std::localeconv()->decimal_point, ",") == 0;
}

CommaLocale::~CommaLocale() {
    std::setlocale(LC_NUMERIC, mPrevious.c_str());
    if (mHadLocPath)
        ::setenv("LOCPATH", mPreviousLocPath.c_str(), 1);
    else
        ::unsetenv("LOCPATH");
}

} // namespace gnrtest
