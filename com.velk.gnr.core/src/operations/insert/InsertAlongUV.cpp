/*
 * Maps an asset onto the faces of the current shape by their texture coordinates and makes the
 * result the shape's new geometry. The shape is checked first: a valid uv set, meshes made of
 * faces only, and a real range in both u and v. Its meshes are then merged into one target, and
 * each asset mesh is mapped onto that target separately. The shape is written only in the last
 * step, so every earlier return keeps its geometry.
 */
#include "operations/insert/InsertAlongUV.h"

#include "operations/OperationSupport.h"

#include "util/Geometry.h"
#include "util/InsertMeshAlongUV.h"
#include "util/Matrix.h"
#include "util/Mesh.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace core::ops {

namespace {

constexpr const wchar_t* PREFIX = L"insertAlongUV operation: ";
// Starts with a space because it is appended to a finished sentence. Both constants are plain
// pointers, so a literal has to become a std::wstring before it can be joined to one.
constexpr const wchar_t* KEEPING = L" Keeping original geometry.";

void warn(OperationContext& context, const std::wstring& text) {
    context.addSRLWarning(PREFIX + text);
}

// Whether every mesh can be mapped along the set; warns and answers false at the first that
// cannot.
bool meshesSupported(OperationContext& context, const util::Geometry& geometry, std::int32_t uvSet) {
    for (std::size_t i = 0; i < geometry.getMeshCount(); ++i) {
        const util::Mesh& mesh = geometry.getMesh(i);
        // The set indexes the array unchecked, so the caller must have tested its range. Mesh
        // numbers in the warning count from 0.
        if (mesh.uvSets[static_cast<std::size_t>(uvSet)].empty()) {
            warn(context, L"Mesh " + std::to_wstring(i) + L" has no texture coordinates on uv set " +
                              std::to_wstring(uvSet) + L"!" + KEEPING);
            return false;
        }
        if (!mesh.edges.empty()) {
            warn(context, std::wstring(L"Not supported on edges.") + KEEPING);
            return false;
        }
        if (!mesh.points.empty()) {
            warn(context, std::wstring(L"Not supported on vertices.") + KEEPING);
            return false;
        }
    }
    return true;
}

// Whether the faces reference distinct values of the coordinate (0 u, 1 v).
bool hasUVRange(const util::Geometry& geometry, std::int32_t uvSet, int component) {
    // Equal bounds count as no range: if all faces have u = 0.5, lo equals hi and the answer is
    // false. The same holds if both stay at their starting 0.
    float lo = 0, hi = 0;
    geometry.getUVRange(static_cast<std::size_t>(uvSet), component, lo, hi);
    return lo < hi;
}

} // namespace

void insertAlongUV(OperationContext& context, double uvSet, const GC::RuleString& key, double height) {
    insertAlongUV(context, uvSet, key, height, srb::sel::Selector<"HeightDirection">::of("scope$y"),
                  srb::sel::Selector<"HeightAlignment">::of("alignPosition"));
}

