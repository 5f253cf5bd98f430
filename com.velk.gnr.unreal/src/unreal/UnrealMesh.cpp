/*
 * Gathers the triangles of instances into the levels of one mesh and writes them out as a single
 * Datasmith mesh element. addInstance appends to a level's builder, shifting each mesh's indices
 * by running offsets and giving each face a material slot of the owning mesh. createMeshElement
 * then builds each level, copies it into the SDK's form, exports the result on the SDK worker and
 * binds material names to the slots. Slots belong to the mesh and not to a level, so the instances
 * of all levels have to be added before the element is created.
 */
#include "unreal/UnrealMesh.h"

#include "worker/SdkWorker.h"

#include "gnrx/Geometry.h"
#include "gnrx/Mesh.h"
#include "gnrx/StatusException.h"
#include "util/base/StringConversion.h"

#include <algorithm>
#include <span>
#include <stdexcept>

namespace unreal {

namespace {

// Gives the builder the materials for one createShared and takes them back after it.
class ScopedMaterials {
public:
    ScopedMaterials(gnrx::MeshBuilder& builder, const std::vector<MaterialPtr>& materials) : mBuilder(builder) {
        mBuilder.addMaterials(materials);
    }
    // Runs on the exception path too, so a createShared that throws for a level without faces
    // still leaves the builder without the borrowed materials.
    ~ScopedMaterials() { mBuilder.resetMaterials(); }
    ScopedMaterials(const ScopedMaterials&) = delete;
    ScopedMaterials& operator=(const ScopedMaterials&) = delete;

private:
    gnrx::MeshBuilder& mBuilder;
};

// The SDK takes signed 32-bit counts and indices; a value must not exceed 2147483647 to come
// through unchanged.
std::int32_t toInt(std::size_t value) {
    return static_cast<std::int32_t>(value);
}

} // namespace

UnrealMesh::UnrealMesh(const Pivot& offset, std::shared_ptr<UnrealTextureAtlases> atlases,
                       std::shared_ptr<UnrealMaterialExporter> exporter)
    : mTextureAtlases(std::move(atlases)), mExporter(std::move(exporter)), mOffset(offset) {
    // A mesh without atlases starts with no slots; the first material registered later then gets
    // slot 0.
    if (!mTextureAtlases)
        return;
    for (const auto& [mode, materials] : mTextureAtlases->mAtlasMaterialsByMode)
        for (const MaterialPtr& material : materials)
            registerMaterial(material, UVChannels{0}, static_cast<OpacityMode>(mode));
}

std::uint32_t UnrealMesh::registerMaterial(MaterialPtr material, const UVChannels& uvChannels, OpacityMode mode) {
    MaterialKey key{std::move(material), uvChannels, mode};
    const auto found = mMaterialIndices.find(key);
    if (found != mMaterialIndices.end())
        return found->second;
    // The size before the insertion is the next free slot, so slots run from 0 without gaps and
    // mMaterialKeys[slot] is the key of that slot. Both containers must grow together to keep this
    // true.
    const auto index = static_cast<std::uint32_t>(mMaterialIndices.size());
    // Copies the key into the map first; the vector then takes the original by move, so the two
    // lines cannot change places.
    mMaterialIndices.emplace(key, index);
    mMaterialKeys.push_back(std::move(key));
    return index;
}

std::shared_ptr<UnrealMeshLod> UnrealMesh::addLod() {
    auto lod = std::make_shared<UnrealMeshLod>();
    // A plain pointer back: the mesh has to stay alive and at the same address for as long as
    // instances are added to the level.
    lod->mOwner = this;
    mLods.push_back(lod);
    return lod;
}

void UnrealMeshLod::addInstance(const gnrx::EncodePreparator::FinalizedInstance& instance) {
    if (!instance.getGeometry())
        return;
    const std::vector<MeshPtr>& meshes = instance.getGeometry()->getMeshes();
    const std::vector<MaterialPtr>& materials = instance.getMaterials();
    // Checked before the loop so that a refused instance leaves the builder and the offsets
    // untouched. Surplus materials are ignored.
    if (materials.size() < meshes.size())
        throw gnrx::StatusException(gnr::STATUS_ILLEGAL_GEOMETRY, "unreal mesh: an instance of " +
                                                                      std::to_string(meshes.size()) + " meshes has " +
                                                                      std::to_string(materials.size()) + " materials");
    const Pivot& offset = mOwner->mOffset;
    std::vector<std::uint32_t> normalIndices;
    for (std::size_t i = 0; i < meshes.size(); ++i) {
        const MeshPtr& mesh = meshes[i];
        const std::shared_ptr<MeshToMaterialAdapter> adapter =
            createMeshToMaterialAdapter(mesh, mOwner->mTextureAtlases, materials[i]);
        const std::uint32_t slot = adapter->materialSlot(mesh, materials[i], *mOwner);

        // A copy on purpose, because the offset is subtracted in place and the instance's own mesh
        // must keep its coordinates.
        std::vector<double> vertices = mesh->getVertexCoords();
        for (std::size_t k = 0; k + 2 < vertices.size(); k += 3)
            for (std::size_t d = 0; d < 3; ++d)
                vertices[k + d] -= offset[d];
        // Has to be read before the coordinates are moved into the builder.
        const auto vertexCount = static_cast<std::uint32_t>(vertices.size() / 3);
        mBuilder.addVertexCoords(std::move(vertices));
        const std::vector<double>& normals = mesh->getVertexNormalsCoords();
        mBuilder.addNormalCoords(normals);
        adapter->addUVs(mBuilder, mesh);

        const auto faceCount = static_cast<std::uint32_t>(mesh->getFaceCount());
        for (std::uint32_t f = 0; f < faceCount; ++f) {
            // The vertices and normals of a skipped face are already in the builder, so the
            // offsets below still count them and later indices stay right.
            if (mesh->getFaceVertexCount(f) != 3)
                continue;
            const std::uint32_t* v = mesh->getFaceVertexIndices(f);
            // Indices are local to their mesh while the builder holds all meshes in one array:
            // after a first mesh of 8 vertices, local index 2 of the second becomes 10.
            const std::uint32_t vertexIndices[3] = {v[0] + mVertexOffset, v[1] + mVertexOffset, v[2] + mVertexOffset};
            const std::uint32_t normalCount = mesh->getFaceVertexNormalCount(f);
            const std::uint32_t* n = mesh->getFaceVertexNormalIndices(f);
            normalIndices.resize(normalCount);
            for (std::uint32_t k = 0; k < normalCount; ++k)
                normalIndices[k] = n[k] + mNormalOffset;
            // The number returned by the builder, not f, identifies the face from here on. The two
            // part ways once a face is skipped or an earlier mesh has added faces, and
            // fillDatasmithMesh later looks colours up by the built mesh's face number.
            const auto face = static_cast<std::uint32_t>(mBuilder.addFace(vertexIndices, {}, slot, normalIndices));
            ++mFaceCount;
            adapter->addFaceUVIndices(mBuilder, f, face, mUVOffsets, mesh);
            adapter->addFaceColor(mFaceColors, face);
        }
        // The offsets advance only after the last face of the mesh, since all its faces are
        // shifted by the same amounts.
        adapter->advanceUVOffsets(mesh, mUVOffsets);
        mNormalOffset += static_cast<std::uint32_t>(normals.size() / 3);
        mVertexOffset += vertexCount;
    }
}

std::shared_ptr<gnrx::Mesh> UnrealMesh::buildLevel(UnrealMeshLod& lod) const {
    // One entry per slot of the whole mesh, even for slots this level does not use, so each slot
    // number carried by a face lies within the list. The export reads the slot numbers from the
    // faces and not the materials' places in this list.
    std::vector<MaterialPtr> materials;
    materials.reserve(mMaterialIndices.size());
    for (const auto& entry : mMaterialIndices)
        materials.push_back(entry.first.material);
    const ScopedMaterials scoped(lod.mBuilder, materials);
    return lod.mBuilder.createShared();
}

std::vector<std::pair<std::wstring, std::uint32_t>> UnrealMesh::collectMaterialSlots() const {
    if (!mExporter)
        throw std::logic_error("unreal mesh: no material exporter");
    std::vector<std::pair<std::wstring, std::uint32_t>> slots;
    slots.reserve(mMaterialIndices.size());
    // Each call may add a material element to the scene. With atlases the exporter's cache is
    // bypassed, so collecting twice creates the elements twice.
    for (const auto& [key, index] : mMaterialIndices)
        slots.emplace_back(
            mExporter->exportMaterial(key.material, key.uvChannels, mTextureAtlases != nullptr, key.requestedMode),
            index);
    // The map yields its entries in key order, which need not be the order of registration.
    std::sort(slots.begin(), slots.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
    return slots;
}

TSharedPtr<IDatasmithMeshElement> UnrealMesh::createMeshElement(TSharedPtr<FDatasmithSceneExporter> sceneExporter,
                                                                const std::wstring& name) const {
    if (mLods.empty())
        throw std::logic_error("unreal mesh: mesh element \"" + util::toOSNarrow(name) + "\" has no level");
    TSharedPtr<FDatasmithMesh> base;
    for (const std::shared_ptr<UnrealMeshLod>& lod : mLods) {
        auto level = std::make_shared<FDatasmithMesh>();
        fillDatasmithMesh(buildLevel(*lod), lod->mFaceColors, *level);
        // The first level added becomes the base mesh and the others are attached to it in order,
        // so the order of addLod calls decides the order of the levels.
        if (!base)
            base = std::move(level);
        else
            base->AddLOD(*level);
    }

    TSharedPtr<IDatasmithMeshElement> element;
    // The lambda borrows the locals by reference and element is read right after, so the call has
    // to finish the work before it returns.
    sdkWorker().run([&] {
        FDatasmithMeshExporter exporter;
        element = exporter.ExportToUObject(sceneExporter->GetAssetsOutputPath(), name.c_str(), *base, base.get(),
                                           EDSExportLightmapUV::IfNotPresent);
        return true;
    });
    if (!element)
        throw gnrx::StatusException(gnr::STATUS_ENCODE_FAILED,
                                    "unreal mesh: mesh element \"" + util::toOSNarrow(name) + "\" was not written");
    // Comes after the check, so a mesh that was not written adds no material elements to the
    // scene.
    for (const auto& [material, slot] : collectMaterialSlots())
        element->SetMaterial(material.c_str(), static_cast<std::int32_t>(slot));
    return element;
}

// Both counts must be positive in the same level. A level fed only with quads has vertices but no
// counted face, and a mesh without levels gives false.
bool hasFaces(const UnrealMesh& mesh) {
    return std::any_of(mesh.mLods.begin(), mesh.mLods.end(),
                       [](const auto& lod) { return lod->mVertexOffset > 0 && lod->mFaceCount > 0; });
}

FColor toColorBytes(const std::vector<double>& color) {
    // Missing components stay 0, the fourth included: {0.5, 1.2, -0.1} gives 127 (from 127.5), 255
    // (from 306), 0 and 0.
    std::uint8_t bytes[4] = {0, 0, 0, 0};
    for (std::size_t k = 0; k < 4 && k < color.size(); ++k) {
        const double y = color[k] * 255.0;
        // The upper cap comes before the cast because converting a double beyond the byte's range
        // is undefined. A NaN ends as 255, since std::min then keeps its first argument.
        bytes[k] = 0.0 > y ? 0 : static_cast<std::uint8_t>(std::min(255.0, y));
    }
    return FColor(bytes[0], bytes[1], bytes[2], bytes[3]);
}

void fillDatasmithMesh(const std::shared_ptr<gnrx::Mesh>& mesh, const FaceColors& faceColors, FDatasmithMesh& target) {
    const std::vector<double>& vertices = mesh->getVertexCoords();
    const std::size_t vertexCount = vertices.size() / 3;
    target.SetVerticesCount(toInt(vertexCount));
    for (std::size_t i = 0; i < vertexCount; ++i) {
        const double* p = &vertices[3 * i];
        // Scales in double and narrows last, with y and z exchanged: (1, 2, 3) becomes (100, 300,
        // 200).
        target.SetVertex(toInt(i), static_cast<float>(100.0 * p[0]), static_cast<float>(100.0 * p[2]),
                         static_cast<float>(100.0 * p[1]));
    }

    const auto faceCount = static_cast<std::uint32_t>(mesh->getFaceCount());
    target.SetFacesCount(toInt(faceCount));
    for (std::uint32_t f = 0; f < faceCount; ++f) {
        const std::uint32_t* v = mesh->getFaceVertexIndices(f);
        // Reads three indices without asking for the face's vertex count, so the mesh must consist
        // of triangles, as addInstance ensures.
        target.SetFace(toInt(f), toInt(v[0]), toInt(v[1]), toInt(v[2]), toInt(mesh->getFaceMaterialIndex(f)));
        if (faceColors.empty())
            continue;
        const auto color = faceColors.find(f);
        if (color == faceColors.end())
            continue;
        // In Unreal, FLinearColor built from an FColor removes the sRGB curve, and ToFColor(false)
        // does not put it back. The corners therefore get linear values: a byte of 128 ends near
        // 55.
        const FColor sdkColor = FLinearColor(toColorBytes(color->second)).ToFColor(false);
        for (std::int32_t k = 0; k < 3; ++k)
            target.SetVertexColor(toInt(3 * f) + k, sdkColor);
    }

    const std::vector<double>& normals = mesh->getVertexNormalsCoords();
    // Directions take the same exchange of y and z as the vertices, but no scale, so their length
    // is kept.
    if (normals.size() >= 3) {
        std::int32_t corner = 0;
        for (std::uint32_t f = 0; f < faceCount; ++f) {
            const std::uint32_t count = mesh->getFaceVertexNormalCount(f);
            const std::uint32_t* n = mesh->getFaceVertexNormalIndices(f);
            for (std::uint32_t k = 0; k < count; ++k, ++corner) {
                const double* q = &normals[3 * static_cast<std::size_t>(n[k])];
                target.SetNormal(corner, static_cast<float>(q[0]), static_cast<float>(q[2]), static_cast<float>(q[1]));
            }
        }
    }

    const auto setCount = static_cast<std::uint32_t>(mesh->getUVSetsCount());
    if (setCount == 0)
        return;
    target.SetUVChannelsCount(toInt(setCount));
    for (std::uint32_t s = 0; s < setCount; ++s) {
        const std::vector<double>& uvs = mesh->getUVCoords(s);
        // An empty set is passed over but keeps its channel number, so the sets after it do not
        // move down.
        if (uvs.empty())
            continue;
        const std::size_t pairs = uvs.size() / 2;
        target.SetUVCount(toInt(s), toInt(pairs));
        for (std::size_t i = 0; i < pairs; ++i)
            target.SetUV(toInt(s), toInt(i), static_cast<float>(uvs[2 * i]), static_cast<float>(uvs[2 * i + 1]));
        for (std::uint32_t f = 0; f < faceCount; ++f)
            if (mesh->getFaceUVCount(f, s) == 3) {
                const std::uint32_t* t = mesh->getFaceUVIndices(f, s);
                target.SetFaceUV(toInt(f), toInt(s), toInt(t[0]), toInt(t[1]), toInt(t[2]));
            }
    }
}

} // namespace unreal
