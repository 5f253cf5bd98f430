#pragma once

// Read views over a mesh's faces: one face's index lists, and the hole table group by group, so
// that callers do not depend on how a polygon or the hole table is laid out.
#include "util/Mesh.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace util {

// One face's corner lists: vertex indices, normal indices (empty or one per corner, one per edge
// with per-edge normals) and the index list of each UV set (empty when the face lacks the set).
class FaceView {
public:
    explicit FaceView(const Mesh::Polygon& face) : mFace(&face) {}
    FaceView(const Mesh& mesh, std::size_t face) : mFace(&mesh.faces[face]) {}

    std::size_t cornerCount() const { return mFace->indices.size(); }
    std::span<const std::uint32_t> vertexIndices() const { return mFace->indices; }
    std::span<const std::uint32_t> normalIndices() const { return mFace->normalIndices; }
    bool hasUVs(std::size_t uvSet) const { return !mFace->uvIndices[uvSet].empty(); }
    std::span<const std::uint32_t> uvIndices(std::size_t uvSet) const { return mFace->uvIndices[uvSet]; }
    const Vector3f& normal() const { return mFace->normal; }

private:
    const Mesh::Polygon* mFace;
};

// One group of the hole table: its outer face and its holes in table order.
struct HoleGroup {
    std::uint32_t outer = 0;
    std::span<const std::uint32_t> holes;
};

// The groups of a hole table in order, read as written (no repair, readHoleTable normalises):
// a group is its first value, the outer face, and the values up to the next HOLE_GROUP_END or
// the table's end.
class HoleGroups {
public:
    class Iterator {
    public:
        Iterator(const std::uint32_t* at, const std::uint32_t* end) : mAt(at), mEnd(end) { find(); }
        HoleGroup operator*() const { return HoleGroup{*mAt, std::span<const std::uint32_t>(mAt + 1, mHolesEnd)}; }
        Iterator& operator++() {
            mAt = mHolesEnd == mEnd ? mEnd : mHolesEnd + 1;
            find();
            return *this;
        }
        bool operator==(const Iterator& other) const { return mAt == other.mAt; }

    private:
        void find() {
            mHolesEnd = mAt;
            if (mAt == mEnd)
                return;
            for (++mHolesEnd; mHolesEnd != mEnd && *mHolesEnd != HOLE_GROUP_END; ++mHolesEnd) {
            }
        }

        const std::uint32_t* mAt;
        const std::uint32_t* mEnd;
        const std::uint32_t* mHolesEnd = nullptr;
    };

    explicit HoleGroups(const std::vector<std::uint32_t>& table)
        : mBegin(table.data()), mEnd(table.data() + table.size()) {}
    explicit HoleGroups(const Mesh& mesh) : HoleGroups(mesh.holes) {}

    Iterator begin() const { return Iterator(mBegin, mEnd); }
    Iterator end() const { return Iterator(mEnd, mEnd); }

private:
    const std::uint32_t* mBegin;
    const std::uint32_t* mEnd;
};

} // namespace util
