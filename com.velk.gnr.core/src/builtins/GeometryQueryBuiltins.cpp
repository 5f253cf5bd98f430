// The geometry$ queries, getMaterial and getTreeKey: measures of the current shape's geometry
// (stored, scope-fitted or world frame), its mesh and material names, its material as pairs and
// the run shape's position in the shape tree. None changes the shape.
#include "builtins/BuiltinSupport.h"
#include "builtins/GeometryNames.h"
#include "derivation/DerivationContext.h"
#include "interpreter/BuiltinFamilies.h"
#include "interpreter/Processor.h"
#include "operations/component/FaceFilters.h"
#include "operations/geometry/GeometryEdits.h"
#include "operations/uv/UVOperations.h"
#include "rulefile/SelectorTable.h"
#include "shape/Shape.h"

#include "gnr/ContentType.h"
#include "gnrx/DataBackend.h"
#include "gnrx/Geometry.h"

#include "util/Geometry.h"
#include "util/Mesh.h"
#include "util/PolygonMath.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace srb {

namespace {

using AngleSelector = sel::Selector<"AngleSelector">;
using AreaSelector = sel::Selector<"AreaSelector">;
using OrientationSelector = sel::Selector<"OrientationSelector">;
using MaterialSelector = sel::Selector<"MaterialSelector">;
using MaterialMode = sel::Selector<"MaterialMode">;

// --- selector values onto Comp values by name ---

consteval std::size_t rowCount(std::string_view type) {
    // The count sizes the tables below, so it has to be known at compile time.
    std::size_t n = 0;
    for (const sel::Row& row : sel::kRows)
        n += row.type == type ? 1 : 0;
    return n;
}

// The Comp value of the same name; all for a name Comp lacks (all, surface).
consteval std::int32_t compNamed(std::string_view name) {
    // The number is the position among the Comp rows alone. Rows of other types are skipped
    // without counting: with the rows Comp a, AreaSelector x, Comp b, the name b gets 1.
    std::int32_t number = 0;
    for (const sel::Row& row : sel::kRows) {
        if (row.type != "Comp")
            continue;
        if (row.value == name)
            return number;
        ++number;
    }
    return sel::value("Comp", "all");
}

// Slot i holds the Comp value for the i-th row of the given type, so N has to be rowCount of that
// same type. A smaller N would write past the array, which compile-time evaluation rejects; a
// larger one would leave zeros at the end, and 0 is itself a Comp value.
template <std::size_t N> consteval std::array<std::int32_t, N> compByName(std::string_view type) {
    std::array<std::int32_t, N> out{};
    std::size_t i = 0;
    for (const sel::Row& row : sel::kRows) {
        if (row.type == type)
            out[i++] = compNamed(row.value);
    }
    return out;
}

// Indexed by the selector's own value. Names rather than numbers link the two lists, so rows may
// be reordered without touching this code.
constexpr auto kAreaComps = compByName<rowCount("AreaSelector")>("AreaSelector");
constexpr auto kOrientationComps = compByName<rowCount("OrientationSelector")>("OrientationSelector");

// These checks pin the assumption that a selector's value equals its position among the rows of
// its type, once for a name that Comp lacks and twice for names it shares.
static_assert(kAreaComps[AreaSelector::of("surface").value()] == sel::value("Comp", "all"));
static_assert(kAreaComps[AreaSelector::of("street$side").value()] == sel::value("Comp", "street$side"));
static_assert(kOrientationComps[OrientationSelector::of("world$west").value()] == sel::value("Comp", "world$west"));

// A value outside the table, such as -1 or N, selects all instead of reading past the end.
template <std::size_t N> std::int32_t compOf(const std::array<std::int32_t, N>& table, std::int32_t value) {
    return value >= 0 && static_cast<std::size_t>(value) < N ? table[static_cast<std::size_t>(value)]
                                                             : sel::value("Comp", "all");
}

// --- frames ---

core::Shape& currentShape(Processor& p) {
    core::Shape* shape = p.topShape();
    // A missing shape is an error and throws, while a shape without geometry is legal and left to
    // each query to answer.
    if (shape == nullptr)
        throw std::runtime_error("geometry query without a current shape");
    return *shape;
}

// The geometry of the current shape; null when it has none.
const util::Geometry* geometryOf(Processor& p) {
    // The pointer is borrowed from the shape and must not be kept beyond the query.
    return currentShape(p).geometry.get();
}

// S(scope size) x fit matrix: stored coordinates into the scope-fitted frame.
util::Matrixf scopeFitTrafo(const core::Shape& shape) {
    // Dereferences the geometry without a test, so callers have to check it first, as
    // forEachFitted and isRectangular do.
    util::Matrixf size, m;
    shape.getScopeSizeTrafo(size);
    util::Matrixf::multiply(m, size, shape.geometry->getFitTrafo());
    return m;
}

// f(scope-fitted copy) for every mesh, one copy at a time.
template <class F> void forEachFitted(const core::Shape& shape, F&& f) {
    // Without geometry f never runs, so the measures built on this helper return their start value
    // 0.
    if (!shape.geometry)
        return;
    // The matrix depends on the shape and not on the mesh, so one serves the whole loop.
    const util::Matrixf m = scopeFitTrafo(shape);
    for (std::size_t i = 0; i < shape.geometry->getMeshCount(); ++i) {
        // The copy dies at the end of the iteration; f must not keep references into it.
        const util::Mesh fitted(shape.geometry->getMesh(i), m);
        f(fitted);
    }
}

// --- counts ---

double vertexCount(Processor& p) {
    const util::Geometry* g = geometryOf(p);
    // Counted per mesh: a corner shared by two meshes counts twice. The sum stays an integer until
    // the end, since the rules know numbers only as doubles.
    std::uint64_t n = 0;
    for (std::size_t i = 0; g != nullptr && i < g->getMeshCount(); ++i)
        n += g->getMesh(i).vertices.size();
    return static_cast<double>(n);
}

double faceCount(Processor& p) {
    const util::Geometry* g = geometryOf(p);
    return g != nullptr ? static_cast<double>(g->getFaceCount()) : 0.0;
}

double holeCount(Processor& p) {
    return static_cast<double>(currentShape(p).getHoleCount());
}

// Distinct undirected face edges (the mesh's cached edge map) plus the line edges, per mesh.
double edgeCount(Processor& p) {
    const util::Geometry* g = geometryOf(p);
    std::uint64_t n = 0;
    for (std::size_t i = 0; g != nullptr && i < g->getMeshCount(); ++i) {
        const util::Mesh& mesh = g->getMesh(i);
        // The connectivity is asked only of meshes with faces, so a mesh of lines adds just its
        // line edges. Two triangles sharing an edge within one mesh give 5, but 6 when they lie in
        // separate meshes.
        if (!mesh.faces.empty())
            n += mesh.getConnectivity()->size();
        n += mesh.edges.size();
    }
    return static_cast<double>(n);
}

// --- scope-fitted measures ---

double area(Processor& p) {
    double sum = 0.0;
    forEachFitted(currentShape(p), [&](const util::Mesh& m) { sum += m.getArea(); });
    return sum;
}

double selectedArea(Processor& p, AreaSelector selector) {
    // Called only for its exception when no shape is current; the result is dropped. isOriented
    // does the same.
    currentShape(p);
    return core::ops::getSelectedArea(p, compOf(kAreaComps, selector.value()));
}

bool isOriented(Processor& p, OrientationSelector selector) {
    currentShape(p);
    return core::ops::hasSelectedComponent(p, compOf(kOrientationComps, selector.value()));
}

// Divergence theorem over the stored face normals: a hole face is wound against its outer face,
// so its term cuts the opening out. No absolute value: the sign follows the orientation.
double volume(Processor& p) {
    double sum = 0.0;
    forEachFitted(currentShape(p), [&](const util::Mesh& m) {
        // Each face adds its plane's distance from the origin times its area, three times the
        // signed volume of the cone from the origin to the face. For a unit cube with a corner at
        // the origin and outward unit normals, the three faces through the origin add 0 and the
        // other three add 1 each, so 3 / 3 gives 1. For an open surface the result generally
        // depends on where the origin lies.
        for (const util::Mesh::Polygon& f : m.faces) {
            // A face of fewer than three corners has no area, and an empty one has no first index
            // to read below.
            if (f.indices.size() < 3)
                continue;
            // In a planar face every corner gives the same product with the normal, so the first
            // is enough.
            const util::Vector3f& v = m.vertices[f.indices[0]];
            // Widened to double before multiplying, so that the products and their sum are not cut
            // to float precision.
            const double np = double(f.normal.x) * v.x + double(f.normal.y) * v.y + double(f.normal.z) * v.z;
            sum += np * util::computePolygonArea(m.vertices, f.indices, f.normal);
        }
    });
    return sum / 3.0;
}

double boundaryLength(Processor& p) {
    double sum = 0.0;
    forEachFitted(currentShape(p), [&](const util::Mesh& m) { sum += m.getBoundaryLength(); });
    return sum;
}

double lowerHeight(Processor& p) {
    // The result is the largest value of any one mesh, not a sum, and never drops below the
    // starting 0.
    double best = 0.0;
    forEachFitted(currentShape(p),
                  [&](const util::Mesh& m) { best = std::max(best, double(m.getVerticalPairHeight())); });
    return best;
}

// --- world measures ---

double height(Processor& p) {
    // The object rotation is handed over because this measure is taken in the world frame; the
    // scope-fitted copies used above would not carry it.
    return core::ops::getHeight(currentShape(p), p.objectRotation());
}

double angle(Processor& p, AngleSelector selector) {
    // The cast relies on the selector rows and the GeometryAngle enumerators having the same
    // numbering, so a change to either has to be matched in the other.
    return core::ops::getGeometryAngle(currentShape(p), static_cast<core::ops::GeometryAngle>(selector.value()),
                                       p.objectRotation());
}

// --- shape tests over the meshes with content ---

bool isRectangular(Processor& p, double tolerance) {
    const core::Shape& shape = currentShape(p);
    if (!shape.geometry)
        return false;
    const util::Matrixf m = scopeFitTrafo(shape);
    // Becomes true once a mesh with faces has passed, so a geometry of nothing but empty meshes
    // answers false rather than true by default.
    bool tested = false;
    for (std::size_t i = 0; i < shape.geometry->getMeshCount(); ++i) {
        const util::Mesh& stored = shape.geometry->getMesh(i);
        if (stored.isEmpty())
            continue;
        // A mesh with content but no faces, such as one of lines only, fails the whole test,
        // whereas an empty mesh is merely skipped.
        if (stored.faces.empty())
            return false;
        // The test needs the fitted copy because uneven scaling changes angles: a diamond with
        // diagonals 1 and 2 along the axes becomes a square when the shorter one is doubled.
        const util::Mesh fitted(stored, m);
        for (std::size_t f = 0; f < fitted.faces.size(); ++f) {
            if (!fitted.isFaceRectangular(f, tolerance))
                return false;
        }
        tested = true;
    }
    return tested;
}

// Reads the stored meshes without the scope fit, so the tolerance applies to stored coordinates.
// Each mesh is judged alone: two flat meshes in different planes still give true.
bool isPlanar(Processor& p, double tolerance) {
    const util::Geometry* g = geometryOf(p);
    bool tested = false;
    for (std::size_t i = 0; g != nullptr && i < g->getMeshCount(); ++i) {
        const util::Mesh& mesh = g->getMesh(i);
        if (mesh.isEmpty())
            continue;
        if (mesh.faces.empty() || !mesh.isPlanar(static_cast<float>(tolerance)))
            return false;
        tested = true;
    }
    return tested;
}

bool isClosedSurface(Processor& p) {
    const util::Geometry* g = geometryOf(p);
    return g != nullptr && g->isClosedSurface();
}

// One concave mesh is enough for true, unlike the two tests above, where a single failing mesh
// decides for false. No geometry gives false.
bool isConcave(Processor& p) {
    const util::Geometry* g = geometryOf(p);
    for (std::size_t i = 0; g != nullptr && i < g->getMeshCount(); ++i) {
        if (g->getMesh(i).isConcave())
            return true;
    }
    return false;
}

// An inserted asset: the converter holds its extension geometry and the runtime cache its content.
bool isInstanced(Processor& p) {
    const core::Shape& shape = currentShape(p);
    core::DerivationContext* d = p.derivation();
    // Without a derivation there is neither a converter nor a cache to ask, so the answer is
    // false.
    if (d == nullptr || !shape.geometry || !d->geometryConverter.hasGeometry(shape.geometry))
        return false;
    const std::shared_ptr<gnrx::Geometry> converted = d->geometryConverter.getGeometry(shape.geometry);
    // A failed conversion becomes a null URI, so the single test below covers both cases before
    // the cache is asked.
    const gnrx::URIPtr uri = converted ? converted->getURI() : gnrx::URIPtr();
    return uri && uri->isValid() && gnrx::DataBackend::isCached(d->cache, gnr::CT_GEOMETRY, uri);
}

// --- names ---

GC::StringArrayPtr groups(Processor& p) {
    return nameRow(meshNames(geometryOf(p)));
}

GC::StringArrayPtr materials(Processor& p) {
    return nameRow(materialNames(geometryOf(p)));
}

const GC::RuleString& emptyText() {
    // Created on the first call and shared afterwards; callers get a real, empty string rather
    // than a null pointer.
    static const GC::RuleString empty = std::make_shared<const std::wstring>();
    return empty;
}

// --- texture-coordinate ranges ---

// A set number as the rules give it: rounded half to even, taken as a signed 64-bit integer and
// read as unsigned (so -1 is 2^64 - 1); NaN and values beyond the signed range give 2^63.
std::uint64_t uvSetNumber(double value) {
    // Follows the current rounding mode, by default half to even: 0.5 gives 0, while 1.5 and 2.5
    // both give 2.
    const double r = std::nearbyint(value);
    // Written as a negated range test because NaN fails both comparisons and so lands here. The
    // upper bound is exclusive, as 2^63 does not fit a signed 64-bit integer, and converting a
    // value out of range would be undefined.
    if (!(r >= -9223372036854775808.0 && r < 9223372036854775808.0))
        return std::uint64_t{1} << 63;
    // The step through the signed type is needed because converting a negative double straight to
    // unsigned is undefined.
    return static_cast<std::uint64_t>(static_cast<std::int64_t>(r));
}

// Component 0 is u and 1 is v, as the registrations below show; Max picks the upper end of the
// range.
template <int Component, bool Max> double uvBound(Processor& p, double set) {
    const std::uint64_t uvSet = uvSetNumber(set);
    // Being unsigned, one comparison also rejects negative sets: -1 is reported as
    // 18446744073709551615. The rule goes on with 0 after the error, while -0.4 rounds to set 0
    // and is accepted.
    if (uvSet >= util::UV_SET_COUNT) {
        p.addSRLError(L"Illegal uvset " + std::to_wstring(uvSet) + L", returning 0!");
        return 0.0;
    }
    // Starts as a reversed range, the minimum above the maximum. Without geometry these start
    // values are returned as they are, 3.4028235e38 for a minimum and -3.4028235e38 for a maximum.
    float min = 3.4028235e38f, max = -3.4028235e38f;
    if (const util::Geometry* g = geometryOf(p))
        g->getUVRange(static_cast<std::size_t>(uvSet), Component, min, max);
    return Max ? max : min;
}

// A separate function is needed for the form without a set, since a default argument is not part
// of a function pointer's type.
template <int Component, bool Max> double uvBoundOfSet0(Processor& p) {
    return uvBound<Component, Max>(p, 0.0);
}

// --- material and tree position ---

GC::StringArrayPtr getMaterial(Processor& p, MaterialSelector selector, MaterialMode mode) {
    const core::Shape& shape = currentShape(p);
    const bool hasMesh = shape.geometry && shape.geometry->getMeshCount() != 0;
    util::Material material;
    // Only the first mesh is looked at, however many there are. Asking for the geometry's material
    // without a mesh falls through to the empty array, while the used material then is the shape's
    // own.
    if (selector == MaterialSelector::of("used"))
        material = hasMesh ? util::Material::merge(shape.material, shape.geometry->getMesh(0).material.getOwnValues())
                           : shape.material;
    else if (selector == MaterialSelector::of("shape"))
        material = shape.material;
    else if (selector == MaterialSelector::of("geometry") && hasMesh)
        material = shape.geometry->getMesh(0).material;
    else
        return GC::emptyStringArray();
    std::vector<GC::RuleString> pairs;
    material.toSRLAttributes(mode == MaterialMode::of("changed"), pairs);
    if (pairs.empty())
        return GC::emptyStringArray();
    // Two strings make a row, so 6 strings give 3 rows. Computed before the call, because the
    // order in which arguments are evaluated is unspecified and the vector may already be moved
    // from.
    const std::uint64_t rows = pairs.size() / 2;
    return GC::makeArray<GC::RuleString>(std::move(pairs), rows);
}

GC::RuleString getTreeKey(Processor& p) {
    // Uses the run shape, not the current shape of the other queries, and a missing one gives an
    // empty text instead of an exception.
    const core::Shape* shape = p.runShape();
    if (shape == nullptr)
        return emptyText();
    std::vector<std::int32_t> path;
    core::Shape::getTreePath(shape, path);
    std::wstring key;
    // A semicolon follows each position, the last included: the path 0, 2, 1 becomes 0;2;1; and an
    // empty path an empty text.
    for (const std::int32_t position : path) {
        key += std::to_wstring(position);
        key += L';';
    }
    return std::make_shared<const std::wstring>(std::move(key));
}

} // namespace

