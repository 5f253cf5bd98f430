// The roof and taper built-ins through the dispatch: every overload on a 10 x 6 lot, the
// failure warnings of the entries and the float check's NaN replacement; the same overloads
// called by assembled rules, and hostile arguments through the rules with the float check off.

#include "BuiltinTestSupport.h"

#include "interpreter/BuiltinHandlers.h"
#include "rulefile/SelectorTable.h"
#include "rulefile/SelectorValue.h"
#include "srbasm/Types.h"

#include "util/Geometry.h"
#include "util/Mesh.h"
#include "util/mesh/FaceNormals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace {

using core::Shape;
using srb::builtinId;
using util::Geometry;
using util::GeometryPtr;
using util::Mesh;
using util::Vector3f;

using builtintest::Arg;
using builtintest::dispatch;
using builtintest::Sel;

// The numbers count within a selector type, so GABLE and BY_ANGLE share 0 and HIP and BY_HEIGHT
// share 1; the parameter's type in the signature decides what a number means.
constexpr Sel BY_ANGLE{0}, BY_HEIGHT{1}, GABLE{0}, HIP{1}, PYRAMID{2};

// 10 x 6 at y = 0, edge 0 the 10-long side, facing up.
GeometryPtr lotGeometry() {
    // The corner order sets the direction of the face: the edges (10,0,0) and (0,0,-6) have the
    // cross product (0,60,0), which points up the y axis. Reversing the order would turn the lot
    // face down.
    std::vector<Mesh::Polygon> faces{Mesh::Polygon(std::vector<std::uint32_t>{0, 1, 2, 3})};
    auto mesh =
        std::make_unique<Mesh>("lot", std::vector<Vector3f>{{0, 0, 6}, {10, 0, 6}, {10, 0, 0}, {0, 0, 0}}, faces);
    util::mesh::updateFaceNormals(*mesh);
    return GeometryPtr(new Geometry("lot", std::move(mesh)));
}

Shape lot() {
    Shape s;
    s.setGeometry(lotGeometry());
    s.fitScopeToGeometry();
    return s;
}

using RoofBuiltins = builtintest::ShapeProcessorTest;

