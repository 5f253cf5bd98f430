/*
 * These tests hold the key lookups of gnrx::BuiltinShapeAttributes against expected key lists
 * written out by hand. NumberedShape overrides the getters so that each float and string getter
 * gives a different value, which lets a lookup result tell which getter was called. The lists and
 * the overrides are tied by position: the entry at index i belongs to the override that answers
 * number i + 1 or string i. The later tests check types, failed lookups, the layout that
 * fillBuiltinKeys appends, agreement with constants::KEY_TABLES, and use from several threads.
 * Adding a key means changing its list, the overrides after it and the literal counts in the
 * tests.
 */
#include "gnrx/BuiltinShapeAttributes.h"
#include "constants/ShapeTreeKeys.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

using PT = gnr::Attributable::PrimitiveType;
// The built-in keys per type, in getter slot order.
const std::vector<std::wstring> kBoolKeys = {
    L"trim.horizontal",
    L"trim.vertical",
};
// The position of an entry is part of the test: index 0, comp.index, belongs to the getter that
// answers 1.0, and index 94, split.total, to the one that answers 95.0. A key inserted in the
// middle shifts every later one, so the numbers in the overrides after it have to move up as well.
const std::vector<std::wstring> kFloatKeys = {
    L"comp.index",
    L"comp.total",
    L"initialShape.origin.ox",
    L"initialShape.origin.oy",
    L"initialShape.origin.oz",
    L"initialShape.origin.px",
    L"initialShape.origin.py",
    L"initialShape.origin.pz",
    L"material.ambient.b",
    L"material.ambient.g",
    L"material.ambient.r",
    L"material.bumpValue",
    L"material.bumpmap.rw",
    L"material.bumpmap.su",
    L"material.bumpmap.sv",
    L"material.bumpmap.tu",
    L"material.bumpmap.tv",
    L"material.color.b",
    L"material.color.g",
    L"material.color.r",
    L"material.colormap.rw",
    L"material.colormap.su",
    L"material.colormap.sv",
    L"material.colormap.tu",
    L"material.colormap.tv",
    L"material.dirtmap.rw",
    L"material.dirtmap.su",
    L"material.dirtmap.sv",
    L"material.dirtmap.tu",
    L"material.dirtmap.tv",
    L"material.emissive.b",
    L"material.emissive.g",
    L"material.emissive.r",
    L"material.emissivemap.rw",
    L"material.emissivemap.su",
    L"material.emissivemap.sv",
    L"material.emissivemap.tu",
    L"material.emissivemap.tv",
    L"material.metallic",
    L"material.metallicmap.rw",
    L"material.metallicmap.su",
    L"material.metallicmap.sv",
    L"material.metallicmap.tu",
    L"material.metallicmap.tv",
    L"material.normalmap.rw",
    L"material.normalmap.su",
    L"material.normalmap.sv",
    L"material.normalmap.tu",
    L"material.normalmap.tv",
    L"material.occlusionmap.rw",
    L"material.occlusionmap.su",
    L"material.occlusionmap.sv",
    L"material.occlusionmap.tu",
    L"material.occlusionmap.tv",
    L"material.opacity",
    L"material.opacitymap.cutoff",
    L"material.opacitymap.rw",
    L"material.opacitymap.su",
    L"material.opacitymap.sv",
    L"material.opacitymap.tu",
    L"material.opacitymap.tv",
    L"material.reflectivity",
    L"material.roughness",
    L"material.roughnessmap.rw",
    L"material.roughnessmap.su",
    L"material.roughnessmap.sv",
    L"material.roughnessmap.tu",
    L"material.roughnessmap.tv",
    L"material.shininess",
    L"material.specular.b",
    L"material.specular.g",
    L"material.specular.r",
    L"material.specularmap.rw",
    L"material.specularmap.su",
    L"material.specularmap.sv",
    L"material.specularmap.tu",
    L"material.specularmap.tv",
    L"pivot.ox",
    L"pivot.oy",
    L"pivot.oz",
    L"pivot.px",
    L"pivot.py",
    L"pivot.pz",
    L"scope.rx",
    L"scope.ry",
    L"scope.rz",
    L"scope.sx",
    L"scope.sy",
    L"scope.sz",
    L"scope.tx",
    L"scope.ty",
    L"scope.tz",
    L"seedian",
    L"split.index",
    L"split.total",
};
// The index is the digit part of the expected answer, so comp.sel at index 0 gives "s0" and
// material.specularmap at index 16 gives "s16". The string overrides below use the same indices
// into mStrings.
const std::vector<std::wstring> kStringKeys = {
    L"comp.sel",
    L"initialShape.name",
    L"initialShape.startRule",
    L"material.bumpmap",
    L"material.color.rgb",
    L"material.colormap",
    L"material.dirtmap",
    L"material.emissivemap",
    L"material.metallicmap",
    L"material.name",
    L"material.normalmap",
    L"material.occlusionmap",
    L"material.opacitymap",
    L"material.opacitymap.mode",
    L"material.roughnessmap",
    L"material.shader",
    L"material.specularmap",
};

