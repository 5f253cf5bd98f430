/*
 * Checks how report values become scene layer attributes: the field descriptions, the binary
 * buffers per node, the JSON per feature and the statistics. Most manager tests register attribute
 * types first, then create a storage from reports and feature ids, which also feeds the manager's
 * statistics, and then write through a JsonWriter. File output goes through a FileSystemWriter
 * into a RecordingOutput, so names and bytes are compared in memory. The serializers, the storage
 * and FloatAnalyzer are also driven directly. Expected texts are compared literally, so member
 * order and number format matter.
 */
#include "scenelayer/AttributeManager.h"
#include "scenelayer/AttributeSerializer.h"
#include "scenelayer/FileSystemWriter.h"
#include "scenelayer/FloatAnalyzer.h"

#include "common/JsonWriter.h"
#include "gnrx/Reports.h"

#include "RecordingOutput.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <stdexcept>

namespace {

using i3s::AttributeManager;
using Types = AttributeManager::ReportTypes;
using ReportsPtr = std::shared_ptr<gnrx::Reports>;

// Each call allocates a new string, so two keys of the same name are different pointers. The
// serializers are asked by plain name, so a report is found by its text.
gnrx::Reports::Key key(const wchar_t* name) {
    return std::make_shared<const std::wstring>(name);
}

ReportsPtr reports(std::vector<gnrx::Reports::BoolReport> bools, std::vector<gnrx::Reports::FloatReport> floats = {},
                   std::vector<gnrx::Reports::StringReport> strings = {}) {
    return std::make_shared<gnrx::Reports>(bools, floats, strings);
}

// The body has to open and close its own array or object, because nothing is added around it. The
// text is copied out by size before the writer goes out of scope.
std::string json(const std::function<void(JsonWriter&)>& body) {
    JsonWriter w;
    body(w);
    return std::string(w.getString(), w.getSize());
}

// Words are copied in the byte order of the machine, so a little-endian host turns 3 into 03 00 00
// 00.
std::vector<std::uint8_t> bytes(std::initializer_list<std::uint32_t> words) {
    std::vector<std::uint8_t> out(words.size() * 4);
    std::size_t i = 0;
    for (std::uint32_t w : words) {
        std::memcpy(out.data() + i, &w, 4);
        i += 4;
    }
    return out;
}

// Built from iterators, so zero bytes inside a buffer stay in the text instead of ending it.
std::string text(const std::vector<std::uint8_t>& b) {
    return std::string(b.begin(), b.end());
}

// Ids are given by first appearance and are not reassigned: b gets 1 in the first call, a gets 2
// in the second although it sorts before b. Id 0 belongs to the OID field, which is why its key is
// f_0.
TEST(AttributeManagerTest, IdsFollowFirstAppearanceAndFieldsFollowNames) {
    AttributeManager m;
    m.addAttributes({{L"b", AttributeManager::TYPE_FLOAT}});
    m.addAttributes({{L"a", AttributeManager::TYPE_BOOL}, {L"b", AttributeManager::TYPE_FLOAT}});
    EXPECT_EQ(m.getAttributes().at(L"b").id, 1);
    EXPECT_EQ(m.getAttributes().at(L"a").id, 2);
    // Fields come out in name order after OID, whatever their ids. A bool is written as an integer
    // with a coded domain: -1 disabled, 0 unknown, 1 enabled.
    EXPECT_EQ(json([&](JsonWriter& w) {
                  w.StartArray();
                  m.writeFields(w);
                  w.EndArray();
              }),
              R"([{"name":"OID","type":"velkFieldTypeOID","alias":"OBJECTID"},)"
              R"({"name":"a","type":"velkFieldTypeInteger","alias":"a","domain":{"type":"codedValue","name":"a",)"
              R"("fieldType":"velkFieldTypeInteger","codedValues":[{"name":"Disabled","code":-1},)"
              R"({"name":"Unknown","code":0},{"name":"Enabled","code":1}]}},)"
              R"({"name":"b","type":"velkFieldTypeDouble","alias":"b"}])");
    // The key carries the id while the position follows the name, so a is listed first with f_2
    // and b second with f_1. A reader must match by key, not by index.
    EXPECT_EQ(json([&](JsonWriter& w) {
                  w.StartArray();
                  m.writeAttributeStorageInfo(w);
                  w.EndArray();
              }),
              R"([{"name":"OID","key":"f_0","header":[{"property":"count","valueType":"UInt32"}],)"
              R"("ordering":["ObjectIds"],"objectIds":{"valueType":"UInt32","valuesPerElement":1}},)"
              R"({"name":"a","key":"f_2","header":[{"property":"count","valueType":"UInt32"}],)"
              R"("ordering":["attributeValues"],"attributeValues":{"valueType":"Int32","valuesPerElement":1}},)"
              R"({"name":"b","key":"f_1","header":[{"property":"count","valueType":"UInt32"}],)"
              R"("ordering":["attributeValues"],"attributeValues":{"valueType":"Float64","valuesPerElement":1}}])");
    EXPECT_EQ(json([&](JsonWriter& w) {
                  w.StartArray();
                  m.writeFieldInfos(w);
                  w.EndArray();
              }),
              R"([{"fieldName":"OID","label":"OBJECTID","visible":false},)"
              R"({"fieldName":"a","label":"a","visible":true},{"fieldName":"b","label":"b","visible":true}])");
}

// The types of one call are taken in name order, so a is already registered with id 2 when the
// conflict at x throws. A failed call therefore leaves part of its attributes behind, and x keeps
// its float type.
TEST(AttributeManagerTest, TypeConflictKeepsEarlierDefinitions) {
    AttributeManager m;
    m.addAttributes({{L"x", AttributeManager::TYPE_FLOAT}});
    try {
        m.addAttributes({{L"a", AttributeManager::TYPE_STRING}, {L"x", AttributeManager::TYPE_STRING}});
        FAIL() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Cannot have two attributes of same name and different type.");
    }
    EXPECT_EQ(m.getAttributes().size(), 2u);
    EXPECT_EQ(m.getAttributes().at(L"a").id, 2);
}

// The first unit decides here: D800 is less than FF21. Where wchar_t has 32 bits, a plain wstring
// comparison would put U+FF21 first, so this fails if the map falls back to the default order.
TEST(AttributeManagerTest, NamesOrderedByUtf16CodeUnits) {
    AttributeManager m;
    // U+10000 (the surrogate pair D800 DC00) sorts before U+FF21 in UTF-16, after it by code point.
    m.addAttributes({{L"\U00010000", AttributeManager::TYPE_STRING}, {L"\uFF21", AttributeManager::TYPE_STRING}});
    EXPECT_EQ(m.getAttributes().begin()->first, L"\U00010000");
}

// Covers the byte layout of each serializer, including entries that lack the attribute and null
// report pointers.
TEST(AttributeSerializerTest, Buffers) {
    const auto t = reports({{key(L"on"), true}});
    const auto f = reports({{key(L"on"), false}, {key(L"on"), true}}); // the first report counts
    const auto none = reports({{key(L"other"), true}});
    i3s::BoolToDomainSerializer bools;
    const std::vector<const gnrx::Reports*> three{t.get(), none.get(), f.get()};
    const auto codes = bools.serialize(L"on", three);
    // The layout is a count followed by one signed code per entry: true gives 1, a missing report
    // 0, false -1.
    EXPECT_EQ(codes, bytes({3, 1, 0, static_cast<std::uint32_t>(-1)}));

    i3s::DoubleSerializer doubles;
    const auto x = reports({}, {{key(L"h"), 2.5}});
    const auto d = doubles.serialize(L"h", {x.get(), nullptr});
    // The count takes 4 bytes and 4 bytes of padding follow, so the doubles start at offset 8, a
    // multiple of their size: 8 + 2 * 8 = 24. A null entry is stored as NaN.
    ASSERT_EQ(d.size(), 24u);
    double v[2];
    std::memcpy(v, d.data() + 8, 16);
    EXPECT_EQ(v[0], 2.5);
    EXPECT_TRUE(std::isnan(v[1]));
    EXPECT_EQ(std::vector<std::uint8_t>(d.begin(), d.begin() + 8), bytes({2, 0}));

    i3s::StringSerializer strings;
    const auto ab = reports({}, {}, {{key(L"s"), std::make_shared<const std::wstring>(L"ab")}});
    const auto s = strings.serialize(L"s", {ab.get(), nullptr});
    // The words are the count 2, the total of 4 value bytes, then a byte length per string.
    // Lengths include the terminator, so "ab" takes 3 and the null entry 1.
    auto expected = bytes({2, 4, 3, 1});
    // The explicit length 4 is needed because the literal contains zeros; without it the string
    // would stop after "ab".
    for (char c : std::string("ab\0\0", 4))
        expected.push_back(static_cast<std::uint8_t>(c));
    EXPECT_EQ(s, expected);

    // No entries: only the headers.
    EXPECT_EQ(bools.serialize(L"on", {}).size(), 4u);
    // The padding after the count is written even without values, so an empty double buffer has 8
    // bytes where the bool one has 4.
    EXPECT_EQ(doubles.serialize(L"h", {}).size(), 8u);
    EXPECT_EQ(strings.serialize(L"s", {}), bytes({0, 0}));

    // The throw does not depend on the entries: even an empty list is refused.
    try {
        i3s::UInt32Serializer().serialize(L"x", {});
        FAIL() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(),
                     "UInt32Serializer is not intended for regular serialization use but only for OID serialization.");
    }
}

