// The property columns of the 2D polygon library: the first input byte picks one of the ten
// column classes (the bit column and the nine typed ones), the rest a sequence of in-range
// operations with their arguments on two columns of that class, either one the source of the
// other or of itself. After every step both columns must equal a naive model (a std::vector whose
// operations snapshot their sources), sizes and the stated capacities included
// (com.velk.gnr.core/tests/poly2d/ColumnDriver.h, which the poly2d tests run with fixed seeds).
#include "FuzzSupport.h"

#include "ColumnDriver.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    gnrfuzz::addDefaultLimits(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string problem = poly2dtest::runColumnSequence(data, size);
    if (!problem.empty())
        gnrfuzz::fail(problem);
    return 0;
}