// Every getter answers a value of its own: float getter i gives i + 1, string getter i gives
// "s<i>", and the two bool getters give the flags chosen by the test.
class NumberedShape : public gnrx::BuiltinShapeAttributes {
public:
    // The flags are passed in because two bool getters cannot be told apart by a single fixed
    // answer; a test gives them opposite values instead.
    NumberedShape(bool horizontal, bool vertical) : mHorizontal(horizontal), mVertical(vertical) {
        // Sizing the loop by kStringKeys gives one string per key, 17 in all with indices 0 to 16.
        // The string getters index mStrings without a bounds check, so it has to be full before
        // the first lookup.
        for (std::size_t i = 0; i < kStringKeys.size(); ++i)
            mStrings.push_back(L"s" + std::to_wstring(i));
    }

    using gnrx::BuiltinShapeAttributes::fillBuiltinKeys;
    using gnrx::BuiltinShapeAttributes::getBuiltinBool;
    using gnrx::BuiltinShapeAttributes::getBuiltinFloat;
    using gnrx::BuiltinShapeAttributes::getBuiltinString;
    using gnrx::BuiltinShapeAttributes::getBuiltinType;

    bool getTrimHorizontal() const override { return mHorizontal; }
    bool getTrimVertical() const override { return mVertical; }
    // The numbers start at 1 so that no getter answers 0.0, which is what a failed float lookup
    // gives. Small whole numbers are exact in a double, so the tests can compare them with
    // EXPECT_EQ.
    double getCompIndex() const override { return 1.0; }
    double getCompTotal() const override { return 2.0; }
    double getInitialShapeOriginOx() const override { return 3.0; }
    double getInitialShapeOriginOy() const override { return 4.0; }
    double getInitialShapeOriginOz() const override { return 5.0; }
    double getInitialShapeOriginPx() const override { return 6.0; }
    double getInitialShapeOriginPy() const override { return 7.0; }
    double getInitialShapeOriginPz() const override { return 8.0; }
    double getMaterialAmbientB() const override { return 9.0; }
    double getMaterialAmbientG() const override { return 10.0; }
    double getMaterialAmbientR() const override { return 11.0; }
    // The capital V puts this key ahead of the bumpmap keys in kFloatKeys, hence 12 here and 13 to
    // 17 for the five bumpmap values.
    double getMaterialBumpValue() const override { return 12.0; }
    double getMaterialBumpmapRw() const override { return 13.0; }
    double getMaterialBumpmapSu() const override { return 14.0; }
    double getMaterialBumpmapSv() const override { return 15.0; }
    double getMaterialBumpmapTu() const override { return 16.0; }
    double getMaterialBumpmapTv() const override { return 17.0; }
    double getMaterialColorB() const override { return 18.0; }
    double getMaterialColorG() const override { return 19.0; }
    double getMaterialColorR() const override { return 20.0; }
    double getMaterialColormapRw() const override { return 21.0; }
    double getMaterialColormapSu() const override { return 22.0; }
    double getMaterialColormapSv() const override { return 23.0; }
    double getMaterialColormapTu() const override { return 24.0; }
    double getMaterialColormapTv() const override { return 25.0; }
    double getMaterialDirtmapRw() const override { return 26.0; }
    double getMaterialDirtmapSu() const override { return 27.0; }
    double getMaterialDirtmapSv() const override { return 28.0; }
    double getMaterialDirtmapTu() const override { return 29.0; }
    double getMaterialDirtmapTv() const override { return 30.0; }
    double getMaterialEmissiveB() const override { return 31.0; }
    double getMaterialEmissiveG() const override { return 32.0; }
    double getMaterialEmissiveR() const override { return 33.0; }
    double getMaterialEmissivemapRw() const override { return 34.0; }
    double getMaterialEmissivemapSu() const override { return 35.0; }
    double getMaterialEmissivemapSv() const override { return 36.0; }
    double getMaterialEmissivemapTu() const override { return 37.0; }
    double getMaterialEmissivemapTv() const override { return 38.0; }
    double getMaterialMetallic() const override { return 39.0; }
    double getMaterialMetallicmapRw() const override { return 40.0; }
    double getMaterialMetallicmapSu() const override { return 41.0; }
    double getMaterialMetallicmapSv() const override { return 42.0; }
    double getMaterialMetallicmapTu() const override { return 43.0; }
    double getMaterialMetallicmapTv() const override { return 44.0; }
    double getMaterialNormalmapRw() const override { return 45.0; }
    double getMaterialNormalmapSu() const override { return 46.0; }
    double getMaterialNormalmapSv() const override { return 47.0; }
    double getMaterialNormalmapTu() const override { return 48.0; }
    double getMaterialNormalmapTv() const override { return 49.0; }
    double getMaterialOcclusionmapRw() const override { return 50.0; }
    double getMaterialOcclusionmapSu() const override { return 51.0; }
    double getMaterialOcclusionmapSv() const override { return 52.0; }
    double getMaterialOcclusionmapTu() const override { return 53.0; }
    double getMaterialOcclusionmapTv() const override { return 54.0; }
    double getMaterialOpacity() const override { return 55.0; }
    // This map has six numbers, 56 to 61, where the other maps have five, because the cutoff key
    // stands in front of its rw key in the list.
    double getMaterialOpacitymapCutoff() const override { return 56.0; }
    double getMaterialOpacitymapRw() const override { return 57.0; }
    double getMaterialOpacitymapSu() const override { return 58.0; }
    double getMaterialOpacitymapSv() const override { return 59.0; }
    double getMaterialOpacitymapTu() const override { return 60.0; }
    double getMaterialOpacitymapTv() const override { return 61.0; }
    double getMaterialReflectivity() const override { return 62.0; }
    double getMaterialRoughness() const override { return 63.0; }
    double getMaterialRoughnessmapRw() const override { return 64.0; }
    double getMaterialRoughnessmapSu() const override { return 65.0; }
    double getMaterialRoughnessmapSv() const override { return 66.0; }
    double getMaterialRoughnessmapTu() const override { return 67.0; }
    double getMaterialRoughnessmapTv() const override { return 68.0; }
    double getMaterialShininess() const override { return 69.0; }
    double getMaterialSpecularB() const override { return 70.0; }
    double getMaterialSpecularG() const override { return 71.0; }
    double getMaterialSpecularR() const override { return 72.0; }
    double getMaterialSpecularmapRw() const override { return 73.0; }
    double getMaterialSpecularmapSu() const override { return 74.0; }
    double getMaterialSpecularmapSv() const override { return 75.0; }
    double getMaterialSpecularmapTu() const override { return 76.0; }
    double getMaterialSpecularmapTv() const override { return 77.0; }
    double getPivotOx() const override { return 78.0; }
    double getPivotOy() const override { return 79.0; }
    double getPivotOz() const override { return 80.0; }
    double getPivotPx() const override { return 81.0; }
    double getPivotPy() const override { return 82.0; }
    double getPivotPz() const override { return 83.0; }
    double getScopeRx() const override { return 84.0; }
    double getScopeRy() const override { return 85.0; }
    double getScopeRz() const override { return 86.0; }
    double getScopeSx() const override { return 87.0; }
    double getScopeSy() const override { return 88.0; }
    double getScopeSz() const override { return 89.0; }
    double getScopeTx() const override { return 90.0; }
    double getScopeTy() const override { return 91.0; }
    double getScopeTz() const override { return 92.0; }
    double getSeedian() const override { return 93.0; }
    double getSplitIndex() const override { return 94.0; }
    // The last number equals the size of kFloatKeys. A mismatch here is a quick sign that an entry
    // or an override was added on one side only.
    double getSplitTotal() const override { return 95.0; }
    // The string getters return references into mStrings, so a result is valid only as long as the
    // shape it came from.
    const std::wstring& getCompSel() const override { return mStrings[0]; }
    const std::wstring& getInitialShapeName() const override { return mStrings[1]; }
    const std::wstring& getInitialShapeStartRule() const override { return mStrings[2]; }
    const std::wstring& getMaterialBumpmap() const override { return mStrings[3]; }
    const std::wstring& getMaterialColorRgb() const override { return mStrings[4]; }
    const std::wstring& getMaterialColormap() const override { return mStrings[5]; }
    const std::wstring& getMaterialDirtmap() const override { return mStrings[6]; }
    const std::wstring& getMaterialEmissivemap() const override { return mStrings[7]; }
    const std::wstring& getMaterialMetallicmap() const override { return mStrings[8]; }
    const std::wstring& getMaterialName() const override { return mStrings[9]; }
    const std::wstring& getMaterialNormalmap() const override { return mStrings[10]; }
    const std::wstring& getMaterialOcclusionmap() const override { return mStrings[11]; }
    const std::wstring& getMaterialOpacitymap() const override { return mStrings[12]; }
    const std::wstring& getMaterialOpacitymapMode() const override { return mStrings[13]; }
    const std::wstring& getMaterialRoughnessmap() const override { return mStrings[14]; }
    const std::wstring& getMaterialShader() const override { return mStrings[15]; }
    const std::wstring& getMaterialSpecularmap() const override { return mStrings[16]; }

private:
    bool mHorizontal;
    bool mVertical;
    // Holds the strings as members because the getters return by reference; a string built inside
    // a getter would be gone when it returns. It is not changed after the constructor, so several
    // threads can read it at once.
    std::vector<std::wstring> mStrings;
};

} // namespace

