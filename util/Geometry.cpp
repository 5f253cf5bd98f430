/*
 * Manages a reference-counted list of meshes that is copied before an edit when another holder
 * might see the change. The static editing functions take the holder itself, because they may have
 * to swap in a private copy before writing. The fit box stays apart from the vertices and takes
 * effect only through getFitTrafo, whose matrix is combined with a placement matrix. The plane
 * test tries the bounding box first and turns to transformed vertices only when that is undecided.
 * Plane and slope calculations carry normals by cofactors.
 */
#include "util/Geometry.h"
#include "util/mesh/FaceNormals.h"

#include <algorithm>
#include <cmath>
#include <typeinfo>

namespace util {

namespace {
constexpr float FLOAT_MAX = 3.4028235e38f;
}

Geometry::Geometry(std::string name, std::vector<std::unique_ptr<Mesh>> meshes)
    : mSharedContent(true), mName(std::move(name)), mMeshes(std::move(meshes)) {}

Geometry::Geometry(std::string name, std::unique_ptr<Mesh> mesh) : mSharedContent(true), mName(std::move(name)) {
    mMeshes.push_back(std::move(mesh));
}

Geometry::Geometry(const Geometry& other)
    : mSharedContent(false), mName(other.mName), mFitSize(other.mFitSize), mFitOffset(other.mFitOffset) {
    mMeshes.reserve(other.mMeshes.size());
    // Null entries stay null, so mesh indices match those of the source.
    for (const auto& mesh : other.mMeshes)
        mMeshes.push_back(mesh ? std::make_unique<Mesh>(*mesh) : nullptr);
}

Geometry::Geometry(const Geometry& other, const Matrixf& m)
    : mSharedContent(false), mName(other.mName), mFitSize(other.mFitSize), mFitOffset(other.mFitOffset) {
    mMeshes.reserve(other.mMeshes.size());
    for (const auto& mesh : other.mMeshes)
        mMeshes.push_back(mesh ? std::make_unique<Mesh>(*mesh, m) : nullptr);
}

Geometry::~Geometry() = default;

// Relaxed order is enough here, since adding a reference publishes no data. The decrement in
// release needs acquire and release order, so that the thread reaching 0 sees the other holders'
// writes before it destroys the geometry.
void Geometry::addRef() {
    mRefCount.fetch_add(1, std::memory_order_relaxed);
}

std::int32_t Geometry::release() {
    return mRefCount.fetch_sub(1, std::memory_order_acq_rel) - 1;
}

// The destructor is private, so a geometry must be created with new and end here.
void Geometry::destroy() {
    delete this;
}

void Geometry::makeUnique(GeometryPtr& holder) {
    Geometry* g = holder.get();
    if (!g)
        return;
    // A count of 1 is the holder's own reference; from 2 on somebody else would see the edit.
    if (!g->mSharedContent && g->getRefCount() < 2)
        return;
    holder.reset(new Geometry(*g));
}

void Geometry::claim(GeometryPtr& holder) {
    if (holder && holder->getRefCount() == 1)
        holder->mSharedContent = false;
}

void Geometry::place(GeometryPtr& holder, const Matrixf& m) {
    Geometry* g = holder.get();
    if (!g)
        return;
    // The copy would make every mesh a plain Mesh: a subclass is copied as before.
    const bool plain = std::all_of(g->mMeshes.begin(), g->mMeshes.end(),
                                   [](const auto& mesh) { return !mesh || typeid(*mesh) == typeid(Mesh); });
    // The type test is for the exact class, so one mesh of a derived type sends the whole geometry
    // down the copying path.
    if (g->mSharedContent || g->getRefCount() >= 2 || !plain) {
        holder.reset(new Geometry(*g, m));
        return;
    }
    for (const auto& mesh : g->mMeshes) {
        if (mesh)
            mesh->transform(m);
    }
}

void Geometry::setFitBox(GeometryPtr& holder, const std::array<float, 3>& size, const std::array<float, 3>& offset) {
    if (!holder)
        return;
    // Tested before makeUnique, so storing an unchanged box never costs a deep copy.
    if (holder->mFitSize == size && holder->mFitOffset == offset)
        return;
    makeUnique(holder);
    holder->mFitSize = size;
    holder->mFitOffset = offset;
}

bool Geometry::hasDefaultFitBox(const GeometryPtr& holder) {
    return holder && holder->mFitSize == std::array<float, 3>{1, 1, 1} &&
           holder->mFitOffset == std::array<float, 3>{0, 0, 0};
}

void Geometry::mirror(GeometryPtr& holder, bool x, bool y, bool z) {
    if (!holder)
        return;
    makeUnique(holder);
    // Taken once, before a vertex moves, so that all meshes turn about the same maximum. A
    // coordinate c becomes max - c: values from 2 to 5 end up from 3 to 0. The shift of the
    // minimum does not matter to getFitTrafo, which subtracts it again.
    const std::array<float, 6> box = holder->getBoundingBox();
    const bool flags[3] = {x, y, z};
    for (const auto& mesh : holder->mMeshes) {
        if (!mesh)
            continue;
        for (Vector3f& v : mesh->vertices) {
            float* c[3] = {&v.x, &v.y, &v.z};
            for (int a = 0; a < 3; ++a) {
                if (flags[a])
                    *c[a] = box[3 + a] - *c[a];
            }
        }
        // Face normals and cached data still describe the old vertices, so both are renewed once
        // the whole mesh has been rewritten.
        mesh::updateFaceNormals(*mesh);
        mesh->resetCache();
    }
}

void Geometry::reverseNormals(GeometryPtr& holder) {
    if (!holder)
        return;
    makeUnique(holder);
    for (const auto& mesh : holder->mMeshes) {
        if (mesh)
            mesh::reverseNormals(*mesh);
    }
}

std::array<float, 6> Geometry::getBoundingBox() const {
    // Starts inverted, so the first mesh replaces both ends on every axis.
    std::array<float, 6> box{FLOAT_MAX, FLOAT_MAX, FLOAT_MAX, -FLOAT_MAX, -FLOAT_MAX, -FLOAT_MAX};
    for (const auto& mesh : mMeshes) {
        if (!mesh)
            continue;
        const std::array<float, 6> b = mesh->getBoundingBox();
        for (int a = 0; a < 3; ++a) {
            box[a] = std::min(box[a], b[a]);
            box[3 + a] = std::max(box[3 + a], b[3 + a]);
        }
    }
    return box;
}

Matrixf Geometry::getFitTrafo() const {
    const std::array<float, 6> box = getBoundingBox();
    float factor[3];
    for (int a = 0; a < 3; ++a) {
        const float extent = box[3 + a] - box[a];
        // A flat axis has no extent to divide by and keeps its scale at the fit size alone.
        const float divisor = std::fabs(double(extent)) > 1e-25 ? 1.0f / extent : 1.0f;
        float s = mFitSize[a];
        // Holds the size at least 1e-5 away from zero but keeps its sign, so a zero size does not
        // flatten the matrix and a negative one still mirrors.
        s = s >= 0.0f ? std::max(s, 1e-5f) : std::min(s, -1e-5f);
        factor[a] = s * divisor;
    }
    Matrixf m = Matrixf::identity();
    Matrixf::translateXYZ(m, mFitOffset[0], mFitOffset[1], mFitOffset[2]);
    for (int a = 0; a < 3; ++a) {
        for (int i = 0; i < 3; ++i)
            m.m[4 * a + i] *= factor[a];
    }
    // Multiplies T(-min) in from the right, which needs the columns already scaled. For x from 10
    // to 14, size 2 and offset 1, the factor is 0.5 and x = 14 lands at 1 + 0.5 * 4 = 3.
    for (int i = 0; i < 3; ++i)
        m.m[12 + i] += m.m[i] * -box[0] + m.m[4 + i] * -box[1] + m.m[8 + i] * -box[2];
    return m;
}

int Geometry::classifyAgainstPlane(const Matrixf& trafo, const Matrixf& fitTrafo, const std::array<float, 4>& plane,
                                   GeometryPtr* copyOut) const {
    Matrixf placed;
    Matrixf::multiply(placed, trafo, fitTrafo);
    // The plane is brought to the untransformed meshes, so the cached box can be tested without
    // moving a vertex.
    const std::array<float, 4> local = transformPlane(plane, Matrixf::invertOrThrow(placed));

    // Box corners that minimise and maximise the carried plane's value.
    const std::array<float, 6> box = getBoundingBox();
    float low = local[3];
    float high = local[3];
    for (int a = 0; a < 3; ++a) {
        const float n = local[a];
        // The sign of n picks the box end: for n = -1 and a box from 2 to 5, low gains -5 and high
        // gains -2.
        low += n * (n >= 0.0f ? box[a] : box[3 + a]);
        high += n * (n >= 0.0f ? box[3 + a] : box[a]);
    }
    const bool mirrored = ((trafo.m[0] < 0.0f) + (trafo.m[5] < 0.0f) + (trafo.m[10] < 0.0f)) % 2 == 1;
    if (low > 0.0f)
        return mirrored ? 1 : 0;
    if (high < 0.0f)
        return mirrored ? 0 : 1;

    GeometryPtr own;
    GeometryPtr& copy = copyOut ? *copyOut : own;
    // A copy passed in is tested as it stands, so it must come from this geometry and the same two
    // matrices.
    if (!copy)
        copy.reset(new Geometry(*this, placed));
    int result = -1;
    for (std::size_t i = 0; i < copy->getMeshCount(); ++i) {
        const Mesh& mesh = copy->getMesh(i);
        int side = 0; // 0 undecided, 1 positive, -1 negative
        for (const Vector3f& v : mesh.vertices) {
            // These vertices are already placed, so the caller's plane applies here, not the local
            // one.
            const float u = plane[0] * v.x + plane[1] * v.y + plane[2] * v.z + plane[3];
            if (std::fabs(double(u)) < 0.0008)
                continue;
            const int s = u < 0.0f ? -1 : 1;
            if (side == 0)
                side = s;
            else if (side != s)
                return 2;
        }
        // A mesh lying wholly within the tolerance counts as positive, so together with a negative
        // mesh it yields 2.
        const int meshResult = side < 0 ? 1 : 0;
        if (result >= 0 && result != meshResult)
            return 2;
        result = meshResult;
    }
    return result < 0 ? 0 : result;
}

bool Geometry::isClosedSurface() const {
    bool any = false;
    for (const auto& mesh : mMeshes) {
        if (!mesh || mesh->isEmpty())
            continue;
        if (!mesh->isClosedSurface())
            return false;
        any = true;
    }
    return any;
}

std::array<float, 4> transformPlane(const std::array<float, 4>& plane, const Matrixf& m) {
    Matrixf c;
    // Cofactors keep the normal perpendicular under uneven scaling. Doubling x turns (1, 1, 0)
    // into the direction (1, 2, 0), still at right angles to the in-plane direction (1, -1, 0),
    // which becomes (2, -1, 0).
    Matrixf::cofactors(m, c);
    const Vector3f n{plane[0], plane[1], plane[2]};
    Vector3f carried;
    Matrixf::transformVector(c, n, carried);
    float length;
    Vector3f::normalizeGetLength(carried, length);
    // The point of the plane nearest the origin; -d n for a unit normal.
    const float nn = Vector3f::dot(n, n);
    // Dividing by nn admits normals of other lengths: for (0, 2, 0, -6), t is 6 / 4 and the foot
    // is (0, 3, 0). A zero normal uses the origin.
    const float t = nn > 1e-25f ? -plane[3] / nn : 0.0f;
    const Vector3f foot{t * n.x, t * n.y, t * n.z};
    Vector3f moved;
    Matrixf::transformPoint(m, foot, moved);
    return {carried.x, carried.y, carried.z, -Vector3f::dot(carried, moved)};
}

void getMaxSlope(const std::vector<Mesh::Polygon>& polygons, const Matrixf& m, double& angle, Vector3d& direction) {
    constexpr double DEGREES = 57.29577951308232;
    angle = 0.0;
    direction = Vector3d{0, 0, 0};
    Matrixf c;
    Matrixf::cofactors(m, c);
    for (const Mesh::Polygon& p : polygons) {
        Vector3f n;
        Matrixf::transformVector(c, p.normal, n);
        float length;
        Vector3f::normalizeGetLength(n, length);
        Vector3d h{n.x, 0.0, n.z};
        const double hl = std::sqrt(h.x * h.x + h.z * h.z);
        // An almost upright normal has no reliable horizontal direction, so z stands in. Its angle
        // to z may then slightly exceed 90, which the flip below folds back.
        if (hl < 0.0008)
            h = Vector3d{0, 0, 1};
        else
            h = Vector3d{h.x / hl, 0.0, h.z / hl};
        double v = angleBetweenUnitVectors(Vector3d{n.x, n.y, n.z}, h) * DEGREES;
        if (v > 90.0) {
            h = Vector3d{-h.x, -h.y, -h.z};
            v = 180.0 - v;
        }
        // The normal (0.6, 0.8, 0) lies about 53.13 degrees from (1, 0, 0), so the slope is about
        // 36.87.
        const double slope = 90.0 - v;
        // Strictly greater, so the first of equally steep polygons supplies the direction.
        if (slope > angle) {
            angle = slope;
            direction = h;
        }
    }
}

std::size_t Geometry::removeFacelessMeshes() {
    // Moves the faceless meshes intact to the back, where erase deletes them. The predicate
    // dereferences each entry, so the list must hold no null mesh.
    const auto kept = std::stable_partition(mMeshes.begin(), mMeshes.end(),
                                            [](const std::unique_ptr<Mesh>& m) { return !m->faces.empty(); });
    const auto removed = static_cast<std::size_t>(mMeshes.end() - kept);
    if (removed != 0)
        mMeshes.erase(kept, mMeshes.end());
    return removed;
}

} // namespace util
