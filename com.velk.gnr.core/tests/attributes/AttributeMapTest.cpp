/*
 * Exercises the attribute map and its builder from creation to destruction. A builder collects
 * typed entries and hands out maps that are copies of its content, and it can be created, reset or
 * updated from an existing map. The helpers check the status of each creation and wrap the result
 * in a shared owner, whose last copy destroys the object. Other tests compare the XML output and
 * its buffer handling, and let many threads read one map.
 */
#include "gnr/AttributeMap.h"
#include "gnr/AttributeMapBuilder.h"
#include "gnr/Log.h"
#include "gnr/LogHandler.h"
#include "gnrx/GNRUtils.h"

#include "gnrtest/TempDir.h"

#include "gnrtest/LogRecorder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

using PT = gnr::Attributable::PrimitiveType;
using MapPtr = gnrx::GNRUtils::ObjectPtr<const gnr::AttributeMap>;
using BuilderPtr = gnrx::GNRUtils::ObjectPtr<gnr::AttributeMapBuilder>;

// Collects every record of the log core while it lives.
using CapturedLog = gnrtest::ScopedLogRecorder;

// A map of another implementation: the builder must refuse it.
class ForeignMap : public gnr::AttributeMap {
public:
    // Answers as an empty map would. The count must not be null here, while the status may be.
    const wchar_t* const* getKeys(size_t* count, gnr::Status* status) const override {
        *count = 0;
        if (status)
            *status = gnr::STATUS_OK;
        return nullptr;
    }
    bool hasKey(const wchar_t*, gnr::Status*) const override { return false; }
    PrimitiveType getType(const wchar_t*, gnr::Status*) const override { return PT_UNDEFINED; }
    bool getBool(const wchar_t*, gnr::Status*) const override { return false; }
    int32_t getInt(const wchar_t*, gnr::Status*) const override { return 0; }
    double getFloat(const wchar_t*, gnr::Status*) const override { return 0; }
    const wchar_t* getString(const wchar_t*, gnr::Status*) const override { return nullptr; }
    const bool* getBoolArray(const wchar_t*, size_t*, gnr::Status*) const override { return nullptr; }
    const int32_t* getIntArray(const wchar_t*, size_t*, gnr::Status*) const override { return nullptr; }
    const double* getFloatArray(const wchar_t*, size_t*, gnr::Status*) const override { return nullptr; }
    const wchar_t* const* getStringArray(const wchar_t*, size_t*, gnr::Status*) const override { return nullptr; }
    const char* toXML(char* buffer, size_t*, gnr::Status*) const override { return buffer; }
    // Public, so that a test can keep a foreign map on the stack.
    ~ForeignMap() override = default;
};

// The status starts as an error, so the OK must come from create. The returned owner destroys the
// builder when its last copy goes.
BuilderPtr newBuilder() {
    gnr::Status st = gnr::STATUS_UNSPECIFIED_ERROR;
    BuilderPtr b(gnr::AttributeMapBuilder::create(&st));
    EXPECT_EQ(gnr::STATUS_OK, st);
    return b;
}

// Takes a snapshot and leaves the builder's content in place, so a test can call it repeatedly.
// Used as a temporary, as in mapOf(*b)->getInt(...), the map lives until the end of that
// statement.
MapPtr mapOf(gnr::AttributeMapBuilder& b) {
    gnr::Status st = gnr::STATUS_UNSPECIFIED_ERROR;
    MapPtr m(b.createAttributeMap(&st));
    EXPECT_EQ(gnr::STATUS_OK, st);
    return m;
}

size_t keyCount(const gnr::Attributable& a) {
    size_t n = 0;
    a.getKeys(&n);
    return n;
}

std::string xmlOf(const gnr::Object& o) {
    return gnrx::GNRUtils::objectToXML(&o);
}

// Counts the records that have this level and contain the text anywhere. The conditional covers
// the whole condition, so a record adds 1 if both parts hold and 0 otherwise.
int countOf(const std::vector<gnrtest::LogRecorder::Record>& records, gnr::LogLevel level, const std::wstring& text) {
    int n = 0;
    for (const auto& [message, recordLevel] : records)
        n += recordLevel == level && message.find(text) != std::wstring::npos ? 1 : 0;
    return n;
}

// Expected for a null map as well as for a foreign one, so one text serves both passes of the
// refusal test.
const std::wstring kForeign = L"Foreign AttributeMap implementations are not supported.";

} // namespace

