// The USD encoder's per-generation state: names in their namespaces, the asset cache's key
// order, the stage table, the layer model.
#include "RecordingCallbacks.h"
#include "USDTestSupport.h"

#include "encoder/USDEncoderState.h"

#include "gnr/AttributeMapBuilder.h"
#include "gnrtest/LogRecorder.h"
#include "gnrtest/OwnedObject.h"
#include "gnrx/GeometryBuilder.h"
#include "gnrx/MaterialBuilder.h"
#include "gnrx/MeshBuilder.h"
#include "gnrx/StatusException.h"

#include "util/base/StringConversion.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace {

namespace fs = std::filesystem;

using Map = gnrtest::Owned<const gnr::AttributeMap>;

// Lets a test fill a builder in a lambda and receive the finished map. The builder is released on
// return, and the map belongs to the caller through its owning handle.
Map mapOf(const std::function<void(gnr::AttributeMapBuilder&)>& fill) {
    const gnrtest::Owned<gnr::AttributeMapBuilder> builder(gnr::AttributeMapBuilder::create());
    fill(*builder);
    return Map(builder->createAttributeMap());
}

// Builds one triangle under the given URI. Each call makes a new object, so two calls with the
// same URI give geometries that differ by pointer and agree by URI, which the asset key test
// depends on.
std::shared_ptr<gnrx::Geometry> geometryAt(const std::wstring& uri) {
    gnrx::MeshBuilder mesh;
    mesh.addVertexCoords(std::vector<double>{0, 0, 0, 1, 0, 0, 0, 1, 0});
    mesh.addFace({0, 1, 2}, {}, 0, {}, {});
    gnrx::GeometryBuilder geometry;
    geometry.addMesh(mesh.createShared());
    geometry.setURI(gnrx::URI::create(uri));
    return geometry.createShared();
}

// Two calls with one name give separate objects of equal content, because nothing but the name is
// set. That distinguishes a comparison by content from one by pointer.
std::shared_ptr<gnrx::Material> materialNamed(const std::wstring& name) {
    usdtest::ensureRuntime();
    gnrx::MaterialBuilder builder;
    builder.name(name);
    return builder.createShared();
}

