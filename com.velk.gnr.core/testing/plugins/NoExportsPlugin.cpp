// A shared object without the extension exports. Its constructor would leave a marker file,
// named by GNR_TEST_PLUGIN_MARKER, so a test sees whether any of its code ran.
#include <cstdio>
#include <cstdlib>

namespace {

__attribute__((constructor)) void onLoad() {
    if (const char* marker = std::getenv("GNR_TEST_PLUGIN_MARKER")) {
        if (std::FILE* out = std::fopen(marker, "w"))
            std::fclose(out);
    }
}

} // namespace

extern "C" __attribute__((visibility("default"))) int gnrTestSomethingElse() {
    return 1;
}
