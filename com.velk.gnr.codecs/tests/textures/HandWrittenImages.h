#pragma once

// Image files written byte by byte, for what GDAL's writers never produce: a TIFF with any
// compression tag and a PNG with a private chunk of a given name.

#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

namespace texturetest {

// A little-endian, one-strip, 8-bit grey TIFF of w x h whose compression tag is `compression`
// and whose strip holds `strip` as it is.
inline std::vector<std::uint8_t> handWrittenTIFF(std::uint16_t w, std::uint16_t h, std::uint16_t compression,
                                                 const std::vector<std::uint8_t>& strip) {
    std::vector<std::uint8_t> out{'I', 'I', 42, 0, 8, 0, 0, 0};
    auto u16 = [&](std::uint32_t v) {
        out.push_back(static_cast<std::uint8_t>(v));
        out.push_back(static_cast<std::uint8_t>(v >> 8));
    };
    auto u32 = [&](std::uint32_t v) {
        u16(v & 0xFFFF);
        u16(v >> 16);
    };
    struct Entry {
        std::uint16_t tag, type;
        std::uint32_t value;
    };
    const std::uint16_t count = 9;
    const std::uint32_t stripOffset = 8 + 2 + count * 12 + 4;
    const Entry entries[count] = {
        {256, 3, w},           {257, 3, h}, {258, 3, 8},
        {259, 3, compression}, {262, 3, 1}, {273, 4, stripOffset},
        {277, 3, 1},           {278, 3, h}, {279, 4, static_cast<std::uint32_t>(strip.size())},
    };
    u16(count);
    for (const Entry& e : entries) {
        u16(e.tag);
        u16(e.type);
        u32(1);
        if (e.type == 3) {
            u16(e.value);
            u16(0);
        } else {
            u32(e.value);
        }
    }
    u32(0);
    out.insert(out.end(), strip.begin(), strip.end());
    return out;
}

inline void pngChunk(std::vector<std::uint8_t>& out, const std::string& type, const std::vector<std::uint8_t>& data,
                     bool badCRC = false) {
    const auto size = static_cast<std::uint32_t>(data.size());
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<std::uint8_t>(size >> shift));
    const std::size_t start = out.size();
    out.insert(out.end(), type.begin(), type.end());
    out.insert(out.end(), data.begin(), data.end());
    std::uint32_t crc = static_cast<std::uint32_t>(crc32(0, out.data() + start, static_cast<uInt>(out.size() - start)));
    if (badCRC)
        crc ^= 1;
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<std::uint8_t>(crc >> shift));
}

// An 8-bit grey PNG of w x h (sample = (x + y) mod 256) with a private ancillary chunk of the
// given four-letter name placed before the image data, whose CRC is wrong: libpng warns about it
// under its name.
inline std::vector<std::uint8_t> pngWithBadChunk(std::uint32_t w, std::uint32_t h, const std::string& chunk) {
    std::vector<std::uint8_t> out{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<std::uint8_t> ihdr;
    for (std::uint32_t v : {w, h})
        for (int shift = 24; shift >= 0; shift -= 8)
            ihdr.push_back(static_cast<std::uint8_t>(v >> shift));
    ihdr.insert(ihdr.end(), {8, 0, 0, 0, 0});
    pngChunk(out, "IHDR", ihdr);
    pngChunk(out, chunk, {1, 2, 3, 4}, true);
    std::vector<std::uint8_t> raw;
    for (std::uint32_t y = 0; y < h; ++y) {
        raw.push_back(0);
        for (std::uint32_t x = 0; x < w; ++x)
            raw.push_back(static_cast<std::uint8_t>(x + y));
    }
    uLongf size = compressBound(static_cast<uLong>(raw.size()));
    std::vector<std::uint8_t> idat(size);
    compress(idat.data(), &size, raw.data(), static_cast<uLong>(raw.size()));
    idat.resize(size);
    pngChunk(out, "IDAT", idat);
    pngChunk(out, "IEND", {});
    return out;
}

inline std::vector<std::uint8_t> zlibCompressed(const std::vector<std::uint8_t>& bytes) {
    uLongf size = compressBound(static_cast<uLong>(bytes.size()));
    std::vector<std::uint8_t> out(size);
    compress(out.data(), &size, bytes.data(), static_cast<uLong>(bytes.size()));
    out.resize(size);
    return out;
}

} // namespace texturetest
