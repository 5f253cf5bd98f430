/*
 * Flattens face records into the parallel lists of a mesh payload and serves read access to them.
 * coords holds vertices, normals, then a UV list and a texture region list per UV set; indices
 * holds vertices, holes, materials, normals, then UV and region indices per set; counts and
 * offsets hold vertices, holes, normals, then one list per set. A face's slice of an index list
 * starts at its offset and runs for its count.
 */
#include "gnrx/Mesh.h"

#include "mesh/MeshImpl.h"

#include <stdexcept>
#include <vector>

namespace gnrx {

namespace {

[[noreturn]] void throwIllegalUVSet() {
    throw std::range_error("illegal uvset");
}

} // namespace

// The smallest layout, without UV sets; each set adds two lists to coords and indices and one to
// counts and offsets.
Mesh::Payload::Payload() : coords(2), indices(4), counts(3), offsets(3) {}
Mesh::Payload::Payload(const Payload& other) = default;
Mesh::Payload& Mesh::Payload::operator=(const Payload& other) = default;
Mesh::Payload::~Payload() = default;

// Takes the payload over and appends the faces in order, so a face's position in faces becomes its
// index in the per-face lists.
std::shared_ptr<Mesh> Mesh::Payload::build(std::unique_ptr<Payload> payload,
                                           const std::vector<std::unique_ptr<FaceRecord>>& faces) {
    Payload& p = *payload;
    // The coordinate lists decide the number of UV sets: 6 lists give (6 - 2) / 2 = 2 sets, hence
    // at least 8 index lists and 5 count and offset lists.
    const std::size_t sets = p.coords.size() >= 2 ? (p.coords.size() - 2) / 2 : 0;
    if (p.coords.size() < 2)
        p.coords.resize(2);
    if (p.indices.size() < 2 * sets + 4)
        p.indices.resize(2 * sets + 4);
    if (p.counts.size() < sets + 3)
        p.counts.resize(sets + 3);
    if (p.offsets.size() < sets + 3)
        p.offsets.resize(sets + 3);

    // The next slice starts at the last offset plus the last count, so a face's offset must be
    // pushed before its count. Vertex counts 4 and 3 give offsets 0 and 4, and the next is 7.
    auto nextOffset = [&p](std::size_t list) -> std::uint32_t {
        const auto& o = p.offsets[list];
        return o.empty() ? 0u : o.back() + p.counts[list].back();
    };
    // Every list reserved at once for all faces.
    std::size_t corners = 0, normalCorners = 0;
    std::vector<std::size_t> uvCorners(sets, 0);
    for (const auto& rec : faces) {
        corners += rec->vertexIndices.size();
        normalCorners += rec->normalIndices.size();
        for (std::size_t k = 0; k < sets && k < rec->uvIndices.size(); ++k)
            uvCorners[k] += rec->uvIndices[k].size();
    }
    p.indices[0].reserve(p.indices[0].size() + corners);
    p.indices[2].reserve(p.indices[2].size() + faces.size());
    p.indices[3].reserve(p.indices[3].size() + normalCorners);
    for (std::size_t k = 0; k < sets; ++k) {
        p.indices[4 + 2 * k].reserve(p.indices[4 + 2 * k].size() + uvCorners[k]);
        p.offsets[3 + k].reserve(p.offsets[3 + k].size() + faces.size());
        p.counts[3 + k].reserve(p.counts[3 + k].size() + faces.size());
    }
    for (std::size_t list = 0; list < 3; ++list) {
        p.offsets[list].reserve(p.offsets[list].size() + faces.size());
        p.counts[list].reserve(p.counts[list].size() + faces.size());
    }
    for (const auto& rec : faces) {
        const FaceRecord& f = *rec;
        p.indices[0].insert(p.indices[0].end(), f.vertexIndices.begin(), f.vertexIndices.end());
        p.indices[1].insert(p.indices[1].end(), f.holeIndices.begin(), f.holeIndices.end());
        p.indices[2].push_back(f.materialIndex);
        p.indices[3].insert(p.indices[3].end(), f.normalIndices.begin(), f.normalIndices.end());
        for (std::size_t k = 0; k < sets; ++k) {
            // A face without UVs in this set still gets an offset and a count of 0, which keeps
            // these lists parallel to the faces.
            p.offsets[3 + k].push_back(nextOffset(3 + k));
            if (k < f.uvIndices.size()) {
                p.indices[4 + 2 * k].insert(p.indices[4 + 2 * k].end(), f.uvIndices[k].begin(), f.uvIndices[k].end());
                p.counts[3 + k].push_back(static_cast<std::uint32_t>(f.uvIndices[k].size()));
            } else {
                p.counts[3 + k].push_back(0);
            }
            // A missing region index becomes 0 if the set has regions; in a set without regions
            // nothing is added for it.
            if (k < f.textureRegionIndices.size())
                p.indices[5 + 2 * k].push_back(f.textureRegionIndices[k]);
            else if (!p.coords[3 + 2 * k].empty())
                p.indices[5 + 2 * k].push_back(0);
        }
        for (std::size_t list = 0; list < 3; ++list)
            p.offsets[list].push_back(nextOffset(list));
        p.counts[0].push_back(static_cast<std::uint32_t>(f.vertexIndices.size()));
        p.counts[1].push_back(static_cast<std::uint32_t>(f.holeIndices.size()));
        p.counts[2].push_back(static_cast<std::uint32_t>(f.normalIndices.size()));
    }

    // -1 marks a face that is no hole of another; when several faces name the same hole, the last
    // one wins.
    p.encircling.resize(faces.size(), -1);
    for (std::size_t i = 0; i < faces.size(); ++i) {
        for (std::uint32_t h : faces[i]->holeIndices) {
            // Hole indices are checked by checkAndClean; never write past the faces.
            if (h < p.encircling.size())
                p.encircling[h] = static_cast<std::int32_t>(i);
        }
    }

    // Only vertices that a face uses are added, so stray coordinates do not widen the box.
    p.boundingBox.reset();
    const auto& v = p.coords[0];
    for (const auto& rec : faces) {
        for (std::uint32_t idx : rec->vertexIndices) {
            if (3 * static_cast<std::size_t>(idx) + 2 < v.size())
                p.boundingBox.add(v[3 * idx], v[3 * idx + 1], v[3 * idx + 2]);
        }
    }
    return std::make_shared<core::MeshImpl>(payload.release());
}

// Takes ownership: the destructor deletes the payload.
Mesh::Mesh(Payload* payload) : mPayload(payload) {}

Mesh::~Mesh() {
    delete mPayload;
}

const std::wstring& Mesh::getName() const {
    return mPayload->name;
}
const BoundingBox& Mesh::getBoundingBox() const {
    return mPayload->boundingBox;
}
const std::vector<double>& Mesh::getVertexCoords() const {
    return mPayload->coords[0];
}
const std::vector<double>& Mesh::getVertexNormalsCoords() const {
    return mPayload->coords[1];
}
std::size_t Mesh::getUVSetsCount() const {
    return (mPayload->coords.size() - 2) / 2;
}

// Set s exists when its UV list does: with one set coords has 4 lists, so s = 0 passes (2 < 4) and
// s = 1 throws (4 >= 4).
const std::vector<double>& Mesh::getUVCoords(std::uint32_t s) const {
    if (2 * static_cast<std::size_t>(s) + 2 >= mPayload->coords.size())
        throwIllegalUVSet();
    return mPayload->coords[2 + 2 * static_cast<std::size_t>(s)];
}

const std::vector<double>& Mesh::getTextureRegions(std::uint32_t s) const {
    if (2 * static_cast<std::size_t>(s) + 3 >= mPayload->coords.size())
        throwIllegalUVSet();
    return mPayload->coords[3 + 2 * static_cast<std::size_t>(s)];
}

const std::vector<std::shared_ptr<Material>>& Mesh::getMaterials() const {
    return mPayload->materials;
}

std::size_t Mesh::getFaceCount() const {
    return mPayload->counts[0].size();
}
const std::vector<std::uint32_t>& Mesh::getFaceVertexCounts() const {
    return mPayload->counts[0];
}
std::uint32_t Mesh::getFaceVertexCount(std::uint32_t f) const {
    return mPayload->counts[0][f];
}
// Points at the first index of face f inside the list shared by all faces; getFaceVertexCount(f)
// entries belong to it. f is not checked.
const std::uint32_t* Mesh::getFaceVertexIndices(std::uint32_t f) const {
    return mPayload->indices[0].data() + mPayload->offsets[0][f];
}

std::size_t Mesh::getHolesCount() const {
    return mPayload->indices[1].size();
}
const std::vector<std::uint32_t>& Mesh::getFaceHolesCounts() const {
    return mPayload->counts[1];
}
std::uint32_t Mesh::getFaceHolesCount(std::uint32_t f) const {
    return mPayload->counts[1][f];
}
const std::uint32_t* Mesh::getFaceHolesIndices(std::uint32_t f) const {
    const auto& holes = mPayload->indices[1];
    const std::uint32_t offset = mPayload->offsets[1][f];
    // Trailing faces without holes have an offset equal to the list size and get null. One that
    // precedes a face with holes gets a pointer, so the count must decide how much is read.
    if (holes.empty() || offset >= holes.size())
        return nullptr;
    return holes.data() + offset;
}

const std::vector<std::uint32_t>& Mesh::getFaceMaterialIndices() const {
    return mPayload->indices[2];
}
std::uint32_t Mesh::getFaceMaterialIndex(std::uint32_t f) const {
    return mPayload->indices[2][f];
}

const std::vector<std::uint32_t>& Mesh::getFaceVertexNormalCounts() const {
    return mPayload->counts[2];
}
std::uint32_t Mesh::getFaceVertexNormalCount(std::uint32_t f) const {
    return mPayload->counts[2][f];
}
const std::uint32_t* Mesh::getFaceVertexNormalIndices(std::uint32_t f) const {
    const auto& normals = mPayload->indices[3];
    // Null only when the whole mesh has no normal indices; otherwise a face without normals gets a
    // pointer and a count of 0.
    if (normals.empty())
        return nullptr;
    return normals.data() + mPayload->offsets[2][f];
}

const std::vector<std::uint32_t>& Mesh::getFaceUVCounts(std::uint32_t s) const {
    if (2 * static_cast<std::size_t>(s) + 2 >= mPayload->coords.size())
        throwIllegalUVSet();
    return mPayload->counts[3 + static_cast<std::size_t>(s)];
}

std::uint32_t Mesh::getFaceUVCount(std::uint32_t f, std::uint32_t s) const {
    // The set is checked in getFaceUVCounts; the face index is not.
    return getFaceUVCounts(s)[f];
}

const std::uint32_t* Mesh::getFaceUVIndices(std::uint32_t f, std::uint32_t s) const {
    if (2 * static_cast<std::size_t>(s) + 2 >= mPayload->coords.size())
        throwIllegalUVSet();
    const auto& uvs = mPayload->indices[4 + 2 * static_cast<std::size_t>(s)];
    if (uvs.empty())
        return nullptr;
    return uvs.data() + mPayload->offsets[3 + static_cast<std::size_t>(s)][f];
}

const std::vector<std::uint32_t>& Mesh::getFaceTextureRegionIndices(std::uint32_t s) const {
    if (2 * static_cast<std::size_t>(s) + 3 >= mPayload->coords.size())
        throwIllegalUVSet();
    return mPayload->indices[5 + 2 * static_cast<std::size_t>(s)];
}

std::uint32_t Mesh::getFaceTextureRegionIndex(std::uint32_t f, std::uint32_t s) const {
    // f must be below the size of the list, which build can leave empty for a set without regions.
    return getFaceTextureRegionIndices(s)[f];
}

std::int32_t Mesh::getFaceEncirclingFace(std::uint32_t f) const {
    return mPayload->encircling[f];
}

// Estimates from capacities, so reserved room counts as well: a coordinate list with room for 12
// doubles adds 96. Materials count as list entries only, without their own content.
std::size_t Mesh::getUsedMem() const {
    if (mPayload == nullptr)
        return 16;
    const Payload& p = *mPayload;
    std::size_t total = 16 + 2 * p.name.capacity();
    total += 24 * p.coords.capacity();
    for (const auto& a : p.coords)
        total += 8 * a.capacity();
    for (const auto* list : {&p.indices, &p.counts, &p.offsets}) {
        total += 24 * list->capacity();
        for (const auto& a : *list)
            total += 4 * a.capacity();
    }
    total += 16 * p.materials.capacity();
    total += 56;
    total += 4 * p.encircling.capacity();
    return total;
}

} // namespace gnrx
