#pragma once

#include "gnrx/Mesh.h"
#include "gnrx/MeshBuilder.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace gnrx {

// The faces a MeshBuilder collects, in the mesh's own packed form: per index list one count per
// face and the indices of all faces one after the other. Appending to a face's list is cheap while
// no later face has entries in that list; an edit out of that order returns false and the builder
// falls back to one record per face.
class __attribute__((visibility("hidden"))) MeshBuilder::PackedFaces {
public:
    // One packed index list: its entries belong to faces [0, ownerEnd), later faces have none.
    struct Run {
        std::vector<std::uint32_t> counts;
        std::vector<std::uint32_t> indices;
        std::size_t ownerEnd = 0;

        bool append(std::size_t face, const std::uint32_t* values, std::size_t n);
        bool replace(std::size_t face, const std::uint32_t* values, std::size_t n);
    };
    struct UVSet {
        Run uv;
        std::vector<std::uint32_t> regions; // one per face, 0 unless set
    };
    enum : std::size_t { VERTICES = 0, HOLES = 1, NORMALS = 2 };

    std::size_t size() const { return materials.size(); }
    void reserve(std::size_t faces, std::size_t corners);
    // A face with empty lists, the given number of UV lists and as many texture-region entries.
    std::size_t addFace(std::uint32_t material, std::size_t uvListCount);
    UVSet& set(std::uint32_t uvSet);
    void growTo(std::size_t face, std::uint32_t uvSet, bool uvList);

    // The faces as records, in order.
    std::vector<std::unique_ptr<Mesh::FaceRecord>> toRecords() const;
    // The faces of a built mesh.
    void assign(const Mesh& mesh);
    // Fills the payload's index, count, offset, encircling and bounding-box data; the lists are
    // moved out.
    void moveInto(Mesh::Payload& p);

    Run lists[3];
    std::vector<std::uint32_t> materials;
    std::vector<std::uint32_t> uvListCounts;     // a record's uvIndices.size()
    std::vector<std::uint32_t> regionListCounts; // a record's textureRegionIndices.size()
    std::vector<UVSet> sets;
};

} // namespace gnrx
