// The road of one initial shape: its layer and prim, its attributes, its finalized instances as
// assets and instanceable instance prims; and the root layer at the end.
#include "encoder/USDEncoderState.h"

#include "gnr/AttributeMapBuilder.h"
#include "gnr/LogLevel.h"
#include "gnrx/BoundingBox.h"
#include "gnrx/LogFormatter.h"
#include "gnrx/URI.h"

#include "util/base/StringConversion.h"

#include <memory>
#include <unordered_map>

namespace usd {

namespace {

const usdl::TfToken KIND_GROUP("group");
const usdl::TfToken KIND_ASSEMBLY("assembly");

// Joins the elements with the colon that separates namespaces in USD property names: {"a", "b",
// "c"} becomes "a:b:c".
usdl::TfToken attributeName(const AttributeNamespace& name) {
    std::string joined;
    for (const std::string& element : name) {
        if (!joined.empty())
            joined += ':';
        joined += element;
    }
    return usdl::TfToken(joined);
}

template <class T>
void writeValue(const usdl::UsdPrim& prim, const AttributeNamespace& name, const usdl::SdfValueTypeName& type,
                T value) {
    // The `true` marks the attribute as custom, one that no schema defines, and UNIFORM says its
    // value does not vary over time.
    const usdl::UsdAttribute attribute =
        prim.CreateAttribute(attributeName(name), type, true, usdl::SdfVariability::UNIFORM);
    attribute.Set(usdl::VtValue(std::move(value)));
}

// Takes the namespace by value, so appending the key changes a copy and not the shared constant
// passed in.
AttributeNamespace with(AttributeNamespace space, std::string element) {
    space.push_back(std::move(element));
    return space;
}

// Through a pointer and a count, as the attribute map hands them; empty arrays are left out.
template <class T, class Convert> auto arrayOf(const T* values, std::size_t count, Convert convert) {
    // The element type is whatever `convert` returns. values[0] stands inside decltype and is not
    // evaluated, so a count of zero reads nothing.
    std::vector<decltype(convert(values[0]))> result;
    result.reserve(count);
    for (std::size_t i = 0; i < count; ++i)
        result.push_back(convert(values[i]));
    return result;
}

// The type stored in the map picks the USD type. Types without a case write nothing, and so do
// arrays that are null or empty.
void writeEntry(const usdl::UsdPrim& prim, const AttributeNamespace& name, const gnr::AttributeMap& map,
                const wchar_t* key) {
    std::size_t count = 0;
    switch (map.getType(key)) {
    case gnr::Attributable::PT_STRING:
        writeStringAttribute(prim, name, map.getString(key));
        break;
    case gnr::Attributable::PT_FLOAT:
        writeValue(prim, name, usdl::SdfValueTypeNames->Double, map.getFloat(key));
        break;
    case gnr::Attributable::PT_BOOL:
        writeValue(prim, name, usdl::SdfValueTypeNames->Bool, map.getBool(key));
        break;
    case gnr::Attributable::PT_INT:
        writeValue(prim, name, usdl::SdfValueTypeNames->Int, map.getInt(key));
        break;
    case gnr::Attributable::PT_STRING_ARRAY: {
        const wchar_t* const* values = map.getStringArray(key, &count);
        if (values != nullptr && count > 0)
            writeArrayAttribute(prim, name, arrayOf(values, count, [](const wchar_t* v) {
                                    // A null item becomes an empty text, which keeps the other
                                    // items at their positions; a std::wstring must not be built
                                    // from null.
                                    return std::wstring(v != nullptr ? v : L"");
                                }));
        break;
    }
    case gnr::Attributable::PT_FLOAT_ARRAY: {
        const double* values = map.getFloatArray(key, &count);
        if (values != nullptr && count > 0)
            writeArrayAttribute(prim, name, std::vector<double>(values, values + count));
        break;
    }
    case gnr::Attributable::PT_BOOL_ARRAY: {
        const bool* values = map.getBoolArray(key, &count);
        if (values != nullptr && count > 0)
            writeArrayAttribute(prim, name, std::vector<bool>(values, values + count));
        break;
    }
    case gnr::Attributable::PT_INT_ARRAY: {
        const std::int32_t* values = map.getIntArray(key, &count);
        if (values != nullptr && count > 0)
            writeArrayAttribute(prim, name, std::vector<std::int32_t>(values, values + count));
        break;
    }
    default:
        break;
    }
}

} // namespace

// Turns a key into one component of a property name. If digits belong to the identifier characters
// and '.' does not, "2.floor" first becomes "2_floor" and then "_2_floor". An empty key stays
// empty.
std::string legalizeAttributeKey(const std::wstring& key) {
    std::wstring legal = key;
    for (wchar_t& c : legal)
        if (!identifierCharacters().contains(c))
            c = L'_';
    // A property name component may not start with a digit.
    if (!legal.empty() && legal.front() >= L'0' && legal.front() <= L'9')
        legal.insert(legal.begin(), L'_');
    return util::toUTF8FromUTF16(legal);
}

// A null value still writes the attribute, with an empty text.
void writeStringAttribute(const usdl::UsdPrim& prim, const AttributeNamespace& name, const wchar_t* value) {
    writeValue(prim, name, usdl::SdfValueTypeNames->String,
               value != nullptr ? util::toUTF8FromUTF16(value) : std::string());
}

void writeArrayAttribute(const usdl::UsdPrim& prim, const AttributeNamespace& name,
                         const std::vector<std::int32_t>& values) {
    writeValue(prim, name, usdl::SdfValueTypeNames->IntArray, usdl::VtArray<std::int32_t>(values));
}

void writeArrayAttribute(const usdl::UsdPrim& prim, const AttributeNamespace& name, const std::vector<double>& values) {
    writeValue(prim, name, usdl::SdfValueTypeNames->DoubleArray, usdl::VtArray<double>(values));
}

void writeArrayAttribute(const usdl::UsdPrim& prim, const AttributeNamespace& name,
                         const std::vector<std::wstring>& values) {
    usdl::VtArray<std::string> texts;
    texts.reserve(values.size());
    for (const std::wstring& v : values)
        texts.push_back(util::toUTF8FromUTF16(v));
    writeValue(prim, name, usdl::SdfValueTypeNames->StringArray, std::move(texts));
}

// std::vector<bool> packs its items as bits and has no plain bool storage to copy from, so the
// array is built from its iterators.
void writeArrayAttribute(const usdl::UsdPrim& prim, const AttributeNamespace& name, const std::vector<bool>& values) {
    writeValue(prim, name, usdl::SdfValueTypeNames->BoolArray, usdl::VtArray<bool>(values.begin(), values.end()));
}

// Groups the values by key before writing, because a key may occur several times and an attribute
// can be set to just one value. Two floats 10 and 20 under "area" become the array [10, 20]; a key
// that occurs once becomes an array of one. Null reports write nothing.
void writeReportAttributes(const usdl::UsdPrim& prim, const std::shared_ptr<gnrx::Reports>& reports) {
    if (!reports)
        return;
    // A null key counts as the empty key, so its values are grouped together.
    auto keyOf = [](const gnrx::Reports::Key& key) { return key ? *key : std::wstring(); };
    std::unordered_map<std::wstring, std::vector<std::wstring>> strings;
    for (const auto& [key, value] : reports->strings)
        strings[keyOf(key)].push_back(value ? *value : std::wstring());
    std::unordered_map<std::wstring, std::vector<double>> floats;
    for (const auto& [key, value] : reports->floats)
        floats[keyOf(key)].push_back(value);
    std::unordered_map<std::wstring, std::vector<bool>> bools;
    for (const auto& [key, value] : reports->bools)
        bools[keyOf(key)].push_back(value);
    for (const auto& [key, values] : strings)
        writeArrayAttribute(prim, with(REPORTS_NAMESPACE, legalizeAttributeKey(key)), values);
    for (const auto& [key, values] : floats)
        writeArrayAttribute(prim, with(REPORTS_NAMESPACE, legalizeAttributeKey(key)), values);
    for (const auto& [key, values] : bools)
        writeArrayAttribute(prim, with(REPORTS_NAMESPACE, legalizeAttributeKey(key)), values);
}

// INCLUDE keeps the keys that start with the prefix and strips it; EXCLUDE drops those keys and
// leaves the rest unchanged. With the prefix "m/", INCLUDE turns "m/owner" into "owner" and skips
// "height", while EXCLUDE writes "height" and skips "m/owner". An empty prefix lets every key
// through in both modes.
void writeAttributes(const usdl::UsdPrim& prim, const AttributeNamespace& space, const gnr::AttributeMap& map,
                     const std::wstring& prefix, AttributeMode mode) {
    std::size_t count = 0;
    const wchar_t* const* keys = map.getKeys(&count);
    for (std::size_t i = 0; i < count; ++i) {
        const std::wstring key = keys[i];
        // compare cuts the range at the end of the key, so a key shorter than the prefix is simply
        // unequal and does not throw.
        const bool prefixed = key.compare(0, prefix.size(), prefix) == 0;
        std::wstring name = key;
        if (mode == AttributeMode::INCLUDE && !prefix.empty()) {
            if (!prefixed)
                continue;
            name.erase(0, prefix.size());
        } else if (mode == AttributeMode::EXCLUDE && !prefix.empty() && prefixed) {
            continue;
        }
        // The try block sits inside the loop, so a value that fails costs its own attribute and
        // the rest are still written.
        try {
            // The legalized name goes to USD, but the value is looked up with the original key,
            // the one the map knows.
            writeEntry(prim, with(space, legalizeAttributeKey(name)), map, keys[i]);
        } catch (const std::exception& e) {
            gnrx::LogFormatter(gnr::LOG_WARNING,
                               "Caught exception while writing USD attribute %s: %s (will be ignored)") %
                util::toOSNarrow(key) % e.what();
        }
    }
}

} // namespace usd

