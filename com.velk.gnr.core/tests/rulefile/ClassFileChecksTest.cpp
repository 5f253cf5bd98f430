#include "TestUtil.h"

#include "gnr/Log.h"
#include "gnrx/StatusException.h"
#include "util/base/RuntimeErrorST.h"

#include "gnrtest/LogRecorder.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <stdexcept>

namespace srb::test {
namespace {

using gnrtest::AnnotationSpec;
using gnrtest::ClassFileWriter;
using gnrtest::ElementValueSpec;

// Reads `writer` and returns the failure text; "" when reading succeeds.
template <typename Exception> std::string failureOf(const std::string& bytes) {
    try {
        readClass(bytes);
    } catch (const Exception& e) {
        return e.what();
    }
    return "";
}

int statusOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const gnrx::StatusException& e) {
        return e.getStatus();
    }
    return 0;
}

TEST(ClassFileChecks, MagicAndVersion) {
    ClassFileWriter badMagic;
    badMagic.setMagic(0xCAFEBABF);
    testing::internal::CaptureStderr();
    EXPECT_EQ(failureOf<std::runtime_error>(badMagic.str()), "SRB file contains invalid magic word '0xcafebabf'");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "invalid magic: 0xcafebabf\n");

    ClassFileWriter smallMagic;
    smallMagic.setMagic(0x00000ABC);
    testing::internal::CaptureStderr();
    EXPECT_EQ(failureOf<std::runtime_error>(smallMagic.str()), "SRB file contains invalid magic word '0x00000abc'");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "invalid magic: 0xabc\n");

    struct VersionCase {
        std::uint16_t major, minor;
        bool accepted;
    };
    for (const VersionCase& c : {VersionCase{50, 0, true}, VersionCase{50, 65535, true}, VersionCase{0, 7, true},
                                 VersionCase{51, 0, false}, VersionCase{65535, 3, false}}) {
        ClassFileWriter writer;
        writer.setVersion(c.major, c.minor);
        SCOPED_TRACE(std::to_string(c.major) + "." + std::to_string(c.minor));
        if (c.accepted) {
            const auto info = readClass(writer);
            EXPECT_EQ(info->majorVersion, c.major);
            EXPECT_EQ(info->minorVersion, c.minor);
        } else {
            testing::internal::CaptureStderr();
            const std::string version = std::to_string(c.major) + "." + std::to_string(c.minor);
            EXPECT_EQ(failureOf<std::runtime_error>(writer.str()),
                      "SRB file contains bytecode of version " + version + ", not supported.");
            EXPECT_EQ(testing::internal::GetCapturedStderr(), "Unknown version" + version + "\n");
        }
    }
}

TEST(ClassFileChecks, PoolShapes) {
    // Count 1: an empty pool, and this class 0 is the empty this class.
    ClassFileWriter empty;
    const auto info = readClass(empty);
    EXPECT_EQ(info->constantPoolCount, 1);
    EXPECT_EQ(info->constantPool->count(), 1);
    EXPECT_EQ(info->thisClass, nullptr);
    EXPECT_EQ(info->superClass, nullptr);

    // Count 0 has no slot at all.
    ClassFileWriter none;
    none.setConstantPoolCount(0);
    EXPECT_EQ(statusOf([&] { readClass(none); }), gnr::STATUS_SRB_ERROR);

    // Tag 15 in slot 5.
    ClassFileWriter unknownTag;
    for (int i = 1; i <= 4; ++i)
        unknownTag.integer(i);
    unknownTag.rawEntry(15, {0x01, 0x02, 0x03});
    testing::internal::CaptureStderr();
    EXPECT_EQ(failureOf<util::RuntimeErrorST>(unknownTag.str()), "Unknown tag");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Unknown tag @ 5:15:\n");

    // Tag 0 is unknown too.
    ClassFileWriter zeroTag;
    zeroTag.rawEntry(0, {});
    testing::internal::CaptureStderr();
    EXPECT_EQ(failureOf<util::RuntimeErrorST>(zeroTag.str()), "Unknown tag");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Unknown tag @ 1:0:\n");

    // A Long in the middle leaves the next slot empty; a Long in the last slot completes the pool.
    ClassFileWriter longs;
    const auto first = longs.longInteger(-7);
    const auto second = longs.integer(9);
    const auto last = longs.longInteger(5);
    longs.setConstantPoolCount(static_cast<std::uint16_t>(last + 1));
    const auto read = readClass(longs);
    EXPECT_EQ(second, first + 2);
    EXPECT_EQ(read->constantPool->find(first)->getText(), "-7");
    EXPECT_EQ(read->constantPool->find(first + 1), nullptr);
    EXPECT_EQ(read->constantPool->find(second)->getText(), "9");
    EXPECT_EQ(read->constantPool->find(last)->getText(), "5");
}