// The described order has to match the buffer itself: count, total byte count, the length per
// value, then the characters. The serializer writes members only, so the caller opens the object.
TEST(AttributeSerializerTest, StringStorageInfo) {
    EXPECT_EQ(json([](JsonWriter& w) {
                  w.StartObject();
                  i3s::StringSerializer().writeStorageInfo(w);
                  w.EndObject();
              }),
              R"({"header":[{"property":"count","valueType":"UInt32"},)"
              R"({"property":"attributeValuesByteCount","valueType":"UInt32"}],)"
              R"("ordering":["attributeByteCounts","attributeValues"],)"
              R"("attributeByteCounts":{"valueType":"UInt32","valuesPerElement":1},)"
              R"("attributeValues":{"valueType":"String","encoding":"UTF-8","valuesPerElement":1}})");
}

TEST(AttributeManagerTest, NodeBuffersAndFeatureAttributes) {
    AttributeManager m;
    m.addAttributes({{L"flag", AttributeManager::TYPE_BOOL},
                     {L"h", AttributeManager::TYPE_FLOAT},
                     {L"s", AttributeManager::TYPE_STRING}});
    const auto r = reports({{key(L"flag"), true}}, {{key(L"h"), 1.5}},
                           {{key(L"s"), std::make_shared<const std::wstring>(L"x\u00e9")}});
    // Reports and feature ids are paired by index: the first id gets r, and id 2 gets no reports.
    const auto storage = m.createAttributeStorage({r, nullptr}, {0x100000007ull, 2});
    sltest::RecordingOutput output;
    i3s::FileSystemWriter writer(L"", &output, false);
    const std::string refs = json([&](JsonWriter& w) {
        w.StartArray();
        m.writeNodeAttributes(*storage, w, writer, L"nodes/3/");
        w.EndArray();
    });
    // References are relative to the node and have no extension, while the recorded file names
    // carry the nodes/3/ prefix and .bin.
    EXPECT_EQ(refs, R"([{"href":"./attributes/f_0/0"},{"href":"./attributes/f_1/0"},)"
                    R"({"href":"./attributes/f_2/0"},{"href":"./attributes/f_3/0"}])");
    ASSERT_EQ(output.outputs.size(), 4u);
    EXPECT_EQ(output.outputs[0].name, L"nodes/3/attributes/f_0/0.bin");
    EXPECT_EQ(output.outputs[0].bytes, bytes({2, 7, 2})); // an id above 2^32 keeps its low bits
    // The null reports of feature 2 still take a slot, with code 0 for unknown. Each buffer thus
    // has one value per feature in the same order as the OID buffer.
    EXPECT_EQ(output.outputs[1].bytes, bytes({2, 1, 0}));
    EXPECT_EQ(output.outputs[3].name, L"nodes/3/attributes/f_3/0.bin");
    // Four words come before the characters (count, byte total, two lengths), hence 16. The five
    // bytes are x, the two UTF-8 bytes of U+00E9, its terminator and the terminator of the empty
    // second string.
    EXPECT_EQ(text(output.outputs[3].bytes).substr(16), std::string("x\xc3\xa9\0\0", 5));

    // The lookup uses the full 64-bit id, unlike the OID buffer, which holds only 7 for this
    // feature. Bools are written here as true or false, not as domain codes.
    EXPECT_EQ(json([&](JsonWriter& w) {
                  w.StartObject();
                  m.writeFeatureAttributes(*storage, 0x100000007ull, w);
                  w.EndObject();
              }),
              R"({"attributes":[{"name":"flag","value":true},{"name":"h","value":1.5},)"
              "{\"name\":\"s\",\"value\":\"x\xc3\xa9\"}]}");
    // A feature without reports still gets an empty attributes array, because the manager knows
    // attributes. With none registered, the member is left out altogether.
    EXPECT_EQ(json([&](JsonWriter& w) {
                  w.StartObject();
                  m.writeFeatureAttributes(*storage, 2, w);
                  w.EndObject();
              }),
              R"({"attributes":[]})");
}

