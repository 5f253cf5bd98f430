// The roof and taper built-ins through the dispatch: every overload on a 10 x 6 lot, the
// failure warnings of the entries and the float check's NaN replacement.

#include "BuiltinTestSupport.h"

#include "interpreter/BuiltinHandlers.h"
#include "rulefile/SelectorValue.h"

#include "util/Geometry.h"
#include "util/Mesh.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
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

constexpr Sel BY_ANGLE{0}, BY_HEIGHT{1}, GABLE{0}, HIP{1}, PYRAMID{2};

// 10 x 6 at y = 0, edge 0 the 10-long side, facing up.
Shape lot() {
    std::vector<Mesh::Polygon> faces{Mesh::Polygon(std::vector<std::uint32_t>{0, 1, 2, 3})};
    auto mesh = std::make_unique<Mesh>("lot", std::vector<Vector3f>{{0, 0, 6}, {10, 0, 6}, {10, 0, 0}, {0, 0, 0}}, faces);
    mesh->updateFaceNormals();
    Shape s;
    s.setGeometry(GeometryPtr(new Geometry("lot", std::move(mesh))));
    s.fitScopeToGeometry();
    return s;
}

using RoofBuiltins = builtintest::ShapeProcessorTest;

bool endsWith(const std::wstring& text, const std::wstring& tail) {
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

} // namespace

// Every overload with its arguments: the geometry it leaves and the number of faces (bottom
// included) of its mesh.
TEST_F(RoofBuiltins, EveryOverloadOnALot) {
    struct Case {
        srb::BuiltinId id;
        std::vector<Arg> args;
        const char* geometry;
        std::size_t faces;
    };
    const std::vector<Case> cases{
        {builtinId("roof", "(RoofType,D)V"), {GABLE, 30.0}, "gable roof", 5},
        {builtinId("roof", "(RoofType,D)V"), {HIP, 30.0}, "hip roof", 5},
        {builtinId("roof", "(RoofType,D)V"), {PYRAMID, 30.0}, "pyramid roof", 5},
        {builtinId("roof", "(RoofTypeGable,D,D)V"), {GABLE, 30.0, 1.9}, "gable roof", 5},
        {builtinId("roofGable", "(RoofValueType,D,D)V"), {BY_ANGLE, 30.0, 0.0}, "Roof", 5},
        {builtinId("roofGable", "(RoofValueType,D,D,D)V"), {BY_HEIGHT, 2.0, 0.0, 0.0}, "Roof", 5},
        {builtinId("roofGable", "(RoofValueType,D,D,D,Z)V"), {BY_ANGLE, 30.0, 0.0, 0.0, true}, "Roof", 5},
        {builtinId("roofGable", "(D)V"), {30.0}, "Roof", 5},
        {builtinId("roofGable", "(D,D)V"), {30.0, 0.0}, "Roof", 5},
        {builtinId("roofGable", "(D,D,D)V"), {30.0, 0.0, 0.0}, "Roof", 5},
        {builtinId("roofGable", "(D,D,D,Z)V"), {30.0, 0.0, 0.0, false}, "Roof", 5},
        {builtinId("roofGable", "(D,D,D,Z,D)V"), {30.0, 0.0, 0.0, true, 1.0}, "gable roof", 5},
        {builtinId("roofGable", "(RoofValueType,D)V"), {BY_HEIGHT, 2.0}, "Roof", 5},
        {builtinId("roofHip", "(D,D)V"), {30.0, 0.0}, "Roof", 5},
        {builtinId("roofHip", "(D,D,Z)V"), {30.0, 0.0, false}, "Roof", 5},
        {builtinId("roofHip", "(RoofValueType,D)V"), {BY_HEIGHT, 2.0}, "Roof", 5},
        {builtinId("roofHip", "(RoofValueType,D,D)V"), {BY_ANGLE, 30.0, 0.0}, "Roof", 5},
        {builtinId("roofHip", "(RoofValueType,D,D,Z)V"), {BY_ANGLE, 30.0, 0.0, false}, "Roof", 5},
        {builtinId("roofHip", "(D)V"), {30.0}, "Roof", 5},
        {builtinId("roofPyramid", "(RoofValueType,D)V"), {BY_HEIGHT, 2.0}, "pyramid roof", 5},
        {builtinId("roofPyramid", "(D)V"), {30.0}, "pyramid roof", 5},
        {builtinId("roofRidge", "(RoofValueType,D)V"), {BY_ANGLE, 30.0}, "Roof", 5},
        {builtinId("roofShed", "(RoofValueType,D)V"), {BY_HEIGHT, 2.0}, "Roof", 5},
        {builtinId("roofShed", "(RoofValueType,D,D)V"), {BY_ANGLE, 30.0, 1.0}, "Roof", 5},
        {builtinId("roofShed", "(D)V"), {-30.0}, "Roof", 5},
        {builtinId("roofShed", "(D,D)V"), {30.0, 2.5}, "Roof", 5},
        {builtinId("taper", "(D)V"), {2.0}, "from taper", 5},
    };
    const auto built = srb::builtBuiltinIds();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_NE(std::find(built.begin(), built.end(), c.id), built.end());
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
        std::vector<std::wstring> tails;
    };
    const std::vector<Case> cases{
        {builtinId("roof", "(RoofType,D)V"), {HIP, 90.0}, {L"Hip roof: angle too big (90.000000 degrees), ignoring.", L"roof failed."}},
        {builtinId("roof", "(RoofTypeGable,D,D)V"), {GABLE, 0.0, 0.0}, {L"Gable roof: angle too small (0.000000 degrees), ignoring.", L"roof failed."}},
        {builtinId("roofGable", "(D,D)V"), {95.0, 0.0}, {L"Roof2 failed (angle 95.000000 to large).", L"roofGable failed."}},
        {builtinId("roofHip", "(RoofValueType,D)V"), {BY_HEIGHT, 0.0}, {L"Roof2 failed (height 0.000000 to small).", L"roofHip failed."}},
        {builtinId("roofPyramid", "(D)V"), {30.0}, {}},
        {builtinId("roofShed", "(D)V"), {90.0}, {L"Failed (angle too large)."}},
        {builtinId("roofRidge", "(RoofValueType,D)V"), {BY_HEIGHT, -1.0}, {L"Failed (height too small)."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        Shape shape = lot();
        const Geometry* before = shape.geometry.get();
        dispatch(on(shape), c.id, c.args);
        const std::vector<std::wstring> got = messages();
        ASSERT_EQ(got.size(), c.tails.size());
        for (std::size_t i = 0; i < got.size(); ++i)
            EXPECT_TRUE(endsWith(got[i], c.tails[i])) << builtintest::narrow(got[i]);
        if (!c.tails.empty()) {
            EXPECT_EQ(shape.geometry.get(), before);
        }
    }
    // Taper without faces.
    Shape empty;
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
