/*
 * Checks the writers against the reader: record trees go out in 7.4 binary, 7.5 binary and text
 * form, and must come back equal. Binary results are compared with the input itself, text results
 * with widenedForText of it, because text does not keep the width of a number. Other tests compute
 * the expected offsets by hand and look at the written bytes, so that a mistake shared by writer
 * and reader is still noticed. The streaming tests rely on the writer's order of calls: an
 * optional prepareArrays before the write it serves, a matching end for each begin, and finish
 * last.
 */
#include "FbxTestSupport.h"

#include "fbxrec/PluginRegistry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <thread>

using namespace fbxrec;
using namespace fbxtest;

namespace {

// A difference in size returns from this helper only, not from the calling test, and keeps the
// loop from indexing past the shorter list. Records are compared one by one so that a failure
// names the first-level record it lies in.
void expectSameTrees(const std::vector<Record>& expected, const std::vector<Record>& actual, const char* form) {
    ASSERT_EQ(expected.size(), actual.size()) << form;
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_TRUE(expected[i] == actual[i]) << form << ": top-level record " << i << " (" << expected[i].name << ")";
}

// Counts levels, not edges: a record without children is 1, a parent of such a record is 2.
int depthOf(const Record& r) {
    int d = 0;
    for (const Record& c : r.children)
        d = std::max(d, depthOf(c));
    return d + 1;
}

} // namespace

TEST(FbxRecordRoundTrip, SeededRandomTreesComeBackEqualInEveryForm) {
    // Fixed seeds make a failure repeatable.
    for (std::uint32_t seed : {1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u}) {
        const std::vector<Record> trees = RandomTrees(seed).make(6);
        // Makes sure that the generated trees really are nested six levels deep; shallow ones
        // would leave nested end offsets untested.
        ASSERT_EQ(depthOf(trees[0]), 6);
        for (Form form : {Form::Binary74, Form::Binary75}) {
            const Document doc = readDocument(writeForm(form, trees));
            EXPECT_TRUE(doc.binary);
            EXPECT_EQ(doc.version, form == Form::Binary74 ? 7400u : 7500u);
            expectSameTrees(trees, doc.records, formName(form));
        }
        const Document text = readDocument(writeForm(Form::Ascii, trees));
        EXPECT_FALSE(text.binary);
        EXPECT_EQ(text.version, 7500u);
        // The text reader yields 64-bit integers and doubles for plain numbers, so an int16 or a
        // float in the tree cannot come back as the type it was. The expected side is widened in
        // the same way first.
        expectSameTrees(widenedForText(trees), text.records, "ascii");
    }
}

TEST(FbxRecordRoundTrip, EveryPropertyTypeAndEdgeValueSurvives) {
    const double tiny = std::numeric_limits<double>::denorm_min();
    // Each array type appears empty, since its type then has to survive without any element to
    // show it. nextafter(1.0, 2.0) differs from 1.0 in the last bit alone, so rounding on the way
    // would show.
    const std::vector<Record> records = {Record(
        "Values", {std::int16_t(-32768), true, false, std::int32_t(std::numeric_limits<std::int32_t>::min()), 0.1f,
                   std::nextafter(1.0, 2.0), tiny, -0.0, std::numeric_limits<double>::max(),
                   std::int64_t(std::numeric_limits<std::int64_t>::min()), std::vector<float>{}, std::vector<double>{},
                   std::vector<std::int64_t>{}, std::vector<std::int32_t>{}, std::vector<std::uint8_t>{}, std::string(),
                   RawBytes{}, std::string("quote \" and &quot; stay apart? no: only the quote"),
                   std::numeric_limits<double>::infinity()})};
    // A binary property carries its type, so the result is compared with the records as they are,
    // without widening.
    for (Form form : {Form::Binary74, Form::Binary75})
        expectSameTrees(records, readDocument(writeForm(form, records)).records, formName(form));

    // The text form cannot tell "&quot;" typed by hand from an escaped quote; everything else
    // comes back, finite doubles bit for bit.
    std::vector<Record> textSafe = records;
    // 17 is the zero-based position of the string with the quotes in the list above. A value added
    // before it moves the index.
    textSafe[0].properties[17] = Property(std::string("quote \" in text"));
    const Bytes text = writeForm(Form::Ascii, textSafe);
    const std::string s(text.begin(), text.end());
    EXPECT_NE(s.find("\"quote &quot; in text\""), std::string::npos) << s;
    expectSameTrees(widenedForText(textSafe), readDocument(text).records, "ascii");
}

