/*
 * Builds derivation contexts from hand-filled InitialShapeData and checks the state the
 * constructor leaves behind. Rules assembles a small rule file into an SRB, shapeData() packs it
 * with an optional attribute map and a geometry callback, and makeContext() runs the constructor
 * under test. The tests then read the context's members: placement, seeds, environment settings,
 * the attribute store, local edits, street widths, edge attributes and asset errors. Input that
 * stops construction shows up as an exception, which statusOf() turns into a status where a status
 * is expected. OneKeyMap stands in for a real attribute map when a test needs a type or a read
 * error that the builder is not used for.
 */
#include "derivation/DerivationContext.h"

#include "../srbload/SrbLoadTestSupport.h"

#include "gnr/AttributeMap.h"
#include "gnr/AttributeMapBuilder.h"
#include "gnrtest/LogRecorder.h"
#include "gnrx/StatusException.h"
#include "srbasm/LoadSRB.h"
#include "srbasm/RuleFile.h"

#include "util/Geometry.h"
#include "util/base/RuntimeErrorST.h"
#include "util/mesh/FaceNormals.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using core::ConvertedGeometry;
using core::DerivationContext;
using core::InitialShapeData;
using srbasm::VT;
using util::Vector3f;

namespace {

// Releases a map through its own destroy() instead of delete; the operator takes a const pointer
// because the builder's result is held as const.
struct MapDeleter {
    void operator()(const gnr::AttributeMap* m) const { m->destroy(); }
};
using MapPtr = std::unique_ptr<const gnr::AttributeMap, MapDeleter>;

// Runs fill on a fresh builder, takes the finished map and then destroys the builder, so the
// returned map has to stand on its own. fill is called before buildMap() returns, which is why the
// tests can capture locals by reference.
MapPtr buildMap(const std::function<void(gnr::AttributeMapBuilder&)>& fill) {
    gnr::AttributeMapBuilder* b = gnr::AttributeMapBuilder::create();
    fill(*b);
    MapPtr map(b->createAttributeMap());
    b->destroy();
    return map;
}

// A rule file with the start rule Lot, attributes x (bool), h (float), s (string), a (float
// array), flags (bool array), names (string array) and the function f(float).
struct Rules {
    srbasm::RuleFile rf;
    // Points at the method that startRule() returned by reference, so it is tied to rf of the same
    // object. PlacementSeedStartRuleAndName hands it back to rf to get the expected rule index.
    const srbasm::Method* lot = nullptr;
    std::shared_ptr<srb::SRB> srb;

