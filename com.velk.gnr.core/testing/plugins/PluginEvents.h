#pragma once

// Test plug-ins report what happens to them by appending one line per event to the file named by
// the environment variable GNR_TEST_PLUGIN_EVENTS; without it they stay silent.

#include <cstdio>
#include <cstdlib>

inline void pluginEvent(const char* tag, const char* event) {
    const char* file = std::getenv("GNR_TEST_PLUGIN_EVENTS");
    if (file == nullptr)
        return;
    if (std::FILE* out = std::fopen(file, "a")) {
        std::fprintf(out, "%s %s\n", tag, event);
        std::fclose(out);
    }
}
