// The engine's sub-process program. Headless Chromium starts processes of its own and never this
// one, so it runs no sub-process: it keeps its command-line contract and exits with -1.
#include "Renderer.h"

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr const char* BROWSER_PROCESS = "dozovo/n: fatal - process helper launched with browser process type\n";
constexpr const char* EXTERNAL_ENGINE = "dozovo/n: sub-processes belong to the external engine; nothing to run\n";

// The value of the "type" switch ("--type=value" or "--type value"), or nothing without one.
std::optional<std::string> typeSwitch(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--type" || arg == "-type") {
            return i + 1 < argc ? std::string(argv[i + 1]) : std::string();
        }
        for (std::string_view prefix : {"--type=", "-type="}) {
            if (arg.substr(0, prefix.size()) == prefix) {
                return std::string(arg.substr(prefix.size()));
            }
        }
    }
    return std::nullopt;
}

} // namespace

int main(int argc, char** argv) {
    const std::optional<std::string> type = typeSwitch(argc, argv);
    if (!type) {
        std::fputs(BROWSER_PROCESS, stderr);
        return -1;
    }
    const dozovo::RefPtr<dozovo::AppBase> app(*type == "renderer" ? static_cast<dozovo::AppBase*>(new dozovo::Renderer)
                                                                  : new dozovo::Unknown);
    std::vector<dozovo::SchemeRegistration> schemes;
    app->OnRegisterCustomSchemes(schemes);
    std::fputs(EXTERNAL_ENGINE, stderr);
    return -1;
}
