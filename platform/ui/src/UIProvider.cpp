#include "ui/UIProvider.h"

#include <atomic>
#include <cerrno>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

extern char** environ;

namespace ui {

namespace {

// xdg-open's exit status when a tool it needs is missing.
constexpr int XDG_OPEN_TOOL_MISSING = 3;

class DesktopProvider final : public UIProvider {
public:
    OpenResult openDocument(const std::filesystem::path& file) override {
        struct stat st {};
        if (!file.is_absolute() || ::stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
            return OpenResult::NotAFile;
        // An argument vector, never a shell: the path reaches xdg-open as one argument.
        std::string program = "xdg-open";
        std::string path = file.string();
        char* argv[] = {program.data(), path.data(), nullptr};
        pid_t pid = 0;
        if (::posix_spawnp(&pid, "xdg-open", nullptr, nullptr, argv, environ) != 0)
            return OpenResult::Unavailable;
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0) {
            if (errno != EINTR)
                return OpenResult::Opened;
        }
        // posix_spawnp reports a missing program as exit status 127 of the child.
        if (WIFEXITED(status) && (WEXITSTATUS(status) == 127 || WEXITSTATUS(status) == XDG_OPEN_TOOL_MISSING))
            return OpenResult::Unavailable;
        return OpenResult::Opened;
    }
};

std::atomic<UIProvider*> gInstalled{nullptr};

} // namespace

UIProvider& provider() {
    if (UIProvider* installed = gInstalled.load())
        return *installed;
    static DesktopProvider desktop;
    return desktop;
}

void setProvider(UIProvider* provider) { gInstalled.store(provider); }

} // namespace ui
