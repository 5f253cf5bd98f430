/*
 * Turns core meshes into gnrx meshes in one of two ways. A mesh of plain faces with a single
 * material and no texture regions is tried with convertPiecesToMesh, which counts every list,
 * sizes it once and fills it in runs that may spread over batch threads. When that returns null,
 * convertCoreGeometryToMeshes feeds the same mesh face by face to gnrx::MeshBuilder. The threaded
 * fill needs no locks because the counts are summed into start positions before any run writes, so
 * each run has its own range in every list.
 */
#include "extgeometry/GeometryImpl.h"

#include "log/LogImpl.h"
#include "material/MaterialImpl.h"

#include "gnrx/MeshBuilder.h"
#include "mesh/MeshImpl.h"

#include "util/FaceView.h"
#include "util/Geometry.h"
#include "util/base/BatchThreads.h"
#include "util/base/RuntimeErrorST.h"
#include "util/base/StringConversion.h"

#include <algorithm>
#include <array>
#include <cfloat>
#include <span>
#include <sstream>
#include <unordered_map>
#include <utility>

namespace core {

namespace {

// Without a cache each call makes a new material. With one, the material must already be in it: a
// miss throws, since the cache is only read here.
std::shared_ptr<gnrx::Material> extensionMaterial(const util::Material& material, const MaterialCache* cache) {
    if (cache == nullptr)
        return std::make_shared<MaterialImpl>(material);
    const auto it = cache->find(material);
    if (it == cache->end())
        throw util::RuntimeErrorST("`anonymous-namespace'::convertCoreGeometryToMeshes: material cache did not "
                                   "contain all materials as expected, aborting.");
    return it->second;
}

// The holes of the first group each face heads in the hole table, found in one pass: the same
// groups util::Mesh::getFaceHoleIndex finds by searching from the start for every face (a
// repeated group end starts a group, unlike util::HoleGroups).
std::unordered_map<std::uint32_t, std::span<const std::uint32_t>>
firstHoleGroups(const std::vector<std::uint32_t>& holes) {
    // A group is a head face, its holes and an end mark: 4, 7, 8, end, 5, 9, end gives 4 the holes
    // 7 and 8, and 5 the hole 9. The spans point into the given table, which must outlive them
    // unchanged.
    std::unordered_map<std::uint32_t, std::span<const std::uint32_t>> groups;
    std::size_t i = 0;
    while (i < holes.size()) {
        const std::size_t head = i;
        while (i < holes.size() && holes[i] != util::HOLE_GROUP_END)
            ++i;
        // emplace keeps the first group of a face and ignores later ones. When an end mark is met
        // at once, head equals i and the minimum makes the span empty instead of letting it start
        // past its end.
        groups.emplace(holes[head],
                       std::span<const std::uint32_t>(holes.data() + std::min(head + 1, i), holes.data() + i));
        ++i;
    }
    return groups;
}

} // namespace

// Appends to out, leaving what it already holds, and a null geometry appends nothing. The offset
// must point to three values, and it moves vertices only, not normals.
void convertCoreGeometryToMeshes(const util::GeometryPtr& coreRef, const TextureRegions& regions,
                                 const double offset[3], std::vector<std::shared_ptr<gnrx::Mesh>>& out,
                                 const MaterialCache* cache, util::BatchThreads* batch, unsigned threads) {
    const util::GeometryPtr core = coreRef; // held for the whole conversion
    if (!core)
        return;
    gnrx::MeshBuilder builder;
    const std::size_t meshCount = core->getMeshCount();
    for (std::size_t f = 0; f < meshCount; ++f) {
        const util::Mesh& mesh = core->getMesh(f);
        if (mesh.faces.empty() && mesh.edges.empty() && mesh.points.empty()) {
            std::wostringstream msg;
            msg << L"GeometryImpl::GeometryImpl() : mesh with no faces encountered, ignoring. [mesh '"
                << util::toUTF16FromUTF8(mesh.name) << L"', " << f << L" of " << meshCount << L" of GAP '"
                << util::toUTF16FromUTF8(core->getName()) << L"']";
            LogImpl::logMessage(msg.str(), gnr::LOG_DEBUG);
            continue;
        }
        // regions may be shorter than the list of meshes; a mesh past its end has no texture
        // regions.
        const std::vector<TextureRegionRecord>* meshRegions = f < regions.size() ? &regions[f] : nullptr;
        // A mesh of faces alone goes straight into the mesh's lists, without the builder's record
        // per face; whatever the builder would refuse or clean up takes the builder's way.
        if (mesh.edges.empty() && mesh.points.empty() && mesh.faceMaterials.empty() && !mesh.faces.empty() &&
            (meshRegions == nullptr || meshRegions->empty())) {
            // The mesh goes in as the only piece. A null result is no error: the builder's way
            // below starts again from the core mesh, and there a material absent from the cache
            // throws.
            std::shared_ptr<gnrx::Mesh> direct =
                convertPiecesToMesh({&mesh}, mesh.name, mesh.material, offset, cache, batch, threads);
            if (direct) {
                out.push_back(std::move(direct));
                continue;
            }
        }
        builder.reset();

        std::vector<double> vertices;
        vertices.reserve(mesh.vertices.size() * 3);
        // The sum is made and kept in double. Near 500000 a float moves in steps of 1/32, so a
        // large offset would swallow small detail.
        for (const auto& v : mesh.vertices) {
            vertices.push_back(static_cast<double>(v.x) + offset[0]);
            vertices.push_back(static_cast<double>(v.y) + offset[1]);
            vertices.push_back(static_cast<double>(v.z) + offset[2]);
        }
        std::vector<double> normals;
        normals.reserve(mesh.normals.size() * 3);
        for (const auto& n : mesh.normals) {
            normals.push_back(n.x);
            normals.push_back(n.y);
            normals.push_back(n.z);
        }
        // Sets are kept up to the last one with coordinates. If sets 0 and 2 are filled this is 3,
        // and the empty set 1 stays so that set 2 keeps its number.
        std::size_t keptSets = 0;
        for (std::size_t k = 0; k < util::UV_SET_COUNT; ++k) {
            if (!mesh.uvSets[k].empty())
                keptSets = k + 1;
        }

        std::vector<std::shared_ptr<gnrx::Material>> materials;
        if (mesh.faceMaterials.empty()) {
            materials.push_back(extensionMaterial(mesh.material, cache));
        } else {
            for (const auto& m : mesh.faceMaterials)
                materials.push_back(extensionMaterial(m, cache));
        }

        const auto holeGroups = firstHoleGroups(mesh.holes);
        std::size_t corners = 0;
        for (const auto& face : mesh.faces)
            corners += face.indices.size();
        builder.reserveFaces(mesh.faces.size() + mesh.points.size() + mesh.edges.size(), corners);
        for (std::size_t j = 0; j < mesh.faces.size(); ++j) {
            const util::FaceView face(mesh, j);
            std::span<const std::uint32_t> holes;
            if (const auto group = holeGroups.find(static_cast<std::uint32_t>(j)); group != holeGroups.end())
                holes = group->second;
            std::uint32_t material = 0;
            if (!mesh.faceMaterials.empty()) {
                // The last start not beyond the face decides: with starts 0, 10 and 25, face 12
                // gets material 1.
                for (std::size_t r = 0; r < mesh.faceMaterialStarts.size(); ++r) {
                    if (mesh.faceMaterialStarts[r] <= j)
                        material = static_cast<std::uint32_t>(r);
                }
            }
            const std::size_t index = builder.addFace(face.vertexIndices(), holes, material, face.normalIndices());
            // The face's UV lists up to its last non-empty one, as the builder takes them.
            std::size_t lists = 0;
            for (std::size_t k = 0; k < util::UV_SET_COUNT; ++k) {
                if (face.hasUVs(k))
                    lists = k + 1;
            }
            for (std::size_t k = 0; k < lists; ++k)
                builder.addFaceUVIndices(index, static_cast<std::uint32_t>(k), face.uvIndices(k));
            if (meshRegions != nullptr) {
                for (std::size_t k = 0; k < meshRegions->size(); ++k) {
                    // A face past the end of the region list gets region 0.
                    const auto& faceRegions = (*meshRegions)[k].faceRegions;
                    builder.setFaceTextureRegionIndex(index, static_cast<std::uint32_t>(k),
                                                      j < faceRegions.size() ? faceRegions[j] : 0);
                }
            }
        }
        if (!mesh.points.empty() || !mesh.edges.empty()) {
            LogImpl::logMessage(
                L"convertCoreGeometryToMeshes() : vertex/edge faces encountered, ignoring material details!",
                gnr::LOG_WARNING);
            // Points and edges come after the faces, so that the face numbers in the hole lists
            // still agree with the order of adding. They get material 0 and no holes.
            for (const auto* list : {&mesh.points, &mesh.edges}) {
                for (const auto& p : *list)
                    builder.addFace(p.indices, {}, 0, p.normalIndices);
            }
        }

        builder.addVertexCoords(std::move(vertices));
        builder.addNormalCoords(std::move(normals));
        for (std::size_t k = 0; k < keptSets; ++k) {
            std::vector<double> uvs;
            uvs.reserve(mesh.uvSets[k].size() * 2);
            for (const auto& uv : mesh.uvSets[k]) {
                uvs.push_back(uv.x);
                uvs.push_back(uv.y);
            }
            builder.addUVCoords(static_cast<std::uint32_t>(k), std::move(uvs));
            if (meshRegions != nullptr && k < meshRegions->size() && (*meshRegions)[k].regions.size() > 4) {
                // The first four values, one region, are not passed on: of 12 values the builder
                // receives the last 8.
                const auto& r = (*meshRegions)[k].regions;
                builder.addTextureRegionCoords(static_cast<std::uint32_t>(k), r.data() + 4, r.size() - 4);
            }
        }
        builder.addMaterials(materials);
        builder.setName(util::toUTF16FromUTF8(mesh.name));

        std::wstring warnings;
        out.push_back(builder.createSharedAndReset(&warnings));
        if (!warnings.empty())
            LogImpl::logMessage(L"convertCoreGeometryToMeshes() : " + warnings, gnr::LOG_DEBUG);
    }
}

namespace {

// What one run of a piece's faces contributes to the converted mesh, counted first; the piece's
// vertices, normals and UV coordinates count with its first run.
struct PieceCounts {
    // The same type also serves as the running sums in convertPiecesToMesh, where only the counts
    // are added up and keptSets, uvLists and valid keep their defaults.
    std::size_t vertices = 0, normals = 0, faces = 0, corners = 0, normalCorners = 0, holes = 0;
    std::array<std::size_t, util::UV_SET_COUNT> uvs{}, uvCorners{};
    std::size_t keptSets = 0; // one more than the piece's last UV set with coordinates
    std::size_t uvLists = 0;  // the most UV index lists a face carries
    bool valid = true;
};

// Faces [begin, end) of one piece, counted and filled on their own: a piece of many faces is
// split into runs, so that a single large mesh spreads over the batch threads too.
struct Run {
    std::size_t piece = 0, begin = 0, end = 0;
    std::size_t part = 0, parts = 1; // which of the piece's runs, of how many
};

// The number of runs is rounded down, so a piece is split only from 32768 faces on: 40000 faces
// make two runs of 20000.
constexpr std::size_t RUN_FACES = 16384;

// The part-th of `parts` equal shares of [0, size).
std::pair<std::size_t, std::size_t> shareOf(std::size_t size, std::size_t part, std::size_t parts) {
    // A share ends where the next begins, so nothing is left out or taken twice: size 10 in 3
    // parts gives 0 to 3, 3 to 6 and 6 to 10.
    return {size * part / parts, size * (part + 1) / parts};
}

// The UV index lists of a face up to its last non-empty one.
std::size_t faceUVLists(const util::Mesh::Polygon& face) {
    std::size_t lists = 0;
    for (std::size_t k = 0; k < util::UV_SET_COUNT; ++k)
        if (util::FaceView(face).hasUVs(k))
            lists = k + 1;
    return lists;
}

// The values must not be empty, as the result of the search is dereferenced; the callers test that
// first.
template <class Values> std::uint32_t maxOf(const Values& values) {
    return *std::max_element(values.begin(), values.end());
}

// The counts of the run and whether the mesh builder takes its faces as they are (the checks of
// its clean-up, within the piece).
PieceCounts countRun(const util::Mesh& m, const Run& run) {
    PieceCounts c;
    const std::size_t vertices = m.vertices.size(), normals = m.normals.size();
    // What belongs to the piece as a whole is counted and checked by its first run alone; counting
    // it in every run would multiply the vertices in the sums.
    if (run.part == 0) {
        c.vertices = vertices;
        c.normals = normals;
        for (std::size_t k = 0; k < util::UV_SET_COUNT; ++k) {
            c.uvs[k] = m.uvSets[k].size();
            if (c.uvs[k] != 0)
                c.keptSets = k + 1;
        }
        if (!m.edges.empty() || !m.points.empty() || !m.faceMaterials.empty())
            c.valid = false;
        for (const util::Vector3f& n : m.normals) {
            // A normal with a squared length under 0.001, that is a length below about 0.032,
            // sends the mesh to the builder.
            const double x = n.x, y = n.y, z = n.z;
            if (x * x + y * y + z * z < 0.001)
                c.valid = false;
        }
    }
    c.faces = run.end - run.begin;
    // The table is keyed by the face's number in the piece, so each run reads all of it and looks
    // up just its own faces.
    const auto groups = firstHoleGroups(m.holes);
    // Counting stops at the first invalid face. The counts are then incomplete, which does no harm
    // because one invalid run makes the caller drop them all.
    for (std::size_t j = run.begin; j < run.end && c.valid; ++j) {
        const util::Mesh::Polygon& f = m.faces[j];
        if (f.indices.empty() || maxOf(f.indices) >= vertices) {
            c.valid = false;
            break;
        }
        c.corners += f.indices.size();
        if (!f.normalIndices.empty()) {
            // A face has either no normal indices or exactly one for each corner.
            if (f.normalIndices.size() != f.indices.size() || maxOf(f.normalIndices) >= normals)
                c.valid = false;
            c.normalCorners += f.normalIndices.size();
        }
        const std::size_t lists = faceUVLists(f);
        c.uvLists = std::max(c.uvLists, lists);
        for (std::size_t k = 0; k < lists; ++k) {
            // An empty list between filled ones is accepted and adds no corners; a filled one
            // needs an index for each corner, all inside its UV set.
            const std::span<const std::uint32_t> uv = util::FaceView(f).uvIndices(k);
            if (uv.empty())
                continue;
            if (uv.size() != f.indices.size() || maxOf(uv) >= m.uvSets[k].size())
                c.valid = false;
            c.uvCorners[k] += uv.size();
        }
        if (groups.empty())
            continue;
        if (const auto group = groups.find(static_cast<std::uint32_t>(j)); group != groups.end()) {
            for (const std::uint32_t h : group->second) {
                // The fill later uses the hole number as a position in the encircling list, so a
                // number outside the piece must be refused here.
                if (h >= m.faces.size())
                    c.valid = false;
                ++c.holes;
            }
        }
    }
    return c;
}

// The work may run on several threads at once and in no fixed order, so each call may write only
// what belongs to its own run.
template <class Work> void onRuns(std::size_t count, util::BatchThreads* batch, unsigned threads, const Work& work) {
    if (batch == nullptr || threads < 2 || count < 2) {
        for (std::size_t i = 0; i < count; ++i)
            work(i);
        return;
    }
    batch->runOn(threads, count, 1, [&](std::size_t begin, std::size_t end, unsigned) {
        for (std::size_t i = begin; i < end; ++i)
            work(i);
    });
}

} // namespace

// Joins the pieces into one mesh with one material, shifting each piece's indices by what the
// pieces before it hold. Counting, summing, sizing and filling have to follow in that order. Null
// means the mesh cannot be made this way, and no partial result is left behind; an empty list of
// pieces also gives null.
std::shared_ptr<gnrx::Mesh> convertPiecesToMesh(const std::vector<const util::Mesh*>& pieces, const std::string& name,
                                                const util::Material& material, const double offset[3],
                                                const MaterialCache* cache, util::BatchThreads* batch,
                                                unsigned threads) {
    const bool split = batch != nullptr && threads > 1;
    std::vector<Run> runs;
    std::vector<std::size_t> firstRuns(pieces.size());
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        const std::size_t faces = pieces[i]->faces.size();
        // Even a piece without faces gets one run, which carries its vertices, normals and UV
        // coordinates.
        const std::size_t parts = split ? std::max<std::size_t>(1, faces / RUN_FACES) : 1;
        // The runs of a piece stand side by side, and this remembers the first, whose start is
        // also the start of the piece.
        firstRuns[i] = runs.size();
        for (std::size_t part = 0; part < parts; ++part) {
            const auto [begin, end] = shareOf(faces, part, parts);
            runs.push_back(Run{i, begin, end, part, parts});
        }
    }
    const std::size_t count = runs.size();
    std::vector<PieceCounts> counts(count);
    onRuns(count, batch, threads, [&](std::size_t r) { counts[r] = countRun(*pieces[runs[r].piece], runs[r]); });
    // Where each run starts in every list of the mesh; a later run of a piece shares the
    // vertices, normals and UV coordinates of the piece's first run.
    std::vector<PieceCounts> starts(count + 1);
    std::size_t keptSets = 0, uvLists = 0;
    for (std::size_t r = 0; r < count; ++r) {
        const PieceCounts& c = counts[r];
        if (!c.valid)
            return nullptr;
        keptSets = std::max(keptSets, c.keptSets);
        uvLists = std::max(uvLists, c.uvLists);
        PieceCounts& next = starts[r + 1];
        // Each start is the one before plus that run's counts: runs of 100 and 50 faces start at 0
        // and 100, and the extra last entry, 150, is the total.
        next = starts[r];
        next.vertices += c.vertices;
        next.normals += c.normals;
        next.faces += c.faces;
        next.corners += c.corners;
        next.normalCorners += c.normalCorners;
        next.holes += c.holes;
        for (std::size_t k = 0; k < util::UV_SET_COUNT; ++k) {
            next.uvs[k] += c.uvs[k];
            next.uvCorners[k] += c.uvCorners[k];
        }
    }
    // Offsets into the corner lists are stored in 32 bits, which is why larger totals of faces or
    // corners are turned away.
    const PieceCounts& total = starts[count];
    // A face's UV lists beyond the kept sets are refused by the builder; no faces, no mesh.
    if (uvLists > keptSets || total.faces == 0 || total.faces > UINT32_MAX || total.corners > UINT32_MAX)
        return nullptr;
    const std::shared_ptr<gnrx::Material> extension = [&]() -> std::shared_ptr<gnrx::Material> {
        if (cache == nullptr)
            return std::make_shared<MaterialImpl>(material);
        // A miss gives null instead of an exception, so that the caller can fall back to the
        // builder.
        const auto it = cache->find(material);
        return it != cache->end() ? it->second : nullptr;
    }();
    if (!extension)
        return nullptr; // the conversion reports the missing material

