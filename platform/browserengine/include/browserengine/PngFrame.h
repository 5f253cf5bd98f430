#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace browserengine {

// Decodes a PNG image straight into 32-bit BGRA pixels, rows top to bottom without gaps
// (width * height * 4 bytes, replacing what `pixels` held). False for data that is no whole PNG
// image; `pixels` is empty then.
bool decodePngFrame(const std::uint8_t* data, std::size_t size, int& width, int& height,
                    std::vector<std::uint8_t>& pixels);

} // namespace browserengine
