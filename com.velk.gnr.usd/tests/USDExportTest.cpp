// Generations exported by the USD encoder end to end: assembled rules (the OBJ export tests'
// rule file) through gnr::generate into recording callbacks. In the usdcheck run real OpenUSD
// opens the delivered files and the package, and the round trips read its flattened stages.
#include "CodecsTestSupport.h"
#include "ObjExportSupport.h"
#include "RecordingCallbacks.h"
#include "USDTestSupport.h"

#include "decoder/USDDecoder.h"
#include "encoder/USDEncoder.h"
#include "library/USDRegistration.h"

#include "gnr/CacheObject.h"
#include "gnr/ResolveMap.h"
#include "gnr/ResolveMapBuilder.h"
#include "gnrarchivetest/ArchiveWriters.h"
#include "gnrtest/KeptFolder.h"
#include "gnrtest/TestPng.h"
#include "gnrx/ExtensionManager.h"
#include "gnrx/Geometry.h"
#include "gnrx/Material.h"
#include "gnrx/Mesh.h"
#include "gnrx/ResolveMap.h"
#include "gnrx/Texture.h"

#include "usdl/UsdaReader.h"
#include "usdl/ZipFile.h"

#include "util/base/StringConversion.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <functional>
#include <set>

namespace {

namespace fs = std::filesystem;
using objtest::RecordingCallbacks;

// The world of the OBJ export tests with the USD encoder registered beside its plug-ins.
void ensureUSDWorld() {
    objtest::World& world = objtest::World::get();
    ASSERT_TRUE(world.running()) << world.whyNotRunning();
    // The initializer of a static runs once in a process, so the factories are registered a single
    // time although many tests call this function.
    static const bool registered = [] {
        usd::registerFactories(*gnrx::ExtensionManager::instance());
        return true;
    }();
    (void)registered;
}

// One attribute for each way a value can be written: height becomes a rule attribute, the metaData
// key an object attribute, the objectID the shape's ID, and 3dHeight shows what happens to a
// leading digit. The round trip looks them up again as Quarnel:Rule:User:height, Quarnel:Object:x,
// Quarnel:ID and Quarnel:Rule:User:_3dHeight.
gnrtest::Owned<const gnr::AttributeMap> shapeAttributes(const std::wstring& id) {
    gnrtest::Owned<gnr::AttributeMapBuilder> b(gnr::AttributeMapBuilder::create());
    b->setFloat(L"height", 12.5);
    b->setString(L"/enc/metaData/x", L"meta");
    b->setString(L"/enc/objectID", id.c_str());
    b->setFloat(L"3dHeight", 2);
    return gnrtest::Owned<const gnr::AttributeMap>(b->createAttributeMap());
}

// What an export returned and delivered. The status starts as an error, so an export that never
// ran cannot pass for a successful one.
struct Export {
    gnr::Status status = gnr::STATUS_UNSPECIFIED_ERROR;
    RecordingCallbacks callbacks;
};

// A resolve map whose "asset.cmodel" is a unit box in OBJ with two textured materials: its
// lower three faces "brick" (brick.png), its upper three "roof" (roof.png).
gnrtest::Owned<const gnr::ResolveMap> texturedAsset(const fs::path& folder) {
    std::ostringstream obj;
    obj << "mtllib asset.mtl\n";
    // The bits of i give the corner: bit 0 is x, bit 1 is y and bit 2 is z. So i = 5 writes (1, 0,
    // 1), which OBJ, counting from 1, calls vertex 6.
    for (int i = 0; i < 8; ++i)
        obj << "v " << (i & 1) << ' ' << ((i >> 1) & 1) << ' ' << ((i >> 2) & 1) << '\n';
    obj << "vt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\n";
    // Vertex numbers are OBJ's, starting at 1. The first row is the side at z = 0 and the last one
    // the side at z = 1.
    const int faces[6][4] = {{1, 3, 4, 2}, {1, 2, 6, 5}, {1, 5, 7, 3}, {2, 4, 8, 6}, {3, 7, 8, 4}, {5, 6, 8, 7}};
    for (int f = 0; f < 6; ++f) {
        // A usemtl statement holds until the next one, so one before face 0 and one before face 3
        // split the box into two groups of three.
        if (f == 0 || f == 3)
            obj << "usemtl " << (f == 0 ? "brick" : "roof") << '\n';
        obj << 'f';
        // Each face uses texture coordinates 1 to 4 in turn and thus shows the whole image.
        for (int k = 0; k < 4; ++k)
            obj << ' ' << faces[f][k] << '/' << k + 1;
        obj << '\n';
    }
    usdtest::writeFile(folder / "asset.obj", obj.str());
    usdtest::writeFile(folder / "asset.mtl", "newmtl brick\nKd 1 1 1\nmap_Kd brick.png\n"
                                             "newmtl roof\nKd 1 1 1\nmap_Kd roof.png\n");
    gnrtest::Owned<gnr::ResolveMapBuilder> files(gnr::ResolveMapBuilder::create());
    // The pattern differs between the two images, so they are different files by content as well
    // as by name.
    for (const char* name : {"brick.png", "roof.png"})
        EXPECT_TRUE(
            gnrtest::writePng(folder / name, 4, 4, 3, gnrtest::patternBytes(4 * 4 * 3, 0, name[0] == 'b' ? 13 : 7)));
    // The first entry gives the OBJ file the key the rule inserts. The other keys equal the file
    // names, as that is how the OBJ file refers to its material library and the library to its
    // images.
    for (const auto& [key, file] : std::vector<std::pair<std::wstring, std::string>>{{L"asset.cmodel", "asset.obj"},
                                                                                     {L"asset.mtl", "asset.mtl"},
                                                                                     {L"brick.png", "brick.png"},
                                                                                     {L"roof.png", "roof.png"}})
        EXPECT_EQ(files->addEntry(key.c_str(), (L"file:" + (folder / file).wstring()).c_str(), true), gnr::STATUS_OK);
    return gnrtest::Owned<const gnr::ResolveMap>(files->createResolveMapAndReset());
}

// Two lots on two layers: each extruded and split into three inserts of one asset and a
// remaining mass that reports.
std::vector<objtest::Lot> twoLots(const gnr::ResolveMap* asset) {
    // A lot stores only a raw pointer to its attributes. The maps are static so that they are
    // still there after the function has returned the lots.
    static const auto north = shapeAttributes(L"id-north");
    static const auto south = shapeAttributes(L"id-south");
    // Both lots are called "lot", so the encoder has to rename the second one. The tests look for
    // it as lot_1.
    objtest::Lot a = objtest::ruleLot(L"lot", L"Default$ReportedAssetCopies", asset, 0);
    a.attributes = north.get();
    objtest::Lot b = objtest::ruleLot(L"lot", L"Default$ReportedAssetCopies", asset, 30);
    b.attributes = south.get();
    return {a, b};
}

// Runs the export shared by the two-layer tests, which differ only in the file type. The result is
// filled in place, and the caller checks its status before reading the blocks.
void exportTwoLayers(Export& result, const wchar_t* fileType) {
    ensureUSDWorld();
    // Holds the asset's files only for the time of the generation. The delivered blocks live on in
    // the result's callbacks.
    gnrtest::TempDir dir;
    const auto asset = texturedAsset(dir.path());
    // Inserted assets are instances of one prototype through the cache's geometry.
    const gnrtest::Owned<gnr::CacheObject> cache(gnr::CacheObject::create(gnr::CacheObject::CACHE_TYPE_DEFAULT));
    result.status = objtest::exportLots(
        twoLots(asset.get()), &result.callbacks,
        [fileType](gnr::AttributeMapBuilder& o) {
            const wchar_t* layers[] = {L"city/north", L"city/south"};
            o.setStringArray(L"layerNames", layers, 2);
            // The first lot goes to city/north and the second to city/south, by their position in
            // the list.
            const std::int32_t mapping[] = {0, 1};
            o.setIntArray(L"layerMapping", mapping, 2);
            // The comparison with the OBJ export repeats these three numbers, because that export
            // is made without an offset. Both places have to be changed together.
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
        // Removes the six characters of "model/", so model/layers/north.usdc is written to
        // layers/north.usdc. A package is delivered as model.usdz, does not match the prefix and
        // keeps its name.
        if (name.rfind("model/", 0) == 0)
            name.erase(0, 6);
        usdtest::writeFile(folder / name, std::string(e.bytes.begin(), e.bytes.end()));
    }
}

// Collects depth first, parents before children. The pointers lead into the layer's own prims and
// are valid only as long as the layer data lives.
std::vector<const usdl::SdfPrimSpec*> instanceables(const usdl::SdfPrimSpec& prim) {
    std::vector<const usdl::SdfPrimSpec*> found;
    // A prim that does not author the flag counts as not instanceable. A match does not end the
    // descent, so instances below instances are found too.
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
    // The folder is named after the running test. The round-trip tests look it up by that name, so
    // renaming this test means changing the name there as well.
    const gnrtest::KeptFolder folder("GNR_USDCHECK_OUTPUT", std::string("UsdCheck.") + info->name());
    writeBlocks(result.callbacks, folder.path());
    // three.js and tinyusdz read OpenUSD's flattening of the set without instancing: one mesh per
    // placed instance and per mass.
    usdtest::writeFile(folder.path() / "usdcheck.json", R"({"load": {"model.usdc": 8}})");

    std::vector<std::wstring> names;
    for (const auto& e : result.callbacks.entities)
        names.push_back(e.name);
    // The root, the materials, two layers and the generated geometry make five. More may follow,
    // such as the prototypes and the textures, so this is a lower bound, and it guards the two
    // fixed positions read next.
    ASSERT_GE(names.size(), 5u);
    EXPECT_EQ(names[0], L"model/model.usdc");
    EXPECT_EQ(names[1], L"model/assets/materials.usdc");
    EXPECT_NE(std::find(names.begin(), names.end(), L"model/layers/north.usdc"), names.end());
    EXPECT_NE(std::find(names.begin(), names.end(), L"model/layers/south.usdc"), names.end());
    EXPECT_NE(std::find(names.begin(), names.end(), L"model/assets/generated.usdc"), names.end());
    for (const auto& e : result.callbacks.entities) {
        // Textures are delivered as blocks too and are passed over here.
        if (fs::path(e.name).extension() == ".usdc") {
            EXPECT_TRUE(usdl::isUsdc(std::string(e.bytes.begin(), e.bytes.end())))
                << "a crate file: " << util::toOSNarrow(e.name);
        }
    }

    // Four instance prims per lot, all instanceable; the cubes share one prototype file.
    std::size_t instances = 0;
    // Counts how many instances refer to each file, keyed by the asset path as it is written in
    // the layer.
    std::map<std::string, std::size_t> references;
    for (const char* layer : {"layers/north.usdc", "layers/south.usdc"}) {
        const usdl::SdfLayerData data = usdtest::readLayerFile(folder / layer);
        ASSERT_EQ(data.rootPrims.size(), 1u);
        EXPECT_EQ(data.metersPerUnit, 1.0);
        for (const usdl::SdfPrimSpec* prim : instanceables(data.rootPrims[0])) {
            ++instances;
            // An instance must refer to exactly one prototype, and the next line reads that
            // reference without a check of its own.
            ASSERT_EQ(prim->references.prependedItems.size(), 1u);
            ++references[prim->references.prependedItems[0].assetPath];
        }
    }
    // Three inserts and one mass per lot, times two lots.
    EXPECT_EQ(instances, 8u);
    std::size_t shared = 0;
    // The name of the cubes' prototype file is not assumed. It is found as the path with the most
    // references, three from each of the two lots.
    for (const auto& [path, count] : references)
        shared = std::max(shared, count);
    EXPECT_EQ(shared, 6u) << "the six cubes reference one prototype";
    // If the path were missing, the subscript would insert a zero and the comparison would fail.
    // The path starts with ../ because the layers lie in a folder of their own.
    EXPECT_EQ(references["../assets/generated.usdc"], 2u) << "the two masses";
    // The masses are not instanced: their meshes lie below /generated/<initial shape>/<shape>.
    const usdl::SdfLayerData generated = usdtest::readLayerFile(folder / "assets/generated.usdc");
    // The masses of both layers are in one file, so their parents need different names although
    // both initial shapes are called "lot".
    for (const char* lot : {"lot", "lot_1"}) {
        const usdl::SdfPrimSpec* shapes = generated.findPrim(usdl::SdfPath(std::string("/generated/") + lot));
        ASSERT_NE(shapes, nullptr) << lot;
        // Has to hold before the first child is read in the next line.
        ASSERT_EQ(shapes->children.size(), 1u);
        EXPECT_EQ(shapes->children[0].children[0].typeName, "Mesh");
    }
}

TEST(UsdCheck, ExportAsPackage) {
    Export result;
    exportTwoLayers(result, L"USDZ");
    ASSERT_EQ(result.status, gnr::STATUS_OK);
    // All layers and textures are members of the one package, so a single block is delivered.
    ASSERT_EQ(result.callbacks.entities.size(), 1u);
    EXPECT_EQ(result.callbacks.entities[0].name, L"model.usdz");
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    const gnrtest::KeptFolder folder("GNR_USDCHECK_OUTPUT", std::string("UsdCheck.") + info->name());
    writeBlocks(result.callbacks, folder.path());
    // The package's name carries no folder, so it ends up directly in the kept folder.
    EXPECT_TRUE(fs::is_regular_file(folder / "model.usdz"));
}

// A layer that receives no initial shape keeps its file but is not referenced: the usdcheck run
// opens the root with OpenUSD, which reports no unresolved reference.
TEST(UsdCheck, ExportWithAnEmptyLayer) {
    ensureUSDWorld();
    gnrtest::TempDir dir;
    const auto asset = texturedAsset(dir.path());
    Export result;
    result.status = objtest::exportLots(
        twoLots(asset.get()), &result.callbacks,
        [](gnr::AttributeMapBuilder& o) {
            const wchar_t* layers[] = {L"city/north", L"park"};
            o.setStringArray(L"layerNames", layers, 2);
            // Both lots go to layer 0, which leaves "park" without an initial shape.
            const std::int32_t mapping[] = {0, 0};
            o.setIntArray(L"layerMapping", mapping, 2);
            o.setString(L"baseName", L"model");
            o.setString(L"fileType", L"USDC");
        },
        USDEncoder::ID.c_str());
    ASSERT_EQ(result.status, gnr::STATUS_OK);
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    const gnrtest::KeptFolder folder("GNR_USDCHECK_OUTPUT", std::string("UsdCheck.") + info->name());
    writeBlocks(result.callbacks, folder.path());
    EXPECT_TRUE(fs::is_regular_file(folder.path() / "layers/park.usdc"));
    const usdl::SdfLayerData root = usdtest::readLayerFile(folder.path() / "model.usdc");
    // The prim for the layer still exists in the root, so the grouping stays complete, but it must
    // not carry a reference.
    const usdl::SdfPrimSpec* park = root.findPrim(usdl::SdfPath("/model/park"));
    ASSERT_NE(park, nullptr);
    EXPECT_TRUE(park->references.prependedItems.empty());
    // The counterpart: the layer that received the lots is referenced once, which shows that the
    // missing reference is due to the empty layer and not to the root as a whole.
    const usdl::SdfPrimSpec* north = root.findPrim(usdl::SdfPath("/model/city/north"));
    ASSERT_NE(north, nullptr);
    EXPECT_EQ(north->references.prependedItems.size(), 1u);
}

// A base name the file system takes as a file name works; a longer one fails with the file-write
// status (its folder cannot be made), written into the output folder or delivered.
TEST(USDExport, BaseNamesAtTheFileNameLimit) {
    ensureUSDWorld();
    // The name is used for the folder and, with .usdc added, for the root file. 250 characters and
    // the five of the extension make 255, the limit of common file systems, whereas 260 is already
    // too long for the folder. Both lengths are tried with and without the output callbacks.
    const struct {
        std::size_t length;
        bool bypass;
        gnr::Status status;
    } cases[] = {
        {250, false, gnr::STATUS_OK},
        {250, true, gnr::STATUS_OK},
        {260, false, gnr::STATUS_FILE_WRITE_FAILED},
        {260, true, gnr::STATUS_FILE_WRITE_FAILED},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.length) + (c.bypass ? " bypass" : ""));
        const usdtest::ScopedTempDirectory tmp;
        const std::wstring base(c.length, L'b');
        RecordingCallbacks callbacks;
        const gnr::Status status = objtest::exportLots(
            {objtest::quad(L"parcel")}, &callbacks,
            [&](gnr::AttributeMapBuilder& o) {
                o.setString(L"baseName", base.c_str());
                o.setBool(L"bypassOutputCallbacks", c.bypass);
                // The output path is set in both modes, although the expected file is looked for
                // there only when the callbacks are bypassed.
                o.setString(L"outputPath", util::fromOSNarrow(tmp.dir().path().string()).c_str());
            },
            USDEncoder::ID.c_str());
        EXPECT_EQ(status, c.status);
        if (c.status == gnr::STATUS_OK) {
            // The root file lies in a folder of its own name, base/base.usdc, whether it is
            // written or delivered.
            const fs::path root = fs::path(std::string(c.length, 'b')) / (std::string(c.length, 'b') + ".usdc");
            // With the bypass the file has to be on disk. Otherwise the same relative path has to
            // be the name of a delivered block.
            EXPECT_TRUE(c.bypass ? fs::is_regular_file(tmp.dir().path() / root)
                                 : callbacks.find(util::fromOSNarrow(root.string())) != nullptr);
        }
    }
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
        // Wraps the one shape in a context that refuses the iteration of leaves. The array of
        // shapes and the callbacks are declared earlier and so outlive it.
        objtest::ForeignContext context(shapes, 1, &callbacks);
        const auto options = objtest::validatedOptions(USDEncoder::ID.c_str(), [fallback](gnr::AttributeMapBuilder& o) {
            o.setBool(L"errorFallback", fallback);
            o.setString(L"baseName", L"model");
        });
        USDEncoder encoder(USDEncoder::ID, options.get(), &callbacks);
        // The encoder is driven by hand in the order a generation uses: validate, init, encode for
        // the shape, finish. The layers are looked up only after finish.
        EXPECT_TRUE(encoder.validate(context, 0));
        encoder.init(context);
        EXPECT_NO_THROW(encoder.encode(context, 0));
        encoder.finish(context);
        // Falling back is not reported as an error to the callbacks either.
        EXPECT_TRUE(callbacks.errors.empty());
        // No layer names are set, so the shape goes to the layer with the default name, which is
        // also the name of its root prim.
        const RecordingCallbacks::Entity* layer = callbacks.find(L"model/layers/unknown.usdc");
        ASSERT_NE(layer, nullptr);
        const usdl::SdfLayerData data =
            usdtest::readLayer(std::string(layer->bytes.begin(), layer->bytes.end()), "unknown.usdc");
        const usdl::SdfPrimSpec* prim = data.findPrim(usdl::SdfPath("/unknown/parcel"));
        ASSERT_NE(prim, nullptr);
        // With the fallback there is one child, the shape's own geometry. Without it the prim has
        // no children.
        EXPECT_EQ(prim->children.size(), fallback ? 1u : 0u);
        EXPECT_FALSE(prim->properties.empty()) << "the attributes are written in both cases";
        // The generated geometry has a file of its own, which may appear only when the fallback
        // wrote something into it.
        EXPECT_EQ(callbacks.find(L"model/assets/generated.usdc") != nullptr, fallback);
        EXPECT_TRUE(tmp.entries().empty());
    }
}

