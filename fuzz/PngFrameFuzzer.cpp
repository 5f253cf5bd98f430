// A windowless view's frame: any bytes through the PNG-to-BGRA decoder; a decoded frame holds
// exactly width * height * 4 bytes.
#include "browserengine/PngFrame.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::uint8_t> pixels;
    int width = 0;
    int height = 0;
    if (browserengine::decodePngFrame(data, size, width, height, pixels)) {
        if (width <= 0 || height <= 0 ||
            pixels.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4) {
            std::abort();
        }
    } else if (!pixels.empty()) {
        std::abort();
    }
    return 0;
}
