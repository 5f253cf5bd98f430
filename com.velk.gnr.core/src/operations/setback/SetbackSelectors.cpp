/*
 * Picks the edges of a setback face that a selector names and enters them into one group's list.
 * assignSelectorEdges collects the edges the face's groups hold into a taken set, frees those of
 * the group being refilled, then passes set and list to selectSetbackEdges and on to
 * fillSelectionGaps. The selection walks the ring once and judges each free edge by its number,
 * its UV coordinates or its outward normal in the scope, object or world frame. The gap step
 * relies on the ring order this walk leaves.
 */
#include "operations/setback/SetbackSelectors.h"

#include "operations/OperationSupport.h"
#include "operations/component/StreetSelectors.h"
#include "operations/setback/SetbackFace.h"

#include "util/FaceView.h"
#include "util/Matrix.h"
#include "util/Vector3.h"

#include <cmath>
#include <limits>
#include <optional>

namespace core::ops {

namespace {

// Resolved at compile time, so the results can serve as case labels in the switch below.
consteval std::int32_t sel(std::string_view name) {
    return srb::sel::value("Setback", name);
}

const wchar_t* const NO_UVS = L"UV selector used but no uvs available. Ignoring selector.";
constexpr float UV_BOUND_TOLERANCE = 0.001f;

// The float cosine of 11.25 degrees: normals closer to the y axis are no side.
float sideLimit() {
    static const float limit = std::cos(static_cast<float>(3.14159265358979323846 / 16.0));
    return limit;
}

enum class Axis { X = 0, Y = 1, Z = 2 };

// v dominant along +axis (sign > 0) or -axis (sign < 0): that component has the sign and no other
// component is larger in magnitude.
bool dominant(const util::Vector3f& v, Axis axis, int sign) {
    // A zero component fails the strict sign test, so a zero vector matches no direction. Ties
    // pass: a normal of about (0.707, 0, 0.707) is dominant along both +X and +Z, and the selector
    // that runs first gets the edge.
    const float c[3] = {v.x, v.y, v.z};
    const auto a = static_cast<int>(axis);
    if (sign > 0 ? !(c[a] > 0.0f) : !(c[a] < 0.0f))
        return false;
    for (int b = 0; b < 3; ++b)
        if (b != a && std::abs(c[a]) < std::abs(c[b]))
            return false;
    return true;
}

// The same rule for a UV normal, with axis 0 for u and 1 for v; a 45 degree edge satisfies two
// directions here as well.
bool dominant2(float u, float v, int axis, int sign) {
    const float c[2] = {u, v};
    if (sign > 0 ? !(c[axis] > 0.0f) : !(c[axis] < 0.0f))
        return false;
    return std::abs(c[axis]) >= std::abs(c[1 - axis]);
}

void rotateBy(const util::Matrixf& m, const util::Vector3f& in, util::Vector3f& out) {
    util::Matrixf::transformVector(m, in, out);
}

// The frames of one call: computed at the first edge that needs them.
struct Frames {
    const core::Shape& shape;
    const util::Matrixf& objectRotation;
    std::optional<util::Matrixf> object;
    std::optional<util::Matrixf> worldNormal;