TEST(ClassFileChecks, ThisClassIndex) {
    ClassFileWriter outside;
    outside.integer(1);
    outside.setThisClass(2);
    testing::internal::CaptureStderr();
    EXPECT_EQ(failureOf<std::runtime_error>(outside.str()),
              "Reading SRB failed (class index 2 not in pool (count 2)).");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "this_class_index not in pool: 2 >= 2\n");

    // Anything but a Class entry is refused: a name-and-type's description describes this class.
    ClassFileWriter notAClass;
    notAClass.setThisClass(notAClass.nameAndType("x", "I"));
    EXPECT_EQ(statusOf([&] { readClass(notAClass); }), gnr::STATUS_SRB_ERROR);

    // With this class 0 the description of a name-and-type uses an empty class text.
    ClassFileWriter emptyThis;
    const auto init = emptyThis.nameAndType("<init>", "(I[[Ljava/lang/String;)V");
    const auto field = emptyThis.nameAndType("size", "[J");
    const auto info = readClass(emptyThis);
    EXPECT_EQ(info->constantPool->find(init)->getDescription(), "(int, java.lang.String[][])");
    EXPECT_EQ(info->constantPool->find(field)->getDescription(), "[long size");

    ClassFileWriter named;
    named.setThisClass(named.classRef("a/B$C"));
    const auto method = named.nameAndType("<init>", "(Z)V");
    const auto call = named.nameAndType("go", "(La/B;)Ljava/lang/Object;");
    const auto namedInfo = readClass(named);
    EXPECT_EQ(namedInfo->constantPool->find(method)->getDescription(), "Class a.B.C(boolean)");
    EXPECT_EQ(namedInfo->constantPool->find(call)->getDescription(), "java.lang.Object go(a.B)");
}

TEST(ClassFileChecks, ClassNameIndexIsCheckedAfterTheWholeFile) {
    auto make = [](bool complete) {
        ClassFileWriter writer;
        writer.utf8("SourceFile");
        writer.classAt(4); // the pool count
        writer.utf8("Sample.srl");
        writer.addAttribute(writer.sourceFile(3));
        std::string bytes = writer.str();
        if (!complete)
            bytes.resize(bytes.size() - 1);
        return bytes;
    };
    gnr::setLogLevel(gnr::LOG_TRACE);
    {
        gnrtest::ScopedLogRecorder handler;
        try {
            readClass(make(true));
            ADD_FAILURE() << "no failure";
        } catch (const gnrx::StatusException& e) {
            EXPECT_EQ(e.getStatus(), gnr::STATUS_SRB_ERROR);
            EXPECT_STREQ(e.what(), "SRB error.");
        }
        ASSERT_EQ(handler.records.size(), 1u);
        EXPECT_NE(handler.records[0].first.find(L"SRB file contains illegal name index)."), std::wstring::npos);
        EXPECT_EQ(handler.records[0].second, gnr::LOG_ERROR);
    }
    // Cut short, the file fails for its end before the index is looked at.
    try {
        readClass(make(false));
        FAIL() << "no failure";
    } catch (const gnrx::StatusException& e) {
        EXPECT_NE(std::string(e.what()).find("truncated"), std::string::npos) << e.what();
    }
}

