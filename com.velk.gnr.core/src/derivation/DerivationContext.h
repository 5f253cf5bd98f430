#pragma once

#include "assets/GeometryConverter.h"
#include "derivation/AssetCache.h"
#include "derivation/KeyedAttributeTables.h"
#include "derivation/LocalEditKeys.h"
#include "derivation/SRLEnvironment.h"
#include "derivation/StyleSelectorSlots.h"
#include "gnrx/AssetError.h"
#include "rulefile/SRB.h"
#include "shape/Shape.h"
#include "shape/ShapeRandom.h"
#include "shapeattributes/AttributeStore.h"
#include "shapeattributes/MapAttributeStore.h"

#include "util/GeometryPtr.h"
#include "util/Matrix.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace gnr {
class AttributeMap;
class Cache;
class Callbacks;
class OcclusionSet;
} // namespace gnr

namespace gnrx {
class InitialShape;
class ResolveMap;
class SRLError;
} // namespace gnrx

namespace core {

namespace ops {
class InitialShapeSelectors;
}
class Occluder;

// An initial shape's geometry as the derivation uses it.
struct ConvertedGeometry {
    util::GeometryPtr geometry;
    // The offset by which the geometry was moved to its local origin.
    std::array<double, 3> originOffset{0.0, 0.0, 0.0};
    // Per edge of the converted geometry, the index of the edge it came from (only when asked
    // for; may stay empty).
    std::vector<std::uint32_t> edgeIndices;
    // Nobody else references the geometry: the start shape may take it as its own.
    bool own = false;
};

// The initial shape's geometry as core geometry, moved to its local origin; conversion warnings
// are appended to the text given. wantEdgeIndices asks for the edge index list.
ConvertedGeometry convertInitialShapeGeometry(const gnrx::InitialShape& shape, bool wantEdgeIndices,
                                              std::wstring& warnings);
// The start shape of a derivation on converted geometry: a single face is taken as a lot, any
// other geometry gets its scope aligned to it. The pivot stays in the shape. A geometry of its
// own (own, and this the only handle) is placed in place rather than copied.
std::unique_ptr<Shape> createStartShape(util::GeometryPtr geometry, bool own = false);
// An initial shape as a new core shape, exactly as a derivation context starts from it: the
// origin receives the offset of its coordinates, the warnings the initial shape's own warnings
// followed by those of the conversion.
std::unique_ptr<Shape> createCoreShape(const gnrx::InitialShape& initialShape, std::array<double, 3>& origin,
                                       std::wstring& warnings);

// The rule file of the key under the resolve map, from the cache when it holds it: throws
// gnrx::StatusException 30 when it resolves to no rule file of this runtime, and whatever the
// resolution throws.
std::shared_ptr<srb::SRB> resolveRuleFile(gnr::Cache* cache, const std::wstring& key,
                                          const gnrx::ResolveMap* resolveMap);

// Messages one generate call has logged, shared by its derivation contexts on any thread.
class LoggedOnce {
public:
    // True the first time the key is offered.
    bool first(const std::wstring& key);

private:
    std::mutex mMutex;
    std::unordered_set<std::wstring> mKeys;
};

// What a derivation context reads of an initial shape.
struct InitialShapeData {
    std::wstring ruleFile;
    // The loaded rule file; when set it is used instead of resolving ruleFile.
    std::shared_ptr<srb::SRB> srb;
    std::wstring startRule;
    std::wstring name;
    std::int32_t randomSeed = 0;
    const gnr::AttributeMap* attributes = nullptr; // null: no attributes
    const gnrx::ResolveMap* resolveMap = nullptr;
    std::wstring geometryWarnings;
    // Converts the geometry, appending warnings to the text given; wantEdgeIndices asks for the
    // edge index list (the initial shape has per-edge attribute arrays).
    std::function<ConvertedGeometry(bool wantEdgeIndices, std::wstring& warnings)> convertGeometry;
    // Where the call notes the attribute warnings it has logged (each once per attribute and
    // problem); null: every context logs its own.
    LoggedOnce* attributeWarnings = nullptr;
};

// The per-edge attribute arrays of an initial shape ("/edgeattr/" keys without the prefix); a
// map is null when the initial shape had no array of its kind.
struct EdgeAttributes {
    // The initial shape's meshes merged into one mesh (first mesh's name) without normals, UV
    // indices or cache, placed by T(pivot) R(pivot) x scope matrix x fit matrix. Built on the
    // first call under the mutex and kept; never changed afterwards, so callers read it unlocked.
    const util::Mesh& worldMesh();
    // Whether worldMesh has been built.
    bool hasWorldMesh();

