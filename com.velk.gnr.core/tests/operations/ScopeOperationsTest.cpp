// The scope entries against the fake context: what `center` takes as the previous shape.

#include "operations/scope/ScopeOperations.h"

#include "gnrtest/FakeOperationContext.h"
#include "shape/Shape.h"

#include <gtest/gtest.h>

namespace {

using Scale = srb::sel::Selector<"Scale">;
using Axes = srb::sel::Selector<"AxesSelector">;

void expectTranslation(const core::Shape& s, float x, float y, float z) {
    EXPECT_NEAR(s.scopeTranslation.x, x, 1e-5f);
    EXPECT_NEAR(s.scopeTranslation.y, y, 1e-5f);
    EXPECT_NEAR(s.scopeTranslation.z, z, 1e-5f);
}

} // namespace

// Inside a child's sequence the previous shape is the child as its sequence started, not the
// parent or the run shape.
TEST(ScopeOperations, CenterInAChildSequenceReturnsToTheChildsStart) {
    struct Case {
        Axes axes;
        float x, y, z;
    };
    for (const Case& c :
         {Case{Axes::of("xyz"), 4, 0, 0}, Case{Axes::of("x"), 4, 2, 3}, Case{Axes::of("yz"), 5, 0, 0}}) {
        SCOPED_TRACE(c.axes.value());
        core::Shape start;
        start.scopeTranslation = {-9, -9, -9};
        gnrtest::FakeOperationContext context(start);
        core::Shape child;
        child.scopeTranslation = {4, 0, 0};
        const Axes axes = c.axes;
        context.opSeqs.push_back([&](gnrtest::FakeOperationContext& ctx) {
            EXPECT_EQ(ctx.topShape(), &child);
            core::ops::t(ctx, Scale::of("ABS"), 1, Scale::of("ABS"), 2, Scale::of("REL"), 3);
            core::ops::center(ctx, axes);
            return 0.0;
        });
        context.pushChildShape(child, 0);
        expectTranslation(child, c.x, c.y, c.z);
        expectTranslation(start, -9, -9, -9);
    }
}

// With nothing below the current shape and no run shape, `center` changes nothing.
TEST(ScopeOperations, CenterWithoutAPreviousShapeKeepsTheScope) {
    core::Shape start;
    start.scopeTranslation = {1, 2, 3};
    gnrtest::FakeOperationContext context(start);
    context.runShapePtr = nullptr;
    core::ops::center(context, Axes::of("xyz"));
    expectTranslation(start, 1, 2, 3);
}
