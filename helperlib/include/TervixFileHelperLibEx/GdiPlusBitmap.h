#pragma once

#include <TervixFileHelperLibEx/HelperLibExport.h>

#include <cstdint>
#include <string>
#include <vector>

// Bitmaps for the library's dialogs and for host programs: an image file the object owns, or an
// image stored among a module's resources. PNG and JPEG images decode; other formats do not.
namespace TervixFileHelperLibEx {

struct SIZE {
    std::int32_t cx;
    std::int32_t cy;
};

// A decoded image: rows from the top, four bytes a pixel in the order blue, green, red, alpha.
class HELPERLIB_API BitmapImage {
public:
    BitmapImage(std::uint32_t width, std::uint32_t height, std::vector<std::uint8_t> pixels)
        : m_width(width), m_height(height), m_pixels(std::move(pixels)) {}
    std::uint32_t GetWidth() const { return m_width; }
    std::uint32_t GetHeight() const { return m_height; }
    const std::vector<std::uint8_t>& GetPixels() const { return m_pixels; }

private:
    std::uint32_t m_width;
    std::uint32_t m_height;
    std::vector<std::uint8_t> m_pixels;
};

// Start-up and shut-down of the drawing library, kept for callers: nothing to do.
HELPERLIB_API int GdiplusStartup(std::uintptr_t* token, const void* input, void* output);
HELPERLIB_API void GdiplusShutdown(std::uintptr_t token);

class HELPERLIB_API CGdiPlusBitmap {
public:
    CGdiPlusBitmap();
    // Empties the object, then deletes the owned file.
    virtual ~CGdiPlusBitmap();
    CGdiPlusBitmap(const CGdiPlusBitmap&) = delete;
    CGdiPlusBitmap& operator=(const CGdiPlusBitmap&) = delete;
    CGdiPlusBitmap(CGdiPlusBitmap&& other) noexcept;
    CGdiPlusBitmap& operator=(CGdiPlusBitmap&& other) noexcept;

    // Takes over the file (a file owned before is deleted) and decodes it; an image larger than
    // the wanted size in a dimension is cropped at its top left corner to the part of it within
    // that size. False when the file is no image that decodes; the file is owned all the same.
    bool Open(LPCWSTR file, SIZE wanted);
    // Drops the bitmap; the file stays owned.
    void Empty();
    operator BitmapImage*() const { return m_pBitmap; }

protected:
    BitmapImage* m_pBitmap = nullptr;
    std::u16string m_file;
};

// The integer form of a resource id (its low 16 bits) where a name is expected.
inline LPCWSTR MAKEINTRESOURCEW(unsigned id) {
    return reinterpret_cast<LPCWSTR>(static_cast<std::uintptr_t>(id & 0xFFFF));
}

class HELPERLIB_API CGdiPlusBitmapResource : public CGdiPlusBitmap {
public:
    CGdiPlusBitmapResource();
    CGdiPlusBitmapResource(unsigned id, unsigned type, HMODULE module);
    CGdiPlusBitmapResource(unsigned id, LPCWSTR type, HMODULE module);
    CGdiPlusBitmapResource(LPCWSTR name, LPCWSTR type, HMODULE module);
    ~CGdiPlusBitmapResource() override;
    CGdiPlusBitmapResource(CGdiPlusBitmapResource&& other) noexcept;
    CGdiPlusBitmapResource& operator=(CGdiPlusBitmapResource&& other) noexcept;

    // The resource of the module (the library's own resources answer for any address inside
    // it; other modules have none). False when it is missing, empty or no image that decodes.
    bool Load(unsigned id, unsigned type, HMODULE module);
    bool Load(unsigned id, LPCWSTR type, HMODULE module);
    bool Load(LPCWSTR name, LPCWSTR type, HMODULE module);
    // Drops the bitmap and the copy of the resource bytes under it.
    void Empty();

private:
    std::vector<std::uint8_t>* m_hBuffer = nullptr;
};

} // namespace TervixFileHelperLibEx
