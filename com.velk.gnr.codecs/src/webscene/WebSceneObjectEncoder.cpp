/*
 * Collects generated shapes as scene objects and writes them out together at the end. init reads
 * the options and creates the encode preparator, and encode, which refuses to run before that,
 * turns one initial shape into an object with triangle meshes. Along the way it adds the meshes
 * and materials to collections that span all shapes. finish then writes objects, geometries,
 * materials and textures as separate entities that refer to each other by name. The material
 * transformer runs earlier, on the way into the preparator, and leaves marks on the materials
 * which the material writer reads back.
 */
#include "webscene/WebSceneObjectEncoder.h"

#include "common/EncoderOptions.h"
#include "common/EncoderUtils.h"
#include "common/JsonWriter.h"
#include "common/LeafShapes.h"
#include "webscene/WebSceneGeometry.h"
#include "webscene/WebSceneOutput.h"

#include "gnr/AttributeMap.h"
#include "gnr/AttributeMapBuilder.h"
#include "gnr/InitialShape.h"
#include "gnr/SimpleOutputCallbacks.h"
#include "gnrx/GenerateContext.h"
#include "gnrx/Geometry.h"
#include "gnrx/GeometryBuilder.h"
#include "gnrx/InitialShape.h"
#include "gnrx/LogFormatter.h"
#include "gnrx/Material.h"
#include "gnrx/MaterialBuilder.h"
#include "gnrx/Mesh.h"
#include "gnrx/MeshBuilder.h"
#include "gnrx/Shader.h"
#include "gnrx/ShapeIterator.h"
#include "gnrx/StatusException.h"
#include "gnrx/Texture.h"
#include "gnrx/URI.h"

#include "util/base/StringConversion.h"

#include <cmath>
#include <cstdint>

namespace {

using webscene::WebSceneObjectOptions;

// The preparator is given the address of this object, so it has to outlive every encoder; a static
// does.
const MaterialTransfomer& materialTransformer() {
    static const MaterialTransfomer instance;
    return instance;
}

// A mesh without faces does not qualify, and a single face with another vertex count, such as a
// quad, is enough to reject the mesh.
bool isTriangleMesh(const gnrx::Mesh& mesh) {
    const std::vector<std::uint32_t>& counts = mesh.getFaceVertexCounts();
    if (counts.empty())
        return false;
    for (std::uint32_t count : counts)
        if (count != 3)
            return false;
    return true;
}

} // namespace

WebSceneObjectEncoder::WebSceneObjectEncoder(const std::wstring& id, const gnr::AttributeMap* options,
                                             gnr::Callbacks* callbacks)
    : EncoderBase<WebSceneObjectEncoder>(id, options, callbacks) {}

WebSceneObjectEncoder::~WebSceneObjectEncoder() = default;

// Has to run before encode, which checks for the preparator created here. The options are copied
// into members, and the texture settings among them can be replaced later through
// setTextureOptions.
void WebSceneObjectEncoder::init(gnrx::GenerateContext&) {
    const WebSceneObjectOptions o = WebSceneObjectOptions::read(getOptions());
    namePreparator.setDelimiter(o.shapeNameDelimiter);
    // Meshes and materials are named in separate namespaces, so a mesh and a material may carry
    // the same name. Both are created once and serve all shapes encoded after this.
    materialNamespace = namePreparator.newNamespace();
    meshNamespace = namePreparator.newNamespace();
    encodePreparator =
        gnrx::EncodePreparator::create(true, namePreparator, meshNamespace, materialNamespace, &materialTransformer());
    includeMaterials = o.includeMaterials;
    objectInteraction = o.objectInteraction;
    objectMetadata = o.objectMetadata;
    textureEncoding = o.textureEnable;
    textureMaxDimension = o.textureMaxDimension;
    textureScalingFactor = o.textureScalingFactor;
    textureQuality = o.textureQuality;
    textureCompression = o.textureCompression;
    vertexPrecision = o.vertexPrecision;
    normalPrecision = o.normalPrecision;
    texcoordPrecision = o.texcoordPrecision;
    geometryBase64 = o.geometryBase64;
}