// Compares only the end, since the messages carry a prefix in front of the text under test; a text
// shorter than the tail gives false before the subtraction can wrap.
bool endsWith(const std::wstring& text, const std::wstring& tail) {
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// Every overload with its arguments: the geometry it leaves and the number of faces (bottom
// included) of its mesh.
struct Overload {
    // The id serves the direct dispatch; name and signature serve the assembled rules, which call
    // by text.
    srb::BuiltinId id;
    const char* name;
    const char* signature;
    std::vector<Arg> args;
    // Name expected on the geometry after the call; in the direct test an untouched lot would
    // still be called "lot".
    const char* geometry;
    // Five throughout the table: the lot's four edges each raise one face above the bottom. A
    // gable roof has two slopes and two end triangles, a hip or pyramid roof four slopes.
    std::size_t faces;
};
// Expands to the first three members of a row, so the id and the two texts come from the same
// literals and can't drift apart.
#define ROOF_ENTRY(name, signature) builtinId(name, signature), name, signature

// Built once on first use. RoofRules.EveryOverloadOnALot matches successors to rows by index, so
// it has to walk the same order when it emits the calls.
const std::vector<Overload>& overloads() {
    static const std::vector<Overload> table{
        {ROOF_ENTRY("roof", "(RoofType,D)V"), {GABLE, 30.0}, "gable roof", 5},
        {ROOF_ENTRY("roof", "(RoofType,D)V"), {HIP, 30.0}, "hip roof", 5},
        {ROOF_ENTRY("roof", "(RoofType,D)V"), {PYRAMID, 30.0}, "pyramid roof", 5},
        {ROOF_ENTRY("roof", "(RoofTypeGable,D,D)V"), {GABLE, 30.0, 1.9}, "gable roof", 5},
        {ROOF_ENTRY("roofGable", "(RoofValueType,D,D)V"), {BY_ANGLE, 30.0, 0.0}, "Roof", 5},
        {ROOF_ENTRY("roofGable", "(RoofValueType,D,D,D)V"), {BY_HEIGHT, 2.0, 0.0, 0.0}, "Roof", 5},
        {ROOF_ENTRY("roofGable", "(RoofValueType,D,D,D,Z)V"), {BY_ANGLE, 30.0, 0.0, 0.0, true}, "Roof", 5},
        {ROOF_ENTRY("roofGable", "(D)V"), {30.0}, "Roof", 5},
        {ROOF_ENTRY("roofGable", "(D,D)V"), {30.0, 0.0}, "Roof", 5},
        {ROOF_ENTRY("roofGable", "(D,D,D)V"), {30.0, 0.0, 0.0}, "Roof", 5},
        {ROOF_ENTRY("roofGable", "(D,D,D,Z)V"), {30.0, 0.0, 0.0, false}, "Roof", 5},
        {ROOF_ENTRY("roofGable", "(D,D,D,Z,D)V"), {30.0, 0.0, 0.0, true, 1.0}, "gable roof", 5},
        {ROOF_ENTRY("roofGable", "(RoofValueType,D)V"), {BY_HEIGHT, 2.0}, "Roof", 5},
        {ROOF_ENTRY("roofHip", "(D,D)V"), {30.0, 0.0}, "Roof", 5},
        {ROOF_ENTRY("roofHip", "(D,D,Z)V"), {30.0, 0.0, false}, "Roof", 5},
        {ROOF_ENTRY("roofHip", "(RoofValueType,D)V"), {BY_HEIGHT, 2.0}, "Roof", 5},
        {ROOF_ENTRY("roofHip", "(RoofValueType,D,D)V"), {BY_ANGLE, 30.0, 0.0}, "Roof", 5},
        {ROOF_ENTRY("roofHip", "(RoofValueType,D,D,Z)V"), {BY_ANGLE, 30.0, 0.0, false}, "Roof", 5},
        {ROOF_ENTRY("roofHip", "(D)V"), {30.0}, "Roof", 5},
        {ROOF_ENTRY("roofPyramid", "(RoofValueType,D)V"), {BY_HEIGHT, 2.0}, "pyramid roof", 5},
        {ROOF_ENTRY("roofPyramid", "(D)V"), {30.0}, "pyramid roof", 5},
        {ROOF_ENTRY("roofRidge", "(RoofValueType,D)V"), {BY_ANGLE, 30.0}, "Roof", 5},
        {ROOF_ENTRY("roofShed", "(RoofValueType,D)V"), {BY_HEIGHT, 2.0}, "Roof", 5},
        {ROOF_ENTRY("roofShed", "(RoofValueType,D,D)V"), {BY_ANGLE, 30.0, 1.0}, "Roof", 5},
        {ROOF_ENTRY("roofShed", "(D)V"), {-30.0}, "Roof", 5},
        {ROOF_ENTRY("roofShed", "(D,D)V"), {30.0, 2.5}, "Roof", 5},
        {ROOF_ENTRY("taper", "(D)V"), {2.0}, "from taper", 5},
    };
    return table;
}
#undef ROOF_ENTRY

} // namespace

TEST_F(RoofBuiltins, EveryOverloadOnALot) {
    const auto built = srb::builtBuiltinIds();
    for (const Overload& c : overloads()) {
        SCOPED_TRACE(c.id);
        EXPECT_NE(std::find(built.begin(), built.end(), c.id), built.end());
        // A fresh lot per row, because the call replaces the shape's geometry and the next roof
        // would otherwise sit on the last.
        Shape shape = lot();
        dispatch(on(shape), c.id, c.args);
        EXPECT_TRUE(messages().empty()) << (messages().empty() ? "" : builtintest::narrow(messages()[0]));
        EXPECT_EQ(shape.geometry->getName(), c.geometry);
        ASSERT_EQ(shape.geometry->getMeshCount(), 1u);
        EXPECT_EQ(shape.geometry->getMesh(0).faces.size(), c.faces);
    }
}

