/*
 * Turns a USD stage into one geometry: decode has readStageMeshes walk the prims, meshes and cubes
 * go to their readers, and one builder gathers the results. A Z-up stage is turned Y-up and scaled
 * by its meters per unit in getDecodeTransform, from which both readers take their matrix. One
 * USDDecodeContext goes through the whole walk and carries the warnings string and the material,
 * binding and transform caches. A mesh that fails a check costs a warning and is left out, while a
 * stage that yields no mesh makes decode throw.
 */
#include "decoder/USDDecoder.h"

#include "decoder/USDMaterialReader.h"
#include "decoder/USDMeshPrimvars.h"
#include "library/USDConstants.h"
#include "resolver/USDResolver.h"
#include "resolver/USDStageOpening.h"

#include "gnrx/Geometry.h"
#include "gnrx/GeometryBuilder.h"
#include "gnrx/Material.h"
#include "gnrx/MaterialBuilder.h"
#include "gnrx/MeshBuilder.h"
#include "gnrx/ResolveMap.h"

#include "usdl/PrimRange.h"
#include "usdl/Schemas.h"

#include "util/base/StringConversion.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <stdexcept>

namespace {

using usdl::GfMatrix4d;

// -90 degrees about X: +Z becomes +Y, +Y becomes -Z.
const GfMatrix4d& zUpRotation() {
    // Points are row vectors multiplied from the left, so row 2 is the image of +Z and row 1 the
    // image of +Y. Transposing the signs would turn the model upside down.
    static const GfMatrix4d rotation = [] {
        GfMatrix4d m;
        m[1][1] = 0;
        m[1][2] = -1;
        m[2][1] = 1;
        m[2][2] = 0;
        return m;
    }();
    return rotation;
}

void invalidMesh(USDDecodeContext& context, const usdl::UsdPrim& prim) {
    DecodeWarning(context.warnings, "ignored invalid mesh at %1%") % prim.GetPath();
}

// Counts and indices that stay inside their arrays.
bool validTopology(const usdl::VtArray<int>& counts, const usdl::VtArray<int>& indices, std::size_t points) {
    // Running total of the indices the faces use. Checking it after each count keeps it from
    // growing past the index array; counts 4 and 3 with 8 indices pass with 7 used.
    std::size_t used = 0;
    for (const int count : counts) {
        // Must come before the cast below, which would turn -1 into a huge unsigned value.
        if (count < 0)
            return false;
        used += static_cast<std::size_t>(count);
        if (used > indices.size())
            return false;
    }
    // Surplus indices after the last face are not checked, because the face loop in readMesh stops
    // at the same total.
    for (std::size_t i = 0; i < used; ++i)
        if (indices[i] < 0 || static_cast<std::size_t>(indices[i]) >= points)
            return false;
    return true;
}

// A mesh the builder's check refuses (a normal or UV index beyond its values, a face without
// vertices, ...) is skipped with the check's reason; the other meshes still decode.
void addCheckedMesh(std::vector<std::shared_ptr<gnrx::Mesh>>& meshes, const gnrx::MeshBuilder& builder,
                    const usdl::UsdPrim& prim, USDDecodeContext& context) {
    // These two exception types are turned into warnings; another type leaves the function and
    // ends the decode.
    try {
        meshes.push_back(builder.createShared());
    } catch (const std::range_error& e) {
        DecodeWarning(context.warnings, "ignored invalid mesh at %1% (%2%)") % prim.GetPath() % std::string(e.what());
    } catch (const std::invalid_argument& e) {
        DecodeWarning(context.warnings, "ignored invalid mesh at %1% (%2%)") % prim.GetPath() % std::string(e.what());
    }
}

void appendWarning(std::wstring& warnings, const std::wstring& text) {
    if (!warnings.empty())
        warnings += L'\n';
    warnings += text;
}

// Takes the two binding caches from the context, so lookups for further prims of the same decode
// can reuse what earlier ones found.
usdl::UsdShadeMaterial boundMaterial(const usdl::UsdPrim& prim, USDDecodeContext& context) {
    return usdl::UsdShadeMaterialBindingAPI(prim).ComputeBoundMaterial(&context.bindingsCache,
                                                                       &context.collectionQueryCache);
}

} // namespace

