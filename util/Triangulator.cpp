/*
 * Turns the polygons of a mesh, holes included, into triangles, written either as faces of a new
 * mesh or as flat arrays for a TriangleMesh. For a face that needs tessellating, prepare gathers
 * the ring coordinates, the caller adds one Record per coordinate in the same order, setTessNormal
 * fixes the winding, and tessellate runs the constrained triangulation or GLU. Both routes end in
 * emitTriangle, which picks the output by the mode given to reset. The working buffers are members
 * reused from call to call, so one object can serve only one call at a time.
 */
#include "util/Triangulator.h"

#include "util/EdgeMap.h"
#include "util/FaceView.h"
#include "util/Log.h"
#include "util/cgal/ConstrainedTriangulation.h"
#include "util/mesh/FaceCleanup.h"
#include "util/mesh/FaceNormals.h"

#include <GL/glu.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <new>
#include <stdexcept>
#include <string>
#include <utility>

// Mesa's header has no calling-convention macro for callbacks.
#ifndef CALLBACK
#define CALLBACK
#endif

namespace util {

namespace {

// Used by triangulateMesh after its index cleanup: faces with a smaller area are removed there,
// but only if vertices were added or the mesh has holes.
constexpr float SMALLEST_AREA = 1e-6f;

// Bits of the index lists a polygon has: UV set s is bit s, the normal list NORMAL_LIST.
constexpr std::uint32_t NORMAL_LIST = 1u << UV_SET_COUNT;

// A polygon with normal indices and UV sets 0 and 2 gives NORMAL_LIST | 1 | 4. triangulateMesh
// joins the masks of a face and its holes, so that emitTriangle can pass over lists no ring has.
std::uint32_t indexLists(const Mesh::Polygon& p) {
    const FaceView view(p);
    std::uint32_t lists = view.normalIndices().empty() ? 0 : NORMAL_LIST;
    for (std::size_t s = 0; s < UV_SET_COUNT; ++s) {
        if (view.hasUVs(s))
            lists |= 1u << s;
    }
    return lists;
}

// GLU's sweep keeps its active edges in a list, so its time grows with corners times the edges a
// sweep line crosses. Faces with at least this many corners whose rings some line parallel to a
// projection axis crosses more than SWEEP_WIDTH times go to the constrained Delaunay
// triangulation instead; every other face keeps GLU's triangles.
constexpr std::size_t LARGE_FACE_CORNERS = 1000;
constexpr std::size_t SWEEP_WIDTH = 32;

// The largest number of ring edges a line x = c (axis 0) or y = c (axis 1) crosses.
std::size_t sweepWidth(const std::vector<std::array<double, 2>>& points, const std::vector<std::size_t>& ringEnds,
                       int axis, std::vector<std::pair<double, int>>& events) {
    // The buffer belongs to the caller, so the two calls tessellateLarge makes, one per axis, can
    // share its memory.
    events.clear();
    std::size_t start = 0;
    for (std::size_t end : ringEnds) {
        for (std::size_t i = start; i < end; ++i) {
            const double a = points[i][axis];
            const double b = points[i + 1 < end ? i + 1 : start][axis];
            // An edge parallel to the sweep line has no extent along the axis and adds no
            // crossing.
            if (a == b)
                continue;
            events.emplace_back(std::min(a, b), 1);
            events.emplace_back(std::max(a, b), -1);
        }
        start = end;
    }
    // Ends before starts at equal coordinates: edges meeting at a corner do not overlap.
    std::sort(events.begin(), events.end());
    // A unit square gives two starts at 0 and two ends at 1, so its width is 2. A line across the
    // 20 teeth of a comb meets two sides of each tooth and gives 40, which is above SWEEP_WIDTH.
    std::size_t width = 0, active = 0;
    for (const auto& [x, step] : events) {
        if (step > 0)
            width = std::max(width, ++active);
        else
            --active;
    }
    return width;
}

// True when no corner of the ring has a non-finite coordinate. An index beyond the vertices is
// left to the path that reads it: only the corners that name a vertex are looked at.
bool finiteCorners(std::span<const std::uint32_t> indices, const std::vector<Vector3f>& vertices) {
    for (std::uint32_t v : indices) {
        if (v < vertices.size() &&
            !(std::isfinite(vertices[v].x) && std::isfinite(vertices[v].y) && std::isfinite(vertices[v].z)))
            return false;
    }
    return true;
}

// The same over a list of three floats per vertex.
bool finiteCorners(std::span<const std::uint32_t> indices, const std::vector<float>& positions) {
    for (std::uint32_t v : indices) {
        // The index is widened before it is multiplied: in 32 bits, 3 * 1431655766 would wrap to 2
        // and an index far beyond the list would seem to be inside it.
        if (3 * std::size_t{v} + 2 < positions.size() &&
            !(std::isfinite(positions[3 * std::size_t{v}]) && std::isfinite(positions[3 * std::size_t{v} + 1]) &&
              std::isfinite(positions[3 * std::size_t{v} + 2])))
            return false;
    }
    return true;
}

void warnNonFinite(std::uint32_t face) {
    logWarning(L"Triangulator: face " + std::to_wstring(face) +
               L" has a non-finite vertex coordinate and is not triangulated.");
}

// The triangulator whose polygon is being tessellated on this thread: the error callback gets no
// polygon data, yet its errors are counted per triangulator.
thread_local std::size_t* tErrorCounter = nullptr;

// Sets the thread's error counter while a polygon is tessellated.
class ErrorCounterScope {
public:
    // The previous counter is kept and put back by the destructor, also when an exception leaves
    // the scope, so a scope opened inside another one hands the counter back to the outer one.
    explicit ErrorCounterScope(std::size_t* counter) : mSaved(std::exchange(tErrorCounter, counter)) {}
    ~ErrorCounterScope() { tErrorCounter = mSaved; }
    ErrorCounterScope(const ErrorCounterScope&) = delete;
    ErrorCounterScope& operator=(const ErrorCounterScope&) = delete;

private:
    std::size_t* mSaved;
};

} // namespace

// The first hole group each face heads, and which faces are holes.
struct Triangulator::HoleIndex {
    // The map holds views of the hole lists, not copies, so the mesh must stay alive and unchanged
    // while the index is in use. When a face heads several groups, try_emplace keeps the first
    // one, yet the holes of the later groups are marked as holes too.
    explicit HoleIndex(const Mesh& mesh) : isHole(mesh.faces.size(), false), faceCount(mesh.faces.size()) {
        for (const HoleGroup& group : HoleGroups(mesh)) {
            for (std::uint32_t h : group.holes) {
                // An index beyond the faces has no flag to set; it is passed over here and
                // reported by holesOf when the face that heads the group is processed.
                if (h < isHole.size())
                    isHole[h] = true;
            }
            groups.try_emplace(group.outer, group.holes);
        }
    }