// Walks both lists and asks for value, found flag and type of each key. Since the answers differ,
// a key wired to a neighbouring getter fails even though its type is right.
TEST(BuiltinShapeAttributes, EveryKeyReachesItsOwnGetter) {
    const NumberedShape shape(true, false);
    // Starts false, so the first lookup has to set it for the check to pass.
    bool found = false;
    for (std::size_t i = 0; i < kFloatKeys.size(); ++i) {
        // Adds the key to the message of a failure in this pass; without it the output would show
        // only two numbers.
        SCOPED_TRACE(testing::Message() << kFloatKeys[i].c_str());
        // For example, scope.sx is at index 86, so 87.0 is expected, and that is the answer of
        // getScopeSx alone. Reaching getScopeRz instead would give 86.0.
        EXPECT_EQ(double(i + 1), shape.getBuiltinFloat(kFloatKeys[i], found));
        EXPECT_TRUE(found);
        EXPECT_EQ(PT::PT_FLOAT, shape.getBuiltinType(kFloatKeys[i]));
    }
    for (std::size_t i = 0; i < kStringKeys.size(); ++i) {
        SCOPED_TRACE(testing::Message() << kStringKeys[i].c_str());
        // The expected text is built the same way as in the NumberedShape constructor, so index 9,
        // material.name, expects "s9".
        EXPECT_EQ(L"s" + std::to_wstring(i), shape.getBuiltinString(kStringKeys[i], found));
        EXPECT_TRUE(found);
        EXPECT_EQ(PT::PT_STRING, shape.getBuiltinType(kStringKeys[i]));
    }
    // Runs once with true and false and once with false and true. Swapped getters fail in both
    // passes, and a lookup that gives a constant fails in one of them.
    for (const bool horizontal : {true, false}) {
        const NumberedShape flags(horizontal, !horizontal);
        EXPECT_EQ(horizontal, flags.getBuiltinBool(L"trim.horizontal", found));
        EXPECT_TRUE(found);
        EXPECT_EQ(!horizontal, flags.getBuiltinBool(L"trim.vertical", found));
        EXPECT_TRUE(found);
    }
}