// An initial shape without an attribute map is refused; one with a map is taken (the encoder
// declares no initial-shape attributes).
TEST(USDExport, ValidateNeedsAnAttributeMap) {
    ensureUSDWorld();
    const auto attributes = shapeAttributes(L"id");
    const auto shape = codecstest::makeShape(attributes.get());
    codecstest::MaplessShape mapless;
    const auto options = objtest::validatedOptions(USDEncoder::ID.c_str());
    // Validation delivers nothing, so this encoder is made without callbacks.
    const USDEncoder encoder(USDEncoder::ID, options.get(), nullptr);
    // Both shapes are in one context and differ only in their index, so the answers show that each
    // shape is judged by itself.
    codecstest::ShapesContext context({&mapless, shape.get()});
    EXPECT_FALSE(encoder.validate(context, 0));
    EXPECT_TRUE(encoder.validate(context, 1));
}

// Reads a layer that OpenUSD flattened from a kept folder,
// <output>/UsdCheck.<test>/flattened/<root>. It returns nothing unless both environment variables
// are set, and the callers then skip their test.
std::optional<usdl::SdfLayerData> flattened(const std::string& test, const std::string& root) {
    const char* out = std::getenv("GNR_USDCHECK_OUTPUT");
    if (out == nullptr || std::getenv("GNR_USDCHECK_FLATTENED") == nullptr)
        return std::nullopt;
    const fs::path file = fs::path(out) / ("UsdCheck." + test) / "flattened" / root;
    return usdl::readUsda(usdtest::fileText(file), file.string());
}

