// inside, overlaps, touches, minimumDistance, contextCompare, contextCount and label: the current
// shape asked against the intra-occluder of its own tree and the inter-occluders of the occlusion
// sets, in the frame of its initial shape's origin.
#include "derivation/DerivationContext.h"
#include "interpreter/BuiltinFamilies.h"
#include "interpreter/BuiltinHandlers.h"
#include "interpreter/Processor.h"
#include "occlusion/Occluder.h"
#include "shape/Shape.h"

#include "util/Geometry.h"
#include "util/Mesh.h"
#include "util/TriangleMesh.h"
#include "util/Triangulator.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace srb {

namespace {

using TargetSelector = sel::Selector<"TargetSelector">;
using ComparisonSelector = sel::Selector<"ComparisonSelector">;

// Largest finite double, used as the start value of the minimum search; minimumDistance compares
// with it exactly to recognise that no distance was found.
constexpr double HUGE_D = 1.7976931348623157e308;
// The float nearest to 0.001, widened to double; askMeshes uses it when the context has no
// environment to supply touchesMaxDist.
constexpr double DEFAULT_TOLERANCE = 0.0010000000474974513;
// Values within this band around the own value count neither as above nor as below it.
constexpr double COMPARE_BAND = 0.001;
// Triangulates every face with its holes and adds each line edge as a degenerate triangle.
constexpr int QUERY_EDGE_MODE = 2;

// Shared empty list that selectOccluders points to when the inter side is off, so its callers can
// loop over the list without a null test.
const std::vector<const core::Occluder*> NO_OCCLUDERS;

// Maps a null label to an empty text. The result is a reference either to the static string or
// into the label's own string, so it must not outlive the label.
const std::wstring& textOf(const GC::RuleString& label) {
    static const std::wstring empty;
    return label ? *label : empty;
}

// Orientation of the initial shape, then pivot, pivot rotation (skipped when all angles are 0),
// scope and, with fit, the geometry's fit transformation.
util::Matrixf worldTransformation(const core::DerivationContext& context, const core::Shape& shape, bool fit) {
    util::Matrixf m = context.worldRotation;
    util::Matrixf::translate(m, shape.pivotPosition);
    util::Matrixf::rotateEuler(m, shape.pivotRotation);
    util::Matrixf scope;
    shape.getScopeTrafo(scope);
    util::Matrixf::multiplyInPlace(m, scope);
    // The fit is wanted where mesh vertices are transformed; computeMinimumDistance passes false
    // because it hands the bare scope to the occluders and reads no mesh.
    if (fit && shape.geometry)
        util::Matrixf::multiplyInPlace(m, shape.geometry->getFitTrafo());
    return m;
}

// Writes a flat x, y, z sequence in vertex order, so vertex i starts at index 3 * i and the mesh's
// face indices stay usable. The matrix is column-major with its translation in elements 12 to 14:
// vertex (1, 0, 0) becomes (e[0] + e[12], e[1] + e[13], e[2] + e[14]).
std::vector<float> transformedVertices(const util::Mesh& mesh, const util::Matrixf& matrix) {
    const auto& e = matrix.m;
    std::vector<float> out;
    out.reserve(mesh.vertices.size() * 3);
    for (const util::Vector3f& v : mesh.vertices) {
        out.push_back(v.x * e[0] + v.y * e[4] + v.z * e[8] + e[12]);
        out.push_back(v.x * e[1] + v.y * e[5] + v.z * e[9] + e[13]);
        out.push_back(v.x * e[2] + v.y * e[6] + v.z * e[10] + e[14]);
    }
    return out;
}

enum class MeshQuery { Inside, Overlaps, Touches };

// Side and quantity of a comparison: the world box axis (none for the area) and whether the
// values above the own value count (else those below).
struct Comparison {
    int axis; // -1: area
    bool above;
};
// Out-of-range codes are mapped rather than rejected: a negative one takes entry 3 (axis 0,
// below), one above 7 takes entry 7 (area, below). For example, code 4 selects axis 1, above, and
// code 12 selects area, below.
Comparison comparisonOf(std::int32_t c) {
    static constexpr Comparison TABLE[8] = {{2, false}, {2, true},  {0, true},  {0, false},
                                            {1, true},  {1, false}, {-1, true}, {-1, false}};
    return TABLE[c < 0 ? 3 : std::min(c, 7)];
}

// Asks the selected occluders about each mesh of the current shape in turn and stops at the first
// true answer, so one matching mesh is enough for any of the three queries. Without occluders,
// shape or geometry the answer is false.
bool askMeshes(Processor& p, MeshQuery query, std::int32_t selector, const GC::RuleString& labelString) {
    Processor::SelectedOccluders occluders;
    // Must precede the dereference of derivationContext below: selectOccluders returns false when
    // that pointer is null.
    if (!p.selectOccluders(selector, occluders))
        return false;
    const core::Shape* shape = p.topShape();
    if (shape == nullptr || !shape->geometry)
        return false;
    const core::DerivationContext& context = *p.derivationContext;
    const util::GeometryPtr geometry = shape->geometry; // held for the whole call
    const util::Matrixf world = worldTransformation(context, *shape, true);
    const core::OcclusionOrigin& origin = context.worldOrigin;
    const double tolerance = context.environment ? context.environment->touchesMaxDist : DEFAULT_TOLERANCE;
    const std::uint64_t key = context.occlusionHandle;
    const std::wstring& label = textOf(labelString);

    // Touches tries the overlap test first, so a mesh that overlaps an occluder also counts as
    // touching it, and the separate touch test runs just when there is no overlap.
    const auto ask = [&](const core::Occluder& o, util::TriangleMesh& mesh, bool closed) {
        switch (query) {
        case MeshQuery::Inside:
            return o.inside(mesh, origin, tolerance, key, label);
        case MeshQuery::Overlaps:
            return o.overlaps(mesh, closed, origin, tolerance, key, label);
        case MeshQuery::Touches:
            return o.overlaps(mesh, closed, origin, tolerance, key, label) ||
                   o.touches(mesh, origin, tolerance, key, label);
        }
        return false;
    };
    for (std::size_t i = 0; i < geometry->getMeshCount(); ++i) {
        const util::Mesh& mesh = geometry->getMesh(i);
        // The inside test takes no closed flag, so the surface check is skipped for it.
        const bool closed = query != MeshQuery::Inside && mesh.isClosedSurface();
        // Released on every path, exceptions of the occluders included.
        const std::shared_ptr<util::TriangleMesh> queryMesh =
            p.getCachedTriangulator().triangulateFace(mesh, transformedVertices(mesh, world), QUERY_EDGE_MODE);
        // A mesh without a triangulation contributes no answer; the remaining meshes are still
        // asked.
        if (!queryMesh)
            continue;
        if (occluders.intra != nullptr && ask(*occluders.intra, *queryMesh, closed))
            return true;
        for (const core::Occluder* o : *occluders.inter) {
            if (ask(*o, *queryMesh, closed))
                return true;
        }
    }
    return false;
}

} // namespace

