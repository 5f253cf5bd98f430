#pragma once

// The mesh toolbox: the shape picker and the intersector that answer the viewport's selection,
// ray, snap and lasso queries over the meshes the runtime generates, and the clean-up of plain
// mesh records. Both take their changes as
// queued commands from any thread and apply them in order when the application processes their
// queue or runs a query.
//
// Handles are the addresses of records the objects allocate; each object checks a handle against
// the records it made and still holds, so a disposed, forged or foreign handle is answered as
// "no such handle" (null, false, 0 or snap kind 0, nothing written) and commands for it do
// nothing. Matrices are 16 floats in column-major order (translation in elements 12 to 14)
// applied to column vectors; points are three floats.

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#define TOOLBOX_API __attribute__((visibility("default")))

namespace util {
class Mesh;
class Triangulator;
} // namespace util

// One octree of pickable entries per handle: which entries meet or lie inside a selection region,
// and where a ray first hits one entry.
class TOOLBOX_API Picker {
public:
    Picker() = default;
    Picker(const Picker&) = default;
    Picker& operator=(const Picker&) = default;
    // Destroys the queued commands unapplied, every handle's entries and the records of the
    // handles never disposed.
    virtual ~Picker();

    // A new picker; the caller deletes it.
    static Picker* createPicker();
    // The picker that made the handle; null for 0 and for a handle no live picker holds.
    static Picker* getAssociatedPicker(std::uint64_t handle);

    // A new handle (ids 1, 2, ... per picker); it has no entries until its first add is applied.
    virtual std::uint64_t createHandle() = 0;
    // Triangulates the meshes on the caller's thread (shared per mesh through the picker's cache)
    // and queues the entry with a copy of the 16 transform floats. A triangulation error
    // (std::runtime_error "illegal hole index.") propagates and nothing is queued.
    virtual void addEntry(std::uint64_t handle, std::uint32_t id, const std::vector<const util::Mesh*>& meshes,
                          const float* transform) = 0;
    // Queues a move of every entry of the handle by the offset (world space, after each entry's
    // transform). False, with nothing queued, for a handle the picker does not hold.
    virtual bool relocateEntry(std::uint64_t handle, float dx, float dy, float dz) = 0;
    // Queues the handle's disposal; the handle stays usable until the queue is applied. False,
    // with nothing queued, for a handle the picker does not hold.
    virtual bool dispose(std::uint64_t handle) = 0;
    virtual std::uint64_t getQueueSize() const = 0;
    // Destroys every queued command unapplied.
    virtual void clearQueue() = 0;
    // Applies every queued command in order. When one throws, the exception propagates; the
    // failing command is dropped and the commands after it stay queued, in order.
    virtual void processQueue() = 0;

    // Applies the queue, then collects the ids of the handle's entries that meet the region (or,
    // with fullyInside, whose every vertex lies inside it): corners are the region's eight world
    // points (near face 0 to 3, far face 4 to 7, (P1 - P0) x (P3 - P0) pointing out through the
    // near face), clipMatrix maps it to the cube from -1 to 1 after division by |w|. Writes the ids
    // and returns their number when it is at most capacity; otherwise writes nothing and returns
    // the negated number.
    virtual std::int64_t getIntersectingShapes(std::uint64_t handle, const float* corners, const float* clipMatrix,
                                               bool fullyInside, std::int32_t* ids, std::uint64_t capacity) = 0;
    // Applies the queue, then the nearest hit at t >= 0 of the ray origin + t direction on the
    // entry of the id: false when there is none (distance then holds 3.4028235e38 if the entry
    // exists). normal (may be null) receives the hit triangle's unit normal, (0, 0, 0) on a miss.
    virtual bool getDistanceToShape(std::uint64_t handle, std::int32_t id, const float* origin, const float* direction,
                                    float* distance, float* normal) = 0;
};

// The triangulated geometry and box of one model per handle, without a spatial index: frustum
// touching and containment, lasso enclosure, snapping and ray distance.
class TOOLBOX_API Intersector {
public:
    // 0 nothing; 3 a face hit by the ray; 1 / -1 a vertex inside the clip cube; 2 / -2 an edge
    // crossing it (positive when the ray hits the triangle it was taken from).
    using SnapKind = std::int8_t;

    // Destroys the queued commands unapplied, the entries and the records of the handles never
    // disposed.
    virtual ~Intersector();

    // A new intersector; the caller deletes it.
    static Intersector* createIntersector();
    // The intersector that made the handle; null for 0 and for a handle no live intersector holds.
    static Intersector* getAssociatedIntersector(std::uint64_t handle);

    // A new handle (ids 1, 2, ... per intersector); it has no entry until a command is applied.
    virtual std::uint64_t createHandle() = 0;
    // Triangulates the mesh on the caller's thread and queues it as a part of the handle's model: a
    // mesh of 16 vertices or more through the intersector's cache, kept with a copy of the
    // transform; a smaller one transformed into place first, with the caller's triangulator. A
    // triangulation error propagates and nothing is queued.
    virtual void addEntry(std::uint64_t handle, const util::Mesh& mesh, const float* transform,
                          util::Triangulator& triangulator) = 0;
    // Triangulates the box mesh (world coordinates) with the caller's triangulator and queues it as
    // the handle's box, replacing an earlier one when applied.
    virtual void setOABBox(std::uint64_t handle, const util::Mesh& box, util::Triangulator& triangulator) = 0;
    // Queues a move of the handle's box and parts by the offset.
    virtual void relocateHandle(std::uint64_t handle, double dx, double dy, double dz) = 0;
    // Queues the handle's disposal; the record is released when the command is applied.
    virtual void dispose(std::uint64_t handle) = 0;

