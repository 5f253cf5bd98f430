/*
 * Writes a material's textures and puts its values on the meshes that use it.
 * AlembicEncoderState::writeTextures comes first and records each texture's written name in
 * textureNames. writeMaterialProperties then looks those names up, builds the property set and
 * preview values once per material, caches both and writes the "material" compound under the mesh.
 * writeMaterialObject finally turns the cached preview into a child material object, choosing UV
 * sources by the sets that this particular mesh has. Calling these out of order leaves empty
 * texture names in the cache.
 */
#include "AlembicMaterials.h"

#include "AlembicMeshWriter.h"
#include "AlembicProperties.h"

#include "common/MaterialTextureHelpers.h"

#include "gnrx/LogFormatter.h"
#include "gnrx/Shader.h"
#include "gnrx/Texture.h"
#include "gnrx/URI.h"
#include "util/base/StringConversion.h"

#include <algorithm>
#include <array>

namespace alembic {

namespace {

// Gives the empty name for a null, invalid or not yet written texture. The result refers to the
// map's entry or to a static string, so callers may keep its c_str() as long as the map entry
// stays.
const std::wstring& writtenName(const std::shared_ptr<gnrx::Texture>& texture,
                                const AlembicEncoderState::TextureNames& names) {
    static const std::wstring none;
    if (!texture || !texture->isValid())
        return none;
    const auto it = names.find(texture);
    return it != names.end() ? it->second : none;
}

// The cast to a plain integer lets the reported type be compared with gnrx::Material's own texture
// types.
bool isTextureKey(const gnrx::Material& material, const std::wstring& key) {
    const auto type = static_cast<std::uint8_t>(material.getType(key));
    return type == gnrx::Material::PT_TEXTURE || type == gnrx::Material::PT_TEXTURE_ARRAY;
}

// The textures of a texture key: the array's, or the single texture.
std::vector<std::shared_ptr<gnrx::Texture>> texturesOf(const gnrx::Material& material, const std::wstring& key) {
    const auto type = static_cast<std::uint8_t>(material.getType(key));
    if (type == gnrx::Material::PT_TEXTURE_ARRAY)
        return material.getTextureArray(key);
    // A single texture may be null and still yields a list of one, so callers test the elements. A
    // key of another type yields an empty list.
    if (type == gnrx::Material::PT_TEXTURE)
        return {material.getTexture(key)};
    return {};
}

// The type must be exactly float: a value stored as an int also gives the fallback.
double floatOr(const gnrx::Material& material, const wchar_t* key, double fallback) {
    return material.getType(key) == gnr::Attributable::PT_FLOAT ? material.getFloat(key) : fallback;
}

// The first texture of the map's array with its written name.
PreviewMaterial::Map mapOf(const std::wstring& key, const gnrx::Material& material,
                           const AlembicEncoderState::TextureNames& names) {
    PreviewMaterial::Map map;
    const std::vector<std::shared_ptr<gnrx::Texture>> textures = texturesOf(material, key);
    // Only the first texture counts; an array whose first entry is invalid is treated as having no
    // map, even if later entries are valid.
    if (textures.empty() || !textures.front() || !textures.front()->isValid())
        return map;
    // The map counts as present even when the texture has no recorded name; the written name is
    // then empty.
    map.present = true;
    map.written = util::toUTF8FromUTF16(writtenName(textures.front(), names));
    return map;
}

// The map's written name and UV source, as the two string parameters "<name>Map" and
// "<name>MapUVSource".
void writeMapParameters(abcw::Compound& params, const std::string& name, const std::wstring& key,
                        const PreviewMaterial::Map& map, const std::set<std::uint32_t>& uvSets) {
    if (!map.present)
        return;
    // Without a UV source neither parameter is written, so the map and its source appear together
    // or not at all. An opacity map on a mesh with only UV set 3 is left out, as sets 4 and 0 are
    // both absent.
    const std::string source = uvSourceOf(key, uvSets);
    if (source.empty())
        return;
    params.addString(name + "Map", map.written);
    params.addString(name + "MapUVSource", source);
}

} // namespace

// Copies by stored type. Texture keys fall into the default branch and are added by
// writeMaterialProperties, which knows the written names.
void collectShaderAttributes(gnr::AttributeMapBuilder& builder, const gnrx::Material& material,
                             const std::vector<std::wstring>& keys) {
    for (const std::wstring& key : keys) {
        const wchar_t* k = key.c_str();
        switch (material.getType(key)) {
        case gnr::Attributable::PT_STRING:
            builder.setString(k, material.getString(key).c_str());
            break;
        case gnr::Attributable::PT_FLOAT:
            builder.setFloat(k, material.getFloat(key));
            break;
        case gnr::Attributable::PT_BOOL:
            builder.setBool(k, material.getBool(key));
            break;
        case gnr::Attributable::PT_INT:
            builder.setInt(k, material.getInt(key));
            break;
        case gnr::Attributable::PT_STRING_ARRAY: {
            const auto& values = material.getStringArray(key);
            std::vector<const wchar_t*> items;
            for (const auto& v : values)
                items.push_back(v.c_str());
            builder.setStringArray(k, items.data(), items.size());
            break;
        }
        case gnr::Attributable::PT_FLOAT_ARRAY: {
            const auto& values = material.getFloatArray(key);
            builder.setFloatArray(k, values.data(), values.size());
            break;
        }
        case gnr::Attributable::PT_BOOL_ARRAY: {
            const auto& values = material.getBoolArray(key);
            // Builds a real bool array, because the builder takes a bool pointer; the extra
            // element keeps the allocation non-empty for an empty list.
            std::unique_ptr<bool[]> items(new bool[values.size() + 1]);
            for (std::size_t i = 0; i < values.size(); ++i)
                items[i] = values[i] != 0;
            builder.setBoolArray(k, items.get(), values.size());
            break;
        }
        case gnr::Attributable::PT_INT_ARRAY: {
            const auto& values = material.getIntArray(key);
            builder.setIntArray(k, values.data(), values.size());
            break;
        }
        default:
            break;
        }
    }
}

// The material must not be null. On a cache hit textureNames is not consulted, so the names known
// at the first call are the ones that every later mesh receives.
const CachedMaterial& writeMaterialProperties(abcw::Compound& userProperties,
                                              const std::shared_ptr<gnrx::Material>& material,
                                              const AlembicEncoderState::TextureNames& textureNames,
                                              AlembicEncoderState::MaterialAttributes& cache) {
    auto it = cache.find(material);
    if (it == cache.end()) {
        const std::shared_ptr<gnrx::Shader> shader = material->getShader();
        const std::vector<std::wstring> keys = shader ? shader->getKeys() : std::vector<std::wstring>();
        gnrx::GNRUtils::ObjectPtr<gnr::AttributeMapBuilder> builder(gnr::AttributeMapBuilder::create());
        collectShaderAttributes(*builder, *material, keys);
        for (const std::wstring& key : keys) {
            const auto type = static_cast<std::uint8_t>(material->getType(key));
            if (type == gnrx::Material::PT_TEXTURE) {
                builder->setString(key.c_str(), writtenName(material->getTexture(key), textureNames).c_str());
            } else if (type == gnrx::Material::PT_TEXTURE_ARRAY) {
                std::vector<const wchar_t*> names;
                // Missing or invalid textures add an empty name instead of being dropped, so
                // positions in the written array match those in the material's array.
                for (const auto& texture : material->getTextureArray(key))
                    names.push_back(writtenName(texture, textureNames).c_str());
                builder->setStringArray(key.c_str(), names.data(), names.size());
            }
        }
        builder->setString(L"shader", shader ? shader->getName().c_str() : L"");
        const gnrx::GNRUtils::ObjectPtr<const gnr::AttributeMap> map(builder->createAttributeMap());
        CachedMaterial entry{map ? PreparedProperties(*map, L"", 0) : PreparedProperties(),
                             previewOf(*material, textureNames)};
        it = cache.emplace(material, std::move(entry)).first;
    }
    // Only the preparation is cached; the compound itself is written again under each mesh.
    abcw::Compound& compound = userProperties.addCompound("material");
    it->second.properties.write(compound);
    return it->second;
}

// Each supported map prefers its own UV set and falls back to set 0. With sets {0, 4},
// "opacityMap" uses set 4 and "specularMap" set 0; with only {3}, "diffuseMap" has no source.
// Other keys, such as "bumpMap", have none either.
std::string uvSourceOf(const std::wstring& key, const std::set<std::uint32_t>& uvSets) {
    std::uint32_t set = 0;
    if (key == L"diffuseMap")
        set = 0;
    else if (key == L"specularMap")
        set = 3;
    else if (key == L"opacityMap")
        set = 4;
    else
        return {};
    if (uvSets.count(set) != 0)
        return uvSetName(set);
    if (uvSets.count(0) != 0)
        return uvSetName(0);
    return {};
}

PreviewMaterial previewOf(const gnrx::Material& material, const AlembicEncoderState::TextureNames& textureNames) {
    PreviewMaterial p;
    p.name = util::toUTF8FromUTF16(material.name());
    if (material.getType(L"diffuseColor") == gnr::Attributable::PT_FLOAT_ARRAY)
        p.baseColor = material.getFloatArray(L"diffuseColor");
    // White stands in when the colour is absent, of another type or an empty array.
    if (p.baseColor.empty())
        p.baseColor = {1.0, 1.0, 1.0};
    p.baseColorMap = mapOf(L"diffuseMap", material, textureNames);
    p.opacity = floatOr(material, L"opacity", 1.0);
    p.opacityMap = mapOf(L"opacityMap", material, textureNames);
    if (material.getType(L"specularColor") == gnr::Attributable::PT_FLOAT_ARRAY) {
        const auto& c = material.getFloatArray(L"specularColor");
        // Reduces the colour to one weighted number: (0.5, 0, 0) gives 0.1063085 and (1, 1, 1)
        // gives 0.999946. Missing channels count as zero and channels past the third are ignored.
        for (std::size_t i = 0; i < 3 && i < c.size(); ++i)
            p.specular += SPECULAR_WEIGHTS[i] * c[i];
    }
    p.specularMap = mapOf(L"specularMap", material, textureNames);
    // Roughness is the complement of reflectivity, without clamping: 0.3 gives 0.7, and a material
    // without the value gets 1.0.
    p.roughness = 1.0 - floatOr(material, L"reflectivity", 0.0);
    const std::shared_ptr<gnrx::Shader> shader = material.getShader();
    p.shader = util::toUTF8FromUTF16(shader ? shader->getName() : std::wstring());
    return p;
}

void writeMaterialObject(abcw::Object& meshObject, const std::set<std::uint32_t>& uvSets,
                         const gnrx::Material& material, const AlembicEncoderState::TextureNames& textureNames) {
    // Computes the preview values anew on each call; the mesh group writer uses the other overload
    // with the cached values.
    writeMaterialObject(meshObject, uvSets, previewOf(material, textureNames));
}

void writeMaterialObject(abcw::Object& meshObject, const std::set<std::uint32_t>& uvSets,
                         const PreviewMaterial& material) {
    abcw::Material object = abcw::Material::create(meshObject, material.name);
    abcw::Compound& params = object.shaderParams("abcPreview", "surface");
    params.addUint16("version", 4);
    params.addDoubleArray("baseColor", material.baseColor);
    // The material key, not the parameter name, selects the UV set, hence "diffuseMap" for the
    // base colour.
    writeMapParameters(params, "baseColor", L"diffuseMap", material.baseColorMap, uvSets);
    params.addDouble("opacity", material.opacity);
    writeMapParameters(params, "opacity", L"opacityMap", material.opacityMap, uvSets);
    params.addDouble("specular", material.specular);
    writeMapParameters(params, "specular", L"specularMap", material.specularMap, uvSets);
    params.addDouble("metallic", 0.0);
    params.addDouble("roughness", material.roughness);
    object.setShader("abcPreview", "surface", material.shader);
}

} // namespace alembic

