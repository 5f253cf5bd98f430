/*
 * Keeps what one USD generation shares between its steps: options, mesh preparation, names, layers
 * and open stages. readOptions comes first, since it fills the layers and the output location that
 * the later calls use. Names are made unique in one namespace per entity, while layer names get a
 * namespace per parent group. getLayerStage leads from a layer index to a unique file path and,
 * through getStage, to a stage that is created once and then reused.
 */
#include "encoder/USDEncoderState.h"

#include "encoder/USDOptions.h"
#include "library/USDConstants.h"

#include "gnr/LogLevel.h"
#include "gnrx/LogFormatter.h"
#include "gnrx/StatusException.h"
#include "gnrx/URI.h"

#include "util/base/StringConversion.h"

#include <algorithm>
#include <stdexcept>

namespace {

const std::wstring LAYER_NAMES_KEY = L"layerNames";
const std::wstring LAYER_MAPPING_KEY = L"layerMapping";
const std::wstring DEFAULT_LAYER_NAME = L"unknown";

// The geometry must not be null. One without a URI gives an empty text, which sorts before any
// other.
std::wstring uriText(const std::shared_ptr<gnrx::Geometry>& geometry) {
    const gnrx::URIPtr uri = geometry->getURI();
    return uri ? uri->getText() : std::wstring();
}

// Splits "a/b" into "a" and "b", and keeps empty pieces, so "a//b" gives three. Even an empty name
// gives one component, so the result is never empty and callers may use back() on it.
std::vector<std::wstring> splitLayerName(const std::wstring& name) {
    std::vector<std::wstring> components;
    std::size_t start = 0;
    for (;;) {
        const std::size_t slash = name.find(usd::LAYER_NAME_SEPARATOR, start);
        components.push_back(name.substr(start, slash == std::wstring::npos ? std::wstring::npos : slash - start));
        if (slash == std::wstring::npos)
            return components;
        start = slash + 1;
    }
}

} // namespace

// assetCache is ordered by this, so it must stay a strict weak ordering. Distinct geometry objects
// with equal URI text and equivalent materials count as the same key and share one asset.
bool AssetKeyLess::operator()(const AssetKey& a, const AssetKey& b) const {
    if (!a.geometry || !b.geometry)
        return !a.geometry && b.geometry;
    const std::wstring textA = uriText(a.geometry);
    const std::wstring textB = uriText(b.geometry);
    if (textA != textB)
        return textA < textB;
    // Equal sizes from here on make one index valid for both lists in the loop below.
    if (a.materials.size() != b.materials.size())
        return a.materials.size() < b.materials.size();
    const common::ContentLess less;
    for (std::size_t i = 0; i < a.materials.size(); ++i) {
        // Both directions are tested because `less` alone cannot show equality; the loop moves on
        // only when the two materials are equivalent.
        if (less(a.materials[i], b.materials[i]))
            return true;
        if (less(b.materials[i], a.materials[i]))
            return false;
    }
    return false;
}

USDEncoderState::USDEncoderState(gnr::Callbacks* callbacks) : callbacks(callbacks) {
    // Every entity needs its namespace before the first name is made, because the lookups use
    // at(), which throws for a missing key.
    for (const std::int32_t key : usd::NAMESPACE_CREATION_ORDER)
        namespaces[key] = namePreparator.newNamespace();
}

// Members are destroyed in reverse order of declaration, which would remove the two directories
// while `stages` still held its stages. The other containers are emptied too because they may hold
// further references that keep a stage open.
USDEncoderState::~USDEncoderState() {
    // Stages go before the folders that hold their files; the texture output before its folder.
    assetCache.clear();
    layerStages.clear();
    materialPaths.clear();
    stages.clear();
    textureOutput.reset();
}

usdl::UsdStageRefPtr USDEncoderState::getStage(const std::filesystem::path& path) {
    const std::string key = path.string();
    auto it = stages.find(key);
    if (it == stages.end()) {
        usdl::UsdStageRefPtr stage;
        // An exception and a null stage end in the same error below. Nothing is stored on failure,
        // so a later call for the path tries again.
        try {
            stage = usdl::UsdStage::CreateNew(key);
        } catch (const std::exception&) {
        }
        if (!stage) {
            gnrx::LogFormatter(gnr::LOG_ERROR, "Unable to create USD layer at %1%") % key;
            throw gnrx::StatusException(gnr::STATUS_COULD_NOT_OPEN_FILE);
        }
        it = stages.emplace(key, std::move(stage)).first;
    }
    usdl::UsdGeomSetStageMetersPerUnit(it->second, 1.0);
    return it->second;
}

