#include "win32compat/Win32Compat.h"

#include <cstdlib>
#include <cstring>
#include <limits>

namespace {

constexpr std::size_t PREFIX = sizeof(std::uint32_t);

} // namespace

extern "C" {

BSTR SysAllocString(const OLECHAR* text) {
    if (text == nullptr)
        return nullptr;
    const std::size_t n = win32compat::length(text);
    if (n > std::numeric_limits<UINT>::max() / sizeof(OLECHAR))
        return nullptr;
    return SysAllocStringLen(text, static_cast<UINT>(n));
}

BSTR SysAllocStringLen(const OLECHAR* text, UINT length) {
    const std::uint64_t bytes = std::uint64_t(length) * sizeof(OLECHAR);
    if (bytes > std::numeric_limits<std::uint32_t>::max() - PREFIX - sizeof(OLECHAR))
        return nullptr;
    auto* block = static_cast<unsigned char*>(std::malloc(PREFIX + bytes + sizeof(OLECHAR)));
    if (block == nullptr)
        return nullptr;
    const auto prefix = static_cast<std::uint32_t>(bytes);
    std::memcpy(block, &prefix, PREFIX);
    auto* chars = reinterpret_cast<OLECHAR*>(block + PREFIX);
    if (text != nullptr)
        std::memcpy(chars, text, bytes);
    else
        std::memset(chars, 0, bytes);
    chars[length] = 0;
    return chars;
}

UINT SysStringLen(BSTR text) {
    if (text == nullptr)
        return 0;
    std::uint32_t prefix = 0;
    std::memcpy(&prefix, reinterpret_cast<unsigned char*>(text) - PREFIX, PREFIX);
    return prefix / sizeof(OLECHAR);
}

void SysFreeString(BSTR text) {
    if (text != nullptr)
        std::free(reinterpret_cast<unsigned char*>(text) - PREFIX);
}

} // extern "C"