    // Assembles first and loads last: loadSRB() gets rf once the start rule and the attributes are
    // in it, so an attribute added after that line would be absent from srb. Each attribute's code
    // pushes a default value of its declared type and returns.
    Rules() {
        auto& start = rf.startRule("Lot");
        start.code().ret();
        lot = &start;
        rf.attr("x", {VT::Bool}).code().pushBool(false).ret();
        rf.attr("h", {VT::Float}).code().pushFloat(1).ret();
        rf.attr("s", {VT::Str}).code().pushString(u"").ret();
        rf.attr("a", {VT::FloatArr}).code().floatArray({0}).ret();
        rf.attr("flags", {VT::BoolArr}).code().boolArray({true}).ret();
        rf.attr("names", {VT::StrArr}).code().stringArray({u"n"}).ret();
        srb = srbasm::loadSRB(rf);
    }
};

const std::vector<Vector3f> SQUARE{{100, 5, 200}, {110, 5, 200}, {110, 5, 210}, {100, 5, 210}};

util::GeometryPtr squareLot() {
    // The corner order 0, 3, 2, 1 makes the face look up: the edges (0, 0, 10) and (10, 0, 0) have
    // the cross product (0, 100, 0). The order 0, 1, 2, 3 would turn the normal down.
    auto m = std::make_unique<util::Mesh>("lot", SQUARE,
                                          std::vector<util::Mesh::Polygon>{util::Mesh::Polygon({0, 3, 2, 1})});
    // The mesh is built from corners and polygons alone, so its face normals are computed here,
    // before ownership moves into the geometry.
    util::mesh::updateFaceNormals(*m);
    return util::GeometryPtr(new util::Geometry("lot", std::move(m)));
}

// Fills the input that the tests start from and then change field by field. attributes is a plain
// pointer that may be null; the caller owns the map and keeps it alive while the context is built.
InitialShapeData shapeData(const std::shared_ptr<srb::SRB>& srb, const gnr::AttributeMap* attributes) {
    InitialShapeData d;
    d.ruleFile = L"rules/test.srb";
    d.srb = srb;
    d.startRule = L"Default.Lot";
    d.name = L"shape 1";
    d.randomSeed = 7;
    d.attributes = attributes;
    // The context calls this to get its geometry. The flag says whether edge indices are wanted
    // and the string collects warnings; this default ignores both, so it yields no edge indices
    // and no geometry warning.
    d.convertGeometry = [](bool, std::wstring&) {
        ConvertedGeometry c;
        c.geometry = squareLot();
        c.originOffset = {1000.0, 0.0, -2000.0};
        return c;
    };
    return d;
}

// Passes 5 and 3 as the last two arguments, two different numbers so that a swap would be noticed:
// they must come back as occlusionHandle 5 and initialShapeIndex 3.
std::unique_ptr<DerivationContext> makeContext(const InitialShapeData& d) {
    return std::make_unique<DerivationContext>(d, nullptr, nullptr, std::vector<const gnr::OcclusionSet*>{}, 5, 3);
}

// Runs f and reports the status carried by a StatusException, or STATUS_OK if nothing was thrown.
// Other exception types pass through and fail the calling test.
gnr::Status statusOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const gnrx::StatusException& e) {
        return e.getStatus();
    }
    return gnr::STATUS_OK;
}

} // namespace

TEST(DerivationContextTest, PlacementSeedStartRuleAndName) {
    Rules rules;
    const auto dc = makeContext(shapeData(rules.srb, nullptr));
    const core::Shape& s = *dc->initialShape;
    // The start shape's own pivot is zero in position and rotation because the placement is held
    // in the context's world origin and rotation instead.
    EXPECT_EQ(s.pivotPosition, (Vector3f{0, 0, 0}));
    EXPECT_EQ(s.pivotRotation, (Vector3f{0, 0, 0}));
    // The world origin is the lot's first corner plus the converter's offset: 100 + 1000 = 1100, 5
    // + 0 = 5 and 200 - 2000 = -1800.
    EXPECT_DOUBLE_EQ(dc->worldOrigin[0], 1100.0);
    EXPECT_DOUBLE_EQ(dc->worldOrigin[1], 5.0);
    EXPECT_DOUBLE_EQ(dc->worldOrigin[2], -1800.0);
    // The world rotation turns the local frame back into the lot's orientation (y up).
    EXPECT_NEAR(dc->worldRotation.m[5], 1.0f, 1e-6);
    EXPECT_EQ(s.ruleIndex, rules.rf.entryIndex(*rules.lot));
    EXPECT_EQ(dc->initialShapeName, L"shape 1");
    EXPECT_EQ(s.random.seed, 7u);
    EXPECT_EQ(dc->initialShapeIndex, 3u);
    EXPECT_EQ(dc->occlusionHandle, 5u);
    EXPECT_TRUE(dc->assetErrors.empty());

    InitialShapeData d = shapeData(rules.srb, nullptr);
    // A seed of -1 is not used as such: the stream must start at 106920, in both seed and state.
    d.randomSeed = -1;
    // A start rule that the rule file lacks does not stop construction; it leaves ruleIndex at -1,
    // which code using the index has to expect.
    d.startRule = L"Default.Nothing";
    const auto other = makeContext(d);
    EXPECT_EQ(other->initialShape->random.seed, 106920u);
    EXPECT_EQ(other->initialShape->random.state, 106920u);
    EXPECT_EQ(other->initialShape->ruleIndex, -1);
}