TEST(FbxRecordRoundTrip, BinaryLayoutHasSignatureNullRecordsAndFooter) {
    const std::vector<Record> records = {Record("Parent", {std::int32_t(7)}, {Record("Empty"), Record("Leaf", {1.5})})};
    for (Form form : {Form::Binary74, Form::Binary75}) {
        const Bytes b = writeForm(form, records);
        const std::uint32_t version = form == Form::Binary74 ? 7400 : 7500;
        // A NULL record is a header filled with zeros: three fields of 4 bytes in 7.4 or 8 bytes
        // in 7.5, and one byte for the name length. That gives 3 * 4 + 1 = 13 and 3 * 8 + 1 = 25,
        // which is why the header size below is the same number.
        const std::size_t nullSize = form == Form::Binary74 ? 13 : 25;
        static const std::uint8_t signature[] = {0x4B, 0x61, 0x79, 0x64, 0x61, 0x72, 0x61, 0x20, 0x46, 0x42, 0x58, 0x20,
                                                 0x42, 0x69, 0x6E, 0x61, 0x72, 0x79, 0x20, 0x20, 0x00, 0x1A, 0x00};
        ASSERT_GT(b.size(), 200u);
        EXPECT_EQ(std::memcmp(b.data(), signature, 23), 0);
        std::uint32_t v;
        std::memcpy(&v, b.data() + 23, 4);
        EXPECT_EQ(v, version);

        // Parent: header, name, property; Empty with its NULL record; Leaf without; the NULL
        // closing Parent's children and the one closing the top-level list.
        const std::size_t header = nullSize;
        // The bare numbers are name lengths (5 for Empty, 4 for Leaf, 6 for Parent) and the 9
        // bytes of a double: type letter and value. An int32 takes 5 in the same way.
        const std::size_t parentProps = 5, emptyRec = header + 5 + nullSize, leafRec = header + 4 + 9;
        // In 7.5 this is 27 + 25 + 6 + 5 + 55 + 38 + 25 = 181, in 7.4 it is 27 + 13 + 6 + 5 + 31 +
        // 26 + 13 = 121.
        const std::size_t parentEnd = 27 + header + 6 + parentProps + emptyRec + leafRec + nullSize;
        std::uint64_t end = 0;
        // The end offset is 4 bytes wide in 7.4 and 8 in 7.5. end starts at zero because the short
        // copy fills only half of it.
        std::memcpy(&end, b.data() + 27, form == Form::Binary74 ? 4 : 8);
        EXPECT_EQ(end, parentEnd);
        // The NULL record before parentEnd belongs to Parent and is included in its end offset;
        // the one after it closes the top level.
        for (std::size_t i = 0; i < nullSize; ++i)
            EXPECT_EQ(b[parentEnd - nullSize + i], 0) << i;
        for (std::size_t i = 0; i < nullSize; ++i)
            EXPECT_EQ(b[parentEnd + i], 0) << i;

        // Footer: code, zeros to a 16-byte boundary, 4 zeros, version, 120 zeros, the closing bytes.
        const std::size_t footerAt = parentEnd + nullSize;
        // The outer remainder turns a full 16 into 0 when the position is already aligned. In 7.5
        // footerAt is 206, and 206 + 16 = 222 leaves 14, so 2 zeros follow. In 7.4 it is 134, and
        // 150 leaves 6, so 10 follow.
        const std::size_t pad = (16 - (footerAt + 16) % 16) % 16;
        ASSERT_EQ(b.size(), footerAt + 16 + pad + 4 + 4 + 120 + 16);
        std::memcpy(&v, b.data() + footerAt + 16 + pad + 4, 4);
        EXPECT_EQ(v, version);
        static const std::uint8_t closing[] = {0xF8, 0x5A, 0x8C, 0x6A, 0xDE, 0xF5, 0xD9, 0x7E,
                                               0xEC, 0xE9, 0x0C, 0xE3, 0x75, 0x8F, 0x29, 0x0B};
        EXPECT_EQ(std::memcmp(b.data() + b.size() - 16, closing, 16), 0);
    }
}

