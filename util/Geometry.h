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
    // Makes shared content that the holder alone references private (makeUnique then keeps it):
    // for a geometry just made that nobody else has seen. Nothing when it is held more than once.
    static void claim(GeometryPtr& holder);
    // Leaves the holder with what Geometry(*holder, m) gives. A private geometry of plain meshes
    // is transformed in place (the same values, the caches reset); any other is copied.
    static void place(GeometryPtr& holder, const Matrixf& m);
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

    // The side of the plane (a, b, c, d: a x + b y + c z + d) on which the geometry placed by
    // trafo x fitTrafo lies: 0 positive (or within 0.0008 of the plane), 1 negative, 2 both.
    // The box test first; when it cannot decide, each vertex of a copy transformed into the
    // plane's frame is tested. That copy is stored in *copyOut (unless it already holds one),
    // for the caller to use when the answer is 2. Throws Matrixf::SingularMatrixException when
    // trafo x fitTrafo cannot be inverted.
    int classifyAgainstPlane(const Matrixf& trafo, const Matrixf& fitTrafo, const std::array<float, 4>& plane,
                             GeometryPtr* copyOut) const;
    // Faces of all meshes less their hole faces (the entries after each group's head).
    std::uint64_t getFaceCount() const;
    // Hole faces of all meshes (the entries after each group's head).
    std::uint64_t getHoleFaceCount() const;
    // Vertex indices of all faces of all meshes, hole faces included.
    std::uint64_t getFaceVertexCount() const;
    // Range of component (0 u, 1 v) of the coordinates of the UV set that the faces of all
    // meshes reference (Mesh::getUVBounds of each mesh, combined); min is
    // not below max, from (3.4028235e38, -3.4028235e38), when none is referenced.
    void getUVRange(std::size_t uvSet, int component, float& min, float& max) const;
    // Every mesh with primitives is a closed surface, and there is at least one such mesh.
    bool isClosedSurface() const;
    // Deletes the meshes without faces (even those holding edges or points), keeping the order
    // of the others; the number deleted. The caller must hold the only reference.
    std::size_t removeFacelessMeshes();

    // Per-mesh clean-up passes (GeometryCleanup.cpp); each changes the meshes in place (the
    // caller holds the only reference) and returns the summed count of its mesh pass.
    // Vertex welding over every mesh; faceless meshes go when anything merged.
    std::uint64_t mergeVertices(float tolerance);
    // Straight corners (UVs checked, boundary vertices not kept).
    std::uint64_t removeStraightVertices(float angleDegrees);
    // Face merging with corner attributes compared.
    std::uint64_t mergeCoplanarFaces(float angleDegrees);
    // Duplicate faces of either winding, corner attributes compared.
    std::uint64_t removeDuplicateFaces();
    // Faces below the area with the vertices they leave unused; faceless meshes go when any did.
    std::uint64_t removeSmallFaces(float area);
    // Decimates each mesh of n vertices towards n (1 - x) vertices (at least 3); faceless meshes
    // go when anything was removed. Returns the vertices removed.
    std::uint64_t reduce(float x);

private:
    ~Geometry();

    bool mSharedContent;
    std::atomic<std::int32_t> mRefCount{0};
    std::string mName;
    std::vector<std::unique_ptr<Mesh>> mMeshes;
    std::array<float, 3> mFitSize{1, 1, 1};
    std::array<float, 3> mFitOffset{0, 0, 0};
};

// Cleans a copy of the handle's geometry carried by matrix x fit transformation: merge distance
// x 0.9992 + 0.0008, angle x 9.9 + 0.1 degrees; mode 0 straight corners, 1 coplanar faces, 2
// duplicate and small faces, 3 all of them, others the merge alone. -1 when nothing is left (the
// handle keeps its geometry), 0 when nothing changed (the same), 1 when the handle now holds the
// copy. Exceptions of the passes propagate with the handle unchanged.
int cleanupGeometry(GeometryPtr& handle, const Matrixf& matrix, int mode, float x);
// Cuts a copy of the handle's geometry carried by matrix x fit transformation at the positions
// along the axis (0 x, 1 y, 2 z) into positions.size() + 1 geometries named "from split", slab
// i between positions i - 1 and i; out is resized to match.
void splitGeometry(const GeometryPtr& handle, const Matrixf& matrix, int axis, const std::vector<float>& positions,
                   std::vector<GeometryPtr>& out);
// The same along u (coordinate 0) or v (1) of a UV set; uvExtent is that coordinate's range over
// the geometry, which turns the spatial tolerance 0.0008 into UV units. The remainder after the
// last position is kept even without faces.
void splitGeometryUV(const GeometryPtr& handle, const Matrixf& matrix, std::size_t uvSet, int coordinate,
                     const std::vector<float>& positions, float uvExtent, std::vector<GeometryPtr>& out);

// The plane after its points are moved by m: the normal by the cofactors of m (normalised,
// (0, 1, 0) when degenerate), the foot point -d n by m.
std::array<float, 4> transformPlane(const std::array<float, 4>& plane, const Matrixf& m);

// The steepest slope in degrees of the polygons' normals carried by m (0 for horizontal, 90 for
// vertical) and its horizontal direction; both stay (0, (0, 0, 0)) for an empty list.
void getMaxSlope(const std::vector<Mesh::Polygon>& polygons, const Matrixf& m, double& angle, Vector3d& direction);

} // namespace util
