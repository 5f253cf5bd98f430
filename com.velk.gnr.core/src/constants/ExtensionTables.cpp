/*
 * Builds checked lists of file extensions and keeps the raw texture decoder's list as one shared
 * instance.
 */
#include "constants/ExtensionTables.h"

#include <stdexcept>

namespace constants {

std::vector<std::wstring> makeFileExtensionList(std::initializer_list<std::wstring_view> extensions) {
    std::vector<std::wstring> list;
    list.reserve(extensions.size());
    for (const auto extension : extensions) {
        // The empty test comes first because front() on an empty view is undefined; "raw" throws,
        // "." alone passes.
        if (extension.empty() || extension.front() != L'.') {
            throw std::invalid_argument("file extension must begin with a '.'");
        }
        list.emplace_back(extension);
    }
    return list;
}

const std::vector<std::wstring>& rawTextureDecoderExtensions() {
    static const std::vector<std::wstring> extensions = makeFileExtensionList({L".raw"});
    return extensions;
}

namespace {
// Builds the list during static initialization, where an exception would end in std::terminate.
[[maybe_unused]] const bool kCreated = (rawTextureDecoderExtensions(), true);
} // namespace

} // namespace constants