// A record with properties and no children, written with an empty nested list (the NULL record
// in binary, an empty body in text) or without one (it ends with its properties): each form
// reads back to the same records, the one that follows it included.
TEST(FbxRecordRoundTrip, EmptyNestedListIsWrittenOnRequestAndReadEitherWay) {
    const Record layer("AnimationLayer", {std::int64_t(9), "AnimLayer::a", ""});
    // Follows the layer so that a reader which misjudges where the layer ends would lose or garble
    // this record. It has a child and thus a nested list in either run.
    const Record next("Model", {std::int64_t(10), "Model::m", "Null"}, {Record("Version", {std::int32_t(232)})});
    const std::vector<Record> expected = {Record("Objects", {}, {layer, next})};
    for (Form form : {Form::Binary74, Form::Binary75, Form::Ascii}) {
        for (bool withList : {true, false}) {
            SCOPED_TRACE(std::string(formName(form)) + (withList ? " with the list" : " without"));
            MemoryStream out;
            WriteOptions options;
            options.version = form == Form::Binary74 ? 7400 : 7500;
            auto writer = form == Form::Ascii ? makeAsciiWriter(out, options) : makeBinaryWriter(out, options);
            // Objects is opened by hand because writeWithList and write have to be chosen for one
            // child alone. The begin needs its end before finish.
            writer->begin("Objects", {});
            if (withList)
                writer->writeWithList(layer);
            else
                writer->write(layer);
            writer->write(next);
            writer->end();
            writer->finish();
            const Bytes b = out.bytes();
            if (form == Form::Ascii) {
                const std::string s(b.begin(), b.end());
                const std::string line = "\tAnimationLayer: 9, \"AnimLayer::a\", \"\"";
                // The text that follows the layer's line is part of the search, so an empty body
                // is found only when it was asked for.
                EXPECT_NE(s.find(line + (withList ? " {\n\t}\n\tModel: " : "\n\tModel: ")), std::string::npos) << s;
                expectSameTrees(widenedForText(expected), readDocument(b).records, "ascii");
            } else {
                // Objects' header and name, then the layer's header: its end offset is its
                // properties' end, or that and a NULL record.
                const std::size_t header = form == Form::Binary74 ? 13 : 25;
                // 7 is the length of the name Objects, which has no properties, so its first child
                // starts right behind the name.
                const std::size_t layerAt = 27 + header + 7;
                // 14 is the length of the layer's name. An int64 takes a type letter and 8 bytes,
                // a string a type letter, a 4-byte length and its characters. In 7.5 the sum is 59
                // + 25 + 14 + 9 + 17 + 5 = 129.
                const std::size_t propertiesEnd = layerAt + header + 14 + (1 + 8) + (1 + 4 + 12) + (1 + 4);
                std::uint64_t end = 0;
                std::memcpy(&end, b.data() + layerAt, form == Form::Binary74 ? 4 : 8);
                EXPECT_EQ(end, propertiesEnd + (withList ? header : 0));
                // Does nothing without the list, as end then equals propertiesEnd. With it, the
                // bytes in between must form the NULL record.
                for (std::size_t i = propertiesEnd; i < end; ++i)
                    EXPECT_EQ(b[i], 0) << i;
                expectSameTrees(expected, readDocument(b).records, formName(form));
            }
            // Model is missing from both answers because its child gives it a nested list. The
            // layer is reported only when it was written without one.
            EXPECT_EQ(objectRecordsWithoutList(b),
                      withList ? std::vector<std::string>{} : std::vector<std::string>{"AnimationLayer"});
        }
    }
}

TEST(FbxRecordRoundTrip, ArraysAboveTheThresholdAreDeflated) {
    struct Case {
        std::size_t elements;
        std::uint32_t encoding;
    };
    // 128 bytes stay raw, 136 are deflated (default threshold).
    for (const Case& c : {Case{0, 0}, Case{16, 0}, Case{17, 1}, Case{5000, 1}}) {
        std::vector<double> values(c.elements, 0.25);
        const std::vector<Record> records = {Record("A", {values})};
        const Bytes b = writeForm(Form::Binary75, records);
        // File start, record header and one-byte name put the property at 53. The element count
        // follows its type letter and the encoding follows the count: 0 for raw, 1 for deflated.
        const std::size_t propertyAt = 27 + 25 + 1;
        ASSERT_EQ(b[propertyAt], 'd');
        std::uint32_t count, encoding;
        std::memcpy(&count, b.data() + propertyAt + 1, 4);
        std::memcpy(&encoding, b.data() + propertyAt + 5, 4);
        EXPECT_EQ(count, c.elements);
        EXPECT_EQ(encoding, c.encoding) << c.elements;
        EXPECT_TRUE(readDocument(b).records == records);
    }
}