// With no attribute registered, even the OID field and its buffer are left out, although the
// storage holds feature 1.
TEST(AttributeManagerTest, LayerWithoutReportsWritesNothing) {
    AttributeManager m;
    const auto storage = m.createAttributeStorage({nullptr}, {1});
    sltest::RecordingOutput output;
    i3s::FileSystemWriter writer(L"", &output, false);
    // Wraps the output in a named array, so a writer that adds nothing still yields a complete
    // document.
    const auto inArray = [&](const std::function<void(JsonWriter&)>& body) {
        return json([&](JsonWriter& w) {
            w.StartObject().String("fields").StartArray();
            body(w);
            w.EndArray().EndObject();
        });
    };
    EXPECT_EQ(inArray([&](JsonWriter& w) { m.writeFields(w); }), R"({"fields":[]})");
    EXPECT_EQ(inArray([&](JsonWriter& w) { m.writeAttributeStorageInfo(w); }), R"({"fields":[]})");
    EXPECT_EQ(inArray([&](JsonWriter& w) { m.writeStatisticsInfo(w, writer, L""); }), R"({"fields":[]})");
    EXPECT_EQ(inArray([&](JsonWriter& w) { m.writeNodeAttributes(*storage, w, writer, L"nodes/0/"); }),
              R"({"fields":[]})");
    EXPECT_EQ(json([&](JsonWriter& w) {
                  w.StartObject();
                  m.writeFeatureAttributes(*storage, 1, w);
                  w.EndObject();
              }),
              "{}");
    EXPECT_TRUE(output.outputs.empty());
}