// A failing worker: its warning, then the entry's (the shed entries and taper add none).
TEST_F(RoofBuiltins, FailuresNameTheBuiltin) {
    struct Case {
        srb::BuiltinId id;
        std::vector<Arg> args;
        // Expected message ends in the order they are raised; an empty list means the call must
        // raise nothing.
        std::vector<std::wstring> tails;
    };
    const std::vector<Case> cases{
        {builtinId("roof", "(RoofType,D)V"),
         {HIP, 90.0},
         {L"Hip roof: angle too big (90.000000 degrees), ignoring.", L"roof failed."}},
        {builtinId("roof", "(RoofTypeGable,D,D)V"),
         {GABLE, 0.0, 0.0},
         {L"Gable roof: angle too small (0.000000 degrees), ignoring.", L"roof failed."}},
        {builtinId("roofGable", "(D,D)V"),
         {95.0, 0.0},
         {L"Roof2 failed (angle 95.000000 to large).", L"roofGable failed."}},
        {builtinId("roofHip", "(RoofValueType,D)V"),
         {BY_HEIGHT, 0.0},
         {L"Roof2 failed (height 0.000000 to small).", L"roofHip failed."}},
        {builtinId("roofPyramid", "(D)V"), {30.0}, {}},
        {builtinId("roofShed", "(D)V"), {90.0}, {L"Failed (angle too large)."}},
        {builtinId("roofRidge", "(RoofValueType,D)V"), {BY_HEIGHT, -1.0}, {L"Failed (height too small)."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        Shape shape = lot();
        // Kept to show that a call that warns leaves the very same geometry object in place rather
        // than an equal copy.
        const Geometry* before = shape.geometry.get();
        dispatch(on(shape), c.id, c.args);
        const std::vector<std::wstring> got = messages();
        // The count is checked against this case alone, so warnings from earlier passes must not
        // linger in messages().
        ASSERT_EQ(got.size(), c.tails.size());
        for (std::size_t i = 0; i < got.size(); ++i)
            EXPECT_TRUE(endsWith(got[i], c.tails[i])) << builtintest::narrow(got[i]);
        if (!c.tails.empty()) {
            EXPECT_EQ(shape.geometry.get(), before);
        }
    }
    // Taper without faces.
    Shape empty;
    // The geometry and its mesh exist but the mesh has no faces, so taper is stopped by its own
    // check and not by a missing geometry.
    empty.setGeometry(GeometryPtr(new Geometry("none", std::make_unique<Mesh>("m"))));
    dispatch(on(empty), builtinId("taper", "(D)V"), {1.0});
    ASSERT_EQ(messages().size(), 1u);
    EXPECT_TRUE(endsWith(messages()[0], L"Taper failed (no faces)."));
}

// A NaN angle reaches roofGable as 0: the float check's warning, the worker's, the entry's.
TEST_F(RoofBuiltins, NaNAngleIsReplacedByZero) {
    Shape shape = lot();
    dispatch(on(shape), builtinId("roofGable", "(D)V"), {std::numeric_limits<double>::quiet_NaN()});
    const std::vector<std::wstring> got = messages();
    ASSERT_EQ(got.size(), 3u);
    EXPECT_TRUE(endsWith(got[0], L"parameter 1 is NaN, replacing it with 0.")) << builtintest::narrow(got[0]);
    EXPECT_TRUE(endsWith(got[1], L"Roof2 failed (angle 0.000000 to small).")) << builtintest::narrow(got[1]);
    EXPECT_TRUE(endsWith(got[2], L"roofGable failed.")) << builtintest::narrow(got[2]);
}

// The same overloads called by assembled rules, through the interpreter.
namespace {

using builtintest::narrow;
using srbasm::Code;

// The name of selector `number` of selector type `type`.
std::string selectorName(std::string_view type, std::int32_t number) {
    std::int32_t left = number;
    for (const srb::sel::Row& row : srb::sel::kRows) {
        // The type test comes first, so rows of other types don't lower the count.
        if (row.type == type && left-- == 0)
            return std::string(row.value);
    }
    // Marks the test as failed without stopping it; the empty name only lets the function return.
    ADD_FAILURE() << "no selector " << number << " of " << type;
    return {};
}

// Pushes a call's arguments; a selector takes its type from the built-in's signature.
Code& pushArgs(Code& c, const char* signature, const std::vector<Arg>& args) {
    const srbasm::Signature sig = srbasm::parseShort(signature);
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (const double* f = std::get_if<double>(&args[i]))
            c.pushFloat(*f);
        else if (const bool* b = std::get_if<bool>(&args[i]))
            c.pushBool(*b);
        else {
            // Sel holds just a number, so the type of the parameter at the same position is needed
            // to find the name. Arguments and parameters must line up; at() throws if a selector
            // has no parameter to match.
            const std::string& type = sig.args.at(i).selectorType;
            c.selector(type, selectorName(type, std::get<Sel>(args[i]).value));
        }
    }
    return c;
}

// One run of the start rule Lot on the 10 x 6 lot; `/srlenv/` settings from map.
struct LotRun {
    // Declared before processor so that it is destroyed after it; the processor is built on
    // loaded.context.
    interptest::Loaded loaded;
    std::unique_ptr<srb::Processor> processor;
    srb::RunOutput out;
    std::vector<std::wstring> messages;
    std::string lotName; // the run shape's geometry before the run

    explicit LotRun(srbasm::RuleFile& rf, const gnr::AttributeMap* map = nullptr)
        : loaded(interptest::load(rf, map, &lotGeometry)) {
        processor = std::make_unique<srb::Processor>(loaded.context, false, false);
        // Read after loading and before the run, so later checks compare with the name the shape
        // really had instead of assuming "lot".
        lotName = loaded.shape()->geometry->getName();
        out = processor->run(loaded.shape(), loaded.method("Default$Lot", "()V"), nullptr, 1);
        for (const auto& e : out.record.srlErrors)
            messages.push_back(e->message);
    }
};

// The row number tells apart rows with equal name and signature, such as the three roof calls with
// a RoofType.
std::string describe(const char* name, const char* signature, std::size_t row) {
    return std::string(name) + signature + " row " + std::to_string(row);
}

} // namespace

// One rule calls every overload, each on its own copy of the lot ("[ entry Leaf ]"), then the
// failing calls of the entry table; every successor carries the geometry its call left, and the
// warnings come in call order, named by the rule and the built-in.
TEST(RoofRules, EveryOverloadOnALot) {
    struct Failing {
        const char* name;
        const char* signature;
        std::vector<Arg> args;
        std::vector<std::wstring> messages;
    };
    const std::vector<Failing> failing{
        {"roof",
         "(RoofType,D)V",
         {HIP, 90.0},
         {L"Hip roof: angle too big (90.000000 degrees), ignoring.", L"roof failed."}},
        {"roofGable", "(D,D)V", {95.0, 0.0}, {L"Roof2 failed (angle 95.000000 to large).", L"roofGable failed."}},
        {"roofHip",
         "(RoofValueType,D)V",
         {BY_HEIGHT, 0.0},
         {L"Roof2 failed (height 0.000000 to small).", L"roofHip failed."}},
        {"roofShed", "(D)V", {90.0}, {L"Failed (angle too large)."}},
    };
    srbasm::RuleFile rf;
    Code& c = rf.startRule("Lot").code();
    // Created ahead of the calls because each one refers to it as its successor.
    srbasm::Method& leaf = rf.rule("Leaf");
    // Wraps one call so that it leaves no trace on the next: _$push saves the state, the arguments
    // and the built-in follow, the successor is recorded while the changed shape is current, and
    // _$pop restores the lot. Popping before the successor would hand on the plain lot.
    const auto call = [&](const char* name, const char* signature, const std::vector<Arg>& args) {
        pushArgs(c.builtin("_$push", "()V"), signature, args)
            .builtin(name, signature)
            .successor(leaf)
            .builtin("_$pop", "()V");
    };
    for (const Overload& o : overloads())
        call(o.name, o.signature, o.args);
    std::vector<std::wstring> expected;
    for (const Failing& f : failing) {
        call(f.name, f.signature, f.args);
        // Built in call order, for example [Method: 'Default$Lot'] roofShed(): Failed (angle too
        // large). The name is widened character by character, which is enough for ASCII.
        for (const std::wstring& m : f.messages)
            expected.push_back(L"[Method: 'Default$Lot'] " + std::wstring(f.name, f.name + std::strlen(f.name)) +
                               L"(): " + m);
    }
    c.ret();
    leaf.code().ret();

    const LotRun run(rf);
    ASSERT_EQ(run.out.error, 0) << narrow(run.out.errorMessage);
    // Comparing the full list also proves that the overloads of the table raise no message.
    EXPECT_EQ(run.messages, expected);
    ASSERT_EQ(run.out.successors.size(), overloads().size() + failing.size());
    const auto built = srb::builtBuiltinIds();
    for (std::size_t i = 0; i < run.out.successors.size(); ++i) {
        // Successors past the table belong to the failing calls, the first of them to failing[0].
        // For these o is null, and the loop continues before it would be used.
        const bool fails = i >= overloads().size();
        const Overload* o = fails ? nullptr : &overloads()[i];
        SCOPED_TRACE(fails
                         ? describe(failing[i - overloads().size()].name, failing[i - overloads().size()].signature, i)
                         : describe(o->name, o->signature, i));
        const util::Geometry& g = *run.out.successors[i]->geometry;
        ASSERT_EQ(g.getMeshCount(), 1u);
        if (fails) {
            EXPECT_EQ(g.getName(), run.lotName);
            EXPECT_EQ(g.getMesh(0).faces.size(), 1u);
            continue;
        }
        EXPECT_NE(std::find(built.begin(), built.end(), o->id), built.end());
        EXPECT_EQ(g.getName(), o->geometry);
        EXPECT_EQ(g.getMesh(0).faces.size(), o->faces);
    }
}

// With the float check off ("/srlenv/floatCheck" 0), hostile values reach the workers through
// the rule: each float argument of each overload in turn. A run ends with a warning, a new
// geometry or an error that ends it, never a crash (run under the sanitizers).
TEST(RoofRules, HostileArgumentsWithoutTheFloatCheck) {
    const double inf = std::numeric_limits<double>::infinity();
    const std::vector<double> values{1e30,         -inf,         inf, std::numeric_limits<double>::quiet_NaN(),
                                     2147483647.0, -2147483648.0};
    // Lives outside the loops, as the runs get only its raw pointer.
    const interptest::MapPtr map =
        interptest::buildMap([](gnr::AttributeMapBuilder& b) { b.setInt(L"/srlenv/floatCheck", 0); });
    for (std::size_t row = 0; row < overloads().size(); ++row) {
        const Overload& o = overloads()[row];
        for (std::size_t i = 0; i < o.args.size(); ++i) {
            if (!std::holds_alternative<double>(o.args[i]))
                continue;
            for (const double x : values) {
                SCOPED_TRACE(describe(o.name, o.signature, row) + " argument " + std::to_string(i + 1) + " = " +
                             std::to_string(x));
                // A new copy each time, so one argument at a time is replaced and the others keep
                // their table values.
                std::vector<Arg> args = o.args;
                args[i] = x;
                srbasm::RuleFile rf;
                pushArgs(rf.startRule("Lot").code(), o.signature, args).builtin(o.name, o.signature).ret();
                const LotRun run(rf, map.get());
                // Proves the setting took effect: with the check on, NaN would be replaced by 0
                // and never reach the worker.
                for (const std::wstring& m : run.messages)
                    EXPECT_EQ(m.find(L"replacing it with"), std::wstring::npos) << narrow(m);
                // An error that ends the run is acceptable, but it must carry a text.
                if (run.out.failed()) {
                    EXPECT_FALSE(run.out.errorMessage.empty());
                    continue;
                }
                ASSERT_NE(run.out.result, nullptr);
                ASSERT_TRUE(run.out.result->geometry);
                // A run that neither renames the geometry nor warns would have ignored the call
                // silently.
                EXPECT_TRUE(run.out.result->geometry->getName() != run.lotName || !run.messages.empty());
            }
        }
    }
}
