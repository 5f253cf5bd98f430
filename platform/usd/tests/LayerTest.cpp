/*
 * Builds a small prim tree in memory and checks lookup by path, comparison by content, and when a
 * list operation counts as empty.
 */
#include "usdl/Layer.h"

#include <gtest/gtest.h>

namespace {

using namespace usdl;

SdfPrimSpec prim(const std::string& name, std::vector<SdfPrimSpec> children = {}) {
    SdfPrimSpec spec;
    spec.name = name;
    spec.children = std::move(children);
    return spec;
}

TEST(UsdLayerModel, FindsPrimsByPathAndComparesByContent) {
    SdfLayerData layer;
    layer.rootPrims = {prim("root", {prim("layers", {prim("north")}), prim("assets")}), prim("Materials")};
    ASSERT_NE(layer.findPrim(SdfPath("/root/layers/north")), nullptr);
    EXPECT_EQ(layer.findPrim(SdfPath("/root/layers/north"))->name, "north");
    EXPECT_EQ(layer.findPrim(SdfPath("/Materials"))->name, "Materials");
    // The prim north exists, but under layers: lookup has to follow each path element and not
    // search by name.
    EXPECT_EQ(layer.findPrim(SdfPath("/root/north")), nullptr);
    EXPECT_EQ(layer.findPrim(SdfPath("/")), nullptr);
    // A property path finds no prim, not even the one that would own the property; the root and
    // empty paths give null too.
    EXPECT_EQ(layer.findPrim(SdfPath("/root.x")), nullptr);
    EXPECT_EQ(layer.findPrim(SdfPath()), nullptr);

    SdfLayerData copy = layer;
    EXPECT_EQ(copy, layer);
    SdfAttributeSpec points;
    points.name = "points";
    points.typeName = SdfValueTypeNames->Point3fArray;
    points.defaultValue = VtValue(VtArray<GfVec3f>{GfVec3f{{1, 2, 3}}});
    // The pointer leads into the copy, so this edits it in place and leaves the original layer as
    // it was.
    copy.findPrim(SdfPath("/root/assets"))->properties.emplace_back(points);
    EXPECT_NE(copy, layer);

    SdfListOp<SdfReference> references;
    EXPECT_TRUE(references.IsEmpty());
    references.prependedItems.push_back({"layers/x.usda", SdfPath("/x"), {}});
    EXPECT_FALSE(references.IsEmpty());
    EXPECT_TRUE(references.prependedItems[0].layerOffset.IsIdentity());
    SdfListOp<TfToken> cleared;
    cleared.isExplicit = true;
    EXPECT_FALSE(cleared.IsEmpty()); // an explicit empty list clears
}

} // namespace
