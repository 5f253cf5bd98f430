/*
 * Splits a sphere path at its last "_" and checks the two counts, n before m.
 */
#include "constants/SpherePath.h"

#include "constants/TextureConstants.h"
#include "util/base/StringConversion.h"

namespace constants {

bool parseSpherePath(const std::wstring& path, std::uint64_t* n, std::uint64_t* m) {
    const std::size_t prefixLength = BUILTIN_PATH_SPHERE_PREFIX.size();
    if (!path.starts_with(BUILTIN_PATH_SPHERE_PREFIX)) {
        return false;
    }
    // The prefix itself ends in "_", so a match always exists; for "sphere_16_8" it is at 9,
    // giving 16 and 8.
    const std::size_t last = path.rfind(L'_');
    if (last == prefixLength - 1) {
        return false;
    }
    const std::uint64_t first = util::stoull(path.substr(prefixLength, last - prefixLength));
    if (first < 3) {
        return false;
    }
    // Both counts are stored before m is tested, so "sphere_16_1" returns false with them written.
    const std::uint64_t second = util::stoull(path.substr(last + 1));
    if (n != nullptr) {
        *n = first;
    }
    if (m != nullptr) {
        *m = second;
    }
    return second >= 2;
}

} // namespace constants
