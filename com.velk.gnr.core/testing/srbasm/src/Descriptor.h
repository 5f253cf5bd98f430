#pragma once

#include <string>
#include <vector>

namespace srbasm {

// The argument pieces and the result of a method descriptor; false when it is malformed.
inline bool splitDescriptor(const std::string& d, std::vector<std::string>& args, std::string& result) {
    if (d.empty() || d[0] != '(')
        return false;
    std::size_t i = 1;
    while (i < d.size() && d[i] != ')') {
        const std::size_t start = i;
        while (i < d.size() && d[i] == '[')
            ++i;
        if (i >= d.size())
            return false;
        if (d[i] == 'L') {
            const std::size_t semi = d.find(';', i);
            if (semi == std::string::npos)
                return false;
            i = semi + 1;
        } else {
            ++i;
        }
        args.push_back(d.substr(start, i - start));
    }
    if (i >= d.size())
        return false;
    result = d.substr(i + 1);
    return !result.empty();
}

} // namespace srbasm