// A property is either an attribute or a relationship, held in a variant. A relationship with the
// name searched for is passed over, and null means that no attribute has it. The pointer leads
// into the prim and must not outlive the layer data.
const usdl::SdfAttributeSpec* attribute(const usdl::SdfPrimSpec& prim, const std::string& name) {
    for (const usdl::SdfPropertySpec& property : prim.properties)
        if (const auto* a = std::get_if<usdl::SdfAttributeSpec>(&property); a != nullptr && a->name == name)
            return a;
    return nullptr;
}

// Visits a prim before its children and builds each path from the parent's, as a prim knows only
// its own name.
void forEachPrim(const usdl::SdfPrimSpec& prim, const usdl::SdfPath& path,
                 const std::function<void(const usdl::SdfPrimSpec&, const usdl::SdfPath&)>& visit) {
    visit(prim, path);
    for (const usdl::SdfPrimSpec& child : prim.children)
        forEachPrim(child, path.AppendChild(usdl::TfToken(child.name)), visit);
}

// Starts the walk at every root prim, whose path is a slash and its name.
void forEachPrim(const usdl::SdfLayerData& layer,
                 const std::function<void(const usdl::SdfPrimSpec&, const usdl::SdfPath&)>& visit) {
    for (const usdl::SdfPrimSpec& root : layer.rootPrims)
        forEachPrim(root, usdl::SdfPath("/" + root.name), visit);
}

