#pragma once

#include "util/Matrix.h"
#include "util/Mesh.h"
#include "util/TriangleMesh.h"
#include "util/Vector3.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace util {

class Triangulator;

// Re-creates on meshes derived from one source face the attributes a plain polygon loses: vertex
// normals, texture coordinates and, on a non-planar source, its heights. The source (face 0 and
// its holes) is captured once, laid flat in a local frame whose +y axis is the face normal (or
// the chosen axis) and triangulated; every vertex of a derived mesh is then located on that
// triangulation along local y and takes the barycentric blend of the attributes there (the
// nearest triangle extrapolates outside the source).
//
// Keeps no reference to the source or the triangulator after construction; apply only reads the
// interpolator, so one interpolator may serve several threads.
class FaceAttributeInterpolator {
public:
    // The attributes re-created.
    enum Flag : std::uint16_t {
        UVS = 1,
        NORMALS = 2,
        HEIGHTS = 4,
    };

    // The local frame by planeMode: 0 the frame of face 0; 1 the y axis (the dominant axis of
    // face 0's normal when its y component is 0); any other value the dominant axis of face 0's
    // normal, signed like that component. A source without faces re-creates nothing.
    FaceAttributeInterpolator(Triangulator& triangulator, const Mesh& source, int planeMode);
    FaceAttributeInterpolator(const FaceAttributeInterpolator&) = delete;
    FaceAttributeInterpolator& operator=(const FaceAttributeInterpolator&) = delete;
    ~FaceAttributeInterpolator();

    // Re-creates the flagged attributes on the mesh's faces: with no flag the mesh (and the
    // object) stays; otherwise the pointer receives a rebuilt mesh (name, material and hole table
    // kept; edges, points and face material ranges dropped) with one normal per corner merged at
    // 1e-8, new UVs per set merged at 1e-8 and, with heights, recomputed face normals.
    void apply(std::unique_ptr<Mesh>& mesh) const;

    std::uint16_t getFlags() const { return mFlags; }
    // World to local frame (a rotation) and back (its transpose).
    const Matrixf& getToLocal() const { return mToLocal; }
    const Matrixf& getToWorld() const { return mToWorld; }
    // The flat triangulation of the source in the local frame; null when no flag is set.
    const TriangleMesh* getTriangleMesh() const { return mTriangles.get(); }

private:
    struct Location;
    Location locate(const Vector3f& worldPoint) const;

    std::unique_ptr<TriangleMesh> mTriangles;
    Matrixf mToLocal;
    Matrixf mToWorld;
    // The triangulation's positions before flattening: y is the source's height in the frame.
    std::vector<Vector3f> mLocalVertices;
    std::uint16_t mFlags = 0;
};

} // namespace util