// Collects the fixed keys and then the shader's remaining texture keys, and writes each texture
// under them that has no recorded name. Fixed keys that the material lacks contribute nothing.
void AlembicEncoderState::writeTextures(const gnrx::Material& material) {
    std::vector<std::wstring> keys = alembic::TEXTURE_ARRAY_KEYS;
    if (const std::shared_ptr<gnrx::Shader> shader = material.getShader())
        for (const std::wstring& key : shader->getKeys())
            if (alembic::isTextureKey(material, key) &&
                std::find(alembic::TEXTURE_ARRAY_KEYS.begin(), alembic::TEXTURE_ARRAY_KEYS.end(), key) ==
                    alembic::TEXTURE_ARRAY_KEYS.end())
                keys.push_back(key);
    for (const std::wstring& key : keys)
        for (const auto& texture : alembic::texturesOf(material, key)) {
            // A texture found under several keys, or in an earlier material, is written once and
            // keeps its first name.
            if (!texture || !texture->isValid() || textureNames.count(texture) != 0)
                continue;
            const std::wstring name = common::writeTexture(texture, callbacks, namePreparator, texturesNamespace,
                                                           baseName, skipExisting ? 1 : 0, 0);
            const std::shared_ptr<gnrx::URI> uri = texture->getURI();
            gnrx::LogFormatter(gnr::LOG_DEBUG, "inserting tex = %s -> %s") % (uri ? uri->getText() : std::wstring()) %
                name;
            // Recorded only after writing, so an exception from the write leaves no name for a
            // texture that was not written.
            textureNames.emplace(texture, name);
        }
}
