/*
 * Builds a mesh's faces as packed lists, one count per face plus all indices end to end, and
 * converts them to and from other forms. addFace opens a face in every per-face vector, then
 * Run::append and Run::replace fill its lists, which works only while no later face has entries in
 * the same list. assign loads a built mesh through those calls, toRecords unpacks into one record
 * per face, and moveInto ends the cycle by moving the lists into a payload and deriving offsets,
 * hole owners and bounds.
 */
#include "mesh/PackedFaces.h"

#include <algorithm>

namespace gnrx {

namespace {

// Where each face's run starts: the running sum of the counts before it.
std::vector<std::uint32_t> startsOf(const std::vector<std::uint32_t>& counts) {
    // Counts {3, 4, 3} give starts {0, 3, 7}; a face with count 0 gets the same start as the face
    // after it.
    std::vector<std::uint32_t> starts(counts.size());
    std::uint32_t run = 0;
    for (std::size_t i = 0; i < counts.size(); ++i) {
        starts[i] = run;
        run += counts[i];
    }
    return starts;
}

} // namespace

bool MeshBuilder::PackedFaces::Run::append(std::size_t face, const std::uint32_t* values, std::size_t n) {
    // ownerEnd is one past the last face that got entries. With ownerEnd 5, face 4 may still grow
    // and face 6 may start, but face 3 is refused, because its entries would land behind those of
    // face 4. The refusal comes before the empty check, so even an empty append to face 3 returns
    // false.
    if (face + 1 < ownerEnd)
        return false;
    if (n == 0)
        return true;
    indices.insert(indices.end(), values, values + n);
    counts[face] += static_cast<std::uint32_t>(n);
    ownerEnd = face + 1;
    return true;
}

bool MeshBuilder::PackedFaces::Run::replace(std::size_t face, const std::uint32_t* values, std::size_t n) {
    if (face + 1 < ownerEnd)
        return false;
    // No later face has entries, so this face's entries are the last ones.
    indices.resize(indices.size() - counts[face]);
    indices.insert(indices.end(), values, values + n);
    counts[face] = static_cast<std::uint32_t>(n);
    // An empty replacement leaves ownerEnd where it was. It is then only an upper bound, which
    // still keeps the order right.
    if (n != 0)
        ownerEnd = face + 1;
    return true;
}

// Only the vertex list gets room for its indices; holes, normals and UV lists grow as they are
// filled.
void MeshBuilder::PackedFaces::reserve(std::size_t faces, std::size_t corners) {
    for (Run& r : lists)
        r.counts.reserve(faces);
    lists[VERTICES].indices.reserve(corners);
    materials.reserve(faces);
    uvListCounts.reserve(faces);
    regionListCounts.reserve(faces);
}

std::size_t MeshBuilder::PackedFaces::addFace(std::uint32_t material, std::size_t uvListCount) {
    const std::size_t face = materials.size();
    materials.push_back(material);
    // Every per-face vector must grow together with materials, whose length is the face count. A
    // vector left behind would be indexed past its end by the run methods and by toRecords.
    for (Run& r : lists)
        r.counts.push_back(0);
    uvListCounts.push_back(static_cast<std::uint32_t>(uvListCount));
    regionListCounts.push_back(static_cast<std::uint32_t>(uvListCount));
    for (UVSet& s : sets) {
        s.uv.counts.push_back(0);
        s.regions.push_back(0);
    }
    return face;
}

// Creates all sets up to the one asked for, each with a zero for every face added so far. With one
// set present, asking for set 2 adds sets 1 and 2. The reference is valid only until more sets are
// added.
MeshBuilder::PackedFaces::UVSet& MeshBuilder::PackedFaces::set(std::uint32_t uvSet) {
    while (sets.size() <= uvSet) {
        UVSet& s = sets.emplace_back();
        s.uv.counts.assign(size(), 0);
        s.regions.assign(size(), 0);
    }
    return sets[uvSet];
}

// The list lengths only grow: using set 2 needs three entries, and a face that already has four
// keeps them. The region length is raised in either case, the UV length only when uvList is set.
void MeshBuilder::PackedFaces::growTo(std::size_t face, std::uint32_t uvSet, bool uvList) {
    const auto need = uvSet + 1;
    if (uvList && uvListCounts[face] < need)
        uvListCounts[face] = need;
    if (regionListCounts[face] < need)
        regionListCounts[face] = need;
}

std::vector<std::unique_ptr<Mesh::FaceRecord>> MeshBuilder::PackedFaces::toRecords() const {
    std::vector<std::unique_ptr<Mesh::FaceRecord>> out;
    out.reserve(size());
    // Read positions, one per list, that move forward by each face's count, so no offset table is
    // needed.
    std::size_t at[3] = {0, 0, 0};
    std::vector<std::size_t> uvAt(sets.size(), 0);
    for (std::size_t f = 0; f < size(); ++f) {
        auto rec = std::make_unique<Mesh::FaceRecord>();
        std::vector<std::uint32_t>* targets[3] = {&rec->vertexIndices, &rec->holeIndices, &rec->normalIndices};
        for (std::size_t l = 0; l < 3; ++l) {
            const auto* first = lists[l].indices.data() + at[l];
            targets[l]->assign(first, first + lists[l].counts[f]);
            at[l] += lists[l].counts[f];
        }
        rec->uvIndices.resize(uvListCounts[f]);
        for (std::size_t k = 0; k < sets.size(); ++k) {
            const Run& uv = sets[k].uv;
            if (k < rec->uvIndices.size()) {
                const auto* first = uv.indices.data() + uvAt[k];
                rec->uvIndices[k].assign(first, first + uv.counts[f]);
            }
            // Moves on even when the record is too short to take this set; otherwise the next face
            // would read this face's entries.
            uvAt[k] += uv.counts[f];
        }
        // Entries past the known sets stay 0.
        rec->textureRegionIndices.resize(regionListCounts[f], 0);
        for (std::size_t k = 0; k < sets.size() && k < rec->textureRegionIndices.size(); ++k)
            rec->textureRegionIndices[k] = sets[k].regions[f];
        rec->materialIndex = materials[f];
        out.push_back(std::move(rec));
    }
    return out;
}

// Drops whatever was collected before. Faces are then added in rising order, so append can't
// refuse and its result isn't checked.
void MeshBuilder::PackedFaces::assign(const Mesh& mesh) {
    *this = PackedFaces();
    const std::size_t faceCount = mesh.getFaceCount();
    const auto setCount = static_cast<std::uint32_t>(mesh.getUVSetsCount());
    const auto& vertexCounts = mesh.getFaceVertexCounts();
    std::size_t corners = 0;
    for (const std::uint32_t c : vertexCounts)
        corners += c;
    reserve(faceCount, corners);
    const bool hasHoles = mesh.getHolesCount() != 0;
    for (std::uint32_t f = 0; f < faceCount; ++f) {
        addFace(mesh.getFaceMaterialIndex(f), setCount);
        lists[VERTICES].append(f, mesh.getFaceVertexIndices(f), mesh.getFaceVertexCount(f));
        if (hasHoles) {
            if (const std::uint32_t* hi = mesh.getFaceHolesIndices(f))
                lists[HOLES].append(f, hi, mesh.getFaceHolesCount(f));
        }
        if (const std::uint32_t* ni = mesh.getFaceVertexNormalIndices(f))
            lists[NORMALS].append(f, ni, mesh.getFaceVertexNormalCount(f));
        for (std::uint32_t s = 0; s < setCount; ++s) {
            // A face without UV indices in a set is skipped along with its region, which stays 0
            // here. A set is created only once some face uses it or a higher one.
            const std::uint32_t n = mesh.getFaceUVCount(f, s);
            if (n == 0)
                continue;
            UVSet& uvSet = set(s);
            uvSet.uv.append(f, mesh.getFaceUVIndices(f, s), n);
            const auto& regions = mesh.getFaceTextureRegionIndices(s);
            if (f < regions.size())
                uvSet.regions[f] = regions[f];
        }
    }
}

// The number of UV sets comes from the payload's coordinate arrays, two fixed ones and two per
// set: six arrays mean two sets. Collected sets beyond that number are not moved.
void MeshBuilder::PackedFaces::moveInto(Mesh::Payload& p) {
    if (p.coords.size() < 2)
        p.coords.resize(2);
    const std::size_t setCount = (p.coords.size() - 2) / 2;
    p.indices.resize(std::max(p.indices.size(), 2 * setCount + 4));
    p.counts.resize(std::max(p.counts.size(), setCount + 3));
    p.offsets.resize(std::max(p.offsets.size(), setCount + 3));
    // Must be read before materials is moved out below, since size() is the length of materials.
    const std::size_t n = size();

    p.indices[0] = std::move(lists[VERTICES].indices);
    p.indices[1] = std::move(lists[HOLES].indices);
    p.indices[2] = std::move(materials);
    // Normals are slot 3 among the indices but slot 2 among the counts and offsets, because
    // materials take index slot 2 and have no counts.
    p.indices[3] = std::move(lists[NORMALS].indices);
    for (std::size_t l = 0; l < 3; ++l) {
        p.counts[l] = std::move(lists[l].counts);
        p.offsets[l] = startsOf(p.counts[l]);
    }
    for (std::size_t k = 0; k < setCount; ++k) {
        auto& counts = p.counts[3 + k];
        auto& regions = p.indices[5 + 2 * k];
        if (k < sets.size()) {
            counts = std::move(sets[k].uv.counts);
            p.indices[4 + 2 * k] = std::move(sets[k].uv.indices);
        } else {
            counts.assign(n, 0);
            p.indices[4 + 2 * k].clear();
        }
        p.offsets[3 + k] = startsOf(counts);
        if (!p.coords[3 + 2 * k].empty()) {
            // Every face has an entry: its own or 0.
            if (k < sets.size())
                regions = std::move(sets[k].regions);
            else
                regions.assign(n, 0);
        } else {
            // Only the faces that carry one.
            regions.clear();
            // With regions {7, 0, 9} and region list lengths {1, 0, 1}, set 0 yields {7, 9}, so
            // positions here no longer equal face numbers.
            for (std::size_t f = 0; f < n; ++f) {
                if (k < regionListCounts[f])
                    regions.push_back(k < sets.size() ? sets[k].regions[f] : 0);
            }
        }
    }

    // For each face, the face that lists it as a hole, or -1. If face 0 lists hole 2, entry 2
    // becomes 0; when several faces list the same hole, the last one wins.
    p.encircling.assign(n, -1);
    const auto& holes = p.indices[1];
    const auto& holeCounts = p.counts[1];
    std::size_t at = 0;
    for (std::size_t i = 0; i < n; ++i) {
        for (std::size_t e = at; e < at + holeCounts[i]; ++e) {
            // Hole indices are checked by checkAndClean; never write past the faces.
            if (holes[e] < n)
                p.encircling[holes[e]] = static_cast<std::int32_t>(i);
        }
        at += holeCounts[i];
    }

    p.boundingBox.reset();
    // Only vertices used by a face count towards the box. An index whose three coordinates don't
    // all fit is passed over: index 5 needs at least 18 values.
    const auto& v = p.coords[0];
    for (const std::uint32_t idx : p.indices[0]) {
        if (3 * static_cast<std::size_t>(idx) + 2 < v.size())
            p.boundingBox.add(v[3 * idx], v[3 * idx + 1], v[3 * idx + 2]);
    }
}

} // namespace gnrx
