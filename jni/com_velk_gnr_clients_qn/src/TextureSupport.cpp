/*
 * Yields an empty optional whenever an extension or an image's metadata can't be used, so callers
 * must test the result before reading it. The metadata is read in turn as format, width and
 * height, and the first failure ends the work.
 */
#include "src/TextureSupport.h"

#include "gnr/AttributeMap.h"
#include "gnrx/URIUtils.h"

#include <cstring>
#include <cwchar>

namespace qnbridge {

namespace {

struct PixelFormat {
    const wchar_t* name;
    std::uint64_t bytes;
};

inline constexpr PixelFormat PIXEL_FORMATS[] = {
    {L"GREY8", 1}, {L"GREY16", 2}, {L"RGB8", 3}, {L"RGBA8", 4}, {L"FLOAT32", 4},
};

bool isASCIIAlnum(wchar_t c) {
    return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || (c >= L'0' && c <= L'9');
}

} // namespace

bool isExtensionName(const std::wstring& name) {
    if (name.size() < 2 || name[0] != L'.') {
        return false;
    }
    // Starts after the dot: ".png" passes, "." already failed the length test, and ".tar.gz" fails
    // at its second dot.
    for (std::size_t i = 1; i < name.size(); ++i) {
        if (!isASCIIAlnum(name[i])) {
            return false;
        }
    }
    return true;
}

std::optional<std::wstring> memoryURI(const void* address, std::uint64_t size, const std::wstring& name) {
    if (!isExtensionName(name)) {
        return std::nullopt;
    }
    return gnrx::URIUtils::createMemoryURI(address, size, name)->getText();
}

std::optional<std::uint64_t> pixelBytesNeeded(const gnr::AttributeMap& metadata) {
    gnr::Status status = gnr::STATUS_OK;
    const wchar_t* format = metadata.getString(L"format", &status);
    if (status != gnr::STATUS_OK || format == nullptr) {
        return std::nullopt;
    }
    const std::int32_t width = metadata.getInt(L"width", &status);
    if (status != gnr::STATUS_OK) {
        return std::nullopt;
    }
    const std::int32_t height = metadata.getInt(L"height", &status);
    if (status != gnr::STATUS_OK || width < 1 || height < 1) {
        return std::nullopt;
    }
    for (const PixelFormat& f : PIXEL_FORMATS) {
        if (std::wcscmp(f.name, format) == 0) {
            // Both sides are at least 1 here, so the casts can't turn a negative into a huge
            // value. 40000 x 30000 RGBA8 pixels give 4800000000 bytes, too many for 32 bits, and
            // even two sides of INT32_MAX at 4 bytes stay below 2^64.
            return static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) * f.bytes;
        }
    }
    return std::nullopt;
}

} // namespace qnbridge
