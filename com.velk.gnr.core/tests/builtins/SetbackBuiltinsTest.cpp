// The setback entries through the dispatch on a 10 x 6 lot with an empty case list: the argument
// order of each overload, the array-length warnings and the UV-set errors.

#include "BuiltinTestSupport.h"

#include "interpreter/BuiltinHandlers.h"
#include "shape/SplitNode.h"
#include "values/GCArray.h"

#include "util/Geometry.h"
#include "util/Mesh.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using core::Shape;
using srb::builtinId;
using util::Mesh;

Shape lot() {
    std::vector<Mesh::Polygon> faces{Mesh::Polygon(std::vector<std::uint32_t>{0, 1, 2, 3})};
    auto mesh = std::make_unique<Mesh>(
        "lot", std::vector<util::Vector3f>{{0, 0, 6}, {10, 0, 6}, {10, 0, 0}, {0, 0, 0}}, faces);
    mesh->updateFaceNormals();
    Shape s;
    s.setGeometry(util::GeometryPtr(new util::Geometry("lot", std::move(mesh))));
    s.fitScopeToGeometry();
    return s;
}

using SetbackBuiltins = builtintest::ShapeProcessorTest;

bool endsWith(const std::wstring& text, const std::wstring& tail) {
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

TEST_F(SetbackBuiltins, EveryOverloadReachesItsEntry) {
    const auto cases = std::make_shared<GC::SplitNodeParent>();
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
    const Row rows[] = {
        {"array", builtinId("setback", "(FA,SN)V"), 10, {}, larger},
        {"array, uv set", builtinId("setback", "(FA,D,SN)V"), 3, {1.4}, smaller},
        {"array, illegal uv set", builtinId("setback", "(FA,D,SN)V"), 4, {10}, L"Illegal uvset 10! Keeping original geometry."},
        {"distance", builtinId("setback", "(D,SN)V"), 0, {2}, L""},
        {"distance, uv set", builtinId("setback", "(D,D,SN)V"), 0, {2, 9}, L""},
        {"distance, illegal uv set", builtinId("setback", "(D,D,SN)V"), 0, {2, -1},
         L"Illegal uvset -1! Keeping original geometry."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Shape shape = lot();
        srb::Processor& p = on(shape);
        if (row.arraySize > 0)
            pushArray(p, row.arraySize);
        for (double f : row.floats)
            p.operandStack.pushFloat(f);
        pushCases(p);
        p.callBuiltin(row.id);
        const std::vector<std::wstring> got = messages();
        if (row.message.empty()) {
            EXPECT_TRUE(got.empty());
        } else {
            ASSERT_EQ(got.size(), 1u);
            EXPECT_TRUE(endsWith(got[0], row.message)) << builtintest::narrow(got[0]);
        }
        EXPECT_TRUE(p.operandStack.tags.empty());
    }
}

} // namespace