// Checks chosen edge cases of the type lookup, beyond the full walk over the lists above.
TEST(BuiltinShapeAttributes, TypesOfKeys) {
    const NumberedShape shape(false, false);
    // Two of the keys differ only by a longer ending: material.color.r is a float and
    // material.color.rgb a string, so a match on a prefix would give the wrong type. Scope.sx
    // shows that case matters, and the empty key and the bare "material." show that a part of a
    // key is not a key.
    const struct {
        const wchar_t* key;
        PT type;
    } cases[] = {
        {L"scope.sx", PT::PT_FLOAT},         {L"trim.vertical", PT::PT_BOOL}, {L"material.color.rgb", PT::PT_STRING},
        {L"material.color.r", PT::PT_FLOAT}, {L"Scope.sx", PT::PT_UNDEFINED}, {L"", PT::PT_UNDEFINED},
        {L"material.", PT::PT_UNDEFINED},
    };
    // PrintToString puts the key in quotes, so that the empty key can still be recognised in a
    // failure message.
    for (const auto& c : cases)
        EXPECT_EQ(c.type, shape.getBuiltinType(c.key)) << testing::PrintToString(std::wstring(c.key));
}

// A key is found only through the getter of its own type.
TEST(BuiltinShapeAttributes, LookupsOutsideTheirTableAreNotFound) {
    // Both flags are true, so a false from getBuiltinBool cannot have come from one of the two
    // bool getters.
    const NumberedShape shape(true, true);
    // Set to true before each lookup, so the check passes only if the lookup itself writes false.
    // Without the resets, the false left by one call would hide a later call that leaves the flag
    // alone.
    bool found = true;
    EXPECT_FALSE(shape.getBuiltinBool(L"scope.sx", found));
    EXPECT_FALSE(found);
    found = true;
    // trim.vertical exists, but as a bool. The expected 0.0 is the not-found answer and not a
    // converted flag, which would be 1.0 here.
    EXPECT_EQ(0.0, shape.getBuiltinFloat(L"trim.vertical", found));
    EXPECT_FALSE(found);
    found = true;
    // This key is in none of the three lists, unlike the one above, which is merely of another
    // type.
    EXPECT_EQ(0.0, shape.getBuiltinFloat(L"height", found));
    EXPECT_FALSE(found);
    found = true;
    // A float key that is also the beginning of the string key material.color.rgb, so it covers a
    // wrong type and a partial match together. No string getter answers an empty string, as their
    // values all begin with "s".
    EXPECT_EQ(L"", shape.getBuiltinString(L"material.color.r", found));
    EXPECT_FALSE(found);
    found = true;
    EXPECT_EQ(L"", shape.getBuiltinString(L"height", found));
    EXPECT_FALSE(found);
}