    // The holes of a face; "illegal hole index." for one beyond the faces.
    std::span<const std::uint32_t> holesOf(std::uint32_t face) const {
        // Callers ask for the holes before prepare, which then uses these indices on mesh.faces
        // without a check of its own. The test here is what keeps that access in range.
        const auto it = groups.find(face);
        if (it == groups.end())
            return {};
        for (std::uint32_t h : it->second) {
            if (h >= faceCount)
                throw std::runtime_error("illegal hole index.");
        }
        return it->second;
    }

    std::vector<bool> isHole;
    std::size_t faceCount;
    std::map<std::uint32_t, std::span<const std::uint32_t>> groups;
};

// --- factory ---

Triangulator::TriangleMeshFactory::~TriangleMeshFactory() = default;

std::shared_ptr<TriangleMesh>
Triangulator::TriangleMeshFactory::create(TriangleMesh::FloatList&& vertices,
                                          std::optional<TriangleMesh::FloatList>&& normals,
                                          TriangleMesh::UVLists&& uvSets, TriangleMesh::IndexList&& indices,
                                          std::optional<TriangleMesh::IndexList>&& edges) const {
    // The rvalue references are moved from here, so the triangulator's output lists are left
    // without their contents afterwards; reset brings them back to a known state before the next
    // call.
    return std::make_shared<TriangleMesh>(std::move(vertices), std::move(normals), std::move(uvSets),
                                          std::move(indices), std::move(edges));
}

const Triangulator::TriangleMeshFactory& Triangulator::TriangleMeshFactory::getDefault() {
    // Made on first use and kept until the program ends, so the returned reference stays valid for
    // any triangulator that uses it.
    static const TriangleMeshFactory factory;
    return factory;
}

// --- life cycle ---

Triangulator::Triangulator(const TriangleMeshFactory& factory) : mFactory(factory) {
    // No tessellator property is set, so GLU's default odd winding rule applies: a hole is cut out
    // whichever way its ring runs.
    mTess = gluNewTess();
    if (mTess == nullptr)
        throw std::bad_alloc();
    // The _DATA variants pass on the pointer given to gluTessBeginPolygon, which is this
    // triangulator. GLU_TESS_ERROR is registered without data and finds its counter through
    // tErrorCounter. As no edge flag callback is set, GLU may send fans and strips besides
    // separate triangles, and end has to handle all three.
    gluTessCallback(mTess, GLU_TESS_BEGIN_DATA, reinterpret_cast<_GLUfuncptr>(&Triangulator::beginCallback));
    gluTessCallback(mTess, GLU_TESS_END_DATA, reinterpret_cast<_GLUfuncptr>(&Triangulator::endCallback));
    gluTessCallback(mTess, GLU_TESS_VERTEX_DATA, reinterpret_cast<_GLUfuncptr>(&Triangulator::vertexCallback));
    gluTessCallback(mTess, GLU_TESS_ERROR, reinterpret_cast<_GLUfuncptr>(&Triangulator::errorCallback));
    gluTessCallback(mTess, GLU_TESS_COMBINE_DATA, reinterpret_cast<_GLUfuncptr>(&Triangulator::combineCallback));
}

Triangulator::~Triangulator() {
    gluDeleteTess(mTess);
    freeBuffers();
}

void Triangulator::freeBuffers() {
    mVertices = {};
    mNormals = {};
    mUVs = {};
    mCombinedPolygon = Mesh::Polygon();
    mFaces = {};
}

// Mode 0 collects mesh faces in mFaces, mode 1 collects indices in mOutIndices. Everything is
// cleared at the start of a call rather than at its end, because an earlier call may have left by
// an exception halfway through. mPositionsFromList is not touched here: each entry point sets it
// right after the reset.
void Triangulator::reset(int mode) {
    mMode = mode;
    mErrorCount = 0;
    mSkippedFaces = 0;
    mCombinedCount = 0;
    mCallbackError = nullptr;
    mHasCombinedPolygon = false;
    mHasPrivateCopies = false;
    mSource = nullptr;
    mFace = nullptr;
    mFaceMap = nullptr;
    mFaces.clear();
    mVertices.clear();
    mNormals.clear();
    for (auto& set : mUVs)
        set.clear();
    mCombinedPolygon = Mesh::Polygon();
    mCombined.clear();
    mOutIndices.clear();
    mOutVertices.clear();
    mOutNormals.reset();
    for (auto& set : mOutUVs)
        set.reset();
    mTextureFlags.fill(0);
}

// --- tessellator callbacks ---

void CALLBACK Triangulator::beginCallback(unsigned int type, void* self) {
    static_cast<Triangulator*>(self)->begin(type);
}

void CALLBACK Triangulator::vertexCallback(void* vertex, void* self) {
    // The pointer is either an element of mRecords, as given to gluTessVertex, or a record
    // returned by combineCallback. It is only stored here; the triangles are made when the
    // primitive ends and its type tells how to read the list.
    static_cast<Triangulator*>(self)->mPrimitive.push_back(static_cast<const Record*>(vertex));
}

void CALLBACK Triangulator::endCallback(void* self) {
    auto* t = static_cast<Triangulator*>(self);
    // Nothing may unwind through the tessellator: a failure is kept and rethrown after the polygon.
    try {
        t->end();
    } catch (...) {
        // The tessellator goes on after a failure and may cause more of them; the first is the one
        // kept, since it is the cause.
        if (!t->mCallbackError)
            t->mCallbackError = std::current_exception();
    }
}

void CALLBACK Triangulator::errorCallback(unsigned int error) {
    if (const GLubyte* text = gluErrorString(error))
        std::fprintf(stderr, "Tessellation Error: %s\n", reinterpret_cast<const char*>(text));
    else
        std::fprintf(stderr, "Tessellation Error: %d\n", static_cast<int>(error));
    // A null stream flushes every open output stream, not just stderr.
    std::fflush(nullptr);
    // The counter is null outside an ErrorCounterScope; the message is then printed without being
    // counted.
    if (tErrorCounter)
        ++*tErrorCounter;
}

void CALLBACK Triangulator::combineCallback(double coords[3], void* neighbours[4], float weights[4], void** out,
                                            void* self) {
    auto* t = static_cast<Triangulator*>(self);
    try {
        *out = t->combine(coords, neighbours, weights);
    } catch (...) {
        if (!t->mCallbackError)
            t->mCallbackError = std::current_exception();
        // The tessellator needs some vertex: the first neighbour stands in until the rethrow.
        *out = neighbours[0];
    }
}

void Triangulator::begin(unsigned int type) {
    mPrimitiveType = type;
    mPrimitive.clear();
}

void Triangulator::end() {
    const std::size_t n = mPrimitive.size();
    switch (mPrimitiveType) {
    case GL_TRIANGLES:
        // A trailing group of fewer than three vertices gives no triangle, and the form t + 2 < n
        // avoids the unsigned wrap that n - 2 would have for an empty primitive.
        for (std::size_t t = 0; t + 2 < n; t += 3)
            emitTriangle(*mPrimitive[t], *mPrimitive[t + 1], *mPrimitive[t + 2]);
        break;
    case GL_TRIANGLE_FAN:
        for (std::size_t i = 1; i + 1 < n; ++i)
            emitTriangle(*mPrimitive[0], *mPrimitive[i], *mPrimitive[i + 1]);
        break;
    case GL_TRIANGLE_STRIP:
        // Every second triangle of a strip runs the other way round, so its first two corners are
        // swapped to keep one winding. Vertices 0 1 2 3 give (0, 1, 2) and then (2, 1, 3).
        for (std::size_t i = 0; i + 2 < n; ++i) {
            if (i % 2 == 0)
                emitTriangle(*mPrimitive[i], *mPrimitive[i + 1], *mPrimitive[i + 2]);
            else
                emitTriangle(*mPrimitive[i + 1], *mPrimitive[i], *mPrimitive[i + 2]);
        }
        break;
    default:
        break;
    }
    mPrimitive.clear();
}

void Triangulator::emitTriangle(const Record& a, const Record& b, const Record& c) {
    // What Record::corner means depends on the mode: here it is the number of an output vertex and
    // polygon is null, while in mode 0 it is a position within the index lists of polygon. The
    // polygons must therefore not be read before this return.
    if (mMode == 1) {
        mOutIndices.push_back(a.corner);
        mOutIndices.push_back(b.corner);
        mOutIndices.push_back(c.corner);
        return;
    }
    // A list goes with the triangle only when all three corners have it: a hole may lack lists its
    // outer face has, and no face carries a list of the wrong length. Lists no ring of the face
    // has are not looked at.
    const Mesh::Polygon& pa = *a.polygon;
    const Mesh::Polygon& pb = *b.polygon;
    const Mesh::Polygon& pc = *c.polygon;
    // Takes the three entries from up to three different polygons, since a triangle can join the
    // outer ring, a hole and an added vertex. If one of them has no entry at its corner, the
    // triangle's list stays empty instead of getting one or two entries.
    const auto list3 = [&](const auto& of, CornerIndexList& out) {
        const std::span<const std::uint32_t> la = of(pa);
        const std::span<const std::uint32_t> lb = of(pb);
        const std::span<const std::uint32_t> lc = of(pc);
        if (a.corner < la.size() && b.corner < lb.size() && c.corner < lc.size())
            out = {la[a.corner], lb[b.corner], lc[c.corner]};
    };
    Mesh::Polygon& triangle = mFaces.emplace_back();
    triangle.indices = {pa.indices[a.corner], pb.indices[b.corner], pc.indices[c.corner]};
    if (mFaceLists & NORMAL_LIST)
        list3([](const Mesh::Polygon& p) { return FaceView(p).normalIndices(); }, triangle.normalIndices);
    for (std::size_t s = 0; s < UV_SET_COUNT; ++s) {
        if (mFaceLists & (1u << s))
            list3([s](const Mesh::Polygon& p) { return FaceView(p).uvIndices(s); }, triangle.uvIndices[s]);
    }
    // The third corner decides, and its polygon may be a hole or the polygon of added vertices.
    // triangulateMesh calls updateFaceNormals once all faces are collected.
    triangle.normal = pc.normal;
    triangle.edgeNormals = pc.edgeNormals;
    // One entry goes with each face added to mFaces, which keeps the map parallel to the faces;
    // triangulateMesh relies on that when it drops entries.
    if (mFaceMap)
        mFaceMap->push_back(mFaceIndex);
}

// Called where GLU needs a vertex the input lacks, for instance where two edges cross. The
// returned record has to stay at its address until the polygon ends, because GLU passes the
// pointer back through vertexCallback.
Triangulator::Record* Triangulator::combine(const double coords[3], void* const neighbours[4], const float weights[4]) {
    ++mCombinedCount;
    return mMode == 0 ? combineMesh(coords, neighbours, weights) : combineFlat(coords, neighbours, weights);
}

Triangulator::Record* Triangulator::combineMesh(const double coords[3], void* const neighbours[4],
                                                const float weights[4]) {
    // One polygon collects all vertices added to the current face. tessellate lowers the flag for
    // each face, so the polygon starts empty again and records of the face before must no longer
    // be used.
    if (!mHasCombinedPolygon) {
        mCombinedPolygon = Mesh::Polygon();
        mHasCombinedPolygon = true;
    }
    // The source mesh is const, so its vertex data is copied at the first added vertex of a call.
    // Until then nothing is copied, and the flag later tells triangulateMesh which of the two sets
    // of lists goes into the result.
    if (!mHasPrivateCopies) {
        mVertices = mSource->vertices;
        mNormals = mSource->normals;
        mUVs = mSource->uvSets;
        mHasPrivateCopies = true;
    }
    // In a mesh of 100 vertices the first vertex added gets corner 0 and index 100, the second
    // corner 1 and index 101. If the next face adds one, its corner is 0 again but its index is
    // 102, as the vertex list keeps growing.
    const auto corner = static_cast<std::uint32_t>(mCombinedPolygon.indices.size());
    mCombinedPolygon.indices.push_back(static_cast<std::uint32_t>(mVertices.size()));
    mVertices.push_back(
        Vector3f{static_cast<float>(coords[0]), static_cast<float>(coords[1]), static_cast<float>(coords[2])});

    // The outer face alone decides whether normals are made. The answer is the same for all
    // vertices added to a face, so normalIndices is either empty or has one entry per added
    // vertex, and corner fits it.
    if (!FaceView(*mFace).normalIndices().empty()) {
        Vector3f sum;
        for (int j = 0; j < 4; ++j) {
            const auto* r = static_cast<const Record*>(neighbours[j]);
            // GLU leaves unused neighbours null when fewer than four vertices take part.
            if (r == nullptr)
                continue;
            // The neighbour may itself be an added vertex. Looking through its own polygon finds
            // the normal stored for it earlier in mNormals.
            const std::span<const std::uint32_t> normals = FaceView(*r->polygon).normalIndices();
            if (r->corner >= normals.size())
                continue;
            const std::uint32_t index = normals[r->corner];
            if (index >= mNormals.size())
                continue;
            const Vector3f& n = mNormals[index];
            sum = Vector3f{sum.x + weights[j] * n.x, sum.y + weights[j] * n.y, sum.z + weights[j] * n.z};
        }
        // A weighted sum of unit normals is shorter than one: half of (1, 0, 0) plus half of (0,
        // 1, 0) has length 0.71 and is scaled back to (0.71, 0.71, 0).
        float length;
        Vector3f::normalizeGetLength(sum, length);
        mCombinedPolygon.normalIndices.push_back(static_cast<std::uint32_t>(mNormals.size()));
        mNormals.push_back(sum);
    }
    for (std::size_t s = 0; s < UV_SET_COUNT; ++s) {
        // As with the normals, the outer face decides per UV set, which keeps the entries of each
        // set in step with the corners.
        if (!FaceView(*mFace).hasUVs(s))
            continue;
        Vector2f sum;
        for (int j = 0; j < 4; ++j) {
            const auto* r = static_cast<const Record*>(neighbours[j]);
            if (r == nullptr)
                continue;
            const std::span<const std::uint32_t> uvs = FaceView(*r->polygon).uvIndices(s);
            if (r->corner >= uvs.size())
                continue;
            const std::uint32_t index = uvs[r->corner];
            if (index >= mUVs[s].size())
                continue;
            const Vector2f& uv = mUVs[s][index];
            sum = Vector2f{sum.x + weights[j] * uv.x, sum.y + weights[j] * uv.y};
        }
        // Appended even when some neighbours had no usable coordinates; leaving an entry out would
        // shift those of all later vertices of this face.
        mCombinedPolygon.uvIndices[s].push_back(static_cast<std::uint32_t>(mUVs[s].size()));
        mUVs[s].push_back(sum);
    }
    mCombined.push_back(Record{&mCombinedPolygon, corner});
    return &mCombined.back();
}

Triangulator::Record* Triangulator::combineFlat(const double coords[3], void* const neighbours[4],
                                                const float weights[4]) {
    // Positions are appended, so the numbers of the vertices already in the list stay valid. With
    // 12 floats present the new vertex is number 4.
    const auto vertex = static_cast<std::uint32_t>(mOutVertices.size() / 3);
    for (int a = 0; a < 3; ++a)
        mOutVertices.push_back(static_cast<float>(coords[a]));
    // Absent for triangulateFace, which outputs positions alone. When present, the list runs
    // parallel to the positions, so a neighbour's output vertex number also finds its normal, and
    // the new normal has to be appended at the same time as the position.
    if (mOutNormals) {
        std::vector<float>& normals = *mOutNormals;
        Vector3f sum;
        for (int j = 0; j < 4; ++j) {
            const auto* r = static_cast<const Record*>(neighbours[j]);
            if (r == nullptr || 3 * std::size_t{r->corner} + 2 >= normals.size())
                continue;
            const float* n = &normals[3 * std::size_t{r->corner}];
            sum = Vector3f{sum.x + weights[j] * n[0], sum.y + weights[j] * n[1], sum.z + weights[j] * n[2]};
        }
        float length;
        Vector3f::normalizeGetLength(sum, length);
        normals.insert(normals.end(), {sum.x, sum.y, sum.z});
    }
    // The sets that exist take one pair per added vertex, for the same reason as the normals; a
    // neighbour without coordinates in the list adds nothing to the sum.
    for (auto& set : mOutUVs) {
        if (!set)
            continue;
        std::vector<float>& uvs = *set;
        float u = 0, v = 0;
        for (int j = 0; j < 4; ++j) {
            const auto* r = static_cast<const Record*>(neighbours[j]);
            if (r == nullptr || 2 * std::size_t{r->corner} + 1 >= uvs.size())
                continue;
            u += weights[j] * uvs[2 * std::size_t{r->corner}];
            v += weights[j] * uvs[2 * std::size_t{r->corner} + 1];
        }
        uvs.insert(uvs.end(), {u, v});
    }
    mCombined.push_back(Record{nullptr, vertex});
    return &mCombined.back();
}

// --- feeding ---

Vector3d Triangulator::position(const Mesh& mesh, std::uint32_t vertex) const {
    // triangulateFace tessellates the positions its caller passed, which need not equal those of
    // the mesh. In both cases an index beyond the list throws before any value is read.
    if (mPositionsFromList) {
        if (3 * std::size_t{vertex} + 2 >= mOutVertices.size())
            throw std::out_of_range("Triangulator: vertex index out of range.");
        const float* p = &mOutVertices[3 * std::size_t{vertex}];
        return Vector3d{p[0], p[1], p[2]};
    }
    if (vertex >= mesh.vertices.size())
        throw std::out_of_range("Triangulator: vertex index out of range.");
    const Vector3f& p = mesh.vertices[vertex];
    return Vector3d{p.x, p.y, p.z};
}

bool Triangulator::prepare(const Mesh& mesh, std::uint32_t face, std::span<const std::uint32_t> holes) {
    // Every corner is looked at before anything is fed or appended: one NaN crashes the
    // tessellator, and an infinity is clamped into garbage.
    mRecords.clear();
    // The three lists describe one face at a time. Coordinates are gathered here, while the
    // records are left to the caller, because their contents depend on the kind of output.
    mCoords.clear();
    mContourEnds.clear();
    const auto ring = [&](std::uint32_t f) {
        for (std::uint32_t v : mesh.faces[f].indices) {
            const Vector3d p = position(mesh, v);
            if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z))
                return false;
            mCoords.push_back(std::array<double, 3>{p.x, p.y, p.z});
        }
        // The ends count through all rings: an outer ring of 5 corners and a hole of 4 give {5,
        // 9}, so the hole covers coordinates 5 to 8.
        mContourEnds.push_back(mCoords.size());
        return true;
    };
    bool finite = ring(face);
    for (std::size_t k = 0; finite && k < holes.size(); ++k)
        finite = ring(holes[k]);
    // One bad corner in a hole refuses the whole face; filling it without that hole would cover
    // the opening. The face counts once however many corners are bad.
    if (!finite) {
        ++mSkippedFaces;
        warnNonFinite(face);
        return false;
    }
    mRecords.reserve(mCoords.size());
    return true;
}

