// The edge attribute built-ins: the edge a shape lies along, the vote of split heights, the
// fall-backs to the defaults.

#include "EdgeAttributeTestSupport.h"

#include "interpreter/BuiltinHandlers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

using builtintest::narrow;
using edgetest::floatOn;
using edgetest::wallOn;
using srb::builtinId;
using util::Vector3f;

// 10 x 20, counter-clockwise about +y: edge 0 along x = 0, 1 along z = 20, 2 along x = 10, 3
// along z = 0.
const std::vector<Vector3f> kLot{{0, 0, 0}, {0, 0, 20}, {10, 0, 20}, {10, 0, 0}};

class EdgeAttributeBuiltins : public ::testing::Test {
protected:
    void load(const std::vector<Vector3f>& corners) {
        const double depth[] = {1, 2, 3, 4};
        const double shortList[] = {5};
        const bool flags[] = {false, true, false, true};
        const wchar_t* names[] = {L"west", L"north", L"east", L"south"};
        mMap = interptest::buildMap([&](gnr::AttributeMapBuilder& b) {
            b.setFloatArray(L"/edgeattr/depth", depth, 4);
            b.setFloatArray(L"/edgeattr/short", shortList, 1);
            b.setBoolArray(L"/edgeattr/flag", flags, 4);
            b.setStringArray(L"/edgeattr/name", names, 4);
        });
        interptest::addLot(mFile);
        mLoaded = edgetest::loadLot(mFile, corners, mMap.get());
        mProcessor = std::make_unique<srb::Processor>(mLoaded.context, false, false);
        c = edgetest::objectCorners(mLoaded);
    }
    srb::Processor& p() { return *mProcessor; }
    core::EdgeAttributes& tables() { return *mLoaded.context->edgeAttributes; }

    interptest::MapPtr mMap;
    srbasm::RuleFile mFile;
    interptest::Loaded mLoaded;
    std::unique_ptr<srb::Processor> mProcessor;
    std::vector<Vector3f> c; // the lot's corners in object coordinates
};

TEST_F(EdgeAttributeBuiltins, EveryIdIsBuilt) {
    const auto ids = srb::builtBuiltinIds();
    for (const srb::BuiltinId id : {51, 52, 53})
        EXPECT_NE(std::find(ids.begin(), ids.end(), id), ids.end()) << id;
}

TEST_F(EdgeAttributeBuiltins, AnUnknownNameGivesTheDefaultWithoutTheWorldMesh) {
    load(kLot);
    auto wall = wallOn(c[0], c[1]);
    EXPECT_EQ(floatOn(p(), *wall, L"width"), 0.0);
    EXPECT_EQ(floatOn(p(), *wall, L"flag"), 0.0); // a bool list, not a float one
    EXPECT_FALSE(tables().hasWorldMesh());
    EXPECT_EQ(floatOn(p(), *wall, L"depth"), 1.0);
    EXPECT_TRUE(tables().hasWorldMesh());
}

// Each wall standing on a lot edge and facing out finds that edge, of every type.
TEST_F(EdgeAttributeBuiltins, WallsFindTheEdgeTheyStandOn) {
    load(kLot);
    const wchar_t* names[] = {L"west", L"north", L"east", L"south"};
    for (std::size_t k = 0; k < 4; ++k) {
        SCOPED_TRACE(k);
        auto wall = wallOn(c[k], c[(k + 1) % 4]);
        EXPECT_EQ(floatOn(p(), *wall, L"depth"), double(k + 1));
        p().operandStack.pushReference(srb::Ref(srb::RefKind::String, std::make_shared<const std::wstring>(L"flag")));
        p().callBuiltin(builtinId("edgeAttr$getBool", "(S)Z"));
        EXPECT_EQ(p().operandStack.popInt() != 0, k % 2 == 1);
        p().operandStack.pushReference(srb::Ref(srb::RefKind::String, std::make_shared<const std::wstring>(L"name")));
        p().callBuiltin(builtinId("edgeAttr$getString", "(S)S"));
        const srb::Ref text = p().operandStack.popReference();
        EXPECT_EQ(*std::static_pointer_cast<const std::wstring>(text.ptr), names[k]);
        // A list too short for the edge of the only slice.
        EXPECT_EQ(floatOn(p(), *wall, L"short"), k == 0 ? 5.0 : 0.0);
    }
}

