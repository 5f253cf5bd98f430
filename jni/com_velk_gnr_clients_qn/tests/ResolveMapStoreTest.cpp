// The resolve-map store over flat descriptions as the application passes them, without a VM.
#include "src/ResolveMapStore.h"

#include "gnr/ResolveMap.h"

#include "util/base/UTF16.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace qnbridge;

// Flag bits that share a descriptor with the entry count in the lower bits. FLUSH is the sign bit,
// which makes a descriptor negative.
constexpr std::int32_t STAND_ALONE = 1 << 30;
constexpr std::int32_t FLUSH = static_cast<std::int32_t>(0x80000000u);

// A description: the strings of the table, four string indices per entry, the descriptors.
struct Description {
    std::vector<std::uint16_t> chars;
    // String i runs from offsets[i] to offsets[i + 1], so the list starts with 0 and holds one
    // more element than there are strings.
    std::vector<std::int32_t> offsets{0};
    std::vector<std::int32_t> entries;
    std::vector<std::int32_t> descriptors;

    // Appends a string as UTF-16 units, an emoji as two, and returns its index. After the first
    // string the offsets have two elements, hence the 2 subtracted to get index 0.
    std::int32_t text(const std::wstring& s) {
        util::forEachUTF16Unit(s, [this](char16_t u) { chars.push_back(u); });
        offsets.push_back(static_cast<std::int32_t>(chars.size()));
        return static_cast<std::int32_t>(offsets.size()) - 2;
    }
    // One map of the given entries (key prefix, key, URI prefix, URI).
    void map(std::initializer_list<std::vector<std::wstring>> mapEntries, std::int32_t bits = 0) {
        for (const auto& e : mapEntries) {
            for (const std::wstring& s : e) {
                entries.push_back(text(s));
            }
        }
        // A stand-alone map with one entry is stored as 1 | STAND_ALONE. The entries of the maps
        // follow one another without gaps, so the counts alone tell where a map begins.
        descriptors.push_back(static_cast<std::int32_t>(mapEntries.size()) | bits);
    }
    // Built from pointers into this object's vectors, so the description must outlive the
    // arguments, and they must be made again after each change to it.
    ResolveMapArguments arguments() const {
        ResolveMapArguments a;
        a.chars = {chars.data(), chars.size()};
        a.offsets = {offsets.data(), offsets.size()};
        a.entries = {entries.data(), entries.size()};
        a.descriptors = {descriptors.data(), descriptors.size()};
        return a;
    }
};

// Turns a failed lookup into a marker text, which lets tests compare present and absent keys in
// the same way.
std::wstring value(const SharedResolveMap& map, const std::wstring& key) {
    gnr::Status status = gnr::STATUS_OK;
    const wchar_t* v = (*map)->getString(key.c_str(), &status);
    return status == gnr::STATUS_OK && v != nullptr ? std::wstring(v) : L"<none>";
}

std::size_t keyCount(const SharedResolveMap& map) {
    std::size_t n = 0;
    (*map)->getKeys(&n);
    return n;
}

// Map 0 has two entries, map 1 is stand-alone with one, and map 2 has one: four entries and
// sixteen strings in total.
Description projectsAndStandAlone() {
    Description d;
    d.map({{L"proj", L"rules/a.srb", L"file:", L"w/proj/a.srb"},
           {L"proj", L"assets/\u00e9\U0001F600.png", L"file:", L"w/proj/e.png"}});
    d.map({{L"lib", L"x/y.obj", L"file:", L"lib/y.obj"}}, STAND_ALONE);
    d.map({{L"other", L"b.srb", L"file:", L"w/other/b.srb"}});
    return d;
}

TEST(ResolveMapStore, WorkspaceAndProjectMaps) {
    ResolveMapStore store;
    const Description d = projectsAndStandAlone();
    // Index -1 asks for the workspace map; 0 and up ask for the map of that descriptor.
    const auto workspace = lookupResolveMaps(store, d.arguments(), -1);
    ASSERT_EQ(workspace.size(), 1u);
    // Workspace keys: prefix, "/", key; stand-alone maps stay out.
    EXPECT_EQ(value(workspace[0], L"proj/rules/a.srb"), L"file:/w/proj/a.srb");
    EXPECT_EQ(value(workspace[0], L"proj/assets/\u00e9\U0001F600.png"), L"file:/w/proj/e.png");
    EXPECT_EQ(value(workspace[0], L"other/b.srb"), L"file:/w/other/b.srb");
    EXPECT_EQ(value(workspace[0], L"lib/x/y.obj"), L"<none>");
    // Two entries from map 0 and one from map 2.
    EXPECT_EQ(keyCount(workspace[0]), 3u);

    // A project map: keys shortened at the first "/" after the first character, the workspace
    // map downstream and second in the list.
    const auto project = lookupResolveMaps(store, d.arguments(), 0);
    ASSERT_EQ(project.size(), 2u);
    EXPECT_EQ(project[1], workspace[0]);
    EXPECT_EQ(value(project[0], L"rules/a.srb"), L"file:/w/proj/a.srb");
    EXPECT_EQ(value(project[0], L"assets/\u00e9\U0001F600.png"), L"file:/w/proj/e.png");
    EXPECT_EQ(value(project[0], L"other/b.srb"), L"file:/w/other/b.srb"); // from downstream

    // A stand-alone map: whole keys, no downstream map.
    const auto lib = lookupResolveMaps(store, d.arguments(), 1);
    // The workspace map is listed second because the store already holds it from the lookups
    // above, although the stand-alone map does not use it.
    ASSERT_EQ(lib.size(), 2u);
    EXPECT_EQ(value(lib[0], L"lib/x/y.obj"), L"file:/lib/y.obj");
    EXPECT_EQ(value(lib[0], L"proj/rules/a.srb"), L"<none>");
}

