// The USD extension's decoder over any bytes, with no cache and no resolve map: an input that
// starts with "PK" is decoded as the package asset.usdz, any other as the layer asset.usda. Must
// hold: a decode gives one geometry whose faces index existing vertices, or throws a standard
// exception and gives nothing; no temporary file of the decode is left behind.
#include "DecodeChecks.h"
#include "FuzzRuntime.h"
#include "FuzzSupport.h"

#include "decoder/USDDecoder.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

bool isPackage(const std::uint8_t* data, std::size_t size) {
    return size >= 2 && data[0] == 'P' && data[1] == 'K';
}

std::size_t decoderFiles() {
    std::size_t count = 0;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::temp_directory_path(), error))
        if (entry.path().filename().string().rfind("gnr_decoder", 0) == 0)
            ++count;
    return count;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    gnrfuzz::addDefaultLimits(argc, argv);
    // The decoder's temporary files go to a folder of this process, so that another process
    // decoding at the same time (a second fuzzing job) cannot look like a file left behind.
    setenv("TMPDIR", gnrfuzz::scratchDirectory().c_str(), 1);
    gnrfuzz::startRuntime(GNR_FUZZ_ADAPTORS_PLUGIN, "the adaptors plug-in");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::size_t before = decoderFiles();
    USDDecoder decoder;
    gnrfuzz::checkDecode(decoder, data, size, isPackage(data, size) ? L"asset.usdz" : L"asset.usda", nullptr);
    if (decoderFiles() > before)
        gnrfuzz::fail("a decode left a temporary file");
    return 0;
}
