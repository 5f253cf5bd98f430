// The web scene document: metadata, objects, layers, geometries, materials and textures, each
// section closed after the members injected for it.

#include "webscene/WebSceneEncoder.h"

#include "common/EncoderUtils.h"
#include "common/JsonWriter.h"
#include "common/MaterialTextureHelpers.h"
#include "common/OutputCallbacksCast.h"
#include "webscene/JSONInjector.h"
#include "webscene/WebSceneGeometry.h"
#include "webscene/WebSceneObject.h"
#include "webscene/WebSceneObjectEncoder.h"

#include "gnrx/BoundingBox.h"
#include "gnrx/Material.h"
#include "gnrx/Mesh.h"
#include "gnrx/NamePreparator.h"
#include "gnrx/Texture.h"
#include "gnrx/URI.h"

#include "util/base/StringConversion.h"

#include <map>
#include <utility>

namespace {

constexpr std::uint32_t TEXTURE_NAME_KIND = 4;

JsonWriter& writeString(JsonWriter& writer, const std::string& text) {
    return writer.String(text.data(), static_cast<std::uint32_t>(text.size()));
}

JsonWriter& writeString(JsonWriter& writer, const std::wstring& text) {
    return writeString(writer, util::toUTF8FromUTF16(text));
}

// [[min], [max]] rounded, then [[lat, lon] of min], [lat, lon] of max]] unrounded.
void writeExtent(JsonWriter& writer, gnr::SimpleOutputCallbacks* callbacks, const std::vector<double>& min,
                 const std::vector<double>& max) {
    writer.String("extent").StartArray();
    writer.writeDoubleArray("", min, &JsonWriter::ROUNDING_0_001);
    writer.writeDoubleArray("", max, &JsonWriter::ROUNDING_0_001);
    writer.EndArray();
    writer.String("extentLatLon").StartArray();
    writer.writeDoubleArray("", webscene::getLatLon(callbacks, 0, min));
    writer.writeDoubleArray("", webscene::getLatLon(callbacks, 0, max));
    writer.EndArray();
}

// The last element of the path without its last extension; "." and ".." as they are.
std::wstring pathStem(const std::wstring& path) {
    // "maps/brick.old.jpg" gives "brick.old". A dot in first place does not start an extension, so
    // ".png" stays whole, and a path that ends in a slash gives an empty name.
    const std::size_t slash = path.find_last_of(L"/\\");
    std::wstring name = slash == std::wstring::npos ? path : path.substr(slash + 1);
    if (name == L"." || name == L"..")
        return name;
    const std::size_t dot = name.rfind(L'.');
    if (dot != std::wstring::npos && dot != 0)
        name.resize(dot);
    return name;
}

// Values other than 1 and 2 count as visible, including the 0 that readLayers uses for a missing
// or unknown state.
const char* stateText(std::int32_t state) {
    return state == 1 ? "HIDDEN" : state == 2 ? "BACKDROP" : "VISIBLE";
}

const char* interactionText(std::int32_t interaction) {
    return interaction == webscene::LOCKED ? "LOCKED" : "PICKABLE";
}

// The layer texture settings into the object encoder.
void useTextureSettings(WebSceneObjectEncoder& encoder, const WebSceneLayer& layer) {
    // The encoder holds a single set of texture settings, so this must run before a material or
    // texture of another layer is written.
    encoder.setTextureOptions(layer.textureEncoding, layer.textureMaxDimension, layer.textureScaling,
                              layer.textureQuality, layer.textureCompression);
}

} // namespace

