/*
 * Turns the meshes of a prepared geometry into FBX meshes in two phases. createMeshes makes the
 * empty targets one after another and queues each with its source in c.meshFills; fillMeshes then
 * writes points, polygons, normals and UVs, one parallel job per mesh. The polygon, normal and UV
 * writers walk the faces in the same forEachPolygon order with the same hole decision, because
 * data per corner is matched to its corner by position alone. The queue holds plain pointers, so
 * the source geometries have to outlive fillMeshes.
 */
#include "fbx/FBXEncoder.h"

#include "common/MaterialTextureHelpers.h"

#include "gnrx/Geometry.h"
#include "gnrx/Mesh.h"

#include "util/base/StringConversion.h"

#include <cstdint>

namespace {

// Calls `polygon(face)` for every written polygon in write order: each face that is no hole,
// then, with holes written, its holes.
template <class F> void forEachPolygon(const gnrx::Mesh& mesh, bool holes, F&& polygon) {
    const auto faceCount = static_cast<std::uint32_t>(mesh.getFaceCount());
    for (std::uint32_t f = 0; f < faceCount; ++f) {
        // A hole is reached only through the face around it. With faces 0, 1 and 2, where 2 is a
        // hole in 0, the order is 0, 2, 1 with holes and 0, 1 without.
        if (mesh.getFaceEncirclingFace(f) >= 0)
            continue;
        polygon(f, false);
        if (!holes)
            continue;
        const std::uint32_t holeCount = mesh.getFaceHolesCount(f);
        const std::uint32_t* holeFaces = mesh.getFaceHolesIndices(f);
        for (std::uint32_t h = 0; h < holeCount; ++h)
            polygon(holeFaces[h], true);
    }
}

} // namespace

// All three conditions must hold, and every writer has to use this same answer: a writer that
// counted holes differently would shift its corner data against the polygon list.
bool FBXEncoder::writesHoles(const FBXEncoderContext& c, const gnrx::Mesh& mesh) {
    return !c.options.triangulateMeshes && c.options.facesWithHoles == fbx::HOLES_PASS && mesh.getHolesCount() > 0;
}

void FBXEncoder::createMeshes(FBXEncoderContext& c, const gnrx::EncodePreparator::FinalizedInstance& instance,
                              std::vector<fbxrec::Mesh*>& out) {
    const std::shared_ptr<gnrx::Geometry>& geometry = instance.getGeometry();
    if (!geometry)
        return;
    for (const auto& mesh : geometry->getMeshes()) {
        fbxrec::Mesh* target = c.manager->create<fbxrec::Mesh>(util::toUTF8FromUTF16(mesh->getName()));
        if (target->layerCount() == 0)
            target->createLayer();
        // One entry of value 0 for the whole mesh: all polygons take the first material of the
        // node that carries the mesh. The material itself is attached in createMeshNode, so nodes
        // sharing a mesh can still differ in material.
        auto* materials = target->createElement<fbxrec::LayerElementMaterial>("");
        materials->setMappingMode(fbxrec::MappingMode::AllSame);
        materials->setReferenceMode(fbxrec::ReferenceMode::IndexToDirect);
        materials->indexArray().add(0);
        target->layer(0)->setMaterials(materials);
        // SIZE_MAX means that no statistics are kept for this mesh. Otherwise the face count
        // starts as 0 and is filled in by fillMeshes, once the polygons are known.
        std::size_t statIndex = SIZE_MAX;
        if (c.options.writeLog) {
            statIndex = c.statFaceCounts.size();
            c.statMeshNames.push_back(mesh->getName());
            c.statFaceCounts.push_back(0);
        }
        c.meshFills.push_back({target, mesh.get(), statIndex});
        out.push_back(target);
    }
}