// Processes one initial shape from leaf shapes to a stored object. The collections that finish
// writes from are touched only after the check for an empty result, so a rejected shape leaves no
// meshes or materials behind.
void WebSceneObjectEncoder::encode(gnrx::GenerateContext& context, std::size_t index) {
    if (!encodePreparator)
        throw gnrx::StatusException(gnr::STATUS_NOT_INITIALIZED, "WebSceneObjectEncoder::encode before init");
    const gnrx::InitialShape& initialShape = common::requireInitialShape(context, index);
    const gnr::AttributeMap* attributes = initialShape.getAttributeMap();

    // This default stays in force when the attribute is missing, is not readable as a string, or
    // holds a text for which the enum returns a negative id.
    int elevationMode = webscene::RELATIVE_TO_GROUND;
    if (attributes != nullptr) {
        gnr::Status status = gnr::STATUS_UNSPECIFIED_ERROR;
        const wchar_t* text = attributes->getString(webscene::getObjectElevationModeAttributeKey().c_str(), &status);
        if (status == gnr::STATUS_OK && text != nullptr) {
            const int id = webscene::getElevationModeEnum().getIdByValue(text);
            if (id >= 0)
                elevationMode = id;
        }
    }
    const auto object = std::make_shared<WebSceneObject>(context, index, elevationMode);

    const gnr::AttributeMap* options = getOptions();
    // Without a string prefix option the object keeps an empty name and prefix.
    if (options != nullptr && options->getType(webscene::getObjectPrefixKey().c_str()) == gnr::Attributable::PT_STRING)
        object->assignName(options->getString(webscene::getObjectPrefixKey().c_str()), objectNames);

    gnr::SimpleOutputCallbacks* out = common::toSimpleOutputCallbacks(getCallbacks());
    // Selectors 5, 6 and 7 give the three components of the origin, queried at the point zero.
    // write later subtracts them from the location.
    for (int axis = 0; axis < 3; ++axis)
        object->origin[axis] =
            out->srlGetCoord(index, static_cast<gnr::Callbacks::CoordSelector>(5 + axis), 0.0, 0.0, 0.0, nullptr);

    // The fallback option is handed over as a function, so the options are read again only if
    // addLeafShapes asks for it.
    common::addLeafShapes(context, index, *encodePreparator, false, "WebSceneObjectEncoder::encode", getCallbacks(),
                          [this] { return WebSceneObjectOptions::read(getOptions()).errorFallback; });

    try {
        const std::shared_ptr<gnrx::SRLReportIterator> reported = gnrx::SRLReportIterator::create(context, index);
        for (auto shape = reported->getNext(); shape; shape = reported->getNext())
            object->addReports(shape);
    } catch (...) {
        // Reports are a summary: what was gathered stays, the shape still encodes.
    }

    // The precision options double as the tolerances for merging vertices, normals and texture
    // coordinates, narrowed to float. Merging by material leaves meshes that each need just one
    // material name in the object JSON.
    gnrx::EncodePreparator::PreparationFlags flags;
    flags.instancing(true)
        .meshMerging(gnrx::MeshMerging::MERGE_BY_MATERIAL)
        .triangulate(true)
        .mergeVertices(true)
        .mergeToleranceVertices(static_cast<float>(vertexPrecision))
        .mergeToleranceNormals(static_cast<float>(normalPrecision))
        .mergeToleranceUVs(static_cast<float>(texcoordPrecision))
        .cleanupVertexNormals(true)
        .cleanupUVs(true)
        .processVertexNormals(gnrx::VertexNormalProcessor::SET_MISSING);
    double location[3] = {0.0, 0.0, 0.0};
    // Must come after the leaf shapes were added, as the offset is computed with the preparator
    // that holds them. The geometry is shifted by the negative offset and the object keeps the
    // positive one: with an offset of 5000, a vertex at 5003 is stored as 3.
    common::computeOffset(&context, index, 4, encodePreparator, location);
    flags.offset(-location[0], -location[1], -location[2]);

    std::vector<gnrx::EncodePreparator::FinalizedInstance> instances;
    encodePreparator->fetchFinalizedInstances(instances, flags);
    // The three lists run in parallel: index i stands for the same instance in each. Whatever
    // removes an entry from one has to remove it from the others.
    std::vector<std::shared_ptr<gnrx::Geometry>> geometries;
    std::vector<std::vector<double>> transformations;
    std::vector<std::vector<std::shared_ptr<gnrx::Material>>> materialLists;
    geometries.reserve(instances.size());
    transformations.reserve(instances.size());
    materialLists.reserve(instances.size());
    for (const gnrx::EncodePreparator::FinalizedInstance& instance : instances) {
        geometries.push_back(instance.getGeometry());
        transformations.push_back(instance.getTransformation());
        materialLists.push_back(instance.getMaterials());
    }

    webscene::keepTriangleMeshes(geometries, transformations, materialLists);
    // Checked after the filter, because a shape may have instances and still lose them all when
    // none has a triangle mesh.
    if (geometries.empty()) {
        gnrx::LogFormatter(gnr::LOG_WARNING, "JSON Encoder: generation result is empty, ignoring initial shape %d") %
            index;
        throw gnrx::StatusException(gnr::STATUS_ENCODE_FAILED,
                                    "JSON Encoder: generation result is empty, ignoring initial shape");
    }
    // Comes before the collections are filled, so that finish sees the reset materials and not the
    // original ones.
    if (!includeMaterials)
        webscene::resetInstanceMaterials(geometries, materialLists);

    // finish writes geometries and materials from these collections and not from the objects. A
    // mesh missing here would be named by an object but never written.
    for (const std::shared_ptr<gnrx::Geometry>& geometry : geometries)
        for (const std::shared_ptr<gnrx::Mesh>& mesh : geometry->getMeshes())
            meshes.insert(mesh);
    for (const auto& list : materialLists)
        for (const std::shared_ptr<gnrx::Material>& material : list)
            if (material)
                materials.insert(material);

    // The lists are moved only now, since the loops above still read them.
    object->location.assign(location, location + 3);
    object->geometries = std::move(geometries);
    object->transformations = std::move(transformations);
    object->materials = std::move(materialLists);
    objects.push_back(object);
    initialShapeIndices.push_back(index);
}