// The counterpart of the attribute lookup for the other kind of property, with the same lifetime
// of the pointer.
const usdl::SdfRelationshipSpec* relationship(const usdl::SdfPrimSpec& prim, const std::string& name) {
    for (const usdl::SdfPropertySpec& property : prim.properties)
        if (const auto* r = std::get_if<usdl::SdfRelationshipSpec>(&property); r != nullptr && r->name == name)
            return r;
    return nullptr;
}

// The default value of an attribute, if it holds exactly the type asked for. A missing attribute,
// one without a default value and one of another type all give an empty optional, so comparing the
// result with an expected value fails cleanly instead of throwing.
template <class T> std::optional<T> valueOf(const usdl::SdfPrimSpec& prim, const std::string& name) {
    const usdl::SdfAttributeSpec* a = attribute(prim, name);
    if (a == nullptr || !a->defaultValue || !a->defaultValue->IsHolding<T>())
        return std::nullopt;
    return a->defaultValue->Get<T>();
}

// The files a kept folder holds, relative to it, OpenUSD's flattenings left out.
std::set<std::string> deliveredFiles(const fs::path& folder) {
    std::set<std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        // Written with forward slashes on each platform, so the names can be compared with asset
        // paths and used as member names.
        const std::string relative = entry.path().lexically_relative(folder).generic_string();
        // Only the folder "flattened" at the top is left out. Directories are not listed, but the
        // usdcheck.json written by the export test is.
        if (entry.is_regular_file() && relative.rfind("flattened/", 0) != 0)
            files.insert(relative);
    }
    return files;
}

