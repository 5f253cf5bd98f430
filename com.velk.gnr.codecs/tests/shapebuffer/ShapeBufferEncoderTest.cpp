// The shape-buffer encoder through gnr::generate on the assembled rules: layers, features, block
// names and order, initial shapes, reports and statistics; and its options validator.
#include "ShapeBufferTestSupport.h"

#include "ObjExportSupport.h"
#include "RecordingCallbacks.h"
#include "obj/LogRecorder.h"

#include "shapebuffer/ShapeBufferEncoderInfo.h"
#include "shapebuffer/ShapeBufferLayouts.h"

#include "textures/TextureEncoderTestSupport.h"

#include "shapebuffer/ShapeBufferWriters.h"
#include "shapebuffer/TextureEncoderCache.h"

#include "gnr/EncoderInfo.h"
#include "gnr/ResolveMapBuilder.h"
#include "gnrx/DataBackend.h"
#include "gnrx/Geometry.h"
#include "gnrx/GeometryBuilder.h"
#include "gnrx/Material.h"
#include "gnrx/MaterialBuilder.h"
#include "gnrx/Mesh.h"
#include "gnrx/MeshBuilder.h"
#include "gnrx/ResolveMap.h"
#include "gnrx/URIUtils.h"

#include "gnrtest/TempDir.h"

