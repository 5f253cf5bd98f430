// Example host program: starts the runtime, reports which runtime it talks to and which encoders
// and decoders it offers, and shuts it down again. It grows into a generation example as the
// runtime gains its entry points.
#include "gnr/API.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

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
        std::printf("    %ls\n", text.substr(start, end - start).c_str());
        start = end + 1;
    }
    if (text.empty())
        std::printf("    (none)\n");
}

} // namespace

int main() {
    gnr::Status status = gnr::STATUS_OK;
    const gnr::Object* runtime = gnr::init(nullptr, 0, gnr::LOG_WARNING, &status);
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

    runtime->destroy();
    return 0;
}