// What OpenUSD composed of the delivered files: the layer chains below the root prim, the
// initial shapes' attributes, the masses' reports, the asset's material subsets bound to
// preview-surface networks, and texture paths that name delivered files (package members).
TEST(UsdCheckRoundTrip, ExportOfTwoLayers) {
    // The loose files and the package come from the same generation, so one set of expectations
    // applies to both.
    for (const char* test : {"ExportOfTwoLayers", "ExportAsPackage"}) {
        SCOPED_TRACE(test);
        const std::optional<usdl::SdfLayerData> layer = flattened(test, "model.usda");
        if (!layer)
            GTEST_SKIP() << "outside the usdcheck run";
        // The path joins the base name, the layer's components and the initial shape's name. The
        // second lot is lot_1, as names of initial shapes are unique across layers.
        const usdl::SdfPrimSpec* north = layer->findPrim(usdl::SdfPath("/model/city/north/lot"));
        const usdl::SdfPrimSpec* south = layer->findPrim(usdl::SdfPath("/model/city/south/lot_1"));
        ASSERT_NE(north, nullptr);
        ASSERT_NE(south, nullptr);
        for (const usdl::SdfPrimSpec* lot : {north, south}) {
            // Three inserted assets and the remaining mass.
            EXPECT_EQ(lot->children.size(), 4u);
            std::size_t masses = 0;
            for (const usdl::SdfPrimSpec& shape : lot->children)
                if (attribute(shape, "Quarnel:Reports:floor_count") != nullptr) {
                    ++masses;
                    // A report is written as an array, here with the one value 40. A plain double
                    // would not match the type and would fail the comparison.
                    EXPECT_EQ(valueOf<usdl::VtArray<double>>(shape, "Quarnel:Reports:area"),
                              usdl::VtArray<double>(std::vector<double>{40}));
                }
            EXPECT_EQ(masses, 1u) << "the mass reports, the inserts do not";
        }
        const usdl::SdfAttributeSpec* seed = attribute(*north, "Quarnel:Rule:RandomSeed");
        ASSERT_NE(seed, nullptr);
        EXPECT_EQ(seed->typeName, usdl::SdfValueTypeNames->Int);
        EXPECT_NE(attribute(*north, "Quarnel:Rule:User:height"), nullptr);
        // A name cannot start with a digit, so 3dHeight is found with an underscore in front.
        EXPECT_NE(attribute(*north, "Quarnel:Rule:User:_3dHeight"), nullptr);
        EXPECT_NE(attribute(*north, "Quarnel:Object:x"), nullptr);
        const usdl::SdfAttributeSpec* id = attribute(*north, "Quarnel:ID");
        ASSERT_NE(id, nullptr);
        EXPECT_EQ(id->defaultValue, usdl::VtValue(std::string("id-north")));

        // The asset's mesh: one subset per material, each bound to a preview-surface network.
        std::size_t subsetMeshes = 0;
        // Walks the whole stage and picks the asset's meshes by their subsets. A failed ASSERT
        // inside the lambda leaves only the visit of the current prim, and the walk goes on.
        forEachPrim(*layer, [&](const usdl::SdfPrimSpec& prim, const usdl::SdfPath& path) {
            std::vector<const usdl::SdfPrimSpec*> subsets;
            for (const usdl::SdfPrimSpec& child : prim.children)
                if (child.typeName == "GeomSubset")
                    subsets.push_back(&child);
            // Meshes with no subsets, such as the masses, are not examined.
            if (prim.typeName != "Mesh" || subsets.empty())
                return;
            ++subsetMeshes;
            SCOPED_TRACE(path.GetString());
            EXPECT_EQ(subsets.size(), 2u);
            EXPECT_EQ(valueOf<usdl::TfToken>(prim, "subsetFamily:materialBind:familyType"),
                      usdl::TfToken("nonOverlapping"));
            for (const usdl::SdfPrimSpec* subset : subsets) {
                EXPECT_EQ(valueOf<usdl::TfToken>(*subset, "familyName"), usdl::TfToken("materialBind"));
                const usdl::SdfRelationshipSpec* binding = relationship(*subset, "material:binding");
                // Exactly one explicit target is required, because the next line reads the first
                // one.
                ASSERT_TRUE(binding != nullptr && binding->targets && binding->targets->explicitItems.size() == 1)
                    << subset->name;
                // The target is looked up in the same flattened layer, so a binding that points
                // nowhere gives null.
                const usdl::SdfPrimSpec* material = layer->findPrim(binding->targets->explicitItems[0]);
                ASSERT_NE(material, nullptr);
                EXPECT_EQ(material->typeName, "Material");
                bool preview = false;
                // A material's network has several shader prims, textures among them. One of them
                // has to be the preview surface, in whatever position.
                for (const usdl::SdfPrimSpec& shader : material->children)
                    preview =
                        preview || valueOf<usdl::TfToken>(shader, "info:id") == usdl::TfToken("UsdPreviewSurface");
                EXPECT_TRUE(preview) << material->name;
            }
        });
        // Without a single mesh of this kind the checks in the lambda would have passed
        // unexecuted. The number is left open, as instances may share a prototype here.
        EXPECT_GE(subsetMeshes, 1u);

        // Resolved texture paths: files of the delivered set, or members of the package.
        const fs::path folder = fs::path(std::getenv("GNR_USDCHECK_OUTPUT")) / (std::string("UsdCheck.") + test);
        const std::set<std::string> files = deliveredFiles(folder);
        // For the loose files there is no model.usdz and this is not a valid package. It is
        // consulted only for paths that name a package member.
        const usdl::UsdZipFile package = usdl::UsdZipFile::Open((folder / "model.usdz").string());
        std::set<std::string> textures;
        forEachPrim(*layer, [&](const usdl::SdfPrimSpec& prim, const usdl::SdfPath&) {
            // Only prims with an asset path in inputs:file are of interest, that is the texture
            // readers.
            const std::optional<usdl::SdfAssetPath> file = valueOf<usdl::SdfAssetPath>(prim, "inputs:file");
            if (!file)
                return;
            // The flattened layer holds resolved paths, which are made relative to the kept
            // folder.
            std::string path = fs::path(file->path).lexically_relative(folder).generic_string();
            if (const std::size_t open = path.find(".usdz["); open != std::string::npos && path.back() == ']') {
                // A member is written as model.usdz[assets/textures/brick.png]. Here .usdz[ is
                // found at 5, the member starts six characters later at 11, and of the 37
                // characters 37 - 5 - 7 = 25 remain, the 7 being those six and the closing
                // bracket.
                const std::string member = path.substr(open + 6, path.size() - open - 7);
                EXPECT_TRUE(package && package.Find(member) != package.end()) << file->path;
                // From here on the member's path is treated like that of a loose file, so the
                // final comparison is the same for both exports.
                path = member;
            } else {
                EXPECT_EQ(files.count(path), 1u) << file->path;
            }
            textures.insert(path);
        });
        // The set drops repeated paths, so several meshes may use a texture, but no third one may
        // turn up and neither may be missing.
        EXPECT_EQ(textures, (std::set<std::string>{"assets/textures/brick.png", "assets/textures/roof.png"}));
    }
}

