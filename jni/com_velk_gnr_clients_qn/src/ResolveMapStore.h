#pragma once

// The resolve-map store's operations. The application describes its workspace and project maps
// in flat arrays (a string table, four string indices per entry: key prefix, key, URI prefix, URI,
// and one descriptor per map: bits 0-23 its entry count, bit 30 stand-alone, bit 31 flush). Entry
// 0 of the store is the workspace map, entry m + 1 the map of descriptor m; each is built on the
// first lookup that needs it and kept until a flush.
//
// Every count and index comes from outside and is checked before use; a violation throws
// std::out_of_range naming the array.

#include "src/Bridge.h"

#include "qnjni/AttributeArrays.h"

#include <cstdint>
#include <string>
#include <vector>

namespace qnbridge {

using SharedResolveMap = qnjni::SharedGNRObject<const gnr::ResolveMap>;

struct ResolveMapArguments {
    qnjni::Span<std::uint16_t> chars;
    qnjni::Span<std::int32_t> offsets;
    qnjni::Span<std::int32_t> entries;
    qnjni::Span<std::int32_t> descriptors;
    // Names of the arrays in messages.
    const char* entriesName = "resolve-map entries";
    const char* descriptorsName = "resolve-map descriptors";
};

// Empties the store when a descriptor is negative; maps already handed out stay usable.
void flushResolveMaps(ResolveMapStore& store, const ResolveMapArguments& arguments);

// The map of index m (-1: the workspace map), then, for m >= 0 and when it exists, the workspace
// map. Builds what is missing.
std::vector<SharedResolveMap> lookupResolveMaps(ResolveMapStore& store, const ResolveMapArguments& arguments,
                                                std::int32_t m);

} // namespace qnbridge