void Triangulator::setTessNormal(const Mesh::Polygon& face) {
    // The tessellator winds its output counter-clockwise about this normal, so a stale stored
    // normal pointing against the ring would flip every triangle. The ring's own (Newell) normal
    // decides; the stored one is kept when it agrees.
    const std::size_t n = mContourEnds.empty() ? 0 : mContourEnds.front();
    double nx = 0, ny = 0, nz = 0;
    // Coordinates are taken relative to the first corner, which keeps precision for faces far from
    // the origin. The unit square (0,0), (1,0), (1,1), (0,1) in the xy plane sums to (0, 0, 2):
    // twice its area, pointing to the side from which it runs counter-clockwise.
    if (n > 0) {
        const auto& o = mCoords[0];
        for (std::size_t i = 0; i < n; ++i) {
            const auto& a = mCoords[i];
            const auto& b = mCoords[(i + 1) % n];
            const double ay = a[1] - o[1], az = a[2] - o[2], ax = a[0] - o[0];
            const double by = b[1] - o[1], bz = b[2] - o[2], bx = b[0] - o[0];
            nx += (ay - by) * (az + bz);
            ny += (az - bz) * (ax + bx);
            nz += (ax - bx) * (ay + by);
        }
    }
    const Vector3f& s = face.normal;
    const double storedLength = std::sqrt(double{s.x} * s.x + double{s.y} * s.y + double{s.z} * s.z);
    const double newellLength = std::sqrt(nx * nx + ny * ny + nz * nz);
    const double agreement = s.x * nx + s.y * ny + s.z * nz;
    // A ring without area has no direction of its own, so the stored normal is used even if it is
    // zero. GLU takes (0, 0, 0) as a request to work out the normal itself.
    if (newellLength > 1e-25 && !(storedLength > 1e-25 && agreement > 0))
        mTessNormal = {nx / newellLength, ny / newellLength, nz / newellLength};
    else
        mTessNormal = {s.x, s.y, s.z};
    gluTessNormal(mTess, mTessNormal[0], mTessNormal[1], mTessNormal[2]);
}

