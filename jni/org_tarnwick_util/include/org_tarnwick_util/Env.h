#pragma once

#include "org_tarnwick_util/Export.h"

// Environment variables through the C library.
class TARNWICK_UTIL_API Env {
public:
    Env& operator=(const Env& other);
    Env& operator=(Env&& other);

    // The value, or null when the variable is not set.
    static char* get(const char* name);
    // Sets `name` to `value` (not null) when it is unset or `overwrite` is not 0. glibc's setenv
    // races with getenv on other threads: call it at start-up, before other threads run.
    static void set(const char* name, const char* value, int overwrite);
};