TEST(DerivationContextTest, RuleFileRefusals) {
    Rules rules;
    {
        gnrtest::ScopedLogRecorder log;
        InitialShapeData d = shapeData(rules.srb, nullptr);
        // An empty rule file name is refused even though d.srb is set. The refusal has two
        // effects, both checked: the thrown status and exactly one line in the error log.
        d.ruleFile.clear();
        EXPECT_EQ(statusOf([&] { makeContext(d); }), gnr::STATUS_NO_RULEFILE);
        EXPECT_EQ(log.lines(gnr::LOG_ERROR),
                  std::vector<std::wstring>{L"InitialShape attribute 'ruleFile' not specified, aborting."});
    }
    srbload::test::HandClass broken;
    broken.referencedMethod("Default$R", "()V");
    // The reference to a built-in called nosuch cannot be resolved, so this ends in
    // STATUS_SRB_ERROR and not in a warning.
    broken.builtinRef("nosuch", "()V");
    EXPECT_EQ(statusOf([&] { makeContext(shapeData(broken.load(), nullptr)); }), gnr::STATUS_SRB_ERROR);

    // Warnings become asset errors of the rule file.
    srbload::test::HandClass unversioned;
    unversioned.referencedMethod("Default$R", "()V");
    const auto srb = srbasm::loadSRB(unversioned.writer.str());
    // Stops the test if loading gave no warning. Together with the size check below, it guarantees
    // that both front() calls further down have an element to return.
    ASSERT_FALSE(srb->warnings().empty());
    const auto dc = makeContext(shapeData(srb, nullptr));
    ASSERT_EQ(dc->assetErrors.size(), srb->warnings().size());
    const gnrx::AssetError& e = *dc->assetErrors.front();
    EXPECT_EQ(e.getLevel(), 1);
    EXPECT_EQ(e.getKey(), L"rules/test.srb");
    ASSERT_NE(e.getURI(), nullptr);
    EXPECT_EQ(e.getMessage(), srb->warnings().front());
}

TEST(DerivationContextTest, EnvironmentSettings) {
    Rules rules;
    {
        // With a null attribute map the settings keep their defaults, which the following lines
        // pin down one by one.
        const auto dc = makeContext(shapeData(rules.srb, nullptr));
        const core::SRLSettings& e = *dc->environment;
        EXPECT_TRUE(e.generateTrimPlanes);
        EXPECT_FALSE(e.srlTrace || e.occlInterDebug || e.occlDisableIntra || e.occlDisableInter ||
                     e.printShapeTreeDimsDebug);
        EXPECT_EQ(e.trimPlanesComputeSize, 100.0);
        // The expected number is 0.001 in single precision widened to double, so an exact
        // comparison with the double 0.001 would fail.
        EXPECT_EQ(e.touchesMaxDist, 0.0010000000474974513);
        EXPECT_EQ(e.maxDerivationDepth, 1024);
        EXPECT_EQ(e.maxDerivationWidth, 100000);
        EXPECT_EQ(e.maxFuncCallDepth, 1024);
        EXPECT_EQ(e.floatCheck, 2);
        EXPECT_EQ(e.maxArraySize, 100000);
        EXPECT_EQ(dc->getMaxArraySize(), 100000);
    }
    gnrtest::ScopedLogRecorder log;
    const MapPtr map = buildMap([](gnr::AttributeMapBuilder& b) {
        // A setting is looked up by name and type together. The depth is an integer setting, so
        // the float 12 is reported as undefined and the default 1024 stays.
        b.setFloat(L"/srlenv/maxDerivationDepth", 12);
        b.setInt(L"/srlenv/maxFuncCallDepth", 10);
        b.setBool(L"/srlenv/srlTrace", true);
        b.setBool(L"/srlenv/noSuchSwitch", true);
        // The reverse mismatch: touchesMaxDist is a floating-point setting, so the integer 3 is
        // ignored with a log line too.
        b.setInt(L"/srlenv/touchesMaxDist", 3);
        // The type is right here, so no error is logged, but a negative limit is raised to zero:
        // -4 is read back as 0 through getMaxArraySize().
        b.setInt(L"/srlenv/maxArraySize", -4);
    });
    const auto dc = makeContext(shapeData(rules.srb, map.get()));
    EXPECT_EQ(dc->environment->maxDerivationDepth, 1024);
    // The same key given as an integer is accepted, which shows that the type and not the name
    // caused the refusal above. This second context must add nothing to the recorded errors.
    const MapPtr asInt = buildMap([](gnr::AttributeMapBuilder& b) { b.setInt(L"/srlenv/maxDerivationDepth", 10); });
    EXPECT_EQ(makeContext(shapeData(rules.srb, asInt.get()))->environment->maxDerivationDepth, 10);
    EXPECT_EQ(dc->environment->maxFuncCallDepth, 10);
    EXPECT_TRUE(dc->environment->srlTrace);
    EXPECT_EQ(dc->getMaxArraySize(), 0);
    std::vector<std::wstring> errors = log.lines(gnr::LOG_ERROR);
    // Sorting keeps the comparison free of the order in which the context walks the map's keys.
    std::sort(errors.begin(), errors.end());
    EXPECT_EQ(errors, (std::vector<std::wstring>{
                          L"SRL Environment bool attribute '/srlenv/noSuchSwitch' undefined, ignoring.",
                          L"SRL Environment float attribute '/srlenv/maxDerivationDepth' undefined, ignoring.",
                          L"SRL Environment int attribute '/srlenv/touchesMaxDist' undefined, ignoring.",
                      }));
}

