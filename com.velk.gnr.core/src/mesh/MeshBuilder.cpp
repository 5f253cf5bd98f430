#include "gnrx/MeshBuilder.h"

#include "gnrx/MaterialBuilder.h"
#include "gnrx/MeshUtils.h"

#include "util/Matrix.h"

#include <algorithm>
#include <cmath>
#include <locale>
#include <sstream>
#include <stdexcept>

namespace gnrx {

namespace {

using FaceList = std::vector<std::unique_ptr<Mesh::FaceRecord>>;

// The single-precision limit 1e-25 as the matrix code compares against it.
const double SINGULAR_LIMIT = static_cast<double>(1e-25f);

FaceList copyFaces(const FaceList& faces) {
    FaceList out;
    out.reserve(faces.size());
    for (const auto& f : faces)
        out.push_back(std::make_unique<Mesh::FaceRecord>(*f));
    return out;
}

void transformNormals(std::vector<double>& normals, const std::vector<double>& matrix) {
    if (matrix.size() < 16)
        throw std::invalid_argument("transformCoords: the matrix needs 16 values");
    util::Matrix<double> m;
    std::copy(matrix.begin(), matrix.begin() + 16, m.m.begin());
    util::Matrix<double> c;
    util::Matrix<double>::cofactors(m, c);
    const double d = m[0] * c[0] + m[1] * c[1] + m[2] * c[2] + m[3] * c[3];
    util::Matrix<double> n = c;
    if (!(std::fabs(d) < SINGULAR_LIMIT)) {
        for (double& e : n.m)
            e /= d;
    }
    for (std::size_t i = 0; i + 2 < normals.size(); i += 3) {
        const double x = normals[i], y = normals[i + 1], z = normals[i + 2];
        const double nx = n[0] * x + n[4] * y + n[8] * z + n[12];
        const double ny = n[1] * x + n[5] * y + n[9] * z + n[13];
        const double nz = n[2] * x + n[6] * y + n[10] * z + n[14];
        const double len = std::sqrt(nx * nx + ny * ny + nz * nz);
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

void growTo(Mesh::FaceRecord& f, std::uint32_t uvSet, bool uvLists) {
    const std::size_t need = static_cast<std::size_t>(uvSet) + 1;
    if (uvLists && f.uvIndices.size() < need)
        f.uvIndices.resize(need);
    if (f.textureRegionIndices.size() < need)
        f.textureRegionIndices.resize(need, 0);
}

[[noreturn]] void rangeViolation(const std::string& rule) {
    throw std::range_error("GNRX mesh violation: " + rule);
}

[[noreturn]] void argumentViolation(const std::string& rule) {
    throw std::invalid_argument("GNRX mesh violation: " + rule);
}

Mesh::Payload& payload(std::unique_ptr<Mesh::Payload>& p) {
    if (!p)
        p = std::make_unique<Mesh::Payload>();
    return *p;
}

std::uint32_t maxOf(const std::vector<std::uint32_t>& v) { return *std::max_element(v.begin(), v.end()); }

// The mesh's data as builder content: payload arrays and one face record per face.
void copyMesh(const Mesh& mesh, Mesh::Payload& p, FaceList& faces) {
    p.name = mesh.getName();
    const std::size_t sets = mesh.getUVSetsCount();
    p.coords.resize(2 + 2 * sets);
    p.coords[0] = mesh.getVertexCoords();
    p.coords[1] = mesh.getVertexNormalsCoords();
    for (std::uint32_t s = 0; s < sets; ++s) {
        p.coords[2 + 2 * s] = mesh.getUVCoords(s);
        p.coords[3 + 2 * s] = mesh.getTextureRegions(s);
    }
    const std::size_t faceCount = mesh.getFaceCount();
    faces.reserve(faceCount);
    const bool hasHoles = mesh.getHolesCount() != 0;
    for (std::uint32_t f = 0; f < faceCount; ++f) {
        auto rec = std::make_unique<Mesh::FaceRecord>();
        const std::uint32_t* vi = mesh.getFaceVertexIndices(f);
        rec->vertexIndices.assign(vi, vi + mesh.getFaceVertexCount(f));
        if (hasHoles) {
            if (const std::uint32_t* hi = mesh.getFaceHolesIndices(f))
                rec->holeIndices.assign(hi, hi + mesh.getFaceHolesCount(f));
        }
        if (const std::uint32_t* ni = mesh.getFaceVertexNormalIndices(f))
            rec->normalIndices.assign(ni, ni + mesh.getFaceVertexNormalCount(f));
        rec->uvIndices.resize(sets);
        rec->textureRegionIndices.assign(sets, 0);
        for (std::uint32_t s = 0; s < sets; ++s) {
            const std::uint32_t n = mesh.getFaceUVCount(f, s);
            if (n == 0)
                continue;
            const std::uint32_t* ui = mesh.getFaceUVIndices(f, s);
            rec->uvIndices[s].assign(ui, ui + n);
            const auto& regions = mesh.getFaceTextureRegionIndices(s);
            if (f < regions.size())
                rec->textureRegionIndices[s] = regions[f];
        }
        rec->materialIndex = mesh.getFaceMaterialIndex(f);
        faces.push_back(std::move(rec));
    }
    p.materials.insert(p.materials.end(), mesh.getMaterials().begin(), mesh.getMaterials().end());
}

} // namespace

MeshBuilder::MeshBuilder() = default;

MeshBuilder::MeshBuilder(const MeshBuilder& other)
    : SharedPtrBuilder<Mesh>(other),
      mPayload(other.mPayload ? std::make_unique<Mesh::Payload>(*other.mPayload) : nullptr),
      mFaces(copyFaces(other.mFaces)) {}

MeshBuilder::MeshBuilder(const MeshBuilder& other, const std::vector<double>& matrix) : MeshBuilder(other) {
    if (mPayload) {
        MeshUtils::transformCoords(mPayload->coords[0], matrix);
        transformNormals(mPayload->coords[1], matrix);
    }
}

MeshBuilder::MeshBuilder(const Mesh& mesh) { copyMesh(mesh, payload(mPayload), mFaces); }

MeshBuilder::MeshBuilder(const Mesh& mesh, const std::vector<double>& matrix) {
    copyMesh(mesh, payload(mPayload), mFaces);
    MeshUtils::transformCoords(mPayload->coords[0], matrix);
    transformNormals(mPayload->coords[1], matrix);
}

MeshBuilder& MeshBuilder::operator=(const MeshBuilder& other) {
    if (this == &other)
        return *this;
    auto p = other.mPayload ? std::make_unique<Mesh::Payload>(*other.mPayload) : nullptr;
    auto faces = copyFaces(other.mFaces);
    mPayload = std::move(p);
    mFaces = std::move(faces);
    return *this;
}

MeshBuilder::~MeshBuilder() { reset(); }

std::shared_ptr<Mesh> MeshBuilder::createShared(std::wstring* warnings) const {
    if (!mPayload && mFaces.empty())
        return Mesh::Payload::build(std::make_unique<Mesh::Payload>(), mFaces);
    if (!mPayload)
        mPayload = std::make_unique<Mesh::Payload>();
    checkAndClean(warnings);
    return Mesh::Payload::build(std::make_unique<Mesh::Payload>(*mPayload), mFaces);
}

std::shared_ptr<Mesh> MeshBuilder::createSharedAndReset(std::wstring* warnings) {
    payload(mPayload);
    checkAndClean(warnings);
    auto mesh = Mesh::Payload::build(std::move(mPayload), mFaces);
    mFaces.clear();
    return mesh;
}

void MeshBuilder::checkAndClean(std::wstring* warnings) const {
    Mesh::Payload& p = *mPayload;
    if (mFaces.empty())
        rangeViolation("mesh must contain one face at least");
    if (p.materials.empty()) {
        MaterialBuilder materialBuilder;
        p.materials.push_back(materialBuilder.createSharedAndReset());
        for (const auto& f : mFaces)
            f->materialIndex = 0;
        if (warnings != nullptr)
            *warnings += L"GNRX mesh cleanup: mesh has no material, adding default material";
    }
    if (p.coords[0].size() % 3 != 0)
        rangeViolation("vertex array length must be multiple of 3");
    const std::size_t vertexCount = p.coords[0].size() / 3;
    if (p.coords[1].size() % 3 != 0)
        rangeViolation("vertex normal array length must be multiple of 3");
    const std::size_t normalCount = p.coords[1].size() / 3;
    const std::size_t sets = (p.coords.size() - 2) / 2;
    std::vector<std::size_t> uvCount(sets), regionCount(sets);
    for (std::size_t k = 0; k < sets; ++k) {
        if (p.coords[2 + 2 * k].size() % 2 != 0)
            rangeViolation("UV array length must be multiple of 2");
        uvCount[k] = p.coords[2 + 2 * k].size() / 2;
        if (p.coords[3 + 2 * k].size() % 4 != 0)
            rangeViolation("Texture region array length must be multiple of 4");
        regionCount[k] = p.coords[3 + 2 * k].size() / 4;
    }
    for (const auto& rec : mFaces) {
        const Mesh::FaceRecord& f = *rec;
        if (f.vertexIndices.empty())
            argumentViolation("faces with zero vertex indices are not allowed");
        if (maxOf(f.vertexIndices) >= vertexCount)
            rangeViolation("maximum vertex index must not be equal or greater than number of vertices");
        // Building marks the encircling face of every hole index, so it must name a face.
        if (!f.holeIndices.empty() && maxOf(f.holeIndices) >= mFaces.size())
            rangeViolation("maximum hole index must not be equal or greater than number of faces");
        if (!f.normalIndices.empty()) {
            if (f.normalIndices.size() != f.vertexIndices.size())
                argumentViolation("vertex normal index count mismatch!");
            if (maxOf(f.normalIndices) >= normalCount)
                rangeViolation("maximum vertex normal index must not be equal or greater than number of vertex normals");
        }
        if (f.uvIndices.size() > sets)
            rangeViolation("UV index set count must not be greater than UV set count");
        for (std::size_t k = 0; k < sets && k < f.uvIndices.size(); ++k) {
            const auto& uv = f.uvIndices[k];
            if (uv.empty())
                continue;
            if (uv.size() != f.vertexIndices.size())
                argumentViolation("uv set " + std::to_string(k) + " index count mismatch!");
            if (maxOf(uv) >= uvCount[k])
                rangeViolation("maximum UV index must not be equal or greater than number of UVs");
            if (f.textureRegionIndices.size() < k)
                rangeViolation("all uv coordinate sets need uv texture region associated to them");
        }
        if (f.textureRegionIndices.size() > sets)
            rangeViolation("Texture region index uv set count must not be greater than UV set count");
        for (std::size_t k = 0; k < sets && k < f.textureRegionIndices.size(); ++k) {
            if (f.textureRegionIndices[k] >= regionCount[k])
                rangeViolation("maximum texture region index must not be equal or greater than number of UVs");
        }
        if (f.materialIndex >= p.materials.size())
            rangeViolation("face material index must not be greater or equal material count");
    }
    auto& normals = p.coords[1];
    for (std::size_t i = 0; i + 2 < normals.size(); i += 3) {
        const double x = normals[i], y = normals[i + 1], z = normals[i + 2];
        const double s = x * x + y * y + z * z;
        if (s < 0.001) {
            normals.clear();
            for (const auto& f : mFaces)
                f->normalIndices.clear();
            if (warnings != nullptr) {
                std::wostringstream out;
                out.imbue(std::locale::classic());
                out.precision(4);
                out << L"GNRX mesh cleanup: detected zero length vertex normal (" << x << L", " << y << L", " << z
                    << L", length (" << s << L" must be > 1e-3), dropping vertex normals from mesh.\n";
                *warnings += out.str();
            }
            break;
        }
    }
}

void MeshBuilder::reset() {
    mPayload.reset();
    mFaces.clear();
}

void MeshBuilder::resetMaterials() {
    if (mPayload)
        mPayload->materials.clear();
}

void MeshBuilder::setName(const std::wstring& name) { payload(mPayload).name = name; }

std::size_t MeshBuilder::addMaterial(const std::shared_ptr<Material>& material) {
    auto& m = payload(mPayload).materials;
    m.push_back(material);
    return m.size() - 1;
}

void MeshBuilder::addMaterials(const std::vector<std::shared_ptr<Material>>& materials) {
    auto& m = payload(mPayload).materials;
    m.insert(m.end(), materials.begin(), materials.end());
}

std::size_t MeshBuilder::addVertexCoords(const double* xyz) {
    auto& v = payload(mPayload).coords[0];
    v.insert(v.end(), xyz, xyz + 3);
    return v.size() / 3 - 1;
}

void MeshBuilder::addVertexCoords(const double* coords, std::size_t count) {
    auto& v = payload(mPayload).coords[0];
    v.insert(v.end(), coords, coords + count);
}

void MeshBuilder::addVertexCoords(const std::vector<double>& coords) { addVertexCoords(coords.data(), coords.size()); }

std::size_t MeshBuilder::addNormalCoords(const double* xyz) {
    auto& v = payload(mPayload).coords[1];
    v.insert(v.end(), xyz, xyz + 3);
    return v.size() / 3 - 1;
}

void MeshBuilder::addNormalCoords(const double* coords, std::size_t count) {
    auto& v = payload(mPayload).coords[1];
    v.insert(v.end(), coords, coords + count);
}

void MeshBuilder::addNormalCoords(const std::vector<double>& coords) { addNormalCoords(coords.data(), coords.size()); }

namespace {

void ensureUVSet(std::unique_ptr<Mesh::Payload>& p, std::uint32_t uvSet) {
    auto& c = payload(p).coords;
    const std::size_t s = uvSet;
    if (2 * s + 2 < c.size())
        return;
    const std::size_t firstNew = (c.size() - 2) / 2;
    c.resize(2 * s + 4);
    for (std::size_t k = firstNew; k <= s; ++k)
        c[3 + 2 * k].insert(c[3 + 2 * k].end(), {0.0, 0.0, 1.0, 1.0});
}

} // namespace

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

std::size_t MeshBuilder::addTextureRegionCoords(std::uint32_t uvSet, const double* region) {
    ensureUVSet(mPayload, uvSet);
    auto& v = mPayload->coords[3 + 2 * static_cast<std::size_t>(uvSet)];
    v.insert(v.end(), region, region + 4);
    return v.size() / 4 - 1;
}

void MeshBuilder::addTextureRegionCoords(std::uint32_t uvSet, const double* coords, std::size_t count) {
    ensureUVSet(mPayload, uvSet);
    auto& v = mPayload->coords[3 + 2 * static_cast<std::size_t>(uvSet)];
    v.insert(v.end(), coords, coords + count);
}

void MeshBuilder::addTextureRegionCoords(std::uint32_t uvSet, const std::vector<double>& coords) {
    addTextureRegionCoords(uvSet, coords.data(), coords.size());
}

std::size_t MeshBuilder::addFace() {
    mFaces.push_back(std::make_unique<Mesh::FaceRecord>());
    return mFaces.size() - 1;
}

std::size_t MeshBuilder::addFace(const std::vector<std::uint32_t>& vertexIndices,
                                 const std::vector<std::uint32_t>& holeIndices, std::uint32_t materialIndex,
                                 const std::vector<std::uint32_t>& normalIndices,
                                 const std::vector<std::vector<std::uint32_t>>& uvIndexLists) {
    auto rec = std::make_unique<Mesh::FaceRecord>();
    rec->vertexIndices = vertexIndices;
    rec->holeIndices = holeIndices;
    rec->materialIndex = materialIndex;
    rec->normalIndices = normalIndices;
    rec->uvIndices = uvIndexLists;
    rec->textureRegionIndices.assign(uvIndexLists.size(), 0);
    mFaces.push_back(std::move(rec));
    return mFaces.size() - 1;
}

void MeshBuilder::addFaceVertexIndex(std::size_t face, std::uint32_t v) { mFaces[face]->vertexIndices.push_back(v); }
void MeshBuilder::addFaceHoleIndex(std::size_t face, std::uint32_t h) { mFaces[face]->holeIndices.push_back(h); }
void MeshBuilder::addFaceNormalIndex(std::size_t face, std::uint32_t n) { mFaces[face]->normalIndices.push_back(n); }

void MeshBuilder::addFaceUVIndex(std::size_t face, std::uint32_t uvSet, std::uint32_t uvIndex) {
    auto& f = *mFaces[face];
    growTo(f, uvSet, true);
    f.uvIndices[uvSet].push_back(uvIndex);
}

void MeshBuilder::setFaceVertexIndices(std::size_t face, const std::vector<std::uint32_t>& v) {
    mFaces[face]->vertexIndices = v;
}

void MeshBuilder::setFaceNormalIndices(std::size_t face, const std::vector<std::uint32_t>& n) {
    mFaces[face]->normalIndices = n;
}

void MeshBuilder::setFaceUVIndices(std::size_t face, std::uint32_t uvSet, const std::vector<std::uint32_t>& uv) {
    auto& f = *mFaces[face];
    growTo(f, uvSet, true);
    f.uvIndices[uvSet] = uv;
}

void MeshBuilder::setFaceMaterialIndex(std::size_t face, std::uint32_t m) { mFaces[face]->materialIndex = m; }

void MeshBuilder::setFaceTextureRegionIndex(std::size_t face, std::uint32_t uvSet, std::uint32_t r) {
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
    if (p.coords.size() >= 4 && (!p.coords[2].empty() || !p.coords[3].empty()))
        return false;
    return mFaces.empty() && p.materials.empty();
}

} // namespace gnrx