void FBXEncoder::fillMeshes(FBXEncoderContext& c) {
    const bool indexed = c.options.normalsIndexing == fbx::INDEXED;
    // Each job writes only to its own target mesh. Within a job the polygons come before normals
    // and UVs, which size their arrays by the target's polygon vertices.
    runParallel(c.workerThreads, c.meshFills.size(), [&](std::size_t i) {
        const FBXEncoderContext::MeshFill& f = c.meshFills[i];
        writeControlPoints(*f.target, *f.mesh);
        writePolygons(c, *f.target, *f.mesh);
        writeNormals(c, *f.target, *f.mesh, indexed);
        if (c.options.textureCoordinates != fbx::UVS_NONE)
            writeUVs(c, *f.target, *f.mesh, c.options.textureCoordinates == fbx::UVS_FIRST);
    });
    // The counts are gathered after the parallel part, from the polygons really written, so
    // dropped empty polygons are not counted and written holes are.
    for (const FBXEncoderContext::MeshFill& f : c.meshFills)
        if (f.statIndex != SIZE_MAX)
            c.statFaceCounts[f.statIndex] = f.target->polygonCount();
    c.meshFills.clear();
}

// Coordinates are flat x, y, z triples: 12 values give 4 points, and one or two left over at the
// end are ignored. The target is sized first because the loop assigns by index.
void FBXEncoder::writeControlPoints(fbxrec::Mesh& target, const gnrx::Mesh& mesh) {
    const std::vector<double>& v = mesh.getVertexCoords();
    const std::size_t count = v.size() / 3;
    target.initControlPoints(count);
    std::vector<fbxrec::Vec4>& points = target.controlPoints();
    for (std::size_t i = 0; i < count; ++i)
        points[i] = {v[3 * i], v[3 * i + 1], v[3 * i + 2], 1.0};
}

void FBXEncoder::writePolygons(const FBXEncoderContext& c, fbxrec::Mesh& target, const gnrx::Mesh& mesh) {
    const bool holes = writesHoles(c, mesh);
    fbxrec::LayerElementHole* holeElement = nullptr;
    if (holes) {
        holeElement = target.createElement<fbxrec::LayerElementHole>("");
        target.layer(0)->setHoles(holeElement);
        holeElement->setMappingMode(fbxrec::MappingMode::ByPolygon);
        // Sized for all faces up front, since the flags are set by position while the polygons are
        // written; the surplus is cut off at the end.
        holeElement->directArray().resize(mesh.getFaceCount());
    }
    // A first walk only counts, so that both lists can be reserved before the second walk fills
    // them.
    std::size_t corners = 0;
    std::size_t polygons = 0;
    forEachPolygon(mesh, holes, [&](std::uint32_t face, bool) {
        corners += mesh.getFaceVertexCount(face);
        ++polygons;
    });
    // The lists as polygon by polygon adding gives them: a polygon without corners is not kept.
    std::vector<int> vertices;
    vertices.reserve(corners);
    std::vector<int> starts;
    starts.reserve(polygons + 1);
    // Polygon p covers the vertices from starts[p] up to starts[p + 1], so the list has one entry
    // more than there are polygons. A triangle followed by a quad gives 0, 3, 7.
    starts.push_back(0);
    forEachPolygon(mesh, holes, [&](std::uint32_t face, bool isHole) {
        const std::uint32_t n = mesh.getFaceVertexCount(face);
        const std::uint32_t* vi = mesh.getFaceVertexIndices(face);
        for (std::uint32_t k = 0; k < n; ++k)
            vertices.push_back(static_cast<int>(vi[k]));
        if (static_cast<int>(vertices.size()) != starts.back())
            starts.push_back(static_cast<int>(vertices.size()));
        // The last polygon closed has the index starts.size() - 2: after the first triangle starts
        // is 0, 3, which gives index 0.
        if (holeElement != nullptr)
            holeElement->directArray().setAt(static_cast<std::size_t>(static_cast<int>(starts.size()) - 2), isHole);
    });
    target.setPolygons(std::move(vertices), std::move(starts));
    // Holes are only written right after their face: the direct array keeps one entry per polygon.
    if (holeElement != nullptr)
        holeElement->directArray().resize(static_cast<std::size_t>(target.polygonCount()));
}