    // Whether every vertex and every pixel along every edge of the model lands on a set cell of
    // the lasso mask (maskWidth x maskHeight cells, row after row from the top, non-zero inside)
    // under the matrix and the viewport (x, y, width, height).
    virtual bool lassoIntersects(std::uint64_t handle, const float* matrix, const std::int32_t* viewport,
                                 const std::int32_t* mask, std::int32_t maskWidth, std::int32_t maskHeight,
                                 std::int32_t maskX, std::int32_t maskY) = 0;
    // Whether the model touches (or, with fullyInside, lies inside) the clip cube from -1 to 1
    // that the matrix maps the frustum to.
    virtual bool intersects(std::uint64_t handle, const float* matrix, bool fullyInside) = 0;
    // Where the pick ray snaps onto the model inside the pick matrix's clip cube: point and the
    // three corners (world coordinates) are written only for a result other than 0.
    virtual SnapKind snap(std::uint64_t handle, const float* matrix, const float* origin, const float* direction,
                          float* point, float* corner1, float* corner2, float* corner3) = 0;
    // The nearest hit at t >= 0 of the ray on the model and the hit triangle's unit normal. For a
    // handle with an entry, distance is set to 3.4028235e38 first; normal is written on a hit.
    virtual bool getDistanceToHandle(std::uint64_t handle, const float* origin, const float* direction, float* distance,
                                     float* normal) = 0;

    virtual std::uint64_t getQueueSize() const = 0;
    // Applies every queued command in order (see Picker::processQueue for a failing command).
    virtual void processQueue() = 0;
    // Destroys every queued command unapplied.
    virtual void clearQueue() = 0;

protected:
    Intersector() = default;
    Intersector(const Intersector&) = default;
    Intersector& operator=(const Intersector&) = default;
};

// Repairs of a polygon mesh handed over as a plain record of flat arrays. Each operation converts
// the record into a mesh, runs one pass and returns a new record (the input is only read), or
// null when no vertex data came in, nothing is left, or the record is inconsistent (an index out
// of range, corner counts beyond the index arrays, a negative count, missing arrays or start
// faces). Returned records are released by freeMeshData alone. Exceptions of the passes ("illegal
// hole index.", the vertex merge's failure, "unknown shader key: <key>", allocation failures)
// reach the caller with everything made so far released.
class TOOLBOX_API Cleanup {
public:
    // The record; its layout is shared with the bridge. Counts are element counts: mVCCount floats
    // (three per vertex), mTCCount floats (two per UV pair), one mTCIndices entry per mIndices
    // entry, mCounts corners per face. Faces take their indices in order; textures name ranges of
    // faces from mTexturesStartFaces on (all from face 0 when it is null) and are read only with
    // texture coordinates. The hole table is groups of an outer face, its hole faces and
    // 0xFFFFFFFF. Names are UTF-8. mLog carries the conversion's message in returned records.
    struct MeshData {
        char* mName;
        float* mVertexCoords;
        std::int32_t mVCCount;
        std::uint32_t* mIndices;
        std::int32_t mIndexCount;
        float* mTexCoords;
        std::int32_t mTCCount;
        std::uint32_t* mTCIndices;
        std::int32_t mTCIndexCount;
        std::int32_t* mCounts;
        std::int32_t mCountCount;
        char** mTextures;
        std::int32_t mTexturesCount;
        std::uint32_t* mTexturesStartFaces;
        std::int32_t mTexturesStartFacesCount;
        std::uint32_t* mHoles;
        std::int32_t mHolesCount;
        char* mLog;
    };

    Cleanup& operator=(const Cleanup& other);
    Cleanup& operator=(Cleanup&& other) noexcept;

    // Merges vertices closer than the tolerance.
    static MeshData* mergeVertices(float tolerance, const MeshData& data);
    // Removes vertices on straight lines (within the angle in degrees) between exactly two
    // neighbours; keepTextureMapping keeps those whose UVs bend there.
    static MeshData* removeVerticesColinear(float angle, bool keepTextureMapping, const MeshData& data);
    // Merges faces across edges where their normals differ by less than the angle in degrees;
    // compareAttributes only where material and UVs agree.
    static MeshData* removeEdgesCoplanar(float angle, bool compareAttributes, const MeshData& data);
    // Removes the later of two faces over the same vertex cycle, in either winding.
    static MeshData* removeFacesDouble(bool compareAttributes, const MeshData& data);
    // Removes faces of an area below the threshold, then the vertices left unused.
    static MeshData* removeFacesZero(float area, const MeshData& data);
    // Collapses face edges shorter than the length (its absolute value), then the unused vertices.
    static MeshData* removeEdgesZero(float length, const MeshData& data);
    // Gives the faces of each connected group one winding, facing away from a point below it.
    static MeshData* conformNormals(const MeshData& data);
    // Releases a record an operation returned; null does nothing.
    static void freeMeshData(MeshData* data);

    // The record as a new mesh (null without vertex data or for an inconsistent record); message
    // receives the constructor's note on dropped faces.
    static std::unique_ptr<util::Mesh> toUtilMesh(const MeshData& data, std::string& message);
    // The mesh as a new record (null without vertices or faces), the message in mLog when not empty.
    static MeshData* fromUtilMesh(const util::Mesh& mesh, const std::string& message);
};

// The record's fields, one a line, with the texture names in brackets.
TOOLBOX_API std::wostream& operator<<(std::wostream& out, const Cleanup::MeshData& data);