// Each entity's default for an empty name, the leading digit, "." kept only by entities 4, 5
// and 7, and uniqueness within a namespace.
TEST(USDEncoderStateNames, LegalizedAndUniquePerNamespace) {
    USDEncoderState state;
    // The function is stored as a value so that the state's own make functions and plain calls
    // with an entity number fit into one table.
    struct Case {
        std::function<std::string(const std::wstring&)> make;
        std::wstring in;
        std::string out;
    };
    // Reaches entities by number through the name preparator directly. The returned lambda refers
    // to the state, so it can be used only while the state lives.
    auto entity = [&state](std::uint32_t e) {
        return
            [&state, e](const std::wstring& name) { return util::toOSNarrow(state.namePreparator.legalized(name, e)); };
    };
    using namespace std::placeholders;
    // All rows run on one state, so no row repeats a name within its namespace: a second request
    // for the same name would come back altered. "a_b" may occur three times because materials,
    // prims and initial shapes are kept apart.
    const std::vector<Case> cases{
        {std::bind(&USDEncoderState::makeMaterialName, &state, _1), L"", "material"},
        {entity(1), L"", "mesh"},
        {std::bind(&USDEncoderState::makeShapeName, &state, _1), L"", "shape"},
        {std::bind(&USDEncoderState::makePrimName, &state, _1), L"", "unknown"},
        {entity(4), L"", "texture"},
        {entity(5), L"", "file"},
        {std::bind(&USDEncoderState::makeInitialShapeName, &state, _1), L"", "initial_shape"},
        {entity(7), L"", "path"},
        {std::bind(&USDEncoderState::makeShapeName, &state, _1), L"3d", "_3d"},
        {std::bind(&USDEncoderState::makeMaterialName, &state, _1), L"a.b", "a_b"},
        {std::bind(&USDEncoderState::makePrimName, &state, _1), L"a.b", "a_b"},
        {std::bind(&USDEncoderState::makeInitialShapeName, &state, _1), L"a.b", "a_b"},
        {entity(4), L"a.b", "a.b"},
        {entity(5), L"a.b", "a.b"},
        {entity(7), L"a.b", "a.b"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.make(c.in), c.out) << util::toOSNarrow(c.in);

    // Initial shapes of one name, whichever layer they go to, share namespace 6.
    const std::string first = state.makeInitialShapeName(L"lot");
    // The second name is only required to differ, since the form of the suffix is not what is
    // tested here.
    const std::string second = state.makeInitialShapeName(L"lot");
    EXPECT_EQ(first, "lot");
    EXPECT_NE(second, first);
    // A name made in one namespace does not take it in another.
    EXPECT_EQ(state.makeShapeName(L"lot"), "lot");
}

TEST(USDEncoderStateNames, FilePathsAreUniqueWithTheirFolders) {
    USDEncoderState state;
    EXPECT_EQ(state.makeUniqueFilePath(L"assets/materials.usdc"), L"assets/materials.usdc");
    // The backslash is normalized to a slash, which makes this the path already taken above. The
    // checks below accept whatever is inserted, as long as the folder, the stem and the extension
    // stay in place.
    const std::wstring asset = state.makeUniqueFilePath(L"assets\\materials.usdc");
    EXPECT_NE(asset, L"assets/materials.usdc") << "an asset named materials gets a path of its own";
    EXPECT_EQ(asset.rfind(L"assets/materials", 0), 0u);
    EXPECT_EQ(asset.substr(asset.size() - 5), L".usdc");
    // The same file name in another folder is no conflict, as uniqueness covers the whole path.
    EXPECT_EQ(state.makeUniqueFilePath(L"layers/materials.usdc"), L"layers/materials.usdc");
    // In a file path the dot and the colon are kept, while the space becomes an underscore.
    EXPECT_EQ(state.makeUniqueFilePath(L"layers/a.b:c d.usdc"), L"layers/a.b:c_d.usdc");
}

TEST(USDEncoderStateNames, NamespacesAreEightDistinctOnes) {
    USDEncoderState state;
    // Stops before the lookups below, where at() would throw for an absent key.
    ASSERT_EQ(state.namespaces.size(), 8u);
    for (std::int32_t key = 0; key < 8; ++key) {
        ASSERT_NE(state.namespaces.at(key), nullptr);
        // Comparing each namespace with the lower keys only covers every pair once, 28 in all for
        // eight namespaces.
        for (std::int32_t other = 0; other < key; ++other)
            EXPECT_NE(state.namespaces.at(key), state.namespaces.at(other));
    }
}

// The cache's order: the shared key first, URI text, list length, then the first differing
// material with an absent one first; keys that compare equal share one entry.
TEST(USDEncoderStateAssetKey, Ordering) {
    const auto a = geometryAt(L"file:/assets/a.obj");
    const auto aAgain = geometryAt(L"file:/assets/a.obj");
    const auto b = geometryAt(L"file:/assets/b.obj");
    const auto brick = materialNamed(L"brick");
    const auto brickAgain = materialNamed(L"brick");
    const auto glass = materialNamed(L"glass");
    // If the two materials compared equal, the rows that need a lower and a higher one would mean
    // nothing, so the test ends here.
    ASSERT_TRUE(*brick < *glass || *glass < *brick);
    // Sorted by the materials' own operator, so the table does not assume which of the two names
    // comes first.
    const auto [low, high] = *brick < *glass ? std::pair(brick, glass) : std::pair(glass, brick);
    struct Case {
        const char* what;
        AssetKey first;
        AssetKey second;
        int order; // -1: first before second, 0: one entry
    };
    // Each row lets a later criterion disagree with the one under test. In "URI text" the key of b
    // has the shorter list and still comes second, so the URI outranks the length. In "list
    // length" one glass comes before two bricks whatever the materials' order is. In "shared keys"
    // the material list is ignored, because without a geometry all keys are the same one.
    const std::vector<Case> cases{
        {"shared keys", {}, {nullptr, {brick}}, 0},
        {"shared key first", {nullptr, {glass}}, {a, {}}, -1},
        {"URI text", {b, {}}, {a, {brick}}, 1},
        {"same URI, other geometry", {a, {brick}}, {aAgain, {brick}}, 0},
        {"list length", {a, {glass}}, {a, {brick, brick}}, -1},
        {"absent material first", {a, {brick, nullptr}}, {a, {brick, low}}, -1},
        {"material content", {a, {high}}, {a, {low}}, 1},
        {"equal materials", {a, {brick, nullptr}}, {a, {brickAgain, nullptr}}, 0},
    };
    const AssetKeyLess less;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Asked in both directions: for order 0 neither key may be less than the other, which is
        // how a std::map recognizes equal keys.
        EXPECT_EQ(less(c.first, c.second), c.order < 0);
        EXPECT_EQ(less(c.second, c.first), c.order > 0);
        std::map<AssetKey, int, AssetKeyLess> cache;
        cache[c.first] = 1;
        // With equal keys this overwrites the first value and the map keeps a single entry.
        cache[c.second] = 2;
        EXPECT_EQ(cache.size(), c.order == 0 ? 1u : 2u);
    }
}