// The name is made unique as wide text first and only then converted to narrow text.
std::string USDEncoderState::makeName(const std::wstring& name, usd::NameEntity entity) {
    return util::toOSNarrow(namePreparator.legalizedAndUniquified(name, entity, namespaces.at(entity)));
}

std::string USDEncoderState::makeShapeName(const std::wstring& name) {
    return makeName(name, usd::ENTITY_SHAPE);
}

std::string USDEncoderState::makeMaterialName(const std::wstring& name) {
    return makeName(name, usd::ENTITY_MATERIAL);
}

std::string USDEncoderState::makePrimName(const std::wstring& name) {
    return makeName(name, usd::ENTITY_PRIM);
}

std::string USDEncoderState::makeInitialShapeName(const std::wstring& name) {
    return makeName(name, usd::ENTITY_INITIAL_SHAPE);
}

std::wstring USDEncoderState::makeUniqueFilePath(const std::wstring& relativePath) {
    std::wstring text = relativePath;
    std::replace(text.begin(), text.end(), L'\\', L'/');
    std::wstring extension;
    const std::size_t slash = text.rfind(L'/');
    const std::size_t dot = text.rfind(L'.');
    // A dot counts as the start of an extension only after the last slash and not directly behind
    // it: "a.b/c" and "a/.x" have none, and "a/x.y.png" has ".png". The stem alone is made unique,
    // so "a/x.png" and "a/x.jpg" also end up with different stems.
    if (dot != std::wstring::npos && (slash == std::wstring::npos || dot > slash + 1)) {
        extension = text.substr(dot);
        text.erase(dot);
    }
    return namePreparator.legalizedAndUniquified(text, usd::ENTITY_FILE_PATH, namespaces.at(usd::ENTITY_FILE_PATH)) +
           extension;
}

// The mesh options must be read before setupPreparation, which builds its flags from `triangulate`
// and `meshMerging`.
void USDEncoderState::readOptions(const gnr::AttributeMap* options) {
    const usd::USDOptions read = usd::USDOptions::read(options);
    bypass = read.bypassOutputCallbacks;
    errorFallback = read.errorFallback;
    usd::readPoint3Option(options, L"globalOffset", globalOffset);
    triangulate = read.triangulateMeshes;
    meshMerging = usd::readMeshMergingOption(options);
    setupPreparation();
    setupOutput(options);
    readLayers(options);
}

void USDEncoderState::setupPreparation() {
    using Flags = gnrx::EncodePreparator::PreparationFlags;
    // The preparator works in the state's own mesh and material namespaces, and makeMaterialName
    // draws on the same material namespace.
    preparator = gnrx::EncodePreparator::create(true, namePreparator, namespaces.at(usd::ENTITY_MESH),
                                                namespaces.at(usd::ENTITY_MATERIAL), nullptr);
    // Instancing goes together with merging by material; any other merging value turns instancing
    // off and merges everything.
    const bool byMaterial = meshMerging == usd::PER_INITIAL_SHAPE_BY_MATERIAL;
    preparationFlags.instancing(byMaterial)
        .meshMerging(byMaterial ? gnrx::MeshMerging::MERGE_BY_MATERIAL : gnrx::MeshMerging::MERGE_ALL)
        .triangulate(triangulate)
        .processHoles(gnrx::HoleProcessor::TRIANGULATE_FACES_WITH_HOLES)
        .processVertexNormals(gnrx::VertexNormalProcessor::SET_MISSING)
        .indexSharing(Flags::INDICES_SAME_FOR_ALL_VERTEX_ATTRIBUTES)
        .mergeVertices(true)
        .cleanupVertexNormals(true)
        .cleanupUVs(true);
}

void USDEncoderState::readLayers(const gnr::AttributeMap* options) {
    layerMapping.clear();
    usd::readIntArrayOption(options, LAYER_MAPPING_KEY, layerMapping);
    std::vector<std::wstring> names;
    usd::readStringArrayOption(options, LAYER_NAMES_KEY, names);
    // At least one layer must exist, because layer 0 is the fallback for a bad index.
    if (names.empty())
        names.push_back(DEFAULT_LAYER_NAME);
    legalizeLayerNames(names);
}