TEST(DerivationContextTest, AttributeValues) {
    Rules rules;
    const double six[] = {1, 2, 3, 4, 5, 6};
    const bool bools[] = {true, false};
    const wchar_t* strings[] = {L"p", L"q", L"r"};
    gnrtest::ScopedLogRecorder log;
    const MapPtr map = buildMap([&](gnr::AttributeMapBuilder& b) {
        b.setFloat(L"x", 1.5); // declared bool
        b.setFloat(L"h", 2.5);
        b.setString(L"s", L"text");
        // This key and the undeclared one below are dropped without a report, while the /qn/style/
        // key reaches the store although the rule file does not declare it under that name.
        b.setString(L"/cache/key", L"k");
        b.setString(L"/qn/style/a", L"styled");
        b.setFloat(L"undeclared", 3);
        b.setFloatArray(L"a", six, 6);
        // The row count travels under a key of its own, apart from the array. The six values stay
        // one flat list in their given order, and only getRows() reflects the 2.
        b.setInt(L"/arrayDimRows/a", 2);
        b.setBoolArray(L"flags", bools, 2);
        b.setInt(L"/arrayDimRows/flags", 10);
        b.setStringArray(L"names", strings, 3);
        b.setInt(L"/arrayDimRows/names", -3);
    });
    const auto dc = makeContext(shapeData(rules.srb, map.get()));
    const core::AttributeStore& store = dc->attributeStore;
    const auto& set = dc->initialShape->attrIndexSet;
    // lookup() answers -1 for a name the store does not hold for this set. Found names give an
    // index, which goes on to the getter of the matching type.
    EXPECT_EQ(store.lookup(set, L"x"), -1);
    EXPECT_EQ(store.getFloatValue(store.lookup(set, L"h")), 2.5);
    EXPECT_EQ(*store.getStringValue(store.lookup(set, L"s")), L"text");
    EXPECT_EQ(*store.getStringValue(store.lookup(set, L"/qn/style/a")), L"styled");
    EXPECT_EQ(store.lookup(set, L"/cache/key"), -1);
    EXPECT_EQ(store.lookup(set, L"undeclared"), -1);
    const auto a = store.getFloatArrayValue(store.lookup(set, L"a"));
    EXPECT_EQ(a->getRows(), 2u);
    EXPECT_EQ(*a->getElements(), std::vector<double>(six, six + 6));
    const auto flags = store.getBoolArrayValue(store.lookup(set, L"flags"));
    EXPECT_EQ(flags->getRows(), 2u); // 10 rows asked for, 2 elements
    // Booleans are stored as bytes, so true and false come back as 1 and 0.
    EXPECT_EQ(*flags->getElements(), (std::vector<unsigned char>{1, 0}));
    const auto names = store.getStringArrayValue(store.lookup(set, L"names"));
    EXPECT_EQ(names->getRows(), 1u); // a row count below 1 counts as none
    ASSERT_EQ(names->getElements()->size(), 3u);
    EXPECT_EQ(*names->getElements()->at(2), L"r");

    // Exactly one entry: the mismatch of x is reported, while the skipped keys and the adjusted
    // row counts are not. The report goes to the asset errors, and the error log must stay empty.
    ASSERT_EQ(dc->assetErrors.size(), 1u);
    const gnrx::AssetError& e = *dc->assetErrors.front();
    EXPECT_EQ(e.getLevel(), 1);
    EXPECT_EQ(e.getKey(), L"<initial shape attributes>");
    EXPECT_EQ(e.getMessage(), L"SRL Attribute x has wrong type (expected BOOL, got FLOAT) - ignoring.");
    EXPECT_TRUE(log.lines(gnr::LOG_ERROR).empty());
}