TEST(USDEncoderStateStages, OneStagePerPathAtOneMeterPerUnit) {
    gnrtest::TempDir dir;
    USDEncoderState state;
    const usdl::UsdStageRefPtr stage = state.getStage(dir / "a.usdc");
    // Changes the unit on purpose. The second request below has to return the same stage and set
    // it back to 1.
    stage->GetRootLayer()->data().metersPerUnit = 0.01;
    EXPECT_EQ(state.getStage(dir / "a.usdc"), stage);
    EXPECT_EQ(stage->GetRootLayer()->data().metersPerUnit, 1.0);
    EXPECT_EQ(state.stages.size(), 1u);

    // Recording starts only now, so the log holds nothing but the lines of the failing request.
    gnrtest::ScopedLogRecorder log;
    // The folder "missing" is never created, so the layer file cannot be created in it.
    const fs::path missing = dir / "missing" / "b.usdc";
    try {
        state.getStage(missing);
        ADD_FAILURE() << "no exception";
    } catch (const gnrx::StatusException& e) {
        EXPECT_EQ(e.getStatus(), gnr::STATUS_COULD_NOT_OPEN_FILE);
    }
    EXPECT_EQ(log.lines(gnr::LOG_ERROR),
              std::vector<std::wstring>{L"Unable to create USD layer at " + missing.wstring()});
    // The failed request leaves no entry in the table, which still holds the first stage alone.
    EXPECT_EQ(state.stages.size(), 1u);
}

// One layer setup with all that follows from it. The warning counts refer to the lookups made per
// initial shape and not to the reading of the options.
struct LayerCase {
    const char* what;
    std::vector<std::wstring> names; // none: the option is left out
    std::vector<std::int32_t> mapping;
    std::size_t shapes;
    std::vector<std::vector<std::string>> components;
    std::vector<std::int32_t> layers; // per initial shape, through getLayerIndex and checkLayerIndex
    std::vector<std::string> roots;   // per initial shape, its layer root path
    std::vector<std::string> files;   // per layer, its file below the content folder
    std::size_t mappingWarnings;
    std::size_t indexWarnings;
};

