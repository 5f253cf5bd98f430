#include "unreal/UnrealConstants.h"

#include "unreal/UnrealTextures.h"

namespace unreal {

namespace {

const std::unordered_map<std::int32_t, std::wstring> SUFFIXES{
    {0, L"SU"}, {1, L"SV"}, {2, L"TU"}, {3, L"TV"}, {4, L"RW"}};

DefaultTextures makeDefaults() {
    DefaultTextures d;
    d.whiteEmissive = createSolidTexture(L"defaultEmissiveTex", 255, 255, 255);
    d.diffuse = createSolidTextureWithAlpha(L"defaultDiffuseTex", 255, 255, 255, 255);
    d.normal = createSolidTexture(L"defaultNormalTex", 128, 128, 255);
    d.metallicRoughness = createSolidTexture(L"defaultMetallicRoughnessTex", 0, 255, 255);
    d.blackEmissive = createSolidTexture(L"defaultEmissiveTex", 0, 0, 0);
    return d;
}

// Built at load; the runtime library, which the textures need, is loaded and set up before.
const DefaultTextures DEFAULTS = makeDefaults();

} // namespace

const std::unordered_map<std::int32_t, std::wstring>& textureTransformSuffixes() {
    return SUFFIXES;
}

const DefaultTextures& defaultTextures() {
    return DEFAULTS;
}

} // namespace unreal