    auto payload = std::make_unique<gnrx::Mesh::Payload>();
    gnrx::Mesh::Payload& p = *payload;
    p.name = util::toUTF16FromUTF8(name);
    p.materials.push_back(extension);
    // Vertices and normals come first in coords, then a pair for each UV set: coordinates and
    // regions. The indices hold corners, holes, one zero per face and normals, then a pair for
    // each set: UV indices and region numbers. Counts and offsets have one list each for corners,
    // holes and normals and one for each set. Two sets thus need 6, 8, 5 and 5 lists.
    p.coords.resize(2 + 2 * keptSets);
    p.indices.resize(4 + 2 * keptSets);
    p.counts.resize(3 + keptSets);
    p.offsets.resize(3 + keptSets);
    const std::size_t faces = total.faces;
    // The lists are sized on this thread; their fresh pages are faulted in on the batch threads
    // first, so that the sizing only writes.
    const auto sized = [&](auto& list, std::size_t size) {
        // This only reserves. The later resize or assign fits into the reserved room and does not
        // move the list, so the pages faulted in are the ones written.
        list.reserve(size);
        if (batch != nullptr && threads > 1)
            batch->faultInOn(threads, list.data(), size * sizeof(*list.data()));
    };
    sized(p.coords[0], 3 * total.vertices);
    sized(p.coords[1], 3 * total.normals);
    sized(p.indices[0], total.corners);
    sized(p.indices[2], faces);
    sized(p.indices[3], total.normalCorners);
    for (std::size_t l = 0; l < 3 + keptSets; ++l) {
        sized(p.counts[l], faces);
        sized(p.offsets[l], faces);
    }
    sized(p.encircling, faces);
    p.coords[0].resize(3 * total.vertices);
    p.coords[1].resize(3 * total.normals);
    for (std::size_t k = 0; k < keptSets; ++k) {
        sized(p.coords[2 + 2 * k], 2 * total.uvs[k]);
        sized(p.indices[4 + 2 * k], total.uvCorners[k]);
        sized(p.indices[5 + 2 * k], faces);
        p.coords[2 + 2 * k].resize(2 * total.uvs[k]);
        // One region covering the unit square; the zeros assigned to the region numbers below make
        // every face use it.
        p.coords[3 + 2 * k] = {0.0, 0.0, 1.0, 1.0};
        p.indices[4 + 2 * k].resize(total.uvCorners[k]);
        p.indices[5 + 2 * k].assign(faces, 0u);
        p.counts[3 + k].resize(faces);
        p.offsets[3 + k].resize(faces);
    }
    p.indices[0].resize(total.corners);
    p.indices[1].resize(total.holes);
    p.indices[2].assign(faces, 0u);
    p.indices[3].resize(total.normalCorners);
    for (std::size_t l = 0; l < 3; ++l) {
        p.counts[l].resize(faces);
        p.offsets[l].resize(faces);
    }
    // -1 marks a face that is no hole of another; the loop after the fill replaces it for holes.
    p.encircling.assign(faces, -1);
    // One box for each run, so that no two threads update the same one.
    std::vector<gnrx::BoundingBox> boxes(count);

