#include "util/base/MimeTypes.h"

#include <algorithm>
#include <array>

namespace util {

namespace {

struct MimeExtension {
    std::string_view mimeType; // ASCII
    std::string_view extension;
};

constexpr std::array<MimeExtension, 4> kImageTypes = {{
    {"image/png", ".png"},
    {"image/jpeg", ".jpg"},
    {"image/tiff", ".tif"},
    {"image/vnd-ms.dds", ".dds"},
}};

// The table's MIME types are ASCII, so comparing unit by unit compares wide text and its UTF-8
// form alike.
template <class Char> std::string lookUp(std::basic_string_view<Char> mimeType) {
    for (const auto& entry : kImageTypes) {
        if (std::equal(mimeType.begin(), mimeType.end(), entry.mimeType.begin(), entry.mimeType.end(),
                       [](Char a, char b) { return a == static_cast<Char>(b); })) {
            return std::string(entry.extension);
        }
    }
    return ".unknown";
}

} // namespace

std::string extensionForMimeType(const std::wstring& mimeType) {
    return lookUp(std::wstring_view(mimeType));
}

std::string extensionForMimeType(std::string_view mimeType) {
    return lookUp(mimeType);
}

} // namespace util