TEST(DerivationContextTest, RowCounts) {
    Rules rules;
    const double six[] = {1, 2, 3, 4, 5, 6};
    struct Case {
        std::optional<std::int32_t> rows;
        std::uint64_t want;
    };
    // Six values in each case: 2 rows are taken as given, 10 are cut to the 6 elements there are,
    // and both a missing count and a count of 0 give 1 row.
    for (const Case c : {Case{2, 2}, Case{10, 6}, Case{std::nullopt, 1}, Case{0, 1}}) {
        const MapPtr map = buildMap([&](gnr::AttributeMapBuilder& b) {
            b.setFloatArray(L"a", six, 6);
            if (c.rows)
                b.setInt(L"/arrayDimRows/a", *c.rows);
        });
        const auto dc = makeContext(shapeData(rules.srb, map.get()));
        const auto& store = dc->attributeStore;
        EXPECT_EQ(store.getFloatArrayValue(store.lookup(dc->initialShape->attrIndexSet, L"a"))->getRows(), c.want);
    }
    // Over the maximum array size: the context is not built.
    const MapPtr tooLong = buildMap([&](gnr::AttributeMapBuilder& b) {
        b.setFloatArray(L"a", six, 6);
        // Six elements against a limit of 5. The limit and the array arrive in the same map, so
        // the limit must be known by the time the array's length is tested.
        b.setInt(L"/srlenv/maxArraySize", 5);
    });
    EXPECT_THROW(makeContext(shapeData(rules.srb, tooLong.get())), std::runtime_error);
}

TEST(DerivationContextTest, LocalEditsAndStreetWidths) {
    Rules rules;
    gnrtest::ScopedLogRecorder log;
    const double widths[] = {4, 6};
    const MapPtr map = buildMap([&](gnr::AttributeMapBuilder& b) {
        // This key alone yields the one child expected under the root of the local edits; the
        // malformed key after it is logged and skipped without stopping construction.
        b.setFloat(L"/shapeTree/localEdits/0;h", 9);
        // The log must repeat the key character for character. If the key were used as a format
        // string, the %s in it would be taken as a placeholder and the text would differ.
        b.setString(L"/shapeTree/localEdits/0.%s\u00e9;s", L"bad"); // the key is no format
        b.setFloatArray(L"streetWidth", widths, 2);
    });
    const auto dc = makeContext(shapeData(rules.srb, map.get()));
    ASSERT_EQ(dc->localEdits.children.size(), 1u);
    EXPECT_EQ(
        log.lines(gnr::LOG_ERROR),
        std::vector<std::wstring>{L"LocalEdits: encoded key '/shapeTree/localEdits/0.%s\u00e9;s' has illegal format."});
    // streetWidth is not declared in Rules, yet it is collected: street widths are kept in a table
    // of their own, by name and with the values in one flat list.
    EXPECT_TRUE(dc->hasStreetWidths);
    ASSERT_EQ(dc->streetWidths.attributeNumbers.count(L"streetWidth"), 1u);
    EXPECT_EQ(dc->streetWidths.floatValues, (std::vector<double>{4, 6}));
}

