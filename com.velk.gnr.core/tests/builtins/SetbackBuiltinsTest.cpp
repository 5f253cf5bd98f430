// The setback family's entries through the dispatch on a 10 x 6 lot with empty case lists: the
// argument order of each overload, the array and mask length warnings, the area and UV-set errors.

#include "BuiltinTestSupport.h"

#include "interpreter/BuiltinHandlers.h"
#include "rulefile/Selector.h"
#include "rulefile/SelectorValue.h"
#include "shape/SplitNode.h"
#include "values/GCArray.h"

#include "util/Geometry.h"
#include "util/Mesh.h"
#include "util/mesh/FaceNormals.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using core::Shape;
using srb::builtinId;
using util::Mesh;

// The corners run counterclockwise seen from above, so the face normal points up (+y). The single
// face has 4 edges, the count that array and mask lengths are measured against, and an area of 60,
// which leaves room for the target area of 24 used further down.
Shape lot() {
    std::vector<Mesh::Polygon> faces{Mesh::Polygon(std::vector<std::uint32_t>{0, 1, 2, 3})};
    auto mesh =
        std::make_unique<Mesh>("lot", std::vector<util::Vector3f>{{0, 0, 6}, {10, 0, 6}, {10, 0, 0}, {0, 0, 0}}, faces);
    // Normals are computed while the mesh is still owned here; the next statement moves it into
    // the geometry and leaves the pointer null. The scope is fitted last because it takes its size
    // from the geometry just set.
    util::mesh::updateFaceNormals(*mesh);
    Shape s;
    s.setGeometry(util::GeometryPtr(new util::Geometry("lot", std::move(mesh))));
    s.fitScopeToGeometry();
    return s;
}

using SetbackBuiltins = builtintest::ShapeProcessorTest;