TEST(ClassFileChecks, IndexesAreCheckedBeforeTheyAreFollowed) {
    // A reference whose class index names a Utf8 entry reads; its text fails.
    ClassFileWriter writer;
    const auto text = writer.utf8("text");
    const auto nat = writer.nameAndType("m", "()V");
    const auto cls = writer.classRef("a/B");
    const auto badClass = writer.refAt(10, text, nat);
    const auto badNat = writer.refAt(9, cls, cls);
    const auto outside = writer.refAt(11, 200, nat);
    const auto empty = writer.refAt(10, 0, nat);
    const auto info = readClass(writer);
    const ConstantPool& pool = *info->constantPool;

    struct RefCase {
        std::uint16_t index;
        std::string message;
        std::string line;
    };
    const auto n = [](int v) { return std::to_string(v); };
    for (const RefCase& c : {
             RefCase{badClass, "Reading SRB error:  pool[" + n(text) + "] != CPEClass",
                     "CPERef : pool[" + n(text) + "] != CPEClass \n"},
             RefCase{badNat, "Reading SRB error:  pool[" + n(cls) + "] !=  CPENameAndType",
                     "CPERef : pool[" + n(cls) + "] != CPENameAndType \n"},
             RefCase{outside, "Reading SRB error:  pool[200] != CPEClass", "CPERef : pool[200] != CPEClass \n"},
             RefCase{empty, "Reading SRB error:  pool[0] != CPEClass", "CPERef : pool[0] != CPEClass \n"},
         }) {
        testing::internal::CaptureStderr();
        try {
            pool.find(c.index)->getText();
            ADD_FAILURE() << "no failure for " << c.index;
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.line);
    }
    testing::internal::CaptureStderr();
    EXPECT_THROW(pool.find(badClass)->getDescription(), std::runtime_error);
    testing::internal::GetCapturedStderr();

    // Kinds that must name Utf8 entries fail with status 33 once the whole file is read.
    const std::vector<std::function<void(ClassFileWriter&)>> malformed = {
        [](ClassFileWriter& w) { w.classAt(w.integer(3)); },                            // Class naming an Integer
        [](ClassFileWriter& w) { w.classAt(w.nextIndex()); },                           // Class naming itself
        [](ClassFileWriter& w) { w.stringAt(w.nextIndex()); },                          // String naming itself
        [](ClassFileWriter& w) { w.stringAt(40); },                                     // String outside the pool
        [](ClassFileWriter& w) { w.nameAndTypeAt(w.utf8("n"), w.longInteger(1) + 1); }, // empty slot
        [](ClassFileWriter& w) { w.setSuperClass(w.utf8("a/B")); },                     // super class not a Class
        [](ClassFileWriter& w) { w.addInterface(50); },                                 // interface outside the pool
        [](ClassFileWriter& w) { w.addField(0, 0, w.utf8("I")); },                      // field name in slot 0
        [](ClassFileWriter& w) { w.addMethod(0, w.utf8("m"), w.integer(4)); },          // descriptor not Utf8
        [](ClassFileWriter& w) {
            w.addAttribute({77, {}, {}});
        }, // attribute name outside the pool
    };
    for (std::size_t i = 0; i < malformed.size(); ++i) {
        ClassFileWriter w;
        malformed[i](w);
        EXPECT_EQ(statusOf([&] { readClass(w); }), gnr::STATUS_SRB_ERROR) << "case " << i;
    }

    // A Class with name_index 0 reads (its dump leaves the name out); only its text fails.
    ClassFileWriter zeroName;
    const auto zeroClass = zeroName.classAt(0);
    const auto zeroInfo = readClass(zeroName);
    EXPECT_EQ(dumpText(*zeroInfo->constantPool->find(zeroClass)), "{tag=Class; name_index=0}");
    EXPECT_EQ(statusOf([&] { zeroInfo->constantPool->find(zeroClass)->getText(); }), gnr::STATUS_SRB_ERROR);
}

TEST(ClassFileChecks, LengthsAndTruncation) {
    // Negative lengths keep the length error.
    ClassFileWriter unicode;
    unicode.rawEntry(2, {0xFF, 0xFF, 0xFF, 0xFE});
    EXPECT_THROW(readClass(unicode), std::length_error);

    ClassFileWriter code;
    code.addAttribute(code.raw("Code", {0, 1, 0, 1, 0x80, 0, 0, 0}));
    EXPECT_THROW(readClass(code), std::length_error);

    ClassFileWriter unknown;
    unknown.addAttribute(unknown.raw("Velk.Big", {}, 0x80000000u));
    EXPECT_THROW(readClass(unknown), std::length_error);

    // Large lengths of a small file fail for its end, without allocating what they declare.
    ClassFileWriter bigUnicode;
    bigUnicode.rawEntry(2, {0x7F, 0xFF, 0xFF, 0xFF, 'a'});
    EXPECT_EQ(statusOf([&] { readClass(bigUnicode); }), gnr::STATUS_SRB_ERROR);

    ClassFileWriter bigUnknown;
    bigUnknown.addAttribute(bigUnknown.raw("Velk.Big", {1, 2, 3}, 0x7FFFFFFFu));
    EXPECT_EQ(statusOf([&] { readClass(bigUnknown); }), gnr::STATUS_SRB_ERROR);

    ClassFileWriter bigCode;
    bigCode.addAttribute(bigCode.raw("Code", {0, 1, 0, 1, 0x7F, 0xFF, 0xFF, 0xFF, 0xB1}));
    EXPECT_EQ(statusOf([&] { readClass(bigCode); }), gnr::STATUS_SRB_ERROR);

    EXPECT_EQ(statusOf([] { readClass(std::string()); }), gnr::STATUS_SRB_ERROR);
    EXPECT_EQ(statusOf([] { readClass(std::string("\xCA\xFE\xBA", 3)); }), gnr::STATUS_SRB_ERROR);
}