// Selector 0 picks both sides, 1 the inter-occluders, 2 the intra-occluder, and any other value
// neither. A side disabled in the environment is left out; with no environment both are enabled.
// The result is true if there is at least one occluder to ask, which also guarantees a non-null
// derivationContext. The pointers in out are borrowed from the context.
bool Processor::selectOccluders(std::int32_t selector, SelectedOccluders& out) {
    // Set before the first return, so out holds defined values even when the function returns
    // false.
    out.intra = nullptr;
    out.inter = &NO_OCCLUDERS;
    if (derivationContext == nullptr)
        return false;
    const bool intra = selector == 0 || selector == 2;
    const bool inter = selector == 0 || selector == 1;
    const core::SRLSettings* env = derivationContext->environment.get();
    if (intra && !(env != nullptr && env->occlDisableIntra)) {
        // Recorded as soon as the enabled intra side is requested, even if the context holds no
        // intra-occluder and the pointer below becomes null.
        mOut.intraOcclusionQuery = true;
        out.intra = derivationContext->intraOccluder.get();
    }
    if (inter && !(env != nullptr && env->occlDisableInter))
        out.inter = &derivationContext->interOccluders;
    return out.intra != nullptr || !out.inter->empty();
}

// Unlike the distance, compare and count queries, the three mesh queries accept a null or empty
// label and pass it on as empty text without a warning.
bool Processor::inside(std::int32_t selector, const GC::RuleString& label) {
    return askMeshes(*this, MeshQuery::Inside, selector, label);
}

bool Processor::overlaps(std::int32_t selector, const GC::RuleString& label) {
    return askMeshes(*this, MeshQuery::Overlaps, selector, label);
}

bool Processor::touches(std::int32_t selector, const GC::RuleString& label) {
    return askMeshes(*this, MeshQuery::Touches, selector, label);
}

