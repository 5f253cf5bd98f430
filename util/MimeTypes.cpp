#include "util/MimeTypes.h"

#include <array>
#include <string_view>

namespace util {

namespace {

struct MimeExtension {
    std::wstring_view mimeType;
    std::string_view extension;
};

constexpr std::array<MimeExtension, 4> kImageTypes = {{
    {L"image/png", ".png"},
    {L"image/jpeg", ".jpg"},
    {L"image/tiff", ".tif"},
    {L"image/vnd-ms.dds", ".dds"},
}};

} // namespace

std::string extensionForMimeType(const std::wstring& mimeType) {
    // Wide text holds code points, so comparing it is comparing its UTF-8 form.
    for (const auto& entry : kImageTypes) {
        if (entry.mimeType == mimeType) {
            return std::string(entry.extension);
        }
    }
    return ".unknown";
}

} // namespace util