    // R(pivot rotation) R(scope rotation): the rotation part of the object matrix.
    const util::Matrixf& objectMatrix() {
        // Kept for the rest of the call and never recomputed, so a Frames object must not be
        // reused after the shape changes.
        if (!object) {
            util::Matrixf m = util::Matrixf::identity();
            util::Matrixf::translate(m, shape.pivotPosition);
            util::Matrixf::rotateEuler(m, shape.pivotRotation);
            util::Matrixf::translate(m, shape.scopeTranslation);
            util::Matrixf::rotateEuler(m, shape.scopeRotation);
            object = m;
        }
        return *object;
    }
    // The cofactor matrix of world x object: a mirroring world matrix turns the normals round.
    const util::Matrixf& worldMatrix() {
        if (!worldNormal) {
            util::Matrixf w;
            util::Matrixf::multiply(w, objectRotation, objectMatrix());
            util::Matrixf c;
            // For a world matrix mirroring x, diag(-1, 1, 1), and an identity object matrix, the
            // cofactors are diag(1, -1, -1): a normal (0, 0, 1) becomes (0, 0, -1). The result
            // need not have unit length, which is enough for dominant because it compares only
            // signs and relative sizes.
            util::Matrixf::cofactors(w, c);
            worldNormal = c;
        }
        return *worldNormal;
    }
};

bool isUVSelector(std::int32_t s) {
    return s >= sel("uv$left") && s <= sel("uv$vMax");
}

} // namespace

void selectSetbackEdges(OperationContext& context, const util::Mesh& mesh, std::size_t face, std::size_t uvSet,
                        std::int32_t selector, double indexValue, std::set<std::uint32_t>& taken,
                        std::vector<std::uint32_t>& out) {
    const util::Mesh::Polygon& polygon = mesh.faces.at(face);
    const auto n = static_cast<std::uint32_t>(polygon.indices.size());
    // An empty ring has to leave here, because the index arithmetic below takes remainders by n.
    if (n == 0)
        return;
    const core::Shape& shape = currentShape(context, "setback");
    Frames frames{shape, context.objectRotation(), std::nullopt, std::nullopt};

    // idx: rounded (ties to even, out of range selects nothing), negative counted from the end.
    std::int64_t index = -1;
    if (selector == sel("idx")) {
        const std::int32_t r = countFromFloat(indexValue);
        if (r == std::numeric_limits<std::int32_t>::min())
            return;
        // With n = 4, -1 becomes 3, while -5 becomes -1 and selects nothing. Past the upper end
        // the index wraps instead: 5 selects edge 1.
        const std::int64_t shifted = r < 0 ? static_cast<std::int64_t>(r) + n : r;
        if (shifted < 0)
            return;
        index = shifted % n;
    }
    // UV_SET_COUNT itself stands for "no such set", so an out-of-range request ends as hasUVs ==
    // false rather than as an array access.
    const std::size_t set = uvSet < util::UV_SET_COUNT ? uvSet : util::UV_SET_COUNT;
    const std::span<const std::uint32_t> uvIndices =
        set < util::UV_SET_COUNT ? util::FaceView(polygon).uvIndices(set) : std::span<const std::uint32_t>();
    // The UV branch reads uvIndices at i and (i + 1) % n, so it needs one index per ring vertex.
    const bool hasUVs = set < util::UV_SET_COUNT && uvIndices.size() == n;
    std::optional<std::array<float, 4>> uvBounds; // uMin, uMax, vMin, vMax
    const InitialShapeSelectors* street = nullptr;
    bool streetLooked = false;

    for (std::uint32_t i = 0; i < n; ++i) {
        // An edge already held by a group is skipped whatever the selector says; this keeps the
        // groups disjoint.
        if (taken.count(i) != 0)
            continue;
        bool pick = false;
        if (selector == sel("idx")) {
            pick = static_cast<std::int64_t>(i) == index;
        } else if (selector == sel("all")) {
            pick = true;
        } else if (isUVSelector(selector)) {
            if (!hasUVs) {
                context.addSRLWarning(NO_UVS);
                continue;
            }
            const auto& uv = mesh.uvSets[set];
            const util::Vector2f& a = uv.at(uvIndices[i]);
            const util::Vector2f& b = uv.at(uvIndices[(i + 1) % n]);
            // Relies on the numeric order of the selector ids: the four directions come first in
            // the UV range and the four bound selectors after uv$top.
            if (selector <= sel("uv$top")) {
                // The UV edge turned by a quarter to the right, which points outward on a ring
                // that runs counterclockwise in UV space. The edge from (0, 0) to (1, 0) gives (0,
                // -1) and so counts as bottom.
                float wu = b.y - a.y, wv = -(b.x - a.x);
                const float l = std::sqrt(wu * wu + wv * wv);
                if (l > 1e-25f) {
                    wu /= l;
                    wv /= l;
                } else {
                    // An edge without UV length has no normal of its own; the substitute (0, 1)
                    // makes uv$top pick it.
                    wu = 0.0f;
                    wv = 1.0f;
                }
                if (selector == sel("uv$left"))
                    pick = dominant2(wu, wv, 0, -1);
                else if (selector == sel("uv$right"))
                    pick = dominant2(wu, wv, 0, +1);
                else if (selector == sel("uv$bottom"))
                    pick = dominant2(wu, wv, 1, -1);
                else
                    pick = dominant2(wu, wv, 1, +1);
            } else {
                // The bounds are asked of the mesh for this UV set, not of the single face, and do
                // not change between edges, so one query serves the whole walk.
                if (!uvBounds) {
                    std::array<float, 4> bounds{};
                    mesh.getUVBounds(set, 0, bounds[0], bounds[1]);
                    mesh.getUVBounds(set, 1, bounds[2], bounds[3]);
                    uvBounds = bounds;
                }
                // Both ends must lie near the bound, so an edge that merely touches it with one
                // vertex is not picked.
                const auto near = [](float x, float bound) { return std::abs(x - bound) < UV_BOUND_TOLERANCE; };
                if (selector == sel("uv$uMin"))
                    pick = near(a.x, (*uvBounds)[0]) && near(b.x, (*uvBounds)[0]);
                else if (selector == sel("uv$uMax"))
                    pick = near(a.x, (*uvBounds)[1]) && near(b.x, (*uvBounds)[1]);
                else if (selector == sel("uv$vMin"))
                    pick = near(a.y, (*uvBounds)[2]) && near(b.y, (*uvBounds)[2]);
                else
                    pick = near(a.y, (*uvBounds)[3]) && near(b.y, (*uvBounds)[3]);
            }
        } else {
            // The outward normal of the edge in the face plane (scope coordinates).
            const util::Vector3f d =
                mesh.vertices.at(polygon.indices[(i + 1) % n]) - mesh.vertices.at(polygon.indices[i]);
            // Outward when the ring runs counterclockwise around the normal: direction (1, 0, 0)
            // with normal (0, 1, 0) gives (0, 0, 1), a front edge for a positive scope depth. The
            // unit length matters for the side selectors, which compare y with a cosine.
            util::Vector3f o = util::cross(d, polygon.normal);
            float length = 0.0f;
            util::Vector3f::normalizeGetLength(o, length);
            const auto objectNormal = [&] {
                util::Vector3f r;
                rotateBy(frames.objectMatrix(), o, r);
                return r;
            };
            const auto worldNormal = [&] {
                util::Vector3f r;
                rotateBy(frames.worldMatrix(), o, r);
                return r;
            };
            // A negative scope size swaps front with back, or left with right, for the scope
            // selectors; the object and world selectors use fixed signs.
            const int zSign = shape.scopeSize.z < 0.0f ? -1 : 1;
            const int xSign = shape.scopeSize.x < 0.0f ? -1 : 1;
            // Without the initial shape's street classification, the street selectors pick by
            // the object frame.
            std::int32_t s = selector;
            if ((s >= sel("street$front") && s <= sel("street$side")) || s == sel("streetSide") ||
                s == sel("noStreetSide")) {
                if (!streetLooked) {
                    street = context.initialShapeSelectors();
                    streetLooked = true;
                }
                if (street != nullptr) {
                    std::int32_t code = 0;
                    if (s == sel("streetSide"))
                        code = 1;
                    else if (s == sel("noStreetSide"))
                        code = 2;
                    else
                        code = 3 + (s - sel("street$front"));
                    pick = street->matches(code, objectNormal());
                    // Matches no case label, so the switch falls to default and keeps the pick
                    // made by the street classification.
                    s = -1;
                } else if (s == sel("streetSide") || s == sel("noStreetSide")) {
                    // These two have no counterpart in the object frame, so without a
                    // classification they pick nothing.
                    s = -1;
                } else {
                    // Carries the offset within the street ids over to the object ids, which
                    // requires front, back, left and right to be numbered in the same order in
                    // both.
                    s = sel("object$front") + (s - sel("street$front"));
                    if (s == sel("object$bottom")) // street$side follows street$right
                        s = sel("object$side");
                }
            }
            switch (s) {
            case sel("front"):
                pick = dominant(o, Axis::Z, zSign);
                break;
            case sel("back"):
                pick = dominant(o, Axis::Z, -zSign);
                break;
            case sel("left"):
                pick = dominant(o, Axis::X, -xSign);
                break;
            case sel("right"):
                pick = dominant(o, Axis::X, xSign);
                break;
            case sel("side"):
                pick = std::abs(o.y) <= sideLimit();
                break;
            case sel("object$front"):
                pick = dominant(objectNormal(), Axis::Z, +1);
                break;
            case sel("object$back"):
                pick = dominant(objectNormal(), Axis::Z, -1);
                break;
            case sel("object$left"):
                pick = dominant(objectNormal(), Axis::X, -1);
                break;
            case sel("object$right"):
                pick = dominant(objectNormal(), Axis::X, +1);
                break;
            case sel("object$side"):
                pick = std::abs(objectNormal().y) <= sideLimit();
                break;
            case sel("world$north"):
                pick = dominant(worldNormal(), Axis::Z, -1);
                break;
            case sel("world$south"):
                pick = dominant(worldNormal(), Axis::Z, +1);
                break;
            case sel("world$east"):
                pick = dominant(worldNormal(), Axis::X, +1);
                break;
            case sel("world$west"):
                pick = dominant(worldNormal(), Axis::X, -1);
                break;
            default:
                break;
            }
        }
        if (pick) {
            // Edges enter out in ascending ring order, which fillSelectionGaps needs.
            out.push_back(i);
            taken.insert(i);
        }
    }
}

// Looks at the ring edges strictly between each pair of consecutive group members, the last and
// first included, and adds them if their total length is within the tolerance. For n = 6, group
// {0, 2}, tolerance 1 and an edge 1 of length 0.5, edge 1 is added; edges 3, 4 and 5 are then
// judged together as the gap from 2 back to 0.
void fillSelectionGaps(const util::Mesh& mesh, std::size_t face, std::set<std::uint32_t>& taken,
                       std::vector<std::uint32_t>& group, float tolerance) {
    const util::Mesh::Polygon& polygon = mesh.faces.at(face);
    const auto n = static_cast<std::uint32_t>(polygon.indices.size());
    // Fixed before the loop, so edges appended while filling do not become gap ends themselves.
    const std::size_t m = group.size();
    if (tolerance < 0.0f || m == n || m == 0 || n == 0)
        return;
    const auto edgeLength = [&](std::uint32_t e) {
        return util::length(mesh.vertices.at(polygon.indices[(e + 1) % n]) - mesh.vertices.at(polygon.indices[e]));
    };
    for (std::size_t p = 0; p < m; ++p) {
        const std::uint32_t a = group[p];
        // With a single member, b equals a and the gap is the entire rest of the ring.
        const std::uint32_t b = group[(p + 1) % m];
        float sum = 0.0f;
        bool within = true;
        // Neighbouring members give an empty gap, since e starts at b. Members must be below n,
        // because e runs modulo n and could otherwise never meet b.
        for (std::uint32_t e = (a + 1) % n; e != b; e = (e + 1) % n) {
            sum += edgeLength(e);
            if (sum > tolerance) {
                within = false;
                break;
            }
        }
        if (!within)
            continue;
        // Runs only after the whole gap has passed, so a gap is never filled partway. Edges of
        // other groups counted towards its length but stay where they are. Added edges go to the
        // end of the list, which is then no longer in ring order.
        for (std::uint32_t e = (a + 1) % n; e != b; e = (e + 1) % n) {
            if (taken.insert(e).second)
                group.push_back(e);
        }
    }
}

void SetbackFace::assignSelectorEdges(OperationContext& context, std::size_t group, std::int32_t selector,
                                      double indexValue, std::size_t uvSet, float gapTolerance) {
    std::set<std::uint32_t> taken;
    for (const auto& list : mSelectorEdges)
        taken.insert(list.begin(), list.end());
    std::vector<std::uint32_t>& list = mSelectorEdges.at(group);
    // The group's former edges become selectable again, since its list is rebuilt from nothing.
    // This has to precede the clear, which would lose them, and it relies on no other group
    // holding the same edge.
    for (std::uint32_t e : list)
        taken.erase(e);
    list.clear();
    selectSetbackEdges(context, mMesh, mFace, uvSet, selector, indexValue, taken, list);
    fillSelectionGaps(mMesh, mFace, taken, list, gapTolerance);
}

} // namespace core::ops
