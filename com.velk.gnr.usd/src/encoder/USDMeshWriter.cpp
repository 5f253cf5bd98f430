// The geometry of one instance as one mesh of merged points, normals, counts, indices and the uv0
// primvar; then its material bindings, one material for the mesh or one subset per material.
#include "encoder/USDEncoderState.h"

#include "gnr/LogLevel.h"
#include "gnrx/BoundingBox.h"
#include "gnrx/LogFormatter.h"

#include <stdexcept>

namespace usd {

namespace {

const usdl::TfToken KIND_COMPONENT("component");
const usdl::TfToken MESH("mesh");
const usdl::TfToken MATERIAL("material");
const usdl::TfToken VARYING("varying");
const usdl::TfToken FACE_VARYING("faceVarying");

// Turns a failed Set into an exception naming the attribute, so that writeMesh does not carry on
// with an incomplete mesh.
void check(bool set, const char* name) {
    if (!set)
        throw std::invalid_argument(std::string("Failed to set mesh attribute: ") + name);
}

// Reads the first three elements without a size check, so the caller must pass at least three.
usdl::GfVec3f toVec3f(const std::vector<double>& v) {
    return usdl::GfVec3f{{static_cast<float>(v[0]), static_cast<float>(v[1]), static_cast<float>(v[2])}};
}

} // namespace

// Takes flat x, y, z triples: 6 values append 2 vectors. The size is checked first, so a bad list
// throws before the target is touched.
void appendVec3f(usdl::VtArray<usdl::GfVec3f>& target, const std::vector<double>& values) {
    if (values.size() % 3 != 0)
        throw std::invalid_argument("input vector size must be multiple of 3");
    target.reserve(target.size() + values.size() / 3);
    for (std::size_t i = 0; i < values.size(); i += 3)
        target.push_back(usdl::GfVec3f{
            {static_cast<float>(values[i]), static_cast<float>(values[i + 1]), static_cast<float>(values[i + 2])}});
}

// Takes flat u, v pairs, so 4 values append 2 coordinates; an odd count throws with the target
// unchanged.
void appendVec2f(usdl::VtArray<usdl::GfVec2f>& target, const std::vector<double>& values) {
    if (values.size() % 2 != 0)
        throw std::invalid_argument("input vector size must be multiple of 2");
    target.reserve(target.size() + values.size() / 2);
    for (std::size_t i = 0; i < values.size(); i += 2)
        target.push_back(usdl::GfVec2f{{static_cast<float>(values[i]), static_cast<float>(values[i + 1])}});
}

} // namespace usd