// The texture bindings of the delivered crate layers (ExportOfTwoLayers) packed as the members of
// a ZIP archive and of a 7-Zip rule package, decoded through the package's resolve map: as many
// as OpenUSD's flattening of the files without instancing binds (a mesh's or subset's material
// with a texture), each keyed at a member of the package.
TEST(UsdCheckRoundTrip, PackagedCrateExportKeepsItsTextures) {
    // The flattening without instancing repeats the asset's mesh for every placed instance. The
    // decoder also returns one mesh per instance, so the two counts can be compared.
    const std::optional<usdl::SdfLayerData> layer = flattened("ExportOfTwoLayers", "uninstanced/model.usda");
    if (!layer)
        GTEST_SKIP() << "outside the usdcheck run";
    std::size_t expected = 0;
    forEachPrim(*layer, [&](const usdl::SdfPrimSpec& prim, const usdl::SdfPath&) {
        const usdl::SdfRelationshipSpec* binding = relationship(prim, "material:binding");
        // A binding counts only on a mesh or a subset and only with a single target.
        if ((prim.typeName != "GeomSubset" && prim.typeName != "Mesh") || binding == nullptr || !binding->targets ||
            binding->targets->explicitItems.size() != 1)
            return;
        const usdl::SdfPrimSpec* material = layer->findPrim(binding->targets->explicitItems[0]);
        bool textured = false;
        if (material != nullptr)
            for (const usdl::SdfPrimSpec& shader : material->children)
                textured = textured || valueOf<usdl::SdfAssetPath>(shader, "inputs:file").has_value();
        // Adds 1 for a material with a texture file, however many of its shaders have one.
        expected += textured;
    });
    // With zero expected bindings, a decoder that lost all textures would pass.
    EXPECT_GT(expected, 0u);

    ensureUSDWorld();
    const fs::path folder = fs::path(std::getenv("GNR_USDCHECK_OUTPUT")) / "UsdCheck.ExportOfTwoLayers";
    std::vector<gnrarchivetest::Item> items;
    // The relative paths become the member names, so the references between the layers keep
    // working inside the package.
    for (const std::string& name : deliveredFiles(folder))
        items.push_back({name, usdtest::fileText(folder / name)});
    const gnrtest::TempDir dir;
    // Both packages hold the same items and differ in the format and in how the resolve map is
    // made.
    for (const bool rulePackage : {false, true}) {
        SCOPED_TRACE(rulePackage ? "7-Zip rule package" : "ZIP archive");
        const fs::path package = dir.path() / (rulePackage ? "export.rpk" : "export.zip");
        gnrtest::Owned<const gnr::ResolveMap> map;
        if (rulePackage) {
            gnrarchivetest::write7z(package, items);
            // For a rule package the map is created from the package's own URI.
            map.reset(gnr::createResolveMap((L"file:" + package.wstring()).c_str()));
        } else {
            gnrarchivetest::writeZip(package, items);
            gnrtest::Owned<gnr::ResolveMapBuilder> builder(gnr::ResolveMapBuilder::create());
            // For a plain ZIP archive the map is built entry by entry: the key is the member's
            // path, and the URI names the archive and, after "!/", the member in it.
            for (const auto& item : items) {
                const std::wstring key = util::fromOSNarrow(item.name);
                EXPECT_EQ(
                    builder->addEntry(key.c_str(), (L"zip:file:" + package.wstring() + L"!/" + key).c_str(), true),
                    gnr::STATUS_OK);
            }
            map.reset(builder->createResolveMap());
        }
        ASSERT_NE(map, nullptr);
        // The decoder takes the extension interface of the map, which is also the one whose
        // resolveKey is used below.
        const auto* extensionMap = dynamic_cast<const gnrx::ResolveMap*>(map.get());
        std::vector<std::shared_ptr<gnrx::Content>> results;
        std::wstring warnings;
        // Only the root layer comes through the stream. The layers, assets and textures it refers
        // to have to be found through the map, starting from the key model.usdc.
        std::istringstream in(usdtest::fileText(folder / "model.usdc"));
        ASSERT_NO_THROW(USDDecoder().decode(results, in, nullptr, L"model.usdc", extensionMap, warnings));
        EXPECT_EQ(warnings, L"");
        ASSERT_EQ(results.size(), 1u);
        std::size_t bound = 0;
        for (const auto& mesh : std::dynamic_pointer_cast<gnrx::Geometry>(results.front())->getMeshes())
            for (const auto& material : mesh->getMaterials()) {
                // Materials without a usable diffuse texture are passed over, just as untextured
                // ones are in the expected count.
                if (material->diffuseMap().empty() || material->diffuseMap().front() == nullptr ||
                    !material->diffuseMap().front()->isValid())
                    continue;
                ++bound;
                // The texture's key must lead to an entry of the map and thus to a member of the
                // package, not to some file outside it.
                EXPECT_NE(extensionMap->resolveKey(material->colormap()), nullptr)
                    << util::toOSNarrow(material->colormap());
            }
        EXPECT_EQ(bound, expected);
    }
}