TEST(DerivationContextTest, EdgeAttributes) {
    Rules rules;
    const double floats[] = {10, 11, 12};
    const bool bools[] = {true, true, false};
    const wchar_t* strings[] = {L"a", L"b", L"c"};
    const MapPtr map = buildMap([&](gnr::AttributeMapBuilder& b) {
        b.setFloatArray(L"/edgeattr/w", floats, 3);
        b.setBoolArray(L"/edgeattr/f", bools, 3);
        b.setStringArray(L"/edgeattr/n", strings, 3);
    });
    for (const bool warned : {false, true}) {
        SCOPED_TRACE(warned);
        InitialShapeData d = shapeData(rules.srb, map.get());
        d.geometryWarnings = L"given";
        // Starts at the opposite of the expected answer, so the check also fails if the converter
        // is not called at all.
        bool asked = false;
        d.convertGeometry = [&asked, warned](bool wantEdgeIndices, std::wstring& warnings) {
            asked = wantEdgeIndices;
            ConvertedGeometry c;
            c.geometry = squareLot();
            // Entry i names the original edge that edge i came from. For w this gives 12 from edge
            // 2, 0 for the missing edge 7 and 10 from edge 0. The fourth entry adds nothing, as
            // the result grows no longer than the three values given.
            c.edgeIndices = {2, 7, 0, 9};
            if (warned)
                warnings += L" and fixed";
            return c;
        };
        const auto dc = makeContext(d);
        EXPECT_TRUE(asked);
        const core::EdgeAttributes& e = *dc->edgeAttributes;
        EXPECT_EQ(e.shape, dc->initialShape.get());
        // The remapping depends on whether the conversion itself added a warning. The text "given"
        // is present in both rounds, but without an addition the arrays stay as they were and the
        // edge indices are not applied.
        if (warned) {
            EXPECT_EQ(e.floatArrays->at(L"w"), (std::vector<double>{12, 0, 10}));
            EXPECT_EQ(e.boolArrays->at(L"f"), (std::vector<unsigned char>{0, 0, 1}));
            EXPECT_EQ(e.stringArrays->at(L"n"), (std::vector<std::wstring>{L"c", L"", L"a"}));
        } else {
            EXPECT_EQ(e.floatArrays->at(L"w"), (std::vector<double>{10, 11, 12}));
        }
        // Warnings from before and from the conversion end up in one asset error with joined text,
        // not in two.
        ASSERT_EQ(dc->assetErrors.size(), 1u);
        EXPECT_EQ(dc->assetErrors[0]->getKey(), L"<initial shape geometry>");
        EXPECT_EQ(dc->assetErrors[0]->getMessage(), warned ? L"given and fixed" : L"given");
    }
    // No edge attributes: no maps, no edge index list asked for.
    InitialShapeData d = shapeData(rules.srb, nullptr);
    bool asked = true;
    d.convertGeometry = [&asked](bool wantEdgeIndices, std::wstring&) {
        asked = wantEdgeIndices;
        ConvertedGeometry c;
        c.geometry = squareLot();
        return c;
    };
    const auto dc = makeContext(d);
    EXPECT_FALSE(asked);
    // The edgeAttributes object exists even without edge attributes; its map pointer is null, so
    // readers have to test the pointer before using the map.
    EXPECT_EQ(dc->edgeAttributes->floatArrays, nullptr);
}

TEST(DerivationContextTest, RandomStreams) {
    srb::SRB::MethodRecord f;
    f.namePrefix = L"Default";
    f.name = L"Default$f";
    f.descriptor = L"(D)D";
    // The seed is a pure function of the method record and the given seed: it is static, needs no
    // context, and getRandomStream() below must start from the same value.
    EXPECT_EQ(DerivationContext::randomStreamSeed(f, 1234), 570549u);
    srb::SRB::MethodRecord g = f;
    // U+10000 takes two units in UTF-16 but a single element in a 32-bit wchar_t. The record is
    // otherwise equal to f, so the different seed comes from the name.
    g.name = std::wstring(L"Default$") + wchar_t(0x10000);
    EXPECT_EQ(DerivationContext::randomStreamSeed(g, 1234), 415766u);

    Rules rules;
    const auto dc = makeContext(shapeData(rules.srb, nullptr));
    core::ShapeRandom& first = dc->getRandomStream(&f, 1234);
    EXPECT_EQ(first.seed, 570549u);
    EXPECT_EQ(first.state, 570549u);
    // Advances the stream, so a later request that built a new one would lose this progress.
    first.next();
    // Compares addresses: a second request for the same record returns the existing stream, and
    // its seed argument 99 has no effect. The reference from the first call therefore has to stay
    // valid.
    EXPECT_EQ(&dc->getRandomStream(&f, 99), &first);
}