// Concatenates the parts and shifts each part's local indices by what came before it. The given
// materials must be the parts' own material lists joined in the same order, because materialOffset
// counts through them. The result groups merged face indices by material for
// writeMaterialBindings.
WrittenMesh USDEncoderState::writeMesh(const AssetRef& asset, const std::vector<std::shared_ptr<gnrx::Mesh>>& meshes,
                                       const std::vector<std::shared_ptr<gnrx::Material>>& materials) {
    std::size_t vertexCount = 0;
    std::size_t faceCount = 0;
    std::size_t cornerCount = 0;
    // This pass only sizes the reservations below; the offsets are counted again while merging.
    for (const std::shared_ptr<gnrx::Mesh>& mesh : meshes) {
        vertexCount += mesh->getVertexCoords().size() / 3;
        faceCount += mesh->getFaceCount();
        for (const std::uint32_t n : mesh->getFaceVertexCounts())
            cornerCount += n;
    }
    usdl::VtArray<usdl::GfVec3f> points;
    usdl::VtArray<usdl::GfVec3f> normals;
    usdl::VtArray<usdl::GfVec2f> uvs;
    usdl::VtArray<std::int32_t> counts;
    usdl::VtArray<std::int32_t> indices;
    usdl::VtArray<std::int32_t> uvIndices;
    points.reserve(vertexCount);
    normals.reserve(vertexCount);
    // One more than the vertices for the placeholder. The vertex count is just an estimate here,
    // as a part may have more or fewer coordinates than vertices.
    uvs.reserve(vertexCount + 1);
    counts.reserve(faceCount);
    indices.reserve(cornerCount);
    uvIndices.reserve(cornerCount);
    uvs.push_back(usdl::GfVec2f{}); // index 0: no texture coordinate

    WrittenMesh written;
    written.shapePrim = asset.stage->DefinePrim(asset.primPath, usd::TOKEN_XFORM);
    usdl::UsdModelAPI(written.shapePrim).SetKind(usd::KIND_COMPONENT);
    // The child name must stay the one writeMaterialBindings appends to the shape prim's path to
    // find the mesh again.
    const usdl::UsdGeomMesh mesh = usdl::UsdGeomMesh::Define(asset.stage, asset.primPath.AppendChild(usd::MESH));

    gnrx::BoundingBox box;
    std::size_t vertexOffset = 0;
    // Starts at 1 because slot 0 holds the placeholder; real coordinates begin behind it.
    std::size_t uvOffset = 1;
    std::size_t faceOffset = 0;
    std::size_t materialOffset = 0;
    // No real index has this value, so the first face always does the lookup and lastFaces is set
    // before it is used.
    std::size_t lastMaterialIndex = SIZE_MAX;
    usdl::VtArray<std::int32_t>* lastFaces = nullptr;
    for (const std::shared_ptr<gnrx::Mesh>& part : meshes) {
        box.add(part->getBoundingBox());
        usd::appendVec3f(points, part->getVertexCoords());
        usd::appendVec3f(normals, part->getVertexNormalsCoords());
        const bool hasUVs = part->getUVSetsCount() > 0;
        if (hasUVs)
            usd::appendVec2f(uvs, part->getUVCoords(0));
        for (std::uint32_t f = 0; f < part->getFaceCount(); ++f) {
            const std::uint32_t n = part->getFaceVertexCount(f);
            counts.push_back(static_cast<std::int32_t>(n));
            const std::uint32_t* faceIndices = part->getFaceVertexIndices(f);
            // Local to merged index: after a first part of 8 vertices, index 3 of the second part
            // becomes 11.
            for (std::uint32_t i = 0; i < n; ++i)
                indices.push_back(static_cast<std::int32_t>(faceIndices[i] + vertexOffset));
            const std::uint32_t uvCount = hasUVs ? part->getFaceUVCount(f, 0) : 0;
            if (uvCount > 0) {
                const std::uint32_t* faceUVs = part->getFaceUVIndices(f, 0);
                // If the first part brought 4 coordinates, uvOffset is 5 for the second, and its
                // index 0 becomes 5.
                for (std::uint32_t i = 0; i < uvCount; ++i)
                    uvIndices.push_back(static_cast<std::int32_t>(faceUVs[i] + uvOffset));
            } else {
                // Face-varying data needs an entry for every corner, so a face without coordinates
                // points all n of its corners at the placeholder.
                uvIndices.insert(uvIndices.end(), n, 0);
            }
            // Faces in a row mostly share their material: its list is looked up once per run.
            const std::size_t materialIndex = materialOffset + part->getFaceMaterialIndex(f);
            if (materialIndex != lastMaterialIndex) {
                lastMaterialIndex = materialIndex;
                // An index past the end of the list is filed under the null key, which is left
                // unbound later. Different indices that hold the same material share one list,
                // since the key is the material and not its index.
                lastFaces =
                    &written.materialFaces[materialIndex < materials.size() ? materials[materialIndex] : nullptr];
            }
            lastFaces->push_back(static_cast<std::int32_t>(faceOffset + f));
        }
        // Advanced only after the part's faces are done, as those faces need the totals of the
        // parts before them.
        vertexOffset += part->getVertexCoords().size() / 3;
        uvOffset += hasUVs ? part->getUVCoords(0).size() / 2 : 0;
        faceOffset += part->getFaceCount();
        materialOffset += part->getMaterials().size();
    }

    // One normal per point, or none: a merged list that does not match is dropped.
    if (!normals.empty() && normals.size() != points.size()) {
        gnrx::LogFormatter(gnr::LOG_WARNING, "Ignoring normals of mesh at %1%: %2% normals for %3% points") %
            mesh.GetPrim().GetPath().GetString() % static_cast<unsigned long long>(normals.size()) %
            static_cast<unsigned long long>(points.size());
        // This happens, for instance, when a part of 8 points has normals and one of 4 has none: 8
        // normals cannot be assigned to 12 points. The attribute is still authored below, as an
        // empty array.
        normals.clear();
    }

    // USD's default scheme is catmullClark, which would smooth the polygons and disregard the
    // authored normals.
    usd::check(mesh.CreateSubdivisionSchemeAttr().Set(usdl::VtValue(usd::TOKEN_NONE)), "subdivision scheme");
    // Taken before the points are moved away; ValidateTopology needs the count afterwards.
    const std::size_t pointCount = points.size();
    usd::check(mesh.CreatePointsAttr().Set(usdl::VtValue(std::move(points))), "points");
    usd::check(mesh.CreateNormalsAttr().Set(usdl::VtValue(std::move(normals))), "normals");
    usd::check(mesh.SetNormalsInterpolation(usd::VARYING), "normals interpolation");
    // Indices and counts are passed without a move because ValidateTopology still reads them.
    usd::check(mesh.CreateFaceVertexIndicesAttr().Set(usdl::VtValue(indices)), "indices");
    usd::check(mesh.CreateFaceVertexCountsAttr().Set(usdl::VtValue(counts)), "counts");

    std::string reason;
    // A failure is only logged; the mesh stays in the stage as written.
    if (!usdl::UsdGeomMesh::ValidateTopology(indices, counts, pointCount, &reason))
        gnrx::LogFormatter(gnr::LOG_ERROR, "ValidateTopology failed: %1%") % reason;

    // uvOffset starts at 1 and grows by each part's coordinates, so 2 or more means at least one
    // real coordinate exists. With the placeholder alone no primvar is authored.
    if (uvOffset >= 2) {
        const usdl::UsdGeomPrimvar primvar =
            usdl::UsdGeomPrimvarsAPI(mesh.GetPrim())
                .CreatePrimvar(usd::UV_SET_PRIMVARS.at(0), usdl::SdfValueTypeNames->TexCoord2fArray, usd::FACE_VARYING);
        primvar.Set(usdl::VtValue(std::move(uvs)));
        // Corner k uses uvs[uvIndices[k]], so coordinates shared between corners are stored once.
        primvar.SetIndices(uvIndices);
    }

    usdl::VtArray<usdl::GfVec3f> extent;
    // Without parts nothing was added to the box, so the extent is written as an empty array.
    if (!meshes.empty())
        extent = {usd::toVec3f(box.getMin()), usd::toVec3f(box.getMax())};
    usd::check(mesh.CreateExtentAttr().Set(usdl::VtValue(extent)), "extent");
    return written;
}

