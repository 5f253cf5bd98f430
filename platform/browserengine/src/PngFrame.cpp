/*
 * Decodes a PNG held in memory into tightly packed BGRA pixels with libpng's simplified API. On
 * failure the size is 0 by 0 and the pixel buffer is empty.
 */
#include "browserengine/PngFrame.h"

#include <png.h>

#include <cstring>
#include <limits>

namespace browserengine {

bool decodePngFrame(const std::uint8_t* data, std::size_t size, int& width, int& height,
                    std::vector<std::uint8_t>& pixels) {
    width = 0;
    height = 0;
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (data == nullptr || size == 0 || png_image_begin_read_from_memory(&image, data, size) == 0) {
        png_image_free(&image);
        pixels.clear();
        return false;
    }
    image.format = PNG_FORMAT_BGRA;
    const std::size_t bytes = PNG_IMAGE_SIZE(image);
    // Keeps width and height times 4 within int. Dividing the byte count back must give the
    // height, which catches a size that wrapped around in the multiplication.
    if (image.width == 0 || image.height == 0 || image.width > std::numeric_limits<int>::max() / 4 ||
        image.height > std::numeric_limits<int>::max() / 4 || bytes / 4 / image.width != image.height) {
        png_image_free(&image);
        pixels.clear();
        return false;
    }
    pixels.resize(bytes); // no second fill when a frame of the same size came before
    // A row stride of 0 means rows follow each other without padding, matching the size computed
    // above.
    if (png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr) == 0) {
        png_image_free(&image);
        pixels.clear();
        return false;
    }
    width = static_cast<int>(image.width);
    height = static_cast<int>(image.height);
    return true;
}

} // namespace browserengine
