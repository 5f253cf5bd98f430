#pragma once

// Shared helpers of the libFuzzer harnesses: the input as bytes, text and lines, and a scratch
// folder of the process.

#include "util/base/StringConversion.h"

#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include <unistd.h>

namespace gnrfuzz {

inline std::string bytes(const std::uint8_t* data, std::size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

// The input read as UTF-8; ill-formed bytes are dropped.
inline std::wstring text(const std::uint8_t* data, std::size_t size) {
    return util::toUTF16FromUTF8(bytes(data, size));
}

// The text cut at every "\n"; the last line may be empty.
inline std::vector<std::wstring> lines(const std::wstring& text) {
    std::vector<std::wstring> result;
    std::size_t start = 0;
    for (std::size_t end = text.find(L'\n'); end != std::wstring::npos; end = text.find(L'\n', start)) {
        result.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    result.push_back(text.substr(start));
    return result;
}

// The folder for scratch folders: $TMPDIR, else /tmp.
inline std::filesystem::path temporaryDirectory() {
    const char* tmp = std::getenv("TMPDIR");
    return tmp != nullptr && *tmp != '\0' ? tmp : "/tmp";
}

// Removes the scratch folders ("gnr-fuzz-<pid>-...") of processes that are gone: a run that ends
// in a crash, a timeout or an out-of-memory exit cannot remove its own.
inline void removeStaleScratchDirectories() {
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(temporaryDirectory(), error)) {
        const std::string name = entry.path().filename().string();
        if (!name.starts_with("gnr-fuzz-"))
            continue;
        const long pid = std::strtol(name.c_str() + 9, nullptr, 10);
        if (pid > 0 && kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH)
            std::filesystem::remove_all(entry.path(), error);
    }
}

// A folder of this process only, made on first use and removed with everything in it when the
// process exits normally (otherwise by the next harness that starts).
inline const std::filesystem::path& scratchDirectory() {
    struct Scratch {
        std::filesystem::path path;
        Scratch() {
            removeStaleScratchDirectories();
            std::string pattern =
                (temporaryDirectory() / ("gnr-fuzz-" + std::to_string(getpid()) + "-XXXXXX")).string();
            if (mkdtemp(pattern.data()) == nullptr)
                throw std::runtime_error("cannot make a scratch folder from " + pattern);
            path = pattern;
        }
        ~Scratch() {
            std::error_code ignored;
            std::filesystem::remove_all(path, ignored);
        }
    };
    static const Scratch scratch;
    return scratch.path;
}

// For LLVMFuzzerInitialize: puts "-timeout=10 -rss_limit_mb=2048" before the command line's own
// arguments, so that an input on a known slow path or a huge declared size ends as a finding
// within seconds even when the caller gives no limits; limits on the command line come later
// and win.
inline void addDefaultLimits(int* argc, char*** argv) {
    static char timeout[] = "-timeout=10";
    static char rssLimit[] = "-rss_limit_mb=2048";
    static std::vector<char*> arguments;
    arguments.assign(*argv, *argv + *argc);
    arguments.insert(arguments.begin() + (arguments.empty() ? 0 : 1), {timeout, rssLimit});
    arguments.push_back(nullptr);
    *argc = static_cast<int>(arguments.size() - 1);
    *argv = arguments.data();
}

// Stops the run as a finding: libFuzzer reports the input that got here.
[[noreturn]] inline void fail(const std::string& message) {
    std::fprintf(stderr, "gnr fuzz finding: %s\n", message.c_str());
    std::abort();
}

} // namespace gnrfuzz
