// The geometry clean-up and normal built-ins through the dispatch: arguments popped from the
// operand stack, the rule error with its prefix, the initial shape of the derivation.

#include "BuiltinTestSupport.h"

#include "derivation/DerivationContext.h"
#include "interpreter/BuiltinHandlers.h"
#include "rulefile/SelectorValue.h"

#include "util/Geometry.h"
#include "util/Mesh.h"
#include "util/mesh/FaceNormals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

using core::Shape;
using srb::builtinId;
using util::Geometry;
using util::GeometryPtr;
using util::Mesh;

void pushSelector(srb::Processor& p, std::int32_t value) {
    p.operandStack.pushReference(srb::Ref(srb::RefKind::Selector, srb::SelectorValue::make(value, L"sel")));
}

} // namespace

TEST(GeometryEditBuiltins, EveryIdIsBuilt) {
    const auto ids = srb::builtBuiltinIds();
    for (const srb::BuiltinId id : {33, 293, 292, 49, 297, 487, 300, 444, 435})
        EXPECT_NE(std::find(ids.begin(), ids.end(), id), ids.end()) << id;
}

// A clean-up that would delete a tiny quad is a rule error named after the built-in; the shape
// keeps its geometry.
TEST(GeometryEditBuiltins, CleanupGeometryErrorThroughTheDispatch) {
    builtintest::ProcessorFixture f;
    srb::Processor& p = f.processor();
    Shape& shape = *p.topShape();
    std::vector<util::Vector3f> v{{0, 0, 0}, {0, 0, 0.5f}, {0.5f, 0, 0.5f}, {0.5f, 0, 0}};
    auto mesh = std::make_unique<Mesh>("m", v, std::vector<Mesh::Polygon>{Mesh::Polygon({0, 1, 2, 3})});
    util::mesh::updateFaceNormals(*mesh);
    shape.setGeometry(GeometryPtr(new Geometry("g", std::move(mesh))));
    shape.fitScopeToGeometry();
    const Geometry* before = shape.geometry.get();
    pushSelector(p, srb::sel::Selector<"ComponentSelector">::of("faces").value());
    p.operandStack.pushFloat(1.0);
    p.callBuiltin(builtinId("cleanupGeometry", "(ComponentSelector,D)V"));
    const auto messages = f.messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find(L"cleanupGeometry(): Whole geometry deleted, ignoring operation (keeping original "
                               L"geometry)."),
              std::wstring::npos)
        << builtintest::narrow(messages[0]);
    EXPECT_EQ(shape.geometry.get(), before);
}

// resetGeometry takes the derivation's initial shape: its geometry shared, its scope and pivot.
TEST(GeometryEditBuiltins, ResetGeometryTakesTheInitialShape) {
    builtintest::ProcessorFixture f;
    srb::Processor& p = f.processor();
    Shape& shape = *p.topShape();
    const Shape& initial = *p.derivation()->initialShape;
    shape.scopeSize = {7, 8, 9};
    shape.scopeTranslation = {1, 1, 1};
    shape.pivotRotation = {0, 45, 0};
    shape.setGeometry(GeometryPtr(new Geometry("other", std::make_unique<Mesh>("m"))));
    p.callBuiltin(builtinId("resetGeometry", "()V"));
    EXPECT_EQ(shape.geometry.get(), initial.geometry.get());
    EXPECT_EQ(shape.scopeSize.x, initial.scopeSize.x);
    EXPECT_EQ(shape.scopeSize.z, initial.scopeSize.z);
    EXPECT_EQ(shape.scopeTranslation.y, initial.scopeTranslation.y);
    EXPECT_EQ(shape.pivotRotation.y, initial.pivotRotation.y);
    EXPECT_TRUE(f.messages().empty());
}