// Writes up to four groups: object metadata, the object id, the rule's start data and the user's
// rule attributes. Without an attribute map just the rule's start data is written.
void USDEncoderState::writeInitialShapeAttributes(const usdl::UsdPrim& prim, const gnrx::InitialShape& initialShape) {
    const gnr::AttributeMap* attributes = initialShape.getAttributeMap();
    if (attributes != nullptr) {
        usd::writeAttributes(prim, usd::OBJECT_NAMESPACE, *attributes, usd::METADATA_ATTRIBUTE_PREFIX,
                             usd::AttributeMode::INCLUDE);
        // The type is checked first, so an id stored as a number, for example, is left out and not
        // read as a string.
        if (attributes->getType(usd::OBJECT_ID_ATTRIBUTE_KEY.c_str()) == gnr::Attributable::PT_STRING)
            usd::writeStringAttribute(prim, usd::ID_NAMESPACE,
                                      attributes->getString(usd::OBJECT_ID_ATTRIBUTE_KEY.c_str()));
    }
    // The seed, rule file and start rule go through a temporary map, so they get their names and
    // types from the same code as the other attributes.
    const std::unique_ptr<gnr::AttributeMapBuilder, gnrx::GNRUtils::ObjectDestroyer> builder(
        gnr::AttributeMapBuilder::create());
    builder->setInt(util::fromOSNarrow(usd::RANDOM_SEED_ATTRIBUTE).c_str(), initialShape.getRandomSeed());
    builder->setString(util::fromOSNarrow(usd::RULE_FILE_ATTRIBUTE).c_str(), initialShape.getRuleFile());
    builder->setString(util::fromOSNarrow(usd::START_RULE_ATTRIBUTE).c_str(), initialShape.getStartRule());
    const std::unique_ptr<const gnr::AttributeMap, gnrx::GNRUtils::ObjectDestroyer> rule(builder->createAttributeMap());
    usd::writeAttributes(prim, usd::RULE_NAMESPACE, *rule, L"", usd::AttributeMode::INCLUDE);
    // Here "/" is the prefix to leave out: "height" is written and "/height" is not.
    if (attributes != nullptr)
        usd::writeAttributes(prim, usd::RULE_USER_NAMESPACE, *attributes, L"/", usd::AttributeMode::EXCLUDE);
}