    // No list may change its size from here on, because runs on other threads are writing into it.
    onRuns(count, batch, threads, [&](std::size_t r) {
        const Run& run = runs[r];
        const util::Mesh& m = *pieces[run.piece];
        const PieceCounts& at = starts[r];
        // Face corners are written from the run's own start, coordinates from the piece's. A later
        // run's start already includes all vertices of its piece, since the first run counted
        // them, and would shift its indices too far.
        const PieceCounts& base = starts[firstRuns[run.piece]]; // the piece's coordinates
        // The coordinates are divided evenly among the piece's runs whatever faces use them: 100
        // vertices in two runs are written as 0 to 50 and 50 to 100.
        const auto [vBegin, vEnd] = shareOf(m.vertices.size(), run.part, run.parts);
        for (std::size_t v = vBegin; v < vEnd; ++v) {
            double* out = p.coords[0].data() + 3 * (base.vertices + v);
            out[0] = static_cast<double>(m.vertices[v].x) + offset[0];
            out[1] = static_cast<double>(m.vertices[v].y) + offset[1];
            out[2] = static_cast<double>(m.vertices[v].z) + offset[2];
        }
        const auto [nBegin, nEnd] = shareOf(m.normals.size(), run.part, run.parts);
        for (std::size_t n = nBegin; n < nEnd; ++n) {
            double* out = p.coords[1].data() + 3 * (base.normals + n);
            out[0] = m.normals[n].x;
            out[1] = m.normals[n].y;
            out[2] = m.normals[n].z;
        }
        for (std::size_t k = 0; k < keptSets; ++k) {
            // A piece without this set has an empty share here and writes nothing.
            const auto [uBegin, uEnd] = shareOf(m.uvSets[k].size(), run.part, run.parts);
            double* out = p.coords[2 + 2 * k].data() + 2 * (base.uvs[k] + uBegin);
            for (std::size_t u = uBegin; u < uEnd; ++u) {
                *out++ = m.uvSets[k][u].x;
                *out++ = m.uvSets[k][u].y;
            }
        }
        const auto groups = firstHoleGroups(m.holes);
        // These cursors move on by what each face writes and end where the next run starts,
        // provided the faces are walked just as countRun counted them.
        std::size_t corner = at.corners, normalCorner = at.normalCorners, hole = at.holes;
        std::array<std::size_t, util::UV_SET_COUNT> uvCorner = at.uvCorners;
        // Added to every index of the piece: behind a piece of 8 vertices, index 3 becomes 11.
        const auto vertexBase = static_cast<std::uint32_t>(base.vertices);
        const auto normalBase = static_cast<std::uint32_t>(base.normals);
        const auto faceBase = static_cast<std::uint32_t>(base.faces);
        // The box of the corners' converted coordinates, kept in registers: the same min and max
        // steps as adding each corner to an empty box.
        double low[3] = {DBL_MAX, DBL_MAX, DBL_MAX}, high[3] = {-DBL_MAX, -DBL_MAX, -DBL_MAX};
        for (std::size_t j = run.begin; j < run.end; ++j) {
            const util::Mesh::Polygon& f = m.faces[j];
            // j counts from the start of the piece, not of the run, so the piece's first face is
            // added; the run's own start would count the earlier runs twice.
            const std::size_t face = base.faces + j;
            p.offsets[0][face] = static_cast<std::uint32_t>(corner);
            p.counts[0][face] = static_cast<std::uint32_t>(f.indices.size());
            for (const std::uint32_t v : f.indices) {
                p.indices[0][corner++] = v + vertexBase;
                // The converted coordinates, made here again: another run may be writing them.
                const util::Vector3f& c = m.vertices[v];
                const double q[3] = {static_cast<double>(c.x) + offset[0], static_cast<double>(c.y) + offset[1],
                                     static_cast<double>(c.z) + offset[2]};
                for (std::size_t a = 0; a < 3; ++a) {
                    low[a] = std::min(low[a], q[a]);
                    high[a] = std::max(high[a], q[a]);
                }
            }
            p.offsets[1][face] = static_cast<std::uint32_t>(hole);
            std::uint32_t holes = 0;
            if (!groups.empty()) {
                if (const auto group = groups.find(static_cast<std::uint32_t>(j)); group != groups.end()) {
                    for (const std::uint32_t h : group->second) {
                        p.indices[1][hole++] = h + faceBase;
                        ++holes;
                    }
                }
            }
            p.counts[1][face] = holes;
            p.offsets[2][face] = static_cast<std::uint32_t>(normalCorner);
            const std::span<const std::uint32_t> normalIndices = util::FaceView(f).normalIndices();
            // A face without normals gets the count 0 and still a valid offset.
            p.counts[2][face] = static_cast<std::uint32_t>(normalIndices.size());
            for (const std::uint32_t n : normalIndices)
                p.indices[3][normalCorner++] = n + normalBase;
            for (std::size_t k = 0; k < keptSets; ++k) {
                p.offsets[3 + k][face] = static_cast<std::uint32_t>(uvCorner[k]);
                const std::span<const std::uint32_t> uvs = util::FaceView(f).uvIndices(k);
                p.counts[3 + k][face] = static_cast<std::uint32_t>(uvs.size());
                const auto uvBase = static_cast<std::uint32_t>(base.uvs[k]);
                for (const std::uint32_t u : uvs)
                    p.indices[4 + 2 * k][uvCorner[k]++] = u + uvBase;
            }
        }
        // Only vertices used by a corner widen the box; unused ones are converted but leave it as
        // it is.
        boxes[r] = gnrx::BoundingBox(low, high);
    });
    // A hole names a face of its piece: the later encircling face wins, as the builder does.
    if (total.holes != 0) {
        // Done on one thread after all runs, because a hole may lie in another run's faces and the
        // result depends on face order. If faces 2 and 6 both name hole 9, entry 9 ends as 6.
        for (std::size_t face = 0; face < faces; ++face) {
            const std::uint32_t first = p.offsets[1][face];
            for (std::uint32_t e = first; e < first + p.counts[1][face]; ++e)
                p.encircling[p.indices[1][e]] = static_cast<std::int32_t>(face);
        }
    }
    // The boxes of the runs are joined into that of the whole mesh, which needs every run to have
    // finished.
    p.boundingBox.reset();
    for (const gnrx::BoundingBox& box : boxes)
        p.boundingBox.add(box);
    // The payload is handed over to the new mesh, so the unique pointer has to let go of it.
    return std::make_shared<MeshImpl>(payload.release());
}

} // namespace core