bool Triangulator::tessellateLarge() {
    // A false result means that nothing was emitted and GLU has to take the face; tessellate
    // depends on this, or triangles would appear twice. The corner count covers the holes as well.
    if (mCoords.size() < LARGE_FACE_CORNERS)
        return false;
    // A frame of the plane about the normal: e1 x e2 = n, so counter-clockwise in the plane is
    // counter-clockwise about the normal, as the tessellator winds its output.
    const double length =
        std::sqrt(mTessNormal[0] * mTessNormal[0] + mTessNormal[1] * mTessNormal[1] + mTessNormal[2] * mTessNormal[2]);
    // Written as a negated comparison so that a NaN length is refused along with a tiny one.
    if (!(length > 1e-25))
        return false;
    const Vector3d n{mTessNormal[0] / length, mTessNormal[1] / length, mTessNormal[2] / length};
    const double ax = std::fabs(n.x), ay = std::fabs(n.y), az = std::fabs(n.z);
    // The axis with the smallest component of n is the one farthest from parallel to it, so the
    // cross product cannot come close to zero. For n = (0, 0, 1) the x axis is taken, which gives
    // e1 = (0, -1, 0) and e2 = (1, 0, 0).
    const Vector3d axis = ax <= ay && ax <= az ? Vector3d{1, 0, 0} : (ay <= az ? Vector3d{0, 1, 0} : Vector3d{0, 0, 1});
    Vector3d e1;
    Vector3d::cross(e1, axis, n);
    double e1Length;
    Vector3d::normalizeGetLength(e1, e1Length);
    Vector3d e2;
    Vector3d::cross(e2, n, e1);
    const auto& o = mCoords.front();
    mPlanar.resize(mCoords.size());
    for (std::size_t i = 0; i < mCoords.size(); ++i) {
        // Measured from the first corner, so that a large offset of the face does not use up the
        // precision of the plane coordinates.
        const double dx = mCoords[i][0] - o[0], dy = mCoords[i][1] - o[1], dz = mCoords[i][2] - o[2];
        mPlanar[i] = {dx * e1.x + dy * e1.y + dz * e1.z, dx * e2.x + dy * e2.y + dz * e2.z};
    }
    // Both directions are measured because a comb looks narrow along one axis and wide along the
    // other. A width of exactly SWEEP_WIDTH still goes to GLU.
    if (std::max(sweepWidth(mPlanar, mContourEnds, 0, mSweepEvents),
                 sweepWidth(mPlanar, mContourEnds, 1, mSweepEvents)) <= SWEEP_WIDTH)
        return false;
    if (!cgal::triangulateRings(mPlanar, mContourEnds, mTriangles))
        return false;
    mCombined.clear();
    mHasCombinedPolygon = false;
    // Grows to at least twice the capacity, as reserving the exact size for each face would copy
    // all the faces every time. With 3500 of 4000 places used and 1200 triangles to come, it
    // reserves 8000 instead of 4700.
    if (mMode != 1 && mFaces.capacity() - mFaces.size() < mTriangles.size())
        mFaces.reserve(std::max(mFaces.size() + mTriangles.size(), 2 * mFaces.capacity()));
    // The triangles count corners through all rings, outer ring first, which is also the order of
    // mRecords. No GLU frame is on the stack here, so an exception from emitTriangle can simply
    // propagate.
    for (const auto& t : mTriangles)
        emitTriangle(mRecords[t[0]], mRecords[t[1]], mRecords[t[2]]);
    return true;
}

