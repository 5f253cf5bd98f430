// The area split of the 2D polygon library: the bytes give one to three records of rings on a
// small integer grid (points coincide, edges overlap and cross), an axis and a few cuts
// (com.velk.gnr.core/tests/poly2d/AreaSplitFuzzInput.h, which the poly2d tests run on seeded
// bytes). Whatever the input, the split ends, fails only with one of its messages, and on success
// every record's rings cover its vertices and every position is finite; input that
// validateAreaSplitInput accepts splits, its parts holding the smaller of its area and the sum of
// the cuts within 1e-9 relative.
#include "FuzzSupport.h"

#include "AreaSplitFuzzInput.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    gnrfuzz::addDefaultLimits(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string problem = poly2dtest::runAreaSplitInput(data, size);
    if (!problem.empty())
        gnrfuzz::fail(problem);
    return 0;
}