    const Shape* shape = nullptr;
    std::unique_ptr<std::unordered_map<std::wstring, std::vector<unsigned char>>> boolArrays;
    std::unique_ptr<std::unordered_map<std::wstring, std::vector<double>>> floatArrays;
    std::unique_ptr<std::unordered_map<std::wstring, std::vector<std::wstring>>> stringArrays;
    void* spare = nullptr;
    std::mutex mutex;

private:
    std::unique_ptr<util::Mesh> mWorldMesh; // guarded by mutex until built
};

// Everything the derivation of one initial shape shares: the rule file, the start shape placed
// on its geometry, the attribute values, the frozen "/srlenv/" settings, the local edits, the
// placement in the world and the per-edge attributes. Built on one thread; afterwards only the
// attribute store (own lock) and the random streams (attribute initialisation only) change.
class DerivationContext : public std::enable_shared_from_this<DerivationContext> {
public:
    // Throws gnrx::StatusException 31 without a rule file name, 33 for a rule file with errors
    // (and whatever resolving it throws), std::runtime_error for an array over the maximum array
    // size, util::RuntimeErrorST for an attribute of an unsupported type.
    DerivationContext(const InitialShapeData& initialShape, gnr::Callbacks* callbacks, gnr::Cache* cache,
                      std::vector<const gnr::OcclusionSet*> occlusionSets, std::uint64_t occlusionHandle,
                      std::uint64_t initialShapeIndex);
    // From an initial shape of the generation: its geometry converted centred on its vertex
    // centroid (with the corner map as edge index list when it has per-edge attributes). Throws
    // as above, std::invalid_argument for a shape without geometry.
    // With `ruleFile` set it is taken for the initial shape's rule file instead of resolving it.
    DerivationContext(const gnrx::InitialShape& initialShape, gnr::Callbacks* callbacks, gnr::Cache* cache,
                      std::vector<const gnr::OcclusionSet*> occlusionSets, std::uint64_t occlusionHandle,
                      std::uint64_t initialShapeIndex, std::shared_ptr<srb::SRB> ruleFile = nullptr,
                      LoggedOnce* attributeWarnings = nullptr);
    DerivationContext(const DerivationContext&) = delete;
    DerivationContext& operator=(const DerivationContext&) = delete;
    virtual ~DerivationContext();

    // Builds the street classification for the street width method of a rule prefix.
    using SelectorBuilder =
        std::function<std::shared_ptr<const ops::InitialShapeSelectors>(const srb::SRB::MethodRecord&)>;
    // The street classification of a rule prefix, made on the first request: `build` runs for
    // prefix + "$streetWidth" "(D)D" when the initial shape has street widths or that method is
    // public; otherwise, or while this thread is building one (the street width function asked
    // again), null. What the first request answers is kept for the prefix; a nested request and
    // a build that throws keep nothing. Threads wait for a build in progress. std::runtime_error
    // "No method '<name>' found in srb!" when the rule file lacks the method.
    const ops::InitialShapeSelectors* getInitialShapeSelectors(const std::wstring& prefix,
                                                               const SelectorBuilder& build);

    // The "/srlenv/maxArraySize" setting, 0 when negative.
    std::int32_t getMaxArraySize() const;
    // The random stream of a rule function, made on first use from the function's identity and
    // the seed.
    ShapeRandom& getRandomStream(const srb::SRB::MethodRecord* function, std::uint32_t seed);
    // The seed of a new random stream (what getRandomStream seeds with).
    static std::uint32_t randomStreamSeed(const srb::SRB::MethodRecord& function, std::uint32_t seed);

    std::unique_ptr<Shape> initialShape;
    std::vector<gnrx::AssetErrorPtr> assetErrors;
    std::shared_ptr<srb::SRB> ruleFile;
    AttributeStore attributeStore;
    MapAttributeStoreBuilder streetWidths;
    std::unique_ptr<const SRLSettings> environment;
    std::wstring initialShapeName;
    std::array<double, 3> worldOrigin{0.0, 0.0, 0.0};
    util::Vector3f worldOrientation{0, 0, 0};
    util::Matrixf worldRotation = util::Matrixf::identity();
    const gnrx::ResolveMap* resolveMap;
    gnr::Callbacks* callbacks;
    gnr::Cache* cache;
    std::uint64_t initialShapeIndex;
    // Made after the pointers above; declared before the asset caches, so destroyed after them.
    GeometryConverter geometryConverter;
    // The resolved geometry, texture, text, table and material assets of the rules, with their
    // records (destroyed before the converter above).
    AssetCaches assetCaches;
    std::vector<const gnr::OcclusionSet*> occlusionSets;
    // The inter-occluders of the occlusion sets of this runtime, in set order.
    std::vector<const Occluder*> interOccluders;
    std::uint64_t occlusionHandle;
    // The intra-occluder of the second derivation pass (null before it); installing one deletes
    // the one held before.
    std::unique_ptr<Occluder> intraOccluder;
    LocalEditNode localEdits;
    bool hasStreetWidths = false;
    std::unordered_map<const srb::SRB::MethodRecord*, ShapeRandom> randomStreams;
    std::unique_ptr<EdgeAttributes> edgeAttributes;
    std::wstring initPrintOutput;
    std::vector<std::shared_ptr<gnrx::SRLError>> initErrors;
    // Keyed attribute values; nothing fills them yet, so they start empty.
    KeyedAttributeTables keyedAttributes;
    StyleSelectorSlots styleSelectors;
    // Street classifications by rule prefix (null: none), guarded by selectorsLock; the thread
    // that is building one.
    std::map<std::wstring, std::shared_ptr<const ops::InitialShapeSelectors>> selectors;
    std::mutex selectorsLock;
    std::atomic<std::thread::id> selectorsBuilder{};
    // With trackReadAttributes: per attribute registry index, the indices its initial value read
    // during the attribute initialisation.
    std::map<std::int32_t, std::vector<std::int32_t>> readAttributes;
};

} // namespace core