// Entries keep insertion order, while getFeatureIds returns a sorted set. Merging into {7, 1}
// appends only the ids not present yet, 3 and 9.
TEST(AttributeStorageTest, MergeRemoveClone) {
    const auto r1 = reports({});
    const auto r2 = reports({});
    i3s::AttributeStorageImpl a({{7, r1}, {1, nullptr}});
    const i3s::AttributeStorageImpl b({{3, nullptr}, {7, r2}, {9, nullptr}});
    a.merge(b);
    std::vector<std::uint64_t> ids;
    for (const auto& e : a.getEntries())
        ids.push_back(e.featureId);
    EXPECT_EQ(ids, (std::vector<std::uint64_t>{7, 1, 3, 9}));
    // r1 and r2 are equally empty, so only the pointer comparison can tell which entry for 7
    // survived.
    EXPECT_EQ(a.getEntries()[0].reports, r1); // A's entry for 7 stays
    // The clone is taken before the removals and keeps its own entry list, so it still has id 1.
    // The reports themselves are shared, not copied. Removing the absent id 42 changes nothing.
    const auto copy = a.clone();
    a.remove(1);
    a.remove(42);
    EXPECT_EQ(a.getFeatureIds(), (std::set<std::uint64_t>{3, 7, 9}));
    EXPECT_EQ(copy->getFeatureIds(), (std::set<std::uint64_t>{1, 3, 7, 9}));
    EXPECT_EQ(copy->getEntries()[0].reports.get(), r1.get());
}

