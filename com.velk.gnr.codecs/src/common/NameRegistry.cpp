#include "common/NameRegistry.h"

namespace {

bool isDigit(wchar_t c) {
    return c >= L'0' && c <= L'9';
}

// The name without its trailing number (and the delimiter before it).
std::wstring withoutNumber(const std::wstring& name, const std::wstring& delimiter) {
    std::size_t digits = name.size();
    while (digits > 0 && isDigit(name[digits - 1]))
        --digits;
    if (digits == name.size())
        return name;
    if (delimiter.empty())
        return digits == 0 ? name : name.substr(0, digits);
    if (digits > delimiter.size() && name.compare(digits - delimiter.size(), delimiter.size(), delimiter) == 0)
        return name.substr(0, digits - delimiter.size());
    return name;
}

} // namespace

void makeUniqueName(std::wstring& out, NameRegistry& registry, const std::wstring& name,
                    const std::wstring& delimiter) {
    const std::wstring base = withoutNumber(name.empty() ? std::wstring(L"unnamed") : name, delimiter);
    const auto [entry, added] = registry.try_emplace(base, 1);
    if (added) {
        out = base;
        return;
    }
    std::uint64_t counter = entry->second;
    std::wstring candidate = base + delimiter + std::to_wstring(counter);
    while (registry.count(candidate) != 0)
        candidate = base + delimiter + std::to_wstring(++counter);
    entry->second = counter + 1;
    registry.emplace(candidate, 1);
    out = std::move(candidate);
}
