/*
 * Turns the objects under test into standard strings and containers that a test can compare
 * directly. makeMap builds an input map through a callback, keySet and xmlOf read an object back,
 * and attributeLines cuts the XML text into pieces whose order no longer matters.
 */
#pragma once

#include "gnrtest/LogRecorder.h"

#include "gnr/AttributeMapBuilder.h"
#include "gnr/Log.h"
#include "gnr/LogHandler.h"
#include "gnr/Object.h"
#include "gnrx/GNRUtils.h"

#include <cstddef>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace exttest {

// A map filled by `fill`; the caller owns it.
inline const gnr::AttributeMap* makeMap(const std::function<void(gnr::AttributeMapBuilder&)>& fill) {
    // The finished map outlives its builder, so the builder can be destroyed before the map is
    // returned.
    gnr::AttributeMapBuilder* builder = gnr::AttributeMapBuilder::create();
    fill(*builder);
    const gnr::AttributeMap* map = builder->createAttributeMapAndReset();
    builder->destroy();
    return map;
}

inline std::vector<std::wstring> keysOf(const wchar_t* const* keys, std::size_t count) {
    // A null array gives an empty list whatever the count says.
    return keys == nullptr ? std::vector<std::wstring>() : std::vector<std::wstring>(keys, keys + count);
}

inline std::set<std::wstring> keySet(const gnr::Attributable& map) {
    std::size_t count = 0;
    const wchar_t* const* keys = map.getKeys(&count);
    const auto list = keysOf(keys, count);
    return std::set<std::wstring>(list.begin(), list.end());
}

inline std::string xmlOf(const gnr::Object& object) {
    return gnrx::GNRUtils::objectToXML(&object);
}

// The "\n\t<attribute .../>" lines of the first "<attributable>" block from `from` on, as a set.
inline std::multiset<std::string> attributeLines(const std::string& xml, std::size_t from = 0) {
    const std::size_t begin = xml.find("<attributable>", from) + std::string("<attributable>").size();
    const std::size_t end = xml.find("\n</attributable>", begin);
    std::multiset<std::string> lines;
    std::size_t pos = begin;
    while (pos < end) {
        // Searching from pos + 1 steps past the tag that starts the current piece. The cap at end
        // closes the last piece and stops the loop.
        const std::size_t next = std::min(xml.find("\n\t<attribute", pos + 1), end);
        lines.insert(xml.substr(pos, next - pos));
        pos = next;
    }
    return lines;
}

// Keeps every record while registered, at every level.
using RecordingHandler = gnrtest::ScopedLogRecorder;

} // namespace exttest
