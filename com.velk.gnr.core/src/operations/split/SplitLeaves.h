#pragma once

// What the splits along a scope axis and along a texture direction share: the leaves of the split
// tree (local-edit resolution, the leaf-tracking record, the width limit), the leaf loop that
// turns them into cuts, the child copies and the hand-on of each child to its sequence.

#include "operations/OperationContext.h"
#include "operations/split/SplitNodeLE2.h"
#include "shape/Shape.h"
#include "shape/SplitNode.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace core::ops {

// The width limit without derivation settings.
inline constexpr std::int32_t DEFAULT_MAX_DERIVATION_WIDTH = 100000;

// The leaves of one split.
struct SplitLeaves {
    // The tree in local-edit form when local edits were resolved; it owns shapes the record names.
    std::shared_ptr<core::SSplitNodeLE2> edited;
    // The leaf-tracking record, only while the context keeps a tracker.
    std::unique_ptr<GC::LeafCapture> capture;
    std::vector<GC::SplitLeafInfo> leaves;
    // False when the entries exceed the width limit: the warning is given and nothing collected.
    bool withinWidth = true;
};

// Resolves the tree for `space` (resolveLocallyEditedRepeatSplit), counts its entries and, within
// the derivation-width limit, makes the record (with a tracker) and collects the leaves. Beyond
// the limit it warns "Split results in more shapes (%d) than maximum derivation width (%d),
// aborting operation!" with the full 64-bit count, before any entry or tracker node is built.
SplitLeaves collectSplitLeaves(OperationContext& context, GC::SSplitNode& root, double space);

// How the leaf loop turns leaf sizes into cuts.
struct SplitCutRule {
    double start = 0.0;        // the running sum starts here
    double end = 0.0;          // the end of the split space
    double minLeafSize = 0.0;  // a leaf at or below it is dropped with a warning
    double endTolerance = 0.0; // a last leaf ending within it of `end` is cut at pastEnd
    float pastEnd = 0.0f;
    bool floatSizes = false;   // sizes are rounded to float first
    const wchar_t* name = L""; // the warning's prefix ("SplitXYZ")
    // Turns the running sum (as float) into the cut; the sum itself without it.
    std::function<float(float)> toCut;
};

// The kept entries (indices into the leaf list) and their cuts, ascending.
struct SplitCuts {
    std::vector<std::size_t> kept;
    std::vector<float> cuts;
};

// The leaf loop: drops each entry at or below the minimum size with the warning "<name>: leaf %d
// has size %f, too small, ignored" and cuts after each kept one.
SplitCuts cutLeaves(OperationContext& context, const std::vector<GC::SplitLeafInfo>& leaves, const SplitCutRule& rule);

// The child of entry `entry`: with a record a plain copy of the record's shape for it, seeded
// from the current shape's generator (one step, then + 188179 mod 714025); without one a seeded
// copy of the current shape. Either way the current shape's generator advances once.
std::unique_ptr<core::Shape> copySplitChild(core::Shape& current, const GC::LeafCapture* capture, std::size_t entry);
// The generator step of a child that is not made (a slice without geometry).
void skipSplitChild(core::Shape& current);
// Runs the child's operation sequence: with a record the tracker's current node becomes the
// record's node of the entry first. The child is destroyed afterwards.
void handOnSplitChild(OperationContext& context, const GC::LeafCapture* capture, std::size_t entry, std::int32_t opSeq,
                      std::unique_ptr<core::Shape> child);

// Puts the tracker's current node back when the split ends, also on an exception.
class TrackerNodeRestore {
public:
    explicit TrackerNodeRestore(core::SRTracker* tracker);
    ~TrackerNodeRestore();
    TrackerNodeRestore(const TrackerNodeRestore&) = delete;
    TrackerNodeRestore& operator=(const TrackerNodeRestore&) = delete;

private:
    core::SRTracker* mTracker;
    core::SRTracker::Node* mNode;
};

} // namespace core::ops