void USDDecoder::decode(std::vector<std::shared_ptr<gnrx::Content>>& results, std::istream& stream, gnr::Cache* cache,
                        const std::wstring& key, const gnrx::ResolveMap* resolveMap, std::wstring& warnings) {
    // Declared before the context and so destroyed after it: the context keeps a plain pointer to
    // the source's resolve map.
    const USDDecodeSource source(stream, key, resolveMap);
    std::vector<std::shared_ptr<gnrx::Mesh>> meshes;
    {
        USDDecodeContext context(key, source.resolveMap, cache, warnings);
        context.plainFileRoot = source.plainFile;
        readStageMeshes(meshes, cache, source.resolveMap, key, context);
    }
    // Also reached when the stage had meshes but each was skipped. The warnings that explain the
    // skips are already in the string by then.
    if (meshes.empty())
        throw std::runtime_error("No decodable geometry contained in this file.");
    gnrx::GeometryBuilder builder;
    builder.addMeshes(meshes);
    // Uses the caller's resolve map, whereas the stage above was read with the one from the
    // source.
    builder.setURI(gnrx::ResolveMap::resolveKeyWithURIFallback(resolveMap, key));
    results.push_back(builder.createSharedAndReset(&warnings));
}

void readStageMeshes(std::vector<std::shared_ptr<gnrx::Mesh>>& meshes, gnr::Cache* cache,
                     const gnrx::ResolveMap* resolveMap, const std::wstring& key, USDDecodeContext& context) {
    const USDResolverContext resolverContext{cache, resolveMap, context.plainFileRoot};
    // The stage reference is local to this block, so it is released before the temp files are
    // cleared, both after a normal walk and in the handler.
    try {
        const usdl::UsdStageRefPtr stage = openStage(cache, resolveMap, key, context.plainFileRoot);
        // Arcs the composition dropped (a layer not found or read, a cycle, the depth limit).
        for (const std::string& warning : stage->GetCompositionWarnings())
            appendWarning(context.warnings, util::fromOSNarrow(warning));
        // Without the instance proxy predicate the range would not descend into instanced prims,
        // and meshes below them would be missed.
        usdl::UsdPrimRange range(stage->GetPseudoRoot(), usdl::UsdTraverseInstanceProxies());
        for (auto it = range.begin(); it != range.end(); ++it) {
            if (readPrim(meshes, *it, stage, context))
                it.PruneChildren();
        }
    } catch (...) {
        clearResolverTempFiles(resolverContext);
        throw;
    }
    clearResolverTempFiles(resolverContext);
}

// Returns true when the walk must not enter the prim's children. Prims of other types return
// false, so a plain group is passed through to the meshes below it.
bool readPrim(std::vector<std::shared_ptr<gnrx::Mesh>>& meshes, const usdl::UsdPrim& prim,
              const usdl::UsdStageRefPtr& stage, USDDecodeContext& context) {
    if (prim.IsA<usdl::UsdGeomMesh>()) {
        readMesh(meshes, prim, stage, context);
        return false;
    }
    if (prim.IsA<usdl::UsdGeomCube>()) {
        readCube(meshes, prim, stage, context);
        return false;
    }
    if (prim.IsA<usdl::UsdGeomPointInstancer>()) {
        DecodeWarning(context.warnings, "USD point instancer nodes are not supported (%1%)") % prim.GetPath();
        // Prunes the subtree: prototypes often sit below the instancer and would otherwise be
        // decoded as ordinary meshes at their own place.
        return true;
    }
    return false;
}