// Fixes the layout of the result: what the caller had, then 2 bool, 95 float and 17 string keys.
// The order of the groups is checked, but not the order inside a group.
TEST(BuiltinShapeAttributes, FillBuiltinKeysAppendsBoolFloatStringGroups) {
    const NumberedShape shape(false, false);
    // Three entries of the caller's own, to show that the method appends and does not clear or
    // overwrite.
    std::vector<std::wstring> keys = {L"a", L"b", L"c"};
    shape.fillBuiltinKeys(keys);
    // 3 + 2 + 95 + 17 = 117. This is an ASSERT because the iterator arithmetic below would run
    // past the end of a shorter vector.
    ASSERT_EQ(117u, keys.size());
    EXPECT_EQ((std::vector<std::wstring>{L"a", L"b", L"c"}), std::vector<std::wstring>(keys.begin(), keys.begin() + 3));
    // Copies n keys starting at from into a set, which drops their order. A repeated key would
    // make the set smaller than the expected one, so duplicates inside a group fail too.
    const auto group = [&](std::size_t from, std::size_t n) {
        return std::set<std::wstring>(keys.begin() + from, keys.begin() + from + n);
    };
    // The offsets add up from the three leading entries: bools at 3, floats at 3 + 2 = 5, strings
    // at 5 + 95 = 100, ending at 117.
    EXPECT_EQ(std::set<std::wstring>(kBoolKeys.begin(), kBoolKeys.end()), group(3, 2));
    EXPECT_EQ(std::set<std::wstring>(kFloatKeys.begin(), kFloatKeys.end()), group(5, 95));
    EXPECT_EQ(std::set<std::wstring>(kStringKeys.begin(), kStringKeys.end()), group(100, 17));

    // A second call on the same vector appends the whole block again, without looking for keys
    // already there: 2 * 114 = 228.
    std::vector<std::wstring> twice;
    shape.fillBuiltinKeys(twice);
    shape.fillBuiltinKeys(twice);
    EXPECT_EQ(228u, twice.size());
    // Compares the first 114 entries with the next 114 one by one, so the order, left open above,
    // must at least be the same from call to call.
    EXPECT_TRUE(std::equal(twice.begin(), twice.begin() + 114, twice.begin() + 114));
}

