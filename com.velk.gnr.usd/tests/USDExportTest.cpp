// Generations exported by the USD encoder end to end: assembled rules (the OBJ export tests'
// rule file) through gnr::generate into recording callbacks. In the usdcheck run real OpenUSD
// opens the delivered files and the package, and the round trips read its flattened stages.
#include "ObjExportSupport.h"
#include "RecordingCallbacks.h"
#include "USDTestSupport.h"

#include "encoder/USDEncoder.h"
#include "library/USDRegistration.h"

#include "gnrx/ExtensionManager.h"
#include "gnr/CacheObject.h"
#include "gnr/ResolveMap.h"
#include "gnrtest/KeptFolder.h"

#include "usdl/UsdaReader.h"

#include "util/base/StringConversion.h"

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;
using objtest::RecordingCallbacks;

// The world of the OBJ export tests with the USD encoder registered beside its plug-ins.
void ensureUSDWorld() {
    objtest::World& world = objtest::World::get();
    ASSERT_TRUE(world.running()) << world.whyNotRunning();
    static const bool registered = [] {
        usd::registerFactories(*gnrx::ExtensionManager::instance());
        return true;
    }();
    (void)registered;
}

gnrtest::Owned<const gnr::AttributeMap> shapeAttributes(const std::wstring& id) {
    gnrtest::Owned<gnr::AttributeMapBuilder> b(gnr::AttributeMapBuilder::create());
    b->setFloat(L"height", 12.5);
    b->setString(L"/enc/metaData/x", L"meta");
    b->setString(L"/enc/objectID", id.c_str());
    b->setFloat(L"3dHeight", 2);
    return gnrtest::Owned<const gnr::AttributeMap>(b->createAttributeMap());
}

struct Export {
    gnr::Status status = gnr::STATUS_UNSPECIFIED_ERROR;
    RecordingCallbacks callbacks;
};

// A resolve map whose "asset.cmodel" is an OBJ triangle.
gnrtest::Owned<const gnr::ResolveMap> triangleAsset(const fs::path& folder) {
    usdtest::writeFile(folder / "asset.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nvn 0 0 1\nf 1//1 2//1 3//1\n");
    gnrtest::Owned<gnr::ResolveMapBuilder> files(gnr::ResolveMapBuilder::create());
    EXPECT_EQ(files->addEntry(L"asset.cmodel", (L"file:" + (folder / "asset.obj").wstring()).c_str(), true),
              gnr::STATUS_OK);
    return gnrtest::Owned<const gnr::ResolveMap>(files->createResolveMapAndReset());
}

// Two lots on two layers: each extruded and split into three inserts of one asset and a
// remaining mass.
void exportTwoLayers(Export& result, const wchar_t* fileType) {
    ensureUSDWorld();
    gnrtest::TempDir dir;
    const auto asset = triangleAsset(dir.path());
    const auto north = shapeAttributes(L"id-north");
    const auto south = shapeAttributes(L"id-south");
    objtest::Lot a = objtest::ruleLot(L"lot", L"Default$AssetCopies", asset.get(), 0);
    a.attributes = north.get();
    objtest::Lot b = objtest::ruleLot(L"lot", L"Default$AssetCopies", asset.get(), 30);
    b.attributes = south.get();
    // Inserted assets are instances of one prototype through the cache's geometry.
    const gnrtest::Owned<gnr::CacheObject> cache(gnr::CacheObject::create(gnr::CacheObject::CACHE_TYPE_DEFAULT));
    result.status = objtest::exportLots(
        {a, b}, &result.callbacks,
        [fileType](gnr::AttributeMapBuilder& o) {
            const wchar_t* layers[] = {L"city/north", L"city/south"};
            o.setStringArray(L"layerNames", layers, 2);
            const std::int32_t mapping[] = {0, 1};
            o.setIntArray(L"layerMapping", mapping, 2);
            const double offset[] = {10, 0, -5};
            o.setFloatArray(L"globalOffset", offset, 3);
            o.setString(L"baseName", L"model");
            o.setString(L"fileType", fileType);
        },
        USDEncoder::ID.c_str(), cache.get());
}