// Works level by level from the outermost component, so a layer's first d components are already
// legalized when level d uses them as its group key. For "A/x", "A/x" and "B/x" the first two
// share group A and the second x is renamed, while the x in B keeps its name because it has its
// own namespace.
void USDEncoderState::legalizeLayerNames(const std::vector<std::wstring>& names) {
    std::vector<std::vector<std::wstring>> components;
    components.reserve(names.size());
    std::size_t depth = 0;
    for (const std::wstring& name : names) {
        components.push_back(splitLayerName(name));
        depth = std::max(depth, components.back().size());
    }
    mGroupNamespaces.clear();
    mGroupNames.clear();
    for (std::size_t d = 0; d < depth; ++d) {
        for (std::vector<std::wstring>& layer : components) {
            if (layer.size() <= d)
                continue;
            const std::vector<std::wstring> group(layer.begin(), layer.begin() + static_cast<std::ptrdiff_t>(d));
            NamespacePtr& ns = mGroupNamespaces[group];
            if (!ns)
                ns = namePreparator.newNamespace();
            // A last component names a layer and gets a new unique name each time, while an inner
            // one is a group that several layers may share. Both draw on the same namespace, so a
            // layer "A" and a group "A" receive different names.
            if (d + 1 == layer.size())
                layer[d] = namePreparator.legalizedAndUniquified(layer[d], usd::ENTITY_PRIM, ns);
            else
                layer[d] = legalizeGroupName(group, layer[d], ns);
        }
    }
    layerComponents.clear();
    for (const std::vector<std::wstring>& layer : components) {
        std::vector<std::string> narrow;
        for (const std::wstring& component : layer)
            narrow.push_back(util::toOSNarrow(component));
        layerComponents.push_back(std::move(narrow));
    }
    // One empty slot per layer, filled by getLayerStage on first use.
    layerStages.assign(layerComponents.size(), nullptr);
}

std::wstring USDEncoderState::legalizeGroupName(const std::vector<std::wstring>& group, const std::wstring& component,
                                                const NamespacePtr& ns) {
    // The key pairs the legalized parent group with the component's original text, so a repeated
    // group finds the name made the first time instead of a second, renamed one.
    auto [it, inserted] = mGroupNames.try_emplace({group, component});
    if (inserted)
        it->second = namePreparator.legalizedAndUniquified(component, usd::ENTITY_PRIM, ns);
    return it->second;
}

// The mapped value is returned unchecked and may be negative or too large; checkLayerIndex deals
// with that.
std::int32_t USDEncoderState::getLayerIndex(std::size_t initialShapeIndex) const {
    if (initialShapeIndex < layerMapping.size())
        return layerMapping[initialShapeIndex];
    gnrx::LogFormatter(gnr::LOG_WARNING, "invalid layer mapping for initial shape %1%, falling back to layer 0") %
        static_cast<unsigned long long>(initialShapeIndex);
    return 0;
}

std::int32_t USDEncoderState::checkLayerIndex(std::int32_t layer) const {
    if (layer >= 0 && static_cast<std::size_t>(layer) < layerComponents.size())
        return layer;
    gnrx::LogFormatter(gnr::LOG_WARNING, "Invalid layer index %1% (there are %2% layer(s)), falling back to layer 0.") %
        layer % static_cast<unsigned long long>(layerComponents.size());
    // Without any layer even 0 would be out of range, so this throws instead of falling back.
    if (layerComponents.empty())
        throw std::logic_error("the layers were not read");
    return 0;
}

// The reference points into layerComponents and is valid only until the layer names are legalized
// again.
const std::vector<std::string>& USDEncoderState::getLayerComponents(std::int32_t layer) const {
    return layerComponents[static_cast<std::size_t>(checkLayerIndex(layer))];
}

usdl::SdfPath USDEncoderState::getLayerRootPath(std::int32_t layer) const {
    return usdl::SdfPath(usd::ROOT_PRIM_PATH + getLayerComponents(layer).back());
}

usdl::UsdStageRefPtr USDEncoderState::getLayerStage(std::int32_t layer) {
    const auto index = static_cast<std::size_t>(checkLayerIndex(layer));
    usdl::UsdStageRefPtr& slot = layerStages[index];
    if (!slot) {
        // Only the last component names the file, so layers "A/x" and "B/x" ask for the same path
        // and makeUniqueFilePath gives the second a different one.
        const std::wstring fileName = util::fromOSNarrow(layerComponents[index].back()) +
                                      usd::encoderExtensions().item(usd::LAYER_EXTENSION_ITEM);
        const std::filesystem::path path =
            contentDirectory->path /
            util::toOSNarrow(makeUniqueFilePath(usd::LAYERS_FOLDER.wstring() + usd::LAYER_NAME_SEPARATOR + fileName));
        // The folder must exist before getStage creates the file in it. This also needs
        // contentDirectory, so setupOutput must have run.
        std::filesystem::create_directories(path.parent_path());
        slot = getStage(path);
    }
    return slot;
}