TEST(USDEncoderStateLayers, NamesMappingAndFiles) {
    // Names are made unique at different places. "a" followed by "a/b" turns the group into a_1,
    // since a layer already uses that name, whereas two layers below "city" share the group
    // unchanged. "p/roof" and "q/roof" may both have the root /roof as they lie in different
    // files, so only the second file name gets a suffix. A shape without a mapping entry falls
    // back to layer 0 with one warning: two without names, one for the third shape of the short
    // mapping.
    const std::vector<LayerCase> cases{
        {"no names", {}, {}, 2, {{"unknown"}}, {0, 0}, {"/unknown", "/unknown"}, {"layers/unknown.usdc"}, 2, 0},
        {"groups",
         {L"city/north", L"city/south", L"park"},
         {0, 1, 2},
         3,
         {{"city", "north"}, {"city", "south"}, {"park"}},
         {0, 1, 2},
         {"/north", "/south", "/park"},
         {"layers/north.usdc", "layers/south.usdc", "layers/park.usdc"},
         0,
         0},
        {"same name twice",
         {L"a", L"a"},
         {0, 1},
         2,
         {{"a"}, {"a_1"}},
         {0, 1},
         {"/a", "/a_1"},
         {"layers/a.usdc", "layers/a_1.usdc"},
         0,
         0},
        {"empty component", {L"a//b"}, {0}, 1, {{"a", "unknown", "b"}}, {0}, {"/b"}, {"layers/b.usdc"}, 0, 0},
        {"layer and group alike",
         {L"a", L"a/b"},
         {0, 1},
         2,
         {{"a"}, {"a_1", "b"}},
         {0, 1},
         {"/a", "/b"},
         {"layers/a.usdc", "layers/b.usdc"},
         0,
         0},
        {"short mapping",
         {L"x", L"y"},
         {1, 0},
         3,
         {{"x"}, {"y"}},
         {1, 0, 0},
         {"/y", "/x", "/x"},
         {"layers/x.usdc", "layers/y.usdc"},
         1,
         0},
        {"index out of range",
         {L"x", L"y"},
         {5},
         1,
         {{"x"}, {"y"}},
         {0},
         {"/x"},
         {"layers/x.usdc", "layers/y.usdc"},
         0,
         2},
        {"same last component",
         {L"p/roof", L"q/roof"},
         {0, 1},
         2,
         {{"p", "roof"}, {"q", "roof"}},
         {0, 1},
         {"/roof", "/roof"},
         {"layers/roof.usdc", "layers/roof_1.usdc"},
         0,
         0},
    };
    for (const LayerCase& c : cases) {
        SCOPED_TRACE(c.what);
        const usdtest::ScopedTempDirectory tmp;
        const Map options = mapOf([&](gnr::AttributeMapBuilder& b) {
            // Holds pointers into the strings of the case, which outlive the builder call that
            // reads them.
            std::vector<const wchar_t*> names;
            for (const std::wstring& n : c.names)
                names.push_back(n.c_str());
            if (!names.empty())
                b.setStringArray(L"layerNames", names.data(), names.size());
            if (!c.mapping.empty())
                b.setIntArray(L"layerMapping", c.mapping.data(), c.mapping.size());
            b.setString(L"baseName", L"model");
        });
        // Declared before the state, which keeps a pointer to it, so that it is destroyed after
        // the state.
        objtest::RecordingCallbacks callbacks;
        USDEncoderState state(&callbacks);
        state.setupOutput(options.get());
        state.readLayers(options.get());
        EXPECT_EQ(state.layerComponents, c.components);

        // Started after the options are read, so the totals below cover only the lookups in the
        // loop.
        gnrtest::ScopedLogRecorder log;
        std::vector<std::int32_t> layers;
        std::vector<std::string> roots;
        for (std::size_t shape = 0; shape < c.shapes; ++shape) {
            // The index comes straight from the mapping and may be out of range. The two calls
            // that take it then each fall back and warn, which is why the single shape mapped to 5
            // counts two index warnings.
            const std::int32_t layer = state.getLayerIndex(shape);
            const usdl::UsdStageRefPtr stage = state.getLayerStage(layer);
            roots.push_back(state.getLayerRootPath(layer).GetString());
            // Finding the stage's position in the table shows the layer really used: for index 5
            // that is slot 0.
            const auto slot = std::find(state.layerStages.begin(), state.layerStages.end(), stage);
            layers.push_back(static_cast<std::int32_t>(slot - state.layerStages.begin()));
        }
        EXPECT_EQ(layers, c.layers);
        EXPECT_EQ(roots, c.roots);
        std::size_t mappingWarnings = 0;
        std::size_t indexWarnings = 0;
        for (const std::wstring& line : log.lines(gnr::LOG_WARNING)) {
            // Each comparison adds 1 or 0, so the sums count the matching lines.
            mappingWarnings += line.rfind(L"invalid layer mapping for initial shape ", 0) == 0 &&
                               line.find(L", falling back to layer 0") != std::wstring::npos;
            indexWarnings += line == L"Invalid layer index 5 (there are 2 layer(s)), falling back to layer 0.";
        }
        EXPECT_EQ(mappingWarnings, c.mappingWarnings);
        EXPECT_EQ(indexWarnings, c.indexWarnings);
        // The two kinds have to add up to all warnings, so an unexpected third kind fails the
        // case.
        EXPECT_EQ(log.lines(gnr::LOG_WARNING).size(), c.mappingWarnings + c.indexWarnings);

        // Every layer gets its file at delivery, also one without initial shapes.
        state.deliver(options.get());
        std::vector<std::wstring> blocks;
        for (const auto& entity : callbacks.entities)
            blocks.push_back(entity.name);
        std::vector<std::wstring> expected;
        for (const std::string& f : c.files)
            expected.push_back(L"model/" + util::fromOSNarrow(f));
        // Compared as whole lists, so the order of the layers counts and no other block may be
        // delivered.
        EXPECT_EQ(blocks, expected);
    }
}

} // namespace
