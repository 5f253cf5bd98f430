#pragma once

#include "util/GeometryPtr.h"
#include "util/Matrix.h"
#include "util/Mesh.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace util {

// A named list of owned meshes with a fit box, shared between holders through GeometryPtr and
// copied before the first change when it is shared (copy on write). Its coordinates are never
// rewritten to a scope: getFitTrafo maps the bounding box of all meshes onto the fit box.
class Geometry {
public:
    // Geometries made from meshes are shared content: copied before their first change even
    // with a single holder.
    Geometry(std::string name, std::vector<std::unique_ptr<Mesh>> meshes);
    Geometry(std::string name, std::unique_ptr<Mesh> mesh);
    // Deep copies: every mesh becomes a plain Mesh (subclass fields are not kept), the cache of
    // each starts empty; not shared content, count 0.
    Geometry(const Geometry& other);
    Geometry(const Geometry& other, const Matrixf& m);
    Geometry& operator=(const Geometry&) = delete;

    void addRef();
    // The new count; the caller destroys the geometry at 0.
    std::int32_t release();
    // Deletes the geometry with its meshes.
    void destroy();

    std::size_t getMeshCount() const { return mMeshes.size(); }
    Mesh& getMesh(std::size_t i) const { return *mMeshes[i]; }
    const std::string& getName() const { return mName; }
    bool isSharedContent() const { return mSharedContent; }
    std::int32_t getRefCount() const { return mRefCount.load(std::memory_order_acquire); }
    const std::array<float, 3>& getFitSize() const { return mFitSize; }
    const std::array<float, 3>& getFitOffset() const { return mFitOffset; }

    // Gives the holder a private geometry when it is shared content or held more than once.
    static void makeUnique(GeometryPtr& holder);
    // Nothing when equal to the current box (exactly); otherwise makeUnique, then stores it.
    static void setFitBox(GeometryPtr& holder, const std::array<float, 3>& size, const std::array<float, 3>& offset);
    static bool hasDefaultFitBox(const GeometryPtr& holder);
    // Mirrors every flagged axis about the bounding box's maximum; winding is left alone.
    static void mirror(GeometryPtr& holder, bool x, bool y, bool z);
    static void reverseNormals(GeometryPtr& holder);

    // Over the cached boxes of all meshes; without meshes the inverted box (FLT_MAX, -FLT_MAX).
    std::array<float, 6> getBoundingBox() const;
    // T(fitOffset) S(fitSize / extent) T(-min).
    Matrixf getFitTrafo() const;

private:
    ~Geometry();

    bool mSharedContent;
    std::atomic<std::int32_t> mRefCount{0};
    std::string mName;
    std::vector<std::unique_ptr<Mesh>> mMeshes;
    std::array<float, 3> mFitSize{1, 1, 1};
    std::array<float, 3> mFitOffset{0, 0, 0};
};

} // namespace util