TEST(AttributeMapBuilder, CreateAndResetEmptiesTheBuilder) {
    BuilderPtr b = newBuilder();
    EXPECT_EQ(gnr::STATUS_OK, b->setInt(L"n", 5));
    gnr::Status st = gnr::STATUS_UNSPECIFIED_ERROR;
    // Hands the content to the map and empties the builder in one call.
    MapPtr first(b->createAttributeMapAndReset(&st));
    EXPECT_EQ(gnr::STATUS_OK, st);
    EXPECT_EQ(5, first->getInt(L"n"));
    // A second map from the same builder must have no keys, which shows that the first call really
    // cleared it.
    MapPtr second(b->createAttributeMapAndReset(&st));
    EXPECT_EQ(0u, keyCount(*second));
    // The builder goes on working, and its new content never reaches the first map.
    EXPECT_EQ(gnr::STATUS_OK, b->setFloat(L"n", 1.5));
    // The builder accepted a float for a key that held an int before the reset, so the type was
    // released too, while the first map still has its int.
    EXPECT_EQ(PT::PT_INT, first->getType(L"n"));
}

TEST(AttributeMapBuilder, MapsAreIndependentCopies) {
    BuilderPtr b = newBuilder();
    b->setString(L"s", L"v");
    // A plain pointer, because this map is destroyed by hand below, before the second one is read.
    const gnr::AttributeMap* one = b->createAttributeMap();
    MapPtr two = mapOf(*b);
    // Destroying one map must leave the other's string intact, so the two cannot share storage
    // that the first one frees.
    one->destroy();
    EXPECT_STREQ(L"v", two->getString(L"s"));
    EXPECT_EQ(1u, keyCount(*two));
    // The builder keeps its content.
    EXPECT_EQ(gnr::STATUS_KEY_ALREADY_TAKEN, b->setInt(L"s", 1));
}

// Each call refuses the map with the same status, but the effect on the builder differs: creating
// gives an empty one, resetting clears it, and updating leaves it as it was.
TEST(AttributeMapBuilder, NullAndForeignMapsAreRefused) {
    ForeignMap foreign;
    BuilderPtr source = newBuilder();
    source->setInt(L"x", 1);
    for (const gnr::AttributeMap* bad :
         {static_cast<const gnr::AttributeMap*>(nullptr), static_cast<const gnr::AttributeMap*>(&foreign)}) {
        // Created anew in each pass, so the count at the end covers the calls of that pass alone.
        CapturedLog log;
        gnr::Status st = gnr::STATUS_OK;
        BuilderPtr fromBad(gnr::AttributeMapBuilder::createFromAttributeMap(bad, &st));
        EXPECT_EQ(gnr::STATUS_ILLEGAL_VALUE, st);
        // An error status still comes with a builder, which the caller has to release as usual.
        ASSERT_TRUE(fromBad);
        EXPECT_EQ(gnr::STATUS_OK, fromBad->setInt(L"y", 2)); // empty but usable
        EXPECT_EQ(1u, keyCount(*mapOf(*fromBad)));

        BuilderPtr reset = newBuilder();
        reset->setInt(L"z", 3);
        reset->resetFromAttributeMap(bad, &st);
        EXPECT_EQ(gnr::STATUS_ILLEGAL_VALUE, st);
        // The old key is gone although the reset was refused. Content that must survive a bad map
        // should go through the update call instead.
        EXPECT_EQ(0u, keyCount(*mapOf(*reset)));

        BuilderPtr update = newBuilder();
        update->setInt(L"z", 3);
        // The flag that permits replacing is set, and a refused map must still change nothing.
        update->updateFromAttributeMap(bad, true, &st);
        EXPECT_EQ(gnr::STATUS_ILLEGAL_VALUE, st);
        EXPECT_EQ(3, mapOf(*update)->getInt(L"z")); // unchanged

        // One fatal record for each of the three refused calls: create, reset and update.
        EXPECT_EQ(3, countOf(log.records, gnr::LOG_FATAL, kForeign));
    }
}