#include "gnr/Log.h"
#include <fstream>

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace {

namespace mpr = common::mpr;
using objtest::Lot;

// Selects the encoder in exportLots and validatedOptions, and is also the id expected on each
// block written.
const wchar_t* const SB_ID = L"com.velk.gnr.codecs.ShapeBufferEncoder";

// Recording callbacks that also count the report channel.
class ReportCallbacks : public objtest::RecordingCallbacks {
public:
    int opened = 0, closed = 0, floats = 0;
    // One list for reports and blocks, because separate counters could not show whether the report
    // was closed before the first block was opened.
    std::vector<std::wstring> events; // "open", "float <key>", "close", "block <name>"
    gnr::Status openSRLReport(const wchar_t*) override {
        ++opened;
        events.push_back(L"open");
        return gnr::STATUS_OK;
    }
    gnr::Status closeSRLReport() override {
        ++closed;
        events.push_back(L"close");
        return gnr::STATUS_OK;
    }
    // Only the key is recorded; the value and the shape index are dropped, so tests can check
    // which reports arrive but not their amounts.
    gnr::Status srlReportFloat(size_t, int32_t, const wchar_t* key, double) override {
        ++floats;
        events.push_back(std::wstring(L"float ") + key);
        return gnr::STATUS_OK;
    }
    // The event is logged first and the call then passed to the base class. Without that call,
    // entities would stay empty and names() with it.
    std::uint64_t open(const wchar_t* encoderId, gnr::ContentType type, const wchar_t* name, StringEncoding encoding,
                       OpenMode mode, gnr::Status* status = nullptr) override {
        events.push_back(std::wstring(L"block ") + name);
        return RecordingCallbacks::open(encoderId, type, name, encoding, mode, status);
    }
    // Names come in the order of entities, with repeated names kept, so a comparison checks order
    // and number of blocks at once.
    std::vector<std::wstring> names() const {
        std::vector<std::wstring> n;
        for (const auto& e : entities)
            n.push_back(e.name);
        return n;
    }
};

// The rule is given without its style: lot(L"Lot") starts with "Default$Lot".
Lot lot(const std::wstring& rule, const gnr::AttributeMap* attributes = nullptr) {
    Lot l = objtest::quad(L"lot");
    l.startRule = L"Default$" + rule;
    l.attributes = attributes;
    return l;
}

// An empty edit leaves the encoder options as exportLots sets them up.
gnr::Status run(ReportCallbacks& callbacks, const std::vector<Lot>& lots, const objtest::OptionEdit& edit = {}) {
    return objtest::exportLots(lots, &callbacks, edit, SB_ID);
}

// Options such as layerUID and encodeInitialShapes are arrays with one element per layer; a list
// with one value therefore describes the first layer only.
void strings(gnr::AttributeMapBuilder& b, const wchar_t* key, std::vector<const wchar_t*> values) {
    b.setStringArray(key, values.data(), values.size());
}

TEST(ShapeBufferEncoder, FeaturesPerShapeAndPerLeaf) {
    objtest::World& world = objtest::World::get();
    // GTEST_FAIL returns from the test body, so an environment that did not start is reported as a
    // failure with its reason, not as a skipped test.
    if (!world.running())
        GTEST_FAIL() << world.whyNotRunning();
    ReportCallbacks perShape, perLeaf;
    // The same rule is exported twice, differing only in featureGranularity, so the two results
    // can be compared with each other below.
    ASSERT_EQ(run(perShape, {lot(L"PartsX")}), gnr::STATUS_OK);
    ASSERT_EQ(run(perLeaf, {lot(L"PartsX")},
                  [](gnr::AttributeMapBuilder& b) { strings(b, L"featureGranularity", {L"FEATURE_PER_LEAF_SHAPE"}); }),
              gnr::STATUS_OK);
    EXPECT_EQ(perShape.names(), std::vector<std::wstring>{L"-1_model"});
    // With a single leaf, both granularities would give one block and the comparison of points
    // would prove nothing.
    ASSERT_GE(perLeaf.entities.size(), 2u);
    std::set<std::wstring> distinct;
    std::size_t leafPoints = 0;
    for (const auto& e : perLeaf.entities) {
        EXPECT_NE(e.name, L"-1_model");
        // "_model" has six characters. The name must be at least that long, since a shorter one
        // would wrap the unsigned start position and make substr throw.
        EXPECT_EQ(e.name.substr(e.name.size() - 6), L"_model");
        EXPECT_EQ(e.encoderId, SB_ID);
        EXPECT_EQ(e.type, gnr::CT_GEOMETRY);
        // Each block is closed exactly once, with index 0.
        EXPECT_EQ(e.closedIndices, std::vector<std::uint64_t>{0});
        distinct.insert(e.name);
        leafPoints += std::size_t(mpr::MultiPatchRecord(std::span<const std::uint8_t>(e.bytes)).numPoints);
    }
    // Equal sizes mean that no two leaves share a block name.
    EXPECT_EQ(distinct.size(), perLeaf.entities.size());
    // Each leaf's block holds that leaf's geometry only: together they are the one feature's.
    ASSERT_EQ(perShape.entities.size(), 1u);
    EXPECT_EQ(leafPoints,
              std::size_t(mpr::MultiPatchRecord(std::span<const std::uint8_t>(perShape.entities[0].bytes)).numPoints));
}

TEST(ShapeBufferEncoder, InitialShapesAndModelsPerLayer) {
    objtest::World& world = objtest::World::get();
    if (!world.running())
        GTEST_FAIL() << world.whyNotRunning();
    // Each row edits the options and lists the block names expected, in order. An initial shape
    // has to come before the model of the same shape.
    const struct {
        const char* what;
        objtest::OptionEdit edit;
        std::vector<std::wstring> blocks;
    } cases[] = {
        {"polygon then model",
         [](gnr::AttributeMapBuilder& b) { strings(b, L"encodeInitialShapes", {L"shapeGeneralPolygon"}); },
         {L"-1_initialshape", L"-1_model"}},
        {"multipatch then model",
         [](gnr::AttributeMapBuilder& b) { strings(b, L"encodeInitialShapes", {L"shapeGeneralMultiPatch"}); },
         {L"-1_initialshape", L"-1_model"}},
        {"no initial shape",
         [](gnr::AttributeMapBuilder& b) { strings(b, L"encodeInitialShapes", {L"shapeNull"}); },
         {L"-1_model"}},
        {"no models",
         [](gnr::AttributeMapBuilder& b) {
             // No initial shape is requested here and shapeNull is the default for that list, so
             // turning models off leaves nothing to write.
             const bool off[] = {false};
             b.setBoolArray(L"generateModels", off, 1);
         },
         {}},
        {"second layer beyond the lists: the layer default",
         [](gnr::AttributeMapBuilder& b) {
             // generateModels has one entry for two layers, and it is false. That a model still
             // appears shows two things: the shape was matched to the second layer, the one with
             // the empty UID, and the missing entry for that layer counts as true.
             strings(b, L"layerUID", {L"a", L""});
             const bool off[] = {false};
             b.setBoolArray(L"generateModels", off, 1);
         },
         {L"-1_model"}},
    };
    for (const auto& c : cases) {
        ReportCallbacks callbacks;
        ASSERT_EQ(run(callbacks, {lot(L"ReportedMass")}, c.edit), gnr::STATUS_OK) << c.what;
        EXPECT_EQ(callbacks.names(), c.blocks) << c.what;
        // The rule does report values, so this shows that a shape without any output does not open
        // the report channel either.
        if (c.blocks.empty()) {
            EXPECT_EQ(callbacks.opened, 0) << c.what;
        }
    }
    // The polygon record of the quad (not triangulated): one closed ring of 5 points.
    ReportCallbacks polygon;
    // Triangulation is switched off so that the quad stays one ring: four corners plus the first
    // one repeated to close it, which makes the 5 in polySize(1, 5).
    ASSERT_EQ(run(polygon, {lot(L"Lot")},
                  [](gnr::AttributeMapBuilder& b) {
                      strings(b, L"encodeInitialShapes", {L"shapeGeneralPolygon"});
                      b.setBool(L"triangulateMeshes", false);
                  }),
              gnr::STATUS_OK);
    ASSERT_FALSE(polygon.entities.empty());
    // Entry 0 is the initial shape, because it is written ahead of the model.
    EXPECT_EQ(polygon.entities[0].bytes.size(), shapebuffer::layout::polySize(1, 5));
    EXPECT_EQ(mpr::le::getU32(polygon.entities[0].bytes.data()), 19u);
}

TEST(ShapeBufferEncoder, CallbacksOfAnotherKindAre27) {
    objtest::World& world = objtest::World::get();
    if (!world.running())
        GTEST_FAIL() << world.whyNotRunning();
    // The failure of the shape's encode reaches the callbacks as that shape's error.
    codecstest::RecordingCallbacks plain;
    // This class comes from codecstest and is not the objtest one that ReportCallbacks extends.
    // The status of the run says only that something was not generated; the actual cause is found
    // in the error recorded for the shape.
    EXPECT_EQ(objtest::exportLots({lot(L"Lot")}, &plain, {}, SB_ID), gnr::STATUS_NOT_ALL_IS_GENERATED);
    ASSERT_EQ(plain.errors.size(), 1u);
    EXPECT_EQ(plain.errors[0].status, gnr::STATUS_ILLEGAL_CALLBACK_OBJECT);
}

TEST(ShapeBufferEncoder, UnknownLayerUsesTheFirstLayerWithADebugLine) {
    objtest::World& world = objtest::World::get();
    if (!world.running())
        GTEST_FAIL() << world.whyNotRunning();
    objtest::LogRecorder log;
    // The message is logged at debug level, so the level is lowered for the export and put back
    // afterwards for the tests that follow.
    const gnr::LogLevel level = gnr::getLogLevel();
    gnr::setLogLevel(gnr::LOG_DEBUG);
    ReportCallbacks callbacks;
    ASSERT_EQ(run(callbacks, {lot(L"Lot")},
                  [](gnr::AttributeMapBuilder& b) {
                      strings(b, L"layerUID", {L"first", L"second"});
                      // The two layers differ on purpose: only the first asks for a polygon. An
                      // initial-shape block in the result thus proves that the settings of the
                      // first layer were used, since the second would give the model alone.
                      strings(b, L"encodeInitialShapes", {L"shapeGeneralPolygon", L"shapeNull"});
                  }),
              gnr::STATUS_OK);
    gnr::setLogLevel(level);
    EXPECT_EQ(callbacks.names(), (std::vector<std::wstring>{L"-1_initialshape", L"-1_model"}));
    const auto debug = log.at(gnr::LOG_DEBUG);
    EXPECT_NE(std::find(debug.begin(), debug.end(),
                        L"layer of initial shape 0 cannot be determined, trying to use settings of first layer"),
              debug.end());
}

TEST(ShapeBufferEncoder, ReportsBetweenOpenAndCloseUnlessNone) {
    objtest::World& world = objtest::World::get();
    if (!world.running())
        GTEST_FAIL() << world.whyNotRunning();
    const struct {
        const wchar_t* emit;
        int opened;
        // The key depends on the mode: SUM_ONLY forwards the sum under the plain name "height",
        // FULL under "height_sum".
        const wchar_t* value; // a report value forwarded
    } cases[] = {{L"NONE", 0, L""}, {L"SUM_ONLY", 1, L"float height"}, {L"FULL", 1, L"float height_sum"}};
    for (const auto& c : cases) {
        ReportCallbacks callbacks;
        ASSERT_EQ(run(callbacks, {lot(L"ReportedMass")},
                      [&](gnr::AttributeMapBuilder& b) { b.setString(L"emitReports", c.emit); }),
                  gnr::STATUS_OK);
        EXPECT_EQ(callbacks.opened, c.opened) << std::wstring(c.emit).size();
        // Each open is paired with one close, and NONE leaves the channel untouched: zero of both.
        EXPECT_EQ(callbacks.closed, c.opened);
        if (c.opened > 0) {
            // open, the report values, close, then the model's blocks.
            ASSERT_GE(callbacks.events.size(), 3u);
            EXPECT_EQ(callbacks.events[0], L"open");
            const auto close = std::find(callbacks.events.begin(), callbacks.events.end(), L"close");
            ASSERT_NE(close, callbacks.events.end());
            // The search ends at the close event, so a value reported after it would not be found,
            // and find would return close itself.
            EXPECT_NE(std::find(callbacks.events.begin(), close, std::wstring(c.value)), close)
                << testing::PrintToString(callbacks.events);
            // Nothing may come between closing the report and opening the model block.
            EXPECT_EQ(*(close + 1), L"block -1_model");
        }
    }
}

TEST(ShapeBufferEncoder, StatisticsFollowEveryBlockOnlyWithWriteLog) {
    objtest::World& world = objtest::World::get();
    if (!world.running())
        GTEST_FAIL() << world.whyNotRunning();
    // Both settings produce the same two blocks; only the number of statistics differs, 1 + 2 = 3
    // with the log and 0 without.
    for (const bool writeLog : {true, false}) {
        ReportCallbacks callbacks;
        ASSERT_EQ(run(callbacks, {lot(L"ReportedMass")},
                      [&](gnr::AttributeMapBuilder& b) {
                          b.setBool(L"writeLog", writeLog);
                          strings(b, L"encodeInitialShapes", {L"shapeGeneralPolygon"});
                      }),
                  gnr::STATUS_OK);
        ASSERT_EQ(callbacks.entities.size(), 2u);
        std::size_t ours = 0;
        for (const auto& s : callbacks.stats) {
            if (s.handle == 0)
                continue; // the preparator's own
            ++ours;
            EXPECT_EQ(s.indices, std::vector<std::uint64_t>{0});
        }
        // The polygon's geometry map; the multipatch's geometry and material maps.
        EXPECT_EQ(ours, writeLog ? 3u : 0u);
    }
}

// A JPEG-with-alpha texture embedded by the multipatch writer comes back through the shape-buffer
// resolve-map provider, stream adaptor and decoder as an RGBA texture with the same alpha plane.
TEST(ShapeBufferEncoder, EmbeddedTextureReadsBackWithItsAlpha) {
    objtest::World& world = objtest::World::get();
    if (!world.running())
        GTEST_FAIL() << world.whyNotRunning();
    std::vector<std::uint8_t> pixels;
    // Four different alphas on uniform grey. JPEG colour is lossy and is not compared, whereas the
    // alpha values have to return exactly.
    const std::uint8_t alphas[] = {0, 60, 120, 255};
    for (std::uint8_t a : alphas)
        pixels.insert(pixels.end(), {128, 128, 128, a});
    const auto texture = texturetest::makeTexture(2, 2, gnrx::Texture::RGBA8, pixels, L"memory://x/t.raw");
    gnrx::MaterialBuilder m;
    m.diffuseMap({texture}, {L""});
    const std::vector<std::shared_ptr<gnrx::Material>> materials{m.createSharedAndReset()};
    gnrx::MeshBuilder b;
    b.addVertexCoords(std::vector<double>{0, 0, 0, 1, 0, 0, 1, 0, -1});
    b.addUVCoords(0, std::vector<double>{0, 0, 1, 0, 1, 1});
    b.addNormalCoords(std::vector<double>{0, 1, 0});
    // The three corners share normal 0, which is (0, 1, 0) and fits the winding: the triangle lies
    // in the plane y = 0 and runs counter-clockwise seen from +y.
    b.addFace({0, 1, 2}, {}, 0, {0, 0, 0}, {{0, 1, 2}});
    gnrx::GeometryBuilder g;
    g.addMesh(b.createSharedAndReset());
    const auto geometry = g.createSharedAndReset();
    // Holds plain pointers to the geometry and the material list, so both must stay alive until
    // writeMultiPatch has returned.
    const shapebuffer::InstanceGeometry instances[] = {{geometry.get(), &materials}};
    // Built from the encoder's own validated options, as the encoder builds it.
    shapebuffer::JPEGEncoderCache cache(objtest::validatedOptions(SB_ID).get());
    const auto record = shapebuffer::writeMultiPatch(instances, {1.0, false, &cache});
    ASSERT_FALSE(record.bytes.empty());

    gnrtest::TempDir dir;
    const auto file = dir.path() / "written.shapebuffer";
    // The stream is a temporary, destroyed at the end of this statement. That flushes and closes
    // the file before it is read back below. Binary mode keeps bytes that look like line ends
    // unchanged.
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(record.bytes.data()), std::streamsize(record.bytes.size()));
    const gnrx::URIPtr uri = gnrx::URIUtils::createFileURI(gnrx::URIUtils::percentEncode(file.wstring()));
    objtest::Owned<gnr::ResolveMapBuilder> builder(gnr::ResolveMapBuilder::create());
    // The key must equal the name passed to resolveGeometry, which finds the file through this
    // map.
    ASSERT_EQ(builder->addEntry(L"written.shapebuffer", uri->getText().c_str()), gnr::STATUS_OK);
    objtest::Owned<const gnr::ResolveMap> map(builder->createResolveMap());
    std::wstring warnings;
    const auto decoded = gnrx::DataBackend::resolveGeometry(
        nullptr, L"written.shapebuffer", dynamic_cast<const gnrx::ResolveMap*>(map.get()), &warnings);
    ASSERT_NE(decoded, nullptr) << std::string(warnings.begin(), warnings.end());
    const auto mesh = decoded->getMeshes().at(0);
    const auto read = mesh->getMaterials().at(0)->getTextureArrayItem(L"diffuseMap", 0);
    ASSERT_NE(read, nullptr);
    ASSERT_TRUE(read->isValid());
    EXPECT_EQ(read->getFormat(), gnrx::Texture::RGBA8);
    // Width and height are asserted, not merely expected, because the loop below reads four pixels
    // from the buffer.
    ASSERT_EQ(read->getWidth(), 2u);
    ASSERT_EQ(read->getHeight(), 2u);
    // Alpha is the fourth byte of each pixel, at offsets 3, 7, 11 and 15. Sets ignore the order of
    // the pixels, and as the four written values are distinct, losing or changing one makes the
    // sets differ.
    std::set<std::uint8_t> readAlphas, written(std::begin(alphas), std::end(alphas));
    for (std::size_t k = 0; k < 4; ++k)
        readAlphas.insert(read->getBuffer()[4 * k + 3]);
    EXPECT_EQ(readAlphas, written); // rows may come back flipped; the values are exact
}