// Expects prepare, the filled records and setTessNormal for the same face to have come before.
// mCoords and mRecords must have equal length.
void Triangulator::tessellate() {
    if (tessellateLarge())
        return;
    mCombined.clear();
    mHasCombinedPolygon = false;
    mCallbackError = nullptr;
    {
        const ErrorCounterScope scope(&mErrorCount);
        gluTessBeginPolygon(mTess, this);
        std::size_t i = 0;
        for (const std::size_t end : mContourEnds) {
            gluTessBeginContour(mTess);
            // GLU holds on to both pointers until gluTessEndPolygon, so neither vector may grow or
            // be cleared while the polygon is open.
            for (; i < end; ++i)
                gluTessVertex(mTess, mCoords[i].data(), &mRecords[i]);
            gluTessEndContour(mTess);
        }
        gluTessEndPolygon(mTess);
    }
    // If an error kept the last primitive from being ended, pointers to this face's records could
    // remain here; they would dangle once the next face refills the lists.
    mPrimitive.clear();
    // The member is emptied before the throw, so the exception is not kept alive in the
    // triangulator.
    if (mCallbackError)
        std::rethrow_exception(std::exchange(mCallbackError, nullptr));
}

// --- mesh output ---

std::unique_ptr<Mesh> Triangulator::triangulate(const Mesh& mesh, std::vector<std::uint32_t>* faceMap,
                                                bool keepFaceMaterials) {
    // Without a face map the materials per face are not rebuilt even if keepFaceMaterials is set,
    // since the map is what tells which source face a triangle came from.
    return triangulateMesh(mesh, faceMap, keepFaceMaterials, false);
}