// The value counts go by feature id across calls: 5 and 6 count once each, giving 2. The total
// adds the size of each call instead, 2 + 1 = 3.
TEST(AttributeManagerTest, FeatureSeenTwiceIsCountedOnceButTotalsGrowByBoth) {
    AttributeManager m;
    m.addAttributes({{L"on", AttributeManager::TYPE_BOOL}});
    const auto r = reports({{key(L"on"), true}});
    m.createAttributeStorage({r, r}, {5, 6});
    m.createAttributeStorage({r}, {5});
    const auto& s = m.getAttributes().at(L"on").statistics;
    EXPECT_EQ(s.trueCount, 2);
    EXPECT_EQ(s.total, 3);
}

// A name is usable as title if it is free or already a string attribute. Otherwise _1, _2 and so
// on are tried under the same rule, so a string name_1 is taken while a float name_1 leads on to
// name_2.
TEST(AttributeManagerTest, PopupTitleField) {
    const struct {
        Types types;
        const char* title;
    } cases[] = {
        {{}, "name"},
        {{{L"name", AttributeManager::TYPE_STRING}}, "name"},
        {{{L"name", AttributeManager::TYPE_FLOAT}}, "name_1"},
        {{{L"name", AttributeManager::TYPE_BOOL}, {L"name_1", AttributeManager::TYPE_FLOAT}}, "name_2"},
        {{{L"name", AttributeManager::TYPE_BOOL}, {L"name_1", AttributeManager::TYPE_STRING}}, "name_1"},
    };
    for (const auto& c : cases) {
        AttributeManager m;
        m.addAttributes(c.types);
        EXPECT_EQ(m.getPopupTitleField(), c.title);
    }
}

std::string statistics(const i3s::AttributeSerializer& s, const AttributeManager::AttributeStatistics& st) {
    return json([&](JsonWriter& w) { s.writeStatistics(w, st); });
}

// The unknown count is derived: 5 - 3 - 1 = 1. Values are listed by falling count, and on a tie 0
// comes before -1. The histogram instead runs by value from -1 to 1.
TEST(AttributeStatisticsTest, BoolDocument) {
    AttributeManager::AttributeStatistics st;
    st.trueCount = 3;
    st.falseCount = 1;
    st.total = 5;
    EXPECT_EQ(statistics(i3s::BoolToDomainSerializer(), st),
              R"({"stats":{"totalValuesCount":5,"mostFrequentValues":[{"value":1,"count":3},)"
              R"({"value":0,"count":1},{"value":-1,"count":1}],"histogram":{"minimum":-1,"maximum":1,)"
              R"("counts":[1,1,3]}}})");
}

// The input maps a value to its count, so this is 1, 1, 3. The variance divides by the full count:
// (1 + 1 + 9) / 3 - (5 / 3)^2 = 8/9.
TEST(AttributeStatisticsTest, FloatAnalyzer) {
    const i3s::FloatAnalyzer a({{1.0, 2}, {3.0, 1}});
    EXPECT_EQ(a.count, 3);
    EXPECT_EQ(a.min, 1);
    EXPECT_EQ(a.max, 3);
    EXPECT_EQ(a.sum, 5);
    EXPECT_DOUBLE_EQ(a.avg, 5.0 / 3);
    EXPECT_DOUBLE_EQ(a.variance, 8.0 / 9);
    EXPECT_DOUBLE_EQ(a.stddev, std::sqrt(8.0 / 9));
    ASSERT_EQ(a.histogram->counts.size(), 256u);
    EXPECT_EQ(a.histogram->counts[0], 2u);
    // The maximum belongs to the last bucket. A plain scaling of (value - min) / (max - min) by
    // 256 would give index 256, one past the end.
    EXPECT_EQ(a.histogram->counts[255], 1u);
    // Pairs are (count, value), the reverse of the input, sorted by rising count.
    EXPECT_EQ(a.frequencies, (std::vector<std::pair<std::int32_t, double>>{{1, 3.0}, {2, 1.0}}));

    // A single distinct value makes the range zero wide, so no bucket can be found by division.
    // All 6 go into bucket 0.
    const i3s::FloatAnalyzer one({{4.25, 6}});
    EXPECT_EQ(one.histogram->counts[0], 6u);
    EXPECT_EQ(one.variance, 0);

    // Equal counts: the larger value first.
    AttributeManager::AttributeStatistics st;
    st.floatCounts = {{1.0, 1}, {2.0, 1}};
    const std::string doc = statistics(i3s::DoubleSerializer(), st);
    EXPECT_NE(doc.find(R"("mostFrequentValues":[{"value":2.0,"count":1},{"value":1.0,"count":1}])"), std::string::npos)
        << doc;
    // rfind limited to position 0 tests for a prefix, so the rest of the long histogram need not
    // be spelled out.
    EXPECT_EQ(doc.rfind(R"({"stats":{"min":1.0,"max":2.0,"sum":3.0,"avg":1.5,"variance":0.25,"stddev":0.5,)"
                        R"("histogram":{"minimum":1.0,"maximum":2.0,"counts":[1,)",
                        0),
              0u)
        << doc;
}