// The size test comes first because the subtraction is unsigned and would wrap for a text shorter
// than the tail. An empty tail matches any text, so rows that expect silence have to check the
// message count instead.
bool endsWith(const std::wstring& text, const std::wstring& tail) {
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

TEST_F(SetbackBuiltins, EveryOverloadReachesItsEntry) {
    const auto cases = std::make_shared<GC::SplitNodeParent>();
    // The elements are all 1.0, so a row varies the array's length and not its distances. Against
    // the lot's 4 edges, 10 is too long, 3 too short and 4 fits.
    const auto pushArray = [](srb::Processor& p, std::size_t n) {
        p.operandStack.pushReference(
            srb::Ref(srb::RefKind::FloatArray, GC::makeArray<double>(std::vector<double>(n, 1.0), 1)));
    };
    const auto pushCases = [&](srb::Processor& p) {
        p.operandStack.pushReference(srb::Ref(srb::RefKind::SplitNode, std::shared_ptr<GC::SplitNode>(cases)));
    };
    struct Row {
        const char* what;
        srb::BuiltinId id;
        std::size_t arraySize; // 0: no array
        std::vector<double> floats;
        std::wstring message; // the end of the only message, or none
    };
    const std::wstring larger = L"Provided array size larger than face edge count, ignoring some values.";
    const std::wstring smaller = L"Provided array size smaller than face edge count, using default value (0).";
    // A row allows for one message at most, so its inputs trigger one check at a time: the illegal
    // UV set 10 comes with an array of exactly 4 values, which keeps the length warnings quiet. UV
    // sets 1.4 and 9 pass without a message, while 10 and -1 are refused.
    const Row rows[] = {
        {"array", builtinId("setback", "(FA,SN)V"), 10, {}, larger},
        {"array, uv set", builtinId("setback", "(FA,D,SN)V"), 3, {1.4}, smaller},
        {"array, illegal uv set",
         builtinId("setback", "(FA,D,SN)V"),
         4,
         {10},
         L"Illegal uvset 10! Keeping original geometry."},
        {"distance", builtinId("setback", "(D,SN)V"), 0, {2}, L""},
        {"distance, uv set", builtinId("setback", "(D,D,SN)V"), 0, {2, 9}, L""},
        {"distance, illegal uv set",
         builtinId("setback", "(D,D,SN)V"),
         0,
         {2, -1},
         L"Illegal uvset -1! Keeping original geometry."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // A new lot for each row, since a setback that succeeds may replace the face and with it
        // the edge count that the next row's array length is compared to.
        Shape shape = lot();
        srb::Processor& p = on(shape);
        if (row.arraySize > 0)
            pushArray(p, row.arraySize);
        // Pushes follow the descriptor from left to right: the array, then the floats, then the
        // case list on top. A different order would hand the entry operands of the wrong type.
        for (double f : row.floats)
            p.operandStack.pushFloat(f);
        pushCases(p);
        p.callBuiltin(row.id);
        const std::vector<std::wstring> got = messages();
        if (row.message.empty()) {
            EXPECT_TRUE(got.empty());
        } else {
            // The assertion ends the test before got[0] is read from an empty list.
            ASSERT_EQ(got.size(), 1u);
            EXPECT_TRUE(endsWith(got[0], row.message)) << builtintest::narrow(got[0]);
        }
        // An entry has to consume all its operands on the error paths too. A tag left behind would
        // be taken for an argument by whatever pops the stack next.
        EXPECT_TRUE(p.operandStack.tags.empty());
    }
}

// One row per overload of setbackToArea, shapeL/U/O and splitAndSetbackPerimeter: the arguments
// in descriptor order (floats, float arrays of n ones, bool masks of n trues, a Scale, the split
// nodes) and the messages the call leaves, by their ends.
TEST_F(SetbackBuiltins, EveryAreaShapeAndPerimeterOverloadReachesItsEntry) {
    // One double serves several kinds: the number itself for Float, the element count for Array
    // and Mask, the selector's value for Scale. Cases and Pattern ignore it.
    struct Arg {
        enum Kind { Float, Array, Mask, Scale, Cases, Pattern } kind;
        double value = 0.0;
    };
    const auto F = [](double v) { return Arg{Arg::Float, v}; };
    const auto A = [](double n) { return Arg{Arg::Array, n}; };
    const auto M = [](double n) { return Arg{Arg::Mask, n}; };
    const auto S = [](srb::sel::Selector<"Scale"> scale) { return Arg{Arg::Scale, double(scale.value())}; };
    using Scale = srb::sel::Selector<"Scale">;
    // Both are pushed as split nodes and differ in the node type: Cases is an empty
    // SplitNodeParent, Pattern an SSplitNode. The perimeter overloads take the pattern first, so
    // swapping P and C in a row would still match the descriptor but hand over the wrong nodes.
    const Arg C{Arg::Cases}, P{Arg::Pattern};
    struct Row {
        const char* what;
        srb::BuiltinId id;
        std::vector<Arg> args;
        std::vector<std::wstring> messages;
    };
    const std::wstring larger = L"Provided array size larger than face edge count, ignoring some values.";
    const std::wstring smaller = L"Provided array size smaller than face edge count, using default value (0).";
    const std::wstring maxSmaller =
        L"Provided array (maximum distances) size smaller than face edge count, ignoring some values.";
    const std::wstring tooSmall = L"Provided area 0.005 too small (<0.008). Keeping original geometry.";
    const std::wstring maskSmaller =
        L"Provided array (selectedEdgesMask) size smaller than face edge count, using default value (false).";
    const std::wstring maskLarger =
        L"Provided array (selectedEdgesMask) size larger than face edge count, ignoring some values.";
    // Messages are listed in the order they are raised. An area of 0.005 yields its own warning
    // alone even with arrays of 10 and 3, so the area check ends the call before lengths are
    // reported. With arrays of 4 and 5 and UV set 10, the length warning for the second array
    // precedes the UV-set error. The UV set 1e20 does not fit an int and is reported as
    // -2147483648.
    const Row rows[] = {
        {"area", builtinId("setbackToArea", "(D,SN)V"), {F(24), C}, {}},
        {"area too small", builtinId("setbackToArea", "(D,SN)V"), {F(0.005), C}, {tooSmall}},
        {"area, uv set", builtinId("setbackToArea", "(D,D,SN)V"), {F(24), F(1.4), C}, {}},
        {"area, illegal uv set",
         builtinId("setbackToArea", "(D,D,SN)V"),
         {F(24), F(1e20), C},
         {L"Illegal uvset -2147483648! Keeping original geometry."}},
        {"area, arrays", builtinId("setbackToArea", "(D,FA,FA,SN)V"), {F(24), A(10), A(3), C}, {larger, maxSmaller}},
        {"area too small, arrays", builtinId("setbackToArea", "(D,FA,FA,SN)V"), {F(0.005), A(10), A(3), C}, {tooSmall}},
        {"area, arrays, uv set",
         builtinId("setbackToArea", "(D,FA,FA,D,SN)V"),
         {F(24), A(4), A(5), F(10), C},
         {larger, L"Illegal uvset 10! Keeping original geometry."}},
        {"area, array", builtinId("setbackToArea", "(D,FA,SN)V"), {F(24), A(3), C}, {smaller}},
        {"area, array, uv set",
         builtinId("setbackToArea", "(D,FA,D,SN)V"),
         {F(24), A(4), F(-1), C},
         {L"Illegal uvset -1! Keeping original geometry."}},
        {"shapeL", builtinId("shapeL", "(D,D,SN)V"), {F(2), F(3), C}, {}},
        {"shapeO", builtinId("shapeO", "(D,D,D,D,SN)V"), {F(1), F(1), F(1), F(1), C}, {}},
        {"shapeU", builtinId("shapeU", "(D,D,D,SN)V"), {F(1), F(2), F(3), C}, {}},
        {"perimeter",
         builtinId("splitAndSetbackPerimeter", "(Scale,D,SN,SN)V"),
         {S(Scale::of("REL")), F(0.5), P, C},
         {}},
        {"perimeter, short mask",
         builtinId("splitAndSetbackPerimeter", "(Scale,D,D,BA,SN,SN)V"),
         {S(Scale::of("ABS")), F(5), F(2.5), M(3), P, C},
         {maskSmaller}},
        {"perimeter, long mask",
         builtinId("splitAndSetbackPerimeter", "(Scale,D,D,BA,SN,SN)V"),
         {S(Scale::of("FLT")), F(5), F(-1), M(5), P, C},
         {maskLarger}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Shape shape = lot();
        srb::Processor& p = on(shape);
        // Operands go on in row order, which must equal the descriptor order; the switch merely
        // picks the reference kind and element type for each.
        for (const Arg& a : row.args) {
            switch (a.kind) {
            case Arg::Float:
                p.operandStack.pushFloat(a.value);
                break;
            case Arg::Array:
                p.operandStack.pushReference(
                    srb::Ref(srb::RefKind::FloatArray,
                             GC::makeArray<double>(std::vector<double>(std::size_t(a.value), 1.0), 1)));
                break;
            case Arg::Mask:
                // Mask elements are bytes, with 1 for a selected edge. Three of them leave the
                // fourth edge at the default false; of five, the last is ignored.
                p.operandStack.pushReference(
                    srb::Ref(srb::RefKind::BoolArray,
                             GC::makeArray<unsigned char>(std::vector<unsigned char>(std::size_t(a.value), 1), 1)));
                break;
            case Arg::Scale:
                p.operandStack.pushReference(
                    srb::Ref(srb::RefKind::Selector, srb::SelectorValue::make(std::int32_t(a.value), L"Scale")));
                break;
            case Arg::Cases:
                p.operandStack.pushReference(srb::Ref(
                    srb::RefKind::SplitNode, std::shared_ptr<GC::SplitNode>(std::make_shared<GC::SplitNodeParent>())));
                break;
            case Arg::Pattern:
                p.operandStack.pushReference(srb::Ref(
                    srb::RefKind::SplitNode, std::shared_ptr<GC::SplitNode>(std::make_shared<GC::SSplitNode>())));
                break;
            }
        }
        p.callBuiltin(row.id);
        const std::vector<std::wstring> got = messages();
        // Equal counts are asserted first because the loop indexes both lists with the same i.
        ASSERT_EQ(got.size(), row.messages.size());
        for (std::size_t i = 0; i < got.size(); ++i)
            EXPECT_TRUE(endsWith(got[i], row.messages[i])) << builtintest::narrow(got[i]);
        EXPECT_TRUE(p.operandStack.tags.empty());
    }
}

} // namespace
