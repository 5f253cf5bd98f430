#pragma once

// Shared helpers of the libFuzzer harnesses: the input as bytes, text and lines, and a scratch
// folder of the process.

#include "util/StringConversion.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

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

// A folder of this process only (under $TMPDIR, else /tmp), made on first use and removed with
// everything in it when the process exits normally. A run that ends in a crash leaves it.
inline const std::filesystem::path& scratchDirectory() {
    struct Scratch {
        std::filesystem::path path;
        Scratch() {
            const char* tmp = std::getenv("TMPDIR");
            std::string pattern = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/gnr-fuzz-XXXXXX";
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
