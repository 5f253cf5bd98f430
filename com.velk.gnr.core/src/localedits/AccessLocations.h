#pragma once

#include "localedits/SRTracker.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace core {

// Where one derivation step read and set attributes: per tracker node the names set and read
// there (each sorted, without repeats) with the node's path, and per successor shape the path of
// the node that created it.
struct SRData {
    using Name = std::shared_ptr<const std::wstring>;
    struct NodeAccesses {
        std::vector<Name> setNames;
        std::vector<Name> readNames;
        std::vector<std::int32_t> path;
    };
    std::vector<NodeAccesses> nodes;
    std::vector<std::vector<std::int32_t>> successorPaths; // by successor index
};

// The read and the set names of an access list, each sorted by name and without repeats; a name
// accessed several times keeps the shared string of its last access.
void splitAccesses(const std::vector<SRTracker::AccessRecord>& accesses, std::vector<SRData::Name>& reads,
                   std::vector<SRData::Name>& sets);

// Appends an entry for the node and every descendant (depth first, children in order) to
// `data`; the root's path is `initialPath`, a child's its parent's path and its index among the
// parent's children. Successor indices recorded at a node get that node's path.
void collectAccessLocations(const SRTracker::Node* root, SRData& data, const std::vector<std::int32_t>& initialPath);

} // namespace core