// The end of each signature has to agree with the function's return type: D for double, Z for
// bool, S for a string and SA for a string array. Overloads share a name and differ in the
// signature, so both parts are needed to tell the ids apart.
void registerGeometryQueryBuiltins() {
    using builtins::handle;
    handle<builtinId("geometry$nVertices", "()D")>(&vertexCount);
    handle<builtinId("geometry$nFaces", "()D")>(&faceCount);
    handle<builtinId("geometry$nHoles", "()D")>(&holeCount);
    handle<builtinId("geometry$nEdges", "()D")>(&edgeCount);
    handle<builtinId("geometry$area", "()D")>(&area);
    handle<builtinId("geometry$area", "(AreaSelector)D")>(&selectedArea);
    handle<builtinId("geometry$volume", "()D")>(&volume);
    handle<builtinId("geometry$boundaryLength", "()D")>(&boundaryLength);
    handle<builtinId("geometry$height", "()D")>(&height);
    handle<builtinId("geometry$lowerheight", "()D")>(&lowerHeight);
    handle<builtinId("geometry$angle", "(AngleSelector)D")>(&angle);
    handle<builtinId("geometry$isRectangular", "(D)Z")>(&isRectangular);
    handle<builtinId("geometry$isPlanar", "(D)Z")>(&isPlanar);
    handle<builtinId("geometry$isClosedSurface", "()Z")>(&isClosedSurface);
    handle<builtinId("geometry$isConcave", "()Z")>(&isConcave);
    handle<builtinId("geometry$isInstanced", "()Z")>(&isInstanced);
    handle<builtinId("geometry$isOriented", "(OrientationSelector)Z")>(&isOriented);
    handle<builtinId("geometry$groups", "()SA")>(&groups);
    handle<builtinId("geometry$materials", "()SA")>(&materials);
    handle<builtinId("geometry$uMin", "()D")>(&uvBoundOfSet0<0, false>);
    handle<builtinId("geometry$uMin", "(D)D")>(&uvBound<0, false>);
    handle<builtinId("geometry$uMax", "()D")>(&uvBoundOfSet0<0, true>);
    handle<builtinId("geometry$uMax", "(D)D")>(&uvBound<0, true>);
    handle<builtinId("geometry$vMin", "()D")>(&uvBoundOfSet0<1, false>);
    handle<builtinId("geometry$vMin", "(D)D")>(&uvBound<1, false>);
    handle<builtinId("geometry$vMax", "()D")>(&uvBoundOfSet0<1, true>);
    handle<builtinId("geometry$vMax", "(D)D")>(&uvBound<1, true>);
    // Extents along u and v, measured by the UV unwarper (operations/uv/).
    handle<builtinId("geometry$du", "(D,SurfaceParameterization)D")>(
        [](Processor& p, double set, core::ops::SurfaceParameterization space) {
            // The third argument picks the direction, 0 for u here and 1 for v below, as in
            // uvBound.
            return core::ops::uvExtent(p, set, 0, space);
        });
    handle<builtinId("geometry$dv", "(D,SurfaceParameterization)D")>(
        [](Processor& p, double set, core::ops::SurfaceParameterization space) {
            return core::ops::uvExtent(p, set, 1, space);
        });
    handle<builtinId("getMaterial", "(MaterialSelector,MaterialMode)SA")>(&getMaterial);
    handle<builtinId("getTreeKey", "()S")>(&getTreeKey);
}

} // namespace srb
