#pragma once

#include <string>
#include <string_view>

namespace util {

// The file extension (with the dot) under which content of an image MIME type is written:
// ".png", ".jpg", ".tif", ".dds", or ".unknown" for any other text. The comparison is exact
// and case-sensitive.
std::string extensionForMimeType(const std::wstring& mimeType);
// The same for a narrow (UTF-8) MIME type, compared byte by byte.
std::string extensionForMimeType(std::string_view mimeType);
// The same, under the name the material code uses.
inline std::string getExtensionForMimeType(const std::wstring& mimeType) {
    return extensionForMimeType(mimeType);
}

} // namespace util
