// The LERC coding primitives: run-length decoding, bit-stuffed blocks in both bit orders, a
// Huffman code table with the symbols after it, Lerc2 headers with their mask sections, and
// whole Lerc2 bands whose tile section is read into each pixel type, whole blobs through the C
// functions (blob information, decoding), LERC1 bands through the library's and the global LERC1
// readers (memory and C stream) and the raster file format. The first input byte picks the reader
// (see LercExercise.h, which the mutation loop of the LERC tests runs as well).
#include "FuzzSupport.h"

#include "LercExercise.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    gnrfuzz::addDefaultLimits(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    lerctest::exercise(data, size);
    return 0;
}
