// Resolve maps and their builder: entries, downstream maps, typed getters, reverse lookup, XML,
// and the expansion of containers of embedded resources.
#include "ResolveTestSupport.h"

#include "attributes/AttributableUtils.h"

#include "gnr/AttributeMapBuilder.h"
#include "gnrtest/ForeignResolveMap.h"
#include "gnrtest/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>

namespace {

using resolvetest::Entries;
using resolvetest::ext;
using resolvetest::keysOf;
using resolvetest::makeMap;
using resolvetest::MapGuard;

// Asks for the size with a null buffer first, then writes into a buffer of that size. The size
// counts the terminating null, hence the resize to size - 1: a text of 4 characters reports 5.
// Only the second call fills status, so a failure of the size query shows only through what
// follows.
std::string xmlOf(const gnr::Object& object, gnr::Status* status = nullptr) {
    std::size_t size = 0;
    object.toXML(nullptr, &size);
    std::string buffer(size, '\0');
    object.toXML(buffer.data(), &size, status);
    buffer.resize(size - 1);
    return buffer;
}

// Builds one attribute element as the maps write it, with the line break in front and none behind.
// Key and value go in unescaped, so a caller must pass them already escaped, as with "o&amp;" for
// the key "o&".
std::string entryXML(const std::string& key, const std::string& value) {
    return "\n\t<attribute key=\"" + key + "\" value=\"" + value + "\" type=\"str\"/>";
}

// Count and status start with values the call must not leave behind (7 and an error), so 0 and
// STATUS_OK prove that both were written. A null count is an error even for an empty map, and the
// null result is the same in both cases, so only the status tells them apart.
TEST(ResolveMap, EmptyBuilderGivesAMapWithoutKeys) {
    gnr::Status status = gnr::STATUS_UNSPECIFIED_ERROR;
    const MapGuard map(makeMap({}));
    std::size_t count = 7;
    EXPECT_EQ(map->getKeys(&count, &status), nullptr);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(status, gnr::STATUS_OK);
    EXPECT_EQ(map->getKeys(nullptr, &status), nullptr);
    EXPECT_EQ(status, gnr::STATUS_UNSPECIFIED_ERROR);
}

TEST(ResolveMap, SecondValueOfAKeyReplacesTheFirst) {
    // Both entries use the same key; the map must hold one key, not two, with the later value.
    const MapGuard map(makeMap({{L"/P/a.jpg", L"file:/one.jpg"}, {L"/P/a.jpg", L"file:/two.jpg"}}));
    EXPECT_EQ(keysOf(map.get()), std::vector<std::wstring>{L"/P/a.jpg"});
    EXPECT_STREQ(map->getString(L"/P/a.jpg"), L"file:/two.jpg");
}

TEST(ResolveMap, TypedGettersAndLookups) {
    // Two keys share one value, and that value contains "/./", so the checks below can test both
    // normalization and sharing.
    const MapGuard map(makeMap({{L"k", L"file:/a/./b.jpg"}, {L"k2", L"file:/a/./b.jpg"}}));
    gnr::Status status = gnr::STATUS_OK;

    EXPECT_TRUE(map->hasKey(L"k", &status));
    EXPECT_EQ(status, gnr::STATUS_OK);
    // For hasKey a missing key is a regular answer with STATUS_OK, while getType and getString
    // report the same key as STATUS_KEY_NOT_FOUND.
    EXPECT_FALSE(map->hasKey(L"missing", &status));
    EXPECT_EQ(status, gnr::STATUS_OK);
    EXPECT_EQ(map->getType(L"k", &status), gnr::Attributable::PT_STRING);
    EXPECT_EQ(status, gnr::STATUS_OK);
    EXPECT_EQ(map->getType(L"missing", &status), gnr::Attributable::PT_UNDEFINED);
    EXPECT_EQ(status, gnr::STATUS_KEY_NOT_FOUND);
    EXPECT_EQ(map->getString(L"missing", &status), nullptr);
    EXPECT_EQ(status, gnr::STATUS_KEY_NOT_FOUND);

    // The URI's own text, not the value as given; one URI object per value.
    const wchar_t* text = map->getString(L"k", &status);
    EXPECT_EQ(status, gnr::STATUS_OK);
    EXPECT_STREQ(text, L"file:/a/b.jpg");
    // This compares the two pointers, not the characters: both keys must hand out the very same
    // text.
    EXPECT_EQ(map->getString(L"k2"), text);
    EXPECT_EQ(ext(map.get()).resolveKey(L"k"), ext(map.get()).resolveKey(L"k2"));
    EXPECT_EQ(ext(map.get()).resolveKey(L"missing"), nullptr);

    // Every other type: 23, also for a key the map holds.
    std::size_t count = 99;
    // The getter runs before the body, as its result is an argument, so the captured status is
    // already the one it wrote. Setting it back to STATUS_OK afterwards keeps one getter's error
    // from satisfying the check of the next.
    const auto expect23 = [&status](auto value, auto neutral) {
        EXPECT_EQ(value, neutral);
        EXPECT_EQ(status, gnr::STATUS_KEY_NOT_FOUND);
        status = gnr::STATUS_OK;
    };
    expect23(map->getBool(L"k", &status), false);
    expect23(map->getInt(L"k", &status), 0);
    expect23(map->getFloat(L"k", &status), 0.0);
    expect23(map->getBoolArray(L"k", &count, &status), nullptr);
    expect23(map->getIntArray(L"k", &count, &status), nullptr);
    expect23(map->getFloatArray(L"k", &count, &status), nullptr);
    expect23(map->getStringArray(L"k", &count, &status), nullptr);
    // The failing array getters leave the caller's count alone, so it still has its initial 99.
    EXPECT_EQ(count, 99u);

    // A null key is told apart from a missing one: false in both cases, but with
    // STATUS_ILLEGAL_VALUE here.
    EXPECT_FALSE(map->hasKey(nullptr, &status));
    EXPECT_EQ(status, gnr::STATUS_ILLEGAL_VALUE);
}

TEST(ResolveMap, DownstreamKeysComeFirstAndOwnValuesWin) {
    // The key "shared" is in both maps with different values, to show which one a lookup takes.
    // The downstream guard is declared first and so is destroyed last, after the map built on it.
    const MapGuard downstream(makeMap({{L"shared", L"file:/down/shared.jpg"}, {L"down", L"file:/down/d.jpg"}}));
    const MapGuard map(makeMap({{L"shared", L"file:/own/shared.jpg"}, {L"own", L"file:/own/o.jpg"}}, downstream.get()));

    EXPECT_STREQ(map->getString(L"shared"), L"file:/own/shared.jpg");
    EXPECT_STREQ(map->getString(L"down"), L"file:/down/d.jpg");
    EXPECT_EQ(map->getType(L"down"), gnr::Attributable::PT_STRING);

    const std::vector<std::wstring> keys = keysOf(map.get());
    // Keys are not merged across maps: 2 downstream plus 2 own make 4, although only 3 are
    // distinct. Code that walks the keys must expect "shared" twice.
    ASSERT_EQ(keys.size(), 4u);
    const std::vector<std::wstring> downKeys = keysOf(downstream.get());
    // The downstream keys form the first block, in the order the downstream map itself gives. The
    // order inside a block is not fixed here, so own keys are only counted.
    EXPECT_EQ(std::vector<std::wstring>(keys.begin(), keys.begin() + 2), downKeys);
    EXPECT_EQ(std::count(keys.begin(), keys.end(), L"shared"), 2);
    EXPECT_EQ(std::count(keys.begin() + 2, keys.end(), L"own"), 1);
    // The array is built once and handed out again.
    std::size_t count = 0;
    // Pointer equality: a second call must return the same array.
    EXPECT_EQ(map->getKeys(&count), map->getKeys(&count));
}

TEST(ResolveMap, FindKeys) {
    const MapGuard downstream(makeMap({{L"/P/assets/a.jpg", L"file:/a.jpg"}}));
    const MapGuard map(makeMap({{L"assets/a.jpg", L"file:/a.jpg"}, {L"b", L"file:/b.jpg"}}, downstream.get()));
    const gnrx::ResolveMap& m = ext(map.get());

    // The reverse lookup collects keys from both maps, but in the opposite order to getKeys, which
    // lists downstream keys first.
    std::vector<std::wstring> keys = m.findKeys(gnrx::URI::create(L"file:/a.jpg"));
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_EQ(keys[0], L"assets/a.jpg"); // own keys before the downstream map's
    EXPECT_EQ(keys[1], L"/P/assets/a.jpg");
    EXPECT_TRUE(m.findKeys(gnrx::URI::create(L"file:/c.jpg")).empty());
    // Neither map contains this URI. A builtin URI still yields its own text as the key, where an
    // unknown file URI yields an empty list.
    EXPECT_EQ(m.findKeys(gnrx::URI::create(L"builtin:cube")), std::vector<std::wstring>{L"builtin:cube"});
}

TEST(ResolveMap, BuilderFromAMapKeepsItsDownstream) {
    const MapGuard downstream(makeMap({{L"down", L"file:/d.jpg"}}));
    const MapGuard map(makeMap({{L"own", L"file:/o.jpg"}}, downstream.get()));
    gnr::Status status = gnr::STATUS_UNSPECIFIED_ERROR;
    gnr::ResolveMapBuilder* builder = gnr::ResolveMapBuilder::createFromResolveMap(map.get(), &status);
    ASSERT_NE(builder, nullptr);
    EXPECT_EQ(status, gnr::STATUS_OK);
    // The true forbids expansion of the value, so exactly one entry is added.
    builder->addEntry(L"more", L"file:/m.jpg", true);
    const MapGuard copy(builder->createResolveMap(&status));
    EXPECT_EQ(status, gnr::STATUS_OK);
    EXPECT_STREQ(copy->getString(L"down"), L"file:/d.jpg");
    EXPECT_STREQ(copy->getString(L"own"), L"file:/o.jpg");
    EXPECT_STREQ(copy->getString(L"more"), L"file:/m.jpg");
    // One downstream key, one copied own key and the added one: "down", "own" and "more".
    EXPECT_EQ(keysOf(copy.get()).size(), 3u);
    // createResolveMap leaves the builder as it was; the reset variant empties it.
    const MapGuard again(builder->createResolveMapAndReset());
    EXPECT_EQ(keysOf(again.get()).size(), 3u);
    const MapGuard empty(builder->createResolveMap());
    // Zero keys also shows that the reset dropped the downstream map, since its key "down" would
    // be listed otherwise.
    EXPECT_EQ(keysOf(empty.get()).size(), 0u);
    builder->destroy();

    // A null source gives no builder, so there is nothing to destroy here.
    EXPECT_EQ(gnr::ResolveMapBuilder::createFromResolveMap(nullptr, &status), nullptr);
    EXPECT_EQ(status, gnr::STATUS_UNSPECIFIED_ERROR);
}

using ForeignMap = gnrtest::ForeignResolveMap;

TEST(ResolveMap, ForeignDownstreamMakesNoMap) {
    exttest::RecordingHandler log;
    ForeignMap foreign;
    gnr::ResolveMapBuilder* builder = gnr::ResolveMapBuilder::create();
    builder->addEntry(L"k", L"file:/k.jpg", true);
    // Setting the downstream map has no status to check; the foreign implementation is turned down
    // only when a map is created.
    builder->setDownstream(&foreign);
    gnr::Status status = gnr::STATUS_OK;
    EXPECT_EQ(builder->createResolveMap(&status), nullptr);
    EXPECT_EQ(status, gnr::STATUS_UNSPECIFIED_ERROR);
    // With no map to be made, the builder still writes its own element and reports STATUS_OK, but
    // the element is empty: even the valid entry "k" does not appear.
    EXPECT_EQ(xmlOf(*builder, &status), "<ResolveMapBuilder>\n</ResolveMapBuilder>");
    EXPECT_EQ(status, gnr::STATUS_OK);
    EXPECT_EQ(builder->createResolveMapAndReset(&status), nullptr);
    EXPECT_EQ(status, gnr::STATUS_UNSPECIFIED_ERROR);
    // The reset happened anyway: no entries, no downstream.
    const MapGuard empty(builder->createResolveMap(&status));
    EXPECT_EQ(status, gnr::STATUS_OK);
    EXPECT_EQ(keysOf(empty.get()).size(), 0u);
    builder->destroy();
    // The failed creations must also leave something in the error log; the wording is not fixed.
    EXPECT_FALSE(log.lines(gnr::LOG_ERROR).empty());
}

TEST(ResolveMap, XMLDocumentOfAChainOfDownstreamMapsIsWellFormed) {
    // The "<" in the key of the innermost map checks that escaping also works two levels down.
    const MapGuard bottom(makeMap({{L"b<", L"file:/b.jpg"}}));
    const MapGuard middle(makeMap({{L"m", L"file:/m.jpg"}}, bottom.get()));
    const MapGuard top(makeMap({{L"t", L"file:/t.jpg"}}, middle.get()));
    std::size_t size = 0;
    top->toXMLDocument(nullptr, &size);
    std::string text(size, '\0');
    gnr::Status status = gnr::STATUS_UNSPECIFIED_ERROR;
    top->toXMLDocument(text.data(), &size, &status);
    ASSERT_EQ(status, gnr::STATUS_OK);
    text.resize(size - 1);
    gnrtest::TempDir dir;
    const auto file = dir.path() / "map.xml";
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // xmllint opens the file.
    std::ofstream(file, std::ios::binary) << text;
    // xmllint: well-formed, and exactly one ResolveMap element at the top with two nested ones.
    const std::string command = "xmllint --noout --xpath 'count(/ResolveMap/DownstreamResolveMap/ResolveMap/"
                                "DownstreamResolveMap/ResolveMap/attribute)' '" +
                                file.string() + "' > '" + (dir.path() / "count").string() + "' 2>&1";
    // Needs xmllint on the machine: a missing tool gives a non-zero result just as a malformed
    // document does. Its error output goes into the count file, and the document is printed on
    // failure.
    ASSERT_EQ(std::system(command.c_str()), 0) << text;
    std::ifstream count(dir.path() / "count");
    std::string answer;
    count >> answer;
    // The path matches only the exact nesting of three maps, and the bottom one has a single
    // attribute. Any other nesting would count 0.
    EXPECT_EQ(answer, "1") << text;
}

TEST(ResolveMap, XMLOfMapsAndBuilders) {
    const MapGuard downstream(makeMap({{L"d", L"file:/d.jpg"}}));
    // The value keeps its "/./" in the XML, as given, whereas getString returns the normalized URI
    // text. The "&" in the key checks escaping.
    const MapGuard map(makeMap({{L"o&", L"file:/a/./o.jpg"}}, downstream.get()));
    // One root: the downstream map nests inside the map's own element.
    const std::string expected = "<ResolveMap>\n<DownstreamResolveMap>\n<ResolveMap>" + entryXML("d", "file:/d.jpg") +
                                 "\n</ResolveMap>\n</DownstreamResolveMap>" + entryXML("o&amp;", "file:/a/./o.jpg") +
                                 "\n</ResolveMap>";
    gnr::Status status = gnr::STATUS_UNSPECIFIED_ERROR;
    EXPECT_EQ(xmlOf(*map.get(), &status), expected);
    EXPECT_EQ(status, gnr::STATUS_OK);

    char small[10];
    std::memset(small, 'x', sizeof(small));
    std::size_t size = sizeof(small);
    map->toXML(small, &size, &status);
    // A buffer of 10 takes 9 characters and the terminating null, so the text is cut to
    // "<ResolveM" but remains a valid string.
    EXPECT_EQ(std::string(small), expected.substr(0, 9));
    // On truncation the size becomes what the full text needs, including the terminating null, so
    // a caller can allocate and try again.
    EXPECT_EQ(size, expected.size() + 1);
    EXPECT_EQ(status, gnr::STATUS_STRING_TRUNCATED);

    gnr::ResolveMapBuilder* builder = gnr::ResolveMapBuilder::createFromResolveMap(map.get());
    EXPECT_EQ(xmlOf(*builder), "<ResolveMapBuilder>" + expected + "\n</ResolveMapBuilder>");
    // The truncated call above overwrote size with the full length, so it must be set back to the
    // real buffer size before small is used again.
    size = sizeof(small);
    builder->toXML(small, &size, &status);
    // Unlike a map, a builder reports STATUS_OK for a text that was cut off; a caller has to
    // compare the size instead.
    EXPECT_EQ(status, gnr::STATUS_OK);
    EXPECT_EQ(std::string(small), "<ResolveM");
    builder->destroy();
}

TEST(ResolveMapBuilder, AddEntryWithoutRuntimeAddsWithoutExpansion) {
    // The test only means something without a runtime, so it stops here if an extension manager is
    // still alive.
    ASSERT_EQ(gnrx::ExtensionManager::instance(), nullptr);
    gnr::ResolveMapBuilder* builder = gnr::ResolveMapBuilder::create();
    // Expansion is allowed here, as the third argument is left out. With the runtime of the
    // fixture below, a value with this extension would add nested keys.
    EXPECT_EQ(builder->addEntry(L"/P/tree.tgl", L"file:/data/tree.tgl"), gnr::STATUS_OK);
    {
        exttest::RecordingHandler log;
        // A null key or value is refused and adds nothing, as the single key below confirms.
        EXPECT_EQ(builder->addEntry(nullptr, L"file:/x.jpg"), gnr::STATUS_UNSPECIFIED_ERROR);
        EXPECT_EQ(builder->addEntry(L"x", nullptr), gnr::STATUS_UNSPECIFIED_ERROR);
    }
    const MapGuard map(builder->createResolveMap());
    EXPECT_EQ(keysOf(map.get()), std::vector<std::wstring>{L"/P/tree.tgl"});
    builder->destroy();
}

class ResolveMapExpansion : public testing::Test {
protected:
    // Fills the shared test world with two archives: one with two nested resources, and one whose
    // only key climbs out of its container. The runtime member is already constructed when this
    // body runs.
    ResolveMapExpansion() {
        resolvetest::world().archives[L"file:/data/tree.tgl"] = {
            {L"tex/bark.png", L"tgl:file:/data/tree.tgl!/tex/bark.png"},
            {L"leaf.png", L"tgl:file:/data/tree.tgl!/leaf.png"},
        };
        resolvetest::world().archives[L"file:/data/bad.tgl"] = {{L"../up.png", L"tgl:file:/data/bad.tgl!/up.png"}};
        builder = gnr::ResolveMapBuilder::create();
    }
    // The body runs before the members are destroyed, so the builder goes away while the runtime
    // still exists.
    ~ResolveMapExpansion() override { builder->destroy(); }