std::unique_ptr<Mesh> Triangulator::triangulateFacesWithHoles(const Mesh& mesh, std::vector<std::uint32_t>* faceMap) {
    // Faces without holes are copied with all their corners, so the result may still contain
    // polygons of more than three corners.
    return triangulateMesh(mesh, faceMap, true, true);
}

std::unique_ptr<Mesh> Triangulator::triangulateMesh(const Mesh& mesh, std::vector<std::uint32_t>* faceMap,
                                                    bool keepFaceMaterials, bool onlyFacesWithHoles) {
    reset(0);
    mPositionsFromList = false;
    mSource = &mesh;
    mFaceMap = faceMap;
    if (faceMap) {
        faceMap->clear();
        faceMap->reserve(mesh.faces.size());
    }
    const HoleIndex holeIndex(mesh);
    // As many faces as a face of n corners and h holes of m corners each gives without corners
    // added: n - 2 + sum(m + 2).
    std::size_t expected = 0;
    for (std::size_t i = 0; i < mesh.faces.size(); ++i) {
        const std::size_t n = mesh.faces[i].indices.size();
        // A square with one square hole gives 2 for the face and 6 for the hole, 8 triangles in
        // all. Only memory depends on this number; added vertices can make it too small, and
        // mFaces then grows.
        if (n >= 3)
            expected += holeIndex.isHole[i] ? n + 2 : n - 2;
    }
    mFaces.reserve(expected);
    for (std::size_t i = 0; i < mesh.faces.size(); ++i) {
        const auto f = static_cast<std::uint32_t>(i);
        const Mesh::Polygon& face = mesh.faces[i];
        // A hole has no triangles of its own: its ring is fed along with the face that heads its
        // group. Faces of fewer than three corners are left out of the result.
        if (holeIndex.isHole[i] || face.indices.size() < 3)
            continue;
        const std::span<const std::uint32_t> holes = holeIndex.holesOf(f);
        if (holes.empty() && (face.indices.size() == 3 || onlyFacesWithHoles)) {
            // A triangle is output as it is, but refused like a tessellated face; a face only
            // copied (faces without holes of triangulateFacesWithHoles) stays as it is.
            if (!onlyFacesWithHoles && !finiteCorners(face.indices, mesh.vertices)) {
                ++mSkippedFaces;
                warnNonFinite(f);
                continue;
            }
            mFaces.push_back(face);
            if (faceMap)
                faceMap->push_back(f);
            continue;
        }
        if (!prepare(mesh, f, holes))
            continue;
        // These members are the context the callbacks work in, as GLU hands them nothing but the
        // triangulator. They must be set before tessellate.
        mFace = &face;
        mFaceIndex = f;
        mFaceLists = indexLists(face);
        // The order, outer ring first and then the holes as listed, has to repeat that of prepare,
        // because coordinate i and record i are fed as a pair.
        for (std::size_t k = 0; k < face.indices.size(); ++k)
            mRecords.push_back(Record{&face, static_cast<std::uint32_t>(k)});
        for (std::uint32_t h : holes) {
            mFaceLists |= indexLists(mesh.faces[h]);
            for (std::size_t k = 0; k < mesh.faces[h].indices.size(); ++k)
                mRecords.push_back(Record{&mesh.faces[h], static_cast<std::uint32_t>(k)});
        }
        setTessNormal(face);
        tessellate();
    }

    auto result = std::make_unique<Mesh>(mesh.name, mesh.material);
    result->faces = std::move(mFaces);
    // Added vertices exist only in the private copies, and faces refer to them by index. Taking
    // the source lists in that case would leave those indices without a vertex.
    if (mHasPrivateCopies) {
        result->vertices = std::move(mVertices);
        result->normals = std::move(mNormals);
        result->uvSets = std::move(mUVs);
    } else {
        result->vertices = mesh.vertices;
        result->normals = mesh.normals;
        result->uvSets = mesh.uvSets;
    }
    freeBuffers();
    mSource = nullptr;
    mFace = nullptr;
    mFaceMap = nullptr;

    // Done while the map still has one entry per face of the result, before the cleanup below
    // removes any.
    if (keepFaceMaterials && !mesh.faceMaterials.empty() && faceMap)
        Mesh::rebuildFaceMaterials(mesh, *result, *faceMap);

    mesh::updateFaceNormals(*result);
    if (result->vertices.size() != mesh.vertices.size() || !mesh.holes.empty()) {
        // Emptied faces stay until the end, so that the face map can lose the same entries.
        mesh::cleanupFaceIndices(*result, true, true, nullptr, true);
        mesh::removeFacesBelowArea(*result, SMALLEST_AREA, true);
        std::vector<std::uint32_t> removed;
        mesh::removeEmptyFaces(*result, &removed);
        if (faceMap && !removed.empty()) {
            // Removes the same positions from the map in place. This expects removed in ascending
            // order: with {1, 3} the map {5, 5, 6, 8} becomes {5, 6}.
            std::size_t write = 0, next = 0;
            for (std::size_t i = 0; i < faceMap->size(); ++i) {
                if (next < removed.size() && removed[next] == i) {
                    ++next;
                    continue;
                }
                (*faceMap)[write++] = (*faceMap)[i];
            }
            faceMap->resize(write);
        }
        // Comes last, since the removal of faces is what can leave vertices without a user.
        mesh::removeUnusedVertices(*result);
    }
    result->resetCache();
    return result;
}