// Writes the sections in an order that later ones depend on: the object loop collects layer boxes
// and materials, and the material loop collects the textures and their names. Statistics may be
// null, in which case nothing is gathered for the log.
void WebSceneEncoder::writeDocument(JsonWriter& writer, const WebSceneEncoderContext& run,
                                    gnr::SimpleOutputCallbacks* callbacks, std::vector<bool>& shapesWithObjects,
                                    WebSceneDocumentStatistics* statistics) {
    JSONInjector injector;
    // Without options the injector stays empty and the inject calls below add nothing.
    if (getOptions() != nullptr)
        injector.parse(*getOptions(), webscene::getInjectJSONKey());
    GeometryUsageMap* usage = statistics != nullptr ? &statistics->usage : nullptr;
    WebSceneObjectEncoder& inner = *objectEncoder;
    // The list is copied but the objects are shared, so setting a layer name below changes the
    // encoder's own objects.
    const std::vector<std::shared_ptr<WebSceneObject>> objects = inner.objects;

    // Needs a loop of its own, because the metadata with the scene extent is written before the
    // objects.
    gnrx::BoundingBox sceneBox;
    for (const std::shared_ptr<WebSceneObject>& object : objects)
        sceneBox.add(object->getBoundingBox());

    writer.StartObject();

    writer.String("metadata").StartObject();
    writer.String("version").Double(2.0);
    writer.String("generatedBy");
    writeString(writer, common::getApplicationString(run.applicationString));
    writer.String("name");
    writeString(writer, run.baseName);
    writer.String("spatialReference").StartObject();
    writer.String("wkid");
    writeString(writer, std::to_string(run.wkid));
    writer.EndObject();
    writeExtent(writer, callbacks, sceneBox.getMin(), sceneBox.getMax());
    writer.String("initialCamera");
    writeString(writer, run.initialCameraName);
    injector.inject(writer, "metadata");
    writer.EndObject();

    // Starts with no shape marked; finish turns the marks into the index list it passes to close.
    shapesWithObjects.assign(run.shapeLayer.size(), false);
    std::vector<gnrx::BoundingBox> layerBoxes(run.layers.size());
    // Materials that the comparator treats as equivalent share one entry, whichever objects they
    // come from.
    std::map<std::shared_ptr<gnrx::Material>, std::size_t, common::ContentLess> materials;
    writer.String("objects").StartObject();
    for (const std::shared_ptr<WebSceneObject>& object : objects) {
        const std::size_t shape = object->initialShapeIndex;
        if (statistics != nullptr)
            statistics->objectShapes.push_back(shape);
        if (shape < shapesWithObjects.size())
            shapesWithObjects[shape] = true;
        // A shape index outside the table falls back to layer 0. The at() call below throws if the
        // run has no such layer.
        const std::size_t layerIndex =
            shape < run.shapeLayer.size() ? static_cast<std::size_t>(run.shapeLayer[shape]) : 0;
        const WebSceneLayer& layer = run.layers.at(layerIndex);
        // Uses the same function as the keys of the layers section, so the name in the object
        // matches its layer's key.
        object->layer = qualifiedLayerName(layer.group, layer.name);
        layerBoxes[layerIndex].add(object->getBoundingBox());
        object->write(writer, callbacks, layer.metadataMode, true, usage);
        // Null materials are passed over. emplace keeps an existing entry, so a material first met
        // in layer 2 stays with layer 2 even if an object of layer 0 uses it later.
        for (const auto& list : object->materials)
            for (const std::shared_ptr<gnrx::Material>& material : list)
                if (material)
                    materials.emplace(material, layerIndex);
    }
    injector.inject(writer, "objects");
    writer.EndObject();

    writer.String("layers").StartObject();
    for (std::size_t i = 0; i < run.layers.size(); ++i) {
        const WebSceneLayer& layer = run.layers[i];
        // A disabled layer gets no entry; encode skips its shapes as well.
        if (!layer.enabled)
            continue;
        // An enabled layer without objects has an empty box, so the unit cube from 0 to 1 is
        // written as its extent.
        std::vector<double> min{0.0, 0.0, 0.0};
        std::vector<double> max{1.0, 1.0, 1.0};
        if (layerBoxes[i].isModified()) {
            min = layerBoxes[i].getMin();
            max = layerBoxes[i].getMax();
        }
        writeString(writer, qualifiedLayerName(layer.group, layer.name)).StartObject();
        writer.String("type").String("standard");
        writer.String("params").StartObject();
        writer.String("name");
        writeString(writer, layer.name);
        // The latitude and longitude are computed from the full values; only the written
        // translation is rounded.
        const std::vector<double> translation(layer.translation.begin(), layer.translation.end());
        writer.writeDoubleArray("translation", translation, &JsonWriter::ROUNDING_0_001);
        writer.writeDoubleArray("locationLatLon", webscene::getLatLon(callbacks, 0, translation));
        writer.String("useLatLon").String("perObject");
        writeExtent(writer, callbacks, min, max);
        writer.String("state").String(stateText(layer.state));
        writer.String("interaction").String(interactionText(layer.interaction));
        writer.String("group");
        writeString(writer, layer.group);
        writer.EndObject();
        writer.EndObject();
    }
    injector.inject(writer, "layers");
    writer.EndObject();

    writer.String("geometries").StartObject();
    // Receives the same usage map as the object writer, so the two halves of a mesh's entry meet
    // under one mesh pointer.
    for (const std::shared_ptr<gnrx::Mesh>& mesh : inner.meshes.items())
        writeWebSceneGeometry(mesh, util::toUTF8FromUTF16(mesh->getName()), run.geometryBase64, writer, true, usage);
    injector.inject(writer, "geometries");
    writer.EndObject();

    gnrx::DefaultNamePreparator namePreparator(run.shapeNameDelimiter, L"_");
    // One namespace serves all textures of the document, so two different images that are both
    // called "brick" still get different names.
    const std::shared_ptr<gnrx::NamePreparator::NamespaceInfo> textureNamespace = namePreparator.newNamespace();
    // Per distinct texture, the name it was given and the lowest layer index that uses it.
    std::map<std::shared_ptr<gnrx::Texture>, std::pair<std::wstring, std::size_t>, common::ContentLess> textures;
    TextureNameMap textureNames;
    writer.String("materials").StartObject();
    for (const auto& [material, layerIndex] : materials) {
        const WebSceneLayer& layer = run.layers[layerIndex];
        if (statistics != nullptr) {
            // Both lists grow together, so a material without a texture still has an empty entry
            // at its index.
            statistics->materialNames.push_back(material->name());
            statistics->textureNames.emplace_back();
        }
        useTextureSettings(inner, layer);
        if (layer.textureEncoding != webscene::TEXTURES_SKIP) {
            const std::vector<std::shared_ptr<gnrx::Texture>>& maps = material->diffuseMap();
            // Only the first diffuse map is considered. If the enumerator's first hit is at index
            // 1, the material gets no texture rather than the second map.
            common::ValidTextureEnumerator valid(&maps);
            if (valid.next() && valid.index() == 0) {
                const std::shared_ptr<gnrx::Texture>& texture = maps.front();
                auto found = textures.find(texture);
                if (found == textures.end()) {
                    const gnrx::URIPtr uri = texture->getURI();
                    const std::wstring stem = uri ? pathStem(uri->getPath()) : std::wstring();
                    std::wstring name =
                        L"tex_" + namePreparator.legalizedAndUniquified(stem, TEXTURE_NAME_KIND, textureNamespace);
                    found = textures.emplace(texture, std::make_pair(std::move(name), layerIndex)).first;
                    if (statistics != nullptr)
                        statistics->textureNames.back() = found->second.first;
                } else {
                    // A texture met first through layer 2 and then through layer 0 ends with 0, so
                    // its settings do not depend on the order of the materials.
                    found->second.second = std::min(found->second.second, layerIndex);
                }
                textureNames.emplace(texture, found->second.first);
            }
        }
        writeString(writer, material->name());
        inner.writeMaterial(writer, material, textureNames);
        // The map describes one material at a time; without this the next material would also see
        // this one's texture.
        textureNames.clear();
    }
    injector.inject(writer, "materials");
    writer.EndObject();

    writer.String("textures").StartObject();
    for (const auto& [texture, entry] : textures) {
        writeString(writer, entry.first);
        // The material loop left the settings of its last layer in the encoder, so the texture's
        // own layer is set again.
        useTextureSettings(inner, run.layers[entry.second]);
        inner.writeTexture(writer, TextureNameMap::value_type(texture, entry.first));
    }
    injector.inject(writer, "textures");
    writer.EndObject();

    // These members go into the outermost object, after the sections and before it is closed.
    injector.inject(writer, "root");
    writer.EndObject();
}
