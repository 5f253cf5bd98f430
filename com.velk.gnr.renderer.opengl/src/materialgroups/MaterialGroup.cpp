/*
 * Collects mesh entries into render units per distinct material and draws them list by list.
 * unitListFor gives the index of a list, getMaterialGroup finds or makes the group in it, and the
 * group's addEntry places the mesh in a unit. The render methods walk groups(), send the material
 * state that their pass needs and then call the group's units. A list owns its groups through raw
 * pointers, so a group that removeEmptyUnits reports as empty stays until removeMaterialGroup or
 * the list's destructor deletes it.
 */
#include "materialgroups/MaterialGroup.h"

#include "gl/GLCalls.h"
#include "glstate/FrameState.h"
#include "renderer/Renderer.h"

#include <cmath>

namespace renderer {

namespace {

constexpr std::array<std::size_t, 8> REPORTED_LISTS = {0, 1, 2, 3, 5, 6, 4, 7};

// -1, 0 or 1; a NaN before any number, two NaNs equal.
int compareFloat(float a, float b) {
    const bool nanA = std::isnan(a), nanB = std::isnan(b);
    if (nanA || nanB)
        return nanA == nanB ? 0 : (nanA ? -1 : 1);
    return a < b ? -1 : (b < a ? 1 : 0);
}

// The array order is the sort order used by materialLess. A float of the material that is left out
// here does not separate materials, so two that differ only in it would share a group and be drawn
// with the first one's value.
std::array<float, 19> floatsOf(const RenderMaterial& m) {
    return {m.ambient[0],  m.ambient[1],   m.ambient[2],    m.diffuse[0],  m.diffuse[1],  m.diffuse[2], m.specular[0],
            m.specular[1], m.specular[2],  m.emissive[0],   m.emissive[1], m.emissive[2], m.bumpValue,  m.opacity,
            m.shininess,   m.reflectivity, m.opacityCutoff, m.metallic,    m.roughness};
}

// GL silently ignores uniform calls at location -1, which lets applyMaterial send the full
// program's uniforms without a branch for the minimal one.
GLint location(const ShaderLocsShadedFull* full, GLint ShaderLocsShadedFull::*member) {
    return full ? full->*member : -1;
}

} // namespace

std::uint64_t minimumVertexCapacity(const RenderOptions& options) {
    return options.minVboSize < 1 ? 128u : static_cast<std::uint64_t>(options.minVboSize);
}

std::uint64_t maximumVertexCapacity(const RenderOptions& options) {
    return options.maxVboSize < 1 ? 32768u : static_cast<std::uint64_t>(options.maxVboSize);
}

// Takes ownership of the material, which must not be null: material() and the apply methods
// dereference it unchecked.
MaterialGroup::MaterialGroup(std::unique_ptr<RenderMaterial> material) : mMaterial(std::move(material)) {}

std::shared_ptr<GLRenderUnit> MaterialGroup::addEntry(const RenderOptions& options, std::uint64_t handle,
                                                      const float* transformation, const std::shared_ptr<GLMesh>& mesh,
                                                      const std::uint32_t* renderBits) {
    for (const std::shared_ptr<GLRenderUnit>& unit : mUnits) {
        if (unit->addEntry(handle, transformation, mesh, renderBits))
            return unit;
    }
    if (mesh->shared) {
        auto unit = std::make_shared<GLUniqueVBORenderUnit>(mesh);
        unit->addEntry(handle, transformation, mesh, renderBits);
        mUnits.push_back(unit);
        return unit;
    }
    // Capacities are kept per vertex stride; a mesh without data counts as stride 6.
    const std::uint64_t stride = mesh->data ? vertexLayoutOf(*mesh->data).stride : 6;
    // A reference into the map, so the doubling below changes the stored value for the next unit.
    // With the defaults, successive units get 128, 256, 512 and so on up to 32768. The test comes
    // before the doubling, so limits of 100 and 300 give 100, 200 and then 400.
    std::uint64_t& capacity = mCapacities.try_emplace(stride, minimumVertexCapacity(options)).first->second;
    auto unit = std::make_shared<GLCombinedVBORenderUnit>(handle, transformation, mesh, renderBits, capacity);
    mUnits.push_back(unit);
    // Done only after the unit exists, so a constructor that throws does not raise the capacity.
    if (capacity < maximumVertexCapacity(options))
        capacity *= 2;
    return unit;
}

bool MaterialGroup::removeEmptyUnits(const RenderOptions& options) {
    std::vector<std::shared_ptr<GLRenderUnit>> kept;
    kept.reserve(mUnits.size());
    for (std::shared_ptr<GLRenderUnit>& unit : mUnits) {
        if (!unit->isEmpty()) {
            kept.push_back(std::move(unit));
            continue;
        }
        // Only combined units took a capacity from the map, so dropping a unique unit must leave
        // it alone.
        if (const auto* combined = dynamic_cast<const GLCombinedVBORenderUnit*>(unit.get())) {
            const auto found = mCapacities.find(combined->vertices().layout.stride);
            if (found != mCapacities.end()) {
                // Undoes one doubling per dropped unit. Four units made at 128, 256, 512 and 1024
                // leave 2048 stored, and dropping all four brings it back to 128, whichever goes
                // first.
                if (found->second > minimumVertexCapacity(options))
                    found->second /= 2;
                else
                    mCapacities.erase(found);
            }
        }
    }
    // The empty units are still in the old vector up to here; this assignment releases the group's
    // references to them.
    mUnits = std::move(kept);
    return mUnits.empty();
}

void MaterialGroup::applySlot(const ShaderLocsShadedMinimal& locs, std::size_t slot) const {
    if (const std::shared_ptr<GLTexture>& texture = mMaterial->textures[slot]) {
        texture->bind(locs, slot, texture->key.transform);
        return;
    }
    // The check is needed because the attribute index is unsigned: -1 would turn into a huge index
    // and raise a GL error, whereas the uniform calls below accept -1.
    if (locs.texcoord[slot] >= 0)
        gl().DisableVertexAttribArray(static_cast<GLuint>(locs.texcoord[slot]));
    // A map index of -1 marks the slot as unused, where bind would set the slot number. Without it
    // the slot would keep the value left by the previously drawn material.
    gl().Uniform1i(locs.mapUV[slot], -1);
    gl().Uniform1i(locs.sampler[slot], static_cast<GLint>(slot));
}

// Sends the same four uniforms with the same values as applyMaterial does in mode 2, so a change
// to one has to be made in the other too.
void MaterialGroup::applyOpacityUniforms(const ShaderLocsShadedMinimal& locs) const {
    const RenderMaterial& m = *mMaterial;
    const std::shared_ptr<GLTexture>& opacityMap = m.textures[OPACITY_SLOT];
    gl().Uniform1i(locs.opacitySource, opacityMap && opacityMap->key.bytesPerPixel == 4 ? 1 : 0);
    gl().Uniform1i(locs.opacityMapMode, m.opacityMode);
    gl().Uniform1f(locs.opacityMapCutoff, m.opacityCutoff);
    gl().Uniform4f(locs.diffuseMat, m.diffuse[0], m.diffuse[1], m.diffuse[2], m.opacity);
}

void MaterialGroup::applyMaterial(const FrameState& frame) const {
    const ShaderLocsShadedMinimal* locs = frame.shadedLocs();
    if (!locs)
        return;
    const ShaderLocsShadedFull* full = frame.fullLocs();
    const RenderMaterial& m = *mMaterial;
    const float* background = frame.context.backgroundColor;
    gl().Uniform3f(location(full, &ShaderLocsShadedFull::ambientMat), m.ambient[0], m.ambient[1], m.ambient[2]);
    gl().Uniform4f(locs->diffuseMat, m.diffuse[0], m.diffuse[1], m.diffuse[2], m.opacity);
    gl().Uniform4f(location(full, &ShaderLocsShadedFull::specularMat), m.specular[0], m.specular[1], m.specular[2],
                   m.shininess);
    gl().Uniform1f(location(full, &ShaderLocsShadedFull::reflectivity), m.reflectivity);
    gl().Uniform3f(location(full, &ShaderLocsShadedFull::backgroundColor), background[0], background[1], background[2]);
    gl().Uniform1i(location(full, &ShaderLocsShadedFull::shader), m.isPBR);
    gl().Uniform3f(location(full, &ShaderLocsShadedFull::emissiveMat), m.emissive[0], m.emissive[1], m.emissive[2]);
    gl().Uniform1f(location(full, &ShaderLocsShadedFull::metallic), m.metallic);
    gl().Uniform1f(location(full, &ShaderLocsShadedFull::roughness), m.roughness);
    // In other modes the texture slots and map uniforms stay as they were; renderShaded passes its
    // units an empty mask to match.
    if (frame.context.mode != 2)
        return;
    // The test reads the slot before decrementing it, so the body runs from the last slot down to
    // 0 and the unsigned counter never wraps inside it.
    for (std::size_t slot = TEXTURE_SLOT_COUNT; slot-- > 0;)
        applySlot(*locs, slot);
    const std::shared_ptr<GLTexture>& opacityMap = m.textures[OPACITY_SLOT];
    gl().Uniform1i(locs->opacitySource, opacityMap && opacityMap->key.bytesPerPixel == 4 ? 1 : 0);
    gl().Uniform1i(locs->opacityMapMode, m.opacityMode);
    gl().Uniform1f(locs->opacityMapCutoff, m.opacityCutoff);
    gl().Uniform1f(location(full, &ShaderLocsShadedFull::bumpValue), m.bumpValue);
    const std::shared_ptr<GLTexture>& bump = m.textures[1];
    // The key's size is that of the source image before any scaling, so it can differ from the
    // size of the uploaded texture; without a bump map 1 x 1 is sent.
    gl().Uniform2i(location(full, &ShaderLocsShadedFull::bumpRes), bump ? static_cast<GLint>(bump->key.width) : 1,
                   bump ? static_cast<GLint>(bump->key.height) : 1);
}

void MaterialGroup::applyOpacity(const FrameState& frame) const {
    const ShaderLocsShadedMinimal* locs = frame.shadedLocs();
    if (!locs)
        return;
    applySlot(*locs, OPACITY_SLOT);
    applyOpacityUniforms(*locs);
}

bool materialLess(const RenderMaterial& a, const RenderMaterial& b) {
    for (std::size_t slot = 0; slot < TEXTURE_SLOT_COUNT; ++slot) {
        const std::shared_ptr<GLTexture>& ta = a.textures[slot];
        const std::shared_ptr<GLTexture>& tb = b.textures[slot];
        if (!ta && tb)
            return true;
        if (ta && !tb)
            return false;
        // Equal names settle the slot without comparing keys. Different names with equal keys fall
        // through both tests and count as equal, so the order depends on the texture's content and
        // not on GL's numbering.
        if (ta && tb && ta->name != tb->name) {
            if (ta->key < tb->key)
                return true;
            if (tb->key < ta->key)
                return false;
        }
    }
    const std::array<float, 19> fa = floatsOf(a), fb = floatsOf(b);
    for (std::size_t i = 0; i < fa.size(); ++i) {
        if (const int c = compareFloat(fa[i], fb[i]); c != 0)
            return c < 0;
    }
    if (a.opacityMode != b.opacityMode)
        return a.opacityMode < b.opacityMode;
    return a.isPBR < b.isPBR;
}

// The set still holds the deleted pointers when it is destroyed afterwards, which is harmless
// because its destruction never calls the comparator.
RenderUnitList::~RenderUnitList() {
    for (MaterialGroup* group : mGroups)
        delete group;
}

MaterialGroup* RenderUnitList::getMaterialGroup(std::unique_ptr<RenderMaterial> material) {
    // The transparent comparator allows a search by bare material, so no group has to be built for
    // the lookup. On a hit the passed material is destroyed on return.
    if (const auto found = mGroups.find(material.get()); found != mGroups.end())
        return *found;
    auto group = std::make_unique<MaterialGroup>(std::move(material));
    mGroups.insert(group.get());
    mOrdered.clear();
    // Ownership passes to the list only here, after the insertion, so an insert that throws still
    // frees the group.
    return group.release();
}

bool RenderUnitList::removeMaterialGroup(MaterialGroup* group) {
    const auto found = mGroups.find(group);
    // The search goes by material, so it may find another group with an equal one; the pointer
    // comparison makes sure only the given group is deleted. The group must still be alive, since
    // the search reads its material.
    if (found == mGroups.end() || *found != group)
        return false;
    mGroups.erase(found);
    mOrdered.clear();
    delete group;
    return true;
}

// Rebuilds the flat copy when it is empty, which is how getMaterialGroup and removeMaterialGroup
// mark it stale. Both change the returned vector, so neither may be called while walking it.
const std::vector<MaterialGroup*>& RenderUnitList::groups() const {
    if (mOrdered.empty() && !mGroups.empty())
        mOrdered.assign(mGroups.begin(), mGroups.end());
    return mOrdered;
}

void RenderUnitList::renderShaded(FrameState& frame) const {
    // One bit per texture slot, as renderOpacityMasked uses it: all slots in mode 2, the mode in
    // which applyMaterial sets them up, and none otherwise.
    const std::uint32_t mask = frame.context.mode == 2 ? 0xFFFFFFFFu : 0u;
    for (const MaterialGroup* group : groups()) {
        group->applyMaterial(frame);
        for (const auto& unit : group->units())
            unit->renderTriangles(frame, mask);
    }
}

void RenderUnitList::renderLines(FrameState& frame, const float* lineColour) const {
    for (const MaterialGroup* group : groups()) {
        for (const auto& unit : group->units())
            unit->renderLines(frame, lineColour);
    }
}

void RenderUnitList::renderOpacityMasked(FrameState& frame) const {
    for (const MaterialGroup* group : groups()) {
        group->applyOpacity(frame);
        for (const auto& unit : group->units())
            unit->renderTriangles(frame, 1u << OPACITY_SLOT);
    }
}

void RenderUnitList::renderFlatLines(FrameState& frame) const {
    for (const MaterialGroup* group : groups()) {
        const RenderMaterial& m = group->material();
        // The colour goes to the program once per group, and the units are then given a null line
        // colour. Without a program the uniform is skipped but the units are still called.
        if (const ShaderLocs* locs = frame.locs())
            gl().Uniform4f(locs->colorOverride, m.diffuse[0], m.diffuse[1], m.diffuse[2], m.opacity);
        for (const auto& unit : group->units())
            unit->renderLines(frame, nullptr);
    }
}

void RenderUnitList::renderFlat(FrameState& frame) const {
    for (const MaterialGroup* group : groups()) {
        const RenderMaterial& m = group->material();
        // Only diffuse colour and opacity are sent; the remaining material uniforms keep their
        // earlier values, and mask 0 selects no texture slot.
        if (const ShaderLocsShadedMinimal* locs = frame.shadedLocs())
            gl().Uniform4f(locs->diffuseMat, m.diffuse[0], m.diffuse[1], m.diffuse[2], m.opacity);
        for (const auto& unit : group->units())
            unit->renderTriangles(frame, 0);
    }
}

std::size_t unitListFor(std::wstring_view name, const RenderMaterial& material) {
    struct Route {
        std::wstring_view name;
        std::size_t list;
    };
    static constexpr Route ROUTES[] = {
        {L"/qn/decoration/scope", SCOPE_LIST},
        {L"/qn/decoration/pivot", PIVOT_LIST},
        {L"/qn/decoration/origin", ORIGIN_LIST},
        {L"/qn/decoration/trimPlane", TRIM_PLANE_LIST},
        {L"/qn/decoration/trimPlaneBorder", TRIM_PLANE_BORDER_LIST},
        {L"/qn/decoration/localEditsHighlightBorder", HIGHLIGHT_BORDER_LIST},
        {L"/qn/specialAlpha", SPECIAL_ALPHA_LIST},
    };
    // Names are tried before opacity, so a decoration goes to its own list even when it is
    // translucent.
    for (const Route& r : ROUTES) {
        if (name == r.name)
            return r.list;
    }
    const bool blendedOpacityMap =
        material.opacityMode == static_cast<std::int32_t>(OpacityMode::Blend) && material.textures[OPACITY_SLOT];
    // The opacity is a float, and the largest float below 1 is about 0.99999994, so every value
    // under 1 counts as transparent. A NaN fails the comparison and leaves the decision to the
    // opacity map.
    return material.opacity < 0.99999999 || blendedOpacityMap ? TRANSPARENT_LIST : OPAQUE_LIST;
}

RenderUnitLists::~RenderUnitLists() {
    for (std::size_t i = UNIT_LIST_COUNT; i-- > 0;)
        lists[i].reset();
}

// Appends without clearing the vector or removing duplicates: a texture shared by two materials,
// or used in two slots, is reported twice.
void RenderUnitLists::getTextureNames(std::vector<std::int32_t>& names) const {
    for (std::size_t list : REPORTED_LISTS) {
        for (const MaterialGroup* group : lists[list]->groups()) {
            for (const auto& texture : group->material().textures) {
                if (texture)
                    names.push_back(static_cast<std::int32_t>(texture->name));
            }
        }
    }
}

void RenderUnitLists::getBufferNames(std::vector<std::int32_t>& names) const {
    for (std::size_t list : REPORTED_LISTS) {
        for (const MaterialGroup* group : lists[list]->groups()) {
            for (const auto& unit : group->units())
                unit->getBufferNames(names);
        }
    }
}

} // namespace renderer