TEST(AttributeMapBuilder, CreateAndResetFromOwnMapsCopyEverything) {
    BuilderPtr b = newBuilder();
    const double values[] = {1.0, 2.0};
    b->setFloatArray(L"fa", values, 2);
    b->setBool(L"b", true);
    MapPtr map = mapOf(*b);

    gnr::Status st = gnr::STATUS_UNSPECIFIED_ERROR;
    BuilderPtr copy(gnr::AttributeMapBuilder::createFromAttributeMap(map.get(), &st));
    EXPECT_EQ(gnr::STATUS_OK, st);
    BuilderPtr reset = newBuilder();
    // This key must disappear in the reset. If it stayed, the key count below would be 3 instead
    // of 2.
    reset->setInt(L"gone", 1);
    reset->resetFromAttributeMap(map.get(), &st);
    EXPECT_EQ(gnr::STATUS_OK, st);
    // Both builders are expected to hold the same two entries, whether they were created from the
    // map or reset to it.
    for (gnr::AttributeMapBuilder* builder : {copy.get(), reset.get()}) {
        MapPtr m = mapOf(*builder);
        EXPECT_EQ(2u, keyCount(*m));
        size_t n = 0;
        const double* fa = m->getFloatArray(L"fa", &n);
        ASSERT_EQ(2u, n);
        EXPECT_EQ(2.0, fa[1]);
        EXPECT_TRUE(m->getBool(L"b"));
    }
}

// The map holds a float under the key and the builder an int. The flag decides whether the update
// is refused or replaces the entry together with its type.
TEST(AttributeMapBuilder, UpdateOnTypeClash) {
    BuilderPtr other = newBuilder();
    other->setFloat(L"k", 2.5);
    MapPtr map = mapOf(*other);

    {
        // Limited to this block, so the recorder is gone before the permitted update runs.
        CapturedLog log;
        BuilderPtr b = newBuilder();
        b->setInt(L"k", 1);
        gnr::Status st = gnr::STATUS_OK;
        // With false, a clash of types stops the update, and the builder keeps its int 1.
        b->updateFromAttributeMap(map.get(), false, &st);
        EXPECT_EQ(gnr::STATUS_KEY_ALREADY_TAKEN, st);
        EXPECT_EQ(1, mapOf(*b)->getInt(L"k"));
        const auto records = log.records;
        // Exactly one record is expected, and the lines below read it by index.
        ASSERT_EQ(1u, records.size());
        EXPECT_EQ(gnr::LOG_ERROR, records[0].second);
        EXPECT_NE(std::wstring::npos, records[0].first.find(L"'k'"));    // the key
        EXPECT_NE(std::wstring::npos, records[0].first.find(L"type 4")); // int, held by the builder
        EXPECT_NE(std::wstring::npos, records[0].first.find(L"aborted"));
    }
    BuilderPtr b = newBuilder();
    b->setInt(L"k", 1);
    gnr::Status st = gnr::STATUS_UNSPECIFIED_ERROR;
    b->updateFromAttributeMap(map.get(), true, &st);
    EXPECT_EQ(gnr::STATUS_OK, st);
    MapPtr merged = mapOf(*b);
    // The entry has changed from int to float, which a plain setFloat on this key would have
    // refused.
    EXPECT_EQ(PT::PT_FLOAT, merged->getType(L"k"));
    EXPECT_EQ(2.5, merged->getFloat(L"k"));
}

TEST(AttributeMapBuilder, UpdateReplacesEqualTypesAndKeepsOwnKeys) {
    BuilderPtr other = newBuilder();
    other->setString(L"s", L"new");
    // Empty arrays are passed on as null with count 0, and the update must still create their keys
    // with the right type.
    other->setStringArray(L"empty", nullptr, 0);
    other->setBoolArray(L"noBools", nullptr, 0);
    MapPtr map = mapOf(*other);

    BuilderPtr b = newBuilder();
    b->setString(L"s", L"old");
    b->setInt(L"own", 9);
    gnr::Status st = gnr::STATUS_UNSPECIFIED_ERROR;
    // The flag is false, yet the string is replaced, because equal types are no clash.
    b->updateFromAttributeMap(map.get(), false, &st);
    EXPECT_EQ(gnr::STATUS_OK, st);
    MapPtr merged = mapOf(*b);
    EXPECT_STREQ(L"new", merged->getString(L"s"));
    EXPECT_EQ(9, merged->getInt(L"own"));
    // Starts at 3 so that the 0 below must come from the getter.
    size_t n = 3;
    EXPECT_EQ(nullptr, merged->getStringArray(L"empty", &n, &st));
    EXPECT_EQ(0u, n);
    EXPECT_EQ(gnr::STATUS_OK, st);
    EXPECT_EQ(PT::PT_BOOL_ARRAY, merged->getType(L"noBools"));
}

TEST(AttributeMapXML, EmptyMapAndBuilder) {
    BuilderPtr b = newBuilder();
    MapPtr map = mapOf(*b);
    EXPECT_EQ("<attributable>\n</attributable>", xmlOf(*map));
    // The builder puts its own element directly around the map's text, with no line break between
    // the tags.
    EXPECT_EQ("<AttributeMapBuilder><attributable>\n</attributable></AttributeMapBuilder>", xmlOf(*b));
}