// Runs after writeMesh for the same asset and after its materials have been prepared. Each bound
// material gets a local prim under the shape that references the shared one in the materials
// layer.
void USDEncoderState::writeMaterialBindings(const AssetRef& asset, const WrittenMesh& written) {
    const usdl::UsdPrim meshPrim = asset.stage->GetPrimAtPath(written.shapePrim.GetPath().AppendChild(usd::MESH));
    const usdl::UsdShadeMaterialBindingAPI binding(meshPrim);
    const std::filesystem::path assetFolder =
        std::filesystem::path(asset.stage->GetRootLayer()->GetRealPath()).parent_path();
    // References resolve from the layer that holds them: for an asset in /out/assets and materials
    // in /out/materials.usda this is ../materials.usda.
    const std::string reference = materialsLayerPath.lexically_relative(assetFolder).generic_string();
    // Looks up and never creates, so a material that was not prepared is an error here instead of
    // a late write to the materials layer.
    auto cached = [this](const std::shared_ptr<gnrx::Material>& material) -> const usdl::UsdShadeMaterial& {
        const auto it = materialPaths.find(material);
        if (it == materialPaths.end())
            throw std::out_of_range("invalid map<K, T> key");
        return it->second;
    };
    // A binding needs a target within the asset's own stage; the reference brings in the network
    // from the shared material's path.
    auto localMaterial = [&](const usdl::TfToken& name, const usdl::UsdShadeMaterial& material) {
        const usdl::UsdShadeMaterial local =
            usdl::UsdShadeMaterial::Define(asset.stage, written.shapePrim.GetPath().AppendChild(name));
        local.GetPrim().GetReferences().AddReference(reference, material.GetPath());
        return local;
    };
    if (written.materialFaces.empty())
        return;
    // Faces without a material have nothing to bind.
    if (written.materialFaces.size() == 1) {
        // A single group covers all faces, so the mesh can be bound as a whole and needs no
        // subsets.
        if (!written.materialFaces.begin()->first)
            return;
        binding.Bind(localMaterial(usd::MATERIAL, cached(written.materialFaces.begin()->first)));
        return;
    }
    for (const auto& [material, faces] : written.materialFaces) {
        // These faces belong to no subset and stay unbound.
        if (!material)
            continue;
        const usdl::UsdShadeMaterial& shared = cached(material);
        // The name serves twice: for a shape House and a material Brick, the subset is House_Brick
        // and the local material under the shape is Brick.
        const usdl::TfToken materialName = shared.GetPrim().GetName();
        const usdl::UsdPrim subset = binding.CreateMaterialBindSubset(
            usdl::TfToken(written.shapePrim.GetName().GetString() + "_" + materialName.GetString()), faces);
        usdl::UsdShadeMaterialBindingAPI(subset).Bind(localMaterial(materialName, shared));
    }
}