// The delivered blocks written below the folder, without the base name's folder.
void writeBlocks(const RecordingCallbacks& callbacks, const fs::path& folder) {
    for (const auto& e : callbacks.entities) {
        std::string name = util::toOSNarrow(e.name);
        if (name.rfind("model/", 0) == 0)
            name.erase(0, 6);
        usdtest::writeFile(folder / name, std::string(e.bytes.begin(), e.bytes.end()));
    }
}

std::vector<const usdl::SdfPrimSpec*> instanceables(const usdl::SdfPrimSpec& prim) {
    std::vector<const usdl::SdfPrimSpec*> found;
    if (prim.instanceable.value_or(false))
        found.push_back(&prim);
    for (const usdl::SdfPrimSpec& child : prim.children) {
        const auto more = instanceables(child);
        found.insert(found.end(), more.begin(), more.end());
    }
    return found;
}

TEST(UsdCheck, ExportOfTwoLayers) {
    Export result;
    exportTwoLayers(result, L"USDC");
    ASSERT_EQ(result.status, gnr::STATUS_OK);
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    const gnrtest::KeptFolder folder("GNR_USDCHECK_OUTPUT", std::string("UsdCheck.") + info->name());
    writeBlocks(result.callbacks, folder.path());

    std::vector<std::wstring> names;
    for (const auto& e : result.callbacks.entities)
        names.push_back(e.name);
    ASSERT_GE(names.size(), 5u);
    EXPECT_EQ(names[0], L"model/model.usda");
    EXPECT_EQ(names[1], L"model/assets/materials.usda");
    EXPECT_NE(std::find(names.begin(), names.end(), L"model/layers/north.usda"), names.end());
    EXPECT_NE(std::find(names.begin(), names.end(), L"model/layers/south.usda"), names.end());
    EXPECT_NE(std::find(names.begin(), names.end(), L"model/assets/generated.usda"), names.end());

    // Four instance prims per lot, all instanceable; the cubes share one prototype file.
    std::size_t instances = 0;
    std::map<std::string, std::size_t> references;
    for (const char* layer : {"layers/north.usda", "layers/south.usda"}) {
        const usdl::SdfLayerData data = usdl::readUsda(usdtest::fileText(folder / layer), layer);
        ASSERT_EQ(data.rootPrims.size(), 1u);
        EXPECT_EQ(data.metersPerUnit, 1.0);
        for (const usdl::SdfPrimSpec* prim : instanceables(data.rootPrims[0])) {
            ++instances;
            ASSERT_EQ(prim->references.prependedItems.size(), 1u);
            ++references[prim->references.prependedItems[0].assetPath];
        }
    }
    EXPECT_EQ(instances, 8u);
    std::size_t shared = 0;
    for (const auto& [path, count] : references)
        shared = std::max(shared, count);
    EXPECT_EQ(shared, 6u) << "the six cubes reference one prototype";
    EXPECT_EQ(references.count("../assets/generated.usda"), 1u);
}

TEST(UsdCheck, ExportAsPackage) {
    Export result;
    exportTwoLayers(result, L"USDZ");
    ASSERT_EQ(result.status, gnr::STATUS_OK);
    ASSERT_EQ(result.callbacks.entities.size(), 1u);
    EXPECT_EQ(result.callbacks.entities[0].name, L"model.usdz");
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    const gnrtest::KeptFolder folder("GNR_USDCHECK_OUTPUT", std::string("UsdCheck.") + info->name());
    writeBlocks(result.callbacks, folder.path());
    EXPECT_TRUE(fs::is_regular_file(folder / "model.usdz"));
}

