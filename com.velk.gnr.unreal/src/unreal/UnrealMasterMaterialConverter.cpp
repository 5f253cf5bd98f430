/*
 * Turns a material into a Datasmith master material element that names the material's shader as
 * its custom material and hands over the values as key-value properties. The properties are
 * gathered first, in the order numbers, map transforms, opacity source, colours, textures, and the
 * element is created only after that. The UV channels and the opacity mode are not used here.
 */
#include "unreal/UnrealConstants.h"
#include "unreal/UnrealMaterialExporter.h"
#include "unreal/UnrealTextures.h"

#include <utility>
#include <vector>

namespace unreal {

namespace {

// These numbers reach SetPropertyType and SetMaterialType unchanged, so they must agree with the
// SDK's own enumerations.
constexpr int32_t PROPERTY_COLOR = 1;
constexpr int32_t PROPERTY_TEXTURE = 4;
constexpr int32_t MATERIAL_TYPE_CUSTOM = 4;

TSharedRef<IDatasmithKeyValueProperty> makeProperty(const std::wstring& name, int32_t type, const std::wstring& value) {
    const TSharedRef<IDatasmithKeyValueProperty> property =
        FDatasmithSceneFactory::CreateKeyValueProperty(name.c_str());
    property->SetPropertyType(type);
    property->SetValue(value.c_str());
    return property;
}

} // namespace

TSharedRef<IDatasmithBaseMaterialElement> UnrealMasterMaterialConverter::convert(const MaterialPtr& material,
                                                                                 const UVChannels&,
                                                                                 const std::wstring& elementName,
                                                                                 bool atlas, OpacityMode) {
    // The material must not be null, as it is dereferenced unchecked.
    const gnrx::Material& m = *material;
    const bool isPbr = m.shader() == L"QuarnelPBRShader";
    // Without an atlas, the values come from the material that prepareDiffuseOpacity returns; with
    // one, the material is used as it is. The map transforms below are read from the original in
    // both cases.
    const MaterialPtr prepared = atlas ? material : prepareDiffuseOpacity(material);
    const gnrx::Material& p = *prepared;

    // The last three entries are constants telling which channel holds which value: occlusion 0,
    // roughness 1, metallic 2.
    std::vector<std::pair<const std::wstring*, double>> floats{
        {&param::OPACITY, p.opacity()},       {&param::REFLECTIVITY, p.reflectivity()},
        {&param::BUMP_VALUE, p.bumpValue()},  {&param::SHININESS, p.shininess()},
        {&param::IS_PBR, isPbr ? 1.0 : 0.0},  {&param::METALLIC, p.metallic()},
        {&param::ROUGHNESS, p.roughness()},   {&param::OCCLUSION_MAP_CHANNEL, 0.0},
        {&param::ROUGHNESS_MAP_CHANNEL, 1.0}, {&param::METALLIC_MAP_CHANNEL, 2.0},
    };
    std::vector<TSharedRef<IDatasmithKeyValueProperty>> properties;
    // The largest possible number: 10 numbers, 6 maps with 5 transform values each (30), 1 opacity
    // source, 4 colours and 9 textures make 54.
    properties.reserve(54);
    for (const auto& [name, value] : floats)
        properties.push_back(makeFloatProperty(*name, value));
    const auto& suffixes = textureTransformSuffixes();
    for (const std::wstring* map : {&param::COLOR_MAP, &param::OPACITY_MAP, &param::METALLIC_MAP, &param::ROUGHNESS_MAP,
                                    &param::EMISSIVE_MAP, &param::NORMAL_MAP}) {
        // Each map needs five values here, one per suffix, and the property name is the map's name
        // followed by the suffix.
        const std::vector<double> transform = getFiveValueTransform(m, *map);
        for (std::int32_t i = 0; i < 5; ++i)
            properties.push_back(makeFloatProperty(*map + suffixes.at(i), transform[i]));
    }
    const TexturePtr opacityTexture = getFirstValidTexture(p.opacityMap());
    // Four bytes per pixel count as an alpha channel to read opacity from, giving 1.0; a missing
    // texture or another pixel size gives 0.0.
    const bool alphaSource = opacityTexture && gnrx::Texture::getBytesPerPixel(opacityTexture->getFormat()) == 4;
    properties.push_back(makeFloatProperty(param::OPACITY_SOURCE, alphaSource ? 1.0 : 0.0));

    // The pairs hold pointers into the prepared material, which stays alive until the end of the
    // function.
    for (const auto& [name, color] :
         {std::make_pair(&param::COLOR, &p.diffuseColor()), std::make_pair(&param::SPECULAR, &p.specularColor()),
          std::make_pair(&param::AMBIENT, &p.ambientColor()),
          std::make_pair(&param::EMISSIVE_COLOR, &p.emissiveColor())})
        properties.push_back(
            makeProperty(*name, PROPERTY_COLOR, linearColorText(FLinearColor(materialColorBytes(*color)))));

    for (const auto& [name, textures] :
         {std::make_pair(&param::COLOR_MAP, &p.diffuseMap()), std::make_pair(&param::BUMP_MAP, &p.bumpMap()),
          std::make_pair(&param::NORMAL_MAP, &p.normalMap()), std::make_pair(&param::SPECULAR_MAP, &p.specularMap()),
          std::make_pair(&param::OPACITY_MAP, &p.opacityMap()), std::make_pair(&param::METALLIC_MAP, &p.metallicMap()),
          std::make_pair(&param::ROUGHNESS_MAP, &p.roughnessMap()),
          std::make_pair(&param::OCCLUSION_MAP, &p.occlusionMap()),
          std::make_pair(&param::EMISSIVE_MAP, &p.emissiveMap())}) {
        // A map without a valid texture adds no property at all, so the element may carry fewer
        // than 54.
        if (const TexturePtr texture = getFirstValidTexture(*textures))
            properties.push_back(
                makeProperty(*name, PROPERTY_TEXTURE, getTextureElementName(*this, texture, *name, atlas, 0)));
    }

    const TSharedRef<IDatasmithMasterMaterialElement> element =
        FDatasmithSceneFactory::CreateMasterMaterial(elementName.c_str());
    for (const TSharedRef<IDatasmithKeyValueProperty>& property : properties)
        element->AddProperty(property);
    element->SetQuality(0);
    element->SetMaterialType(MATERIAL_TYPE_CUSTOM);
    element->SetCustomMaterialPathName(p.shader().c_str());
    return element;
}

} // namespace unreal
