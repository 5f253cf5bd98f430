/*
 * Gives default-tessellated shapes an explicit cache key and holds the one shared placeholder
 * texture name.
 */
#include "constants/BuiltinAssetNames.h"

namespace constants {

std::wstring canonicalGeometryKey(std::wstring_view name) {
    std::wstring key(name);
    if (name == BUILTIN_SPHERE) {
        key += DEFAULT_SPHERE_SEGMENTS_SUFFIX;
    } else if (name == BUILTIN_CONE || name == BUILTIN_CYLINDER || name == BUILTIN_DISK_XY || name == BUILTIN_DISK_YZ ||
               name == BUILTIN_DISK_ZX) {
        // "builtin:cone" becomes "builtin:cone_16", the same text as BUILTIN_CONE_PREFIX followed
        // by 16.
        key += DEFAULT_SEGMENTS_SUFFIX;
    }
    return key;
}

const std::shared_ptr<const std::wstring>& unknownTextureName() {
    static const std::shared_ptr<const std::wstring> name =
        std::make_shared<const std::wstring>(L"builtin:unknowntexture.png");
    return name;
}

namespace {
// Calls the getter during static initialization, so the string need not wait for its first user.
[[maybe_unused]] const bool kCreated = (unknownTextureName(), true);
} // namespace

} // namespace constants