// In a fresh store, a stand-alone lookup returns just its own map. Slot 0 of the store belongs to
// the workspace map and stays null until a project map, which needs it downstream, is asked for.
TEST(ResolveMapStore, StandAloneOnlyLeavesTheWorkspaceUnbuilt) {
    ResolveMapStore store;
    const Description d = projectsAndStandAlone();
    const auto lib = lookupResolveMaps(store, d.arguments(), 1);
    ASSERT_EQ(lib.size(), 1u);
    EXPECT_EQ(store.maps[0], nullptr);
    EXPECT_EQ(lookupResolveMaps(store, d.arguments(), 0).size(), 2u);
    EXPECT_NE(store.maps[0], nullptr);
}

TEST(ResolveMapStore, BuiltMapsStayUntilAFlushWhichHoldersSurvive) {
    ResolveMapStore store;
    Description d = projectsAndStandAlone();
    const auto first = lookupResolveMaps(store, d.arguments(), 0);
    Description changed;
    changed.map({{L"proj", L"rules/changed.srb", L"file:", L"changed.srb"}});
    changed.map({{L"lib", L"z", L"file:", L"z"}}, STAND_ALONE);
    changed.map({{L"o", L"c", L"file:", L"c"}});
    flushResolveMaps(store, changed.arguments()); // no negative descriptor: nothing happens
    // The store answers from the maps it has built and does not compare descriptions, so the new
    // one has no effect before a flush.
    const auto again = lookupResolveMaps(store, changed.arguments(), 0);
    EXPECT_EQ(again[0], first[0]);
    EXPECT_EQ(value(again[0], L"rules/a.srb"), L"file:/w/proj/a.srb");

    // One negative descriptor is enough to empty the whole store, whichever map it belongs to.
    changed.descriptors[2] |= FLUSH;
    flushResolveMaps(store, changed.arguments());
    EXPECT_TRUE(store.maps.empty());
    // The held project map and its downstream workspace map stay usable.
    EXPECT_EQ(value(first[0], L"rules/a.srb"), L"file:/w/proj/a.srb");
    EXPECT_EQ(value(first[0], L"other/b.srb"), L"file:/w/other/b.srb");
    // The flag is taken off again so that the lookup sees a plain entry count.
    changed.descriptors[2] &= ~FLUSH;
    const auto rebuilt = lookupResolveMaps(store, changed.arguments(), 0);
    EXPECT_EQ(value(rebuilt[0], L"rules/changed.srb"), L"file:/changed.srb");
}

// An empty prefix still gets its "/", so the workspace key is "/seg/a.srb". The search for the cut
// skips the first character, finds the "/" after "seg" and leaves "a.srb".
TEST(ResolveMapStore, EmptyKeyPrefix) {
    ResolveMapStore store;
    Description d;
    d.map({{L"", L"seg/a.srb", L"file:", L"a.srb"}, {L"", L"seg/b", L"file:", L"b"}});
    d.map({{L"", L"flat", L"file:", L"flat"}});
    const auto workspace = lookupResolveMaps(store, d.arguments(), -1);
    EXPECT_EQ(value(workspace[0], L"/seg/a.srb"), L"file:/a.srb");
    const auto project = lookupResolveMaps(store, d.arguments(), 0);
    EXPECT_EQ(value(project[0], L"a.srb"), L"file:/a.srb"); // the key's own first segment goes
    EXPECT_EQ(value(project[0], L"b"), L"file:/b");
    const auto flat = lookupResolveMaps(store, d.arguments(), 1);
    EXPECT_EQ(value(flat[0], L"/flat"), L"file:/flat"); // no "/" after the first character
}

TEST(ResolveMapStore, BadDescriptionsThrowOutOfRange) {
    // Each case gets a new store, so no map built earlier can answer the lookup.
    const auto fails = [](Description d, std::int32_t m) {
        ResolveMapStore store;
        EXPECT_THROW(lookupResolveMaps(store, d.arguments(), m), std::out_of_range);
    };
    Description tooMany = projectsAndStandAlone();
    // Claims 7 entries for map 0, while the whole description has 4.
    tooMany.descriptors[0] += 5;
    fails(tooMany, -1);
    Description badIndex = projectsAndStandAlone();
    // There are sixteen strings, so index 999 names none.
    badIndex.entries[1] = 999;
    fails(badIndex, -1);
    Description badOffsets = projectsAndStandAlone();
    // Moves the end of the second string far past the characters.
    badOffsets.offsets[2] = 100000;
    fails(badOffsets, -1);
    // With three maps, the valid indices run from -1 to 2.
    fails(projectsAndStandAlone(), 3);
    fails(projectsAndStandAlone(), -2);
    Description shortKey;
    // The entries of one map are expected to share their prefix. "project/long" is cut after 8
    // characters, and "p/x" has just 3, so the same cut lies beyond its end.
    shortKey.map({{L"project", L"long", L"u", L"1"}, {L"p", L"x", L"u", L"2"}});
    fails(shortKey, 0);
}

} // namespace
