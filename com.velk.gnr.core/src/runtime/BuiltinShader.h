#pragma once

#include "util/base/TestSeam.h"

namespace runtime {

// Sets up the built-in material shader during start-up; throws on failure, which fails the
// start. It must be able to run again after a failed start.
void initBuiltinShader();

} // namespace runtime

namespace testseams {
// Called first by runtime::initBuiltinShader when a test defines it, so a test can make start-up
// fail at its last step.
GNR_TEST_SEAM void beforeBuiltinShader();
} // namespace testseams