// Turns the raw result into what a rule sees: infinity without an error when nothing was found,
// infinity with an error for NaN or a negative value, else the distance itself.
double Processor::minimumDistance(std::int32_t selector, const GC::RuleString& label) {
    const std::wstring& text = textOf(label);
    if (text.empty()) {
        addSRLWarning(L"Processor::minimumDistance(): Empty label encountered, returning infinity.");
        return std::numeric_limits<double>::infinity();
    }
    const double d = computeMinimumDistance(selector, text);
    // Exact equality is enough, as the start value comes back unchanged when no occluder lowers
    // it. The test must stand before the range check, which HUGE_D would pass and so be returned
    // as a real distance.
    if (d == HUGE_D)
        return std::numeric_limits<double>::infinity();
    // A NaN (from a NaN scope) is as failed as a negative distance.
    if (!(d >= 0.0)) {
        addSRLError(L"Processor::minimumDistance(): Error in computation, returning infinity.");
        return std::numeric_limits<double>::infinity();
    }
    return d;
}

// Returns HUGE_D when there is nothing to measure, NaN when the computation failed, else the
// smallest distance reported by the selected occluders.
double Processor::computeMinimumDistance(std::int32_t selector, const std::wstring& label) {
    double d = HUGE_D;
    SelectedOccluders occluders;
    const core::Shape* shape = topShape();
    if (!selectOccluders(selector, occluders) || shape == nullptr)
        return d;
    const core::DerivationContext& context = *derivationContext;
    const util::Matrixf scope = worldTransformation(context, *shape, false);
    // A scope a rule made non-finite has no distance; the occluders' comparisons would drop it.
    if (!std::all_of(scope.m.begin(), scope.m.end(), [](float v) { return std::isfinite(v); }))
        return std::numeric_limits<double>::quiet_NaN();
    if (occluders.intra != nullptr)
        d = occluders.intra->minimumDistance(scope, context.worldOrigin, context.occlusionHandle, label);
    for (const core::Occluder* o : *occluders.inter) {
        const double e = o->minimumDistance(scope, context.worldOrigin, context.occlusionHandle, label);
        // Makes NaN sticky: a NaN replaces the current minimum and is then kept, because a plain e
        // < d would silently drop it. Results 5, 3, 4 give 3, while 5, NaN, 2 give NaN, which
        // minimumDistance reports as an error.
        if (!std::isnan(d) && (std::isnan(e) || e < d))
            d = e;
    }
    return d;
}

double Processor::contextCompare(std::int32_t selector, const GC::RuleString& label, std::int32_t comparison) {
    const std::wstring& text = textOf(label);
    if (text.empty()) {
        addSRLWarning(L"Processor::contextCompare(): Empty label encountered, returning 0.");
        return 0.0;
    }
    SelectedOccluders occluders;
    if (!selectOccluders(selector, occluders))
        return 0.0;
    return static_cast<double>(computeContextCompare(occluders, text, comparison));
}

// Gathers one list of values from the occluders, measures the same quantity on the current shape,
// and counts the values lying beyond it on the requested side.
std::uint64_t Processor::computeContextCompare(const SelectedOccluders& occluders, const std::wstring& label,
                                               std::int32_t comparison) {
    const core::Shape* shape = topShape();
    if (shape == nullptr || derivationContext == nullptr)
        return 0;
    const core::DerivationContext& context = *derivationContext;
    const Comparison c = comparisonOf(comparison);
    const auto key = context.occlusionHandle;
    std::vector<double> values;
    const auto collect = [&](const core::Occluder& o) {
        // The area has no axis, so its values are collected by label alone; the side is applied
        // later in the count. For an axis the occluder also needs the side and the world origin.
        if (c.axis < 0)
            o.collectByLabel(values, key, label);
        else
            o.collectForCompare(values, static_cast<unsigned>(c.axis), c.above, context.worldOrigin, key, label);
    };
    if (occluders.intra != nullptr)
        collect(*occluders.intra);
    if (occluders.inter != nullptr) {
        for (const core::Occluder* o : *occluders.inter)
            collect(*o);
    }
    // Leaves before the own value is measured, which for an axis means transforming every mesh.
    if (values.empty())
        return 0;
    double own = 0.0;
    if (c.axis < 0) {
        own = shape->getWorldArea();
    } else {
        // Starts as an inverted box, minima in 0 to 2 at the largest float and maxima in 3 to 5 at
        // the lowest, so the first mesh replaces both ends.
        constexpr float big = std::numeric_limits<float>::max();
        std::array<float, 6> box{big, big, big, -big, -big, -big};
        if (shape->geometry) {
            const util::Matrixf world = worldTransformation(context, *shape, true);
            for (std::size_t i = 0; i < shape->geometry->getMeshCount(); ++i) {
                const std::array<float, 6> mesh = shape->geometry->getMesh(i).getBoundingBox(world);
                for (std::size_t a = 0; a < 3; ++a) {
                    box[a] = std::min(box[a], mesh[a]);
                    box[a + 3] = std::max(box[a + 3], mesh[a + 3]);
                }
            }
        }
        // The own extreme on the compared side: axis 2 above reads the maximum box[5], axis 0
        // below reads the minimum box[0].
        own = double(c.above ? box[3 + c.axis] : box[c.axis]);
    }
    if (c.above) {
        // With an own value of 10 the bound is 10.001, so 10.0005 is not counted and 10.002 is.
        // NaN fails the comparison and is not counted.
        const double bound = own + COMPARE_BAND;
        return static_cast<std::uint64_t>(
            std::count_if(values.begin(), values.end(), [bound](double v) { return v > bound; }));
    }
    // The mirrored case: an own value of 10 gives 9.999, and values must lie strictly below it.
    const double bound = own - COMPARE_BAND;
    return static_cast<std::uint64_t>(
        std::count_if(values.begin(), values.end(), [bound](double v) { return v < bound; }));
}

