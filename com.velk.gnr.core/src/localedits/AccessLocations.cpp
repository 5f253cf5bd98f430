/*
 * Flattens a split/repeat tracker tree into plain lists that hold no pointers to its nodes:
 * collectAccessLocations walks the tree and has splitAccesses sort out the names of each node it
 * visits. Names stay shared with the tracker's records, while positions become index paths.
 * Successor paths are filled from the indices stored at the nodes, so those must have been
 * assigned before the walk.
 */
#include "localedits/AccessLocations.h"

#include <map>

namespace core {

void splitAccesses(const std::vector<SRTracker::AccessRecord>& accesses, std::vector<SRData::Name>& reads,
                   std::vector<SRData::Name>& sets) {
    std::map<std::wstring, SRData::Name> readNames, setNames;
    for (const SRTracker::AccessRecord& access : accesses) {
        if (!access.name)
            continue;
        (access.isWrite ? setNames : readNames)[*access.name] = access.name;
    }
    reads.clear();
    sets.clear();
    reads.reserve(readNames.size());
    sets.reserve(setNames.size());
    for (auto& [text, name] : readNames)
        reads.push_back(std::move(name));
    for (auto& [text, name] : setNames)
        sets.push_back(std::move(name));
}

void collectAccessLocations(const SRTracker::Node* root, SRData& data, const std::vector<std::int32_t>& initialPath) {
    if (root == nullptr)
        return;
    struct Pending {
        const SRTracker::Node* node;
        std::int32_t childIndex; // among the parent's children; unused for the root
        std::size_t parentPathLength;
    };
    std::vector<std::int32_t> path;
    std::vector<Pending> stack{{root, 0, 0}};
    while (!stack.empty()) {
        const Pending entry = stack.back();
        stack.pop_back();
        if (entry.node == root) {
            path = initialPath;
        } else {
            // One path vector serves the whole walk. After a node at {0,2,1}, an entry with parent
            // length 1 and child index 3 cuts it to {0} and makes {0,3}.
            path.resize(entry.parentPathLength);
            path.push_back(entry.childIndex);
        }
        SRData::NodeAccesses accesses;
        splitAccesses(entry.node->records, accesses.readNames, accesses.setNames);
        accesses.path = path;
        data.nodes.push_back(std::move(accesses));
        for (const std::uint64_t successor : entry.node->successorIndices) {
            if (data.successorPaths.size() <= successor)
                data.successorPaths.resize(successor + 1);
            data.successorPaths[successor] = path;
        }
        const auto& children = entry.node->children;
        // The stack returns the last entry first, so pushing from the back visits child 0 first.
        // Null children are skipped but still use up their index.
        for (std::size_t i = children.size(); i-- > 0;) {
            if (children[i] != nullptr)
                stack.push_back(Pending{children[i], static_cast<std::int32_t>(i), path.size()});
        }
    }
}

} // namespace core
