/*
 * Feeds damaged class files to the reader and checks that the damage surfaces as an exception
 * instead of a crash. readOrTextFails joins two stages into one answer: it parses the bytes, then
 * has walkAllTexts ask the parsed class for its texts, since a bad index may show only when an
 * entry is resolved. The tests cut a valid sample short, build small files around wrong indexes,
 * and overwrite the sample two bytes at a time. Each test captures stderr around its loop and has
 * to release it again, because gtest allows one capture at a time.
 */
#include "SampleClassFile.h"
#include "TestUtil.h"

#include <gtest/gtest.h>

#include <exception>
#include <functional>

namespace srb::test {
namespace {

using gnrtest::AnnotationSpec;
using gnrtest::ClassFileWriter;
using gnrtest::ElementValueSpec;

// Asks for every text of a read class; returns how many of them failed.
int walkAllTexts(const ClassInfo& info) {
    int failures = 0;
    // Each action gets its own try block, so a failing text is counted and the walk goes on.
    // Anything not derived from std::exception still escapes and fails the test.
    auto attempt = [&](const std::function<void()>& action) {
        try {
            action();
        } catch (const std::exception&) {
            ++failures;
        }
    };
    std::ostringstream sink;
    for (const auto& entry : info.constantPool->entries) {
        // Slot 0 and the slot after a Long or Double hold no entry.
        if (!entry)
            continue;
        attempt([&] { entry->getText(); });
        attempt([&] { entry->getDescription(); });
        attempt([&] { entry->dump(sink); });
    }
    // The lambda calls itself through the captured reference, so it needs a named std::function
    // whose type is known beforehand.
    std::function<void(const std::vector<std::unique_ptr<Attribute>>&)> walkAttributes =
        [&](const std::vector<std::unique_ptr<Attribute>>& attributes) {
            for (const auto& attribute : attributes) {
                attempt([&] { attribute->dump(sink); });
                // A Code attribute owns a further attribute list, which is walked in the same way.
                if (const auto* code = dynamic_cast<const AttributeCode*>(attribute.get()))
                    walkAttributes(code->attributes);
            }
        };
    walkAttributes(info.attributes);
    for (const auto& field : info.fields)
        walkAttributes(field->attributes);
    for (const auto& method : info.methods)
        walkAttributes(method->attributes);
    return failures;
}

// True when reading fails, or when asking for some text of what was read fails.
bool readOrTextFails(const std::string& bytes) {
    // Declared outside the try block so that the class is still there for the second stage.
    std::unique_ptr<ClassInfo> info;
    try {
        info = readClass(bytes);
    } catch (const std::exception&) {
        return true;
    }
    return walkAllTexts(*info) > 0;
}

TEST(ClassFileRobustness, EveryPrefixFails) {
    const std::string bytes = makeSampleClass(false).str();
    // The uncut sample has to pass first, or a failing prefix would prove nothing.
    ASSERT_FALSE(readOrTextFails(bytes));
    testing::internal::CaptureStderr();
    // Runs from empty input to one byte short of the whole. The sample ends with its last class
    // attribute, so even one lost byte must be noticed.
    for (std::size_t length = 0; length < bytes.size(); ++length) {
        EXPECT_THROW(readClass(bytes.substr(0, length)), std::exception) << "prefix of " << length << " bytes";
    }
    testing::internal::GetCapturedStderr();
}

TEST(ClassFileRobustness, BadIndexesFailWhenReadOrWhenTextIsAskedFor) {
    struct Case {
        const char* what;
        std::function<void(ClassFileWriter&)> build;
    };
    // Each builds on a pool with an Integer at 1 and a Long at 2 (slot 3 empty).
    const std::vector<Case> cases = {
        {"Class naming itself", [](ClassFileWriter& w) { w.classAt(w.nextIndex()); }},
        {"String naming a Class", [](ClassFileWriter& w) { w.stringAt(w.classRef("a/B")); }},
        {"NameAndType naming itself", [](ClassFileWriter& w) { w.nameAndTypeAt(w.nextIndex(), w.utf8("I")); }},
        {"NameAndType descriptor outside", [](ClassFileWriter& w) { w.nameAndTypeAt(w.utf8("n"), 999); }},
        {"Methodref naming itself", [](ClassFileWriter& w) { w.refAt(10, w.nextIndex(), w.nextIndex()); }},
        {"Fieldref naming an empty slot", [](ClassFileWriter& w) { w.refAt(9, w.classRef("a/B"), 3); }},
        {"this class naming itself as a NameAndType",
         [](ClassFileWriter& w) { w.setThisClass(w.nameAndTypeAt(w.nextIndex(), w.nextIndex())); }},
        {"ConstantValue outside",
         [](ClassFileWriter& w) { w.addField(0, w.utf8("f"), w.utf8("I"), {w.constantValue(500)}); }},
        {"SourceFile at the empty slot", [](ClassFileWriter& w) { w.addAttribute(w.sourceFile(3)); }},
        {"SourceFile at slot 0", [](ClassFileWriter& w) { w.addAttribute(w.sourceFile(0)); }},
        {"InnerClasses outside",
         [](ClassFileWriter& w) {
             w.addAttribute(w.innerClasses({{400, 0, 0, 0}}));
         }},
        {"local variable name outside",
         [](ClassFileWriter& w) {
             // The row starts at 0, covers both code bytes (iload_0 and return) and describes slot
             // 0; only its name index, 300, lies past the pool.
             w.addMethod(0, w.utf8("m"), w.utf8("()V"),
                         {w.code(1, 1, {0x1A, 0xB1}, {}, {w.localVariableTable({{0, 2, 300, w.utf8("I"), 0}})})});
         }},
        {"local variable descriptor naming a Long",
         [](ClassFileWriter& w) {
             // Index 2 is inside the pool but holds the Long, so this case is about the kind of
             // entry, not the range.
             w.addMethod(0, w.utf8("m"), w.utf8("()V"),
                         {w.code(1, 1, {0x1A, 0xB1}, {}, {w.localVariableTable({{0, 2, w.utf8("x"), 2, 0}})})});
         }},
        {"ldc at the empty slot",
         [](ClassFileWriter& w) {
             // The bad index sits in the bytecode itself: 0x12 is ldc and its operand 3 is the
             // slot after the Long.
             w.addMethod(0, w.utf8("m"), w.utf8("()V"), {w.code(1, 1, {0x12, 0x03})});
         }},
        {"annotation type at slot 0",
         [](ClassFileWriter& w) {
             w.addAttribute(w.annotations(true, {AnnotationSpec{0, {}}}));
         }},
        {"element name outside",
         [](ClassFileWriter& w) {
             w.addAttribute(w.annotations(true, {AnnotationSpec{w.utf8("LA;"), {{700, ElementValueSpec::bare('X')}}}}));
         }},
        {"element enum at the empty slot",
         [](ClassFileWriter& w) {
             w.addAttribute(w.annotations(
                 false,
                 {AnnotationSpec{w.utf8("LA;"), {{w.utf8("v"), ElementValueSpec::enumConstant(w.utf8("LE;"), 3)}}}}));
         }},
        {"nested element value naming itself",
         [](ClassFileWriter& w) {
             // The pool count is a two-byte number, so the highest possible index is 65534 and
             // 0xFFFF is outside any pool.
             w.addAttribute(w.annotations(
                 true, {AnnotationSpec{
                           w.utf8("LA;"),
                           {{w.utf8("v"), ElementValueSpec::array({ElementValueSpec::constant('s', 0xFFFF)})}}}}));
         }},
        {"attribute name naming a Class",
         [](ClassFileWriter& w) {
             // The text of this Class entry is "Code" as well, so the text alone would not reveal
             // that the entry is of the wrong kind.
             w.addAttribute({w.classRef("Code"), {}, {}});
         }},
        {"field descriptor outside", [](ClassFileWriter& w) { w.addField(0, w.utf8("f"), 1000); }},
        {"interface naming itself", [](ClassFileWriter& w) { w.addInterface(w.nextIndex()); }},
    };
    testing::internal::CaptureStderr();
    for (const Case& c : cases) {
        // A fresh writer per case, filled in this order, keeps the literal indexes 2 and 3 used
        // above valid.
        ClassFileWriter w;
        w.integer(1);
        w.longInteger(2);
        c.build(w);
        EXPECT_TRUE(readOrTextFails(w.str())) << c.what;
    }
    testing::internal::GetCapturedStderr();
}

// Overwrites every two-byte position of a valid file with values that make indexes, counts and
// lengths point outside the pool, at slot 0, at the pool's end or at themselves; nothing may crash.
TEST(ClassFileRobustness, OverwrittenFieldsNeverCrash) {
    SampleIndexes ix{};
    const std::string bytes = makeSampleClass(false, &ix).str();
    const std::uint16_t count = static_cast<std::uint16_t>(ix.lastDouble + 1);
    // The computed values are the empty slot after the middle Double, the first index past the
    // pool (count) and the last entry (count - 1).
    const std::vector<std::uint16_t> values = {
        0,      1,     3, static_cast<std::uint16_t>(ix.middleDouble + 1), count, static_cast<std::uint16_t>(count - 1),
        0x7FFF, 0xFFFF};
    int failures = 0;
    testing::internal::CaptureStderr();
    // Moves one byte at a time, so the overwritten pairs overlap and two-byte fields at odd
    // offsets are hit too.
    for (std::size_t at = 0; at + 1 < bytes.size(); ++at) {
        for (std::uint16_t value : values) {
            std::string mutated = bytes;
            // Class files store the high byte first: 0x7FFF becomes 7F, then FF.
            mutated[at] = static_cast<char>(value >> 8);
            mutated[at + 1] = static_cast<char>(value & 0xFF);
            failures += readOrTextFails(mutated) ? 1 : 0;
        }
    }
    testing::internal::GetCapturedStderr();
    // No single overwrite is required to fail, since some only change a plain value, such as the
    // bytes of an Integer, and leave a readable file.
    EXPECT_GT(failures, 0);
}

} // namespace
} // namespace srb::test
