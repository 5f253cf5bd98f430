#pragma once

// A test seam: a function that shipped code calls only when a test executable defines it. Declared
// with GNR_TEST_SEAM in namespace `testseams` beside its caller, it is weak and hidden: a shipped
// library holds no definition (the address is null and the call is skipped) and neither exports
// nor imports the name; a test that links the objects and defines the function gets it called.
// Shipped code tests the address before every call.
#define GNR_TEST_SEAM __attribute__((weak, visibility("hidden")))
