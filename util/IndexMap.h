#pragma once

#include <cstdint>
#include <map>

namespace util {

// An ordered key-to-index map of the mesh algorithms, answering -1 for an absent key.
class IndexMap {
public:
    std::int32_t lookup(std::uint32_t key) const {
        const auto found = map.find(key);
        return found == map.end() ? -1 : found->second;
    }

    std::map<std::uint32_t, std::int32_t> map;
};

} // namespace util
