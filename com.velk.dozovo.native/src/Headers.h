#pragma once

#include <string>
#include <utility>
#include <vector>

namespace dozovo {

// The header map of "Name:value" texts, in order: split at the first ':', nothing trimmed; a text
// without ':' is a name with an empty value; repeated names stay.
inline std::vector<std::pair<std::string, std::string>> headerMap(const std::vector<std::string>& texts) {
    std::vector<std::pair<std::string, std::string>> map;
    map.reserve(texts.size());
    for (const std::string& text : texts) {
        const std::size_t colon = text.find(':');
        if (colon == std::string::npos) {
            map.emplace_back(text, std::string());
        } else {
            map.emplace_back(text.substr(0, colon), text.substr(colon + 1));
        }
    }
    return map;
}

} // namespace dozovo
