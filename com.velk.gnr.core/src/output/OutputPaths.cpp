/*
 * Works on path text alone, without touching the file system: names are brought to "/" separators,
 * tested against a base directory, joined to it or numbered. leavesBaseDirectory and
 * suffixedBlockName split at "/" only, so a name has to pass through blockNameAsPath first for its
 * backslashes to count as separators.
 */
#include "output/OutputPaths.h"

#include <algorithm>

namespace core {

std::wstring blockNameAsPath(const std::wstring& name) {
    std::wstring path = name;
    std::replace(path.begin(), path.end(), L'\\', L'/');
    return path;
}

bool leavesBaseDirectory(const std::wstring& baseDir, const std::wstring& name) {
    if (baseDir.empty())
        return false;
    long depth = 0;
    size_t start = 0;
    while (start <= name.size()) {
        size_t end = name.find(L'/', start);
        if (end == std::wstring::npos)
            end = name.size();
        const std::wstring_view segment(name.data() + start, end - start);
        if (segment == L"..") {
            // Tested at each step, not at the end: "a/../../b" goes 1, 0, -1 and is caught there,
            // although "b" would bring the depth back to 0.
            if (--depth < 0)
                return true;
        } else if (!segment.empty() && segment != L".") {
            ++depth;
        }
        // After the last segment this is size() + 1, which ends the loop.
        start = end + 1;
    }
    return false;
}

std::wstring joinBlockPath(const std::wstring& baseDir, const std::wstring& name) {
    if (baseDir.empty())
        return name;
    const wchar_t last = baseDir.back();
    const bool separated = (!name.empty() && name.front() == L'/') || last == L'/' || last == L'\\' || last == L':';
    return separated ? baseDir + name : baseDir + L"/" + name;
}

std::wstring suffixedBlockName(const std::wstring& name, std::uint64_t number) {
    const std::size_t slash = name.find_last_of(L'/');
    const std::size_t start = slash == std::wstring::npos ? 0 : slash + 1;
    const std::size_t dot = name.find_last_of(L'.');
    // A dot in a folder does not count: "a.b/c" and 2 give "a.b/c_2".
    const std::size_t at = dot != std::wstring::npos && dot > start ? dot : name.size();
    std::wstring result = name.substr(0, at);
    result += L'_';
    result += std::to_wstring(number);
    result.append(name, at);
    return result;
}

} // namespace core
