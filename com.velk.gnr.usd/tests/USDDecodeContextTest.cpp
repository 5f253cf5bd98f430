// The decoder's warnings and the resolver context's protocol.

#include "decoder/USDDecodeContext.h"
#include "resolver/USDResolverContext.h"

#include "usdl/Resolver.h"

#include <gtest/gtest.h>

namespace {

// All four warnings are written as single statements, and the string must be complete as soon as
// each statement ends. A line feed depends on whether the string already holds text, not on the
// message.
TEST(DecodeWarning, FirstWithoutLineFeedThenOneBeforeEach) {
    std::wstring warnings;
    DecodeWarning(warnings, "mesh %1% has %2% faces") % usdl::SdfPath("/a/b") % std::wstring(L"no");
    EXPECT_EQ(warnings, L"mesh /a/b has no faces");
    // Placeholders are filled by number, not by position: x, y and z give z-x-y. %4% has no
    // argument and stays as written.
    DecodeWarning(warnings, "%3%-%1%-%2% %4%") % "x" % std::string("y") % std::wstring(L"z");
    EXPECT_EQ(warnings, L"mesh /a/b has no faces\nz-x-y %4%");
    DecodeWarning(warnings, "missing %1%");
    EXPECT_EQ(warnings, L"mesh /a/b has no faces\nz-x-y %4%\nmissing %1%");
    std::wstring narrow;
    DecodeWarning(narrow, "%1%") % std::string("caf\xc3\xa9 \xff");
    EXPECT_EQ(narrow, L"caf\u00e9 \ufffd"); // ill-formed bytes become U+FFFD
}

TEST(USDResolverContextTest, EqualityOrderingAndHash) {
    // Made-up addresses suffice because only the pointer values are compared and hashed. They must
    // not be dereferenced.
    auto* cacheA = reinterpret_cast<gnr::Cache*>(std::uintptr_t(16));
    auto* cacheB = reinterpret_cast<gnr::Cache*>(std::uintptr_t(32));
    auto* map = reinterpret_cast<const gnrx::ResolveMap*>(std::uintptr_t(64));
    const USDResolverContext a{cacheA, nullptr};
    const USDResolverContext b{cacheA, map};
    const USDResolverContext c{cacheB, nullptr};
    EXPECT_EQ(a, (USDResolverContext{cacheA, nullptr}));
    EXPECT_NE(a, b);
    // The caches are equal, so the maps decide, null before 64. In the next line cache 16 precedes
    // cache 32 although b has the greater map.
    EXPECT_TRUE(a < b);
    EXPECT_TRUE(b < c); // the cache first
    EXPECT_EQ(hash_value(a), 32u);
    EXPECT_EQ(hash_value(b), hash_value(a)); // the resolve map does not enter
    EXPECT_EQ(ArGetDebugString(a), "");
    const usdl::ArResolverContext held(b);
    ASSERT_NE(held.Get<USDResolverContext>(), nullptr);
    EXPECT_EQ(*held.Get<USDResolverContext>(), b);
    EXPECT_EQ(held, usdl::ArResolverContext(USDResolverContext{cacheA, map}));
    EXPECT_NE(held, usdl::ArResolverContext(a));
}

} // namespace

#include "decoder/USDDumpExtension.h"

namespace {

// A valid URI without an extension yields an empty text. The .usd fallback applies only to keys
// that are no URI.
TEST(USDDumpExtension, FromTheURIElseTheKeysSuffixElseUsd) {
    struct Case {
        const wchar_t* key;
        const wchar_t* extension;
    };
    const Case cases[] = {
        {L"file:/tmp/scene.usdz", L".usdz"}, // a valid URI: its extension
        {L"file:/tmp/scene", L""},           // valid, without one
        {L"models/a.usda", L".usda"},        // no URI: the key's suffix
        {L"models/a.abc", L".abc"},          // 4 characters
        {L"models/a.ab", L".usd"},           // 3 characters
        {L"noextension", L".usd"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(getDumpExtension(c.key, nullptr), c.extension) << c.key;
}

} // namespace
