#include "util/Geometry.h"

#include <cmath>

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

void Geometry::addRef() {
    mRefCount.fetch_add(1, std::memory_order_relaxed);
}

std::int32_t Geometry::release() {
    return mRefCount.fetch_sub(1, std::memory_order_acq_rel) - 1;
}

void Geometry::destroy() {
    delete this;
}

void Geometry::makeUnique(GeometryPtr& holder) {
    Geometry* g = holder.get();
    if (!g)
        return;
    if (!g->mSharedContent && g->getRefCount() < 2)
        return;
    holder.reset(new Geometry(*g));
}

void Geometry::setFitBox(GeometryPtr& holder, const std::array<float, 3>& size, const std::array<float, 3>& offset) {
    if (!holder)
        return;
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
        mesh->updateFaceNormals();
        mesh->resetCache();
    }
}

void Geometry::reverseNormals(GeometryPtr& holder) {
    if (!holder)
        return;
    makeUnique(holder);
    for (const auto& mesh : holder->mMeshes) {
        if (mesh)
            mesh->reverseNormals();
    }
}

std::array<float, 6> Geometry::getBoundingBox() const {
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
        const float divisor = std::fabs(double(extent)) > 1e-25 ? 1.0f / extent : 1.0f;
        float s = mFitSize[a];
        s = s >= 0.0f ? std::max(s, 1e-5f) : std::min(s, -1e-5f);
        factor[a] = s * divisor;
    }
    Matrixf m = Matrixf::identity();
    Matrixf::translateXYZ(m, mFitOffset[0], mFitOffset[1], mFitOffset[2]);
    for (int a = 0; a < 3; ++a) {
        for (int i = 0; i < 3; ++i)
            m.m[4 * a + i] *= factor[a];
    }
    for (int i = 0; i < 3; ++i)
        m.m[12 + i] += m.m[i] * -box[0] + m.m[4 + i] * -box[1] + m.m[8 + i] * -box[2];
    return m;
}

} // namespace util