// --- triangle arrays ---

void Triangulator::appendFlatCorner(const Mesh& mesh, const Mesh::Polygon& polygon, std::size_t k,
                                    bool negateStoredNormal) {
    // Adds one output vertex per polygon corner, so a mesh vertex shared by three faces is output
    // three times, each time with the normal and UVs of that face.
    const std::uint32_t v = polygon.indices[k];
    const Vector3f& p = mesh.vertices.at(v);
    mOutVertices.insert(mOutVertices.end(), {p.x, p.y, p.z});
    Vector3f n = polygon.normal;
    // Normals per corner win over the polygon's stored one. For hole corners the stored normal is
    // negated, so that a hole wound against its outer face gets the outer face's direction.
    if (!polygon.normalIndices.empty())
        n = mesh.normals.at(polygon.normalIndices.at(k));
    else if (negateStoredNormal)
        n = Vector3f{-n.x, -n.y, -n.z};
    mOutNormals->insert(mOutNormals->end(), {n.x, n.y, n.z});
    for (std::size_t s = 0; s < UV_SET_COUNT; ++s) {
        if (!mOutUVs[s])
            continue;
        const Vector2f* uv = nullptr;
        // A set the material has a texture for, but the polygon has no indices for, borrows the
        // coordinates of set 0 for this corner.
        if (!polygon.uvIndices[s].empty())
            uv = &mesh.uvSets[s].at(polygon.uvIndices[s].at(k));
        else if (s > 0 && mTextureFlags[s] && !polygon.uvIndices[0].empty())
            uv = &mesh.uvSets[0].at(polygon.uvIndices[0].at(k));
        // A corner without coordinates in a present set gets (0, 0): each set keeps two floats
        // per output vertex, aligned with the positions.
        const Vector2f zero{0, 0};
        mOutUVs[s]->insert(mOutUVs[s]->end(), {(uv ? *uv : zero).x, (uv ? *uv : zero).y});
    }
    // Overwritten by every later corner that uses the same mesh vertex, so the last one remains;
    // the edges are mapped through it. The index v is in range here, as the at() above has checked
    // it against the vertices.
    const auto out = static_cast<std::uint32_t>(mOutVertices.size() / 3 - 1);
    mLastOutput[v] = out;
    mWasOutput[v] = true;
}

