// The merge path of a fetch: meshes of the instances that are not kept as instanced results go,
// optionally through the texture atlas step, into groups by material, primitive kind and origin,
// are merged by the flags' action and finalized one merged mesh at a time.
#include "encodeprep/EncodePreparatorImpl.h"

#include "encodeprep/atlas/TextureAtlasBuilder.h"
#include "extgeometry/GeometryImpl.h"

#include "log/LogImpl.h"

#include "gnrx/LogFormatter.h"
#include "gnrx/Reports.h"

#include "util/FaceView.h"
#include "util/Triangulator.h"
#include "util/base/BatchThreads.h"

#include "util/BuiltinMaterialKeys.h"
#include "util/MaterialRegistry.h"
#include "util/ShaderContainer.h"
#include "util/base/StringConversion.h"
#include "util/mesh/VertexWeld.h"

#include <algorithm>
#include <atomic>
#include <cfloat>
#include <cmath>
#include <exception>
#include <map>
#include <tuple>
#include <utility>

namespace core {

namespace {

// Translations beyond this travel in the origin (double), so float copies stay precise.
constexpr double FAR_TRANSLATION = 10000.0;

// The names, indices and reports of a running result.
struct Identity {
    gnrx::uri::InternedString initialShapeName;
    gnrx::uri::InternedString shapeName;
    std::int32_t initialShapeIndex = -1;
    std::int32_t shapeId = -1;
    std::shared_ptr<gnrx::Reports> reports;
    bool ownsReports = false; // reports made here, seen by nobody else yet

