/*
 * Cuts the faces of the current shape into strips of given area along one scope axis and hands
 * each strip on as a child. executeSplitArea drives it: the faces become 2D records, their summed
 * ring area goes to collectAreaSplitLeaves, the kept leaves become cuts, and the cut pieces return
 * as meshes. Piece i belongs to kept leaf i, whose entry leads back to the collected leaf and its
 * operations. Input that cannot be converted, validated or cut ends in a warning without children.
 */
#include "operations/areasplit/SplitArea.h"

#include "derivation/SRLEnvironment.h"
#include "operations/OperationSupport.h"
#include "operations/areasplit/SplitSpace.h"

#include "util/Geometry.h"
#include "util/base/RuntimeErrorST.h"
#include "util/poly2d/AreaSplit.h"
#include "util/poly2d/AreaSplitValidation.h"

#include <boost/format.hpp>

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <locale>
#include <string>
#include <utility>

namespace core::ops {

namespace {

namespace p2 = util::poly2d;

const std::wstring NAME = L"splitArea ";
// The float 1e-6 widened: leaves at or below it are dropped.
constexpr double MIN_LEAF_SIZE = static_cast<double>(1e-6f);
constexpr int VALIDATION_ATTEMPTS = 6;
// Quadrupled after each failed attempt. The first attempt has no inset, so the five retries use
// 4e-8, 1.6e-7, 6.4e-7, 2.56e-6 and 1.024e-5.
constexpr float FIRST_INSET = 4e-8f;
constexpr float FIT_DIVISOR_LIMIT = 1e-25f;

// Records of one conversion, freed on every path.
struct OwnedRecords {
    p2::MultiPolygonList list;
    OwnedRecords() = default;
    // A copy would delete the same records twice.
    OwnedRecords(const OwnedRecords&) = delete;
    OwnedRecords& operator=(const OwnedRecords&) = delete;
    ~OwnedRecords() { clear(); }
    // Also called between attempts, because the conversion appends to the list and would otherwise
    // leave the records of the failed attempt in it.
    void clear() {
        for (p2::MultiPolygon* record : list)
            delete record;
        list.clear();
    }
};

// The pieces of one split, freed on every path.
struct OwnedPieces {
    std::vector<p2::MultiPolygonList*> lists;
    OwnedPieces() = default;
    OwnedPieces(const OwnedPieces&) = delete;
    OwnedPieces& operator=(const OwnedPieces&) = delete;
    ~OwnedPieces() {
        for (p2::MultiPolygonList* list : lists)
            p2::deleteMultiPolygonList(list);
    }
};

float& at(util::Vector3f& v, int axis) {
    return axis == 0 ? v.x : (axis == 1 ? v.y : v.z);
}

// The text needs the placeholders %1% to %3%, since boost::format throws when the number of
// arguments differs. The classic locale keeps grouping marks out of the numbers.
std::wstring format(const wchar_t* text, std::size_t a, double b, bool integral) {
    boost::wformat f(text, std::locale::classic());
    f % NAME % a;
    if (integral)
        f % static_cast<std::int64_t>(b);
    else
        f % b;
    return f.str();
}

} // namespace

bool rejectEdgesAndVertices(OperationContext& context, const core::Shape& shape) {
    if (!shape.geometry)
        return true;
    for (std::size_t i = 0; i < shape.geometry->getMeshCount(); ++i) {
        const util::Mesh& mesh = shape.geometry->getMesh(i);
        if (!mesh.edges.empty()) {
            context.addSRLWarning(NAME + L" operation is not supported on edges, aborting execution of operation.");
            return false;
        }
        if (!mesh.points.empty()) {
            context.addSRLWarning(NAME + L" operation is not supported on vertices, aborting execution of operation.");
            return false;
        }
    }
    return true;
}

bool collectAreaSplitLeaves(OperationContext& context, double totalArea, double minimumSize, GC::SSplitNode& root,
                            AreaSplitLeaves& out) {
    SplitLeaves& collected = out.collected;
    collected.edited = core::resolveLocallyEditedRepeatSplit(context, root, totalArea);
    GC::SSplitNode& tree = collected.edited ? *collected.edited : root;

    // Counted before any entry or tracker node is built.
    const std::uint64_t entries = tree.countLeafEntries();
    const core::SRLSettings* settings = context.settings();
    const std::int32_t limit = settings != nullptr ? settings->maxDerivationWidth : DEFAULT_MAX_DERIVATION_WIDTH;
    // The sign is tested first: cast to unsigned, a limit of -1 would become a huge number and let
    // the tree through.
    if (limit < 0 || entries > static_cast<std::uint64_t>(limit)) {
        context.addSRLWarning(format(L"%1% results in more shapes (%2%) than maximum derivation width (%3%), "
                                     L"aborting execution of operation.",
                                     static_cast<std::size_t>(entries), limit, true));
        collected.withinWidth = false;
        return false;
    }
    core::SRTracker* tracker = context.tracker();
    if (tracker != nullptr) {
        collected.capture = std::make_unique<GC::LeafCapture>();
        collected.capture->processor = &context;
        collected.capture->tracker = tracker;
        collected.capture->shape = context.topShape();
        collected.capture->shapes.reserve(static_cast<std::size_t>(entries));
        collected.capture->trackerNodes.reserve(static_cast<std::size_t>(entries));
    }
    collected.leaves.reserve(static_cast<std::size_t>(entries));
    tree.collectLeaves(collected.leaves, collected.capture.get());

    out.kept.clear();
    out.kept.reserve(collected.leaves.size());
    double sum = 0.0;
    for (std::size_t k = 0; k < collected.leaves.size(); ++k) {
        const double size = collected.leaves[k].size;
        // Written as a negated comparison so that a NaN size is dropped too.
        if (!(size > minimumSize)) {
            context.addSRLWarning(format(L"%1%: leaf %2% has size %3%, too small, ignored.", k, size, false));
            continue;
        }
        sum += size;
        // Only the last collected leaf can be open-ended. With a total of 10, leaves 4 and 6 end
        // at 4 and -1, so rounding in the sum cannot leave a thin rest uncovered; leaves 4 and 3
        // end at 4 and 7, and the remaining 3 goes to no leaf.
        const bool reachesEnd = k + 1 == collected.leaves.size() && !(totalArea - sum > minimumSize);
        out.kept.push_back({reachesEnd ? -1.0 : sum, k});
    }
    return true;
}

void executeSplitArea(OperationContext& context, int axis, bool adjust, GC::SSplitNode& root) {
    if (axis < 0 || axis > 2)
        throw util::RuntimeErrorST("splitArea: scope axis " + std::to_string(axis) + " out of range");
    core::Shape& current = currentShape(context, "splitArea");
    const TrackerNodeRestore restore(context.tracker());
    const util::GeometryPtr geometry = current.geometry;
    if (!hasPrimitives(geometry.get()))
        return;
    if (!rejectEdgesAndVertices(context, current))
        return;

    // Conversion and validation; a geometry of several faces is retried with its faces inset apart.
    const bool severalFaces = geometry->getFaceCount() > 1;
    OwnedRecords records;
    util::Vector2<double> direction;
    util::Matrixf toScope;
    std::wstring message;
    float inset = 0.0f;
    bool valid = false;
    for (int attempt = 0; attempt < VALIDATION_ATTEMPTS && !valid; ++attempt) {
        records.clear();
        if (!splitAreaToPolygons(current, axis, records.list, direction, toScope, message, inset)) {
            context.addSRLWarning(NAME + message);
            return;
        }
        valid = p2::validateAreaSplitInput(records.list, &message);
        // A single face is not inset by the conversion, so trying again would give the same
        // records.
        if (!valid && !severalFaces)
            break;
        inset = inset == 0.0f ? FIRST_INSET : inset * 4.0f;
    }
    if (!valid) {
        context.addSRLWarning(NAME + message);
        return;
    }

    // Hole rings go into the same sum, so they reduce the total through the sign getRingArea gives
    // them.
    double total = 0.0;
    for (const p2::MultiPolygon* record : records.list) {
        for (std::uint32_t r = 0; r < record->rings.size(); ++r)
            total += record->getRingArea(r);
    }

    AreaSplitLeaves leaves;
    if (!collectAreaSplitLeaves(context, total, MIN_LEAF_SIZE, root, leaves))
        return;
    std::vector<p2::AreaCut> cuts;
    cuts.reserve(leaves.kept.size());
    double previous = 0.0;
    for (const AreaSplitLeaf& leaf : leaves.kept) {
        // Cuts hold the area of their own strip, not the running sum: ends 4 and -1 give 4 and the
        // largest double less 4, which takes all that is left. An open end can only come last, so
        // no later cut subtracts it.
        const double end = leaf.end >= 0.0 ? leaf.end : std::numeric_limits<double>::max();
        cuts.push_back({end - previous, false});
        previous = end;
    }

    // Under a negative scope size the pieces run from the scope origin towards it.
    const float parentSize = at(current.scopeSize, axis);
    const bool mirrored = parentSize < 0.0f;
    const util::Vector2<double> sweep = mirrored ? util::Vector2<double>{-direction.x, -direction.y} : direction;
    OwnedPieces pieces;
    if (!p2::AreaSplit(records.list, sweep, cuts, pieces.lists, &message)) {
        context.addSRLWarning(NAME + L" computation failed, aborting execution of operation: " + message);
        return;
    }
    records.clear();

    // Without adjust, under a negative size, the child's meshes are kept mirrored along the axis
    // so that its scope (of negative size) places them back.
    util::Matrixf toChild = toScope;
    if (mirrored && !adjust) {
        util::Matrixf mirror = util::Matrixf::identity();
        // Elements 0, 5 and 10 are the diagonal, so this negates the coordinate of the chosen
        // axis; the mirror is applied after the turn back into the scope frame.
        mirror.m[5 * axis] = -1.0f;
        util::Matrixf::multiply(toChild, mirror, toScope);
    }
    // The smaller count keeps both indices in range if the numbers of pieces and leaves differ.
    const std::size_t n = std::min(pieces.lists.size(), leaves.kept.size());
    const GC::LeafCapture* capture = leaves.collected.capture.get();
    // End of the previous child's slab along the axis. A skipped piece does not move it, so the
    // next child's scope starts there.
    float slabStart = 0.0f;
    std::vector<std::unique_ptr<util::Mesh>> meshes;
    for (std::size_t i = 0; i < n; ++i) {
        const p2::MultiPolygonList* piece = pieces.lists[i];
        if (piece == nullptr || piece->empty())
            continue;
        polygonsToMeshes(meshes, *geometry, *piece);
        if (meshes.empty())
            continue;
        for (auto& mesh : meshes)
            mesh->transform(toChild);

        // Dropped leaves make the two indices differ: with leaves 4, 0 and 6 the second piece uses
        // entry 2.
        const std::size_t entry = leaves.kept[i].entry;
        auto child = copySplitChild(current, capture, entry);
        child->setGeometry(util::GeometryPtr(new util::Geometry("from splitArea", std::move(meshes))));
        meshes.clear();
        if (adjust) {
            child->fitScopeToGeometry();
        } else {
            const std::array<float, 6> box = child->geometry->getBoundingBox();
            // The piece at n - 1 runs to the full parent size: size 10 with a first piece reaching
            // 4 gives slabs 0 to 4 and 4 to 10. Under size -10 the child sizes are -4 and -6, the
            // offsets 0 and -4.
            const float end = i + 1 == n ? std::fabs(parentSize) : box[3 + axis];
            at(child->scopeSize, axis) = mirrored ? -(end - slabStart) : end - slabStart;
            util::Vector3f offset{0, 0, 0};
            at(offset, axis) = mirrored ? -slabStart : slabStart;
            child->translateScope(offset);
            util::Vector3f low{box[0], box[1], box[2]};
            at(low, axis) -= slabStart;
            const util::Vector3f extent{box[3] - box[0], box[4] - box[1], box[5] - box[2]};
            std::array<float, 3> fitSize{1, 1, 1};
            std::array<float, 3> fitOffset{0, 0, 0};
            for (int d = 0; d < 3; ++d) {
                const float size = at(child->scopeSize, d);
                // The mirror has already turned the meshes to the positive side of the axis, so
                // the size counts without its sign there. Slab 4 to 10 with geometry from 4.5 to
                // 10 gives offset 0.5 / 6 and size 5.5 / 6.
                const float s = d == axis ? std::fabs(size) : size;
                if (std::fabs(s) > FIT_DIVISOR_LIMIT) {
                    const util::Vector3f& l = low;
                    fitOffset[d] = (d == 0 ? l.x : (d == 1 ? l.y : l.z)) / s;
                    fitSize[d] = (d == 0 ? extent.x : (d == 1 ? extent.y : extent.z)) / s;
                }
            }
            util::Geometry::setFitBox(child->geometry, fitSize, fitOffset);
            slabStart = end;
        }
        child->splitIndex = static_cast<std::int32_t>(i);
        child->splitTotal = static_cast<std::int32_t>(n);
        handOnSplitChild(context, capture, entry, leaves.collected.leaves[entry].opSeq, std::move(child));
    }
}

} // namespace core::ops