// Writes the four entities in a fixed order. The textures come last because their names are handed
// out while the materials are written.
void WebSceneObjectEncoder::finish(gnrx::GenerateContext&) {
    // With no objects no entity is opened at all, so the output stays empty and only the warning
    // tells why.
    if (objects.empty()) {
        gnrx::LogFormatter(gnr::LOG_WARNING, "JSON Encoder: no scene objects have been generated (or all are empty).");
        return;
    }
    const gnr::AttributeMap* options = getOptions();
    const std::wstring prefix = WebSceneObjectOptions::read(options).objectPrefix;
    const std::string prefixUTF8 = util::toUTF8FromUTF16(prefix);
    gnr::SimpleOutputCallbacks* out = common::toSimpleOutputCallbacks(getCallbacks());
    const std::vector<std::uint64_t> indices(initialShapeIndices.begin(), initialShapeIndices.end());
    std::string entry;

    {
        // The blocks limit the lifetime of each entity, so one is closed and destroyed before the
        // next is opened. Closing passes on the indices of the initial shapes that went into the
        // output.
        webscene::EntityOutput entity(*out, webscene::OBJECT_ENCODER_ID, gnr::CT_GEOMETRY, L"objects");
        for (const std::shared_ptr<WebSceneObject>& object : objects)
            object->writeToOutput(out, entity.handle(), options);
        entity.close(indices);
    }
    {
        webscene::EntityOutput entity(*out, webscene::OBJECT_ENCODER_ID, gnr::CT_GEOMETRY, L"geometries");
        for (const std::shared_ptr<gnrx::Mesh>& mesh : meshes.items()) {
            // Has to be built like the geometry name in WebSceneObject::write, or objects would
            // refer to geometries that do not exist.
            const std::string name = prefixUTF8 + util::toUTF8FromUTF16(mesh->getName());
            JsonWriter writer;
            writeWebSceneGeometry(mesh, name, geometryBase64, writer, false, nullptr);
            entry.clear();
            webscene::appendEntryKey(entry, "", name);
            entry.append(writer.getString(), writer.getSize());
            entity.write(entry);
        }
        entity.close(indices);
    }

    // Filled in the materials pass and read in the textures pass. It stays empty when textures are
    // skipped.
    TextureNameMap textures;
    NameRegistry textureNames;
    {
        webscene::EntityOutput entity(*out, webscene::OBJECT_ENCODER_ID, gnr::CT_MATERIAL, L"materials");
        std::wstring unique;
        for (const std::shared_ptr<gnrx::Material>& material : materials.items()) {
            if (textureEncoding != webscene::TEXTURES_SKIP) {
                for (const std::shared_ptr<gnrx::Texture>& texture : material->diffuseMap()) {
                    if (!texture || !texture->isValid())
                        continue;
                    // The name is built from the file's base name: "brick" with the object prefix
                    // "A_" becomes "A_tex_brick". If the texture is already in the map, emplace
                    // keeps its first name and the new one is dropped, so materials that share a
                    // texture refer to the same entry.
                    makeUniqueName(unique, textureNames, texture->getURI()->getBaseName(), L"_");
                    textures.emplace(texture, prefix + L"tex_" + unique);
                }
            }
            JsonWriter writer;
            // Has to follow the loop above, because writeMaterial looks up the texture name in the
            // map.
            writeMaterial(writer, material, textures);
            entry.clear();
            webscene::appendEntryKey(entry, "\t\t", prefixUTF8 + util::toUTF8FromUTF16(material->name()));
            entry.append(writer.getString(), writer.getSize());
            entity.write(entry);
        }
        entity.close(indices);
    }

    // When textures are skipped, the entity is left out altogether and not written empty.
    if (textureEncoding != webscene::TEXTURES_SKIP) {
        webscene::EntityOutput entity(*out, webscene::OBJECT_ENCODER_ID, gnr::CT_TEXTURE, L"textures");
        for (const TextureNameMap::value_type& texture : textures) {
            JsonWriter writer;
            writeTexture(writer, texture);
            entry.clear();
            webscene::appendEntryKey(entry, "\t\t", util::toUTF8FromUTF16(texture.second));
            entry.append(writer.getString(), writer.getSize());
            entity.write(entry);
        }
        entity.close(indices);
    }
}

