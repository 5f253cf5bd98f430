// The COLLADA decoder of the codecs library on the input bytes under the key "fuzz.dae", with the
// runtime started on the codecs plug-in alone: no stream adaptor reads what a document names.
// Must hold: a decode gives one geometry whose faces index existing vertices, or throws and gives
// nothing.
#include "DecodeChecks.h"
#include "FuzzRuntime.h"
#include "FuzzSupport.h"

#include "collada/ColladaDecoder.h"

#include "gnr/API.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    gnrfuzz::addDefaultLimits(argc, argv);
    gnrfuzz::startRuntime(GNR_FUZZ_CODECS_PLUGIN, "the codecs plug-in");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    ColladaDecoder decoder;
    // The second pass refuses a document by giving nothing.
    gnrfuzz::checkDecode(decoder, data, size, L"fuzz.dae", nullptr, gnrfuzz::EmptyDecode::Passes);
    return 0;
}