void insertAlongUV(OperationContext& context, double uvSet, const GC::RuleString& key, double height,
                   srb::sel::Selector<"HeightDirection"> direction, srb::sel::Selector<"HeightAlignment"> alignment) {
    core::Shape& shape = currentShape(context, "insertAlongUV");
    const std::int32_t set = countFromFloat(uvSet);
    // This has to come before the set is used: cast to an unsigned index, a negative value would
    // become a huge one.
    if (set < 0 || set >= static_cast<std::int32_t>(util::UV_SET_COUNT)) {
        warn(context, L"Illegal uvset " + std::to_wstring(set) + L"!" + KEEPING);
        return;
    }
    // A shape with nothing to map onto is left alone without a warning, unlike the cases below.
    if (!hasPrimitives(shape.geometry.get()))
        return;
    const util::Geometry& geometry = *shape.geometry;
    if (!meshesSupported(context, geometry, set))
        return;
    // Both directions are needed, since a face whose v never varies has no area in uv space to
    // place the asset in.
    if (!hasUVRange(geometry, set, 0)) {
        warn(context, std::wstring(L"No u coordinates found!") + KEEPING);
        return;
    }
    if (!hasUVRange(geometry, set, 1)) {
        warn(context, std::wstring(L"No v coordinates found!") + KEEPING);
        return;
    }

    // The shape's meshes merged into one, carried into scope coordinates by the matrix.
    util::Mesh merged(geometry.getMeshCount() == 1 ? geometry.getMesh(0).name : geometry.getName());
    // Merging lets each asset mesh be mapped in one call over the faces of all shape meshes.
    for (std::size_t i = 0; i < geometry.getMeshCount(); ++i)
        merged.append(geometry.getMesh(i), true);
    util::Matrixf scopeSize, shapeMatrix;
    shape.getScopeSizeTrafo(scopeSize);
    // Fit acts first, then the scope size. Pivot and scope placement are left out on purpose of
    // the result's coordinates: installScopeMetric takes geometry measured in the scope, not in
    // the world.
    util::Matrixf::multiply(shapeMatrix, scopeSize, geometry.getFitTrafo());

    const util::GeometryPtr asset = context.getGeometryAsset(key ? *key : std::wstring());
    // A missing asset ends the operation without a warning from here.
    if (!asset)
        return;
    util::Matrixf assetMatrix = asset->getFitTrafo();
    if (alignment == srb::sel::Selector<"HeightAlignment">::of("keepPosition")) {
        // Adds the matrix's y column, scaled by the asset's lowest y, to its translation, which
        // equals moving the asset by minY before the fit. With a minY of 0.5 and a y column of (0,
        // 2, 0), the translation grows by 1 in y.
        const float minY = asset->getBoundingBox()[1];
        for (int i = 0; i < 3; ++i)
            assetMatrix.m[12 + i] += assetMatrix.m[4 + i] * minY;
    }

    // Every direction other than vertex$normal is treated as the scope's y.
    const bool alongNormals = direction == srb::sel::Selector<"HeightDirection">::of("vertex$normal");
    // One set of flags serves all asset meshes, so each kind of problem is warned about at most
    // once, after the loop.
    std::uint8_t issues = 0;
    std::vector<std::unique_ptr<util::Mesh>> meshes;
    for (std::size_t i = 0; i < asset->getMeshCount(); ++i) {
        std::unique_ptr<util::Mesh> mapped =
            util::insertMeshAlongUV(asset->getMesh(i), assetMatrix, static_cast<std::size_t>(set), merged, shapeMatrix,
                                    height, alongNormals, issues);
        // A mesh that yields no result is left out, and the others still count.
        if (mapped)
            meshes.push_back(std::move(mapped));
    }

    using Issues = util::InsertAlongUVIssues;
    const std::pair<std::uint8_t, const wchar_t*> flagWarnings[] = {
        {Issues::NoUVRange, L"Found no uv range in some shape faces."},
        {Issues::TooManyUVRanges, L"Found too many uv ranges in some shape faces."},
        {Issues::NotTriangleOrQuad, L"Some shape faces are neither triangles nor quads."},
        {Issues::MappingError, L"Mapping error for some shape faces."},
    };
    // These warnings do not stop the operation: whatever could be mapped is still installed, which
    // is why their texts do not say that the original is kept.
    for (const auto& [bit, text] : flagWarnings) {
        if ((issues & bit) != 0)
            warn(context, text);
    }
    if (meshes.empty()) {
        warn(context, std::wstring(L"Resulted in empty geometry!") + KEEPING);
        return;
    }
    // The new geometry takes over the mapped meshes. Their coordinates are already in scope units
    // through shapeMatrix, as the install step expects.
    installScopeMetric(shape, util::GeometryPtr(new util::Geometry("InsertAlongUVMesh", std::move(meshes))));
}

} // namespace core::ops