TEST(ClassFileChecks, NestingIsLimited) {
    auto nestedArrays = [](int depth) {
        ClassFileWriter w;
        ElementValueSpec value = ElementValueSpec::constant('s', w.utf8("leaf"));
        for (int i = 0; i < depth; ++i)
            value = ElementValueSpec::array({value});
        w.addAttribute(w.annotations(true, {AnnotationSpec{w.utf8("LA;"), {{w.utf8("v"), value}}}}));
        return w;
    };
    EXPECT_NO_THROW(readClass(nestedArrays(60)));
    EXPECT_EQ(statusOf([&] { readClass(nestedArrays(100)); }), gnr::STATUS_SRB_ERROR);
    // Deep enough to overflow the stack without the limit.
    ClassFileWriter deep;
    gnrtest::Bytes content = {0, 1};
    ClassFileWriter::put2(content, deep.utf8("LA;"));
    ClassFileWriter::put2(content, 1);
    ClassFileWriter::put2(content, deep.utf8("v"));
    for (int i = 0; i < 200000; ++i)
        content.insert(content.end(), {'[', 0, 1});
    content.push_back('Z');
    ClassFileWriter::put2(content, deep.integer(1));
    deep.addAttribute(deep.raw("RuntimeVisibleAnnotations", content));
    EXPECT_EQ(statusOf([&] { readClass(deep); }), gnr::STATUS_SRB_ERROR);

    auto nestedCode = [](int depth) {
        ClassFileWriter w;
        gnrtest::AttributeBytes attribute = w.code(0, 0, {0xB1});
        for (int i = 0; i < depth; ++i)
            attribute = w.code(0, 0, {0xB1}, {}, {attribute});
        w.addAttribute(attribute);
        return w;
    };
    EXPECT_NO_THROW(readClass(nestedCode(60)));
    EXPECT_EQ(statusOf([&] { readClass(nestedCode(70)); }), gnr::STATUS_SRB_ERROR);

    // Field types: 255 array dimensions are allowed, more are refused, without recursion.
    std::vector<std::string> names;
    EXPECT_EQ(parseFieldType(std::string(255, '[') + "I;rest", names), ";rest");
    EXPECT_EQ(names.back(), std::string(255, '[') + "int");
    EXPECT_EQ(statusOf([&] { parseFieldType(std::string(256, '[') + "I", names); }), gnr::STATUS_SRB_ERROR);
    EXPECT_EQ(statusOf([&] { parseFieldType(std::string(65535, '['), names); }), gnr::STATUS_SRB_ERROR);
}

TEST(ClassFileChecks, FieldTypes) {
    struct TypeCase {
        std::string descriptor, name, rest;
    };
    for (const TypeCase& c : {TypeCase{"B", "byte", ""}, TypeCase{"CI", "char", "I"}, TypeCase{"D", "double", ""},
                              TypeCase{"F", "float", ""}, TypeCase{"I", "int", ""}, TypeCase{"J", "long", ""},
                              TypeCase{"S", "short", ""}, TypeCase{"V", "void", ""}, TypeCase{"Z", "boolean", ""},
                              TypeCase{"La/b/C$D;Z", "a.b.C$D", "Z"}, TypeCase{"[[La/B;", "[[a.B", ""}}) {
        std::vector<std::string> names = {"before"};
        EXPECT_EQ(parseFieldType(c.descriptor, names), c.rest) << c.descriptor;
        EXPECT_EQ(names, (std::vector<std::string>{"before", c.name})) << c.descriptor;
    }
    std::vector<std::string> names;
    testing::internal::CaptureStderr();
    try {
        parseFieldType("Q", names);
        ADD_FAILURE() << "no failure";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Reading SRB failed: Unknown field type: Q");
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "unknown field type:Q\n");
    EXPECT_EQ(statusOf([&] { parseFieldType("La/B", names); }), gnr::STATUS_SRB_ERROR);
    EXPECT_EQ(dottedName("[[La/B$C;"), "La.B.C;[][]");
    EXPECT_EQ(dottedName("a/B$C"), "a.B.C");
}