void readMesh(std::vector<std::shared_ptr<gnrx::Mesh>>& meshes, const usdl::UsdPrim& prim,
              const usdl::UsdStageRefPtr& stage, USDDecodeContext& context) {
    const usdl::UsdGeomMesh mesh(prim);
    const usdl::UsdAttribute pointsAttr = mesh.GetPointsAttr();
    const usdl::UsdAttribute indicesAttr = mesh.GetFaceVertexIndicesAttr();
    const usdl::UsdAttribute countsAttr = mesh.GetFaceVertexCountsAttr();
    usdl::VtArray<usdl::GfVec3f> points;
    usdl::VtArray<int> indices;
    usdl::VtArray<int> counts;
    if (!pointsAttr.IsValid() || !indicesAttr.IsValid() || !countsAttr.IsValid() || !pointsAttr.Get(&points) ||
        !indicesAttr.Get(&indices) || !countsAttr.Get(&counts)) {
        invalidMesh(context, prim);
        return;
    }
    // A mesh without points, indices or faces is skipped silently, unlike one whose attributes are
    // missing or unreadable.
    if (points.empty() || indices.empty() || counts.empty())
        return;
    // The loops below index the arrays without further checks and rely on this test.
    if (!validTopology(counts, indices, points.size())) {
        invalidMesh(context, prim);
        return;
    }
    usdl::TfToken orientation;
    // An orientation that can't be read counts as right-handed.
    const bool leftHanded = mesh.GetOrientationAttr().Get(&orientation) && orientation.GetString() == "leftHanded";
    const GfMatrix4d m = getDecodeTransform(prim, stage, context);

    gnrx::MeshBuilder builder;
    builder.setName(util::fromOSNarrow(prim.GetPath().GetString()));
    for (const usdl::GfVec3f& p : points) {
        const double x = p[0], y = p[1], z = p[2];
        // Row vector times matrix, with the translation in row 3. The sum is done in double and
        // rounded to float once at the end.
        const double xyz[3] = {
            static_cast<float>(x * m[0][0] + y * m[1][0] + z * m[2][0] + m[3][0]),
            static_cast<float>(x * m[0][1] + y * m[1][1] + z * m[2][1] + m[3][1]),
            static_cast<float>(x * m[0][2] + y * m[1][2] + z * m[2][2] + m[3][2]),
        };
        builder.addVertexCoords(xyz);
    }
    std::size_t offset = 0;
    for (const int count : counts) {
        const std::size_t face = builder.addFace();
        const std::size_t c = static_cast<std::size_t>(count);
        for (std::size_t i = 0; i < c; ++i) {
            // Left-handed faces are read backwards to flip their winding: with offset 4 and count
            // 4, the indices are taken from 7, 6, 5, 4. The normal and UV readers get the same
            // flag because their values belong to the same corners.
            const int index = leftHanded ? indices[offset + c - 1 - i] : indices[offset + i];
            builder.addFaceVertexIndex(face, static_cast<std::uint32_t>(index));
        }
        offset += c;
    }
    readNormals(builder, mesh, counts, indices, leftHanded, m, context);
    // Has to run before readUVSets, which needs the bindings to know the primvar for each UV set.
    const std::vector<UVSetBinding> bindings = bindMaterials(builder, mesh, counts.size(), context);
    readUVSets(builder, context, mesh, counts, indices, bindings, leftHanded);
    addCheckedMesh(meshes, builder, prim, context);
}

void readCube(std::vector<std::shared_ptr<gnrx::Mesh>>& meshes, const usdl::UsdPrim& prim,
              const usdl::UsdStageRefPtr& stage, USDDecodeContext& context) {
    const usdl::UsdGeomCube cube(prim);
    // 2.0 stands when no size is authored; 1.0 is taken when a size is authored but can't be read.
    double size = 2.0;
    const usdl::UsdAttribute sizeAttr = cube.GetSizeAttr();
    if (sizeAttr.IsValid() && sizeAttr.IsAuthored() && !sizeAttr.Get(&size))
        size = 1.0;
    const GfMatrix4d m = getDecodeTransform(prim, stage, context);
    // The matrix is flattened row by row, which puts the translation at elements 12 to 14.
    std::vector<double> matrix;
    matrix.reserve(16);
    for (const auto& row : m.rows)
        matrix.insert(matrix.end(), row.begin(), row.end());
    gnrx::MeshBuilder builder(*createCubeMesh(size), matrix);
    const USDMaterialReader reader(boundMaterial(prim, context), cube, context);
    // The cube's faces take index 0: its own material replaces the placeholder the cube was built with.
    builder.resetMaterials();
    builder.addMaterial(reader.material());
    addCheckedMesh(meshes, builder, prim, context);
}

// Adds the mesh's own material first and then one per bound subset, and returns the merged UV-set
// bindings. Faces that no subset names keep the mesh's material.
std::vector<UVSetBinding> bindMaterials(gnrx::MeshBuilder& builder, const usdl::UsdGeomMesh& mesh,
                                        std::size_t faceCount, USDDecodeContext& context) {
    const USDMaterialReader meshReader(boundMaterial(mesh.GetPrim(), context), mesh, context);
    builder.addMaterial(meshReader.material());
    std::vector<UVSetBinding> bindings = meshReader.uvSetBindings();
    for (const usdl::UsdGeomSubset& subset :
         usdl::UsdShadeMaterialBindingAPI(mesh.GetPrim()).GetMaterialBindSubsets()) {
        usdl::VtArray<int> subsetFaces;
        if (!subset.GetIndicesAttr().Get(&subsetFaces))
            subsetFaces.clear();
        const USDMaterialReader reader(USDMaterialReader::BoundOnly{}, boundMaterial(subset.GetPrim(), context), mesh,
                                       context);
        // A subset without a bound material leaves its faces as they are.
        if (reader.material() == nullptr)
            continue;
        for (const UVSetBinding& binding : reader.uvSetBindings()) {
            const auto present = std::find_if(bindings.begin(), bindings.end(),
                                              [&](const UVSetBinding& b) { return b.uvSet == binding.uvSet; });
            // The first binding of a UV set wins. If the mesh maps set 0 to "st" and a subset maps
            // it to "st1", "st" stays and a warning is added; the subset's material is still used.
            if (present == bindings.end()) {
                bindings.push_back(binding);
            } else if (present->primvarName != binding.primvarName) {
                DecodeWarning(context.warnings,
                              "Found conflicting UV set specification for primvar %1% at mesh %2% for material %3%") %
                    binding.primvarName % mesh.GetPrim().GetPath() % reader.boundMaterial().GetPath();
            }
        }
        const std::size_t k = builder.addMaterial(reader.material());
        // Indices outside the mesh are dropped without a warning: with 6 faces, 5 is applied while
        // 6 and -1 are not. A face named by two subsets ends up with the later one's material.
        for (const int face : subsetFaces)
            if (face >= 0 && static_cast<std::size_t>(face) < faceCount)
                builder.setFaceMaterialIndex(static_cast<std::size_t>(face), static_cast<std::uint32_t>(k));
    }
    return bindings;
}