// Replaces the values that init took from the options, so it must be called after init, which
// would overwrite them, and before finish, which uses them.
void WebSceneObjectEncoder::setTextureOptions(std::int32_t encoding, std::int32_t maxDimension, double scalingFactor,
                                              double quality, std::int32_t compression) {
    textureEncoding = encoding;
    textureMaxDimension = maxDimension;
    textureScalingFactor = scalingFactor;
    textureQuality = quality;
    textureCompression = compression;
}

// Carries shape attributes over to the material. Cull face and polygon offset are stored as blind
// data for writeMaterial to read, while opacity and color are multiplied straight into the
// material. A null map or material leaves the builder untouched.
void MaterialTransfomer::transform(const gnr::AttributeMap* attributes, const std::shared_ptr<gnrx::Material>& material,
                                   gnrx::MaterialBuilder& builder) const {
    if (attributes == nullptr || !material)
        return;
    const std::wstring& cullFaceKey = webscene::getCullFaceOverrideKey();
    if (attributes->getType(cullFaceKey.c_str()) == gnr::Attributable::PT_STRING) {
        const wchar_t* text = attributes->getString(cullFaceKey.c_str());
        const std::wstring value = text != nullptr ? text : L"";
        // Any other text stores nothing, and the cull face is then decided by the alpha of the
        // texture alone.
        if (value == L"none")
            builder.setBlindData(cullFaceKey, webscene::blindDataOf(webscene::CULL_FACE_NONE));
        else if (value == L"back")
            builder.setBlindData(cullFaceKey, webscene::blindDataOf(webscene::CULL_FACE_BACK));
    }
    const std::wstring& polygonOffsetKey = common::getPolygonOffsetAttributeKey();
    // Only true is stored; no entry means no polygon offset, and writeMaterial tests the stored
    // value for being non-zero.
    if (attributes->getType(polygonOffsetKey.c_str()) == gnr::Attributable::PT_BOOL &&
        attributes->getBool(polygonOffsetKey.c_str()))
        builder.setBlindData(polygonOffsetKey, webscene::blindDataOf(1));

    const std::shared_ptr<gnrx::Shader> shader = material->getShader();
    const std::wstring& opacityKey = webscene::getOpacityModulationKey();
    if (attributes->getType(opacityKey.c_str()) == gnr::Attributable::PT_FLOAT) {
        const double factor = attributes->getFloat(opacityKey.c_str());
        // A factor of 1 would change nothing, so the builder is left alone. The shader must also
        // know the key. An opacity of 0.8 with a factor of 0.5 gives 0.4.
        if (!(factor == 1.0) && shader && shader->hasKey(L"opacity"))
            builder.opacity(material->opacity() * factor);
    }
    const std::wstring& colorKey = webscene::getColorModulationKey();
    if (attributes->getType(colorKey.c_str()) == gnr::Attributable::PT_FLOAT_ARRAY) {
        std::size_t count = 0;
        const double* factors = attributes->getFloatArray(colorKey.c_str(), &count);
        // Exactly three factors are required, and three ones count as no modulation. The color
        // (0.5, 0.4, 1) with the factors (1, 0.5, 0.2) becomes (0.5, 0.2, 0.2).
        if (factors != nullptr && count == 3 && !(factors[0] == 1.0 && factors[1] == 1.0 && factors[2] == 1.0) &&
            shader && shader->hasKey(L"diffuseColor")) {
            const std::vector<double>& color = material->diffuseColor();
            if (color.size() >= 3) {
                builder.color_r(color[0] * factors[0]);
                builder.color_g(color[1] * factors[1]);
                builder.color_b(color[2] * factors[2]);
            }
        }
    }
}