// Moves the geometry near the origin and remembers the way back in shapeTranslation. With a bottom
// centre of (10, 0, 20) and a global offset of (100, 0, 0), the geometry is moved by (-10, 0, -20)
// and shapeTranslation becomes (110, 0, 20). Small coordinates keep their precision when stored as
// floats.
std::vector<gnrx::EncodePreparator::FinalizedInstance> USDEncoderState::prepareInstances() {
    gnrx::BoundingBox box;
    preparator->getBoundingBox(box);
    const std::vector<double> c = box.getCenterBottom();
    for (int i = 0; i < 3; ++i)
        shapeTranslation[i] = c[static_cast<std::size_t>(i)] + globalOffset[i];
    // Must be set before the instances are fetched, since the preparator applies these flags while
    // finalizing.
    preparationFlags.offset(-c[0], -c[1], -c[2]);
    std::vector<gnrx::EncodePreparator::FinalizedInstance> instances;
    preparator->fetchFinalizedInstances(instances, preparationFlags);
    return instances;
}

// Defines the shape's prim in its layer, then gives each finalized instance an asset and a prim
// that references it. Several shapes can share a layer: defining the layer root again finds the
// existing prim.
void USDEncoderState::encodeInitialShape(const gnrx::InitialShape& initialShape, std::size_t initialShapeIndex) {
    const std::int32_t layer = getLayerIndex(initialShapeIndex);
    const std::string primName = makeInitialShapeName(initialShape.getName());
    const usdl::UsdStageRefPtr stage = getLayerStage(layer);
    const usdl::SdfPath layerRoot = getLayerRootPath(layer);
    usdl::UsdModelAPI(stage->DefinePrim(layerRoot, usd::TOKEN_XFORM)).SetKind(usd::KIND_GROUP);
    const usdl::UsdPrim shapePrim = stage->DefinePrim(layerRoot.AppendChild(usdl::TfToken(primName)), usd::TOKEN_XFORM);
    // USD's model hierarchy wants a model's parents to be groups, hence the group kind on the
    // layer root and assembly, itself a kind of group, on the shape.
    usdl::UsdModelAPI(shapePrim).SetKind(usd::KIND_ASSEMBLY);
    writeInitialShapeAttributes(shapePrim, initialShape);

    // prepareInstances runs once, before the first pass, and so sets the shapeTranslation that
    // writeInstancePrim uses for all of this shape's instances.
    for (const gnrx::EncodePreparator::FinalizedInstance& instance : prepareInstances()) {
        const std::string shapeName = makeShapeName(instance.getShapeName());
        AssetRef asset = getAsset(instance);
        // An empty path means the instance has no geometry to share and lives in the common asset
        // file, under a path made from the shape and instance names. `asset` is a copy, so the
        // cached entry keeps its empty path and the next such instance gets a path of its own.
        if (asset.primPath.IsEmpty())
            asset.primPath =
                usd::GENERATED_PRIM_PATH.AppendChild(usdl::TfToken(primName)).AppendChild(usdl::TfToken(shapeName));
        writeAsset(asset, instance);
        writeInstancePrim(stage, shapePrim.GetPath().AppendChild(usdl::TfToken(shapeName)), asset,
                          instance.getTransformation(), instance.getReports());
    }
}