// A context whose leaves cannot be iterated: with errorFallback the initial shape's own geometry
// is written below its prim, without it the prim alone with its attributes; encode never fails.
TEST(USDExport, ErrorFallbackWritesTheInitialShapeOrItsPrimAlone) {
    ensureUSDWorld();
    for (const bool fallback : {true, false}) {
        SCOPED_TRACE(fallback);
        const usdtest::ScopedTempDirectory tmp;
        const auto attributes = shapeAttributes(L"id");
        objtest::Lot lot = objtest::quad(L"parcel");
        lot.attributes = attributes.get();
        const auto shape = objtest::makeShape(lot);
        const gnr::InitialShape* shapes[] = {shape.get()};
        RecordingCallbacks callbacks;
        objtest::ForeignContext context(shapes, 1, &callbacks);
        const auto options = objtest::validatedOptions(USDEncoder::ID.c_str(), [fallback](gnr::AttributeMapBuilder& o) {
            o.setBool(L"errorFallback", fallback);
            o.setString(L"baseName", L"model");
        });
        USDEncoder encoder(USDEncoder::ID, options.get(), &callbacks);
        EXPECT_TRUE(encoder.validate(context, 0));
        encoder.init(context);
        EXPECT_NO_THROW(encoder.encode(context, 0));
        encoder.finish(context);
        EXPECT_TRUE(callbacks.errors.empty());
        const RecordingCallbacks::Entity* layer = callbacks.find(L"model/layers/unknown.usda");
        ASSERT_NE(layer, nullptr);
        const usdl::SdfLayerData data =
            usdl::readUsda(std::string(layer->bytes.begin(), layer->bytes.end()), "unknown.usda");
        const usdl::SdfPrimSpec* prim = data.findPrim(usdl::SdfPath("/unknown/parcel"));
        ASSERT_NE(prim, nullptr);
        EXPECT_EQ(prim->children.size(), fallback ? 1u : 0u);
        EXPECT_FALSE(prim->properties.empty()) << "the attributes are written in both cases";
        EXPECT_EQ(callbacks.find(L"model/assets/generated.usda") != nullptr, fallback);
        EXPECT_TRUE(tmp.entries().empty());
    }
}

std::optional<usdl::SdfLayerData> flattened(const std::string& test, const std::string& root) {
    const char* out = std::getenv("GNR_USDCHECK_OUTPUT");
    if (out == nullptr || std::getenv("GNR_USDCHECK_FLATTENED") == nullptr)
        return std::nullopt;
    const fs::path file = fs::path(out) / ("UsdCheck." + test) / "flattened" / root;
    return usdl::readUsda(usdtest::fileText(file), file.string());
}

const usdl::SdfAttributeSpec* attribute(const usdl::SdfPrimSpec& prim, const std::string& name) {
    for (const usdl::SdfPropertySpec& property : prim.properties)
        if (const auto* a = std::get_if<usdl::SdfAttributeSpec>(&property); a != nullptr && a->name == name)
            return a;
    return nullptr;
}

// What OpenUSD composed of the delivered files: the layer chains below the root prim, the
// initial shapes' attributes and the masses' reports.
TEST(UsdCheckRoundTrip, ExportOfTwoLayers) {
    for (const char* test : {"ExportOfTwoLayers", "ExportAsPackage"}) {
        SCOPED_TRACE(test);
        const std::optional<usdl::SdfLayerData> layer = flattened(test, "model.usda");
        if (!layer)
            GTEST_SKIP() << "outside the usdcheck run";
        const usdl::SdfPrimSpec* north = layer->findPrim(usdl::SdfPath("/model/city/north/lot"));
        const usdl::SdfPrimSpec* south = layer->findPrim(usdl::SdfPath("/model/city/south/lot_1"));
        ASSERT_NE(north, nullptr);
        ASSERT_NE(south, nullptr);
        EXPECT_EQ(north->children.size(), 4u);
        const usdl::SdfAttributeSpec* seed = attribute(*north, "Quarnel:Rule:RandomSeed");
        ASSERT_NE(seed, nullptr);
        EXPECT_EQ(seed->typeName, usdl::SdfValueTypeNames->Int);
        EXPECT_NE(attribute(*north, "Quarnel:Rule:User:height"), nullptr);
        EXPECT_NE(attribute(*north, "Quarnel:Rule:User:_3dHeight"), nullptr);
        EXPECT_NE(attribute(*north, "Quarnel:Object:x"), nullptr);
        const usdl::SdfAttributeSpec* id = attribute(*north, "Quarnel:ID");
        ASSERT_NE(id, nullptr);
        EXPECT_EQ(id->defaultValue, usdl::VtValue(std::string("id-north")));
    }
}

} // namespace