TEST(AttributeMapXML, EntriesAndBufferProtocol) {
    BuilderPtr b = newBuilder();
    // The key contains a markup character, which must appear as &lt; inside the attribute.
    b->setInt(L"a<b", -3);
    MapPtr map = mapOf(*b);
    const std::string expected =
        "<attributable>\n\t<attribute key=\"a&lt;b\" value=\"-3\" type=\"int\"/>\n</attributable>";
    EXPECT_EQ(expected, xmlOf(*map));

    gnr::Status st = gnr::STATUS_OK;
    char untouched[4] = {'x', 'x', 'x', 'x'};
    // A size of 0 asks for the length alone. The text has 79 characters, so the call reports 80
    // with the terminator and leaves the buffer untouched.
    size_t size = 0;
    map->toXML(untouched, &size, &st);
    EXPECT_EQ(gnr::STATUS_STRING_TRUNCATED, st);
    EXPECT_EQ(expected.size() + 1, size);
    EXPECT_EQ('x', untouched[0]);

    char small[8];
    // The size is both input and output, so it must be set again after the previous call changed
    // it. Eight bytes hold seven characters, "<attrib", and the terminator.
    size = sizeof small;
    map->toXML(small, &size, &st);
    EXPECT_EQ(gnr::STATUS_STRING_TRUNCATED, st);
    EXPECT_EQ("<attrib", std::string(small));

    // A builder reports 0 even when its text was cut; the size still tells the whole length.
    size = sizeof small;
    st = gnr::STATUS_UNSPECIFIED_ERROR;
    b->toXML(small, &size, &st);
    EXPECT_EQ(gnr::STATUS_OK, st);
    // The two builder tags add 21 and 22 characters to the map's 79, and the terminator makes it
    // 123.
    EXPECT_EQ(std::string("<AttributeMapBuilder>").size() + expected.size() +
                  std::string("</AttributeMapBuilder>").size() + 1,
              size);
}

// Every value type, with markup characters and non-ASCII text in keys and values, gives a
// well-formed document.
TEST(AttributeMapXML, DocumentWithEveryTypeIsWellFormed) {
    // Holds the five characters that XML escapes, and code points that take two, three and four
    // bytes in UTF-8.
    const std::wstring odd = L"&<>\"' \u00e4\u4e2d\U0001F600";
    BuilderPtr b = newBuilder();
    const bool bools[] = {true, false};
    const int32_t ints[] = {1, -2};
    const double doubles[] = {0.5, 1e10};
    const wchar_t* strings[] = {odd.c_str(), L"plain"};
    // A different prefix for each type keeps the keys distinct although all share the same odd
    // text.
    ASSERT_EQ(gnr::STATUS_OK, b->setString((L"s" + odd).c_str(), odd.c_str()));
    ASSERT_EQ(gnr::STATUS_OK, b->setFloat((L"f" + odd).c_str(), -0.25));
    ASSERT_EQ(gnr::STATUS_OK, b->setBool((L"b" + odd).c_str(), true));
    ASSERT_EQ(gnr::STATUS_OK, b->setInt((L"i" + odd).c_str(), 42));
    ASSERT_EQ(gnr::STATUS_OK, b->setStringArray((L"sa" + odd).c_str(), strings, 2));
    ASSERT_EQ(gnr::STATUS_OK, b->setFloatArray((L"fa" + odd).c_str(), doubles, 2));
    ASSERT_EQ(gnr::STATUS_OK, b->setBoolArray((L"ba" + odd).c_str(), bools, 2));
    ASSERT_EQ(gnr::STATUS_OK, b->setIntArray((L"ia" + odd).c_str(), ints, 2));
    // An array without elements must give an element without items, which the last text check
    // looks for.
    ASSERT_EQ(gnr::STATUS_OK, b->setIntArray(L"none", nullptr, 0));
    MapPtr map = mapOf(*b);

    size_t size = 0;
    // The first call passes no buffer and learns the size, and the second fills a string of that
    // size.
    map->toXMLDocument(nullptr, &size);
    std::string text(size, '\0');
    gnr::Status st = gnr::STATUS_UNSPECIFIED_ERROR;
    map->toXMLDocument(text.data(), &size, &st);
    ASSERT_EQ(gnr::STATUS_OK, st);
    // The reported size includes the terminator, which must not end up in the file as an extra
    // zero byte.
    text.resize(size - 1);
    EXPECT_NE(std::string::npos, text.find("type=\"float_array\"><item>0.5</item>"));
    EXPECT_NE(std::string::npos, text.find("key=\"none\" type=\"int_array\"></attribute>"));

    // The directory object has to live until xmllint has read the file inside it.
    gnrtest::TempDir dir;
    const auto file = dir.path() / "map.xml";
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // command starts. Binary mode keeps line ends as they are.
    std::ofstream(file, std::ios::binary) << text;
    const std::string command = "xmllint --noout '" + file.string() + "' 2>&1";
    // Needs xmllint on the path, as a missing tool also gives a non-zero result. The document is
    // printed when the check fails.
    EXPECT_EQ(0, std::system(command.c_str())) << text;
    std::cout << text << std::endl;
}