// The shape-tree key tables of groups 1 to 3 list the same 114 keys with matching types.
TEST(BuiltinShapeAttributes, AgreeWithTheShapeTreeKeyTables) {
    // The flags play no part here, since only types and keys are read.
    const NumberedShape shape(false, false);
    // Collects the table keys for the comparison at the end, which works in both directions: a key
    // missing from the tables fails as well as one missing from the class.
    std::set<std::wstring> listed;
    for (const auto& table : constants::KEY_TABLES) {
        // Tables of other groups are left out of both the type check and the final comparison.
        if (table.group < 1 || table.group > 3)
            continue;
        for (const auto& entry : table.entries) {
            const std::wstring key(entry.key);
            listed.insert(key);
            // A code other than these three expects PT_UNDEFINED. Its key is in listed all the
            // same, so the test then passes only if fillBuiltinKeys gives that key too.
            const PT expected = entry.code == constants::KEY_TYPE_BOOL     ? PT::PT_BOOL
                                : entry.code == constants::KEY_TYPE_FLOAT  ? PT::PT_FLOAT
                                : entry.code == constants::KEY_TYPE_STRING ? PT::PT_STRING
                                                                           : PT::PT_UNDEFINED;
            EXPECT_EQ(expected, shape.getBuiltinType(key)) << testing::PrintToString(key);
        }
    }
    std::vector<std::wstring> keys;
    shape.fillBuiltinKeys(keys);
    EXPECT_EQ(listed, std::set<std::wstring>(keys.begin(), keys.end()));
}

// Sixteen threads making the first use of the tables at once all see complete tables.
TEST(BuiltinShapeAttributesConcurrency, FirstUseFromManyThreads) {
    // One const shape is shared by all the threads, so they also run the same getters at the same
    // time.
    const NumberedShape shape(true, false);
    std::vector<std::thread> threads;
    // One counter per thread. Each thread writes only its own element, so the vector needs no lock
    // as long as it is not resized.
    std::vector<int> failures(16, 0);
    for (int t = 0; t < 16; ++t) {
        // t is captured by value because the loop changes it while the threads run; by reference,
        // threads could count in the wrong slot. The rest is captured by reference and outlives
        // the threads thanks to the joins below.
        threads.emplace_back([&, t] {
            bool found = false;
            std::vector<std::wstring> keys;
            shape.fillBuiltinKeys(keys);
            // Each of the five checks adds one on a wrong answer, so a slot with 2 means that two
            // lookups went wrong in that thread.
            if (keys.size() != 114)
                ++failures[t];
            if (shape.getBuiltinType(L"material.color.rgb") != PT::PT_STRING)
                ++failures[t];
            // The left side of || is finished before the right side is evaluated, so found is read
            // after the lookup has set it. This asks for the last float key, a likely victim of a
            // table still being filled.
            if (shape.getBuiltinFloat(L"split.total", found) != 95.0 || !found)
                ++failures[t];
            if (!shape.getBuiltinBool(L"trim.horizontal", found) || !found)
                ++failures[t];
            if (shape.getBuiltinString(L"comp.sel", found) != L"s0" || !found)
                ++failures[t];
        });
    }
    // Joining has to come before failures is read. A std::thread destroyed while still joinable
    // would end the whole program.
    for (auto& th : threads)
        th.join();
    EXPECT_EQ(std::vector<int>(16, 0), failures);
}