// The world box (min x, y, z, max x, y, z) and the triangles of the same generation written by the
// OBJ encoder with its default options (no offset), as tinyobjloader reads it triangulated.
struct ObjOracle {
    // Starts inverted, so the first vertex sets all six values.
    std::array<double, 6> box{1e300, 1e300, 1e300, -1e300, -1e300, -1e300};
    std::size_t triangles = 0;
};

// Generates the same two lots again with the OBJ encoder and measures the written files with an
// independent reader. The result serves as the reference for the USD export, whose own code has no
// part in it.
ObjOracle objOracle() {
    ensureUSDWorld();
    ObjOracle oracle;
    gnrtest::TempDir dir;
    // The asset is itself an OBJ file. It lies in a folder beside the output, so the scan below
    // does not count it.
    const auto asset = texturedAsset(dir.path() / "asset");
    const fs::path folder = dir.path() / "obj";
    fs::create_directories(folder);
    {
        const gnrtest::Owned<gnr::CacheObject> cache(gnr::CacheObject::create(gnr::CacheObject::CACHE_TYPE_DEFAULT));
        auto output = objtest::fileOutput(folder);
        EXPECT_EQ(objtest::exportLots(twoLots(asset.get()), output.get(), {}, objtest::OBJ_ID, cache.get()),
                  gnr::STATUS_OK);
    }
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (entry.path().extension() != ".obj")
            continue;
        tinyobj::ObjReaderConfig config;
        // Every face is split into triangles, so the number of faces added up below is the number
        // of triangles.
        config.triangulate = true;
        config.mtl_search_path = folder.string();
        tinyobj::ObjReader reader;
        EXPECT_TRUE(reader.ParseFromFile(entry.path().string(), config)) << reader.Error();
        const std::vector<tinyobj::real_t>& v = reader.GetAttrib().vertices;
        for (const tinyobj::shape_t& shape : reader.GetShapes()) {
            oracle.triangles += shape.mesh.num_face_vertices.size();
            // Goes through the indices instead of the vertex list, so a vertex that no face uses
            // does not widen the box.
            for (const tinyobj::index_t& index : shape.mesh.indices)
                for (std::size_t k = 0; k < 3; ++k) {
                    // Vertices lie flat as x, y, z: index 2 with k = 1 reads element 7, the y of
                    // the third vertex.
                    const double c = v.at(3 * static_cast<std::size_t>(index.vertex_index) + k);
                    oracle.box[k] = std::min(oracle.box[k], c);
                    oracle.box[3 + k] = std::max(oracle.box[3 + k], c);
                }
        }
    }
    return oracle;
}

