/*
 * Collects coordinates, materials and faces, checks them and turns them into a mesh. Faces live in
 * one of two forms: packed lists, used while there are no records, or one record per face, used
 * once an edit does not fit the packed lists. toRecords makes that switch, and the records then
 * stay until the builder is emptied or assigned. The payload is created on first use.
 * checkAndClean runs before any mesh with faces is built; createShared then builds from copies,
 * createSharedAndReset gives the builder's own content away.
 */
#include "gnrx/MeshBuilder.h"

#include "gnrx/MaterialBuilder.h"
#include "gnrx/MeshUtils.h"

#include "mesh/MeshImpl.h"
#include "mesh/PackedFaces.h"

#include "util/Matrix.h"

#include <algorithm>
#include <cmath>
#include <locale>
#include <span>
#include <sstream>
#include <stdexcept>
#include <utility>

namespace gnrx {

namespace {

using FaceList = std::vector<std::unique_ptr<Mesh::FaceRecord>>;

// The single-precision limit 1e-25 as the matrix code compares against it.
const double SINGULAR_LIMIT = static_cast<double>(1e-25f);

// Each record is cloned, so edits in one builder do not reach the other.
FaceList copyFaces(const FaceList& faces) {
    FaceList out;
    out.reserve(faces.size());
    for (const auto& f : faces)
        out.push_back(std::make_unique<Mesh::FaceRecord>(*f));
    return out;
}

// Normals go through the inverse transpose, that is the cofactors over the determinant, so they
// stay perpendicular to the surface under uneven scaling. Scaling x by 2 gives diagonal cofactors
// 1, 2, 2 and determinant 2, so (1, 1, 0) becomes (0.5, 1, 0), and (0.447, 0.894, 0) once
// normalised.
void transformNormals(std::vector<double>& normals, const std::vector<double>& matrix) {
    if (matrix.size() < 16)
        throw std::invalid_argument("transformCoords: the matrix needs 16 values");
    util::Matrix<double> m;
    std::copy(matrix.begin(), matrix.begin() + 16, m.m.begin());
    util::Matrix<double> c;
    util::Matrix<double>::cofactors(m, c);
    // The determinant, expanded along the first four entries and their cofactors.
    const double d = m[0] * c[0] + m[1] * c[1] + m[2] * c[2] + m[3] * c[3];
    util::Matrix<double> n = c;
    // A nearly singular matrix keeps the undivided cofactors. Each result is normalised below, so
    // the size of the divisor drops out and only its sign has an effect.
    if (!(std::fabs(d) < SINGULAR_LIMIT)) {
        for (double& e : n.m)
            e /= d;
    }
    // A tail of fewer than three values is left as it is; checkAndClean rejects such a length
    // later.
    for (std::size_t i = 0; i + 2 < normals.size(); i += 3) {
        const double x = normals[i], y = normals[i + 1], z = normals[i + 2];
        const double nx = n[0] * x + n[4] * y + n[8] * z + n[12];
        const double ny = n[1] * x + n[5] * y + n[9] * z + n[13];
        const double nz = n[2] * x + n[6] * y + n[10] * z + n[14];
        const double len = std::sqrt(nx * nx + ny * ny + nz * nz);
        // A result without a usable length, NaN included, becomes (0, 1, 0). Its unit length also
        // keeps it from triggering the zero-length cleanup in checkAndClean.
        if (len > SINGULAR_LIMIT) {
            normals[i] = nx / len;
            normals[i + 1] = ny / len;
            normals[i + 2] = nz / len;
        } else {
            normals[i] = 0;
            normals[i + 1] = 1;
            normals[i + 2] = 0;
        }
    }
}

// Makes uvSet a valid position in the record's lists. With uvSet 2 a fresh record gets three
// region indices of 0 and, if uvLists is set, three empty UV lists. Lists that are long enough are
// left alone, so nothing is ever cut off.
void growTo(Mesh::FaceRecord& f, std::uint32_t uvSet, bool uvLists) {
    const std::size_t need = static_cast<std::size_t>(uvSet) + 1;
    if (uvLists && f.uvIndices.size() < need)
        f.uvIndices.resize(need);
    if (f.textureRegionIndices.size() < need)
        f.textureRegionIndices.resize(need, 0);
}

// Used for indices, counts and lengths that break a limit; argumentViolation covers faces without
// vertices and index lists that do not match the vertex count.
[[noreturn]] void rangeViolation(const std::string& rule) {
    throw std::range_error("GNRX mesh violation: " + rule);
}

[[noreturn]] void argumentViolation(const std::string& rule) {
    throw std::invalid_argument("GNRX mesh violation: " + rule);
}

// Creates the payload on first use, so a null payload means that no name, material or coordinate
// has been given yet.
Mesh::Payload& payload(std::unique_ptr<Mesh::Payload>& p) {
    if (!p)
        p = std::make_unique<Mesh::Payload>();
    return *p;
}

// The mesh's coordinates, name and materials as builder content.
void copyMeshData(const Mesh& mesh, Mesh::Payload& p) {
    p.name = mesh.getName();
    const std::size_t sets = mesh.getUVSetsCount();
    // Both lists of every UV set must exist before the loop assigns to them.
    p.coords.resize(2 + 2 * sets);
    p.coords[0] = mesh.getVertexCoords();
    p.coords[1] = mesh.getVertexNormalsCoords();
    for (std::uint32_t s = 0; s < sets; ++s) {
        p.coords[2 + 2 * s] = mesh.getUVCoords(s);
        p.coords[3 + 2 * s] = mesh.getTextureRegions(s);
    }
    // Only the pointers are copied: the builder shares its materials with the mesh.
    p.materials.insert(p.materials.end(), mesh.getMaterials().begin(), mesh.getMaterials().end());
}

using Span = std::span<const std::uint32_t>;

// The face rules read through one of two cursors, so records and packed faces meet the same
// checks in the same order.
class RecordCursor {
public:
    // Keeps a reference, so the face list must outlive the cursor.
    explicit RecordCursor(const FaceList& faces) : mFaces(faces) {}
    std::size_t size() const { return mFaces.size(); }
    void next() { ++mFace; }
    Span vertices() const { return face().vertexIndices; }
    Span holes() const { return face().holeIndices; }
    Span normals() const { return face().normalIndices; }
    std::size_t uvLists() const { return face().uvIndices.size(); }
    Span uv(std::size_t k) const { return face().uvIndices[k]; }
    std::size_t regionLists() const { return face().textureRegionIndices.size(); }
    std::uint32_t region(std::size_t k) const { return face().textureRegionIndices[k]; }
    std::uint32_t material() const { return face().materialIndex; }

private:
    // Valid only while the position is below size(); the cursor does not check it.
    const Mesh::FaceRecord& face() const { return *mFaces[mFace]; }
    const FaceList& mFaces;
    std::size_t mFace = 0;
};

// Packed lists are read here by count alone, so the cursor sums up where the current face begins
// in each list. It can only move forward, one face at a time, and the packed faces must outlive
// it.
template <typename Packed> class PackedCursor {
public:
    explicit PackedCursor(const Packed& faces) : mFaces(faces), mUVAt(faces.sets.size(), 0) {}
    std::size_t size() const { return mFaces.size(); }
    // The counts of the face being left are added before the position moves on. With vertex counts
    // 4 and 3, one step sets the vertex start to 4, and the second face reads entries 4 to 6.
    void next() {
        for (std::size_t l = 0; l < 3; ++l)
            mAt[l] += mFaces.lists[l].counts[mFace];
        for (std::size_t k = 0; k < mUVAt.size(); ++k)
            mUVAt[k] += mFaces.sets[k].uv.counts[mFace];
        ++mFace;
    }
    Span vertices() const { return list(0); }
    Span holes() const { return list(1); }
    Span normals() const { return list(2); }
    std::size_t uvLists() const { return mFaces.uvListCounts[mFace]; }
    Span uv(std::size_t k) const {
        // A face can have more UV lists than there are packed sets, because addFace passes on the
        // number of lists but touches a set only for a non-empty one. Such a list reads as empty.
        if (k >= mUVAt.size())
            return {};
        const auto& r = mFaces.sets[k].uv;
        return Span(r.indices.data() + mUVAt[k], r.counts[mFace]);
    }
    std::size_t regionLists() const { return mFaces.regionListCounts[mFace]; }
    // A set that is not stored reads as region 0, the same default that growTo gives a record.
    std::uint32_t region(std::size_t k) const { return k < mFaces.sets.size() ? mFaces.sets[k].regions[mFace] : 0; }
    std::uint32_t material() const { return mFaces.materials[mFace]; }

private:
    Span list(std::size_t l) const {
        const auto& r = mFaces.lists[l];
        return Span(r.indices.data() + mAt[l], r.counts[mFace]);
    }
    const Packed& mFaces;
    std::size_t mFace = 0;
    std::size_t mAt[3] = {0, 0, 0};
    std::vector<std::size_t> mUVAt;
};

// The span must not be empty, since the end iterator would be dereferenced; callers test for that
// first.
std::uint32_t maxOf(Span v) {
    return *std::max_element(v.begin(), v.end());
}

// Exclusive upper bounds for the indices of a face; uvs and regions have one entry per UV set.
struct Limits {
    std::size_t vertices, normals, materials;
    std::vector<std::size_t> uvs, regions;
};

// Throws at the first broken rule and changes nothing. Limits are exclusive: with 4 vertices index
// 3 passes and index 4 throws. The cursor is taken by value and advances together with the face
// loop.
template <typename Cursor> void checkFaces(Cursor c, const Limits& limits) {
    const std::size_t sets = limits.uvs.size();
    const std::size_t faceCount = c.size();
    for (std::size_t face = 0; face < faceCount; ++face, c.next()) {
        const Span vertices = c.vertices();
        // This test also allows maxOf to be called on the vertices below.
        if (vertices.empty())
            argumentViolation("faces with zero vertex indices are not allowed");
        if (maxOf(vertices) >= limits.vertices)
            rangeViolation("maximum vertex index must not be equal or greater than number of vertices");
        // Building marks the encircling face of every hole index, so it must name a face.
        const Span holes = c.holes();
        if (!holes.empty() && maxOf(holes) >= faceCount)
            rangeViolation("maximum hole index must not be equal or greater than number of faces");
        const Span normals = c.normals();
        // Normals are optional for each face, but a face that has them needs one per vertex.
        if (!normals.empty()) {
            if (normals.size() != vertices.size())
                argumentViolation("vertex normal index count mismatch!");
            if (maxOf(normals) >= limits.normals)
                rangeViolation(
                    "maximum vertex normal index must not be equal or greater than number of vertex normals");
        }
        const std::size_t uvLists = c.uvLists();
        if (uvLists > sets)
            rangeViolation("UV index set count must not be greater than UV set count");
        const std::size_t regionLists = c.regionLists();
        for (std::size_t k = 0; k < sets && k < uvLists; ++k) {
            const Span uv = c.uv(k);
            // An empty list means that the face has no UVs in this set, which is allowed.
            if (uv.empty())
                continue;
            if (uv.size() != vertices.size())
                argumentViolation("uv set " + std::to_string(k) + " index count mismatch!");
            if (maxOf(uv) >= limits.uvs[k])
                rangeViolation("maximum UV index must not be equal or greater than number of UVs");
            if (regionLists < k)
                rangeViolation("all uv coordinate sets need uv texture region associated to them");
        }
        if (regionLists > sets)
            rangeViolation("Texture region index uv set count must not be greater than UV set count");
        // Region indices are checked even where the face has no UVs in the set. A set holding just
        // its default region has a limit of 1, so only index 0 passes.
        for (std::size_t k = 0; k < sets && k < regionLists; ++k) {
            if (c.region(k) >= limits.regions[k])
                rangeViolation("maximum texture region index must not be equal or greater than number of UVs");
        }
        // The limit is at least 1 here, because checkAndClean adds a default material when there
        // is none.
        if (c.material() >= limits.materials)
            rangeViolation("face material index must not be greater or equal material count");
    }
}

} // namespace

MeshBuilder::MeshBuilder() = default;

// A deep copy of payload and faces in whichever form they are held; the material pointers in the
// payload are shared.
MeshBuilder::MeshBuilder(const MeshBuilder& other)
    : SharedPtrBuilder<Mesh>(other),
      mPayload(other.mPayload ? std::make_unique<Mesh::Payload>(*other.mPayload) : nullptr),
      mPacked(other.mPacked ? std::make_unique<PackedFaces>(*other.mPacked) : nullptr),
      mFaces(copyFaces(other.mFaces)) {}

// Copies first and transforms the copy, so the other builder keeps its coordinates. Without a
// payload there are no coordinates to transform, and the matrix is not looked at.
MeshBuilder::MeshBuilder(const MeshBuilder& other, const std::vector<double>& matrix) : MeshBuilder(other) {
    if (mPayload) {
        MeshUtils::transformCoords(mPayload->coords[0], matrix);
        transformNormals(mPayload->coords[1], matrix);
    }
}

// Like the copying form, but takes over the other builder's content instead of duplicating it.
MeshBuilder::MeshBuilder(MeshBuilder&& other, const std::vector<double>& matrix) : MeshBuilder(std::move(other)) {
    if (mPayload) {
        MeshUtils::transformCoords(mPayload->coords[0], matrix);
        transformNormals(mPayload->coords[1], matrix);
    }
}

// Starts with the faces of the mesh in packed form, so they need no record each until an edit asks
// for it.
MeshBuilder::MeshBuilder(const Mesh& mesh) {
    copyMeshData(mesh, payload(mPayload));
    mPacked = std::make_unique<PackedFaces>();
    mPacked->assign(mesh);
}

// The payload needs no null check, as the constructor called first has created it.
MeshBuilder::MeshBuilder(const Mesh& mesh, const std::vector<double>& matrix) : MeshBuilder(mesh) {
    MeshUtils::transformCoords(mPayload->coords[0], matrix);
    transformNormals(mPayload->coords[1], matrix);
}

MeshBuilder& MeshBuilder::operator=(const MeshBuilder& other) {
    if (this == &other)
        return *this;
    // All copies are made before any member changes, so a failed allocation leaves this builder as
    // it was.
    auto p = other.mPayload ? std::make_unique<Mesh::Payload>(*other.mPayload) : nullptr;
    auto packed = other.mPacked ? std::make_unique<PackedFaces>(*other.mPacked) : nullptr;
    auto faces = copyFaces(other.mFaces);
    mPayload = std::move(p);
    mPacked = std::move(packed);
    mFaces = std::move(faces);
    return *this;
}

MeshBuilder::MeshBuilder(MeshBuilder&& other) noexcept
    : SharedPtrBuilder<Mesh>(other), mPayload(std::move(other.mPayload)), mPacked(std::move(other.mPacked)),
      mFaces(std::move(other.mFaces)) {
    // With the list cleared and both pointers null after the move, the other builder is empty and
    // can be filled again.
    other.mFaces.clear();
}

MeshBuilder& MeshBuilder::operator=(MeshBuilder&& other) noexcept {
    if (this == &other)
        return *this;
    mPayload = std::move(other.mPayload);
    mPacked = std::move(other.mPacked);
    mFaces = std::move(other.mFaces);
    other.mFaces.clear();
    return *this;
}

MeshBuilder::~MeshBuilder() {
    reset();
}

// Records count whenever there are any; otherwise the packed faces do.
std::size_t MeshBuilder::faceCount() const {
    return mFaces.empty() && mPacked ? mPacked->size() : mFaces.size();
}

// Unpacks the faces into records and drops the packed form, so the two never hold faces at the
// same time. Does nothing if records exist already or there is nothing packed.
void MeshBuilder::toRecords() {
    if (!mFaces.empty() || !mPacked)
        return;
    mFaces = mPacked->toRecords();
    mPacked.reset();
}

std::shared_ptr<Mesh> MeshBuilder::createShared(std::wstring* warnings) const {
    // A builder with neither payload nor faces gives an empty mesh here, whereas
    // createSharedAndReset throws for it because checkAndClean demands a face.
    if (!mPayload && faceCount() == 0)
        return Mesh::Payload::build(std::make_unique<Mesh::Payload>(), mFaces);
    if (!mPayload)
        mPayload = std::make_unique<Mesh::Payload>();
    // This can alter the builder although the method is const: an added default material and
    // dropped normals stay in it.
    checkAndClean(warnings);
    // The mesh gets its own payload, so the builder can be edited and used again without touching
    // it.
    auto p = std::make_unique<Mesh::Payload>(*mPayload);
    if (!mFaces.empty())
        return Mesh::Payload::build(std::move(p), mFaces);
    // checkAndClean has thrown if there were no faces, so without records mPacked is set and
    // filled. It is copied because moveInto takes the lists away.
    PackedFaces faces = *mPacked;
    faces.moveInto(*p);
    return std::make_shared<core::MeshImpl>(p.release());
}

std::shared_ptr<Mesh> MeshBuilder::createSharedAndReset(std::wstring* warnings) {
    // checkAndClean dereferences the payload, so it has to exist even if only faces were added.
    payload(mPayload);
    // If this throws, the payload and faces are still in the builder.
    checkAndClean(warnings);
    if (!mFaces.empty()) {
        // The payload is given away and the records are cleared, which leaves the builder empty;
        // the packed branch below ends in the same state.
        auto mesh = Mesh::Payload::build(std::move(mPayload), mFaces);
        mFaces.clear();
        return mesh;
    }
    mPacked->moveInto(*mPayload);
    mPacked.reset();
    return std::make_shared<core::MeshImpl>(mPayload.release());
}

// Needs a payload. The order matters: the default material comes before the limits are taken, the
// coordinate lengths are checked before they are divided into limits, and the faces are checked
// before normals may be dropped. Warnings are appended to the given text, which may be null.
void MeshBuilder::checkAndClean(std::wstring* warnings) const {
    Mesh::Payload& p = *mPayload;
    // Non-null exactly when the faces are in packed form; the steps below use it to choose which
    // form to change.
    PackedFaces* packed = mFaces.empty() ? mPacked.get() : nullptr;
    if (faceCount() == 0)
        rangeViolation("mesh must contain one face at least");
    // With the default material the limit becomes 1, so every face is set to index 0; an older
    // index such as 2 would fail the face check.
    if (p.materials.empty()) {
        MaterialBuilder materialBuilder;
        p.materials.push_back(materialBuilder.createSharedAndReset());
        if (packed != nullptr)
            std::fill(packed->materials.begin(), packed->materials.end(), 0u);
        for (const auto& f : mFaces)
            f->materialIndex = 0;
        if (warnings != nullptr)
            *warnings += L"GNRX mesh cleanup: mesh has no material, adding default material";
    }
    Limits limits;
    if (p.coords[0].size() % 3 != 0)
        rangeViolation("vertex array length must be multiple of 3");
    // Limits count elements, not doubles: 12 values make 4 vertices.
    limits.vertices = p.coords[0].size() / 3;
    if (p.coords[1].size() % 3 != 0)
        rangeViolation("vertex normal array length must be multiple of 3");
    limits.normals = p.coords[1].size() / 3;
    limits.materials = p.materials.size();
    const std::size_t sets = (p.coords.size() - 2) / 2;
    limits.uvs.resize(sets);
    limits.regions.resize(sets);
    // UVs come in pairs and texture regions in groups of four, so 8 values are 4 UVs but 2
    // regions.
    for (std::size_t k = 0; k < sets; ++k) {
        if (p.coords[2 + 2 * k].size() % 2 != 0)
            rangeViolation("UV array length must be multiple of 2");
        limits.uvs[k] = p.coords[2 + 2 * k].size() / 2;
        if (p.coords[3 + 2 * k].size() % 4 != 0)
            rangeViolation("Texture region array length must be multiple of 4");
        limits.regions[k] = p.coords[3 + 2 * k].size() / 4;
    }
    // Both forms run through the same template and so meet the same rules.
    if (packed != nullptr)
        checkFaces(PackedCursor<PackedFaces>(*packed), limits);
    else
        checkFaces(RecordCursor(mFaces), limits);
    auto& normals = p.coords[1];
    for (std::size_t i = 0; i + 2 < normals.size(); i += 3) {
        // Copied out because the list is cleared below while the warning still prints these
        // values.
        const double x = normals[i], y = normals[i + 1], z = normals[i + 2];
        const double s = x * x + y * y + z * z;
        // s is the squared length: (0.03, 0, 0) gives 0.0009 and is too short, (0.04, 0, 0) gives
        // 0.0016 and passes. A single short normal drops the normals of the whole mesh.
        if (s < 0.001) {
            normals.clear();
            // The indices must go together with the coordinates, or faces would point into an
            // empty list.
            if (packed != nullptr) {
                auto& list = packed->lists[PackedFaces::NORMALS];
                list.indices.clear();
                std::fill(list.counts.begin(), list.counts.end(), 0u);
                list.ownerEnd = 0;
            }
            for (const auto& f : mFaces)
                f->normalIndices.clear();
            if (warnings != nullptr) {
                std::wostringstream out;
                // The classic locale keeps the decimal point whatever the global locale is.
                out.imbue(std::locale::classic());
                out.precision(4);
                out << L"GNRX mesh cleanup: detected zero length vertex normal (" << x << L", " << y << L", " << z
                    << L", length (" << s << L" must be > 1e-3), dropping vertex normals from mesh.\n";
                *warnings += out.str();
            }
            // The list is empty now, so there is nothing left to scan and the warning appears
            // once.
            break;
        }
    }
}

void MeshBuilder::reset() {
    mPayload.reset();
    mPacked.reset();
    mFaces.clear();
}

// Faces keep their material indices, so new materials should be added in matching order; if none
// are added, checkAndClean sets the indices to 0.
void MeshBuilder::resetMaterials() {
    if (mPayload)
        mPayload->materials.clear();
}

void MeshBuilder::setName(const std::wstring& name) {
    payload(mPayload).name = name;
}

// Returns the index to use as a face's material index. Duplicates are not merged.
std::size_t MeshBuilder::addMaterial(const std::shared_ptr<Material>& material) {
    auto& m = payload(mPayload).materials;
    m.push_back(material);
    return m.size() - 1;
}

void MeshBuilder::addMaterials(const std::vector<std::shared_ptr<Material>>& materials) {
    auto& m = payload(mPayload).materials;
    m.insert(m.end(), materials.begin(), materials.end());
}

// Reads three doubles and returns the index of the new vertex: with 4 vertices present, 15 / 3 - 1
// = 4.
std::size_t MeshBuilder::addVertexCoords(const double* xyz) {
    auto& v = payload(mPayload).coords[0];
    v.insert(v.end(), xyz, xyz + 3);
    return v.size() / 3 - 1;
}

// count is the number of doubles, not of vertices, and the total is checked for whole triples only
// in checkAndClean.
void MeshBuilder::addVertexCoords(const double* coords, std::size_t count) {
    auto& v = payload(mPayload).coords[0];
    v.insert(v.end(), coords, coords + count);
}

void MeshBuilder::addVertexCoords(const std::vector<double>& coords) {
    addVertexCoords(coords.data(), coords.size());
}

namespace {

// An empty target takes over the buffer without copying; otherwise the values are appended and
// earlier indices stay valid.
void takeOrAppend(std::vector<double>& target, std::vector<double>&& coords) {
    if (target.empty())
        target = std::move(coords);
    else
        target.insert(target.end(), coords.begin(), coords.end());
}

} // namespace

void MeshBuilder::addVertexCoords(std::vector<double>&& coords) {
    takeOrAppend(payload(mPayload).coords[0], std::move(coords));
}

// The returned index counts normals, separately from vertices.
std::size_t MeshBuilder::addNormalCoords(const double* xyz) {
    auto& v = payload(mPayload).coords[1];
    v.insert(v.end(), xyz, xyz + 3);
    return v.size() / 3 - 1;
}

void MeshBuilder::addNormalCoords(const double* coords, std::size_t count) {
    auto& v = payload(mPayload).coords[1];
    v.insert(v.end(), coords, coords + count);
}

void MeshBuilder::addNormalCoords(const std::vector<double>& coords) {
    addNormalCoords(coords.data(), coords.size());
}

void MeshBuilder::addNormalCoords(std::vector<double>&& coords) {
    takeOrAppend(payload(mPayload).coords[1], std::move(coords));
}

namespace {

// Creates every UV set up to uvSet, each with the full region (0, 0, 1, 1), so that the default
// region index 0 is valid. For uvSet 1 in a fresh payload the lists grow from 2 to 6, and lists 3
// and 5 get the region. It also creates the payload, which is why callers then use mPayload
// directly.
void ensureUVSet(std::unique_ptr<Mesh::Payload>& p, std::uint32_t uvSet) {
    auto& c = payload(p).coords;
    const std::size_t s = uvSet;
    if (2 * s + 2 < c.size())
        return;
    // Only new sets get the default region; existing ones keep what they have.
    const std::size_t firstNew = (c.size() - 2) / 2;
    c.resize(2 * s + 4);
    for (std::size_t k = firstNew; k <= s; ++k)
        c[3 + 2 * k].insert(c[3 + 2 * k].end(), {0.0, 0.0, 1.0, 1.0});
}

} // namespace

// Reads two doubles and returns the index of the pair within this set.
std::size_t MeshBuilder::addUVCoords(std::uint32_t uvSet, const double* uv) {
    ensureUVSet(mPayload, uvSet);
    auto& v = mPayload->coords[2 + 2 * static_cast<std::size_t>(uvSet)];
    v.insert(v.end(), uv, uv + 2);
    return v.size() / 2 - 1;
}

void MeshBuilder::addUVCoords(std::uint32_t uvSet, const double* coords, std::size_t count) {
    ensureUVSet(mPayload, uvSet);
    auto& v = mPayload->coords[2 + 2 * static_cast<std::size_t>(uvSet)];
    v.insert(v.end(), coords, coords + count);
}

void MeshBuilder::addUVCoords(std::uint32_t uvSet, const std::vector<double>& coords) {
    addUVCoords(uvSet, coords.data(), coords.size());
}

void MeshBuilder::addUVCoords(std::uint32_t uvSet, std::vector<double>&& coords) {
    ensureUVSet(mPayload, uvSet);
    takeOrAppend(mPayload->coords[2 + 2 * static_cast<std::size_t>(uvSet)], std::move(coords));
}

// The default region of a new set has index 0, so the first region added here usually gets index
// 1: 8 / 4 - 1.
std::size_t MeshBuilder::addTextureRegionCoords(std::uint32_t uvSet, const double* region) {
    ensureUVSet(mPayload, uvSet);
    auto& v = mPayload->coords[3 + 2 * static_cast<std::size_t>(uvSet)];
    v.insert(v.end(), region, region + 4);
    return v.size() / 4 - 1;
}

// Adds to the regions present, the default one included; count is in doubles, four per region.
void MeshBuilder::addTextureRegionCoords(std::uint32_t uvSet, const double* coords, std::size_t count) {
    ensureUVSet(mPayload, uvSet);
    auto& v = mPayload->coords[3 + 2 * static_cast<std::size_t>(uvSet)];
    v.insert(v.end(), coords, coords + count);
}

void MeshBuilder::addTextureRegionCoords(std::uint32_t uvSet, const std::vector<double>& coords) {
    addTextureRegionCoords(uvSet, coords.data(), coords.size());
}

// Face edits go to the packed lists while they can take them cheaply, else to the records.

std::size_t MeshBuilder::addFace() {
    // New faces stay packed as long as no record exists; after the switch to records they must
    // join them to keep their order.
    if (mFaces.empty()) {
        if (!mPacked)
            mPacked = std::make_unique<PackedFaces>();
        // The face starts with material 0 and no UV lists; its indices are added by later calls.
        return mPacked->addFace(0, 0);
    }
    mFaces.push_back(std::make_unique<Mesh::FaceRecord>());
    return mFaces.size() - 1;
}

std::size_t MeshBuilder::addFace(const std::vector<std::uint32_t>& vertexIndices,
                                 const std::vector<std::uint32_t>& holeIndices, std::uint32_t materialIndex,
                                 const std::vector<std::uint32_t>& normalIndices,
                                 const std::vector<std::vector<std::uint32_t>>& uvIndexLists) {
    if (mFaces.empty()) {
        if (!mPacked)
            mPacked = std::make_unique<PackedFaces>();
        PackedFaces& p = *mPacked;
        // The number of UV lists is passed on even if some are empty, so the face check can
        // compare it with the number of UV sets.
        const std::size_t face = p.addFace(materialIndex, uvIndexLists.size());
        // A new face is the last one, so every append is taken.
        p.lists[PackedFaces::VERTICES].append(face, vertexIndices.data(), vertexIndices.size());
        p.lists[PackedFaces::HOLES].append(face, holeIndices.data(), holeIndices.size());
        p.lists[PackedFaces::NORMALS].append(face, normalIndices.data(), normalIndices.size());
        // An empty list adds nothing, so its set is not touched; the packed cursor reads it as
        // empty.
        for (std::size_t k = 0; k < uvIndexLists.size(); ++k) {
            const auto& uv = uvIndexLists[k];
            if (!uv.empty())
                p.set(static_cast<std::uint32_t>(k)).uv.append(face, uv.data(), uv.size());
        }
        return face;
    }
    auto rec = std::make_unique<Mesh::FaceRecord>();
    rec->vertexIndices = vertexIndices;
    rec->holeIndices = holeIndices;
    rec->materialIndex = materialIndex;
    rec->normalIndices = normalIndices;
    rec->uvIndices = uvIndexLists;
    // One region index of 0 for each UV list, as growTo would give.
    rec->textureRegionIndices.assign(uvIndexLists.size(), 0);
    mFaces.push_back(std::move(rec));
    return mFaces.size() - 1;
}

// The form without UVs; they can be added afterwards with addFaceUVIndices.
std::size_t MeshBuilder::addFace(std::span<const std::uint32_t> vertexIndices,
                                 std::span<const std::uint32_t> holeIndices, std::uint32_t materialIndex,
                                 std::span<const std::uint32_t> normalIndices) {
    if (mFaces.empty()) {
        if (!mPacked)
            mPacked = std::make_unique<PackedFaces>();
        PackedFaces& p = *mPacked;
        const std::size_t face = p.addFace(materialIndex, 0);
        p.lists[PackedFaces::VERTICES].append(face, vertexIndices.data(), vertexIndices.size());
        p.lists[PackedFaces::HOLES].append(face, holeIndices.data(), holeIndices.size());
        p.lists[PackedFaces::NORMALS].append(face, normalIndices.data(), normalIndices.size());
        return face;
    }
    auto rec = std::make_unique<Mesh::FaceRecord>();
    rec->vertexIndices.assign(vertexIndices.begin(), vertexIndices.end());
    rec->holeIndices.assign(holeIndices.begin(), holeIndices.end());
    rec->normalIndices.assign(normalIndices.begin(), normalIndices.end());
    rec->materialIndex = materialIndex;
    mFaces.push_back(std::move(rec));
    return mFaces.size() - 1;
}

// Both numbers are additional to what is there. Records own their index vectors, so there only the
// list of faces can be reserved and corners has no use.
void MeshBuilder::reserveFaces(std::size_t faces, std::size_t corners) {
    if (!mFaces.empty()) {
        mFaces.reserve(mFaces.size() + faces);
        return;
    }
    if (!mPacked)
        mPacked = std::make_unique<PackedFaces>();
    mPacked->reserve(mPacked->size() + faces, mPacked->lists[PackedFaces::VERTICES].indices.size() + corners);
}

// The face must exist, so mPacked is set whenever there are no records. If the packed list refuses
// the append, the faces become records and the index is added there. That relies on a refused
// append having changed nothing, or the index would be stored twice.
void MeshBuilder::addFaceVertexIndex(std::size_t face, std::uint32_t v) {
    if (mFaces.empty() && mPacked->lists[PackedFaces::VERTICES].append(face, &v, 1))
        return;
    toRecords();
    mFaces[face]->vertexIndices.push_back(v);
}

void MeshBuilder::addFaceHoleIndex(std::size_t face, std::uint32_t h) {
    if (mFaces.empty() && mPacked->lists[PackedFaces::HOLES].append(face, &h, 1))
        return;
    // After this the face has the same index in mFaces, so the argument can be used unchanged.
    toRecords();
    mFaces[face]->holeIndices.push_back(h);
}

// The number of normal indices is compared with the number of vertices only in checkAndClean, so
// the two can be added in any order.
void MeshBuilder::addFaceNormalIndex(std::size_t face, std::uint32_t n) {
    if (mFaces.empty() && mPacked->lists[PackedFaces::NORMALS].append(face, &n, 1))
        return;
    toRecords();
    mFaces[face]->normalIndices.push_back(n);
}

void MeshBuilder::addFaceUVIndex(std::size_t face, std::uint32_t uvSet, std::uint32_t uvIndex) {
    if (mFaces.empty() && mPacked->set(uvSet).uv.append(face, &uvIndex, 1)) {
        // The face's own list counts must rise too, or the check would not look at this set for
        // the face.
        mPacked->growTo(face, uvSet, true);
        return;
    }
    toRecords();
    auto& f = *mFaces[face];
    // The list for uvSet has to exist before it is indexed.
    growTo(f, uvSet, true);
    f.uvIndices[uvSet].push_back(uvIndex);
}

// Appends all indices in one step, so at most one conversion to records is needed.
void MeshBuilder::addFaceUVIndices(std::size_t face, std::uint32_t uvSet, std::span<const std::uint32_t> uvIndices) {
    if (mFaces.empty() && mPacked->set(uvSet).uv.append(face, uvIndices.data(), uvIndices.size())) {
        mPacked->growTo(face, uvSet, true);
        return;
    }
    toRecords();
    auto& f = *mFaces[face];
    growTo(f, uvSet, true);
    f.uvIndices[uvSet].insert(f.uvIndices[uvSet].end(), uvIndices.begin(), uvIndices.end());
}

void MeshBuilder::setFaceVertexIndices(std::size_t face, const std::vector<std::uint32_t>& v) {
    // Replaces the whole list; as with append, a refusal leads to the records.
    if (mFaces.empty() && mPacked->lists[PackedFaces::VERTICES].replace(face, v.data(), v.size()))
        return;
    toRecords();
    mFaces[face]->vertexIndices = v;
}

// An empty list takes the normals away from this face, which the face check accepts.
void MeshBuilder::setFaceNormalIndices(std::size_t face, const std::vector<std::uint32_t>& n) {
    if (mFaces.empty() && mPacked->lists[PackedFaces::NORMALS].replace(face, n.data(), n.size()))
        return;
    toRecords();
    mFaces[face]->normalIndices = n;
}

// Replaces the indices of this set only; the face's other UV sets keep theirs.
void MeshBuilder::setFaceUVIndices(std::size_t face, std::uint32_t uvSet, const std::vector<std::uint32_t>& uv) {
    if (mFaces.empty() && mPacked->set(uvSet).uv.replace(face, uv.data(), uv.size())) {
        mPacked->growTo(face, uvSet, true);
        return;
    }
    toRecords();
    auto& f = *mFaces[face];
    growTo(f, uvSet, true);
    f.uvIndices[uvSet] = uv;
}

// Both forms hold exactly one material per face, so this edit never forces a conversion.
void MeshBuilder::setFaceMaterialIndex(std::size_t face, std::uint32_t m) {
    if (mFaces.empty())
        mPacked->materials[face] = m;
    else
        mFaces[face]->materialIndex = m;
}

// Overwrites one value per face and set, so packed faces stay packed. The false passed to growTo
// leaves the number of UV lists alone: choosing a region does not give the face UVs.
void MeshBuilder::setFaceTextureRegionIndex(std::size_t face, std::uint32_t uvSet, std::uint32_t r) {
    if (mFaces.empty()) {
        mPacked->set(uvSet).regions[face] = r;
        mPacked->growTo(face, uvSet, false);
        return;
    }
    auto& f = *mFaces[face];
    growTo(f, uvSet, false);
    f.textureRegionIndices[uvSet] = r;
}

bool MeshBuilder::isEmpty() const {
    if (!mPayload)
        return true;
    const Mesh::Payload& p = *mPayload;
    if (!p.name.empty() || !p.coords[0].empty() || !p.coords[1].empty())
        return false;
    // A first UV set counts as content even without UVs, because ensureUVSet gives it a region.
    if (p.coords.size() >= 4 && (!p.coords[2].empty() || !p.coords[3].empty()))
        return false;
    return faceCount() == 0 && p.materials.empty();
}

} // namespace gnrx
