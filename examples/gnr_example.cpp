// Example host program: starts the runtime with the adaptors plug-in, reports which runtime it
// talks to and which encoders and decoders it offers, opens the bundled example rule package as a
// resolve map and lists its keys, and shuts the runtime down again. It grows into a generation
// example as the runtime gains its entry points.
#include "gnr/API.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

// Wide text as UTF-8 for the terminal, through the runtime's buffer protocol (size first).
std::string utf8(const wchar_t* text) {
    size_t size = 0;
    gnr::StringUtils::toUTF8FromUTF16(text, nullptr, &size);
    std::string result(size, '\0');
    gnr::StringUtils::toUTF8FromUTF16(text, result.data(), &size);
    result.resize(result.empty() ? 0 : result.size() - 1);
    return result;
}

// Asks for the size first, then fetches the ";"-terminated list and prints one id per line.
void printIds(const char* title, const wchar_t* (*list)(wchar_t*, size_t*, gnr::Status*)) {
    size_t size = 0;
    gnr::Status status = gnr::STATUS_OK;
    list(nullptr, &size, &status);
    std::vector<wchar_t> buffer(size);
    list(buffer.data(), &size, &status);
    if (status != gnr::STATUS_OK) {
        std::printf("  %s: failed: %s\n", title, gnr::getStatusDescription(status));
        return;
    }
    std::printf("  %s:\n", title);
    const std::wstring text(buffer.data());
    std::size_t start = 0;
    for (std::size_t end = text.find(L';'); end != std::wstring::npos; end = text.find(L';', start)) {
        std::printf("    %s\n", utf8(text.substr(start, end - start).c_str()).c_str());
        start = end + 1;
    }
    if (text.empty())
        std::printf("    (none)\n");
}

// A file path as the path of a "file" URI: every byte of its UTF-8 form other than letters,
// digits, "-._~" and "/" is percent-encoded, so that blanks, non-ASCII letters and above all "!"
// (which would split the URI into a container and an entry) stay part of the path.
std::wstring fileURIText(const std::wstring& path) {
    static const char* const HEX = "0123456789ABCDEF";
    std::wstring text = L"file:";
    for (const unsigned char c : utf8(path.c_str())) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                           c == '.' || c == '_' || c == '~' || c == '/';
        if (plain) {
            text += static_cast<wchar_t>(c);
        } else {
            text += L'%';
            text += static_cast<wchar_t>(HEX[c >> 4]);
            text += static_cast<wchar_t>(HEX[c & 15]);
        }
    }
    return text;
}

// Opens a rule package through the adaptors plug-in and prints each key with the URI it maps to.
void printRulePackage(const std::wstring& packagePath) {
    const std::wstring uri = fileURIText(packagePath);
    gnr::Status status = gnr::STATUS_OK;
    const gnr::ResolveMap* map = gnr::createResolveMap(uri.c_str(), nullptr, &status);
    if (map == nullptr) {
        std::printf("  rule package: failed: %s\n", gnr::getStatusDescription(status));
        return;
    }
    std::printf("  rule package %s:\n", utf8(packagePath.c_str()).c_str());
    size_t count = 0;
    const wchar_t* const* keys = map->getKeys(&count, &status);
    for (size_t i = 0; i < count; ++i)
        std::printf("    %s -> %s\n", utf8(keys[i]).c_str(), utf8(map->getString(keys[i], &status)).c_str());
    map->destroy();
}

} // namespace

int main() {
    gnr::Status status = gnr::STATUS_OK;
    const wchar_t* const pluginPaths[] = {GNR_EXAMPLE_PLUGIN};
    const gnr::Object* runtime = gnr::init(pluginPaths, 1, gnr::LOG_WARNING, &status);
    if (runtime == nullptr) {
        std::fprintf(stderr, "gnr::init failed: %s\n", gnr::getStatusDescription(status));
        return 1;
    }

    const gnr::Version* version = gnr::getVersion();
    std::printf("gnr example host\n");
    std::printf("  runtime:    %s\n", version->fullName);
    std::printf("  build:      %s %s %s %s (%s)\n", version->buildConfig, version->buildOS, version->buildArch,
                version->buildToolchain, version->buildDate);
    std::printf("  SRL:        %s, compiler %s\n", version->srlVersion, version->srlcVersion);
    std::printf("  compiler:   %s\n", __VERSION__);
    std::printf("  build type: %s\n", GNR_BUILD_TYPE);
    printIds("encoders", &gnr::listEncoderIds);
    printIds("decoders", &gnr::listDecoderIds);
    printRulePackage(GNR_EXAMPLE_PACKAGE);

    runtime->destroy();
    return 0;
}