// Limits the object prefix to ASCII letters, digits, underscore, hyphen and space, replacing each
// other character by an underscore: "a/b.c" becomes "a_b_c". The result goes into the builder and
// the given options stay as they are. A missing or non-string prefix is not touched.
void WebSceneObjectEncoderOptionsValidator::validate(gnrx::GNRUtils::ObjectPtr<const gnr::AttributeMap>& options,
                                                     gnrx::GNRUtils::ObjectPtr<gnr::AttributeMapBuilder>& builder,
                                                     std::shared_ptr<gnrx::OptionStates>&) {
    const wchar_t* key = webscene::getObjectPrefixKey().c_str();
    if (!options || options->getType(key) != gnr::Attributable::PT_STRING)
        return;
    const wchar_t* given = options->getString(key);
    std::wstring prefix = given != nullptr ? given : L"";
    for (wchar_t& c : prefix) {
        const bool allowed = (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || (c >= L'0' && c <= L'9') ||
                             c == L'_' || c == L'-' || c == L' ';
        if (!allowed)
            c = L'_';
    }
    builder->setString(key, prefix.c_str());
}

namespace webscene {

// Built from the same encoder id as the declaration below, so the key that encode looks up belongs
// to the attributes declared for this encoder.
const std::wstring& getObjectElevationModeAttributeKey() {
    static const std::wstring key = makeElevationModeAttributeKey(OBJECT_ENCODER_ID);
    return key;
}

void declareWebSceneObjectInitialShapeAttributes(gnrx::EncoderInfoBuilder& info) {
    declareWebSceneInitialShapeAttributes(info, OBJECT_ENCODER_ID);
}

// Drops meshes that are not pure triangle meshes, and geometries left without any, while keeping
// the three lists parallel. The lists must have the same length on entry, as all are indexed by
// geometry.
void keepTriangleMeshes(std::vector<std::shared_ptr<gnrx::Geometry>>& geometries,
                        std::vector<std::vector<double>>& transformations,
                        std::vector<std::vector<std::shared_ptr<gnrx::Material>>>& materials) {
    // In the usual case this first pass finds nothing to drop and the lists are returned
    // unchanged. A geometry without meshes also counts as one to drop.
    bool allKept = true;
    for (const std::shared_ptr<gnrx::Geometry>& geometry : geometries) {
        const auto& meshes = geometry->getMeshes();
        allKept = allKept && !meshes.empty();
        for (const std::shared_ptr<gnrx::Mesh>& mesh : meshes)
            allKept = allKept && isTriangleMesh(*mesh);
        if (!allKept)
            break;
    }
    if (allKept)
        return;

    std::vector<std::shared_ptr<gnrx::Geometry>> keptGeometries;
    std::vector<std::vector<double>> keptTransformations;
    std::vector<std::vector<std::shared_ptr<gnrx::Material>>> keptMaterials;
    for (std::size_t i = 0; i < geometries.size(); ++i) {
        const auto& meshes = geometries[i]->getMeshes();
        gnrx::GeometryBuilder builder;
        std::vector<std::shared_ptr<gnrx::Material>> list;
        std::size_t kept = 0;
        // Materials follow their meshes: triangle, quad, triangle with the materials m0, m1, m2
        // leaves two meshes with m0 and m2.
        for (std::size_t j = 0; j < meshes.size(); ++j) {
            if (!isTriangleMesh(*meshes[j]))
                continue;
            builder.addMesh(meshes[j]);
            ++kept;
            // A material list may be shorter than the mesh list. Since only its end is missing,
            // the entries taken over still match the meshes by position.
            if (j < materials[i].size())
                list.push_back(materials[i][j]);
        }
        if (kept == 0)
            continue; // the geometry goes with its transformation and materials
        // A geometry that lost nothing is kept as the same object with its full material list, so
        // instances that share it go on sharing it. Only a reduced one is built anew.
        const bool whole = kept == meshes.size();
        keptGeometries.push_back(whole ? geometries[i] : builder.createSharedAndReset());
        keptTransformations.push_back(std::move(transformations[i]));
        keptMaterials.push_back(whole ? std::move(materials[i]) : std::move(list));
    }
    geometries = std::move(keptGeometries);
    transformations = std::move(keptTransformations);
    materials = std::move(keptMaterials);
}

// Rebuilds every mesh without its assigned materials and replaces the lists in place. The material
// list must have an entry for each geometry.
void resetInstanceMaterials(std::vector<std::shared_ptr<gnrx::Geometry>>& geometries,
                            std::vector<std::vector<std::shared_ptr<gnrx::Material>>>& materials) {
    for (std::size_t i = 0; i < geometries.size(); ++i) {
        gnrx::GeometryBuilder builder;
        std::vector<std::shared_ptr<gnrx::Material>> list;
        for (const std::shared_ptr<gnrx::Mesh>& mesh : geometries[i]->getMeshes()) {
            gnrx::MeshBuilder meshBuilder(*mesh);
            meshBuilder.resetMaterials();
            const std::shared_ptr<gnrx::Mesh> rebuilt = meshBuilder.createShared();
            builder.addMesh(rebuilt);
            // The instance takes the material the mesh has after the reset, or null if it has
            // none. This keeps one entry per mesh, so the positions still match; the code that
            // reads the list accepts null.
            list.push_back(rebuilt->getMaterials().empty() ? nullptr : rebuilt->getMaterials().front());
        }
        geometries[i] = builder.createSharedAndReset();
        materials[i] = std::move(list);
    }
}

} // namespace webscene