    void take(const gnrx::uri::InternedString& isName, const gnrx::uri::InternedString& sName, std::int32_t i,
              std::int32_t s, const std::shared_ptr<gnrx::Reports>& r) {
        initialShapeName = isName;
        shapeName = sName;
        initialShapeIndex = i;
        shapeId = s;
        reports = r;
        ownsReports = false;
    }
};

// A result of one shape keeps its values; of several shapes of one initial shape, the initial
// shape's only; of several initial shapes, none.
// Moves a translation beyond FAR_TRANSLATION out of the matrix into the origin; the matrix as
// floats.
util::Matrixf placeInOrigin(std::array<double, 3>& origin, std::array<double, 16>& t) {
    const std::array<double, 3> shift{t[12], t[13], t[14]};
    if (std::max({std::fabs(shift[0]), std::fabs(shift[1]), std::fabs(shift[2])}) > FAR_TRANSLATION) {
        // From the left by the translation by -shift.
        for (std::size_t column = 0; column < 4; ++column)
            for (std::size_t row = 0; row < 3; ++row)
                t[column * 4 + row] -= shift[row] * t[column * 4 + 3];
        for (std::size_t i = 0; i < 3; ++i)
            origin[i] += shift[i];
    }
    util::Matrixf m;
    for (std::size_t i = 0; i < 16; ++i)
        m.m[i] = static_cast<float>(t[i]);
    return m;
}

template <class R> void joinIdentity(R& running, std::int32_t i, std::int32_t s) {
    if (i != running.initialShapeIndex) {
        running.initialShapeIndex = -1;
        running.initialShapeName = gnrx::uri::InternedString();
    }
    if (running.initialShapeIndex != i || s != running.shapeId) {
        running.shapeId = -1;
        running.shapeName = gnrx::uri::InternedString();
    }
}

// The running reports followed by the newcomer's, in a new object; the objects of shapes and
// entries are never changed.
void joinReports(std::shared_ptr<gnrx::Reports>& running, bool& owns, const std::shared_ptr<gnrx::Reports>& newcomer) {
    if (!newcomer)
        return;
    if (!running) {
        running = newcomer;
        owns = false;
        return;
    }
    if (!owns) {
        running = std::make_shared<gnrx::Reports>(*running);
        owns = true;
    }
    running->append(newcomer);
}

util::Matrixf translation(const EncodePreparatorImpl::Origin& from, const EncodePreparatorImpl::Origin& to) {
    util::Matrixf m = util::Matrixf::identity();
    for (std::size_t i = 0; i < 3; ++i)
        m.m[12 + i] = static_cast<float>(from[i] - to[i]);
    return m;
}

std::uint64_t builtinKey(util::BuiltinMaterialKeys::Slot slot) {
    return util::detail::builtinShaderKeyIndex()[util::BuiltinMaterialKeys::rowOf(slot)];
}

// Only the colour map stays in a material handed to the atlas step.
void clearAllButColourMap(util::Material& material) {
    for (std::size_t layer = 1; layer < util::BuiltinMaterialKeys::UV_SET_TEXTURES.size(); ++layer) {
        const auto& use = util::BuiltinMaterialKeys::UV_SET_TEXTURES[layer];
        material.clearTexture(builtinKey(use.slot), use.element);
    }
}

std::string materialName(const util::Material& material) {
    const util::detail::ShaderContainer& shader = material.getShader().getContainer();
    const auto key = shader.getKeyMap()->find(L"name");
    if (key == shader.getKeyMap()->end())
        return std::string();
    const std::wstring* value = material.findString(key->second);
    return value != nullptr ? util::toUTF8FromUTF16(*value) : std::string();
}

// The atlas step's regions as the conversion reads them: the default region 0, 0, 1, 1 first
// (so the step's region r is r + 1), one index per face, no record beyond the mesh's UV sets.
EncodePreparatorImpl::MeshTextureRegions toRecords(const TextureRegionTable& table, const util::Mesh& mesh) {
    std::size_t sets = 0;
    for (std::size_t k = 0; k < util::UV_SET_COUNT; ++k)
        if (!mesh.uvSets[k].empty())
            sets = k + 1;
    EncodePreparatorImpl::MeshTextureRegions records(std::min(sets, table.size()));
    for (std::size_t k = 0; k < records.size(); ++k) {
        TextureRegionRecord& record = records[k];
        record.regions = {0.0, 0.0, 1.0, 1.0};
        for (const auto& region : table[k].regions)
            record.regions.insert(record.regions.end(), region.begin(), region.end());
        const auto& faces = table[k].faceRegions;
        record.faceRegions.resize(mesh.faces.size(), 0u);
        for (std::size_t f = 0; f < record.faceRegions.size() && f < faces.size(); ++f)
            record.faceRegions[f] = faces[f] + 1;
    }
    return records;
}

std::size_t regionCount(const TextureRegionRecord& record) {
    return record.regions.size() / 4;
}

// Room for the faces and vertices of every entry of a group, so that appending them never moves
// the faces already merged.
template <class Origins> void reserveFor(util::Mesh& merged, const Origins& origins) {
    std::size_t faces = 0, vertices = 0;
    for (const auto& [origin, entries] : origins) {
        for (const auto& entry : entries) {
            const util::Mesh& mesh = entry.source != nullptr ? *entry.source : *entry.mesh;
            faces += mesh.faces.size();
            vertices += mesh.vertices.size();
        }
    }
    merged.faces.reserve(faces);
    merged.vertices.reserve(vertices);
}

// Appends every entry of the origins (all deferred copies) to the empty merged mesh on the
// shared batch threads, as the entries' appendTransformed calls in turn would (each placed from
// its origin to the centre); false, with the mesh unchanged, when an entry holds its own mesh,
// the threads are taken or the meshes do not have the form Mesh::appendAllTransformed takes.
template <class Origins>
bool appendAllOnBatchThreads(util::Mesh& merged, const Origins& origins, const EncodePreparatorImpl::Origin& centre,
                             const gnrx::EncodePreparator::PreparationFlags& flags) {
    std::vector<util::Mesh::TransformedSource> sources;
    for (const auto& [origin, entries] : origins) {
        const util::Matrixf m = translation(origin, centre);
        for (const auto& entry : entries) {
            if (entry.source == nullptr)
                return false;
            sources.push_back({entry.source, entry.sourceMatrix, m});
        }
    }
    if (sources.size() < 2)
        return false;
    const util::BatchThreads::Lease threads = util::BatchThreads::tryShared();
    if (!threads)
        return false;
    return merged.appendAllTransformed(sources, *threads, threads->threadsFor(flags.workerThreads()));
}

// --- merging by material as pieces ---

// One origin's part of a mesh merged by material: its entries appended to an empty mesh, placed
// from the origin to the centre, and the box of its vertices.
struct Piece {
    std::unique_ptr<util::Mesh> mesh;
    // Made by appending to an empty mesh: each UV set it has starts with the (0, 0) the first
    // append adds. Else the piece is its origin's one entry itself.
    bool leadingUVs = true;
    std::array<float, 6> box{};
    LogImpl::HeldRecords records;
    std::exception_ptr failure;
};

const util::Mesh& entryMesh(const EncodePreparatorImpl::MergeEntry& entry) {
    return entry.source != nullptr ? *entry.source : *entry.mesh;
}

// Whether the merged mesh of the origins is their pieces one after the other with offsets (a UV
// set's leading (0, 0), which the first append to an empty mesh adds, from the first piece only):
// meshes of faces alone, no texture regions, vertex normals and each UV set on the mesh of every
// entry or on none (appending then never gives flat normals or shared (0, 0) coordinates that
// depend on what came before).
template <class Origins> bool mergesAsPieces(const Origins& origins, std::int32_t kind) {
    if (kind != 1 || origins.size() < 2)
        return false;
    const util::Mesh* first = nullptr;
    for (const auto& [origin, entries] : origins) {
        for (const auto& entry : entries) {
            if (!entry.regions.empty())
                return false;
            const util::Mesh& mesh = entryMesh(entry);
            if (!mesh.points.empty() || !mesh.edges.empty() || mesh.faces.empty())
                return false;
            if (first == nullptr) {
                first = &mesh;
                continue;
            }
            if (mesh.normals.empty() != first->normals.empty())
                return false;
            for (std::size_t k = 0; k < util::UV_SET_COUNT; ++k)
                if (mesh.uvSets[k].empty() != first->uvSets[k].empty())
                    return false;
        }
    }
    return first != nullptr;
}

// The entries appended to the mesh as the merge appends them, placed by m.
void appendEntries(util::Mesh& mesh, std::vector<EncodePreparatorImpl::MergeEntry>& entries, const util::Matrixf& m) {
    std::size_t faces = 0, vertices = 0;
    for (const auto& entry : entries) {
        faces += entryMesh(entry).faces.size();
        vertices += entryMesh(entry).vertices.size();
    }
    mesh.faces.reserve(faces);
    mesh.vertices.reserve(vertices);
    for (auto& entry : entries) {
        if (entry.source != nullptr) {
            mesh.appendTransformed(*entry.source, entry.sourceMatrix, m);
            entry.source = nullptr;
        } else {
            entry.mesh->transform(m);
            mesh.append(std::move(*entry.mesh), false);
            entry.mesh.reset();
        }
    }
}

// Whether every face of the mesh has indices into each UV set the mesh has (appending it to an
// empty mesh then only adds the leading (0, 0) of each set).
bool facesHaveAllUVs(const util::Mesh& mesh) {
    for (std::size_t k = 0; k < util::UV_SET_COUNT; ++k) {
        if (mesh.uvSets[k].empty())
            continue;
        for (const util::Mesh::Polygon& face : mesh.faces)
            if (!util::FaceView(face).hasUVs(k))
                return false;
    }
    return true;
}

// The origin's entries appended as the merge appends them to the merged mesh, to an empty mesh;
// one entry of its own mesh is the piece, placed, where appending would only add the leading
// (0, 0) of each UV set.
void buildPiece(Piece& piece, std::vector<EncodePreparatorImpl::MergeEntry>& entries, const util::Matrixf& m) {
    std::unique_ptr<util::Mesh> mesh;
    if (entries.size() == 1 && entries.front().mesh && facesHaveAllUVs(*entries.front().mesh)) {
        mesh = std::move(entries.front().mesh);
        mesh->transform(m);
        piece.leadingUVs = false;
    } else {
        mesh = std::make_unique<util::Mesh>(std::string());
        appendEntries(*mesh, entries, m);
    }
    std::array<float, 6> box{FLT_MAX, FLT_MAX, FLT_MAX, -FLT_MAX, -FLT_MAX, -FLT_MAX};
    for (const util::Vector3f& v : mesh->vertices) {
        box[0] = std::min(box[0], v.x);
        box[1] = std::min(box[1], v.y);
        box[2] = std::min(box[2], v.z);
        box[3] = std::max(box[3], v.x);
        box[4] = std::max(box[4], v.y);
        box[5] = std::max(box[5], v.z);
    }
    piece.box = box;
    piece.mesh = std::move(mesh);
}

// Whether no vertex of one piece lies within the tolerance of a vertex of another: any two boxes
// lie further apart than the tolerance along some axis. Vertex welding then joins vertices of one
// piece only, and welding the merged mesh is welding each piece.
bool piecesApart(const std::vector<Piece>& pieces, float tolerance) {
    const double reach = double(tolerance) * (1.0 + 1e-6) + 1e-30;
    const auto gap = [](const std::array<float, 6>& a, const std::array<float, 6>& b, int axis) {
        return std::max(double(b[axis]) - double(a[axis + 3]), double(a[axis]) - double(b[axis + 3]));
    };
    std::vector<std::size_t> order(pieces.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::sort(order.begin(), order.end(),
              [&](std::size_t a, std::size_t b) { return pieces[a].box[0] < pieces[b].box[0]; });
    std::vector<std::size_t> open; // the pieces whose x range may still reach the next ones
    for (const std::size_t i : order) {
        const auto& box = pieces[i].box;
        std::size_t kept = 0;
        for (const std::size_t j : open) {
            const auto& other = pieces[j].box;
            if (double(box[0]) - double(other[3]) > reach)
                continue; // and for every later piece
            open[kept++] = j;
            if (gap(box, other, 1) <= reach && gap(box, other, 2) <= reach)
                return false;
        }
        open.resize(kept);
        open.push_back(i);
    }
    return true;
}

// Appends the pieces, in order, to the empty merged mesh: vertices, normals, UV sets (starting
// with one (0, 0), as the first append to the merged mesh adds it, and without the leading one of
// other pieces), holes and faces with their indices offset. The pieces are emptied.
void concatenatePieces(util::Mesh& merged, std::vector<Piece>& pieces, util::BatchThreads* batch, unsigned threads) {
    struct Place {
        std::size_t face = 0, vertex = 0, normal = 0, hole = 0;
        std::array<std::size_t, util::UV_SET_COUNT> uv{};
    };
    std::vector<Place> places(pieces.size());
    Place end;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        const util::Mesh& m = *pieces[i].mesh;
        places[i] = end;
        end.face += m.faces.size();
        end.vertex += m.vertices.size();
        end.normal += m.normals.size();
        end.hole += m.holes.size();
        for (std::size_t k = 0; k < util::UV_SET_COUNT; ++k) {
            if (m.uvSets[k].empty())
                continue;
            if (i == 0 && !pieces[i].leadingUVs)
                places[i].uv[k] = end.uv[k] = 1; // after the (0, 0) the merged mesh starts with
            end.uv[k] += m.uvSets[k].size() - (i != 0 && pieces[i].leadingUVs ? 1 : 0);
        }
    }
    // The faces' fresh pages are faulted in on the batch threads first, so that constructing
    // them here only writes.
    if (batch != nullptr && threads > 1 && merged.faces.empty()) {
        merged.faces.reserve(end.face);
        batch->faultInOn(threads, merged.faces.data(), end.face * sizeof(util::Mesh::Polygon));
    }
    merged.faces.resize(end.face);
    merged.vertices.resize(end.vertex);
    merged.normals.resize(end.normal);
    merged.holes.resize(end.hole);
    for (std::size_t k = 0; k < util::UV_SET_COUNT; ++k)
        merged.uvSets[k].assign(end.uv[k], util::Vector2f{0, 0});
    const auto copy = [&](std::size_t i) {
        util::Mesh& m = *pieces[i].mesh;
        const Place& at = places[i];
        std::copy(m.vertices.begin(), m.vertices.end(), merged.vertices.begin() + at.vertex);
        std::copy(m.normals.begin(), m.normals.end(), merged.normals.begin() + at.normal);
        // A piece's UV index u is u + the set's offset in the merged list, less the leading (0, 0)
        // it drops.
        std::array<std::int64_t, util::UV_SET_COUNT> uvShift{};
        for (std::size_t k = 0; k < util::UV_SET_COUNT; ++k) {
            const std::size_t skip = i == 0 || m.uvSets[k].empty() || !pieces[i].leadingUVs ? 0 : 1;
            std::copy(m.uvSets[k].begin() + static_cast<std::ptrdiff_t>(skip), m.uvSets[k].end(),
                      merged.uvSets[k].begin() + static_cast<std::ptrdiff_t>(at.uv[k]));
            uvShift[k] = static_cast<std::int64_t>(at.uv[k]) - static_cast<std::int64_t>(skip);
        }
        const auto faceBase = static_cast<std::uint32_t>(at.face);
        for (std::size_t h = 0; h < m.holes.size(); ++h)
            merged.holes[at.hole + h] = m.holes[h] == util::HOLE_GROUP_END ? m.holes[h] : m.holes[h] + faceBase;
        const auto vertexBase = static_cast<std::uint32_t>(at.vertex);
        const auto normalBase = static_cast<std::uint32_t>(at.normal);
        for (std::size_t j = 0; j < m.faces.size(); ++j) {
            util::Mesh::Polygon& f = merged.faces[at.face + j];
            f = std::move(m.faces[j]);
            for (std::uint32_t& index : f.indices)
                index += vertexBase;
            for (std::uint32_t& index : f.normalIndices)
                index += normalBase;
            for (std::size_t k = 0; k < util::UV_SET_COUNT; ++k)
                for (std::uint32_t& index : f.uvIndices[k])
                    index = static_cast<std::uint32_t>(index + uvShift[k]);
        }
        pieces[i].mesh.reset();
    };
    if (batch != nullptr && threads > 1) {
        batch->runOn(threads, pieces.size(), 1, [&](std::size_t begin, std::size_t last, unsigned) {
            for (std::size_t i = begin; i < last; ++i)
                copy(i);
        });
    } else {
        for (std::size_t i = 0; i < pieces.size(); ++i)
            copy(i);
    }
    merged.resetCache();
}

// Whether the finalization left after welding may run piece by piece up to the merges of normals
// and UVs: no welding, triangulation, hole processing, index sharing or mesh properties left, and
// vertex normals that are set where missing only where no piece has any or every face has some
// (the new ones then go in face order, as on the merged mesh).
bool finishesAsPieces(const std::vector<Piece>& pieces, const gnrx::EncodePreparator::PreparationFlags& flags) {
    if (flags.mergeVertices() || flags.triangulate() || flags.determineMeshProperties() ||
        flags.indexSharing() != gnrx::EncodePreparator::PreparationFlags::INDICES_SEPARATE)
        return false;
    bool existing = false, missing = false;
    for (const Piece& piece : pieces) {
        const util::Mesh& mesh = *piece.mesh;
        if (!mesh.holes.empty() && flags.processHoles() != gnrx::HoleProcessor::PASS)
            return false;
        existing = existing || !mesh.normals.empty();
        for (const util::Mesh::Polygon& face : mesh.faces)
            if (face.normalIndices.empty()) {
                missing = true;
                break;
            }
    }
    return !(existing && missing && flags.processVertexNormals() == gnrx::VertexNormalProcessor::SET_MISSING);
}

// Runs work(i) for every piece, on the batch threads when given; each piece's log records and
// failure come out in piece order as on the calling thread.
template <class Work>
void forEachPiece(std::vector<Piece>& pieces, util::BatchThreads* batch, unsigned threads, const Work& work) {
    if (batch == nullptr || threads < 2) {
        for (std::size_t i = 0; i < pieces.size(); ++i)
            work(i);
        return;
    }
    batch->runOn(threads, pieces.size(), 1, [&](std::size_t begin, std::size_t last, unsigned) {
        for (std::size_t i = begin; i < last; ++i) {
            const LogImpl::HoldRecords hold(pieces[i].records);
            try {
                work(i);
            } catch (...) {
                pieces[i].failure = std::current_exception();
            }
        }
    });
    for (Piece& piece : pieces) {
        piece.records.emit();
        if (piece.failure)
            std::rethrow_exception(piece.failure);
    }
}

// Triangulates each piece on its own, on the batch threads: what triangulating their
// concatenation gives where no piece has holes, edges or points and none gains coordinates or
// skips a face (a gain cleans the whole merged mesh up, a skip logs the merged face index). Else
// the pieces stay as they were.
bool triangulatePieces(std::vector<Piece>& pieces, util::BatchThreads& batch, unsigned threads) {
    for (const Piece& piece : pieces) {
        const util::Mesh& mesh = *piece.mesh;
        if (!mesh.holes.empty() || !mesh.edges.empty() || !mesh.points.empty())
            return false;
    }
    std::vector<std::unique_ptr<util::Mesh>> made(pieces.size());
    std::atomic<bool> kept{true};
    const auto work = [&](std::size_t i) {
        LogImpl::HeldRecords dropped; // only a skipped face logs, and then nothing is kept
        const LogImpl::HoldRecords hold(dropped);
        try {
            const util::Mesh& source = *pieces[i].mesh;
            util::Triangulator triangulator;
            std::unique_ptr<util::Mesh> mesh = triangulator.triangulate(source, nullptr, true);
            if (triangulator.getSkippedFaceCount() == 0 && !triangulator.addedCoordinates())
                made[i] = std::move(mesh);
            else
                kept = false;
        } catch (...) {
            kept = false; // the merged mesh fails the same way
        }
    };
    batch.runOn(threads, pieces.size(), 1, [&](std::size_t begin, std::size_t last, unsigned) {
        for (std::size_t i = begin; i < last && kept; ++i)
            work(i);
    });
    if (!kept)
        return false;
    // The untriangulated pieces are freed there too: one after the other, their faces were a good
    // part of the calling thread's time.
    batch.runOn(threads, pieces.size(), 1, [&](std::size_t begin, std::size_t last, unsigned) {
        for (std::size_t i = begin; i < last; ++i)
            pieces[i].mesh = std::move(made[i]);
    });
    return true;
}

} // namespace

std::int32_t EncodePreparatorImpl::primitiveKind(const util::Mesh& mesh) {
    if (!mesh.points.empty())
        return 3;
    return mesh.edges.empty() ? 1 : 2;
}

bool EncodePreparatorImpl::GroupKey::operator<(const GroupKey& other) const {
    if (material < other.material)
        return true;
    if (other.material < material)
        return false;
    return kind < other.kind;
}

void EncodePreparatorImpl::appendTextureRegions(MeshTextureRegions& table, std::size_t a,
                                                const MeshTextureRegions* appended, std::size_t b) {
    // Keeps each list at one index per face, whatever a record held before.
    const auto extend = [](std::vector<std::uint32_t>& list, std::size_t size, std::size_t more) {
        list.resize(size, 0u);
        list.resize(size + more, 0u);
    };
    if (appended == nullptr) {
        for (TextureRegionRecord& record : table)
            extend(record.faceRegions, a, b);
        return;
    }
    const auto adopt = [&](const TextureRegionRecord& source) {
        TextureRegionRecord record;
        record.regions = source.regions;
        record.faceRegions.assign(a, 0u);
        record.faceRegions.insert(record.faceRegions.end(), source.faceRegions.begin(),
                                  source.faceRegions.begin() +
                                      static_cast<std::ptrdiff_t>(std::min(b, source.faceRegions.size())));
        record.faceRegions.resize(a + b, 0u);
        return record;
    };
    const std::size_t common = std::min(table.size(), appended->size());
    for (std::size_t k = 0; k < common; ++k) {
        TextureRegionRecord& r = table[k];
        const TextureRegionRecord& n = (*appended)[k];
        r.regions.resize(regionCount(r) * 4);
        std::vector<std::uint32_t> mapping(regionCount(n));
        for (std::size_t j = 0; j < mapping.size(); ++j) {
            const double* region = n.regions.data() + 4 * j;
            std::size_t found = 0;
            const std::size_t count = regionCount(r);
            while (found < count && !std::equal(region, region + 4, r.regions.data() + 4 * found))
                ++found;
            if (found == count)
                r.regions.insert(r.regions.end(), region, region + 4);
            mapping[j] = static_cast<std::uint32_t>(found);
        }
        r.faceRegions.resize(a, 0u);
        for (std::size_t f = 0; f < b; ++f) {
            const std::uint32_t index = f < n.faceRegions.size() ? n.faceRegions[f] : 0u;
            r.faceRegions.push_back(index < mapping.size() ? mapping[index] : 0u);
        }
    }
    for (std::size_t k = common; k < appended->size(); ++k)
        table.push_back(adopt((*appended)[k]));
    for (std::size_t k = common; k < table.size() && k >= appended->size(); ++k)
        extend(table[k].faceRegions, a, b);
}

void EncodePreparatorImpl::addMeshToGroups(MergeGroups& groups, const util::Material& material, const util::Mesh& mesh,
                                           const MeshTextureRegions* regions, Origin origin, std::array<double, 16> t,
                                           const PreparationFlags& flags, const Instance& instance, bool deferCopy) {
    if (mesh.faces.empty() && mesh.edges.empty() && mesh.points.empty()) {
        gnrx::LogFwd<1, gnr::LOG_WARNING>("EncodePreparator : ignoring empty mesh!");
        return;
    }
    const auto action = flags.meshMerging();
    if (action != gnrx::MeshMerging::NONE && action != gnrx::MeshMerging::MERGE_BY_MATERIAL &&
        action != gnrx::MeshMerging::MERGE_ALL)
        return;

    const util::Matrixf m = placeInOrigin(origin, t);
    std::vector<MergeEntry>& entries = groups[GroupKey{material, primitiveKind(mesh)}][origin];
    if (action == gnrx::MeshMerging::NONE || entries.empty()) {
        MergeEntry entry;
        if (deferCopy && action != gnrx::MeshMerging::MERGE_ALL) {
            entry.source = &mesh;
            entry.sourceMaterial = &material;
            entry.sourceMatrix = m;
        } else {
            entry.mesh = std::make_unique<util::Mesh>(mesh, m, &material);
        }
        if (regions != nullptr)
            entry.regions = *regions;
        entry.initialShapeName = instance.initialShapeName;
        entry.shapeName = instance.shapeName;
        entry.initialShapeIndex = instance.initialShapeIndex;
        entry.shapeId = instance.shapeId;
        entry.reports = instance.reports;
        entries.push_back(std::move(entry));
        return;
    }
    MergeEntry& last = entries.back();
    if (last.source != nullptr) {
        last.mesh = std::make_unique<util::Mesh>(*last.source, last.sourceMatrix, last.sourceMaterial);
        last.source = nullptr;
    }
    appendTextureRegions(last.regions, last.mesh->faces.size(), regions, mesh.faces.size());
    // Materials are not merged here, so the source's need no override.
    last.mesh->appendTransformed(mesh, m, false);
    joinIdentity(last, instance.initialShapeIndex, instance.shapeId);
    joinReports(last.reports, last.ownsReports, instance.reports);
}

void EncodePreparatorImpl::buildLotEntries(const std::vector<LotMesh>& meshes, PreparedLot& lot) {
    struct Item {
        const LotMesh* source;
        util::Matrixf m;
    };
    struct Slot {
        std::vector<Item> items;
        std::size_t faces = 0, vertices = 0, normals = 0;
        std::array<std::size_t, util::UV_SET_COUNT> uvs{};
    };
    // In the order of the merge groups: by key, then origin. A lot's leaves repeat a few
    // materials: the last slot is tried first, by the interned material's identity.
    std::map<GroupKey, std::map<Origin, Slot>> slots;
    const GroupKey* lastKey = nullptr;
    std::map<Origin, Slot>* lastOrigins = nullptr;
    for (const LotMesh& source : meshes) {
        Origin origin = source.instance->origin;
        std::array<double, 16> t = source.instance->transformation;
        const util::Matrixf m = placeInOrigin(origin, t);
        const std::int32_t kind = primitiveKind(*source.mesh);
        if (lastKey == nullptr || !(lastKey->material == *source.material) || lastKey->kind != kind) {
            const auto at = slots.try_emplace(GroupKey{*source.material, kind}).first;
            lastKey = &at->first;
            lastOrigins = &at->second;
        }
        Slot& slot = (*lastOrigins)[origin];
        slot.items.push_back(Item{&source, m});
        const util::Mesh& mesh = *source.mesh;
        slot.faces += mesh.faces.size();
        slot.vertices += mesh.vertices.size();
        slot.normals += mesh.normals.size();
        for (std::size_t k = 0; k < util::UV_SET_COUNT; ++k)
            slot.uvs[k] += mesh.uvSets[k].size();
    }
    for (auto& [key, origins] : slots) {
        for (auto& [origin, slot] : origins) {
            const Item& first = slot.items.front();
            const Instance& instance = *first.source->instance;
            MergeEntry entry;
            entry.mesh = std::make_unique<util::Mesh>(*first.source->mesh, first.m, first.source->material);
            util::Mesh& mesh = *entry.mesh;
            if (slot.items.size() > 1) {
                mesh.faces.reserve(slot.faces);
                mesh.vertices.reserve(slot.vertices);
                mesh.normals.reserve(slot.normals);
                for (std::size_t k = 0; k < util::UV_SET_COUNT; ++k)
                    mesh.uvSets[k].reserve(slot.uvs[k]);
            }
            entry.initialShapeName = instance.initialShapeName;
            entry.shapeName = instance.shapeName;
            entry.initialShapeIndex = instance.initialShapeIndex;
            entry.shapeId = instance.shapeId;
            entry.reports = instance.reports;
            for (std::size_t i = 1; i < slot.items.size(); ++i) {
                const Item& item = slot.items[i];
                const Instance& next = *item.source->instance;
                appendTextureRegions(entry.regions, mesh.faces.size(), nullptr, item.source->mesh->faces.size());
                mesh.appendTransformed(*item.source->mesh, item.m, false);
                joinIdentity(entry, next.initialShapeIndex, next.shapeId);
                joinReports(entry.reports, entry.ownsReports, next.reports);
            }
            lot.entries.push_back(PreparedLot::Entry{key, origin, std::move(entry)});
        }
    }
}

void EncodePreparatorImpl::addLotToGroups(MergeGroups& groups, PreparedLot& lot) {
    for (const util::Material& material : lot.materials)
        registerMaterial(material);
    for (std::size_t i = 0; i < lot.emptyMeshes; ++i)
        gnrx::LogFwd<1, gnr::LOG_WARNING>("EncodePreparator : ignoring empty mesh!");
    for (PreparedLot::Entry& item : lot.entries) {
        std::vector<MergeEntry>& entries = groups[item.key][item.origin];
        if (entries.empty()) {
            entries.push_back(std::move(item.entry));
            continue;
        }
        // Another initial shape at the same origin: its meshes join the last entry, as they would
        // one by one.
        MergeEntry& last = entries.back();
        if (last.source != nullptr) {
            last.mesh = std::make_unique<util::Mesh>(*last.source, last.sourceMatrix, last.sourceMaterial);
            last.source = nullptr;
        }
        appendTextureRegions(last.regions, last.mesh->faces.size(), nullptr, item.entry.mesh->faces.size());
        last.mesh->append(std::move(*item.entry.mesh), false);
        joinIdentity(last, item.entry.initialShapeIndex, item.entry.shapeId);
        joinReports(last.reports, last.ownsReports, item.entry.reports);
    }
    lot.entries.clear();
}

void EncodePreparatorImpl::finalizeEntries(MergeGroups& groups, const PreparationFlags& flags,
                                           std::vector<MergedResult>& results) {
    // One entry's finalization: what it needs (named on the caller, in order) and what it gives.
    struct Task {
        MergeEntry* entry;
        const Origin* origin;
        std::string name; // of a deferred copy
        FinalizedMesh made;
        LogImpl::HeldRecords records;
        std::exception_ptr failure;
    };
    std::vector<Task> tasks;
    for (auto& [key, origins] : groups) {
        for (auto& [origin, entries] : origins) {
            for (MergeEntry& entry : entries) {
                Task& task = tasks.emplace_back(Task{&entry, &origin, {}, {}, {}, {}});
                if (entry.mesh)
                    prepareMeshName(*entry.mesh);
                else
                    task.name = preparedMeshName(entry.source->name);
            }
        }
    }

    const double* offset = flags.offset();
    const auto finalizeTask = [&](Task& task, util::Triangulator& triangulator) {
        MergeEntry& entry = *task.entry;
        std::unique_ptr<util::Mesh> mesh = std::move(entry.mesh);
        if (!mesh) {
            mesh = std::make_unique<util::Mesh>(*entry.source, entry.sourceMatrix, entry.sourceMaterial);
            mesh->name = std::move(task.name);
        }
        const Origin& at = *task.origin;
        const double position[3] = {at[0] + offset[0], at[1] + offset[1], at[2] + offset[2]};
        task.made = finalizeMesh(std::move(mesh), std::move(entry.regions), position, flags, &mMaterials, triangulator);
    };

    const util::BatchThreads::Lease threads =
        flags.workerThreads() > 0 && tasks.size() > 1 ? util::BatchThreads::tryShared() : util::BatchThreads::Lease();
    if (threads) {
        const unsigned count = threads->threadsFor(flags.workerThreads());
        std::vector<std::unique_ptr<util::Triangulator>> triangulators(count);
        threads->runOn(count, tasks.size(), 1, [&](std::size_t begin, std::size_t end, unsigned slot) {
            std::unique_ptr<util::Triangulator>& triangulator = triangulators[slot];
            if (!triangulator && slot != 0)
                triangulator = std::make_unique<util::Triangulator>();
            for (std::size_t i = begin; i < end; ++i) {
                Task& task = tasks[i];
                const LogImpl::HoldRecords hold(task.records);
                try {
                    finalizeTask(task, slot == 0 ? getTriangulator() : *triangulator);
                } catch (...) {
                    task.failure = std::current_exception();
                }
            }
        });
    }

    for (Task& task : tasks) {
        if (threads) {
            task.records.emit();
            if (task.failure)
                std::rethrow_exception(task.failure);
        } else {
            finalizeTask(task, getTriangulator());
        }
        std::vector<std::shared_ptr<gnrx::Geometry>> geometries;
        keepFinalized(std::move(task.made), geometries, flags);
        const MergeEntry& entry = *task.entry;
        for (auto& geometry : geometries)
            results.push_back(MergedResult{std::move(geometry), entry.initialShapeName, entry.shapeName,
                                           entry.initialShapeIndex, entry.shapeId, entry.reports});
    }
}

void EncodePreparatorImpl::mergePieces(std::unique_ptr<util::Mesh> merged, MergeOrigins& origins, const Origin& centre,
                                       const PreparationFlags& flags, std::vector<MergedResult>& results) {
    // The pieces are made and welded on the shared batch threads where the call has worker
    // threads; what they give is what appending every entry to the merged mesh and welding it
    // would give.
    const util::BatchThreads::Lease lease =
        flags.workerThreads() > 0 ? util::BatchThreads::tryShared() : util::BatchThreads::Lease();
    util::BatchThreads* const batch = lease ? &*lease : nullptr;
    const unsigned threads = lease ? lease->threadsFor(flags.workerThreads()) : 1;

    std::vector<Piece> pieces(origins.size());
    std::vector<std::pair<const Origin*, std::vector<MergeEntry>*>> parts;
    parts.reserve(origins.size());
    for (auto& [origin, entries] : origins)
        parts.emplace_back(&origin, &entries);
    forEachPiece(pieces, batch, threads,
                 [&](std::size_t i) { buildPiece(pieces[i], *parts[i].second, translation(*parts[i].first, centre)); });

    Identity identity;
    bool first = true;
    for (auto& [origin, entries] : origins) {
        for (MergeEntry& entry : entries) {
            if (first) {
                identity.take(entry.initialShapeName, entry.shapeName, entry.initialShapeIndex, entry.shapeId,
                              entry.reports);
                first = false;
            } else {
                joinIdentity(identity, entry.initialShapeIndex, entry.shapeId);
                joinReports(identity.reports, identity.ownsReports, entry.reports);
            }
        }
    }

    PreparationFlags rest = flags;
    if (flags.mergeVertices() && piecesApart(pieces, flags.mergeToleranceVertices())) {
        forEachPiece(pieces, batch, threads, [&](std::size_t i) {
            util::mesh::mergeVertices(*pieces[i].mesh, flags.mergeToleranceVertices(), 0, 0, false, nullptr);
        });
        rest.mergeVertices(false);
    }
    // On one thread the merged mesh is triangulated as a whole: the pieces gain nothing there.
    if (batch != nullptr && threads > 1 && rest.triangulate() && !rest.mergeVertices() &&
        triangulatePieces(pieces, *batch, threads))
        rest.triangulate(false);
    const double* offset = flags.offset();
    const double position[3] = {centre[0] + offset[0], centre[1] + offset[1], centre[2] + offset[2]};

    if (finishesAsPieces(pieces, rest)) {
        // The vertex normal steps and the removal of unused coordinates, piece by piece.
        forEachPiece(pieces, batch, threads, [&](std::size_t i) {
            processNormals(*pieces[i].mesh, rest, nullptr, 1);
            removeUnusedUVs(*pieces[i].mesh, nullptr, 1);
            pieces[i].leadingUVs = false; // a leading (0, 0) is used by no face: it went
        });
        rest.processVertexNormals(gnrx::VertexNormalProcessor::PASS);
        bool normals = false, uvs = false, faces = false;
        for (const Piece& piece : pieces) {
            normals = normals || !piece.mesh->normals.empty();
            faces = faces || !piece.mesh->faces.empty();
            for (const auto& set : piece.mesh->uvSets)
                uvs = uvs || !set.empty();
        }
        // Nothing left to merge across pieces: the mesh is converted piece by piece.
        if (!(normals && rest.cleanupVertexNormals()) && !(uvs && rest.cleanupUVs())) {
            std::shared_ptr<gnrx::Mesh> mesh;
            if (faces) {
                std::vector<const util::Mesh*> meshes;
                meshes.reserve(pieces.size());
                for (const Piece& piece : pieces)
                    meshes.push_back(piece.mesh.get());
                mesh =
                    convertPiecesToMesh(meshes, merged->name, merged->material, position, &mMaterials, batch, threads);
            }
            if (mesh || !faces) {
                forEachPiece(pieces, batch, threads, [&](std::size_t i) { pieces[i].mesh.reset(); });
                if (mesh) {
                    auto geometry = std::make_shared<GeometryImpl>(
                        gnrx::URI::create(util::toUTF16FromUTF8(merged->name)),
                        std::vector<std::shared_ptr<gnrx::Mesh>>{std::move(mesh)}, nullptr);
                    results.push_back(MergedResult{std::move(geometry), identity.initialShapeName, identity.shapeName,
                                                   identity.initialShapeIndex, identity.shapeId, identity.reports});
                }
                return;
            }
        }
    }
    concatenatePieces(*merged, pieces, batch, threads);

    std::vector<std::shared_ptr<gnrx::Geometry>> geometries;
    addMeshToResults(std::move(merged), {}, position, geometries, rest, &mMaterials);
    for (auto& geometry : geometries)
        results.push_back(MergedResult{std::move(geometry), identity.initialShapeName, identity.shapeName,
                                       identity.initialShapeIndex, identity.shapeId, identity.reports});
}

void EncodePreparatorImpl::mergeAndFinalize(const std::vector<std::shared_ptr<Instance>>& mergeList,
                                            const PreparationFlags& flags, std::vector<MergedResult>& results,
                                            gnr::SimpleOutputCallbacks* callbacks) {
    results.clear();
    MergeGroups groups;

    if (flags.createTextureAtlases() || flags.cutoutTextures()) {
        AtlasBatch batch;
        for (const auto& instance : mergeList) {
            const auto& meshes = instance->prototype->meshes;
            for (std::size_t j = 0; j < meshes.size(); ++j) {
                batch.meshes.push_back(meshes[j]);
                batch.materials.push_back(instance->materials.at(j));
                clearAllButColourMap(batch.materials.back());
            }
        }
        if (!mAtlasBuilder)
            mAtlasBuilder = std::make_unique<TextureAtlasBuilder>(flags.maxAtlasDim(), flags.atlasAddWrapBorder(),
                                                                  flags.atlasRepeatingTextures());
        AtlasOutputs outputs;
        mAtlasBuilder->process(batch, outputs, callbacks, flags.createTextureAtlases(), flags.forceAtlasing(),
                               flags.maxTexSize());
        std::size_t v = 0;
        for (const auto& instance : mergeList) {
            for (std::size_t j = 0; j < instance->prototype->meshes.size(); ++j, ++v) {
                const auto material = outputs.materials.find(v);
                const util::Material& chosen =
                    material != outputs.materials.end() ? material->second : batch.materials[v];
                const auto mesh = outputs.meshes.find(v);
                const util::Mesh& source = mesh != outputs.meshes.end() ? *mesh->second : *batch.meshes[v];
                const auto table = outputs.regions.find(v);
                MeshTextureRegions records;
                if (table != outputs.regions.end())
                    records = toRecords(table->second, source);
                registerMaterial(chosen);
                addMeshToGroups(groups, chosen, source, table != outputs.regions.end() ? &records : nullptr,
                                instance->origin, instance->transformation, flags, *instance);
            }
        }
    } else {
        const PreparedLot* lastLot = nullptr;
        for (const auto& instance : mergeList) {
            if (instance->lot) {
                // The instances of one prepared lot follow each other: the lot goes in once.
                if (instance->lot.get() != lastLot)
                    addLotToGroups(groups, *instance->lot);
                lastLot = instance->lot.get();
                continue;
            }
            const auto& meshes = instance->prototype->meshes;
            for (std::size_t j = 0; j < meshes.size(); ++j) {
                const util::Material& material = instance->materials.at(j);
                registerMaterial(material);
                addMeshToGroups(groups, material, *meshes[j], nullptr, instance->origin, instance->transformation,
                                flags, *instance, true);
            }
        }
    }

    const double* offset = flags.offset();
    const auto finalize = [&](std::unique_ptr<util::Mesh> mesh, MeshTextureRegions regions, const Origin& at,
                              const Identity& identity) {
        const double position[3] = {at[0] + offset[0], at[1] + offset[1], at[2] + offset[2]};
        std::vector<std::shared_ptr<gnrx::Geometry>> geometries;
        addMeshToResults(std::move(mesh), std::move(regions), position, geometries, flags, &mMaterials);
        for (auto& geometry : geometries)
            results.push_back(MergedResult{std::move(geometry), identity.initialShapeName, identity.shapeName,
                                           identity.initialShapeIndex, identity.shapeId, identity.reports});
    };

    switch (flags.meshMerging()) {
    case gnrx::MeshMerging::NONE:
        finalizeEntries(groups, flags, results);
        break;
    case gnrx::MeshMerging::MERGE_BY_MATERIAL:
        for (auto& [key, origins] : groups) {
            Origin centre{0.0, 0.0, 0.0};
            for (const auto& entry : origins)
                for (std::size_t i = 0; i < 3; ++i)
                    centre[i] += entry.first[i];
            for (std::size_t i = 0; i < 3; ++i)
                centre[i] /= static_cast<double>(origins.size());

            auto merged = std::make_unique<util::Mesh>("mesh_" + materialName(key.material), key.material);
            prepareMeshName(*merged);
            const bool entryByEntry = testseams::mergesEntryByEntry && testseams::mergesEntryByEntry();
            if (!entryByEntry && mergesAsPieces(origins, key.kind)) {
                mergePieces(std::move(merged), origins, centre, flags, results);
                continue;
            }
            reserveFor(*merged, origins);
            const bool appended = flags.workerThreads() > 0 && appendAllOnBatchThreads(*merged, origins, centre, flags);
            MeshTextureRegions regions;
            Identity identity;
            bool first = true;
            std::size_t faces = 0;
            for (auto& [origin, entries] : origins) {
                const util::Matrixf m = translation(origin, centre);
                for (MergeEntry& entry : entries) {
                    if (appended) {
                        appendTextureRegions(regions, faces, &entry.regions, entry.source->faces.size());
                        faces += entry.source->faces.size();
                        entry.source = nullptr;
                    } else if (entry.source != nullptr) {
                        appendTextureRegions(regions, merged->faces.size(), &entry.regions, entry.source->faces.size());
                        merged->appendTransformed(*entry.source, entry.sourceMatrix, m);
                        entry.source = nullptr;
                    } else {
                        entry.mesh->transform(m);
                        appendTextureRegions(regions, merged->faces.size(), &entry.regions, entry.mesh->faces.size());
                        merged->append(std::move(*entry.mesh), false);
                        entry.mesh.reset();
                    }
                    if (first) {
                        identity.take(entry.initialShapeName, entry.shapeName, entry.initialShapeIndex, entry.shapeId,
                                      entry.reports);
                        first = false;
                    } else {
                        joinIdentity(identity, entry.initialShapeIndex, entry.shapeId);
                        joinReports(identity.reports, identity.ownsReports, entry.reports);
                    }
                }
            }
            finalize(std::move(merged), std::move(regions), centre, identity);
        }
        break;
    case gnrx::MeshMerging::MERGE_ALL: {
        struct Accumulator {
            std::unique_ptr<util::Mesh> mesh;
            Origin position{0.0, 0.0, 0.0};
            std::size_t count = 0;
            std::size_t faces = 0, vertices = 0; // of all its entries, reserved before appending
            Identity identity;
            bool started = false;
            MeshTextureRegions regions;
        };
        std::map<std::int32_t, Accumulator> accumulators; // in kind order
        for (const auto& [key, origins] : groups) {
            Accumulator& accumulator = accumulators[key.kind];
            if (!accumulator.mesh) {
                accumulator.mesh = std::make_unique<util::Mesh>("mergedMesh");
                prepareMeshName(*accumulator.mesh);
            }
            for (const auto& entry : origins)
                for (std::size_t i = 0; i < 3; ++i)
                    accumulator.position[i] += entry.first[i];
            accumulator.count += origins.size();
            for (const auto& [origin, entries] : origins) {
                for (const MergeEntry& entry : entries) {
                    accumulator.faces += entry.mesh->faces.size();
                    accumulator.vertices += entry.mesh->vertices.size();
                }
            }
        }
        for (auto& [kind, accumulator] : accumulators) {
            accumulator.mesh->faces.reserve(accumulator.faces);
            accumulator.mesh->vertices.reserve(accumulator.vertices);
        }
        for (auto& [kind, accumulator] : accumulators)
            for (std::size_t i = 0; i < 3; ++i)
                accumulator.position[i] /= static_cast<double>(accumulator.count);
        for (auto& [key, origins] : groups) {
            Accumulator& accumulator = accumulators[key.kind];
            for (auto& [origin, entries] : origins) {
                const util::Matrixf m = translation(origin, accumulator.position);
                for (MergeEntry& entry : entries) {
                    entry.mesh->transform(m);
                    appendTextureRegions(accumulator.regions, accumulator.mesh->faces.size(), &entry.regions,
                                         entry.mesh->faces.size());
                    accumulator.mesh->append(std::move(*entry.mesh), true);
                    entry.mesh.reset();
                    Identity& identity = accumulator.identity;
                    if (!accumulator.started) {
                        identity.take(entry.initialShapeName, entry.shapeName, entry.initialShapeIndex, entry.shapeId,
                                      entry.reports);
                        accumulator.started = true;
                    } else {
                        joinIdentity(identity, entry.initialShapeIndex, entry.shapeId);
                        joinReports(identity.reports, identity.ownsReports, entry.reports);
                    }
                }
            }
        }
        for (auto& [kind, accumulator] : accumulators)
            finalize(std::move(accumulator.mesh), std::move(accumulator.regions), accumulator.position,
                     accumulator.identity);
        break;
    }
    default:
        break;
    }
}

} // namespace core
