#pragma once

// The writes behind every writable built-in material key, on a core material the caller owns:
// one free setter per key (the 69 float keys, then "name", "opacitymap.mode" and "shader") and
// the whole "diffuseColor" list. The rule language's "material." attributes, the extension
// material and its builder all write through these.
#include "util/Material.h"
#include "util/MaterialAttributeKinds.h"

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace core::builtin {

// Per float row of util/MaterialAttributes.def (not the aliases), then per STRING and SHADER row:
// name takes any text; opacitymap_mode throws std::runtime_error "illegal value" for anything but
// exactly "blend", "mask" or "opaque", the material unchanged then; shader renames the material's
// own shader (keys and values unchanged) and flags the shader as set.
#define GNR_MATERIAL_ATTRIBUTE(name, ident, Camel, kind, key, element, fallback)                                       \
    GNR_MATERIAL_IF_FLOAT(kind, void ident(util::Material& material, double value);)                                   \
    GNR_MATERIAL_IF_WRITABLE_TEXT(kind, void ident(util::Material& material, const std::wstring& value);)
#include "util/MaterialAttributes.def"
// The list cut or padded to three values.
void diffuseColor(util::Material& material, const std::vector<double>& values);

using FloatSetter = void (*)(util::Material&, double);
using StringSetter = void (*)(util::Material&, const std::wstring&);

struct NamedFloatSetter {
    std::wstring_view key;
    FloatSetter set;
};
struct NamedStringSetter {
    std::wstring_view key;
    StringSetter set;
};

// The writable built-in keys in interface order (ascending UTF-16).
#define GNR_MATERIAL_ATTRIBUTE(name, ident, Camel, kind, key, element, fallback)                                       \
    GNR_MATERIAL_IF_FLOAT(kind, NamedFloatSetter{L"" name, &ident}, )
inline constexpr auto FLOAT_SETTERS = std::to_array<NamedFloatSetter>({
#include "util/MaterialAttributes.def"
});
#define GNR_MATERIAL_ATTRIBUTE(name, ident, Camel, kind, key, element, fallback)                                       \
    GNR_MATERIAL_IF_WRITABLE_TEXT(kind, NamedStringSetter{L"" name, &ident}, )
inline constexpr auto STRING_SETTERS = std::to_array<NamedStringSetter>({
#include "util/MaterialAttributes.def"
});

// The free setter of a writable built-in key, null for any other name.
FloatSetter findFloatSetter(std::wstring_view key);
StringSetter findStringSetter(std::wstring_view key);

} // namespace core::builtin
