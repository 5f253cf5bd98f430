/*
 * Checks the table of value type names against a list kept apart from it. The first test looks up
 * each name and its array form, follows the links between the two and tries names that must not be
 * found. The second reads role, element, shape and component count from the named members.
 */
#include "usdl/ValueTypeName.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace usdl;

// The type names of USDA 1.0, written out here independently of the table.
const std::vector<std::string> USDA_TYPES{
    "bool",       "uchar",      "int",        "uint",       "int64",    "uint64",   "half",       "float",
    "double",     "timecode",   "string",     "token",      "asset",    "half2",    "half3",      "half4",
    "float2",     "float3",     "float4",     "double2",    "double3",  "double4",  "int2",       "int3",
    "int4",       "matrix2d",   "matrix3d",   "matrix4d",   "quath",    "quatf",    "quatd",      "color3h",
    "color3f",    "color3d",    "color4h",    "color4f",    "color4d",  "normal3h", "normal3f",   "normal3d",
    "point3h",    "point3f",    "point3d",    "vector3h",   "vector3f", "vector3d", "texCoord2h", "texCoord2f",
    "texCoord2d", "texCoord3h", "texCoord3f", "texCoord3d", "frame4d"};

TEST(UsdValueTypeNames, EveryTypeAndItsArrayIsNamed) {
    // Array forms are not counted. As each of the 53 listed names is also found below, an equal
    // count means that the table has no further name.
    EXPECT_EQ(valueTypeCount(), USDA_TYPES.size());
    for (const std::string& text : USDA_TYPES) {
        SCOPED_TRACE(text);
        const auto scalar = findValueTypeName(text);
        // An assertion that ends the test, because the optional is dereferenced in the next lines.
        ASSERT_TRUE(scalar.has_value());
        EXPECT_FALSE(scalar->IsArray());
        EXPECT_EQ(scalar->GetAsToken(), text);
        const auto array = findValueTypeName(text + "[]");
        ASSERT_TRUE(array.has_value());
        EXPECT_TRUE(array->IsArray());
        EXPECT_EQ(array->GetAsToken(), text + "[]");
        // The links must lead both ways: float3[] gives back float3, and float3 gives float3[].
        EXPECT_EQ(array->GetScalarType(), *scalar);
        EXPECT_EQ(scalar->GetArrayType(), *array);
    }
    // Near misses: the lookup must match the whole name, with its case, and take at most one "[]"
    // with no space before it. "color3" lacks its precision letter, and "dictionary" is not an
    // attribute type.
    for (const std::string text : {"", "[]", "float5", "Float3", "float3[][]", "point3f []", "color3", "dictionary"})
        EXPECT_FALSE(findValueTypeName(text).has_value()) << text;
}

TEST(UsdValueTypeNames, NamedMembersAndShapes) {
    EXPECT_EQ(SdfValueTypeNames->Point3fArray.GetAsToken(), "point3f[]");
    EXPECT_EQ(SdfValueTypeNames->TexCoord2fArray.GetAsToken(), "texCoord2f[]");
    // The array form keeps the role of its element.
    EXPECT_EQ(SdfValueTypeNames->Normal3fArray.GetRole(), ValueRole::NORMAL);
    EXPECT_EQ(SdfValueTypeNames->Token.GetAsToken(), "token");
    EXPECT_EQ(SdfValueTypeNames->Asset.GetElement(), ValueElement::ASSET);
    // Components are counted for one element: 4 * 4 for the matrix, 4 for a quaternion and 1 for a
    // plain number.
    EXPECT_EQ(SdfValueTypeNames->Matrix4d.GetComponentCount(), 16);
    EXPECT_EQ(SdfValueTypeNames->Frame4d.GetShape(), ValueShape::MATRIX);
    EXPECT_EQ(SdfValueTypeNames->Quath.GetComponentCount(), 4);
    EXPECT_EQ(SdfValueTypeNames->Quath.GetElement(), ValueElement::HALF);
    EXPECT_EQ(SdfValueTypeNames->Color3f.GetComponentCount(), 3);
    // A time code is stored as a double, so only its role tells it from the type double.
    EXPECT_EQ(SdfValueTypeNames->TimeCode.GetElement(), ValueElement::DOUBLE);
    EXPECT_EQ(SdfValueTypeNames->TimeCode.GetRole(), ValueRole::TIMECODE);
    EXPECT_EQ(SdfValueTypeNames->Int.GetComponentCount(), 1);
    // A default-constructed name stands for no type.
    EXPECT_FALSE(SdfValueTypeName().IsValid());
    EXPECT_TRUE(SdfValueTypeNames->Bool.IsValid());
    EXPECT_FALSE(SdfValueTypeNames->Float3 == SdfValueTypeNames->Color3f); // roles differ
}

} // namespace
