#include "I3SEncoderSupport.h"

#include "scenelayer/I3SEncoder.h"
#include "scenelayer/I3SEncoderContext.h"

#include "gnrx/ExtensionManager.h"
#include "gnrx/StatusException.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cwchar>
#include <memory>

namespace {

using namespace slenc;
using objtest::RecordingCallbacks;
using objtest::World;

class I3SEncoderTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!World::get().running())
            GTEST_FAIL() << World::get().whyNotRunning();
    }
};

Owned<const gnr::AttributeMap> options(const objtest::OptionEdit& edit) {
    Owned<gnr::AttributeMapBuilder> b(gnr::AttributeMapBuilder::create());
    edit(*b);
    return Owned<const gnr::AttributeMap>(b->createAttributeMap());
}

void setStrings(gnr::AttributeMapBuilder& b, const wchar_t* key, const std::vector<const wchar_t*>& values) {
    b.setStringArray(key, values.data(), values.size());
}

void setBools(gnr::AttributeMapBuilder& b, const wchar_t* key, const std::vector<bool>& values) {
    std::unique_ptr<bool[]> flags(new bool[values.size() + 1]);
    std::copy(values.begin(), values.end(), flags.get());
    b.setBoolArray(key, flags.get(), values.size());
}

Owned<const gnr::InitialShape> shapeWithUID(const wchar_t* uid, Owned<const gnr::AttributeMap>& keep) {
    Owned<gnr::AttributeMapBuilder> b(gnr::AttributeMapBuilder::create());
    if (uid != nullptr)
        b->setString(L"/enc/layerUID", uid);
    keep.reset(b->createAttributeMap());
    return objtest::makeShape(objtest::quad(L"lot"), keep.get());
}

// A repeated UID goes to the later layer with the settings of its first position; an absent or
// unknown UID to layer 0 with the first entries.
TEST_F(I3SEncoderTest, LayersAreChosenByTheInitialShapesLayerUID) {
    const auto o = options([](gnr::AttributeMapBuilder& b) {
        b.setBool(L"ignoreLayers", false);
        setStrings(b, L"layerUID", {L"a", L"b", L"a"});
        setStrings(b, L"layerName", {L"A", L"B", L"A2"});
        setBools(b, L"layerBackfaceCulling", {true, false, false});
        setStrings(b, L"layerFeatureGranularity",
                   {L"FEATURE_PER_LEAF_SHAPE", L"FEATURE_PER_SHAPE", L"FEATURE_PER_SHAPE"});
        b.setBool(L"emitReports", false);
    });
    RecordingCallbacks out;
    I3SEncoderContext c;
    c.readOptions(o.get());
    c.createCoordinateSystem(o.get(), &out);
    ASSERT_EQ(c.layers.size(), 3u);
    EXPECT_EQ(c.layers[2]->getName(), "A2");
    struct Case {
        const wchar_t* uid;
        std::uint64_t layer;
        bool culling;
        std::int32_t granularity;
    };
    for (const Case& k : {Case{L"a", 2, true, 1}, Case{L"b", 1, false, 0}, Case{L"zz", 0, true, 1},
                          Case{nullptr, 0, true, 1}, Case{L"", 0, true, 1}}) {
        SCOPED_TRACE(k.uid != nullptr ? std::string(k.uid, k.uid + std::wcslen(k.uid)) : "absent");
        Owned<const gnr::AttributeMap> keep;
        const auto shape = shapeWithUID(k.uid, keep);
        const LayerSelection s = c.resolveLayer(*shape);
        EXPECT_EQ(s.layerIndex, k.layer);
        EXPECT_EQ(s.backfaceCulling, k.culling);
        EXPECT_EQ(s.featureGranularity, k.granularity);
        EXPECT_FALSE(s.emitReports);
    }
}