// Adds up the per-occluder counts for the label; an empty label warns and gives 0, as does an
// empty selection.
double Processor::contextCount(std::int32_t selector, const GC::RuleString& label) {
    const std::wstring& text = textOf(label);
    if (text.empty()) {
        addSRLWarning(L"Processor::contextCount(): Empty label encountered, returning 0.");
        return 0.0;
    }
    SelectedOccluders occluders;
    if (!selectOccluders(selector, occluders))
        return 0.0;
    // The dereference relies on selectOccluders having returned true above.
    const auto key = derivationContext->occlusionHandle;
    std::uint64_t count = 0;
    if (occluders.intra != nullptr)
        count += occluders.intra->countByLabel(key, text);
    for (const core::Occluder* o : *occluders.inter)
        count += o->countByLabel(key, text);
    return static_cast<double>(count);
}

// A null or empty label is reported and stores no snapshot.
void Processor::label(const GC::RuleString& label) {
    const std::wstring& text = textOf(label);
    if (text.empty()) {
        addSRLWarning(L"Processor::label(): Empty label encountered, nothing done.");
        return;
    }
    storeSnapshot(text);
}

// Overloads share a name and are told apart by the signature string, which has to agree with the
// lambda's parameters and result: S stands with a RuleString, Z with a bool result, D with a
// double, V with none.
void registerContextQueryBuiltins() {
    registerBuiltin<builtinId("contextCompare", "(TargetSelector,S,ComparisonSelector)D")>(
        [](Processor& p, TargetSelector s, const GC::RuleString& label, ComparisonSelector c) {
            return p.contextCompare(s.value(), label, c.value());
        });
    registerBuiltin<builtinId("contextCount", "(TargetSelector,S)D")>(
        [](Processor& p, TargetSelector s, const GC::RuleString& label) { return p.contextCount(s.value(), label); });
    // The short forms fill in defaults: selector 0 asks both the intra- and the inter-occluders,
    // and the null label becomes empty text in askMeshes.
    registerBuiltin<builtinId("inside", "()Z")>([](Processor& p) { return p.inside(0, nullptr); });
    registerBuiltin<builtinId("inside", "(TargetSelector)Z")>(
        [](Processor& p, TargetSelector s) { return p.inside(s.value(), nullptr); });
    registerBuiltin<builtinId("inside", "(TargetSelector,S)Z")>(
        [](Processor& p, TargetSelector s, const GC::RuleString& label) { return p.inside(s.value(), label); });
    registerBuiltin<builtinId("label", "(S)V")>([](Processor& p, const GC::RuleString& label) { p.label(label); });
    registerBuiltin<builtinId("minimumDistance", "(TargetSelector,S)D")>(
        [](Processor& p, TargetSelector s, const GC::RuleString& label) {
            return p.minimumDistance(s.value(), label);
        });
    registerBuiltin<builtinId("overlaps", "()Z")>([](Processor& p) { return p.overlaps(0, nullptr); });
    registerBuiltin<builtinId("overlaps", "(TargetSelector)Z")>(
        [](Processor& p, TargetSelector s) { return p.overlaps(s.value(), nullptr); });
    registerBuiltin<builtinId("overlaps", "(TargetSelector,S)Z")>(
        [](Processor& p, TargetSelector s, const GC::RuleString& label) { return p.overlaps(s.value(), label); });
    registerBuiltin<builtinId("touches", "()Z")>([](Processor& p) { return p.touches(0, nullptr); });
    registerBuiltin<builtinId("touches", "(TargetSelector)Z")>(
        [](Processor& p, TargetSelector s) { return p.touches(s.value(), nullptr); });
    registerBuiltin<builtinId("touches", "(TargetSelector,S)Z")>(
        [](Processor& p, TargetSelector s, const GC::RuleString& label) { return p.touches(s.value(), label); });
}

} // namespace srb