TEST(ClassFileChecks, NumberTexts) {
    struct NumberCase {
        std::function<std::uint16_t(ClassFileWriter&)> add;
        std::string text;
        std::string description;
    };
    const std::vector<NumberCase> cases = {
        {[](ClassFileWriter& w) { return w.integer(-2147483647 - 1); }, "-2147483648", "Integer -2147483648"},
        {[](ClassFileWriter& w) { return w.longInteger(-9000000000LL); }, "-9000000000", "Long -9000000000"},
        {[](ClassFileWriter& w) { return w.floating(0.1f); }, "0.100000001", "Float 0.1"},
        {[](ClassFileWriter& w) { return w.floating(-std::numeric_limits<float>::infinity()); }, "-inf", "Float -inf"},
        {[](ClassFileWriter& w) { return w.floating(std::numeric_limits<float>::quiet_NaN()); }, "nan", "Float nan"},
        {[](ClassFileWriter& w) { return w.doubleFloat(0.1); }, "0.10000000000000001", "Double 0.1"},
        {[](ClassFileWriter& w) { return w.doubleFloat(1e300); }, "1.0000000000000001e+300", "Double 1e+300"},
        {[](ClassFileWriter& w) { return w.doubleFloat(-std::numeric_limits<double>::quiet_NaN()); }, "-nan",
         "Double -nan"},
    };
    for (const NumberCase& c : cases) {
        ClassFileWriter w;
        const auto index = c.add(w);
        const auto info = readClass(w);
        EXPECT_EQ(info->constantPool->find(index)->getText(), c.text);
        EXPECT_EQ(info->constantPool->find(index)->getDescription(), c.description);
    }
}

TEST(AttributeChecks, RecordedLengthsAndContent) {
    ClassFileWriter w;
    const auto value = w.integer(5);
    const auto file = w.utf8("R.srl");
    // Wrong declared lengths: these kinds read exactly their structure.
    gnrtest::AttributeBytes constant = w.constantValue(value);
    constant.declaredLength = 9;
    gnrtest::AttributeBytes source = w.sourceFile(file);
    source.declaredLength = 0;
    w.addField(0, w.utf8("f"), w.utf8("I"), {constant});
    w.addAttribute(source);
    w.addAttribute(w.synthetic(7));
    w.addAttribute(w.raw("Velk.Three", {0x0A, 0xB0, 0xFF}));
    // Two parameters: the u2 count, then exactly one annotation each.
    w.addAttribute(
        w.parameterAnnotations(false, {AnnotationSpec{w.utf8("LP;"), {}}, AnnotationSpec{w.utf8("LQ;"), {}}}));
    w.addAttribute(w.deprecated(0));
    w.appendTrailing({0xDE, 0xAD});
    const std::string bytes = w.str();
    std::istringstream in(bytes);
    const ClassInfo info(in);
    EXPECT_EQ(static_cast<std::size_t>(in.tellg()), bytes.size() - 2);

    const Attribute& constantRead = *info.fields[0]->attributes[0];
    EXPECT_EQ(constantRead.length, 2);
    EXPECT_EQ(dumpText(constantRead),
              "name=ConstantValue; attribute_length=2, constant_value_index=" + std::to_string(value) + " [5]");
    ASSERT_EQ(info.attributes.size(), 5u);
    EXPECT_EQ(info.attributes[0]->length, 2);
    EXPECT_EQ(info.attributes[1]->length, 0);
    EXPECT_EQ(dumpText(*info.attributes[1]), "name=Synthetic; attribute_length=0");
    EXPECT_EQ(info.attributes[2]->length, 3);
    EXPECT_EQ(dumpText(*info.attributes[2]), "\n0A B0 FF ");
    const auto* parameters =
        dynamic_cast<const AttributeRuntimeInvisibleParameterAnnotations*>(info.attributes[3].get());
    ASSERT_NE(parameters, nullptr);
    EXPECT_EQ(parameters->numParameters, 2);
    ASSERT_EQ(parameters->annotations.size(), 2u);
    EXPECT_EQ(info.constantPool->find(parameters->annotations[1]->type_index)->getText(), "LQ;");
    EXPECT_EQ(dumpText(*parameters)
                  .find("name=RuntimeInvisibleParameterAnnotations; attribute_length=0; "
                        "num_parametes=2; parameter_annotations={\n          [0]={\ntype_index="),
              0u);
    EXPECT_TRUE(info.deprecated);
    EXPECT_TRUE(info.synthetic);

    // Seventeen bytes wrap after the sixteenth.
    ClassFileWriter wide;
    wide.addAttribute(wide.raw("X", gnrtest::Bytes(17, 0x5C)));
    const auto wideInfo = readClass(wide);
    std::string expected = "\n";
    for (int i = 0; i < 16; ++i)
        expected += "5C ";
    EXPECT_EQ(dumpText(*wideInfo->attributes[0]), expected + "\n5C ");
}

