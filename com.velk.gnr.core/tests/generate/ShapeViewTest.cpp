// The shape view on core shapes the tests set up: keys, typed getters, refusals, records and the
// built-in attribute getters.
#include "GenerateTestSupport.h"

#include "material/BuiltinMaterialSetters.h"
#include "material/MaterialAttributes.h"
#include "rulefile/SRLEnums.h"
#include "shapeview/ShapeImpl.h"

#include "gnrx/SRLError.h"
#include "gnrx/Shape.h"
#include "util/base/RuntimeErrorST.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

using namespace interptest;
using srbasm::VT;

namespace {

// Runs a call that should refuse and returns the exception's text. If nothing is thrown, the fixed
// text fails the caller's comparison and names the cause. Exceptions of another type pass through
// and fail the test.
std::string messageOf(const std::function<void()>& call) {
    try {
        call();
    } catch (const std::domain_error& e) {
        return e.what();
    }
    return "(no domain_error)";
}

// A root with one child; the root holds values of declared rule attributes h (float), s (string),
// flag (bool), fa (float array, 3 rows), fb (float array, 1 row), sa (string array) and of an
// undeclared name.
class ShapeView : public testing::Test {
protected:
    ShapeView() {
        core::defineBuiltinShader();
        addLot(rf);
        // Declaration order matters, as the key list is expected to follow it. The code given to
        // each attribute yields a default that differs from the value stored below, for example 1
        // against 2.5 for h, so a view that answered with the default would be noticed.
        rf.attr("h", {VT::Float}).code().pushFloat(1).ret();
        rf.attr("s", {VT::Str}).code().pushString(u"").ret();
        rf.attr("flag", {VT::Bool}).code().pushBool(false).ret();
        rf.attr("fa", {VT::FloatArr}).code().floatArray({0}).ret();
        rf.attr("fb", {VT::FloatArr}).code().floatArray({0}).ret();
        rf.attr("sa", {VT::StrArr}).code().stringArray({u""}).ret();
        l = load(rf);
        tree = std::make_shared<core::ShapeTree>(l.context);
        root = tree->root;
        // The child is made before the root receives its values and holds none of its own. The
        // refusals expected from childView depend on that.
        child = tree->addShape(root, std::make_unique<core::Shape>(*root, true));

        core::AttributeStore& store = l.context->attributeStore;
        // Each store call takes a set and returns the one to go on with, so the result has to be
        // passed to the next call. The root gets the final set once all values are in.
        core::AttributeStore::SetPtr set = root->attrIndexSet;
        set = store.setFloat(set, H, 2.5);
        // This value is stored under a name the rule file does not declare. The view must neither
        // list it nor give it a type.
        set = store.setFloat(set, L"undeclared", 1.0);
        set = store.setString(set, S, std::make_shared<const std::wstring>(L"text"));
        set = store.setBool(set, FLAG, true);
        set = store.setFloatArray(set, FA, GC::makeArray<double>({1, 2, 3, 4, 5, 6}, 3));
        set = store.setFloatArray(set, FB, GC::makeArray<double>({7, 8}, 1));
        // The second element is a null string, which the view hands out as an empty one.
        set = store.setStringArray(
            set, SA, GC::makeArray<GC::RuleString>({std::make_shared<const std::wstring>(L"x"), nullptr}));
        root->attrIndexSet = set;
        rootView = std::make_shared<core::ShapeImpl>(*root, l.context, tree);
        childView = std::make_shared<core::ShapeImpl>(*child, l.context, tree);
    }

    // Attributes are declared by their bare name, but stores and views use the name with its style
    // in front, so h becomes Default$h.
    static inline const std::wstring H = L"Default$h";
    static inline const std::wstring S = L"Default$s";
    static inline const std::wstring FLAG = L"Default$flag";
    static inline const std::wstring FA = L"Default$fa";
    static inline const std::wstring FB = L"Default$fb";
    static inline const std::wstring SA = L"Default$sa";

