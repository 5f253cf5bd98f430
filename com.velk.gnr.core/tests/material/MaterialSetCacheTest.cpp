/*
 * Tests the cache that remembers the result of setting an attribute on a material, and the keys by
 * which it finds a result again. A key combines the material's own values, the attribute and the
 * new value, and keys are compared through less() alone. The cache has 64 slots, and a get()
 * counts as a use just as a put() does. Most of the checks concern keys that must coincide, such
 * as those with equal NaN values, or must stay apart, such as pair lists that join to the same
 * text.
 */
#include "material/MaterialSetCache.h"
#include "material/MaterialAttributes.h"

#include "util/Material.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace {

using core::MaterialSetCache;
using util::Material;

class MaterialSetCacheTest : public ::testing::Test {
protected:
    void SetUp() override { core::defineBuiltinShader(); }
    static std::uint64_t key(std::size_t keyDefRow) { return core::builtinShaderKeyIndex()[keyDefRow]; }
    // Builds materials that differ in one value, so a cached result can be recognised by its
    // opacity.
    static Material withOpacity(double v) {
        Material m;
        m.setFloat(key(2), v);
        return m;
    }
};

TEST_F(MaterialSetCacheTest, LeastRecentlyUsedEntryIsReusedAndAReadOneSurvives) {
    MaterialSetCache::LruCache<MaterialSetCache::NameKey> cache;
    const Material base;
    MaterialSetCache::NameKey k;
    // One key object is refilled for each lookup; assign() replaces its former content.
    const auto fill = [&](int i) { k.assign(base, L"material.opacity", i); };
    for (int i = 0; i < 64; ++i) {
        fill(i);
        cache.put(k, withOpacity(i / 100.0));
    }
    EXPECT_EQ(cache.size(), 64u);
    const util::Material* slots = cache.slotData();
    // This read is what saves entry 0. Without it 0 would be the oldest, and the put of 64 below
    // would reuse its slot instead of that of entry 1.
    fill(0);
    ASSERT_NE(cache.get(k), nullptr); // 0 is now the most recent; 1 the least
    fill(64);
    cache.put(k, withOpacity(0.64));
    EXPECT_EQ(cache.size(), 64u);
    EXPECT_EQ(cache.slotCount(), 64u);
    EXPECT_EQ(cache.slotData(), slots); // slots never move
    fill(1);
    EXPECT_EQ(cache.get(k), nullptr);
    fill(0);
    ASSERT_NE(cache.get(k), nullptr);
    EXPECT_EQ(*cache.get(k), withOpacity(0.0));
    fill(64);
    ASSERT_NE(cache.get(k), nullptr);
    EXPECT_EQ(*cache.get(k), withOpacity(0.64));

    // A put of a present key replaces the result without growing.
    fill(5);
    // Entry 5 is still present, since only entry 1 had to make room so far.
    cache.put(k, withOpacity(0.99));
    EXPECT_EQ(cache.size(), 64u);
    EXPECT_EQ(*cache.get(k), withOpacity(0.99));
}

TEST_F(MaterialSetCacheTest, KeyOrders) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Material base, red = withOpacity(0.3);
    MaterialSetCache::NameKey a, b;
    const auto less = [](const auto& x, const auto& y) { return x.less(y); };
    // Two keys are the same when neither is less than the other, the rule that ordered containers
    // use; no operator== is involved.
    const auto same = [](const auto& x, const auto& y) { return !x.less(y) && !y.less(x); };

    a.assign(base, L"material.opacity", 0.5);
    b.assign(base, L"material.opacity", 0.25);
    EXPECT_TRUE(less(b, a));
    b.assign(base, L"material.opacity", nan);
    EXPECT_TRUE(less(a, b)); // NaN after every number, never the 0.5 entry
    a.assign(base, L"material.opacity", nan);
    EXPECT_TRUE(same(a, b));
    a.assign(base, L"material.opacity", -0.0);
    b.assign(base, L"material.opacity", 0.0);
    EXPECT_TRUE(same(a, b));
    // The attribute differs in its last letter, y against z, so it decides the order when the
    // material and the value are equal.
    b.assign(base, L"material.opacitz", 0.0);
    EXPECT_TRUE(less(a, b));
    // Same attribute and value on another material: a shared key would hand out a result made from
    // the wrong base.
    b.assign(red, L"material.opacity", 0.0);
    EXPECT_FALSE(same(a, b));

    MaterialSetCache::ListKey l1, l2;
    // Where one list is the start of the other, the shorter one comes first.
    l1.assign(base, L"material.color", {1, 0});
    l2.assign(base, L"material.color", {1, 0, 0});
    EXPECT_TRUE(less(l1, l2));
    EXPECT_FALSE(less(l2, l1));
    l1.assign(base, L"material.color", {1, nan, 0});
    l2.assign(base, L"material.color", {1, nan, 0});
    EXPECT_TRUE(same(l1, l2));

    // Equal own values made at different times are one key.
    MaterialSetCache::Key s1, s2;
    // The material is a temporary that is gone after this line, so the key has to depend on the
    // values and not on the Material object.
    s1.assign(withOpacity(0.3), L"material.name", L"x");
    s2.assign(red, L"material.name", L"x");
    EXPECT_TRUE(same(s1, s2));
    s2.assign(red, L"material.name", L"y");
    EXPECT_TRUE(less(s1, s2));

    // Two materials holding NaN are one material; the attribute still decides.
    const Material nanA = withOpacity(nan), nanB = withOpacity(nan);
    a.assign(nanA, L"material.opacity", 1);
    b.assign(nanB, L"material.opacity", 1);
    EXPECT_TRUE(same(a, b));
    b.assign(nanB, L"material.shininess", 1);
    EXPECT_FALSE(same(a, b));
}

TEST_F(MaterialSetCacheTest, PairListKeys) {
    const auto s = [](const wchar_t* t) { return std::make_shared<const std::wstring>(t); };
    MaterialSetCache cache;
    const Material base;
    cache.setListValueKey(base, {});
    // setListValueKey() leaves its result in the cache's own pairListText and pairListKey, and the
    // next call overwrites both.
    EXPECT_EQ(cache.pairListText, L"");
    EXPECT_EQ(cache.pairListKey.attributeKey, L"3864292196");

    cache.setListValueKey(base, {s(L"a"), s(L"bc")});
    // Copied, because the next call fills the same field again.
    const MaterialSetCache::Key first = cache.pairListKey;
    // Both lists join to "abc"; the key has to record where one text ends and the next begins, or
    // two different edits would share a result.
    cache.setListValueKey(base, {s(L"ab"), s(L"c")});
    EXPECT_TRUE(first.less(cache.pairListKey) || cache.pairListKey.less(first));
    EXPECT_NE(first.value, cache.pairListKey.value);

    cache.setListValueKey(base, {s(L"color.r"), s(L"0.5")});
    const MaterialSetCache::Key half = cache.pairListKey;
    // The same trap with realistic texts: both pairs join to "color.r0.5" but name different
    // attributes.
    cache.setListValueKey(base, {s(L"color.r0"), s(L".5")});
    EXPECT_NE(half.value, cache.pairListKey.value);
    // New string objects with the old texts give an equal key, so the contents are compared and
    // not the pointers.
    cache.setListValueKey(base, {s(L"color.r"), s(L"0.5")});
    EXPECT_FALSE(half.less(cache.pairListKey) || cache.pairListKey.less(half));
}

} // namespace
