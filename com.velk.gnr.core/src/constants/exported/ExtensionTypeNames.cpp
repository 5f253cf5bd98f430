// Texts of the extension and content types, and the conversions of gnrx::Extension.
#include "gnrx/Extension.h"

#include <array>
#include <stdexcept>

namespace gnrx {

namespace {

// Function-local statics: the conversions may be called from other files' static
// initialisers, before this file's namespace-scope objects would exist.
const std::array<std::wstring, Extension::ET_COUNT>& extensionTypeNames() {
    static const std::array<std::wstring, Extension::ET_COUNT> names = {
        L"undefined", L"streamadaptor", L"resolvemapprovider", L"encoder", L"decoder",
    };
    return names;
}

const std::array<std::wstring, gnr::CT_COUNT>& contentTypeNames() {
    static const std::array<std::wstring, gnr::CT_COUNT> names = {
        L"undefined", L"geometry", L"material",  L"texture",   L"shader",    L"srb",    L"initialshape",
        L"srlerror",  L"srlprint", L"srlreport", L"attribute", L"shapetree", L"string", L"table",
    };
    return names;
}

// Both tables exist from load, in the order extension types, then content types.
[[maybe_unused]] const bool kTablesCreated = (extensionTypeNames(), contentTypeNames(), true);

} // namespace

Extension::ExtensionType Extension::toExtensionType(const std::wstring& name) {
    const auto& names = extensionTypeNames();
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (names[i] == name) {
            return static_cast<ExtensionType>(i);
        }
    }
    return ET_COUNT;
}

gnr::ContentType Extension::toContentType(const std::wstring& name) {
    const auto& names = contentTypeNames();
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (names[i] == name) {
            return static_cast<gnr::ContentType>(i);
        }
    }
    return gnr::CT_COUNT;
}

const std::wstring& Extension::toString(ExtensionType type) {
    // Compare as a wide integer: a value outside the enumeration may arrive from a caller.
    const auto value = static_cast<std::int64_t>(type);
    if (value < 0 || value >= ET_COUNT) {
        throw std::invalid_argument("extension type is out of range");
    }
    return extensionTypeNames()[static_cast<std::size_t>(value)];
}

const std::wstring& Extension::toString(gnr::ContentType type) {
    const auto value = static_cast<std::int64_t>(type);
    if (value < 0 || value >= gnr::CT_COUNT) {
        throw std::invalid_argument("content type is out of range");
    }
    return contentTypeNames()[static_cast<std::size_t>(value)];
}

} // namespace gnrx
