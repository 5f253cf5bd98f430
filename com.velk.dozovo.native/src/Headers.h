#pragma once

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace dozovo {

// The header map of "Name:value" texts, in order: split at the first ':', nothing trimmed; a text
// without ':' is a name with an empty value; repeated names stay. A text whose name is empty (a
// null element, "", ":v") names no header a request can carry: it is left out with a warning on
// standard error.
inline std::vector<std::pair<std::string, std::string>> headerMap(const std::vector<std::string>& texts) {
    std::vector<std::pair<std::string, std::string>> map;
    map.reserve(texts.size());
    for (const std::string& text : texts) {
        const std::size_t colon = text.find(':');
        if (colon == 0 || text.empty()) {
            std::fprintf(stderr, "dozovo/n: a header without a name is left out ('%s')\n", text.c_str());
        } else if (colon == std::string::npos) {
            map.emplace_back(text, std::string());
        } else {
            map.emplace_back(text.substr(0, colon), text.substr(colon + 1));
        }
    }
    return map;
}

} // namespace dozovo
