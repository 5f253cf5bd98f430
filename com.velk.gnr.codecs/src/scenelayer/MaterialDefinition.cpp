/*
 * Condenses the materials of a node's meshes into one shared material, one texture and one key
 * registered with the store. A definition is gathered from mesh groups or derived from another one
 * for a node; its texture is built on first demand, and that step also settles the material index.
 * SharedResource runs the sequence for a node and writes the result.
 */
#include "scenelayer/MaterialDefinition.h"

#include "scenelayer/BinaryTexture.h"
#include "scenelayer/Store.h"
#include "scenelayer/TreeNode.h"

#include "common/JsonWriter.h"

#include "gnrx/Material.h"
#include "gnrx/Mesh.h"
#include "gnrx/Texture.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

namespace i3s {

namespace {

// Gives doubles the weak ordering that the key comparison returns: two NaNs are equivalent and a
// NaN comes after every number. With the built-in comparison a NaN would be unordered, which
// sorting and ordered containers can't work with.
std::weak_ordering compareNumbers(double a, double b) {
    if (a < b)
        return std::weak_ordering::less;
    if (b < a)
        return std::weak_ordering::greater;
    const bool na = std::isnan(a);
    const bool nb = std::isnan(b);
    if (na == nb)
        return std::weak_ordering::equivalent;
    return na ? std::weak_ordering::greater : std::weak_ordering::less;
}

using TextureList = std::vector<std::shared_ptr<gnrx::Texture>>;

// Null and invalid entries don't count, so an empty list or one holding only such entries gives
// false.
bool hasValidTexture(const TextureList& list) {
    return std::any_of(list.begin(), list.end(), [](const auto& t) { return t && t->isValid(); });
}

void writeFirstThree(JsonWriter& json, const char* key, const std::vector<double>& values) {
    json.String(key).StartArray();
    for (std::size_t i = 0; i < values.size() && i < 3; ++i)
        json.Double(values[i]);
    json.EndArray();
}

} // namespace

std::weak_ordering MaterialDefinitionKey::operator<=>(const MaterialDefinitionKey& o) const {
    if (auto c = blend <=> o.blend; c != 0)
        return c;
    if (auto c = cullBack <=> o.cullBack; c != 0)
        return c;
    if (auto c = baseColorKind <=> o.baseColorKind; c != 0)
        return c;
    if (auto c = normal <=> o.normal; c != 0)
        return c;
    if (auto c = occlusion <=> o.occlusion; c != 0)
        return c;
    if (auto c = metallicRoughness <=> o.metallicRoughness; c != 0)
        return c;
    if (auto c = emissive <=> o.emissive; c != 0)
        return c;
    if (auto c = compareNumbers(metallic, o.metallic); c != 0)
        return c;
    if (auto c = compareNumbers(roughness, o.roughness); c != 0)
        return c;
    // The common part decides first, then the length: {1, 0} comes before {1, 0, 0}, although both
    // are written with the same padding.
    const std::size_t n = std::min(emissiveFactor.size(), o.emissiveFactor.size());
    for (std::size_t i = 0; i < n; ++i)
        if (auto c = compareNumbers(emissiveFactor[i], o.emissiveFactor[i]); c != 0)
            return c;
    return emissiveFactor.size() <=> o.emissiveFactor.size();
}

MaterialDefinition::~MaterialDefinition() = default;

std::shared_ptr<MaterialDefinition> MaterialDefinition::create(const std::vector<std::vector<MeshEntry>>& groups,
                                                               bool cullBack) {
    auto d = std::make_shared<MaterialDefinition>();
    for (const auto& group : groups)
        for (const MeshEntry& entry : group) {
            if (!d->firstMaterial)
                d->firstMaterial = entry.material;
            // Null materials and meshes are kept too, so that materials[i] still belongs to
            // meshes[i].
            d->materials.push_back(entry.material);
            d->meshes.push_back(entry.mesh);
        }
    d->cullBack = cullBack;
    // Needs the filled material list, and blend in turn needs both results. An opaque first
    // material together with an RGBA8 opacity map gives blend without translucent. Only the first
    // material's opacity is looked at.
    d->textureFormat = d->probeTextureFormat();
    d->translucent = d->firstMaterial && d->firstMaterial->opacity() < 1.0;
    d->blend = d->translucent || d->textureFormat == FORMAT_PNG;
    return d;
}

// Takes over the decisions already made, without probing again. Meshes, materials, texels and
// texture are not copied, so the lists have to be filled before ensureTexture for the meshes to
// get into the texture.
std::shared_ptr<MaterialDefinition> MaterialDefinition::createForNode(const MaterialDefinition& from, TreeNode* node,
                                                                      std::uint64_t resourceId) {
    auto d = std::make_shared<MaterialDefinition>();
    d->node = node;
    d->firstMaterial = from.firstMaterial;
    d->materialIndex = from.materialIndex;
    d->resourceId = resourceId;
    d->translucent = from.translucent;
    d->blend = from.blend;
    d->cullBack = from.cullBack;
    d->textureFormat = from.textureFormat;
    return d;
}

std::uint8_t MaterialDefinition::probeTextureFormat() const {
    for (const auto& material : materials) {
        if (!material)
            continue;
        // A valid opacity map in another pixel format does not ask for PNG.
        for (const auto& t : material->opacityMap())
            if (t && t->isValid() && (t->getFormat() == gnrx::Texture::RGB8 || t->getFormat() == gnrx::Texture::RGBA8))
                return FORMAT_PNG;
    }
    return FORMAT_JPEG;
}

// Does its work once: after the texture exists, later changes to the meshes or materials have no
// effect on it.
void MaterialDefinition::ensureTexture() {
    if (texture)
        return;
    if (node == nullptr)
        throw std::logic_error("Material definition: the texture needs the node it belongs to.");
    TextureGroups groups(node->store->getMaterialComparator());
    // The meshes' values that came with them from the nodes below are not computed again.
    if (texels.size() > meshes.size())
        texels.resize(meshes.size());
    texels.reserve(meshes.size());
    // A null mesh gets an empty value, which keeps texels[i] matched to meshes[i].
    for (std::size_t i = texels.size(); i < meshes.size(); ++i)
        texels.push_back(meshes[i] ? MeshTexels::of(*meshes[i]) : MeshTexels());
    const std::size_t n = std::min(meshes.size(), materials.size());
    for (std::size_t i = 0; i < n; ++i)
        if (meshes[i] && materials[i])
            groups.add(texels[i], materials[i]);
    texture = std::make_shared<BinaryTexture>(node, std::move(groups), textureFormat);
    // Comes after the assignment because it reads the texture.
    resolveMaterialIndex();
}

// Requires both texture and node to be set. Channels 1, 2 and 3 of the atlas stand for occlusion
// with metallic-roughness, emissive and normal.
std::int64_t MaterialDefinition::resolveMaterialIndex() {
    MaterialDefinitionKey key;
    key.baseColorKind = texture->getBaseColorKind();
    const common::TextureAtlas::Atlas* atlas = texture->getAtlas();
    const bool t1 = atlas != nullptr && atlas->isChannelNeeded(1);
    const auto any = [this](auto&& test) {
        return std::any_of(materials.begin(), materials.end(), [&](const auto& m) { return m && test(*m); });
    };
    // Channel 1 serves two purposes, so its being needed does not tell which; the materials are
    // asked for each one.
    key.occlusion = t1 && any([](const gnrx::Material& m) { return hasValidTexture(m.occlusionMap()); });
    if (t1 && firstMaterial) {
        const double metallic = firstMaterial->metallic();
        const double roughness = firstMaterial->roughness();
        // One pair of factors can't describe materials that differ. If one has metallic 0 and
        // another 0.5, the values are taken from the texture, as they are when a valid map exists.
        key.metallicRoughness = any([&](const gnrx::Material& m) {
            return m.metallic() != metallic || m.roughness() != roughness || hasValidTexture(m.metallicMap()) ||
                   hasValidTexture(m.roughnessMap());
        });
    }
    key.emissive = atlas != nullptr && atlas->isChannelNeeded(2);
    key.normal = atlas != nullptr && atlas->isChannelNeeded(3);
    // Factors scale the texture, so 1 leaves its values unchanged. Without the texture the first
    // material's numbers stand for the whole node; the emissive factor below follows the same
    // rule.
    if (key.metallicRoughness) {
        key.metallic = 1.0;
        key.roughness = 1.0;
    } else if (firstMaterial) {
        key.metallic = firstMaterial->metallic();
        key.roughness = firstMaterial->roughness();
    }
    if (key.emissive)
        key.emissiveFactor = {1.0, 1.0, 1.0};
    else if (firstMaterial)
        key.emissiveFactor = firstMaterial->emissiveColor();
    key.blend = blend;
    key.cullBack = cullBack;
    materialIndex = static_cast<std::int64_t>(node->store->registerMaterial(key));
    return materialIndex;
}

// The name contains the node's id, so ids must have been assigned before; without a node it ends
// in 0.
void MaterialDefinition::writeSharedMaterial(JsonWriter& json) const {
    const std::string name = "DefaultMaterial" + std::to_string(node != nullptr ? node->id : 0);
    static const std::vector<double> NONE;
    const gnrx::Material* m = firstMaterial.get();
    json.String(name.c_str()).StartObject();
    json.String("name").String(name.c_str());
    json.String("type").String("standard");
    json.String("params").StartObject();
    json.String("vertexRegions").Bool(true);
    json.String("vertexColors").Bool(true);
    // Opacity travels in the alpha byte of the vertex colours, and "transparency" stays 0.
    // Likewise "diffuse" is white because the colour is in the vertices.
    json.String("useVertexColorAlpha").Bool(translucent);
    json.String("transparency").Double(0.0);
    json.String("reflectivity").Double(m != nullptr ? m->reflectivity() : 0.0);
    json.String("shininess").Double(m != nullptr ? m->shininess() : 0.0);
    // Without a material this writes an empty array, and the numbers above become 0.
    writeFirstThree(json, "ambient", m != nullptr ? m->ambientColor() : NONE);
    writeFirstThree(json, "diffuse", {1.0, 1.0, 1.0});
    writeFirstThree(json, "specular", m != nullptr ? m->specularColor() : NONE);
    json.String("renderMode").String("solid");
    json.String("castShadows").Bool(true);
    json.String("receiveShadows").Bool(true);
    json.String("cullFace").String(cullBack ? "back" : "none");
    json.EndObject();
    json.EndObject();
}

SharedResource::~SharedResource() = default;

std::wstring SharedResource::getFolder() const {
    return mNode->getFolder() + L"shared/";
}

void SharedResource::serialize(JsonWriter& json, Writer& writer, StatisticsList&) {
    if (!material)
        throw std::logic_error("Shared resource: the node has no material.");
    json.StartObject();
    json.String("materialDefinitions").StartObject();
    material->writeSharedMaterial(json);
    json.EndObject();
    // The texture must exist before its definitions can be written. This call also registers the
    // material key that the layer document lists later.
    material->ensureTexture();
    json.String("textureDefinitions");
    material->texture->writeTextureDefinitions(json);
    json.EndObject();
    // The images go to the writer here, ahead of this document's own text, which
    // JsonElement::write passes on after serialize returns.
    material->texture->write(writer);
}

} // namespace i3s