// Builds an axis-aligned cube centred on the origin by scaling a unit cube: size 2 gives corners
// at -1 and 1.
std::shared_ptr<gnrx::Mesh> createCubeMesh(double size) {
    static const std::array<double, 24> vertices = {-0.5, -0.5, -0.5, 0.5, -0.5, -0.5, 0.5, -0.5, 0.5, -0.5, -0.5, 0.5,
                                                    -0.5, 0.5,  -0.5, 0.5, 0.5,  -0.5, 0.5, 0.5,  0.5, -0.5, 0.5,  0.5};
    // Normal f is the outward normal of face f below, so the two tables must keep the same order.
    // The corners of each face run counter-clockwise seen from outside, which agrees with these
    // normals.
    static const std::array<double, 18> normals = {0, -1, 0, 0, 1, 0, 0, 0, 1, 1, 0, 0, 0, 0, -1, -1, 0, 0};
    static const std::array<std::array<std::uint32_t, 4>, 6> faces = {
        {{0, 1, 2, 3}, {7, 6, 5, 4}, {3, 2, 6, 7}, {2, 1, 5, 6}, {1, 0, 4, 5}, {0, 3, 7, 4}}};
    std::vector<double> coords(vertices.begin(), vertices.end());
    for (double& c : coords)
        c *= size;
    gnrx::MeshBuilder builder;
    builder.addVertexCoords(coords);
    builder.addNormalCoords(normals.data(), normals.size());
    for (std::size_t f = 0; f < faces.size(); ++f) {
        const std::size_t face = builder.addFace();
        builder.setFaceVertexIndices(face, std::vector<std::uint32_t>(faces[f].begin(), faces[f].end()));
        // The eight vertices are shared between faces, but the four corners of a face use one
        // normal, which keeps the edges hard.
        builder.setFaceNormalIndices(face, std::vector<std::uint32_t>(4, static_cast<std::uint32_t>(f)));
    }
    return builder.createShared();
}

GfMatrix4d getDecodeTransform(const usdl::UsdPrim& prim, const usdl::UsdStageRefPtr& stage, USDDecodeContext& context) {
    GfMatrix4d m = context.transformCache.GetLocalToWorldTransform(prim);
    // Multiplied on the right, so it acts after the local-to-world transform: a world point (1, 2,
    // 3) becomes (1, 3, -2).
    if (usdl::UsdGeomGetStageUpAxis(stage).GetString() == "Z")
        m = m * zUpRotation();
    // The translation row is scaled along with the axes: at 0.01 meters per unit an offset of 250
    // becomes 2.5.
    const double scale = usdl::UsdGeomGetStageMetersPerUnit(stage);
    for (auto& row : m.rows)
        for (double& value : row)
            value *= scale;
    return m;
}

USDDecoderFactory::USDDecoderFactory()
    : gnrx::DecoderFactory(gnr::CT_GEOMETRY, usd::DECODER_ID, usd::DECODER_NAME, usd::DECODER_DESCRIPTION,
                           usd::decoderExtensions(), usd::ICON, HAS_EMBEDDED_RESOURCES) {}

USDDecoderFactory::~USDDecoderFactory() = default;

// Returns a new object by raw pointer and keeps no reference to it, so deleting it is up to the
// receiving side.
gnrx::Extension* USDDecoderFactory::create() const {
    return new USDDecoder();
}

// This getter and the three after it return the same constants the constructor passes to the base
// class; change both places together.
const std::wstring& USDDecoderFactory::getID() const {
    return usd::DECODER_ID;
}

const std::wstring& USDDecoderFactory::getName() const {
    return usd::DECODER_NAME;
}

const std::wstring& USDDecoderFactory::getDescription() const {
    return usd::DECODER_DESCRIPTION;
}

gnr::ContentType USDDecoderFactory::getContentType() const {
    return gnr::CT_GEOMETRY;
}

namespace usd {

gnrx::ExtensionFactory* makeDecoderFactory() {
    return new USDDecoderFactory();
}

} // namespace usd
