/*
 * Moves the textures of a batch of meshes and materials into shared atlas textures and rewrites UV
 * coordinates and materials to match. The entry point gathers eligible pairs of instance and layer
 * per texture, serves them first from placements the builder already holds, requests atlases for
 * the textures left over and then remaps those. The batch itself stays unmodified, as changes go
 * to copies in the outputs. Eligibility, requested ranges and remapping all rest on the same unit
 * shift, so a change to it affects all three.
 */
#include "encodeprep/atlas/TextureAtlasBuilder.h"

#include "encodeprep/atlas/TextureAtlasSupport.h"

#include "gnr/AttributeMapBuilder.h"
#include "gnr/SimpleOutputCallbacks.h"
#include "gnrx/GNRUtils.h"
#include "gnrx/StatusException.h"

#include "util/BuiltinMaterialKeys.h"
#include "util/MaterialRegistry.h"
#include "util/mesh/UVSets.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

namespace core {

namespace {

// These are bit flags, because one texture can be refused for several reasons. Bit b has to match
// entry b of REASON_TEXTS.
constexpr std::uint32_t REASON_UV_RANGE = 1;
constexpr std::uint32_t REASON_LAYER_TRAFO = 2;
constexpr std::uint32_t REASON_TEXTURE_FORMAT = 4;

constexpr std::int32_t FORMAT_GREY8 = 1;
constexpr std::int32_t FORMAT_RGB8 = 3;
constexpr std::int32_t FORMAT_RGBA8 = 4;

std::uint64_t builtinKey(util::BuiltinMaterialKeys::Slot slot) {
    return util::detail::builtinShaderKeyIndex()[util::BuiltinMaterialKeys::rowOf(slot)];
}

TexturePtr layerTexture(const util::Material& material, std::uint32_t layer) {
    const auto& use = util::BuiltinMaterialKeys::UV_SET_TEXTURES[layer];
    return material.getTexture(builtinKey(use.slot), use.element);
}

// The layer's transformation exists and is exactly su = sv = 1, tu = tv = rw = 0.
bool hasIdentityTrafo(const util::Material& material, std::uint32_t layer) {
    std::size_t count = 0;
    const double* trafo = material.getFloats(builtinKey(util::BuiltinMaterialKeys::UV_SET_TRAFOS[layer]), &count);
    return trafo != nullptr && count >= 5 && trafo[0] == 1.0 && trafo[1] == 1.0 && trafo[2] == 0.0 && trafo[3] == 0.0 &&
           trafo[4] == 0.0;
}

// Face-referenced bounds of a set; false when no face references a coordinate.
bool referencedBounds(const util::Mesh& mesh, std::size_t uvSet, float& uMin, float& uMax, float& vMin, float& vMax) {
    if (mesh.uvSets.at(uvSet).empty())
        return false;
    mesh.getUVBounds(uvSet, 0, uMin, uMax);
    mesh.getUVBounds(uvSet, 1, vMin, vMax);
    return uMin <= uMax && vMin <= vMax;
}

// The used range of one axis inside [0, 1].
std::pair<float, float> normalizedAxis(float min, float max) {
    const float f = std::floor(min);
    if (max - f > 1.0f)
        return {0.0f, 1.0f};
    // As [min - f, max - f] except where min - f rounds up to 1: the unit shift then moves the
    // range the other way, and the range must follow the coordinates.
    const float s = TextureAtlasBuilder::getUnitShift(min, max);
    return {std::clamp(min + s, 0.0f, 1.0f), std::clamp(max + s, 0.0f, 1.0f)};
}

const wchar_t* const REASON_TEXTS[] = {L"uv range", L"layer trafo", L"texture format"};

// Lists each refused texture once with all its reasons joined: bits 5 give "uv range; texture
// format". Names and reasons are parallel lists, so both must grow in the same loop pass.
void reportRefusals(gnr::SimpleOutputCallbacks& callbacks, const std::map<TexturePtr, std::uint32_t>& refusals) {
    std::vector<std::wstring> names;
    std::vector<std::wstring> reasons;
    for (const auto& [texture, bits] : refusals) {
        names.push_back(texture->getName());
        std::wstring text;
        for (std::uint32_t b = 0; b < 3; ++b) {
            if ((bits & (1u << b)) == 0)
                continue;
            if (!text.empty())
                text += L"; ";
            text += REASON_TEXTS[b];
        }
        reasons.push_back(std::move(text));
    }
    StatsMap stats;
    stats.setInt(L"Textures not added to atlas: ", static_cast<std::int32_t>(refusals.size()));
    stats.setStrings(L"Name", names);
    stats.setStrings(L"Reason", reasons);
    stats.send(callbacks);
}

} // namespace

// Orders by content first and by size next, which keeps the order independent of memory addresses
// as long as textures differ in these. The pointer comparison at the end keeps distinct objects
// with equal facts apart as separate keys. Both pointers are dereferenced, so neither may be null.
bool TextureOrder::operator()(const TexturePtr& a, const TexturePtr& b) const {
    const TextureFacts fa = TextureFacts::of(*a);
    const TextureFacts fb = TextureFacts::of(*b);
    if (const int c = std::memcmp(fa.leadingBytes.data(), fb.leadingBytes.data(), fa.leadingBytes.size()); c != 0)
        return c < 0;
    if (fa.height != fb.height)
        return fa.height < fb.height;
    if (fa.width != fb.width)
        return fa.width < fb.width;
    return std::less<const util::Texture*>()(a.get(), b.get());
}

TextureAtlasBuilder::TextureAtlasBuilder(std::int32_t maxAtlasDim, bool wrapBorder, bool repeating)
    : mWrapBorder(wrapBorder), mRepeating(repeating) {
    // The argument is an exponent: 10 gives an atlas of 1024 by 1024. The check has to precede the
    // shift below, which is undefined for negative or too large counts.
    if (maxAtlasDim < 0 || maxAtlasDim > 30) {
        throw gnrx::StatusException(gnr::STATUS_ILLEGAL_VALUE,
                                    "maxAtlasDim " + std::to_string(maxAtlasDim) + " is outside 0 to 30");
    }
    mWidth = mHeight = 1u << maxAtlasDim;
}

// The border grows with the logarithm of the side: 256 gives 8 + 1 = 9, and 300 gives about 9.23,
// rounded to 9.
std::uint32_t TextureAtlasBuilder::borderWidth(std::uint32_t side) {
    return static_cast<std::uint32_t>(std::rint(std::log2(static_cast<double>(side)) + 1.0));
}

float TextureAtlasBuilder::getUnitShift(float min, float max) {
    const float c = std::floor(min);
    const float a = min - c;
    const float e = max - c > 1.0f ? max - c - 1.0f : 0.0f;
    const float d = 1.0f - a;
    return e < d ? -c : -(c + 1.0f);
}

bool TextureAtlasBuilder::isUVSetEmpty(const util::Mesh& mesh, std::size_t uvSet) {
    float uMin = 0, uMax = 0, vMin = 0, vMax = 0;
    return !referencedBounds(mesh, uvSet, uMin, uMax, vMin, vMax);
}

bool TextureAtlasBuilder::isUVSetAtlasable(const util::Mesh& mesh, std::size_t uvSet, bool repeating) {
    float uMin = 0, uMax = 0, vMin = 0, vMax = 0;
    if (!referencedBounds(mesh, uvSet, uMin, uMax, vMin, vMax))
        return false;
    // With repeating allowed, coordinates may span several units, so a referenced set qualifies
    // whatever its range.
    if (repeating)
        return true;
    const float sU = getUnitShift(uMin, uMax);
    const float sV = getUnitShift(vMin, vMax);
    // The tolerance accepts coordinates that miss the unit square by rounding only, such as a
    // minimum of -0.00005. A range of 0.9 to 1.2 is shifted to about -0.1 to 0.2 and fails.
    return uMin + sU > -0.0001f && uMax + sU < 1.0001f && vMin + sV > -0.0001f && vMax + sV < 1.0001f;
}

std::array<float, 4> TextureAtlasBuilder::getNormalizedUVRange(const util::Mesh& mesh, std::size_t uvSet) {
    float uMin = 0, uMax = 0, vMin = 0, vMax = 0;
    // A set without referenced coordinates falls back to set 0, matching the case in
    // collectCandidates where a layer reads the colour map's coordinates. If that is empty too,
    // the whole texture counts as used.
    if (!referencedBounds(mesh, uvSet, uMin, uMax, vMin, vMax) && !referencedBounds(mesh, 0, uMin, uMax, vMin, vMax))
        return {0.0f, 0.0f, 1.0f, 1.0f};
    const auto [ulo, uhi] = normalizedAxis(uMin, uMax);
    const auto [vlo, vhi] = normalizedAxis(vMin, vMax);
    return {ulo, vlo, uhi, vhi};
}

void TextureAtlasBuilder::collectCandidates(const AtlasBatch& batch, Groups& groups,
                                            std::map<TexturePtr, std::uint32_t>* refusals,
                                            std::uint32_t maxTexSize) const {
    const std::uint64_t bx = borderX();
    const std::uint64_t by = borderY();
    // Instances without both a mesh entry and a material entry are left out, so the index is valid
    // in both lists from here on.
    const std::size_t count = std::min(batch.meshes.size(), batch.materials.size());
    for (std::size_t i = 0; i < count; ++i) {
        if (!batch.meshes[i])
            continue;
        const util::Mesh& mesh = *batch.meshes[i];
        const util::Material& material = batch.materials[i];
        for (std::uint32_t k = 0; k < util::UV_SET_COUNT; ++k) {
            const TexturePtr texture = layerTexture(material, k);
            if (!texture || !texture->isValid())
                continue;
            // Reasons accumulate over all layers and instances. A texture can therefore be refused
            // for one use and still be a candidate through another.
            const auto refuse = [&](std::uint32_t reason) {
                if (refusals != nullptr)
                    (*refusals)[texture] |= reason;
            };
            const TextureFacts facts = TextureFacts::of(*texture);
            if (maxTexSize == 0) {
                // With no separate size limit, the whole texture plus a border on both sides must
                // fit the atlas. For a width of 1024 and a border of 11, 1002 texels still fit.
                // The 64-bit border keeps the sum from wrapping.
                if (facts.width + 2 * bx > mWidth || facts.height + 2 * by > mHeight) {
                    refuse(REASON_TEXTURE_FORMAT);
                    continue;
                }
            } else if (maxTexSize <= 2 * bx || maxTexSize <= 2 * by) {
                // The border alone fills the largest texture size: no room for any region.
                refuse(REASON_TEXTURE_FORMAT);
                continue;
            }
            if (facts.format != FORMAT_GREY8 && facts.format != FORMAT_RGB8 && facts.format != FORMAT_RGBA8) {
                refuse(REASON_TEXTURE_FORMAT);
                continue;
            }
            if (!hasIdentityTrafo(material, k)) {
                refuse(REASON_LAYER_TRAFO);
                continue;
            }
            if (isUVSetAtlasable(mesh, k, mRepeating)) {
                groups[texture].emplace_back(i, k);
            } else if (k != 0 && isUVSetEmpty(mesh, k) && isUVSetAtlasable(mesh, 0, mRepeating) &&
                       layerTexture(material, 0) == texture) {
                // The layer reads the colour map's coordinates.
                groups[texture].emplace_back(i, k);
            } else {
                refuse(REASON_UV_RANGE);
            }
        }
    }
}

// Called twice by process: first with a pending map that collects textures without a usable
// placement, then with null once atlases have been requested. In the second pass, a use that finds
// no placement keeps its original texture.
void TextureAtlasBuilder::remapGroups(const AtlasBatch& batch, const Groups& groups, AtlasOutputs& outputs,
                                      Groups* pending) const {
    for (const auto& [texture, pairs] : groups) {
        bool remapped = false;
        if (const auto it = mPlacements.find(texture); it != mPlacements.end()) {
            for (const auto& [instance, layer] : pairs) {
                // The range comes from the batch mesh and not from the output copy, whose set 0
                // may already have been moved by an earlier layer of the same instance.
                const std::array<float, 4> range = getNormalizedUVRange(*batch.meshes[instance], layer);
                for (const AtlasPlacement& place : it->second) {
                    // A placement may hold only part of its texture, so it is usable only if it
                    // contains the full range of this use. The first match ends the search, which
                    // keeps a set from being moved twice.
                    if (place.atlas && range[0] >= place.ulo && range[1] >= place.vlo && range[2] <= place.uhi &&
                        range[3] <= place.vhi) {
                        remapUVSet(batch, instance, layer, place, outputs);
                        remapped = true;
                        break;
                    }
                }
            }
        }
        if (!remapped && pending != nullptr) {
            auto& target = (*pending)[texture];
            target.insert(target.end(), pairs.begin(), pairs.end());
        }
    }
}

void TextureAtlasBuilder::remapUVSet(const AtlasBatch& batch, std::size_t instance, std::uint32_t layer,
                                     const AtlasPlacement& place, AtlasOutputs& outputs) const {
    // The mesh is copied at the first remapped layer, and later layers of the same instance add
    // their changes to that copy.
    std::shared_ptr<util::Mesh>& copy = outputs.meshes[instance];
    if (!copy)
        copy = std::make_shared<util::Mesh>(*batch.meshes[instance]);
    util::Mesh& mesh = *copy;

    float uMin = 0, uMax = 0, vMin = 0, vMax = 0;
    // If the layer's own set has no referenced coordinates, nothing is moved and only the texture
    // in the material is exchanged.
    if (referencedBounds(mesh, layer, uMin, uMax, vMin, vMax)) {
        const TextureFacts atlas = TextureFacts::of(*place.atlas);
        const float wa = static_cast<float>(atlas.width);
        const float ha = static_cast<float>(atlas.height);
        const float ws = static_cast<float>(place.sourceWidth);
        const float hs = static_cast<float>(place.sourceHeight);
        const float x = static_cast<float>(place.x);
        const float y = static_cast<float>(place.y);
        const float du = place.uhi - place.ulo;
        const float dv = place.vhi - place.vlo;
        // If the placement covers a full axis, the coordinates may repeat along it and cannot be
        // squeezed into the atlas. They stay in units of the region, and the region's bounds go
        // into a table per layer instead.
        if (mRepeating && (du == 1.0f || dv == 1.0f)) {
            // Bounds as fractions of the atlas in the order u low, v low, u high, v high. With x =
            // 10, a source width of 256, du = 1 and an atlas width of 1024, u runs from 10/1024 to
            // 266/1024.
            const std::array<double, 4> region = {x / wa, y / ha, (du * ws + x) / wa, (dv * hs + y) / ha};
            TextureRegionTable& table = outputs.regions[instance];
            if (table.size() <= layer)
                table.resize(layer + 1);
            AtlasRegions& entry = table[layer];
            const auto found = std::find(entry.regions.begin(), entry.regions.end(), region);
            const auto r = static_cast<std::uint32_t>(found - entry.regions.begin());
            if (found == entry.regions.end())
                entry.regions.push_back(region);
            // Newly added faces get the index r. Values already present are kept by resize.
            entry.faceRegions.resize(mesh.faces.size(), r);
            util::mesh::translateUVs(mesh, layer, -place.ulo, -place.vlo);
            // Dividing by the extent makes the placed part one unit wide. An extent of zero, as
            // when all coordinates coincide, is scaled by 1 to avoid a division by zero.
            util::mesh::scaleUVs(mesh, layer, du < 1e-25f ? 1.0f : 1.0f / du, dv < 1e-25f ? 1.0f : 1.0f / dv);
        } else {
            // Brings the coordinates into the unit square and makes them relative to the placed
            // part, whose lower corner sits at texel x, y. For u from 2.25 to 2.75 with ulo =
            // 0.25, this gives 0 to 0.5. With a source width of 256, an atlas width of 1024 and x
            // = 64, scaling by 0.25 and adding 0.0625 then yields 0.0625 to 0.1875.
            const float tu = getUnitShift(uMin, uMax) - place.ulo;
            const float tv = getUnitShift(vMin, vMax) - place.vlo;
            if (tu != 0.0f || tv != 0.0f)
                util::mesh::translateUVs(mesh, layer, tu, tv);
            util::mesh::scaleUVs(mesh, layer, ws / wa, hs / ha);
            util::mesh::translateUVs(mesh, layer, x / wa, y / ha);
        }
    }

    // try_emplace copies the batch material only for the first layer of an instance, so textures
    // set for earlier layers survive.
    const auto material = outputs.materials.try_emplace(instance, batch.materials[instance]).first;
    material->second.setLegacyTexture(static_cast<std::int32_t>(layer), place.atlas);
}

std::uint32_t TextureAtlasBuilder::process(const AtlasBatch& batch, AtlasOutputs& outputs,
                                           gnr::SimpleOutputCallbacks* callbacks, bool createTextureAtlases,
                                           bool forceAtlasing, std::uint32_t maxTexSize) {
    Groups candidates;
    std::map<TexturePtr, std::uint32_t> refusals;
    // Refusals are gathered only when there are callbacks to report them to.
    collectCandidates(batch, candidates, callbacks != nullptr ? &refusals : nullptr, maxTexSize);
    if (callbacks != nullptr && !refusals.empty())
        reportRefusals(*callbacks, refusals);

    Groups pending;
    remapGroups(batch, candidates, outputs, &pending);
    // Existing placements can serve the whole batch, and then no atlas is made and the result is
    // 0.
    if (pending.empty())
        return 0;

    std::vector<AtlasRequest> requests;
    requests.reserve(pending.size());
    for (const auto& [texture, pairs] : pending) {
        // The range starts inverted, with low bounds at 1 and high bounds at 0, so that the first
        // use replaces it. Uses of 0.25 to 0.5 and 0.4 to 0.75 combine to 0.25 to 0.75, enough for
        // one placement to serve both.
        AtlasRequest request{texture, 1.0f, 1.0f, 0.0f, 0.0f};
        for (const auto& [instance, layer] : pairs) {
            const std::array<float, 4> range = getNormalizedUVRange(*batch.meshes[instance], layer);
            request.ulo = std::min(request.ulo, range[0]);
            request.vlo = std::min(request.vlo, range[1]);
            request.uhi = std::max(request.uhi, range[2]);
            request.vhi = std::max(request.vhi, range[3]);
        }
        requests.push_back(request);
    }
    const std::int32_t made = buildAtlases(requests, callbacks, createTextureAtlases, forceAtlasing, maxTexSize);
    // Has to follow buildAtlases, since the lookup can succeed only for textures that have a
    // placement by now.
    remapGroups(batch, pending, outputs, nullptr);
    return static_cast<std::uint32_t>(made);
}

} // namespace core
