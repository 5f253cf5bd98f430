#include "constants/SpherePath.h"

#include "constants/TextureConstants.h"

#include <cerrno>
#include <cwchar>
#include <stdexcept>

namespace constants {

namespace {

// Whole-text unsigned decimal parse with the runtime's usual contract: nothing consumed
// throws, overflow throws, trailing characters give 0.
std::uint64_t parseUnsignedDecimal(const std::wstring& text) {
    const wchar_t* begin = text.c_str();
    wchar_t* end = nullptr;
    errno = 0;
    const unsigned long long value = std::wcstoull(begin, &end, 10);
    if (end == begin) {
        throw std::invalid_argument("invalid stoull argument");
    }
    if (errno == ERANGE) {
        throw std::out_of_range("stoull argument out of range");
    }
    return *end == L'\0' ? static_cast<std::uint64_t>(value) : 0;
}

} // namespace

bool parseSpherePath(const std::wstring& path, std::uint64_t* n, std::uint64_t* m) {
    const std::size_t prefixLength = BUILTIN_PATH_SPHERE_PREFIX.size();
    if (!path.starts_with(BUILTIN_PATH_SPHERE_PREFIX)) {
        return false;
    }
    const std::size_t last = path.rfind(L'_');
    if (last == prefixLength - 1) {
        return false;
    }
    const std::uint64_t first = parseUnsignedDecimal(path.substr(prefixLength, last - prefixLength));
    if (first < 3) {
        return false;
    }
    const std::uint64_t second = parseUnsignedDecimal(path.substr(last + 1));
    if (n != nullptr) {
        *n = first;
    }
    if (m != nullptr) {
        *m = second;
    }
    return second >= 2;
}

} // namespace constants