TEST(FbxRecordRoundTrip, TextFormStartsWithItsVersionLineAndKeepsArraysAndQuotes) {
    const std::vector<Record> records = {
        Record("Objects", {}, {Record("Vertices", {std::vector<double>{0.0, 1.5, -2.0}}), Record("Name", {"a\"b"})})};
    const Bytes b = writeForm(Form::Ascii, records);
    const std::string s(b.begin(), b.end());
    EXPECT_EQ(s.substr(0, s.find('\n')), "; FBX 7.5.0 project file");
    EXPECT_NE(s.find("Vertices: *3 {"), std::string::npos) << s;
    // Whole doubles keep their ".0". The text reader takes an array without fractions for
    // integers, as the Idx array in the next test shows, so 0.0 and -2.0 could otherwise lose
    // their type.
    EXPECT_NE(s.find("a: 0.0,1.5,-2.0"), std::string::npos) << s;
    EXPECT_NE(s.find("\"a&quot;b\""), std::string::npos) << s;
}

TEST(FbxRecordRoundTrip, TextReaderTakesCommentsBareLettersAndBase64Content) {
    // Covers input in shapes the writer need not produce itself: a comment after an opening brace,
    // a record with no value, values continued on the next line, an array broken inside its list,
    // exponents and a leading plus sign.
    const std::string text = "; FBX 7.4.0 project file\n"
                             "; a comment\n"
                             "Model: 12, \"Model::Box\", \"Mesh\" { ; trailing comment\n"
                             "\tShading: T\n"
                             "\tCulling: \"CullingOff\"\n"
                             "\tFlag: W\n"
                             "\tEmpty: \n"
                             "\tContent: , \"aGVs\",\n\t\t\"bG8=\"\n"
                             "\tIdx: *4 {\n\t\ta: 0,1,\n\t\t2,-4\n\t}\n"
                             "\tBig: *1 {\n\t\ta: 4294967296\n\t}\n"
                             "\tReal: 1e3, -2.5E-1, +3\n"
                             "}\n";
    const Document doc = readDocument(Bytes(text.begin(), text.end()));
    EXPECT_FALSE(doc.binary);
    EXPECT_EQ(doc.version, 7400u);
    ASSERT_EQ(doc.records.size(), 1u);
    const Record& m = doc.records[0];
    EXPECT_TRUE((m.properties == std::vector<Property>{std::int64_t(12), "Model::Box", "Mesh"}));
    // A bare T is read as the boolean true, while another bare letter, W, is kept as a string.
    EXPECT_TRUE(m.child("Shading")->properties == std::vector<Property>{true});
    EXPECT_EQ(m.child("Flag")->properties.at(0).string(), "W");
    EXPECT_TRUE(m.child("Empty")->properties.empty());
    // The empty place before the first comma is no property, and the two quoted pieces are joined
    // into one RawBytes at index 0.
    const RawBytes* content = m.child("Content")->properties.at(0).get<RawBytes>();
    ASSERT_NE(content, nullptr);
    EXPECT_EQ(std::string(content->bytes.begin(), content->bytes.end()), "hello");
    EXPECT_TRUE((m.child("Idx")->properties == std::vector<Property>{std::vector<std::int32_t>{0, 1, 2, -4}}));
    // 4294967296 is 2^32 and does not fit into 32 bits, so this array comes back as int64 where
    // Idx came back as int32.
    EXPECT_TRUE(m.child("Big")->properties == std::vector<Property>{std::vector<std::int64_t>{4294967296}});
    // A number with an exponent is a double even when it is whole; +3 has neither point nor
    // exponent and is an int64.
    EXPECT_TRUE((m.child("Real")->properties == std::vector<Property>{1000.0, -0.25, std::int64_t(3)}));
}

// Writing records one at a time through the writer must give the very bytes of writeForm, so
// callers may stream a large scene without changing the file.
TEST(FbxRecordRoundTrip, StreamedWriterMatchesTheWholeTreeWriter) {
    const std::vector<Record> trees = RandomTrees(42).make(4);
    for (Form form : {Form::Binary75, Form::Ascii}) {
        MemoryStream out;
        auto writer = form == Form::Ascii ? makeAsciiWriter(out) : makeBinaryWriter(out);
        for (const Record& r : trees)
            writer->write(r);
        writer->finish();
        EXPECT_EQ(out.bytes(), writeForm(form, trees)) << formName(form);
    }
}

// Every array property of the record and its children.
void collectArrays(const Record& r, std::vector<const Property*>& out) {
    for (const Property& p : r.properties)
        if (p.isArray())
            out.push_back(&p);
    for (const Record& c : r.children)
        collectArrays(c, out);
}