// Instances with equal geometry and materials share one asset. Those without a prototype use the
// empty key and so share a single file, though not a prim.
AssetRef USDEncoderState::getAsset(const gnrx::EncodePreparator::FinalizedInstance& instance) {
    AssetKey key = *usd::EMPTY_PROTOTYPE_KEY;
    if (instance.getPrototypeIndex() != gnrx::EncodePreparator::FinalizedInstance::NO_PROTOTYPE_INDEX)
        key = AssetKey{instance.getGeometry(), instance.getMaterials()};
    auto it = assetCache.find(key);
    // Looked up before inserting, because createAsset takes a unique file name and opens a stage,
    // which must not happen again for a known key.
    if (it == assetCache.end())
        it = assetCache.emplace(key, createAsset(key)).first;
    return it->second;
}

AssetRef USDEncoderState::createAsset(const AssetKey& key) {
    const std::wstring name = key.geometry ? getAssetName(key.geometry) : usd::SHARED_ASSET_NAME;
    // Made unique because two keys can carry one name, such as the same geometry with different
    // materials.
    const std::wstring file = makeUniqueFilePath(usd::ASSETS_FOLDER.wstring() + usd::LAYER_NAME_SEPARATOR + name +
                                                 usd::encoderExtensions().item(usd::LAYER_EXTENSION_ITEM));
    AssetRef asset;
    asset.stage = getStage(contentDirectory->path / util::toOSNarrow(file));
    // Without geometry the path stays empty, which is the sign encodeInitialShape looks for.
    if (key.geometry)
        asset.primPath =
            usdl::SdfPath(usd::ROOT_PRIM_PATH + util::toOSNarrow(namePreparator.legalized(name, usd::ENTITY_PRIM)));
    return asset;
}

std::wstring USDEncoderState::getAssetName(const std::shared_ptr<gnrx::Geometry>& geometry) {
    const gnrx::URIPtr uri = geometry ? geometry->getURI() : nullptr;
    if (!uri)
        return L"unknown";
    if (uri->getScheme() == gnrx::URI::SCHEME_BUILTIN)
        return uri->getPath();
    // A composite URI in a rule package names a file inside it, so its base name is usable like
    // that of a plain file. Other schemes, and geometry without a URI, give "unknown".
    if (uri->getScheme() == gnrx::URI::SCHEME_FILE || (uri->isComposite() && uri->getScheme() == gnrx::URI::SCHEME_RPK))
        return uri->getBaseName();
    return L"unknown";
}

