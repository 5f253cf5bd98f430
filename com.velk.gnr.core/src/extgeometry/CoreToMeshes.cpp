#include "extgeometry/GeometryImpl.h"

#include "log/LogImpl.h"
#include "material/MaterialImpl.h"

#include "gnrx/MeshBuilder.h"

#include "util/Geometry.h"
#include "util/base/RuntimeErrorST.h"
#include "util/base/StringConversion.h"

#include <sstream>
#include <unordered_map>
#include <utility>

namespace core {

namespace {

std::shared_ptr<gnrx::Material> extensionMaterial(const util::Material& material, const MaterialCache* cache) {
    if (cache == nullptr)
        return std::make_shared<MaterialImpl>(material);
    const auto it = cache->find(material);
    if (it == cache->end())
        throw util::RuntimeErrorST("`anonymous-namespace'::convertCoreGeometryToMeshes: material cache did not "
                                   "contain all materials as expected, aborting.");
    return it->second;
}

// Where the first group each face heads starts in the hole table (the position after the head),
// found in one pass: the same groups util::Mesh::getFaceHoleIndex finds by searching from the
// start for every face.
std::unordered_map<std::uint32_t, std::size_t> firstHoleGroups(const std::vector<std::uint32_t>& holes) {
    std::unordered_map<std::uint32_t, std::size_t> groups;
    std::size_t i = 0;
    while (i < holes.size()) {
        groups.emplace(holes[i], i + 1);
        while (i < holes.size() && holes[i] != util::HOLE_GROUP_END)
            ++i;
        ++i;
    }
    return groups;
}

} // namespace

void convertCoreGeometryToMeshes(const util::GeometryPtr& coreRef, const TextureRegions& regions,
                                 const double offset[3], std::vector<std::shared_ptr<gnrx::Mesh>>& out,
                                 const MaterialCache* cache) {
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
        builder.reset();

        std::vector<double> vertices;
        vertices.reserve(mesh.vertices.size() * 3);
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
        const std::vector<TextureRegionRecord>* meshRegions = f < regions.size() ? &regions[f] : nullptr;
        std::size_t corners = 0;
        for (const auto& face : mesh.faces)
            corners += face.indices.size();
        builder.reserveFaces(mesh.faces.size() + mesh.points.size() + mesh.edges.size(), corners);
        // Reused for every face: clearing keeps its capacity.
        std::vector<std::uint32_t> holes;
        for (std::size_t j = 0; j < mesh.faces.size(); ++j) {
            const util::Mesh::Polygon& face = mesh.faces[j];
            holes.clear();
            if (const auto group = holeGroups.find(static_cast<std::uint32_t>(j)); group != holeGroups.end()) {
                for (std::size_t k = group->second; k < mesh.holes.size() && mesh.holes[k] != util::HOLE_GROUP_END; ++k)
                    holes.push_back(mesh.holes[k]);
            }
            std::uint32_t material = 0;
            if (!mesh.faceMaterials.empty()) {
                for (std::size_t r = 0; r < mesh.faceMaterialStarts.size(); ++r) {
                    if (mesh.faceMaterialStarts[r] <= j)
                        material = static_cast<std::uint32_t>(r);
                }
            }
            const std::size_t index = builder.addFace(face.indices, holes, material, face.normalIndices);
            // The face's UV lists up to its last non-empty one, as the builder takes them.
            std::size_t lists = 0;
            for (std::size_t k = 0; k < util::UV_SET_COUNT; ++k) {
                if (!face.uvIndices[k].empty())
                    lists = k + 1;
            }
            for (std::size_t k = 0; k < lists; ++k)
                builder.addFaceUVIndices(index, static_cast<std::uint32_t>(k), face.uvIndices[k]);
            if (meshRegions != nullptr) {
                for (std::size_t k = 0; k < meshRegions->size(); ++k) {
                    const auto& faceRegions = (*meshRegions)[k].faceRegions;
                    builder.setFaceTextureRegionIndex(index, static_cast<std::uint32_t>(k),
                                                      j < faceRegions.size() ? faceRegions[j] : 0);
                }
            }
        }
        if (!mesh.points.empty() || !mesh.edges.empty()) {
            LogImpl::logMessage(L"convertCoreGeometryToMeshes() : vertex/edge faces encountered, ignoring material details!",
                                gnr::LOG_WARNING);
            for (const auto* list : {&mesh.points, &mesh.edges}) {
                for (const auto& p : *list)
                    builder.addFace(p.indices, {}, 0, p.normalIndices, {});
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

} // namespace core