TEST_F(I3SEncoderTest, LayerListsAreCutOrPaddedToTheUIDs) {
    struct Case {
        std::vector<const wchar_t*> uids;
        std::vector<const wchar_t*> names; // empty: absent
        std::vector<std::string> expectedNames;
        std::vector<bool> expectedCulling;
    };
    const Case cases[] = {
        {{L"a", L"b"}, {}, {"Layer", "Layer"}, {false, false}},
        {{L"a", L"b"}, {L"One", L"Two", L"Three"}, {"One", "Two"}, {false, false}},
        {{L"a", L"b", L"c"}, {L"One"}, {"One", "Layer", "Layer"}, {false, false, false}},
        // Options that bypassed the validator: layers used without a UID give one layer.
        {{}, {L"X", L"Y"}, {"Layer"}, {false}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.uids.size());
        const auto o = options([&](gnr::AttributeMapBuilder& b) {
            b.setBool(L"ignoreLayers", false);
            if (!k.uids.empty())
                setStrings(b, L"layerUID", k.uids);
            if (!k.names.empty())
                setStrings(b, L"layerName", k.names);
        });
        I3SEncoderContext c;
        c.readOptions(o.get());
        EXPECT_EQ(c.layerNames, k.expectedNames);
        EXPECT_EQ(c.layerBackfaceCulling, k.expectedCulling);
        EXPECT_EQ(c.layerFeatureGranularity, std::vector<std::int32_t>(k.expectedNames.size(), 0));
        EXPECT_EQ(c.layerUIDs.size(), k.expectedNames.size());
    }
    // Layers ignored: the lists stay empty and one layer carries the base name.
    const auto o = options([](gnr::AttributeMapBuilder& b) {
        b.setString(L"baseName", L"scene");
        setStrings(b, L"layerUID", {L"a", L"b"});
    });
    RecordingCallbacks out;
    I3SEncoderContext c;
    c.readOptions(o.get());
    c.createCoordinateSystem(o.get(), &out);
    EXPECT_TRUE(c.layerNames.empty());
    ASSERT_EQ(c.layers.size(), 1u);
    EXPECT_EQ(c.layers[0]->getName(), "scene");
}

// An unvalidated "ignoreLayers" false without UIDs: every shape finds the one layer there is.
TEST_F(I3SEncoderTest, UnvalidatedLayerOptionsWithoutUIDHaveOneLayer) {
    const auto o = options([](gnr::AttributeMapBuilder& b) { b.setBool(L"ignoreLayers", false); });
    RecordingCallbacks out;
    I3SEncoderContext c;
    c.readOptions(o.get());
    c.createCoordinateSystem(o.get(), &out);
    ASSERT_EQ(c.layers.size(), 1u);
    EXPECT_EQ(c.layers[0]->getName(), "Layer");
    for (const wchar_t* uid : {L"", L"other"}) {
        Owned<const gnr::AttributeMap> keep;
        const auto shape = shapeWithUID(uid, keep);
        const LayerSelection s = c.resolveLayer(*shape);
        EXPECT_EQ(s.layerIndex, 0u);
        EXPECT_FALSE(s.backfaceCulling);
        EXPECT_EQ(s.featureGranularity, 0);
    }
}

TEST_F(I3SEncoderTest, CallbacksOfAnotherKindFailInit) {
    struct Plain : gnrtest::NullCallbacks<> {};
    Plain plain;
    const auto o = objtest::validatedOptions(I3S_ID);
    auto encoder = gnrx::ExtensionManager::instance()->createEncoder(I3S_ID, o.get(), &plain);
    ASSERT_NE(encoder, nullptr);
    const gnr::InitialShape* none[] = {nullptr};
    objtest::ForeignContext context(none, 0, &plain);
    try {
        encoder->init(context);
        FAIL() << "init accepted plain callbacks";
    } catch (const gnrx::StatusException& e) {
        EXPECT_EQ(e.getStatus(), gnr::STATUS_ILLEGAL_CALLBACK_OBJECT);
    }
}

// Package names: the base name alone, or with index and legalised layer name, only for layers
// that received a feature.
TEST_F(I3SEncoderTest, OnePackagePerLayerWithFeatures) {
    {
        Shapes shapes;
        shapes.add(objtest::quad(L"lot"));
        RecordingCallbacks out;
        EXPECT_EQ(shapes.generate(&out), gnr::STATUS_OK);
        EXPECT_EQ(entityNames(out), std::vector<std::wstring>{L"base_name.slpk"});
        EXPECT_EQ(out.entities[0].bytes.size() > 100 && out.entities[0].bytes[0] == 'P', true);
    }
    const auto layered = [](gnr::AttributeMapBuilder& b) {
        b.setBool(L"ignoreLayers", false);
        setStrings(b, L"layerUID", {L"r", L"w", L"e"});
        setStrings(b, L"layerName", {L"Roofs", L"Walls", L"Roofs/East"});
    };
    Shapes shapes;
    shapes.add(objtest::quad(L"a"), L"r", true);
    shapes.add(objtest::quad(L"b", 10, 20), L"e", true);
    Lot nothing = objtest::quad(L"c", 10, 40);
    nothing.startRule = L"Default$Nothing";
    shapes.add(nothing, L"w", true);
    RecordingCallbacks out;
    EXPECT_EQ(shapes.generate(&out, layered), gnr::STATUS_OK);
    EXPECT_EQ(entityNames(out), (std::vector<std::wstring>{L"base_name_0_Roofs.slpk", L"base_name_2_Roofs_East.slpk"}));
}

