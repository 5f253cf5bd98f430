#pragma once

// Texture elements and their files, material parameters as key-value properties, single-channel
// roughness and metallic maps, solid textures, texture transforms, and the base material
// converter (the stock opaque and translucent master materials).

#include "unreal/UnrealMaterialExporter.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace unreal {

// One texture request, alive while it runs.
struct TextureRequest {
    AbstractUnrealMaterialConverter& converter;
    const std::wstring& parameterName;
    std::uint8_t textureMode; // 3 for "NormalMap", else 0
    std::uint8_t addressFlag;
};

// The material, or a copy whose diffuse (and opacity) map is one texture combining the first
// valid diffuse texture's colour with the first valid opacity texture's alpha.
MaterialPtr prepareDiffuseOpacity(const MaterialPtr& material);

// The element name of the texture for the parameter, from the cache keyed by texture mode and
// texture, else made (and cached unless bypassCache).
std::wstring getTextureElementName(AbstractUnrealMaterialConverter& converter, const TexturePtr& texture,
                                   const std::wstring& parameterName, bool bypassCache, std::uint8_t addressFlag);
// Writes the texture's file into the assets folder (a plain file URI is copied, anything else
// encoded), adds a "T_" texture element to the scene and returns its name.
std::wstring createTextureElement(const TextureRequest& request, const TexturePtr& texture);

// Nothing for an empty texture; else a texture property (type 4) naming its element.
void addTextureProperty(AbstractUnrealMaterialConverter& converter, IDatasmithMasterMaterialElement& element,
                        const std::wstring& parameterName, const TexturePtr& texture);
void addFirstTextureProperty(AbstractUnrealMaterialConverter& converter, IDatasmithMasterMaterialElement& element,
                             const std::wstring& parameterName, const std::vector<TexturePtr>& textures);
// Type 2, the value with at least one fractional digit.
TSharedRef<IDatasmithKeyValueProperty> makeFloatProperty(const std::wstring& name, double value);
// "TintColor", type 1: the colour's bytes (truncated) decoded as sRGB.
TSharedRef<IDatasmithKeyValueProperty> makeTintColorProperty(const std::vector<double>& color);
// The bytes of a material colour: each of red, green, blue times 255, truncated toward zero, its
// low eight bits (0 for a missing component or not a number); alpha 255.
FColor materialColorBytes(const std::vector<double>& color);
// "(R=%f,G=%f,B=%f,A=%f)" of the four components.
std::wstring linearColorText(const FLinearColor& color);

// GREY8 textures of the first valid roughness map's channel 1 and metallic map's channel 2 (the
// one value of GREY8, GREY16 and FLOAT32 maps); empty for a map without a valid texture.
std::pair<TexturePtr, TexturePtr> extractRoughnessAndMetallic(const gnrx::Material& material);

// 64 x 64 solid textures over memory URIs (".raw") named by their texture-name query.
TexturePtr createSolidTexture(const std::wstring& name, std::uint8_t red, std::uint8_t green, std::uint8_t blue);
TexturePtr createSolidTextureWithAlpha(const std::wstring& name, std::uint8_t red, std::uint8_t green,
                                       std::uint8_t blue, std::uint8_t alpha);

// The material's float array under the map name lower-cased (ASCII) followed by "Trafo"; empty
// for a key that neither the material nor its shader holds.
std::vector<double> getTextureTransform(const gnrx::Material& material, const std::wstring& mapName);
// The transform of the map as five values (su, sv, tu, tv, rw): entries the material lacks are
// those of the identity (1, 1, 0, 0, 0).
std::vector<double> getFiveValueTransform(const gnrx::Material& material, const std::wstring& mapName);

class UnrealBaseMaterialConverter final : public AbstractUnrealMaterialConverter {
public:
    using AbstractUnrealMaterialConverter::AbstractUnrealMaterialConverter;
    TSharedRef<IDatasmithBaseMaterialElement> convert(const MaterialPtr& material, const UVChannels& uvChannels,
                                                      const std::wstring& elementName, bool atlas,
                                                      OpacityMode requestedMode) override;
};

inline constexpr const wchar_t* STD_TRANSLUCENT_MATERIAL =
    L"/DatasmithContent/Materials/StdTranslucent/M_StdTranslucent.M_StdTranslucent";
inline constexpr const wchar_t* STD_OPAQUE_MATERIAL =
    L"/DatasmithContent/Materials/StdOpaque/M_StdOpaque_POM.M_StdOpaque_POM";

} // namespace unreal
