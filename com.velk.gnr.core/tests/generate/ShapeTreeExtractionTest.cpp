// The flattened shape tree of "/QN/extractShapeTree", read back by the layout reader, and the
// attribute-usage listing of "/QN/extractAttributesUsage".
#include "AppHooksTestSupport.h"
#include "GenerateTestSupport.h"

#include "apphooks/ShapeTreeExtractor.h"
#include "localedits/AccessLocations.h"
#include "material/BuiltinMaterialSetters.h"
#include "material/MaterialAttributes.h"
#include "shapeview/ShapeImpl.h"

#include "util/BuiltinMaterialKeys.h"
#include "util/Geometry.h"
#include "util/MaterialRegistry.h"
#include "util/base/RuntimeErrorST.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>
#include <vector>

using namespace interptest;
using hookstest::FlatTreeReader;
using srbasm::VT;

namespace {

const std::wstring H = L"Default$h";
const std::wstring S = L"Default$s";
const std::wstring FLAG = L"Default$flag";
const std::wstring FA = L"Default$fa";
const std::wstring BA = L"Default$ba";
const std::wstring SA = L"Default$sa";

util::GeometryPtr geometryOf(std::vector<util::Vector3f> vertices) {
    std::vector<util::Mesh::Polygon> faces;
    if (vertices.size() >= 3)
        faces.emplace_back(std::vector<std::uint32_t>{0, 1, 2});
    auto mesh = std::make_unique<util::Mesh>("m", vertices, faces);
    return util::GeometryPtr(new util::Geometry("g", std::move(mesh)));
}

// Rule attributes h (float), s (string), flag (bool), fa, ba, sa (arrays); a rule Lot(f).
class ShapeTreeExtraction : public testing::Test {
protected:
    ShapeTreeExtraction() {
        core::defineBuiltinShader();
        addLot(rf);
        lotF = &rf.rule("Lot", {{"h", {VT::Float}}});
        lotF->code().ret();
        rf.attr("h", {VT::Float}).code().pushFloat(3).ret();
        rf.attr("s", {VT::Str}).code().pushString(u"abc").ret();
        rf.attr("flag", {VT::Bool}).code().pushBool(true).ret();
        rf.attr("fa", {VT::FloatArr}).code().floatArray({1.5, 2.5}).ret();
        rf.attr("ba", {VT::BoolArr}).code().boolArray({true, false, true}).ret();
        rf.attr("sa", {VT::StrArr}).code().stringArray({u"abc", u""}).ret();
        l = load(rf);
        l.context->worldOrigin = {0, 0, 0};
        tree = std::make_shared<core::ShapeTree>(l.context);
        root = tree->root;
        core::AttributeStore& store = l.context->attributeStore;
        core::AttributeStore::SetPtr set = root->attrIndexSet;
        set = store.setFloat(set, H, 3.0);
        set = store.setString(set, S, std::make_shared<const std::wstring>(L"abc"));
        set = store.setBool(set, FLAG, true);
        set = store.setFloatArray(set, FA, GC::makeArray<double>({1.5, 2.5}));
        set = store.setBoolArray(set, BA, GC::makeArray<unsigned char>({1, 0, 1}));
        set = store.setStringArray(
            set, SA, GC::makeArray<GC::RuleString>({std::make_shared<const std::wstring>(L"abc"), nullptr}));
        root->attrIndexSet = set;
        root->geometry = geometryOf({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
        root->scopeSize = {1, 1, 1};
        root->scopeTranslation = root->scopeRotation = root->pivotPosition = root->pivotRotation = {0, 0, 0};
    }

    core::Shape* addChild(core::Shape* parent) {
        core::Shape* child = tree->addShape(parent, std::make_unique<core::Shape>(*parent, true));
        child->geometry = parent->geometry;
        return child;
    }

    // Extracts through the command key of the root's view.
    void extract() {
        data.origin = origin;
        core::ShapeImpl view(*root, l.context, tree);
        EXPECT_EQ(view.getBlindData(hookstest::commandKey(L"/QN/extractShapeTree", &data)), nullptr);
    }

    srbasm::RuleFile rf;
    srbasm::Method* lotF = nullptr;
    Loaded l;
    std::shared_ptr<core::ShapeTree> tree;
    core::Shape* root = nullptr;
    double origin[3] = {0, 0, 0};
    QNShapeTreeData data;
};

TEST_F(ShapeTreeExtraction, OneShapeHasOneRecordAndExactlySizedArrays) {
    extract();
    const FlatTreeReader r(data);
    constexpr std::size_t U = 6;
    ASSERT_EQ(data.attrDef.at(0), static_cast<std::int32_t>(122 + U));
    EXPECT_EQ(data.attrDef.size(), 5 * (122 + U) + 1);
    EXPECT_EQ(data.offsets, std::vector<std::int32_t>{0});
    ASSERT_EQ(data.shapeData.size(), 9u);
    EXPECT_EQ((std::vector<std::int32_t>(data.shapeData.begin(), data.shapeData.begin() + 3)),
              (std::vector<std::int32_t>{-1, 1, 0}));
    // K = 1: no shape has access records.
    EXPECT_EQ(data.indices.size(), 2 * (2 + 8 + 83 + 23 + U + 6));
    EXPECT_EQ(data.doubleAttributes.at(0), 0.0);
    EXPECT_EQ(data.doubleAttributes.at(1), 1.0);

    // Schema order: groups 0 to 3, the rule attributes, group 5; offsets twice the position.
    EXPECT_EQ(r.schema.front().name, L"_internal_mShapeSymbol");
    EXPECT_EQ(r.schema[2].name, L"initialShape.origin.ox");
    EXPECT_EQ(r.schema[10].name, L"material.ambient.b");
    EXPECT_EQ(r.schema[93].name, L"trim.horizontal");
    EXPECT_EQ(r.schema[116].name, H);
    EXPECT_EQ(r.schema[116].group, 4);
    EXPECT_EQ(r.schema[116].offset, 0);
    EXPECT_EQ(r.schema[121].offset, 10);
    EXPECT_EQ(r.schema.back().name, L".attributesCoverage");
    EXPECT_EQ(r.attribute(L".ID").type, -1);
    EXPECT_EQ(r.attribute(L"scope.sz").offset, 2 * 15);

    struct TypeCase {
        std::wstring name;
        std::int32_t type;
    };
    for (const TypeCase& c : std::vector<TypeCase>{{H, 1}, {S, 0}, {FLAG, 2}, {SA, 3}, {FA, 4}, {BA, 5}})
        EXPECT_EQ(r.attribute(c.name).type, c.type) << std::string(c.name.begin(), c.name.end());

    // The rule attributes' values, and the untracked usage block.
    EXPECT_EQ(r.number(0, H), 3.0);
    EXPECT_EQ(r.string(0, S), L"abc");
    EXPECT_TRUE(r.boolean(0, FLAG));
    EXPECT_EQ(r.numbers(0, FA), (std::vector<double>{1.5, 2.5}));
    EXPECT_EQ(r.booleans(0, BA), (std::vector<bool>{true, false, true}));
    EXPECT_EQ(r.strings(0, SA), (std::vector<std::wstring>{L"abc", L""}));
    EXPECT_EQ(r.slot(0, L".ID"), std::make_pair(1, -1));
    EXPECT_EQ(r.slot(0, L".attributesUsageTree"), std::make_pair(0, 0));
    EXPECT_EQ(r.string(0, L"initialShape.name"), L"shape");
    EXPECT_EQ(r.string(0, L"material.color.rgb"), L"#ffffff");
    // Equal strings share one position: the name "abc" of s and the element of sa.
    EXPECT_EQ(r.slot(0, S).second, data.stringArrays.at(1));
}

TEST_F(ShapeTreeExtraction, RecordsArePostOrderWithPreOrderNodesAndSharedBlocks) {
    // root -> a (-> c), b; b has another material, c the root's attribute state dropped.
    core::Shape* a = addChild(root);
    core::Shape* b = addChild(root);
    core::Shape* c = addChild(a);
    b->material.setFloat(
        util::detail::builtinShaderKeyIndex()[util::BuiltinMaterialKeys::rowOf(util::BuiltinMaterialKeys::OPACITY)],
        0.5);
    c->attrIndexSet = l.context->attributeStore.setFloat(c->attrIndexSet, H, 7.0);
    extract();
    const FlatTreeReader r(data);

    constexpr std::size_t S = 4, M = 2, A = 2, U = 6;
    EXPECT_EQ(data.shapeData.size(), 10 * S - 1);
    EXPECT_EQ(data.indices.size(), 2 * (2 * S + 8 + 83 * M + 23 * S + U * A + 6));
    // Pre-order node numbers: root 0, a 1, c 2, b 3; post-order records: c, a, b, root.
    EXPECT_EQ(data.offsets, (std::vector<std::int32_t>{28, 9, 0, 19}));
    const FlatTreeReader::Record rootRecord = r.record(0);
    EXPECT_EQ(rootRecord.children, (std::vector<std::int32_t>{1, 3}));
    EXPECT_EQ(r.record(2).parent, 1);
    EXPECT_EQ(r.record(2).id, c->id);
    EXPECT_EQ(r.record(3).id, b->id);

    // Group 1 once, written with the first record (c, the first leaf in depth-first order),
    // right after its group-0 block.
    for (std::int32_t node = 0; node < 4; ++node)
        EXPECT_EQ(r.record(node).blocks[1], 4) << node;
    EXPECT_EQ(r.record(2).blocks[0], 0);
    // Materials: b its own block, the others one shared block.
    EXPECT_EQ(r.record(0).blocks[2], r.record(1).blocks[2]);
    EXPECT_EQ(r.record(0).blocks[2], r.record(2).blocks[2]);
    EXPECT_NE(r.record(3).blocks[2], r.record(0).blocks[2]);
    EXPECT_EQ(r.number(3, L"material.opacity"), 0.5);
    // Attribute states: c its own, the others share the root's.
    EXPECT_EQ(r.record(0).blocks[4], r.record(3).blocks[4]);
    EXPECT_NE(r.record(2).blocks[4], r.record(0).blocks[4]);
    EXPECT_EQ(r.number(2, H), 7.0);
    EXPECT_EQ(r.number(1, H), 3.0);
    // Group 3 and group 0 per shape; the untracked usage block shared.
    EXPECT_NE(r.record(0).blocks[3], r.record(1).blocks[3]);
    for (std::int32_t node = 1; node < 4; ++node)
        EXPECT_EQ(r.record(node).blocks[5], r.record(0).blocks[5]);
}

TEST_F(ShapeTreeExtraction, NumberPoolSharesZeroOneAndRepeats) {
    core::ShapeTreeExtractor extractor(data);
    const std::size_t before = data.doubleAttributes.size();
    struct Case {
        double value;
        std::int32_t index;
    };
    for (const Case& c : std::vector<Case>{{0.0, 0}, {-0.0, 0}, {1.0, 1}})
        EXPECT_EQ(extractor.poolNumber(c.value), c.index) << c.value;
    EXPECT_EQ(data.doubleAttributes.size(), before);
    const std::int32_t first = extractor.poolNumber(2.5);
    EXPECT_EQ(extractor.poolNumber(2.5), first);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_NE(extractor.poolNumber(nan), extractor.poolNumber(nan));
    EXPECT_EQ(extractor.poolString(L""), 0);
    EXPECT_TRUE(data.stringAttributes.empty());
    const std::int32_t text = extractor.poolString(L"ab");
    EXPECT_EQ(extractor.poolString(L"ab"), text);
    EXPECT_EQ(extractor.poolString(L"b"), 2);
}

TEST_F(ShapeTreeExtraction, BoolsAndFloatsOfZeroAndOnePointAtTheFirstPoolEntries) {
    core::AttributeStore& store = l.context->attributeStore;
    root->attrIndexSet = store.setFloat(root->attrIndexSet, H, -0.0);
    root->attrIndexSet = store.setBool(root->attrIndexSet, FLAG, false);
    core::Shape* child = addChild(root);
    child->attrIndexSet = store.setFloat(child->attrIndexSet, H, 1.0);
    child->attrIndexSet = store.setBool(child->attrIndexSet, FLAG, true);
    extract();
    const FlatTreeReader r(data);
    EXPECT_EQ(r.slot(0, H), std::make_pair(1, 0));
    EXPECT_EQ(r.slot(0, FLAG), std::make_pair(1, 0));
    EXPECT_EQ(r.slot(1, H), std::make_pair(1, 1));
    EXPECT_EQ(r.slot(1, FLAG), std::make_pair(1, 1));
}

TEST_F(ShapeTreeExtraction, BoundingBoxesRelativeToTheOrigin) {
    root->geometry = geometryOf({{0, 0, 0}, {2, 0, 0}, {0, 3, 0}});
    root->scopeSize = {2, 3, 0};
    core::Shape* empty = addChild(root);
    empty->geometry = geometryOf({});
    origin[0] = 1;
    origin[1] = 2;
    origin[2] = 3;
    l.context->worldOrigin = {10, 20, 30};
    extract();
    const FlatTreeReader r(data);
    // The box of the encoder service (same matrix, the zero size widened to 1e-5 for the box
    // only), less the origin.
    std::vector<double> world;
    gnrx::ShapeUtils::getBoundingBoxWorld(core::ShapeImpl(*root, l.context, tree), world);
    const std::vector<double> box = r.numbers(0, L"_internal_mBBox");
    ASSERT_EQ(box.size(), 6u);
    for (std::size_t a = 0; a < 6; ++a)
        EXPECT_EQ(box[a], world[a] - origin[a % 3]) << a;
    EXPECT_LT(box[0], box[3]);
    EXPECT_EQ(r.slot(0, L"scope.sz"), std::make_pair(1, 0));

    constexpr double largest = std::numeric_limits<double>::max();
    EXPECT_EQ(r.numbers(1, L"_internal_mBBox"),
              (std::vector<double>{largest - 1, largest - 2, largest - 3, -largest - 1, -largest - 2, -largest - 3}));
}

TEST_F(ShapeTreeExtraction, TextsSymbolsSurrogatesAndMissingValues) {
    core::AttributeStore& store = l.context->attributeStore;
    root->ruleIndex = rf.entryIndex(*lotF);
    root->pendingArgs = srb::OperandStack();
    root->pendingArgs.pushFloat(2.5);
    root->attrIndexSet = store.setString(root->attrIndexSet, S, std::make_shared<const std::wstring>(L"a\U0001F600"));
    root->attrIndexSet = store.setFloat(root->attrIndexSet, L"undeclared", 4.0);
    // A state without any value: strings and arrays as the empty pair, never read.
    core::Shape* bare = addChild(root);
    bare->attrIndexSet = nullptr;
    extract();
    const FlatTreeReader r(data);
    EXPECT_EQ(r.string(0, L"_internal_mShapeSymbol"), L"Default$Lot(2.5)(f)");
    EXPECT_EQ(r.slot(0, S).first, 3);
    EXPECT_EQ(r.string(0, S), L"a\U0001F600");
    EXPECT_FALSE(r.hasAttribute(L"undeclared"));
    for (const std::wstring& name : {S, FA, BA, SA})
        EXPECT_EQ(r.slot(1, name), std::make_pair(0, 0)) << std::string(name.begin(), name.end());
    EXPECT_EQ(r.slot(1, H), std::make_pair(1, 0));
    EXPECT_EQ(r.slot(1, FLAG), std::make_pair(1, 0));
    EXPECT_EQ(r.string(1, L"comp.sel"), L"");
}

TEST_F(ShapeTreeExtraction, UsageStringsWhenAccessesWereTracked) {
    core::Shape* leaf = addChild(root);
    auto record = std::make_shared<core::SRData>();
    core::SRData::NodeAccesses accesses;
    accesses.path = {2, 0};
    accesses.readNames = {std::make_shared<const std::wstring>(L"height")};
    accesses.setNames = {std::make_shared<const std::wstring>(L"floors")};
    record->nodes.push_back(accesses);
    record->successorPaths = {{}, {1, 3}};
    tree->setAccessRecord(leaf->id, record);
    extract();
    const FlatTreeReader r(data);
    constexpr std::size_t S = 2, U = 6;
    // K = S: one usage block per shape.
    EXPECT_EQ(data.indices.size(), 2 * (2 * S + 8 + 83 + 23 * S + U + 6 * S));
    EXPECT_EQ(r.string(1, L".attributesUsageTree"), L"2.0:height;!floors;|");
    EXPECT_EQ(r.string(1, L".perChildAttributeUsagePath"), L"|1.3|");
    EXPECT_EQ(r.string(1, L".attributesCoverage"), L"1|height:1|!floors:1|");
    EXPECT_EQ(r.string(0, L".attributesUsageTree"), L"");
    EXPECT_EQ(r.string(0, L".attributesCoverage"), L"1|height:1|!floors:1|");
    EXPECT_EQ(r.slot(0, L".parentID"), std::make_pair(1, -1));
    EXPECT_NE(r.record(0).blocks[5], r.record(1).blocks[5]);
}

// --- attribute usage ---

class AttributeUsage : public ShapeTreeExtraction {
protected:
    std::int32_t index(const std::wstring& name) const { return l.context->attributeStore.getIndex(name); }
    std::vector<std::wstring> usage(std::vector<std::wstring> names = {}) {
        core::ShapeImpl view(*root, l.context, tree);
        view.getBlindData(hookstest::commandKey(L"/QN/extractAttributesUsage", &names));
        std::sort(names.begin(), names.end());
        return names;
    }
};

TEST_F(AttributeUsage, ReadsClosedOverInitialiserChainsEachOnce) {
    l.context->attributeStore.setFloat(nullptr, L"undeclared", 1.0);
    // h read; its initialiser read s, whose initialiser read flag; sa read twice over paths.
    tree->readAttributes = {index(H), index(SA), index(L"undeclared")};
    l.context->readAttributes = {{index(H), {index(S), index(SA)}}, {index(S), {index(FLAG)}}, {index(SA), {index(S)}}};
    EXPECT_EQ(usage({L"stale"}), (std::vector<std::wstring>{FLAG, H, S, SA}));
}

TEST_F(AttributeUsage, EmptyWithoutTrackedReadsAndAnUnknownIndexFails) {
    EXPECT_EQ(usage({L"stale"}), std::vector<std::wstring>{});
    tree->readAttributes = {99999};
    try {
        usage();
        ADD_FAILURE() << "no error";
    } catch (const util::RuntimeErrorST& e) {
        EXPECT_STREQ(e.what(), "id not found");
    }
}

} // namespace
