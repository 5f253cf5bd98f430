/*
 * Turns a scene material into a kit material: colours, shine and opacity first, then one layer for
 * each valid texture unless texture coordinates are switched off. Texture names come from a cache
 * in the encoder state, so a texture used by several materials is resolved, and if need be
 * written, once. With logging on, the material's name has to be pushed before its textures are
 * recorded, because the statistics lists are sized by the number of names.
 */
#include "VOBSceneWriter.h"

#include "common/MaterialTextureHelpers.h"

#include "gnrx/Texture.h"
#include "gnrx/URI.h"

#include <array>
#include <cstddef>
#include <new>
#include <string>
#include <vector>

namespace {

constexpr std::int32_t TEXCOORDS_NONE = 0;
// The kit's layer type of each texture channel, in walk order: bump, diffuse, normal, opacity,
// specular, emissive, occlusion, roughness, metallic.
constexpr std::array<std::int32_t, common::TEXTURE_CHANNEL_COUNT> LAYER_TYPES = {
    VXP_LAYER_BUMP,    VXP_LAYER_COLOR,   VXP_LAYER_GENERIC, VXP_LAYER_ALPHA,  VXP_LAYER_GENERIC,
    VXP_LAYER_GENERIC, VXP_LAYER_GENERIC, VXP_LAYER_GENERIC, VXP_LAYER_GENERIC};
// The float 1e-6 widened: a specular component at least this large gives full strength.
constexpr double SPECULAR_THRESHOLD = static_cast<double>(1e-6f);
constexpr float FULL_STRENGTH = 100.0f;

// A colour with fewer than three components is legal here: the missing ones read as 0.
inline float component(const std::vector<double>& colour, std::size_t i) {
    return i < colour.size() ? static_cast<float>(colour[i]) : 0.0f;
}

// The name under which layers refer to the texture, found (and the texture written) once per run.
const std::wstring& textureName(gnr::Callbacks* callbacks, VOBEncoderState& state,
                                const std::shared_ptr<gnrx::Texture>& texture) {
    const auto found = state.textureFileNames.find(texture);
    if (found != state.textureFileNames.end())
        return found->second;
    const gnrx::URIPtr uri = texture->getURI();
    std::wstring name;
    // Without collecting, a texture that lies in a file is referred to by its own path and nothing
    // is written; a texture without a file path goes through writeTexture even then.
    if (!state.collectTextures && uri && uri->isFilePath())
        name = uri->getPath();
    else
        name = common::writeTexture(texture, asSimpleOutputCallbacks(callbacks), state.namePreparator,
                                    state.textureNamespace, state.baseName, state.skipExistingFiles, 0);
    // The result refers to the string held in the map, not to a copy.
    return state.textureFileNames.emplace(texture, std::move(name)).first->second;
}

// The texture's source file name for the statistics, in the current material's column of list c.
void recordTexture(VOBEncoderState& state, std::size_t c, const std::shared_ptr<gnrx::Texture>& texture) {
    if (state.materialTextureNames.size() < c + 1)
        state.materialTextureNames.resize(c + 1);
    std::vector<std::wstring>& list = state.materialTextureNames[c];
    // Growing to the number of materials makes the last entry the current material's and leaves
    // empty names for earlier ones without a texture in this column. If the third material is the
    // first with two textures, list 1 grows to three entries, of which two stay empty.
    if (list.size() < state.materialNames.size())
        list.resize(state.materialNames.size());
    const gnrx::URIPtr uri = texture->getURI();
    if (!list.empty())
        list.back() = uri ? uri->getBaseName() + uri->getExtension() : std::wstring();
}

} // namespace

VXPMaterialHandle convertVOBMaterial(gnr::Callbacks* callbacks, VOBEncoderState& state,
                                     const std::shared_ptr<gnrx::Material>& material) {
    const gnrx::Material& m = *material;
    VXPMaterialHandle handle = VXPMaterialCreateUTF16(m.name().c_str());
    if (handle == nullptr)
        throw std::bad_alloc();
    const std::vector<double>& diffuse = m.diffuseColor();
    const std::vector<double>& specular = m.specularColor();
    VXPMaterialSetDiffuse(handle, component(diffuse, 0), component(diffuse, 1), component(diffuse, 2));
    VXPMaterialSetSpecular(handle, component(specular, 0), component(specular, 1), component(specular, 2));
    VXPMaterialSetSpecularShine(handle, static_cast<float>(m.shininess()));
    bool shiny = false;
    // One component is enough: specular (0, 0, 0.2) gives strength 100, while pure black gives 0
    // whatever the shininess.
    for (const double s : specular)
        shiny = shiny || s >= SPECULAR_THRESHOLD;
    VXPMaterialSetSpecularStrength(handle, shiny ? FULL_STRENGTH : 0.0f);
    VXPMaterialSetOpacity(handle, static_cast<float>(m.opacity()));
    VXPMaterialSetIOR(handle, 1.0f);
    // This stands before the early return so that a material without layers has its entry too; the
    // mesh statistics look names up by material number.
    if (state.writeLog)
        state.materialNames.push_back(m.name());
    if (state.textureCoordinates == TEXCOORDS_NONE)
        return handle;

    // Counts the valid textures over all channels, not the channels: a material with only a
    // diffuse and an opacity texture fills columns 0 and 1.
    std::size_t c = 0;
    for (int channel = 0; channel < common::TEXTURE_CHANNEL_COUNT; ++channel) {
        const auto& textures = common::getChannelTextures(m, channel);
        for (std::size_t p = 0; p < textures.size(); ++p) {
            const std::shared_ptr<gnrx::Texture>& texture = textures[p];
            // A skipped texture does not advance c, but p still moves on, so the transforms below
            // are read at the texture's own place in its channel.
            if (!texture || !texture->isValid())
                continue;
            const std::wstring& name = textureName(callbacks, state, texture);
            if (state.writeLog)
                recordTexture(state, c, texture);
            ++c;
            VXPMaterialLayerHandle layer =
                VXPMaterialLayerCreateUTF16(LAYER_TYPES[static_cast<std::size_t>(channel)], name.c_str(), 1.0f);
            if (layer == nullptr)
                throw std::bad_alloc();
            const auto ch = static_cast<unsigned>(channel);
            const auto at = static_cast<unsigned>(p);
            VXPMaterialLayerSetUOffset(layer, static_cast<float>(common::getTextureTrafoTu(material, ch, at)));
            VXPMaterialLayerSetVOffset(layer, static_cast<float>(common::getTextureTrafoTv(material, ch, at)));
            VXPMaterialLayerSetUTiling(layer, static_cast<float>(common::getTextureTrafoSu(material, ch, at)));
            VXPMaterialLayerSetVTiling(layer, static_cast<float>(common::getTextureTrafoSv(material, ch, at)));
            VXPMaterialAddMaterialLayer(handle, layer);
        }
    }
    return handle;
}
