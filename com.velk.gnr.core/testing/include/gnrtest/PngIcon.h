#pragma once

// Reads a factory icon back: Base64 decoded by OpenSSL, the PNG by libpng (the test links both).

#include <openssl/evp.h>
#include <png.h>

#include <csetjmp>
#include <cstddef>
#include <cstring>
#include <vector>

namespace gnrtest {

struct PngHeader {
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    int bitDepth = 0;
    int colorType = -1;
};

namespace detail {

struct PngMemoryReader {
    const unsigned char* data;
    std::size_t size;
    std::size_t offset;
};

inline void readPngFromMemory(png_structp png, png_bytep out, png_size_t length) {
    auto* reader = static_cast<PngMemoryReader*>(png_get_io_ptr(png));
    if (reader->offset + length > reader->size)
        png_error(png, "read past the end");
    std::memcpy(out, reader->data + reader->offset, length);
    reader->offset += length;
}

} // namespace detail

// Decodes the Base64 text and the whole PNG image (rows of at most 64 RGBA pixels of 16 bits);
// false when either fails.
inline bool readPngIcon(const char* base64, PngHeader& header) {
    const std::size_t length = std::strlen(base64);
    std::vector<unsigned char> bytes(length / 4 * 3 + 3);
    const int decoded =
        EVP_DecodeBlock(bytes.data(), reinterpret_cast<const unsigned char*>(base64), static_cast<int>(length));
    if (decoded < 8 || png_sig_cmp(bytes.data(), 0, 8) != 0)
        return false;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    detail::PngMemoryReader reader{bytes.data(), static_cast<std::size_t>(decoded), 0};
    // Allocated before setjmp: a longjmp skips destructors.
    std::vector<png_byte> row(64 * 8);
    volatile bool ok = false;
    png_set_read_fn(png, &reader, &detail::readPngFromMemory);
    if (setjmp(png_jmpbuf(png)) == 0) {
        png_read_info(png, info);
        png_get_IHDR(png, info, &header.width, &header.height, &header.bitDepth, &header.colorType, nullptr, nullptr,
                     nullptr);
        if (png_get_rowbytes(png, info) <= row.size()) {
            for (png_uint_32 y = 0; y < header.height; ++y)
                png_read_row(png, row.data(), nullptr);
            png_read_end(png, nullptr);
            ok = true;
        }
    }
    png_destroy_read_struct(&png, &info, nullptr);
    return ok;
}

} // namespace gnrtest