// three.js and tinyusdz on OpenUSD's flattening without instancing: one mesh per placed instance
// and per mass, the OBJ export's box moved by the global offset, three.js the OBJ export's
// triangles; each asset mesh with its two material groups, its UV set and diffuse textures.
TEST(UsdCheckRoundTrip, GeometryMatchesTheOBJExport) {
    // The readers ran outside this process and left their findings in a JSON file, so the test has
    // something to compare only in the usdcheck run.
    const char* out = std::getenv("GNR_USDCHECK_OUTPUT");
    if (out == nullptr || std::getenv("GNR_USDCHECK_FLATTENED") == nullptr)
        GTEST_SKIP() << "outside the usdcheck run";
    const nlohmann::json seen = nlohmann::json::parse(
        usdtest::fileText(fs::path(out) / "UsdCheck.ExportOfTwoLayers/flattened/uninstanced/model.json"));
    const ObjOracle oracle = objOracle();
    // An OBJ export without triangles would leave the box inverted and give nothing to compare
    // with, so the test stops here.
    ASSERT_GT(oracle.triangles, 0u);
    // The global offset set in the two-layer export, to be kept equal to it.
    const double offset[] = {10, 0, -5};
    for (const char* reader : {"three", "tinyusdz"}) {
        SCOPED_TRACE(reader);
        const nlohmann::json& loaded = seen.at(reader);
        // Two lots with three inserts and one mass each.
        EXPECT_EQ(loaded.at("meshes").size(), 8u);
        // The remainder applies each offset to the lowest and the highest value of its axis:
        // element 5 is the highest z, 5 % 3 is 2, so it moves by -5.
        for (std::size_t k = 0; k < 6; ++k)
            EXPECT_NEAR(loaded.at("box").at(k).get<double>(), oracle.box[k] + offset[k % 3], 1e-4) << k;
    }
    std::size_t triangles = 0, assetMeshes = 0;
    for (const nlohmann::json& mesh : seen.at("three").at("meshes")) {
        triangles += mesh.at("triangles").get<std::size_t>();
        // A mesh without material groups is one of the masses. It adds its triangles to the sum
        // but has no textures to check.
        if (mesh.at("groups").get<int>() == 0)
            continue;
        ++assetMeshes;
        EXPECT_EQ(mesh.at("groups").get<int>(), 2);
        EXPECT_TRUE(mesh.at("uv").get<bool>());
        EXPECT_EQ(mesh.at("diffuseTextures").get<int>(), 2);
    }
    // All six placed cubes must have been seen with groups. A cube that lost its subsets would
    // have been taken for a mass above.
    EXPECT_EQ(assetMeshes, 6u);
    // Checked for three.js alone, the only reader whose triangles are summed here.
    EXPECT_EQ(triangles, oracle.triangles);
}

} // namespace