// A refused write of the first package leaves finish: the generation fails and the second layer
// is never opened.
TEST_F(I3SEncoderTest, WriterErrorStopsTheLayersAfterIt) {
    Shapes shapes;
    shapes.add(objtest::quad(L"a"), L"r", true);
    shapes.add(objtest::quad(L"b", 10, 20), L"w", true);
    RecordingCallbacks out;
    out.writeStatus[L"base_name_0_Roofs.slpk"] = gnr::STATUS_FILE_WRITE_FAILED;
    EXPECT_NE(shapes.generate(&out,
                              [](gnr::AttributeMapBuilder& b) {
                                  b.setBool(L"ignoreLayers", false);
                                  setStrings(b, L"layerUID", {L"r", L"w"});
                                  setStrings(b, L"layerName", {L"Roofs", L"Walls"});
                              }),
              gnr::STATUS_OK);
    EXPECT_EQ(entityNames(out), std::vector<std::wstring>{L"base_name_0_Roofs.slpk"});
}

TEST_F(I3SEncoderTest, ExistingTargetIsSkippedOnlyWhenTold) {
    gnrtest::TempDir dir;
    fs::create_directories(dir / "base_name.slpk");
    Shapes shapes;
    shapes.add(objtest::quad(L"lot"));
    for (const wchar_t* mode : {L"SKIP", L"OVERWRITE"}) {
        RecordingCallbacks out;
        EXPECT_EQ(shapes.generate(&out,
                                  [&](gnr::AttributeMapBuilder& b) {
                                      b.setString(L"existingFiles", mode);
                                      b.setString(L"outputPath", dir.path().wstring().c_str());
                                  }),
                  gnr::STATUS_OK);
        EXPECT_EQ(out.entities.size(), std::wstring(mode) == L"SKIP" ? 0u : 1u);
    }
}

TEST_F(I3SEncoderTest, FolderModeWritesMembersUnderTheBaseName) {
    gnrtest::TempDir dir;
    Shapes shapes;
    shapes.add(objtest::quad(L"lot"));
    {
        auto output = objtest::fileOutput(dir.path());
        EXPECT_EQ(shapes.generate(output.get(),
                                  [](gnr::AttributeMapBuilder& b) {
                                      b.setBool(L"writePackage", false);
                                      b.setString(L"baseName", L"scene");
                                  }),
                  gnr::STATUS_OK);
    }
    EXPECT_TRUE(fs::is_regular_file(dir / "scene/layers/0/3dSceneLayer.json.gz"));
    EXPECT_TRUE(fs::is_regular_file(dir / "scene/layers/0/metadata.json"));
    EXPECT_TRUE(fs::is_regular_file(dir / "scene/layers/0/nodepages/0.json.gz"));
    EXPECT_FALSE(fs::exists(dir / "scene.slpk"));
}

class I3SEncoderContentTest : public I3SEncoderTest {
protected:
    void SetUp() override {
        I3SEncoderTest::SetUp();
        if (!IsSkipped() && !havePython())
            GTEST_SKIP() << "no /usr/bin/python3";
    }

    // Every dump line of the one package the generation wrote.
    std::vector<std::string> dump(const Shapes& shapes, const objtest::OptionEdit& edit, RecordingCallbacks& out) {
        EXPECT_EQ(shapes.generate(&out, edit), gnr::STATUS_OK);
        if (out.entities.size() != 1) {
            ADD_FAILURE() << out.entities.size() << " packages";
            return {"", "", ""};
        }
        return dumpPackage(out.entities[0], dir / "layer.slpk");
    }

    // The feature lines of the one package the generation wrote.
    std::vector<std::string> features(const Shapes& shapes, const objtest::OptionEdit& edit, RecordingCallbacks& out,
                                      gnr::Status expected = gnr::STATUS_OK) {
        EXPECT_EQ(shapes.generate(&out, edit), expected);
        if (out.entities.size() != 1) {
            ADD_FAILURE() << out.entities.size() << " packages";
            return {};
        }
        return featureLines(dumpPackage(out.entities[0], dir / "layer.slpk"));
    }

    gnrtest::TempDir dir;
};

