#pragma once

#include "util/base/TestSeam.h"

#include <cstdint>

// pb3dll.so: the payload unpacker (the program calls GUnpackArchive and SetRequest).
namespace testseams {
// The budget in bytes of the payload's extraction instead of the default (see
// gnrarchive/Extraction.h), when a test's build of the module defines this and it answers more
// than 0.
GNR_TEST_SEAM std::uint64_t payloadExtractionBudget();
} // namespace testseams