// Shapes flat in the lot's plane take their first edge's direction: a strip along the west edge
// running north finds the west edge, one along the east edge running south the east edge.
TEST_F(EdgeAttributeBuiltins, AShapeInTheLotPlaneUsesItsFirstEdge) {
    load(kLot);
    using edgetest::along;
    auto west = edgetest::shapeOf(
        gnrtest::meshOf({c[0], c[1], along(c[1], c[2], 0.2f), along(c[0], c[3], 0.2f)}, {{0, 1, 2, 3}}));
    auto east = edgetest::shapeOf(
        gnrtest::meshOf({c[2], c[3], along(c[3], c[0], 0.2f), along(c[2], c[1], 0.2f)}, {{0, 1, 2, 3}}));
    EXPECT_EQ(floatOn(p(), *west, L"depth"), 1.0);
    EXPECT_EQ(floatOn(p(), *east, L"depth"), 3.0);
}

// A wall along two collinear edges: the longer share wins; the slices without a value win
// when they are longer than the best value's.
TEST_F(EdgeAttributeBuiltins, SplitHeightsVote) {
    const double both[] = {7, 9};
    const double first[] = {7};
    const double same[] = {7, 7};
    struct Case {
        float split;
        const double* values;
        std::size_t count;
        double expected;
    };
    for (const Case& c : {Case{12, both, 2, 7}, Case{8, both, 2, 9}, Case{12, first, 1, 7}, Case{8, first, 1, 0},
                          Case{8, same, 2, 7}}) {
        SCOPED_TRACE(std::to_string(c.split) + " " + std::to_string(c.count));
        mMap = interptest::buildMap(
            [&](gnr::AttributeMapBuilder& b) { b.setFloatArray(L"/edgeattr/w", c.values, c.count); });
        srbasm::RuleFile rf;
        interptest::addLot(rf);
        const interptest::Loaded l =
            edgetest::loadLot(rf, {{0, 0, 0}, {0, 0, c.split}, {0, 0, 20}, {10, 0, 20}, {10, 0, 0}}, mMap.get());
        srb::Processor processor(l.context, false, false);
        const std::vector<Vector3f> corners = edgetest::objectCorners(l);
        auto wall = wallOn(corners[0], corners[2]);
        EXPECT_EQ(floatOn(processor, *wall, L"w"), c.expected);
    }
}

// The facades of an extruded lot from a component split, in an assembled rule.
TEST_F(EdgeAttributeBuiltins, FacadesOfAnExtrudedLotFindTheirLotEdges) {
    const double depth[] = {1, 2, 3, 4};
    mMap = interptest::buildMap([&](gnr::AttributeMapBuilder& b) { b.setFloatArray(L"/edgeattr/depth", depth, 4); });
    srbasm::RuleFile rf;
    srbasm::Method& start = rf.startRule("Lot");
    srbasm::Method& facade = rf.opSeq(start);
    facade.code()
        .pushString(u"v")
        .pushString(u"depth")
        .builtin("edgeAttr$getFloat", "(S)D")
        .builtin("report", "(S,D)V");
    facade.code().pushString(u"w").builtin("scope$sx", "()D").builtin("report", "(S,D)V").ret();
    start.code().pushFloat(10).builtin("extrude", "(D)V");
    start.code().selector("CompSelector", "f").splitRoot().splitCase("Comp", "side", 0.0, true, facade);
    start.code().builtin("comp", "(CompSelector,SN)V").ret();
    const interptest::Loaded l = edgetest::loadLot(rf, kLot, mMap.get());
    srb::Processor processor(l.context, false, false);
    const srb::RunOutput out = processor.run(l.shape(), l.method("Default$Lot", "()V"), nullptr, 1);
    ASSERT_EQ(out.error, 0) << narrow(interptest::errorText(out));
    std::vector<double> values, widths;
    for (const auto& [key, value] : out.record.floatReports)
        (*key == L"v" ? values : widths).push_back(value);
    ASSERT_EQ(values.size(), 4u);
    ASSERT_EQ(widths.size(), 4u);
    std::map<double, double> widthByValue;
    for (std::size_t i = 0; i < 4; ++i)
        widthByValue[values[i]] = std::round(widths[i] * 1000) / 1000;
    EXPECT_EQ(widthByValue, (std::map<double, double>{{1, 20}, {2, 10}, {3, 20}, {4, 10}}));
}

// A lot whose geometry has no face: no edge to match.
TEST_F(EdgeAttributeBuiltins, AWorldMeshWithoutFacesGivesTheDefaults) {
    load(kLot);
    tables().shape = nullptr; // the world mesh is built from no geometry
    auto wall = wallOn(c[0], c[1]);
    EXPECT_EQ(floatOn(p(), *wall, L"depth"), 0.0);
    EXPECT_TRUE(tables().worldMesh().faces.empty());
}

} // namespace
