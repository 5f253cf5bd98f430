#pragma once

#include "util/Version.h"

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

// Constants shared across the runtime: encoder-option annotation keys, the extension-library
// suffix and the fall-back names of attribute look-up.
namespace constants {

// Keys under which encoder-option annotations are stored.
inline constexpr std::wstring_view ANNOTATION_ORDER = L"@Order";
inline constexpr std::wstring_view ANNOTATION_LABEL = L"@Label";
inline constexpr std::wstring_view ANNOTATION_GROUP = L"@Group";
inline constexpr std::wstring_view ANNOTATION_DESCRIPTION = L"@Description";
inline constexpr std::wstring_view ANNOTATION_RANGE = L"@Range";
inline constexpr std::wstring_view ANNOTATION_POINT2D = L"@Point2D";
inline constexpr std::wstring_view ANNOTATION_POINT3D = L"@Point3D";
inline constexpr std::wstring_view ANNOTATION_PER_LAYER = L"@PerLayer";
inline constexpr std::wstring_view ANNOTATION_HIDDEN = L"@Hidden";
inline constexpr std::wstring_view ANNOTATION_MANDATORY = L"@Mandatory";
// Argument names of "@Group" and "@PerLayer".
inline constexpr std::wstring_view ANNOTATION_ARG_GROUP_NAME = L"name";
inline constexpr std::wstring_view ANNOTATION_ARG_GROUP_ORDER = L"order";
inline constexpr std::wstring_view ANNOTATION_ARG_LAYER_DEFAULT = L"layerDefault";

// File-name suffix of an extension library.
inline constexpr std::string_view EXTENSION_LIBRARY_SUFFIX = ".so";

// True when the file name's extension is exactly the extension-library suffix (case-sensitive).
// A versioned name such as "libx.so.1" is not an extension library.
bool hasExtensionLibrarySuffix(const std::filesystem::path& path);

// Attribute files older than this version may address an attribute by its qualified name.
inline constexpr util::Version QUALIFIED_NAME_VERSION_BOUND{1, 2};

// A fall-back mapping of an attribute name: true with the mapped name in `mapped`, else false.
using AttributeNameAlternative = bool (*)(const std::wstring& name, std::wstring& mapped, const util::Version& version);

// "Default$height" -> "height": the text after the first "$", unless that "$" ends the name.
bool styleFreeName(const std::wstring& name, std::wstring& mapped, const util::Version& version);
// "Lot.height" -> "height" below version 1.2: the text after the last ".", unless it ends the name.
bool shortName(const std::wstring& name, std::wstring& mapped, const util::Version& version);

// The mappings in the order attribute look-up applies them.
inline constexpr std::array<AttributeNameAlternative, 2> attributeNameAlternatives = {&styleFreeName, &shortName};

// Attribute look-up by name with fall-back. `get(name)` answers the value when an attribute of
// that name exists and can be read as the wanted type, else an empty optional. The name itself
// is tried first; then each mapping in order: a mapping that does not apply ends the look-up,
// one that applies has its mapped name tried.
template <class Getter>
auto lookUpAttributeWithFallback(const std::wstring& name, const util::Version& version, Getter&& get)
    -> decltype(get(name)) {
    if (auto value = get(name)) {
        return value;
    }
    std::wstring mapped;
    for (const auto alternative : attributeNameAlternatives) {
        if (!alternative(name, mapped, version)) {
            return {};
        }
        if (auto value = get(mapped)) {
            return value;
        }
    }
    return {};
}

} // namespace constants