std::shared_ptr<TriangleMesh> Triangulator::triangulateToTriangleMesh(const Mesh& mesh, const Material& material,
                                                                      std::size_t uvSetCount) {
    reset(1);
    mPositionsFromList = false;
    // The mesh model always holds ten UV sets; sets without coordinates or texture stay absent.
    const std::size_t setCount = std::min(uvSetCount, UV_SET_COUNT);
    Material::getUVSetTextureFlags(material, mTextureFlags);
    for (std::size_t s = 0; s < setCount; ++s) {
        // A set can be needed without coordinates of its own: if the material has a texture in it,
        // appendFlatCorner fills it from set 0 or with zeros.
        if (!mesh.uvSets[s].empty() || mTextureFlags[s])
            mOutUVs[s].emplace();
    }
    mOutNormals.emplace();

    std::size_t triangles = 0, corners = 0;
    for (const Mesh::Polygon& f : mesh.faces) {
        corners += f.indices.size();
        // The test keeps the unsigned subtraction from wrapping for faces with no corner or one.
        if (f.indices.size() >= 2)
            triangles += f.indices.size() - 2;
    }
    mOutIndices.reserve(3 * triangles);
    mOutVertices.reserve(3 * corners);
    mOutNormals->reserve(3 * corners);
    mLastOutput.assign(mesh.vertices.size(), 0);
    mWasOutput.assign(mesh.vertices.size(), false);

    const HoleIndex holeIndex(mesh);
    for (std::size_t i = 0; i < mesh.faces.size(); ++i) {
        const auto f = static_cast<std::uint32_t>(i);
        const Mesh::Polygon& face = mesh.faces[i];
        if (holeIndex.isHole[i])
            continue;
        const std::size_t n = face.indices.size();
        if (n < 3) {
            // No triangles, but the corners are output so that the edges of such faces name
            // vertices that exist.
            for (std::size_t k = 0; k < n; ++k)
                appendFlatCorner(mesh, face, k, false);
            continue;
        }
        const std::span<const std::uint32_t> holes = holeIndex.holesOf(f);
        // Corner k of the outer ring becomes output vertex base + k, since appendFlatCorner adds
        // exactly one vertex each time. With 12 vertices output before, a face of 5 corners takes
        // 12 to 16 and its first hole starts at 17.
        const auto base = static_cast<std::uint32_t>(mOutVertices.size() / 3);
        if (holes.empty() && n == 3) {
            if (!finiteCorners(face.indices, mesh.vertices)) {
                ++mSkippedFaces;
                warnNonFinite(f);
                continue;
            }
            for (std::size_t k = 0; k < 3; ++k)
                appendFlatCorner(mesh, face, k, false);
            mOutIndices.insert(mOutIndices.end(), {base, base + 1, base + 2});
            continue;
        }
        // Has to come before the corners are appended, so that a refused face leaves no vertices
        // behind.
        if (!prepare(mesh, f, holes))
            continue;
        for (std::size_t k = 0; k < n; ++k) {
            appendFlatCorner(mesh, face, k, false);
            mRecords.push_back(Record{nullptr, base + static_cast<std::uint32_t>(k)});
        }
        for (std::uint32_t h : holes) {
            const Mesh::Polygon& hole = mesh.faces[h];
            for (std::size_t k = 0; k < hole.indices.size(); ++k) {
                // Read before the append, when the vertex count is still the number the corner is
                // about to get.
                mRecords.push_back(Record{nullptr, static_cast<std::uint32_t>(mOutVertices.size() / 3)});
                appendFlatCorner(mesh, hole, k, true);
            }
        }
        setTessNormal(face);
        tessellate();
    }

    // Edges in key order, each end mapped to the last output vertex made from it. An edge with
    // an end that was never output (a face skipped for bad coordinates) would name no vertex.
    std::vector<std::uint32_t> pairs;
    // The pairs name mesh vertices, while the output has one vertex per corner, so they cannot be
    // passed on as they are.
    getEdgeIndexPairs(*mesh.getConnectivity(), pairs);
    std::vector<std::uint32_t> edges;
    edges.reserve(pairs.size());
    for (std::size_t e = 0; e + 1 < pairs.size(); e += 2) {
        const std::uint32_t a = pairs[e], b = pairs[e + 1];
        if (a >= mWasOutput.size() || b >= mWasOutput.size() || !mWasOutput[a] || !mWasOutput[b])
            continue;
        edges.push_back(mLastOutput[a]);
        edges.push_back(mLastOutput[b]);
    }
    // A mesh without any triangle still gets one index triple if it has an edge: the first edge as
    // a triangle without area, running there and back.
    if (mOutIndices.empty() && edges.size() >= 2)
        mOutIndices.insert(mOutIndices.end(), {edges[0], edges[1], edges[0]});

    mLastOutput = {};
    mWasOutput = {};
    return mFactory.create(std::move(mOutVertices), std::move(mOutNormals), std::move(mOutUVs), std::move(mOutIndices),
                           std::optional<TriangleMesh::IndexList>(std::move(edges)));
}

std::shared_ptr<TriangleMesh> Triangulator::triangulateFace(const Mesh& mesh, std::vector<float> vertices,
                                                            int edgeMode) {
    reset(1);
    mPositionsFromList = true;
    // The caller's list becomes the output list and keeps its numbering: output vertex i is mesh
    // vertex i. Vertices added by combineFlat come after them.
    mOutVertices = std::move(vertices);
    std::size_t triangles = 0;
    for (const Mesh::Polygon& f : mesh.faces) {
        if (f.indices.size() >= 3)
            triangles += f.indices.size() - 2;
    }
    mOutIndices.reserve(3 * triangles);

    const HoleIndex holeIndex(mesh);
    for (std::size_t i = 0; i < mesh.faces.size(); ++i) {
        const auto f = static_cast<std::uint32_t>(i);
        const Mesh::Polygon& face = mesh.faces[i];
        if (holeIndex.isHole[i] || face.indices.size() < 3)
            continue;
        if (face.indices.size() == 3) {
            if (!finiteCorners(face.indices, mOutVertices)) {
                ++mSkippedFaces;
                warnNonFinite(f);
                continue;
            }
            // Mesh indices can be used directly because the output keeps the numbering of the mesh
            // vertices.
            mOutIndices.insert(mOutIndices.end(), face.indices.begin(), face.indices.end());
            continue;
        }
        const std::span<const std::uint32_t> holes = holeIndex.holesOf(f);
        if (!prepare(mesh, f, holes))
            continue;
        // Here a record carries the mesh vertex number itself, so corners shared by several faces
        // share one output vertex, unlike in triangulateToTriangleMesh.
        for (std::uint32_t v : face.indices)
            mRecords.push_back(Record{nullptr, v});
        for (std::uint32_t h : holes) {
            for (std::uint32_t v : mesh.faces[h].indices)
                mRecords.push_back(Record{nullptr, v});
        }
        setTessNormal(face);
        tessellate();
    }

    std::optional<TriangleMesh::IndexList> edges;
    if (edgeMode == 1) {
        edges.emplace();
        // No mapping is needed, since the numbers of the mesh vertices are also those of the
        // output, even if the tessellation appended some.
        getEdgeIndexPairs(*mesh.getConnectivity(), *edges);
    } else if (edgeMode == 2) {
        for (const Mesh::Polygon& e : mesh.edges) {
            // Mode 2 puts the mesh's own two-corner edges among the triangles, as triangles
            // without area: an edge from 4 to 7 becomes {4, 7, 7}. The edge list itself stays
            // absent, as it does for any mode other than 1.
            if (e.indices.size() == 2)
                mOutIndices.insert(mOutIndices.end(), {e.indices[0], e.indices[1], e.indices[1]});
        }
    }
    mPositionsFromList = false;
    return mFactory.create(std::move(mOutVertices), std::nullopt, TriangleMesh::UVLists{}, std::move(mOutIndices),
                           std::move(edges));
}

} // namespace util