    resolvetest::ArchiveRuntime runtime;
    gnr::ResolveMapBuilder* builder;
};

TEST_F(ResolveMapExpansion, ContainerEntriesGetKeysUnderTheContainer) {
    EXPECT_EQ(builder->addEntry(L"/P/assets/tree.tgl", L"file:/data/tree.tgl"), gnr::STATUS_OK);
    const MapGuard map(builder->createResolveMap());
    // Sorted before comparing, so that the test doesn't depend on the order in which nested
    // entries are added.
    std::vector<std::wstring> keys = keysOf(map.get());
    std::sort(keys.begin(), keys.end());
    EXPECT_EQ(keys, (std::vector<std::wstring>{L"/P/assets/tree.tgl", L"/P/assets/tree.tgl/leaf.png",
                                               L"/P/assets/tree.tgl/tex/bark.png"}));
    // A nested key is the container's key, a slash and the key inside the archive; its value is
    // the archive's own URI for that resource.
    EXPECT_STREQ(map->getString(L"/P/assets/tree.tgl/tex/bark.png"), L"tgl:file:/data/tree.tgl!/tex/bark.png");
}

TEST_F(ResolveMapExpansion, ValueExtensionDecidesAndTheFlagForbids) {
    // One value to add and what must come of it. The number of keys includes the entry itself, so
    // 3 means the container plus its two nested resources.
    struct Case {
        std::wstring value;
        bool noExpansion;
        std::size_t keys;
        gnr::Status status;
        int providersAsked;
    };
    exttest::RecordingHandler log;
    const Case cases[] = {
        {L"file:/data/tree.tgl", false, 3, gnr::STATUS_OK, 1},
        {L"file:/data/tree.tgl", true, 1, gnr::STATUS_OK, 0},  // the flag forbids expansion
        {L"file:/data/tree.obj", false, 1, gnr::STATUS_OK, 0}, // no embedded-resource decoder for ".obj"
        // a container by its lowered extension, which no provider takes: 18
        {L"file:/data/TREE.TGL", false, 1, gnr::STATUS_RESOLVEMAP_PROVIDER_NOT_FOUND, 0},
        // the query is cut off: a container, but one the provider gives no map for (nothing to list)
        {L"file:/data/tree.tgl?v=1", false, 1, gnr::STATUS_OK, 1},
        {L"file:/data/x.tgl/tree", false, 1, gnr::STATUS_OK, 0}, // the last segment has no extension
        {L"?a.tgl", false, 1, gnr::STATUS_OK, 0},
    };
    for (const Case& c : cases) {
        // The counter is shared by all cases and must restart at 0 for each.
        resolvetest::world().providersAsked = 0;
        // A fresh builder per case, since the same key "k" is used throughout and nested keys of
        // an earlier case would be counted again.
        gnr::ResolveMapBuilder* b = gnr::ResolveMapBuilder::create();
        EXPECT_EQ(b->addEntry(L"k", c.value.c_str(), c.noExpansion), c.status) << c.value;
        const MapGuard map(b->createResolveMap());
        // The map is read after its builder is gone, so it must not depend on it.
        b->destroy();
        EXPECT_EQ(keysOf(map.get()).size(), c.keys) << c.value;
        EXPECT_EQ(resolvetest::world().providersAsked, c.providersAsked) << c.value;
    }
}

TEST_F(ResolveMapExpansion, FailedExpansionKeepsTheEntryAndReportsItsStatus) {
    exttest::RecordingHandler log;
    // The provider gives no map: nothing to list, the entry alone.
    EXPECT_EQ(builder->addEntry(L"a", L"file:/data/unknown.tgl"), gnr::STATUS_OK);
    // A nested key that climbs out of its container.
    EXPECT_EQ(builder->addEntry(L"b", L"file:/data/bad.tgl"), gnr::STATUS_ILLEGAL_VALUE);
    // No provider at all: 18.
    runtime.manager.addFactory(new factorytest::TestDecoderFactory(L"com.example.Zz", gnr::CT_GEOMETRY, {L".zz"},
                                                                   gnrx::DecoderFactory::HAS_EMBEDDED_RESOURCES));
    runtime.manager.addExtensionLibraries(nullptr, 0);
    // The new factory marks ".zz" as a format with embedded resources, so the value counts as a
    // container, yet no provider handles it.
    EXPECT_EQ(builder->addEntry(L"c", L"file:/data/model.zz"), gnr::STATUS_RESOLVEMAP_PROVIDER_NOT_FOUND);

    const MapGuard map(builder->createResolveMap());
    std::vector<std::wstring> keys = keysOf(map.get());
    std::sort(keys.begin(), keys.end());
    // All three entries are there although two calls returned an error: a failing status from
    // addEntry does not mean that the entry was left out.
    EXPECT_EQ(keys, (std::vector<std::wstring>{L"a", L"b", L"c"}));
}

// Records each call with its type.
class Recorder : public AttributableUtils::AttributeVisitor {
public:
    void visitBool(const wchar_t* key, bool value) override { add(key, L"bool", value ? L"true" : L"false"); }
    // The conversion writes six decimals, so 0.5 is recorded as "0.500000".
    void visitFloat(const wchar_t* key, double value) override { add(key, L"float", std::to_wstring(value)); }
    void visitInt(const wchar_t* key, std::int32_t value) override { add(key, L"int", std::to_wstring(value)); }
    void visitString(const wchar_t* key, const wchar_t* value) override { add(key, L"string", value); }
    void visitIntArray(const wchar_t* key, const std::int32_t* values, std::size_t count) override {
        // Records the count and the last element, which shows that the whole array arrived: {1, 2,
        // 3} gives "3:3". The array must not be empty.
        add(key, L"int[]", std::to_wstring(count) + L":" + std::to_wstring(values[count - 1]));
    }
    void visitStringArray(const wchar_t* key, const wchar_t* const* values, std::size_t count) override {
        // Records the count and the first string, so {"x", "y"} gives "2:x". This also needs at
        // least one element.
        add(key, L"string[]", std::to_wstring(count) + L":" + values[0]);
    }
    std::vector<std::wstring> calls;

private:
    void add(const wchar_t* key, const std::wstring& type, const std::wstring& value) {
        // Copies key and value into one line such as "i int 7", so the records don't depend on the
        // map's memory.
        calls.push_back(std::wstring(key) + L" " + type + L" " + value);
    }
};

TEST(AttributableUtils, VisitsEveryKeyByTypeInKeyOrder) {
    gnr::AttributeMapBuilder* builder = gnr::AttributeMapBuilder::create();
    builder->setBool(L"b", true);
    builder->setInt(L"i", 7);
    builder->setFloat(L"f", 0.5);
    builder->setString(L"s", L"text");
    const std::int32_t ints[] = {1, 2, 3};
    builder->setIntArray(L"ia", ints, 3);
    const wchar_t* strings[] = {L"x", L"y"};
    builder->setStringArray(L"sa", strings, 2);
    const gnr::AttributeMap* map = builder->createAttributeMap();
    // The builder is destroyed before the map is read; the map has to stand on its own.
    builder->destroy();

    Recorder recorder;
    util::copyAttributes(map, recorder);
    std::size_t count = 0;
    const wchar_t* const* keys = map->getKeys(&count);
    // Must stop the test on a mismatch, because the loop below indexes calls by key position.
    ASSERT_EQ(recorder.calls.size(), count);
    const std::map<std::wstring, std::wstring> expected = {
        {L"b", L"b bool true"},   {L"i", L"i int 7"},       {L"f", L"f float 0.500000"},
        {L"s", L"s string text"}, {L"ia", L"ia int[] 3:3"}, {L"sa", L"sa string[] 2:x"},
    };
    for (std::size_t i = 0; i < count; ++i)
        EXPECT_EQ(recorder.calls[i], expected.at(keys[i]));

    Recorder viaVisit;
    AttributableUtils::visit(map, viaVisit);
    // Both entry points must produce the same calls in the same order.
    EXPECT_EQ(viaVisit.calls, recorder.calls);
    map->destroy();

    Recorder none;
    // A null map is accepted and leads to no calls.
    AttributableUtils::visit(nullptr, none);
    EXPECT_TRUE(none.calls.empty());
}

} // namespace
