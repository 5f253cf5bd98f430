/*
 * Checks which values fit which USDA type names, and how values compare and give up their content.
 * The first two tests walk one list of names, each as a scalar and with "[]" added: one starts
 * from the type and asks for its default value, the other starts from a value and asks every name
 * whether it accepts it. The last test covers dictionaries, blocks, empty values and access with
 * the wrong type.
 */
#include "usdl/Value.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using namespace usdl;

// Scalar names only; the tests add "[]" themselves, so these 53 names stand for 106 types.
const std::vector<std::string> USDA_TYPES{
    "bool",       "uchar",      "int",        "uint",       "int64",    "uint64",   "half",       "float",
    "double",     "timecode",   "string",     "token",      "asset",    "half2",    "half3",      "half4",
    "float2",     "float3",     "float4",     "double2",    "double3",  "double4",  "int2",       "int3",
    "int4",       "matrix2d",   "matrix3d",   "matrix4d",   "quath",    "quatf",    "quatd",      "color3h",
    "color3f",    "color3d",    "color4h",    "color4f",    "color4d",  "normal3h", "normal3f",   "normal3d",
    "point3h",    "point3f",    "point3d",    "vector3h",   "vector3f", "vector3d", "texCoord2h", "texCoord2f",
    "texCoord2d", "texCoord3h", "texCoord3f", "texCoord3d", "frame4d"};

TEST(UsdValue, EveryTypeNameHasItsCppType) {
    for (const std::string& text : USDA_TYPES) {
        for (const std::string& name : {text, text + "[]"}) {
            SCOPED_TRACE(name);
            // The result is dereferenced without a check, so each name listed above must be one
            // the lookup knows.
            const SdfValueTypeName type = *findValueTypeName(name);
            const VtValue value = defaultValueOf(type);
            EXPECT_FALSE(value.IsEmpty());
            EXPECT_TRUE(holdsType(value, type));
            // Scalar and array forms must not be mixed up: a float3 default is refused by
            // float3[], and a float3[] default by float3.
            EXPECT_NE(holdsType(value, type.IsArray() ? type.GetScalarType() : type.GetArrayType()), true);
        }
    }
    EXPECT_TRUE(defaultValueOf(SdfValueTypeName()).IsEmpty());
}

TEST(UsdValue, TypesAndRolesOfValues) {
    struct Case {
        VtValue value;
        // The list has to be complete, as all 106 names are tried on each value. A GfVec3f fits
        // six names because roles share one C++ type, while a time code is refused by double.
        // Blocks, dictionaries and empty values fit no name.
        std::vector<std::string> accepted; // every other type name refuses it
    };
    const std::vector<Case> cases{
        {VtValue(true), {"bool"}},
        {VtValue(std::int32_t(3)), {"int"}},
        {VtValue(std::uint8_t(3)), {"uchar"}},
        {VtValue(2.5f), {"float"}},
        {VtValue(2.5), {"double"}},
        {VtValue(SdfTimeCode{2.0}), {"timecode"}},
        {VtValue(std::string("x")), {"string"}},
        {VtValue(TfToken("x")), {"token"}},
        {VtValue(SdfAssetPath{"a.png"}), {"asset"}},
        {VtValue(GfVec3f{}), {"float3", "color3f", "normal3f", "point3f", "vector3f", "texCoord3f"}},
        {VtValue(VtArray<GfVec2f>{}), {"float2[]", "texCoord2f[]"}},
        {VtValue(GfMatrix4d()), {"matrix4d", "frame4d"}},
        {VtValue(VtArray<std::int32_t>{1, 2}), {"int[]"}},
        {VtValue(GfQuath{}), {"quath"}},
        {VtValue(SdfValueBlock{}), {}},
        {VtValue(VtDictionary{}), {}},
        {VtValue(), {}},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        for (const std::string& text : USDA_TYPES) {
            for (const std::string& name : {text, text + "[]"}) {
                const bool accepted =
                    std::find(cases[i].accepted.begin(), cases[i].accepted.end(), name) != cases[i].accepted.end();
                EXPECT_EQ(holdsType(cases[i].value, *findValueTypeName(name)), accepted) << i << " " << name;
            }
        }
    }
}

TEST(UsdValue, DictionariesBlocksAndAccess) {
    VtDictionary inner{{"b", VtValue(std::int32_t(1))}};
    VtDictionary outer{{"a", VtValue(inner)}, {"s", VtValue("text")}};
    const VtValue value(outer);
    EXPECT_TRUE(value.IsDictionary());
    EXPECT_TRUE(value.IsHolding<VtDictionary>());
    // The entry was made from a string literal and must be held as a std::string.
    EXPECT_EQ(value.Get<VtDictionary>().at("s").Get<std::string>(), "text");
    EXPECT_EQ(value.Get<VtDictionary>().at("a").Get<VtDictionary>().at("b").Get<std::int32_t>(), 1);
    EXPECT_EQ(value, VtValue(outer)); // compared by content
    // Changing inner must not reach the copy inside value. If it did, both sides of the next
    // comparison would hold 2 and be equal.
    inner["b"] = VtValue(std::int32_t(2));
    EXPECT_NE(value, VtValue(VtDictionary{{"a", VtValue(inner)}, {"s", VtValue("text")}}));
    // Asking for another type than the one held throws; there is no conversion.
    EXPECT_THROW(value.Get<float>(), std::logic_error);
    EXPECT_THROW(VtValue(1.0f).Get<VtDictionary>(), std::logic_error);
    EXPECT_TRUE(VtValue(SdfValueBlock{}).IsBlock());
    EXPECT_TRUE(VtValue().IsEmpty());
    // The number is the same, but a float and a double are different values.
    EXPECT_NE(VtValue(1.0f), VtValue(1.0));
    // 0x3c00 is 1.0 as a half: sign 0, exponent field 15, which is the bias, and fraction 0.
    EXPECT_EQ(VtValue(GfHalf(1.0f)), VtValue(GfHalf::fromBits(0x3c00)));
}

} // namespace