TEST(AttributeChecks, ElementValueWithUnknownTagReadsNothingMore) {
    ClassFileWriter w;
    const auto after = w.utf8("after");
    const auto text = w.utf8("t");
    w.addAttribute(w.annotations(true, {AnnotationSpec{w.utf8("LA;"),
                                                       {{w.utf8("odd"), ElementValueSpec::bare('X')},
                                                        {after, ElementValueSpec::constant('s', text)}}}}));
    const auto info = readClass(w);
    const auto& annotation = *dynamic_cast<const AttributeRuntimeAnnotations&>(*info->attributes[0]).annotations[0];
    ASSERT_EQ(annotation.elementValuePairs.size(), 2u);
    EXPECT_EQ(annotation.elementValuePairs[0]->tag, 'X');
    EXPECT_EQ(annotation.elementValuePairs[1]->element_name_index, after);
    EXPECT_EQ(annotation.elementValuePairs[1]->const_value_index, text);
    std::ostringstream out;
    annotation.elementValuePairs[0]->dump(out);
    EXPECT_EQ(out.str(), "name=odd; tag='X'");
}

TEST(AttributeChecks, VerificationTypes) {
    for (const auto& [tag, shown] : {std::pair<std::uint8_t, std::string>{9, "9"}, {0xFF, "-1"}, {0x80, "-128"}}) {
        ClassFileWriter w;
        w.addAttribute(w.stackMap({{0, {{1, 0}, {tag, 0}}, {}}}));
        try {
            readClass(w);
            ADD_FAILURE() << "no failure";
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()), "Reading SRB failed: readTy() : Unknown type: " + shown);
        }
    }

    EXPECT_EQ(StackMapEntry::TyObject(0x0102, nullptr).toBytes(), (std::vector<std::uint8_t>{7, 1, 2}));
    EXPECT_EQ(StackMapEntry::TyNull().toBytes(), (std::vector<std::uint8_t>{5}));
    EXPECT_EQ(StackMapEntry::TyNewObject(0xA0B).toBytes(), (std::vector<std::uint8_t>{8, 0x0A, 0x0B}));

    // Every tag reads back with its bytes.
    ClassFileWriter w;
    std::vector<gnrtest::VerificationType> types;
    for (std::uint8_t tag = 0; tag <= 8; ++tag)
        types.push_back({tag, static_cast<std::uint16_t>(0x0100 + tag)});
    w.addAttribute(w.stackMap({{3, types, {{8, 0x0304}}}}));
    const auto info = readClass(w);
    const auto& entry = *dynamic_cast<const AttributeStackMap&>(*info->attributes[0]).entries[0];
    ASSERT_EQ(entry.locals.size(), 9u);
    for (std::uint8_t tag = 0; tag <= 8; ++tag) {
        std::vector<std::uint8_t> expected = {tag};
        if (tag >= 7)
            expected.insert(expected.end(), {1, tag});
        EXPECT_EQ(entry.locals[tag]->toBytes(), expected);
    }
    EXPECT_EQ(entry.stack.at(0)->toBytes(), (std::vector<std::uint8_t>{8, 3, 4}));
}

} // namespace
} // namespace srb::test
