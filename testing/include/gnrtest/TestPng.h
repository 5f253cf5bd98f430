#pragma once

// PNG fixtures for tests, written by libpng's simplified writer (the test links libpng).

#include <png.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace gnrtest {

namespace detail {

inline png_image pngImage(std::uint32_t width, std::uint32_t height, int channels) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = width;
    image.height = height;
    image.format = channels == 4 ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
    return image;
}

inline bool holdsImage(const std::vector<std::uint8_t>& pixels, std::uint32_t width, std::uint32_t height,
                       int channels) {
    return pixels.size() >= std::size_t{width} * height * static_cast<std::size_t>(channels);
}

} // namespace detail

// Writes `pixels` (rows top to bottom; `channels` 3 for RGB, 4 for RGBA) as a PNG file of
// width x height; false when there are too few pixels or libpng fails.
inline bool writePng(const std::filesystem::path& path, std::uint32_t width, std::uint32_t height, int channels,
                     const std::vector<std::uint8_t>& pixels) {
    png_image image = detail::pngImage(width, height, channels);
    return detail::holdsImage(pixels, width, height, channels) &&
           png_image_write_to_file(&image, path.c_str(), 0, pixels.data(), 0, nullptr) != 0;
}

// The bytes of the PNG file writePng would write; empty when there are too few pixels or libpng
// fails.
inline std::string pngBytes(std::uint32_t width, std::uint32_t height, int channels,
                            const std::vector<std::uint8_t>& pixels) {
    if (!detail::holdsImage(pixels, width, height, channels))
        return {};
    png_image image = detail::pngImage(width, height, channels);
    png_alloc_size_t size = 0;
    if (png_image_write_to_memory(&image, nullptr, &size, 0, pixels.data(), 0, nullptr) == 0)
        return {};
    std::string bytes(size, '\0');
    if (png_image_write_to_memory(&image, bytes.data(), &size, 0, pixels.data(), 0, nullptr) == 0)
        return {};
    bytes.resize(size);
    return bytes;
}

// `count` bytes of a pattern: byte i is `first + i * step`, modulo 256.
inline std::vector<std::uint8_t> patternBytes(std::size_t count, std::uint8_t first, std::uint8_t step) {
    std::vector<std::uint8_t> bytes(count);
    for (std::size_t i = 0; i < count; ++i)
        bytes[i] = static_cast<std::uint8_t>(first + i * step);
    return bytes;
}

} // namespace gnrtest