objtest::OptionEdit perLeaf(bool reports = true) {
    return [reports](gnr::AttributeMapBuilder& b) {
        b.setString(L"featureGranularity", L"FEATURE_PER_LEAF_SHAPE");
        b.setBool(L"emitReports", reports);
    };
}

// Per leaf shape two leaves are two consecutive ids, named "<initial shape>.<rule>" when the
// rules report; per initial shape one feature. Without reports a feature gets no name either.
TEST_F(I3SEncoderContentTest, LeafShapesBecomeFeaturesNamedAfterTheirRules) {
    Lot box = objtest::quad(L"Lot1");
    box.ruleFile = World::get().workedExampleFile();
    Shapes boxes;
    boxes.add(box);
    RecordingCallbacks leafOut, wholeOut;
    const auto leaves = dump(boxes, perLeaf(), leafOut);
    EXPECT_EQ(leaves[2], "ids 1 2 3 4 5"); // the roof and four walls
    EXPECT_TRUE(featureLines(leaves).empty());
    EXPECT_EQ(dump(
                  boxes, [](gnr::AttributeMapBuilder&) {}, wholeOut)[2],
              "ids 1");

    Lot parts = objtest::quad(L"Lot1");
    parts.startRule = L"Default$ReportedParts";
    Shapes reporting;
    reporting.add(parts);
    RecordingCallbacks out;
    EXPECT_EQ(features(reporting, perLeaf(), out),
              (std::vector<std::string>{"feature 1 height 10.0", "feature 1 name Lot1.Roof", "feature 2 height 10.0",
                                        "feature 2 name Lot1.Wall"}));
}

TEST_F(I3SEncoderContentTest, ReportsAndTheNameReachTheAttributes) {
    Lot lot = objtest::quad(L"lot");
    lot.startRule = L"Default$Reported";
    Shapes shapes;
    shapes.add(lot);
    for (const bool leaf : {false, true}) {
        SCOPED_TRACE(leaf);
        RecordingCallbacks out;
        const auto lines =
            features(shapes, leaf ? perLeaf() : objtest::OptionEdit([](gnr::AttributeMapBuilder&) {}), out);
        EXPECT_EQ(lines, (std::vector<std::string>{"feature 1 flat 1", "feature 1 height 10.0", "feature 1 kind a&b",
                                                   std::string("feature 1 name lot") + (leaf ? ".Leaf" : "")}));
    }
    RecordingCallbacks silent;
    EXPECT_TRUE(features(shapes, perLeaf(false), silent).empty());
}

// The rules' own "name" report: a string one is the feature's name; one of another kind moves the
// initial shape's name on to the first free "name_<n>".
TEST_F(I3SEncoderContentTest, RulesNameReportWinsOrMovesTheNameOn) {
    struct Case {
        const wchar_t* rule;
        std::vector<std::string> lines; // "<name>" stands for the feature's own name
    };
    const Case cases[] = {
        {L"Default$NameOwn", {"feature 1 name own"}},
        {L"Default$NameFloat", {"feature 1 name 1.0", "feature 1 name_1 <name>"}},
        {L"Default$NameFloatTaken", {"feature 1 name 1.0", "feature 1 name_1 2.0", "feature 1 name_2 <name>"}},
    };
    for (const Case& k : cases) {
        Lot lot = objtest::quad(L"lot");
        lot.startRule = k.rule;
        Shapes shapes;
        shapes.add(lot);
        for (const bool leaf : {false, true}) {
            SCOPED_TRACE(std::string(k.rule, k.rule + std::wcslen(k.rule)) + (leaf ? " per leaf" : ""));
            std::vector<std::string> expected = k.lines;
            for (std::string& line : expected)
                if (const auto at = line.find("<name>"); at != std::string::npos)
                    line.replace(at, 6, leaf ? "lot.Leaf" : "lot");
            RecordingCallbacks out;
            EXPECT_EQ(features(shapes, leaf ? perLeaf() : objtest::OptionEdit([](gnr::AttributeMapBuilder&) {}), out),
                      expected);
        }
    }
}