TEST(ShapeBufferOptionsValidator, FillsClampsAndDisables) {
    objtest::World& world = objtest::World::get();
    if (!world.running())
        GTEST_FAIL() << world.whyNotRunning();
    const struct {
        const char* what;
        objtest::OptionEdit edit;
        // Receives the validated options first and the option states second.
        std::function<void(const gnr::AttributeMap&, const gnr::AttributeMap&)> check;
    } cases[] = {
        {"missing lists get one layer",
         {},
         [](const gnr::AttributeMap& o, const gnr::AttributeMap& states) {
             // Each array getter overwrites n, so the length is asserted again before element 0 is
             // read. A failed ASSERT leaves only this lambda, and the loop goes on with the next
             // case.
             std::size_t n = 0;
             const wchar_t* const* s = o.getStringArray(L"encodeInitialShapes", &n);
             ASSERT_EQ(n, 1u);
             EXPECT_EQ(std::wstring(s[0]), L"shapeNull");
             const bool* g = o.getBoolArray(L"generateModels", &n);
             ASSERT_EQ(n, 1u);
             EXPECT_TRUE(g[0]);
             EXPECT_EQ(std::wstring(states.getString(L"facesWithHoles")), L"DISABLED");
         }},
        {"quality and scale clamped",
         [](gnr::AttributeMapBuilder& b) {
             // Both values lie outside their range, one above and one below: 5 comes back as 1.0,
             // and a scale of 0 as the small positive 0.00001, so it can never be zero.
             b.setFloat(L"textureQuality", 5);
             b.setFloat(L"globalScalingFactor", 0);
         },
         [](const gnr::AttributeMap& o, const gnr::AttributeMap&) {
             EXPECT_EQ(o.getFloat(L"textureQuality"), 1.0);
             EXPECT_EQ(o.getFloat(L"globalScalingFactor"), 0.00001);
         }},
        {"unknown enumerants", [](gnr::AttributeMapBuilder& b) { b.setString(L"emitReports", L"SOME"); },
         [](const gnr::AttributeMap& o, const gnr::AttributeMap&) {
             // An unknown value does not make validation fail; it is replaced, here by FULL.
             // facesWithHoles was not edited and shows its default.
             EXPECT_EQ(std::wstring(o.getString(L"emitReports")), L"FULL");
             EXPECT_EQ(std::wstring(o.getString(L"facesWithHoles")), L"PASS");
         }},
        {"holes enabled without triangulation",
         [](gnr::AttributeMapBuilder& b) { b.setBool(L"triangulateMeshes", false); },
         [](const gnr::AttributeMap&, const gnr::AttributeMap& states) {
             // The choice for holes is open only while triangulation is off. The first case, which
             // edits nothing, expects DISABLED, so triangulation is on by default.
             EXPECT_EQ(std::wstring(states.getString(L"facesWithHoles")), L"ENABLED");
         }},
        {"holes disabled with triangulation",
         [](gnr::AttributeMapBuilder& b) { b.setBool(L"triangulateMeshes", true); },
         [](const gnr::AttributeMap&, const gnr::AttributeMap& states) {
             EXPECT_EQ(std::wstring(states.getString(L"facesWithHoles")), L"DISABLED");
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Declared inside the loop, so that each case starts with an empty holder for
        // validatedOptions to fill.
        objtest::Owned<const gnr::AttributeMap> states;
        const auto options = objtest::validatedOptions(SB_ID, c.edit, &states);
        ASSERT_NE(options.get(), nullptr);
        ASSERT_NE(states.get(), nullptr);
        c.check(*options, *states);
    }
}

} // namespace