// Without values the mean would be 0 / 0, and NaN has no JSON form, so zeros are written. The
// histogram still has its 256 buckets.
TEST(AttributeStatisticsTest, FloatWithoutValuesWritesZeros) {
    const std::string doc = statistics(i3s::DoubleSerializer(), {});
    std::string zeros;
    for (int i = 0; i < 256; ++i)
        zeros += i == 0 ? "0" : ",0";
    EXPECT_EQ(doc, R"({"stats":{"min":0.0,"max":0.0,"sum":0.0,"avg":0.0,"variance":0.0,"stddev":0.0,)"
                   R"("histogram":{"minimum":0.0,"maximum":0.0,"counts":[)" +
                       zeros + R"(]},"mostFrequentValues":[]}})");
}

// The total written is the sum of the string counts, 600 + 5 = 605, not the total field set to
// 1000. All the v names have four digits, so text order equals number order and ties run down from
// v1599.
TEST(AttributeStatisticsTest, StringDocument) {
    AttributeManager::AttributeStatistics st;
    for (int i = 0; i < 600; ++i)
        st.stringCounts[L"v" + std::to_wstring(1000 + i)] = 1;
    st.stringCounts[L"top"] = 5;
    st.total = 1000;
    const std::string doc = statistics(i3s::StringSerializer(), st);
    EXPECT_EQ(doc.rfind(R"({"stats":{"totalValuesCount":605,"mostFrequentValues":[{"value":"top","count":5},)"
                        R"({"value":"v1599","count":1},{"value":"v1598","count":1},)",
                        0),
              0u)
        << doc.substr(0, 200);
    // The search includes both quotes, so totalValuesCount and mostFrequentValues do not match.
    // The 601 distinct strings are cut to 500 entries.
    std::size_t entries = 0;
    for (std::size_t at = doc.find("\"value\""); at != std::string::npos; at = doc.find("\"value\"", at + 1))
        ++entries;
    EXPECT_EQ(entries, 500u);
}

// The returned storage is dropped on purpose: the statistics gathered while creating it stay in
// the manager. The reference omits both the layer path and the .json that the recorded file name
// has.
TEST(AttributeManagerTest, StatisticsInfoWritesOneDocumentPerAttribute) {
    AttributeManager m;
    m.addAttributes({{L"h", AttributeManager::TYPE_FLOAT}});
    m.createAttributeStorage({reports({}, {{key(L"h"), 2.0}})}, {1});
    sltest::RecordingOutput output;
    i3s::FileSystemWriter writer(L"", &output, false);
    EXPECT_EQ(json([&](JsonWriter& w) {
                  w.StartArray();
                  m.writeStatisticsInfo(w, writer, L"layers/0/");
                  w.EndArray();
              }),
              R"([{"key":"f_1","name":"h","href":"./statistics/f_1/0"}])");
    ASSERT_EQ(output.outputs.size(), 1u);
    EXPECT_EQ(output.outputs[0].name, L"layers/0/statistics/f_1/0.json");
    EXPECT_EQ(text(output.outputs[0].bytes).rfind(R"({"stats":{"min":2.0,"max":2.0,"sum":2.0,)", 0), 0u);
}

} // namespace