namespace {

// One key of a chosen type; its array getters answer with a chosen status.
class OneKeyMap final : public gnr::AttributeMap {
public:
    OneKeyMap(PrimitiveType type, gnr::Status arrayStatus) : mType(type), mArrayStatus(arrayStatus) {}
    // A public destructor lets the tests keep these maps on the stack, without destroy() or
    // MapPtr.
    ~OneKeyMap() override = default;

    const char* toXML(char*, size_t*, gnr::Status* = nullptr) const override { return nullptr; }
    // Hands out the member array, so the key list is valid as long as the map itself. count is
    // written without a test and must not be null.
    const wchar_t* const* getKeys(std::size_t* count, gnr::Status* status = nullptr) const override {
        *count = 1;
        ok(status);
        return mKeys;
    }
    bool hasKey(const wchar_t*, gnr::Status* status = nullptr) const override { return ok(status), true; }
    PrimitiveType getType(const wchar_t*, gnr::Status* status = nullptr) const override { return ok(status), mType; }
    bool getBool(const wchar_t*, gnr::Status* status = nullptr) const override { return ok(status), false; }
    std::int32_t getInt(const wchar_t*, gnr::Status* status = nullptr) const override { return ok(status), 0; }
    double getFloat(const wchar_t*, gnr::Status* status = nullptr) const override { return ok(status), 0.0; }
    const wchar_t* getString(const wchar_t*, gnr::Status* status = nullptr) const override { return ok(status), L""; }
    const bool* getBoolArray(const wchar_t*, std::size_t* count, gnr::Status* status = nullptr) const override {
        return array<bool>(count, status);
    }
    const std::int32_t* getIntArray(const wchar_t*, std::size_t* count, gnr::Status* status = nullptr) const override {
        return array<std::int32_t>(count, status);
    }
    const double* getFloatArray(const wchar_t*, std::size_t* count, gnr::Status* status = nullptr) const override {
        return array<double>(count, status);
    }
    const wchar_t* const* getStringArray(const wchar_t*, std::size_t* count,
                                         gnr::Status* status = nullptr) const override {
        return array<const wchar_t*>(count, status);
    }

private:
    // The status pointer defaults to null in the getters, so it is tested before each write.
    static void ok(gnr::Status* status) {
        if (status != nullptr)
            *status = gnr::STATUS_OK;
    }
    // Reports no elements, a null pointer and the chosen status. With a failing status, a reader
    // that looked at the count alone would mistake the error for an empty array.
    template <class T> const T* array(std::size_t* count, gnr::Status* status) const {
        *count = 0;
        if (status != nullptr)
            *status = mArrayStatus;
        return nullptr;
    }

    const wchar_t* mKeys[1] = {L"v"};
    PrimitiveType mType;
    gnr::Status mArrayStatus;
};

} // namespace

TEST(DerivationContextTest, UnreadableAttributes) {
    Rules rules;
    // The array status is OK, so the refusal can come from the type alone. The exception is a
    // RuntimeErrorST with the attribute's name in its text, not a StatusException.
    const OneKeyMap blind(gnr::Attributable::PT_BLIND_DATA, gnr::STATUS_OK);
    try {
        makeContext(shapeData(rules.srb, &blind));
        ADD_FAILURE() << "accepted";
    } catch (const util::RuntimeErrorST& e) {
        EXPECT_STREQ(e.what(), "attribute 'v' has type 9 - not supported");
    }
    for (const auto type :
         {gnr::Attributable::PT_FLOAT_ARRAY, gnr::Attributable::PT_BOOL_ARRAY, gnr::Attributable::PT_STRING_ARRAY}) {
        // Rules does not declare v, yet the read error still stops construction, unlike an
        // undeclared value that can be read. The map's own status must reach the caller unchanged
        // for all three array types.
        const OneKeyMap failing(type, gnr::STATUS_CHECK_ERROR_PARAM);
        EXPECT_EQ(statusOf([&] { makeContext(shapeData(rules.srb, &failing)); }), gnr::STATUS_CHECK_ERROR_PARAM)
            << type;
    }
}