// Writes one normal per polygon corner into layer 0. Indexed, the direct array holds each source
// normal once and the index array has one entry per corner; otherwise the direct array has one
// normal per corner and the index array stays empty. A mesh without normals gets no element.
void FBXEncoder::writeNormals(const FBXEncoderContext& c, fbxrec::Mesh& target, const gnrx::Mesh& mesh, bool indexed) {
    const std::vector<double>& n = mesh.getVertexNormalsCoords();
    if (n.empty())
        return;
    auto* element = target.createElement<fbxrec::LayerElementNormal>("");
    element->setMappingMode(fbxrec::MappingMode::ByPolygonVertex);
    element->setReferenceMode(indexed ? fbxrec::ReferenceMode::IndexToDirect : fbxrec::ReferenceMode::Direct);
    auto& direct = element->directArray().data();
    const std::size_t normalCount = n.size() / 3;
    // An index past the end gives a zero vector instead of reading outside the source array.
    auto normal = [&](std::uint32_t index) {
        return index < normalCount ? fbxrec::Vec4{n[3 * index], n[3 * index + 1], n[3 * index + 2], 1.0}
                                   : fbxrec::Vec4{0, 0, 0, 1.0};
    };
    if (indexed) {
        direct.reserve(normalCount);
        for (std::size_t i = 0; i < normalCount; ++i)
            direct.push_back(normal(static_cast<std::uint32_t>(i)));
    }
    auto& index = element->indexArray().data();
    const auto corners = static_cast<std::size_t>(target.polygonVertices().size());
    if (indexed)
        index.reserve(corners);
    else
        direct.reserve(corners);
    forEachPolygon(mesh, writesHoles(c, mesh), [&](std::uint32_t face, bool) {
        const std::uint32_t corners = mesh.getFaceVertexCount(face);
        const std::uint32_t normals = mesh.getFaceVertexNormalCount(face);
        const std::uint32_t* ni = normals != 0 ? mesh.getFaceVertexNormalIndices(face) : nullptr;
        for (std::uint32_t k = 0; k < corners; ++k) {
            // A corner without a normal index takes the face's first one (or the first normal).
            const std::uint32_t at = ni == nullptr ? 0 : k < normals ? ni[k] : ni[0];
            if (indexed)
                index.push_back(static_cast<int>(at));
            else
                direct.push_back(normal(at));
        }
    });
    target.layer(0)->setNormals(element);
}

// UV set i goes into layer i and is always indexed. With firstOnly just set 0 is considered, even
// if it turns out to be empty.
void FBXEncoder::writeUVs(const FBXEncoderContext& c, fbxrec::Mesh& target, const gnrx::Mesh& mesh, bool firstOnly) {
    std::size_t sets = mesh.getUVSetsCount();
    if (firstOnly && sets > 1)
        sets = 1;
    const bool holes = writesHoles(c, mesh);
    for (std::size_t i = 0; i < sets; ++i) {
        // Missing layers are added before the check for an empty set, so a skipped set leaves its
        // layer without UVs and later sets keep their numbers.
        while (target.layerCount() <= static_cast<int>(i))
            target.createLayer();
        const auto set = static_cast<std::uint32_t>(i);
        const std::vector<double>& uvs = mesh.getUVCoords(set);
        if (uvs.empty())
            continue;
        auto* element = target.createElement<fbxrec::LayerElementUV>(
            util::toUTF8FromUTF16(common::getUVSetName(static_cast<unsigned int>(i))));
        element->setMappingMode(fbxrec::MappingMode::ByPolygonVertex);
        element->setReferenceMode(fbxrec::ReferenceMode::IndexToDirect);
        auto& direct = element->directArray().data();
        direct.reserve(uvs.size() / 2);
        for (std::size_t k = 0; k + 1 < uvs.size(); k += 2)
            direct.push_back({uvs[k], uvs[k + 1]});
        auto& index = element->indexArray().data();
        index.reserve(target.polygonVertices().size());
        forEachPolygon(mesh, holes, [&](std::uint32_t face, bool) {
            const std::uint32_t corners = mesh.getFaceVertexCount(face);
            const std::uint32_t count = mesh.getFaceUVCount(face, set);
            const std::uint32_t* ti = count != 0 ? mesh.getFaceUVIndices(face, set) : nullptr;
            // As for normals, a corner beyond the face's UV indices takes the face's first one,
            // and a face without UVs takes index 0, which keeps one entry per corner.
            for (std::uint32_t k = 0; k < corners; ++k)
                index.push_back(static_cast<int>(ti == nullptr ? 0 : k < count ? ti[k] : ti[0]));
        });
        target.layer(static_cast<int>(i))->setUVs(element);
    }
}