    srbasm::RuleFile rf;
    Loaded l;
    std::shared_ptr<core::ShapeTree> tree;
    core::Shape* root = nullptr;
    core::Shape* child = nullptr;
    std::shared_ptr<core::ShapeImpl> rootView;
    std::shared_ptr<core::ShapeImpl> childView;
};

TEST_F(ShapeView, KeysListBuiltinsThenDeclaredRuleAttributesThenSyntheticKeys) {
    const std::vector<std::wstring>& keys = rootView->getKeys();
    // The ten keys after the built-ins are the six declared attributes, one row key for fa and the
    // three that start with a dot.
    ASSERT_EQ(keys.size(), 114u + 10u);
    for (std::size_t i = 0; i < 114; ++i)
        EXPECT_NE(rootView->getType(keys[i]), gnr::Attributable::PT_UNDEFINED);
    // The row key follows directly after its array. fa holds 6 values in 3 rows and gets one; fb
    // has a single row and gets none.
    const std::vector<std::wstring> rest(keys.begin() + 114, keys.end());
    EXPECT_EQ(rest, (std::vector<std::wstring>{H, S, FLAG, FA, L"/arrayDimRows/" + FA, FB, SA, L".ID", L".parentID",
                                               L".shapeSymbol"}));
    // The list is built once per view and handed out by reference, so two calls must return the
    // same address.
    EXPECT_EQ(&rootView->getKeys(), &rootView->getKeys());
    EXPECT_TRUE(rootView->hasKey(L"/arrayDimRows/" + FA));
    EXPECT_FALSE(rootView->hasKey(L"undeclared"));

    // The row key exists only where the shape's array has more than one row.
    EXPECT_EQ(rootView->getType(L"/arrayDimRows/" + FA), gnr::Attributable::PT_INT);
    EXPECT_EQ(rootView->getInt(L"/arrayDimRows/" + FA), 3);
    EXPECT_EQ(messageOf([&] { rootView->getType(L"/arrayDimRows/" + FB); }), "Unknown key '/arrayDimRows/Default$fb'");
    // The child has no array under this name, so the row key is unknown to it although the root
    // answers it. A view decides this by its own shape's values and not by the declaration.
    EXPECT_EQ(messageOf([&] { childView->getType(L"/arrayDimRows/" + FA); }), "Unknown key '/arrayDimRows/Default$fa'");
    // getType and the typed getters word their refusals differently: "Unknown key" here, "unknown
    // int key" there.
    EXPECT_EQ(messageOf([&] { childView->getInt(L"/arrayDimRows/" + FA); }),
              "unknown int key '/arrayDimRows/Default$fa'");
}

TEST_F(ShapeView, TypesAndTypedValues) {
    const std::vector<std::pair<std::wstring, gnr::Attributable::PrimitiveType>> types{
        {L"scope.sx", gnr::Attributable::PT_FLOAT},  {L"trim.vertical", gnr::Attributable::PT_BOOL},
        {L"comp.sel", gnr::Attributable::PT_STRING}, {H, gnr::Attributable::PT_FLOAT},
        {S, gnr::Attributable::PT_STRING},           {FLAG, gnr::Attributable::PT_BOOL},
        {FA, gnr::Attributable::PT_FLOAT_ARRAY},     {SA, gnr::Attributable::PT_STRING_ARRAY},
        {L".ID", gnr::Attributable::PT_INT},         {L".shapeSymbol", gnr::Attributable::PT_INT},
    };
    for (const auto& [key, type] : types)
        EXPECT_EQ(rootView->getType(key), type) << std::string(key.begin(), key.end());

    EXPECT_EQ(rootView->getFloat(H), 2.5);
    EXPECT_EQ(rootView->getString(S), L"text");
    EXPECT_TRUE(rootView->getBool(FLAG));
    EXPECT_EQ(rootView->getStringArray(SA), (std::vector<std::wstring>{L"x", L""}));
    // The ID is unsigned while the key .ID is read as a signed integer, hence the cast before
    // comparing.
    EXPECT_EQ(rootView->getInt(L".ID"), static_cast<std::int32_t>(rootView->getID()));
    // The root has no parent and reports 0 for it, through the key and through getParentID alike.
    EXPECT_EQ(rootView->getInt(L".parentID"), 0);
    EXPECT_EQ(rootView->getParentID(), 0u);
    EXPECT_EQ(childView->getInt(L".parentID"), rootView->getInt(L".ID"));
    EXPECT_EQ(rootView->getInt(L".shapeSymbol"), root->ruleIndex);

    // Two requests keep two vectors with equal contents; both stay valid.
    const std::vector<double>& first = rootView->getFloatArray(FA);
    const std::vector<double>& second = rootView->getFloatArray(FA);
    EXPECT_NE(&first, &second);
    EXPECT_EQ(first, (std::vector<double>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(first, second);

    // Values of the child: none of its own, so typed getters refuse.
    EXPECT_EQ(messageOf([&] { childView->getFloat(H); }), "unknown float key 'Default$h'");
}

TEST_F(ShapeView, RefusalsNameTheTypeAndTheNarrowedKey) {
    struct Case {
        std::function<void()> call;
        std::string message;
    };
    // Getters do not convert: the float h is refused as an int, and a float array as an int array.
    // Names must match exactly, so .id is not .ID, and a stored value without a declaration stays
    // unknown.
    const std::vector<Case> cases{
        {[&] { rootView->getType(L".id"); }, "Unknown key '.id'"},
        {[&] { rootView->getType(L"undeclared"); }, "Unknown key 'undeclared'"},
        {[&] { rootView->getBool(S); }, "unknown bool key 'Default$s'"},
        {[&] { rootView->getInt(H); }, "unknown int key 'Default$h'"},
        {[&] { rootView->getFloat(L"scope.nope"); }, "unknown float key 'scope.nope'"},
        {[&] { rootView->getString(H); }, "unknown string key 'Default$h'"},
        {[&] { rootView->getBoolArray(FA); }, "unknown bool array key 'Default$fa'"},
        {[&] { rootView->getIntArray(FA); }, "unknown int array key 'Default$fa'"},
        {[&] { rootView->getFloatArray(SA); }, "unknown float array key 'Default$sa'"},
        {[&] { rootView->getStringArray(FA); }, "unknown string array key 'Default$fa'"},
        {[&] { rootView->getBlindData(L"/QN/extractShapeTree"); }, "unknown blind data key '/QN/extractShapeTree'"},
        // Keys are narrowed by their low byte per unit: U+0141 becomes 'A'.
        {[&] { rootView->getFloat(L"\u0141x"); }, "unknown float key 'Ax'"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(messageOf(c.call), c.message);
    // The refusals changed nothing: the string still answers.
    EXPECT_EQ(rootView->getString(S), L"text");
}

TEST_F(ShapeView, MaterialGeometryAndRecords) {
    // A view makes its material once and returns the same object afterwards. The next check shows
    // that another view has its own.
    EXPECT_EQ(rootView->getMaterial(), rootView->getMaterial());
    EXPECT_NE(rootView->getMaterial(), childView->getMaterial()); // one per view
    const auto geometry = rootView->getGeometry();
    ASSERT_NE(geometry, nullptr);
    EXPECT_EQ(geometry, childView->getGeometry()); // the converter keeps one per core geometry
    EXPECT_TRUE(rootView->getTrimPlanes().empty());

    // Trim planes in the core shape's order, one extension object per core plane.
    for (int i = 0; i < 2; ++i)
        child->trimPlanes.push_back(
            std::make_shared<util::TrimPlane>("t" + std::to_string(i), util::Vector3f{0, 0, 0}, util::Vector3f{1, 0, 0},
                                              std::vector<util::Vector3f>{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}},
                                              util::Mesh::Polygon({0, 1, 2, 3})));
    const auto planeView = std::make_shared<core::ShapeImpl>(*child, l.context, tree);
    const auto& planes = planeView->getTrimPlanes();
    ASSERT_EQ(planes.size(), 2u);
    // The two planes are alike except for their names t0 and t1. They must still become two
    // objects and not be merged because their shapes are equal.
    EXPECT_NE(planes[0], planes[1]);
    EXPECT_EQ(&planeView->getTrimPlanes(), &planes);
    EXPECT_EQ(childView->getTrimPlanes(), planes); // the converter keeps one per core plane

    const auto key = std::make_shared<const std::wstring>(L"k");
    // Records are filed in the tree under the shape's ID. childView existed before they were set
    // and still finds them, so they are looked up when asked for. The root's view finds nothing
    // under its own ID.
    tree->setPrint(child->id, L"printed");
    tree->setFloatReports(child->id, {{key, 2.0}});
    tree->setSRLErrors(child->id, {std::make_shared<gnrx::SRLError>(0, 1, 2, L"bad")});
    EXPECT_EQ(childView->getSRLPrints(), L"printed");
    ASSERT_EQ(childView->getFloatReports().size(), 1u);
    EXPECT_EQ(childView->getFloatReports()[0].second, 2.0);
    ASSERT_EQ(childView->getSRLErrors().size(), 1u);
    EXPECT_TRUE(rootView->getSRLPrints().empty());
    EXPECT_TRUE(rootView->getSRLErrors().empty());
    EXPECT_TRUE(childView->getBoolReports().empty());

    // The view of the initial shape answers from the derivation context.
    l.context->initPrintOutput = L"init print";
    l.context->initErrors.push_back(std::make_shared<gnrx::SRLError>(1, 0, -1, L"init error"));
    // This view has no tree, so there are no per-shape records to look up. Prints and errors come
    // from the context, and the three report lists have to be empty.
    const auto initial = std::make_shared<core::ShapeImpl>(*l.shape(), l.context, nullptr);
    EXPECT_EQ(initial->getSRLPrints(), L"init print");
    ASSERT_EQ(initial->getSRLErrors().size(), 1u);
    EXPECT_EQ(initial->getSRLErrors()[0]->message, L"init error");
    EXPECT_TRUE(initial->getBoolReports().empty());
    EXPECT_TRUE(initial->getFloatReports().empty());
    EXPECT_TRUE(initial->getStringReports().empty());
}

TEST_F(ShapeView, BuiltinGettersReadTheCoreShape) {
    // The nine scope values are all different, so a getter that reads the wrong axis or the wrong
    // field cannot pass by accident.
    child->scopeSize = {2, 3, 4};
    child->scopeTranslation = {5, 6, 7};
    child->scopeRotation = {10, 20, 30};
    child->pivotPosition = {-1, -2, -3};
    child->pivotRotation = {0, 90, 0};
    child->compIndex = 3;
    child->compTotal = 8;
    child->splitIndex = 1;
    child->splitTotal = 2;
    child->random.reseed(4242);
    child->trimHorizontal = true;
    child->trimVertical = false;
    // The fractions .5, .25 and .125 are exact in binary, so the values survive a change between
    // float and double and can be compared with ==.
    l.context->worldOrigin = {100.5, 5.25, -200.125};
    l.context->worldOrientation = {0, 45, 0};
    const auto view = std::make_shared<core::ShapeImpl>(*child, l.context, tree);

    const std::vector<std::pair<std::wstring, double>> floats{
        {L"scope.sx", 2},
        {L"scope.sy", 3},
        {L"scope.sz", 4},
        {L"scope.tx", 5},
        {L"scope.ty", 6},
        {L"scope.tz", 7},
        {L"scope.rx", 10},
        {L"scope.ry", 20},
        {L"scope.rz", 30},
        {L"pivot.px", -1},
        {L"pivot.py", -2},
        {L"pivot.pz", -3},
        {L"pivot.ox", 0},
        {L"pivot.oy", 90},
        {L"pivot.oz", 0},
        {L"comp.index", 3},
        {L"comp.total", 8},
        {L"split.index", 1},
        {L"split.total", 2},
        {L"seedian", 4242},
        {L"initialShape.origin.px", 100.5},
        {L"initialShape.origin.py", 5.25},
        {L"initialShape.origin.pz", -200.125},
        {L"initialShape.origin.oy", 45},
        // Without own values the material answers its shader's defaults.
        {L"material.opacity", 1.0},
        {L"material.opacitymap.cutoff", 0.5},
        {L"material.colormap.su", 1.0},
        {L"material.color.r", 1.0},
    };
    // The message narrows the key character by character, which is enough because these keys are
    // plain ASCII.
    for (const auto& [key, value] : floats)
        EXPECT_EQ(view->getFloat(key), value) << std::string(key.begin(), key.end());
    EXPECT_TRUE(view->getBool(L"trim.horizontal"));
    EXPECT_FALSE(view->getBool(L"trim.vertical"));
    EXPECT_EQ(view->getString(L"initialShape.name"), L"shape");
    EXPECT_EQ(view->getString(L"initialShape.startRule"), L"Default.Lot");
    EXPECT_EQ(view->getString(L"material.name"), L"QuarnelMaterial");
    EXPECT_EQ(view->getString(L"material.opacitymap.mode"), L"blend");
    EXPECT_EQ(view->getString(L"material.colormap"), L"");
}

TEST_F(ShapeView, ComponentSelectorAndColourText) {
    EXPECT_EQ(childView->getString(L"comp.sel"), L""); // -1: none
    // The $ in the enum's name comes back as a dot. childView was made earlier and still shows the
    // new selector, so the key reads the core shape at the time of the call.
    child->compSelector = srb::SRLEnums::instance().getValue("Comp", "street$front");
    EXPECT_EQ(childView->getString(L"comp.sel"), L"street.front");
    // This number has no entry in the enum map, and the refusal arrives as util::RuntimeErrorST,
    // so it is caught here and not through messageOf.
    child->compSelector = 100000;
    try {
        childView->getString(L"comp.sel");
        ADD_FAILURE() << "no exception";
    } catch (const util::RuntimeErrorST& e) {
        EXPECT_STREQ(e.what(), "No enum 'Comp' found in map!");
    }

    // The channels are multiplied by 255 and written as two hex digits each: 1.0 gives ff, 0.5
    // gives 80 and 0.0 gives 00.
    core::builtin::color_r(child->material, 1.0);
    core::builtin::color_g(child->material, 0.5); // 127.5 rounds to the even 128
    core::builtin::color_b(child->material, 0.0);
    // The view is made after the channels are set, because a view keeps its material once it has
    // one.
    const auto view = std::make_shared<core::ShapeImpl>(*child, l.context, tree);
    const std::wstring& first = view->getString(L"material.color.rgb");
    const std::wstring& second = view->getString(L"material.color.rgb");
    EXPECT_EQ(first, L"#ff8000");
    EXPECT_EQ(second, L"#ff8000");
    // Each request stores its own string, so the reference from the first call stays good after
    // the second.
    EXPECT_NE(&first, &second);

    // Values outside 0 to 1 wrap and are not clamped: 2 gives 02, -1 gives 255 or ff, and 265
    // gives 9 or 09.
    util::Material m;
    core::builtin::color_r(m, 2.0 / 255.0);
    core::builtin::color_g(m, -1.0 / 255.0);       // -1 modulo 256
    core::builtin::color_b(m, 1.0 + 10.0 / 255.0); // 265 modulo 256
    EXPECT_EQ(core::colorText(m), L"#02ff09");
}

TEST(ShapeUtilsTest, TransformPointAcceptsOneVectorAsInputAndOutput) {
    // Column-major: scale (2, 3, 4), then translation (1, 2, 3); the fourth row is ignored.
    const std::vector<double> m{2, 0, 0, 9, 0, 3, 0, 9, 0, 0, 4, 9, 1, 2, 3, 9};
    // Per axis the sum is scale times coordinate plus translation: 2 + 1 = 3, 3 + 2 = 5 and 4 + 3
    // = 7. The nines in the fourth row would spoil the result if they were used.
    std::vector<double> p{1, 1, 1};
    // Input and output are one vector here. Emptying the output before the input is read would
    // lose the point.
    gnrx::ShapeUtils::transformPoint(m, p, p);
    EXPECT_EQ(p, (std::vector<double>{3, 5, 7}));
    // The output starts empty, so the call has to size it. For (0, 1, 0) just the y scale counts:
    // 0 + 1, 3 + 2, 0 + 3.
    std::vector<double> out;
    gnrx::ShapeUtils::transformPoint(m, {0, 1, 0}, out);
    EXPECT_EQ(out, (std::vector<double>{1, 5, 3}));
    // A matrix with two values and a point with two coordinates are both refused by their length,
    // before anything is read past the end.
    EXPECT_THROW(gnrx::ShapeUtils::transformPoint({1, 2}, p, out), std::invalid_argument);
    EXPECT_THROW(gnrx::ShapeUtils::transformPoint(m, {1, 2}, out), std::invalid_argument);
}

} // namespace
