#pragma once

// Classes that cross shared-object boundaries (exceptions, interfaces used with
// dynamic_cast) keep default visibility so their type info is shared.
#define UTIL_VISIBLE __attribute__((visibility("default")))
