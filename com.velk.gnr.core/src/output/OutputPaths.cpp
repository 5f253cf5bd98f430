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
            if (--depth < 0)
                return true;
        } else if (!segment.empty() && segment != L".") {
            ++depth;
        }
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

} // namespace core