TEST(FbxRecordRoundTrip, ArraysDeflatedAheadGiveTheSameFile) {
    const std::vector<Record> trees = RandomTrees(7).make(4);
    std::vector<double> large(5000);
    // Sine values hardly repeat, so their deflated bytes depend on the data more than a constant
    // array's would.
    for (std::size_t i = 0; i < large.size(); ++i)
        large[i] = std::sin(double(i));
    std::vector<Record> records = trees;
    // The first two arrays take 40000 and 12000 bytes and are deflated. The two floats take 8
    // bytes and stay raw, so the announced list also holds an array with nothing to deflate ahead.
    records.push_back(Record("Large", {large, std::vector<std::int32_t>(3000, 7), std::vector<float>(2, 1.0f)}));
    // Runs the tasks on threads of their own, last first.
    const auto parallel = [](std::size_t count, const std::function<void(std::size_t)>& task) {
        // Calls task once for every index below count and returns when all are done. The reversed
        // start makes it unlikely that results arrive in list order, so a writer depending on that
        // order would show.
        std::vector<std::thread> threads;
        for (std::size_t i = count; i-- > 0;)
            threads.emplace_back([&task, i] { task(i); });
        // Joined before returning, because the threads hold a reference to task.
        for (std::thread& t : threads)
            t.join();
    };
    // Without options.parallel the arrays are still announced, so preparing them is tested apart
    // from threading.
    for (const bool threaded : {false, true}) {
        for (const std::uint32_t version : {7400u, 7500u}) {
            WriteOptions options;
            options.version = version;
            if (threaded)
                options.parallel = parallel;
            MemoryStream out;
            auto writer = makeBinaryWriter(out, options);
            for (const Record& r : records) {
                std::vector<const Property*> arrays;
                collectArrays(r, arrays);
                // Announced for one record at a time, just before that record is written. The
                // pointers refer to the properties inside r, the same objects that write then
                // visits.
                writer->prepareArrays(arrays);
                writer->write(r);
            }
            writer->finish();
            WriteOptions plain;
            plain.version = version;
            MemoryStream expected;
            // The reference writer gets no announcement at all and deflates as it writes.
            auto reference = makeBinaryWriter(expected, plain);
            for (const Record& r : records)
                reference->write(r);
            reference->finish();
            EXPECT_EQ(out.bytes(), expected.bytes()) << version << (threaded ? " threaded" : "");
        }
    }
}

TEST(FbxRecordRoundTrip, AnArrayAnnouncedButNotWrittenLendsItsBytesToNoOther) {
    MemoryStream out;
    auto writer = makeBinaryWriter(out);
    std::vector<double> announced(1000, 2.5);
    const Property first(std::move(announced));
    // first stays alive to the end of the test, so the announced pointer never dangles.
    const Property* list[] = {&first};
    writer->prepareArrays(list);
    // A second announcement forgets the first; an array of the same size then writes its own bytes.
    writer->prepareArrays({});
    // Same element count as the announced array but other values: bytes kept from the announcement
    // would fit here by size and show up as 2.5 instead of -1.0.
    const Property second(std::vector<double>(1000, -1.0));
    writer->write(Record("Other", {second}));
    // Written after its announcement was dropped, so it has to come out complete without the work
    // done ahead.
    writer->write(Record("First", {first}));
    writer->finish();
    const Document doc = readDocument(out.bytes());
    ASSERT_EQ(doc.records.size(), 2u);
    EXPECT_TRUE(doc.records[0].properties == std::vector<Property>{second});
    EXPECT_TRUE(doc.records[1].properties == std::vector<Property>{first});
}

TEST(FbxRecordRoundTrip, RegistryAnswersItsIdsAndMinusOneOtherwise) {
    struct Case {
        const char* description;
        int writer;
        int reader;
    };
    // The lookups are separate: a writer's description is unknown to the reader lookup and the
    // reverse. A similar text such as the 6.0 one gets -1, not the nearest entry.
    for (const Case& c :
         {Case{"FBX binary (*.fbx)", kBinaryWriterId, -1}, Case{"FBX ascii (*.fbx)", kAsciiWriterId, -1},
          Case{"FBX (*.fbx)", -1, kReaderId}, Case{"FBX 6.0 binary (*.fbx)", -1, -1}, Case{"", -1, -1}}) {
        EXPECT_EQ(PluginRegistry::findWriterIdByDescription(c.description), c.writer) << c.description;
        EXPECT_EQ(PluginRegistry::findReaderIdByDescription(c.description), c.reader) << c.description;
    }
    // Equal ids would make the two forms impossible to tell apart once the description has been
    // looked up.
    EXPECT_NE(kBinaryWriterId, kAsciiWriterId);
}