void USDEncoderState::writeAsset(const AssetRef& asset, const gnrx::EncodePreparator::FinalizedInstance& instance) {
    // The prim's presence shows that the asset has been written, so later instances of a cached
    // asset return here without writing the mesh again.
    if (asset.stage->GetPrimAtPath(asset.primPath))
        return;
    const std::shared_ptr<gnrx::Geometry>& geometry = instance.getGeometry();
    static const std::vector<std::shared_ptr<gnrx::Mesh>> NO_MESHES;
    // The mesh comes first because the bindings need what writeMesh returns. Null geometry is
    // written with an empty list of meshes.
    const WrittenMesh written = writeMesh(asset, geometry ? geometry->getMeshes() : NO_MESHES, instance.getMaterials());
    prepareMaterials(instance.getMaterials());
    writeMaterialBindings(asset, written);
}

void USDEncoderState::writeInstancePrim(const usdl::UsdStageRefPtr& stage, const usdl::SdfPath& path,
                                        const AssetRef& asset, const std::vector<double>& transformation,
                                        const std::shared_ptr<gnrx::Reports>& reports) {
    const usdl::UsdGeomXform xform = usdl::UsdGeomXform::Define(stage, path);
    usdl::GfMatrix4d matrix;
    if (transformation.size() == 16)
        for (std::size_t i = 0; i < 16; ++i)
            matrix[i / 4][i % 4] = transformation[i];
    // Times the translation on the right: a point is placed by the instance, then moved.
    for (std::size_t row = 0; row < 4; ++row)
        for (std::size_t column = 0; column < 3; ++column)
            matrix[row][column] += matrix[row][3] * shapeTranslation[column];
    xform.MakeMatrixXform().Set(matrix);
    const std::string file = std::filesystem::path(asset.stage->GetRootLayer()->GetRealPath()).filename().string();
    // The reference is relative to the layer that holds it, so the output folder can be moved or
    // packed without breaking it.
    const std::string reference = util::toOSNarrow(usd::PARENT_FOLDER.wstring() + usd::LAYER_NAME_SEPARATOR +
                                                   usd::ASSETS_FOLDER.wstring() + usd::LAYER_NAME_SEPARATOR) +
                                  file;
    xform.GetPrim().GetReferences().AddReference(reference, asset.primPath);
    // Lets USD share one prototype among prims with the same reference. Opinions on prims below an
    // instanceable one are ignored, so the reports are written on the instance prim itself.
    xform.GetPrim().SetInstanceable(true);
    usd::writeReportAttributes(xform.GetPrim(), reports);
}

// Must run before deliver, which saves the stages and lists the root layer just when its stage has
// been opened.
void USDEncoderState::writeRootStage() {
    const usdl::UsdStageRefPtr root = getStage(rootLayerPath);
    const usdl::SdfPath rootPath(usd::ROOT_PRIM_PATH + makePrimName(baseName));
    usdl::UsdModelAPI(root->DefinePrim(rootPath, usd::TOKEN_XFORM)).SetKind(usd::KIND_GROUP);
    const std::filesystem::path rootFolder = std::filesystem::path(root->GetRootLayer()->GetRealPath()).parent_path();
    for (std::size_t layer = 0; layer < layerComponents.size(); ++layer) {
        usdl::SdfPath path = rootPath;
        // Defines one prim per component: {"a", "b"} gives "a" below the root prim and "b" below
        // "a". Layers that begin with the same components meet the prims already defined and share
        // them.
        for (const std::string& component : layerComponents[layer]) {
            path = path.AppendChild(usdl::TfToken(component));
            root->DefinePrim(path, usd::TOKEN_XFORM);
        }
        const auto index = static_cast<std::int32_t>(layer);
        const usdl::UsdStageRefPtr stage = getLayerStage(index);
        const usdl::SdfPath layerRoot = getLayerRootPath(index);
        // A layer that received no initial shape has no prim to reference: its file is written,
        // its chain stays without a reference.
        if (!stage->GetPrimAtPath(layerRoot))
            continue;
        const std::string relative =
            std::filesystem::path(stage->GetRootLayer()->GetRealPath()).lexically_relative(rootFolder).generic_string();
        // The target prim is named in the reference, so the layer needs no default prim for it to
        // resolve.
        root->GetPrimAtPath(path).GetReferences().AddReference(relative, layerRoot);
    }
}
