// Example host program. It reports which runtime it talks to; it grows into a generation
// example as the runtime gains its entry points.
#include "gnr/API.h"

#include <cstdio>

int main() {
    const gnr::Version* version = gnr::getVersion();
    std::printf("gnr example host\n");
    std::printf("  runtime:    %s\n", version->fullName);
    std::printf("  build:      %s %s %s %s (%s)\n", version->buildConfig, version->buildOS, version->buildArch,
                version->buildToolchain, version->buildDate);
    std::printf("  SRL:        %s, compiler %s\n", version->srlVersion, version->srlcVersion);
    std::printf("  compiler:   %s\n", __VERSION__);
    std::printf("  build type: %s\n", GNR_BUILD_TYPE);
    return 0;
}