TEST(ObjectPtr, LastOwnerDestroys) {
    BuilderPtr b = newBuilder();
    b->setInt(L"i", 1);
    MapPtr first = mapOf(*b);
    {
        // Copying the owner shares the object and makes no second map, so the end of this block
        // must not destroy it.
        MapPtr second = first; // shares
        EXPECT_EQ(first.get(), second.get());
    }
    EXPECT_EQ(1, first->getInt(L"i")); // still alive (asan would report a use after free)
    MapPtr empty(nullptr);             // a null object is never destroyed
    EXPECT_FALSE(empty);
}

// Sixteen threads read one published map at once; the lazily built key list and string-array
// pointers must come out whole and the same for all.
TEST(AttributeMapConcurrency, SixteenReadersOfOnePublishedMap) {
    BuilderPtr b = newBuilder();
    std::vector<std::wstring> texts;
    for (int i = 0; i < 50; ++i)
        texts.push_back(L"value " + std::to_wstring(i));
    // Collected after all texts are in place, because a growing vector may move its strings and
    // leave earlier pointers dangling.
    std::vector<const wchar_t*> pointers;
    for (const auto& t : texts)
        pointers.push_back(t.c_str());
    for (int i = 0; i < 50; ++i) {
        // Fifty ints and fifty string arrays give the 100 keys that each thread expects.
        b->setInt((L"i" + std::to_wstring(i)).c_str(), i);
        b->setStringArray((L"sa" + std::to_wstring(i)).c_str(), pointers.data(), pointers.size());
    }
    // Nothing asks this map for keys or arrays before the threads start, so the first build of its
    // lists happens while they compete.
    MapPtr map(b->createAttributeMapAndReset());

    // Each thread writes to its own slot here and in the next vector, so no lock is needed.
    std::vector<int> failures(16, 0);
    std::vector<const wchar_t* const*> keyLists(16, nullptr);
    std::vector<std::thread> threads;
    for (int t = 0; t < 16; ++t) {
        // The thread number is captured by value, since the loop changes it while threads run. The
        // rest is captured by reference and outlives the threads because they are joined below.
        threads.emplace_back([&, t] {
            size_t n = 0;
            gnr::Status st = gnr::STATUS_UNSPECIFIED_ERROR;
            keyLists[t] = map->getKeys(&n, &st);
            // The set drops duplicates, so a size of 100 means that the listed keys are all
            // different.
            std::set<std::wstring> keys(keyLists[t], keyLists[t] + n);
            if (st != gnr::STATUS_OK || n != 100 || keys.size() != 100)
                ++failures[t];
            for (int i = 0; i < 50; ++i) {
                // Each thread starts three keys further on, so different entries are requested at
                // the same time. Thread 5 starts at 15, wraps to 0 when i is 35, and still visits
                // all fifty.
                const int k = (i + t * 3) % 50;
                if (map->getInt((L"i" + std::to_wstring(k)).c_str()) != k)
                    ++failures[t];
                size_t count = 0;
                const wchar_t* const* sa = map->getStringArray((L"sa" + std::to_wstring(k)).c_str(), &count, &st);
                if (st != gnr::STATUS_OK || count != 50 || std::wstring(sa[k]) != texts[k])
                    ++failures[t];
            }
        });
    }
    // All threads must have ended before their results are read.
    for (auto& th : threads)
        th.join();
    EXPECT_EQ(std::vector<int>(16, 0), failures);
    // The set of sixteen pointers equals a set of one only if each thread received the same key
    // list.
    EXPECT_EQ(std::set<const wchar_t* const*>{keyLists[0]},
              std::set<const wchar_t* const*>(keyLists.begin(), keyLists.end()));
}
