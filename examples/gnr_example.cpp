// Example host program. For now it reports what it was built with; it grows into a
// generation example as the runtime gains its entry points.
#include <cstdio>

int main() {
    std::printf("gnr example host\n");
    std::printf("  compiler:   %s\n", __VERSION__);
    std::printf("  build type: %s\n", GNR_BUILD_TYPE);
    return 0;
}
