// The static key functions: references between assets turned into keys.
#include "ResolveTestSupport.h"

#include "gnrx/StatusException.h"

#include <gtest/gtest.h>

namespace {

using resolvetest::makeMap;
using resolvetest::MapGuard;

TEST(ResolveMapKeys, ReplaceLastKeySegment) {
    struct Case {
        std::wstring key, segment, expected;
    };
    const Case cases[] = {
        {L"a/b/c.obj", L"d.mtl", L"a/b/d.mtl"},
        {L"c.obj", L"d.mtl", L"d.mtl"},
        {L"/c.obj", L"d", L"/d"},
        {L"a/b/", L"x", L"a/b/x"},
        {L"", L"x", L"x"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(gnrx::ResolveMap::replaceLastKeySegment(c.key, c.segment), c.expected) << c.key;
}

TEST(ResolveMapKeys, AnchorRelativeKey) {
    const MapGuard map(makeMap({{L"assets/models/house.obj", L"file:/data/house.obj"}}));
    struct Case {
        const gnr::ResolveMap* map;
        std::wstring base, relative, expected;
    };
    const Case cases[] = {
        // a key of the map: the reference stays text, "\" becomes "/"
        {map.get(), L"assets/models/house.obj", L"textures\\wall.jpg", L"assets/models/textures/wall.jpg"},
        // a URI text as base: the reference is percent-encoded, the base is not
        {map.get(), L"file:/C:/data/house.obj", L"my tex.jpg", L"file:/C:/data/my%20tex.jpg"},
        {nullptr, L"file:/C:/data/house.obj", L"my tex.jpg", L"file:/C:/data/my%20tex.jpg"},
        {nullptr, L"a/b/c.obj", L"../d.jpg", L"a/d.jpg"},
        {nullptr, L"a/b/c.obj", L"./x/./y.jpg", L"a/b/x/y.jpg"},
        {nullptr, L"c.obj", L"/t.jpg", L"t.jpg"},
        // "x/../" and then "../../" go in one pass
        {nullptr, L"x/y.obj", L"../../../z.jpg", L"z.jpg"},
        {nullptr, L"a\\b\\c.obj", L"..\\d.jpg", L"a/d.jpg"},
        // climbing above the top: the parent step without a segment before it stays
        {nullptr, L"/City/x.obj", L"../../t.png", L"/../t.png"},
        {nullptr, L"/x.obj", L"../t.png", L"/../t.png"},
        {nullptr, L"a//b.obj", L"../t.png", L"a//../t.png"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(gnrx::ResolveMap::anchorRelativeKey(c.map, c.base, c.relative), c.expected)
            << c.base << " + " << c.relative;
}

TEST(ResolveMapKeys, AnchorEmbeddedKey) {
    struct Case {
        std::wstring container, embedded, expected;
    };
    const Case cases[] = {
        {L"assets/tree.fbx", L"tex/bark.png", L"assets/tree.fbx/tex/bark.png"},
        {L"", L"x.png", L"x.png"},
        {L"a/", L"/x", L"a/x"},
        {L"a\\b.fbx", L"t\\x.png", L"a/b.fbx/t/x.png"},
        {L"a/./b.fbx", L"./t/../x.png", L"a/b.fbx/x.png"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(gnrx::ResolveMap::anchorEmbeddedKey(c.container, c.embedded), c.expected) << c.embedded;

    for (const std::wstring embedded : {L"..\\x.png", L"a/../../x.png", L"./../x.png", L"../x.png"}) {
        try {
            gnrx::ResolveMap::anchorEmbeddedKey(L"assets/tree.fbx", embedded);
            ADD_FAILURE() << "no exception for " << embedded;
        } catch (const gnrx::StatusException& e) {
            EXPECT_EQ(e.getStatus(), gnr::STATUS_ILLEGAL_VALUE) << embedded;
        }
    }
}

TEST(ResolveMapKeys, LongKeysNormaliseWithoutDeepRecursion) {
    // A segment of 200,000 characters, and 20,000 nested parent steps: both once overflowed the
    // stack of a recursive regular-expression matcher.
    const std::wstring longSegment(200000, L'a');
    EXPECT_EQ(gnrx::ResolveMap::anchorRelativeKey(nullptr, L"x/" + longSegment + L"/y.obj", L"../z.jpg"), L"x/z.jpg");
    std::wstring nested;
    for (int i = 0; i < 20000; ++i)
        nested += L"d/";
    std::wstring up;
    for (int i = 0; i < 20000; ++i)
        up += L"../";
    const std::wstring anchored =
        gnrx::ResolveMap::anchorRelativeKey(nullptr, L"r/" + nested + L"k.obj", up + L"t.png");
    EXPECT_TRUE(anchored.starts_with(L"r/") && anchored.ends_with(L"/t.png"));
    // The same shape, small: a pass removes the innermost "d/../", then pairs of parent steps.
    EXPECT_EQ(gnrx::ResolveMap::anchorRelativeKey(nullptr, L"r/d/d/d/k.obj", L"../../../t.png"), L"r/d/d/t.png");
    std::wstring dots;
    for (int i = 0; i < 100000; ++i)
        dots += L"./";
    EXPECT_EQ(gnrx::ResolveMap::anchorEmbeddedKey(L"c", L"/" + dots + L"e.png"), L"c/e.png");
}

// A reference read from an asset never leads to a memory block the asset's own key does not:
// whether by the key read as a URI, by a map value, or anchored below a memory URI.
TEST(ResolveMapKeys, AnchoringRefusesReferencesToOtherMemory) {
    const MapGuard map(makeMap({{L"a.obj", L"file:/data/a.obj"},
                                {L"tex.png", L"memory://5/5.png"},
                                {L"zipped.png", L"zip:memory://5/5.zip!/t.png"}}));
    struct Case {
        const gnr::ResolveMap* map;
        std::wstring base, relative;
    };
    const Case cases[] = {
        {nullptr, L"a.obj", L"memory://5/5.png"},
        {map.get(), L"a.obj", L"memory://5/5.png"},
        {map.get(), L"a.obj", L"MEMORY://5/5.png"},
        {map.get(), L"a.obj", L"tex.png"},
        {map.get(), L"a.obj", L"zipped.png"},
        {nullptr, L"a.obj", L"zip:memory://5/5.zip!/t.png"},
        // a memory asset's own block with another size
        {nullptr, L"memory://7f00/10.gltf", L"ffffffff.bin"},
        {map.get(), L"memory://7f00/10.gltf", L"ffffffff.bin"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.relative.begin(), c.relative.end()));
        try {
            gnrx::ResolveMap::anchorRelativeKey(c.map, c.base, c.relative);
            ADD_FAILURE() << "not refused";
        } catch (const gnrx::StatusException& e) {
            EXPECT_EQ(e.getStatus(), gnr::STATUS_INVALID_URI);
        }
    }
    // Inside the asset's own block, and references that name no memory, stay as they were.
    EXPECT_EQ(gnrx::ResolveMap::anchorRelativeKey(nullptr, L"gltf:memory://7f00/10.glb!/0/4", L"8"),
              L"gltf:memory://7f00/10.glb!/0/8");
    EXPECT_EQ(gnrx::ResolveMap::anchorRelativeKey(nullptr, L"file:/data/a.obj", L"memory://5/5.png"),
              L"file:/data/memory://5/5.png");
    EXPECT_EQ(gnrx::ResolveMap::anchorRelativeKey(map.get(), L"a.obj", L"b.mtl"), L"b.mtl");
}

TEST(ResolveMapKeys, ResolveKeyWithURIFallback) {
    const MapGuard map(makeMap({{L"/City/a.jpg", L"file:/data/a.jpg"}}));
    const gnrx::ResolveMap* m = &resolvetest::ext(map.get());

    EXPECT_EQ(gnrx::ResolveMap::resolveKeyWithURIFallback(m, L"/City/a.jpg")->getText(), L"file:/data/a.jpg");
    EXPECT_EQ(gnrx::ResolveMap::resolveKeyWithURIFallback(m, L"file:/data/b.jpg")->getText(), L"file:/data/b.jpg");
    EXPECT_EQ(gnrx::ResolveMap::resolveKeyWithURIFallback(nullptr, L"file:/data/b.jpg")->getText(),
              L"file:/data/b.jpg");
    // A text that does not parse still gives a URI, one that says so.
    const gnrx::URIPtr invalid = gnrx::ResolveMap::resolveKeyWithURIFallback(m, L"/City/my missing.jpg");
    ASSERT_NE(invalid, nullptr);
    EXPECT_FALSE(invalid->isValid());
    ASSERT_NE(gnrx::ResolveMap::resolveKeyWithURIFallback(nullptr, L"my missing.jpg"), nullptr);
}

} // namespace