// One report name of two kinds in two initial shapes of one layer is no failure of the shape: the
// error leaves encode, whatever the fallback, and the runtime reports it for the second shape.
// That shape's content already reached the store, so its geometry and name are written; its "a"
// is not, the layer's attribute being a float.
TEST_F(I3SEncoderContentTest, AttributeOfTwoKindsInOneLayerLeavesEncode) {
    Lot asFloat = objtest::quad(L"f");
    asFloat.startRule = L"Default$ReportAFloat";
    Lot asString = objtest::quad(L"s", 10, 20);
    asString.startRule = L"Default$ReportAString";
    Shapes shapes;
    shapes.add(asFloat);
    shapes.add(asString);
    for (const bool fallback : {true, false}) {
        SCOPED_TRACE(fallback);
        RecordingCallbacks out;
        const auto lines = features(
            shapes, [&](gnr::AttributeMapBuilder& b) { b.setBool(L"errorFallback", fallback); }, out,
            gnr::STATUS_NOT_ALL_IS_GENERATED);
        ASSERT_EQ(out.errors.size(), 1u);
        EXPECT_EQ(out.errors[0].index, 1u);
        EXPECT_NE(out.errors[0].message.find(L"Cannot have two attributes of same name and different type."),
                  std::wstring::npos)
            << out.errors[0].message;
        EXPECT_EQ(out.errors[0].message.find(L"I3SEncoder::encode failed"), std::wstring::npos) << "no fallback";
        EXPECT_EQ(lines, (std::vector<std::string>{"feature 1 a 1.0", "feature 1 name f", "feature 2 name s"}));
    }
}

// A leaf iteration that fails (a generate context the runtime's iterators refuse): with the
// fallback (default) the initial shape is one feature and one error is reported for its index;
// without it the error leaves encode and nothing is written.
TEST_F(I3SEncoderContentTest, FailingShapeFallsBackToItsOwnGeometry) {
    const auto shape = objtest::makeShape(objtest::quad(L"failing"));
    const gnr::InitialShape* shapes[] = {shape.get()};
    for (const bool fallback : {true, false}) {
        SCOPED_TRACE(fallback);
        RecordingCallbacks out;
        objtest::ForeignContext context(shapes, 1, &out);
        const auto o = objtest::validatedOptions(I3S_ID, [&](gnr::AttributeMapBuilder& b) {
            if (!fallback)
                b.setBool(L"errorFallback", false);
        });
        auto encoder = gnrx::ExtensionManager::instance()->createEncoder(I3S_ID, o.get(), &out);
        ASSERT_NE(encoder, nullptr);
        encoder->init(context);
        if (fallback) {
            EXPECT_NO_THROW(encoder->encode(context, 0));
        } else {
            EXPECT_ANY_THROW(encoder->encode(context, 0));
        }
        encoder->finish(context);
        if (fallback) {
            ASSERT_EQ(out.errors.size(), 1u);
            EXPECT_EQ(out.errors[0].index, 0u);
            EXPECT_EQ(out.errors[0].message.rfind(L"I3SEncoder::encode failed", 0), 0u) << out.errors[0].message;
            ASSERT_EQ(out.entities.size(), 1u);
            const auto lines = dumpPackage(out.entities[0], dir / "fallback.slpk");
            ASSERT_GE(lines.size(), 3u);
            EXPECT_EQ(lines[1], "leafvertices 6"); // the quad's two triangles
            EXPECT_EQ(lines[2], "ids 1");
            EXPECT_TRUE(featureLines(lines).empty()); // a fallback feature has no reports
        } else {
            EXPECT_TRUE(out.errors.empty());
            EXPECT_TRUE(out.entities.empty());
        }
    }
}

// A leaf whose reports hold "a" as a float and as a string: with the fallback the initial shape
// is added once more as a fallback feature (after the leaf feature already made, which keeps the
// kind registered first) and one error is reported; without it encode fails and the layer, whose
// ids were taken but whose store got nothing, writes no package.
TEST_F(I3SEncoderContentTest, ReportOfTwoKindsFailsTheInitialShape) {
    Lot lot = objtest::quad(L"clash");
    lot.startRule = L"Default$ReportClash";
    Shapes shapes;
    shapes.add(lot);
    RecordingCallbacks out;
    const auto lines = dump(shapes, perLeaf(), out);
    ASSERT_EQ(out.errors.size(), 1u);
    EXPECT_EQ(out.errors[0].index, 0u);
    EXPECT_NE(out.errors[0].message.find(L"Two reports with same name cannot have different types"), std::wstring::npos)
        << out.errors[0].message;
    EXPECT_EQ(lines[2], "ids 1 2");
    EXPECT_EQ(featureLines(lines), (std::vector<std::string>{"feature 1 a 1.0"}));

    RecordingCallbacks strict;
    shapes.generate(&strict, [](gnr::AttributeMapBuilder& b) {
        b.setBool(L"errorFallback", false);
        b.setString(L"featureGranularity", L"FEATURE_PER_LEAF_SHAPE");
    });
    EXPECT_TRUE(strict.entities.empty()) << strict.entities.size();
}

} // namespace
