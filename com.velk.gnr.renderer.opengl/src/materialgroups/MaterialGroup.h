#pragma once

// Render units grouped by material, and the nine lists of groups the render pass walks. Each list
// keeps its groups in the material order, so equal materials share one group and each material's
// uniforms and textures are set once per walk. GL thread only.

#include "rendermaterials/RenderMaterial.h"
#include "renderunits/GLRenderUnit.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string_view>
#include <vector>

class RenderOptions;

namespace renderer {

class FrameState;

// minVboSize and maxVboSize as the groups use them: a value below 1 counts as its default (128,
// 32768), since a negative one widened to 64 bits would size a buffer near 2^64.
std::uint64_t minimumVertexCapacity(const RenderOptions& options);
std::uint64_t maximumVertexCapacity(const RenderOptions& options);

class MaterialGroup {
public:
    explicit MaterialGroup(std::unique_ptr<RenderMaterial> material);

    // The unit that took the entry: the first of the group's units that accepts it, else a new one
    // (a unique unit for a shared mesh, else a combined unit with the stride's capacity, which then
    // doubles while below the maximum). std::bad_alloc from a unit that GL could not make.
    std::shared_ptr<GLRenderUnit> addEntry(const RenderOptions& options, std::uint64_t handle,
                                           const float* transformation, const std::shared_ptr<GLMesh>& mesh,
                                           const std::uint32_t* renderBits);
    // Drops the empty units (halving the capacity of an empty combined unit's stride, or forgetting
    // the stride at or below the minimum); true when no unit is left.
    bool removeEmptyUnits(const RenderOptions& options);
    // The material's uniforms and, in mode 2, its textures, to the current program.
    void applyMaterial(const FrameState& frame) const;
    // The opacity map's slot and the opacity uniforms only.
    void applyOpacity(const FrameState& frame) const;

    const RenderMaterial& material() const { return *mMaterial; }
    const std::vector<std::shared_ptr<GLRenderUnit>>& units() const { return mUnits; }
    const std::map<std::uint64_t, std::uint64_t>& capacities() const { return mCapacities; }

private:
    void applySlot(const ShaderLocsShadedMinimal& locs, std::size_t slot) const;
    void applyOpacityUniforms(const ShaderLocsShadedMinimal& locs) const;

    std::unique_ptr<RenderMaterial> mMaterial;
    std::vector<std::shared_ptr<GLRenderUnit>> mUnits;
    std::map<std::uint64_t, std::uint64_t> mCapacities;
};

// The order of materials: textures slot by slot (none before one, different GL names by their
// keys), then the 19 float values (a NaN before any number, two NaNs equal), then opacityMode and
// isPBR.
bool materialLess(const RenderMaterial& a, const RenderMaterial& b);

class RenderUnitList {
public:
    RenderUnitList() = default;
    RenderUnitList(const RenderUnitList&) = delete;
    RenderUnitList& operator=(const RenderUnitList&) = delete;
    ~RenderUnitList();

    // The group of an equal material (the new one is dropped), or a new group for it.
    MaterialGroup* getMaterialGroup(std::unique_ptr<RenderMaterial> material);
    // Destroys that very group when it is in the list; false otherwise.
    bool removeMaterialGroup(MaterialGroup* group);
    // In material order.
    const std::vector<MaterialGroup*>& groups() const;

    void renderShaded(FrameState& frame) const;
    void renderLines(FrameState& frame, const float* lineColour) const;
    void renderOpacityMasked(FrameState& frame) const;
    void renderFlatLines(FrameState& frame) const;
    void renderFlat(FrameState& frame) const;

private:
    struct Less {
        using is_transparent = void;
        bool operator()(const MaterialGroup* a, const MaterialGroup* b) const {
            return materialLess(a->material(), b->material());
        }
        bool operator()(const MaterialGroup* a, const RenderMaterial* b) const {
            return materialLess(a->material(), *b);
        }
        bool operator()(const RenderMaterial* a, const MaterialGroup* b) const {
            return materialLess(*a, b->material());
        }
    };
    std::set<MaterialGroup*, Less> mGroups;
    mutable std::vector<MaterialGroup*> mOrdered;
};

// The lists of a renderer, by what they hold.
enum UnitListIndex : std::size_t {
    OPAQUE_LIST = 0,
    TRANSPARENT_LIST = 1,
    SCOPE_LIST = 2,
    PIVOT_LIST = 3,
    ORIGIN_LIST = 4,
    TRIM_PLANE_LIST = 5,
    TRIM_PLANE_BORDER_LIST = 6,
    HIGHLIGHT_BORDER_LIST = 7,
    SPECIAL_ALPHA_LIST = 8,
    UNIT_LIST_COUNT = 9,
};

// The list of an entry: by its material's exact name for the decorations and the special-alpha
// models, else transparent when its opacity is below 0.99999999 or it has an opacity map in blend
// mode, else opaque.
std::size_t unitListFor(std::wstring_view materialName, const RenderMaterial& material);

struct RenderUnitLists {
    RenderUnitLists() = default;
    RenderUnitLists(const RenderUnitLists&) = delete;
    RenderUnitLists& operator=(const RenderUnitLists&) = delete;
    // List 8 down to list 0.
    ~RenderUnitLists();

    // Lists 0, 1, 2, 3, 5, 6, 4, 7 (never 8): the GL names of every group's textures, and the
    // buffer names of every unit.
    void getTextureNames(std::vector<std::int32_t>& names) const;
    void getBufferNames(std::vector<std::int32_t>& names) const;

    std::array<std::unique_ptr<RenderUnitList>, UNIT_LIST_COUNT> lists = [] {
        std::array<std::unique_ptr<RenderUnitList>, UNIT_LIST_COUNT> made;
        for (auto& l : made)
            l = std::make_unique<RenderUnitList>();
        return made;
    }();
    float specialAlpha = 0.5f;
};

} // namespace renderer
