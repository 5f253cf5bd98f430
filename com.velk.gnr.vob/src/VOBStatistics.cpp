/*
 * Reports the statistics of one file in two logStats calls: first its meshes together with the
 * pending initial shapes, then its materials with one texture column for each texture position.
 * The rows come from parallel lists in the state, which the mesh and material conversions fill and
 * which are emptied here after each report, so the next file starts from nothing.
 */
#include "VOBSceneWriter.h"

#include "gnr/AttributeMapBuilder.h"
#include "gnrx/GNRUtils.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

using Builder = std::unique_ptr<gnr::AttributeMapBuilder, gnrx::GNRUtils::ObjectDestroyer>;
using Map = std::unique_ptr<const gnr::AttributeMap, gnrx::GNRUtils::ObjectDestroyer>;

// The result borrows the strings' buffers, so the source list must neither change nor go away
// while the pointers are in use.
std::vector<const wchar_t*> pointers(const std::vector<std::wstring>& texts) {
    std::vector<const wchar_t*> p;
    p.reserve(texts.size());
    for (const std::wstring& t : texts)
        p.push_back(t.c_str());
    return p;
}

} // namespace

void logVOBStatistics(VOBEncoderState& state, gnr::SimpleOutputCallbacks* callbacks) {
    // The shape indices are stored as size_t and handed over through a cast to 64-bit integers,
    // which needs equal sizes.
    static_assert(sizeof(std::size_t) == sizeof(std::uint64_t));
    {
        Builder builder(gnr::AttributeMapBuilder::create());
        std::uint32_t total = 0;
        for (const std::uint32_t count : state.meshPolygonCounts)
            total += count;
        std::vector<std::int32_t> polygons(state.meshPolygonCounts.begin(), state.meshPolygonCounts.end());
        const auto names = pointers(state.meshNames);
        const auto materials = pointers(state.meshMaterialNames);
        builder->setInt(L"Total Polygons", static_cast<std::int32_t>(total));
        builder->setInt(L"Total Meshes", static_cast<std::int32_t>(state.meshNames.size()));
        builder->setStringArray(L"Name", names.data(), names.size());
        builder->setIntArray(L"Polygons", polygons.data(), polygons.size());
        builder->setStringArray(L"Material", materials.data(), materials.size());
        const Map map(builder->createAttributeMap());
        const auto* indices = reinterpret_cast<const std::uint64_t*>(state.pendingInitialShapes.data());
        // An empty list is passed as null with a count of zero.
        callbacks->logStats(0, state.pendingInitialShapes.empty() ? nullptr : indices,
                            state.pendingInitialShapes.size(), gnr::CT_GEOMETRY, map.get());
    }
    state.meshNames.clear();
    state.meshPolygonCounts.clear();
    state.meshMaterialNames.clear();
    {
        Builder builder(gnr::AttributeMapBuilder::create());
        const auto names = pointers(state.materialNames);
        builder->setInt(L"Total Materials", static_cast<std::int32_t>(state.materialNames.size()));
        builder->setStringArray(L"Name", names.data(), names.size());
        for (std::size_t c = 0; c < state.materialTextureNames.size(); ++c) {
            std::vector<std::wstring>& list = state.materialTextureNames[c];
            // Later materials with fewer textures leave a column short. Padding gives each column
            // one row per material: with two materials, a column holding only b.png becomes b.png
            // and an empty text.
            if (list.size() < state.materialNames.size())
                list.resize(state.materialNames.size());
            const auto textures = pointers(list);
            builder->setStringArray((L"Texture_" + std::to_wstring(c)).c_str(), textures.data(), textures.size());
        }
        const Map map(builder->createAttributeMap());
        callbacks->logStats(0, nullptr, 0, gnr::CT_MATERIAL, map.get());
    }
    state.materialNames.clear();
    state.materialTextureNames.clear();
}
