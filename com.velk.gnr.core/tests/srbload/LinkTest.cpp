/*
 * Checks how pool entries are linked to methods, built-ins, selectors and classes when a class is
 * loaded, and how faults are reported. Most of it is table driven: a LinkCase writes a small class
 * through HandClass and returns a pool index, and one test loads the class, compares that entry
 * with an Expected, and matches the error list against the captured log. Faults found while
 * linking are collected and loading goes on. The later tests cover their order, the separate step
 * that refuses such a file, and the faults that stop loading at once.
 */
#include "SrbLoadTestSupport.h"

#include "extension/SRBDecoderFactory.h"
#include "gnrx/StatusException.h"
#include "util/base/RuntimeErrorST.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>

namespace {

using srb::SRB;
using srbload::test::HandClass;
using srbload::test::LogCapture;
using Locals = HandClass::Locals;

// What one pool entry links to.
struct Expected {
    // The defaults describe a missing entry without errors, so a case lists only the leading
    // fields it needs, as the successor call does with its kind alone.
    std::int32_t kind = -1; // -1: no entry
    std::vector<std::wstring> errors = {};
    // For kind 3.
    bool unknown = false;
    // False once linking found a fault in the method. A placeholder can still be valid: a void
    // method of the own class without a body is unknown, yet valid.
    bool valid = true;
    // Position among the methods the class declares, or -1 when the reference has no declared
    // method behind it.
    std::int32_t methodIndex = -1;
    // Checks beyond the common ones; runs after them, with the entry already compared to the
    // expected kind.
    std::function<void(const SRB&, const SRB::CPEntry*)> more = {};
};

struct LinkCase {
    std::string name;
    // Writes the class and returns the pool index to look at.
    std::function<std::uint16_t(HandClass&)> write;
    Expected expected;
};

void expectRecord(const SRB::MethodRecord& record, std::int32_t maxStack, std::int32_t argCount, std::int32_t slots,
                  std::vector<std::int32_t> kinds, std::vector<std::int32_t> arrayKinds) {
    EXPECT_EQ(record.maxStack, maxStack);
    EXPECT_EQ(record.argCount, argCount);
    EXPECT_EQ(record.localSlotCount, slots);
    EXPECT_EQ(record.localKinds, kinds);
    EXPECT_EQ(record.localArrayKinds, arrayKinds);
}

const std::vector<LinkCase>& linkCases() {
    // Built on the first call and then shared. The lambdas capture nothing, so the table holds no
    // state from one run to the next.
    static const std::vector<LinkCase> cases = {
        {"own method through another class",
         [](HandClass& c) {
             // Name and descriptor find the method in the own class although the reference names
             // another one. Its single D parameter fills two slots, which gives one argument, two
             // slots and one local.
             c.method("Default$f", "(D)V", Locals{{"x", "D"}});
             return c.builtinRef("Default$f", "(D)V", "com/velk/Other");
         },
         {SRB::KIND_METHOD,
          {},
          false,
          true,
          0,
          [](const SRB&, const SRB::CPEntry* e) { expectRecord(*e->method(), 4, 1, 2, {1}, {-1}); }}},
        {"own method through the built-ins class",
         [](HandClass& c) {
             // A declared method wins over the built-ins even when the reference goes through
             // their class. Having a body, it may also return a value without an error.
             c.method("helper", "()D");
             return c.builtinRef("helper", "()D");
         },
         {SRB::KIND_METHOD,
          {},
          false,
          true,
          0,
          [](const SRB&, const SRB::CPEntry* e) {
              const auto& r = *e->method();
              expectRecord(r, 4, 0, 0, {}, {});
              EXPECT_EQ(r.code, (std::vector<std::uint8_t>{0xB1}));
              // The prefix is the part of the name before the first $, as in "Default" for
              // "Default$missing"; "helper" has none.
              EXPECT_TRUE(r.namePrefix.empty());
          }}},
        {"own class without a body, void",
         [](HandClass& c) { return c.ownRef("Default$missing", "(DZ)V"); },
         {SRB::KIND_METHOD,
          {},
          true,
          true,
          -1,
          [](const SRB&, const SRB::CPEntry* e) {
              // A placeholder has a stack size of -1 and no arguments, although its descriptor
              // lists two parameters. It is valid only because the descriptor is void: the same
              // name with (D)D is reported as an error.
              const auto& r = *e->method();
              expectRecord(r, -1, 0, 0, {}, {});
              EXPECT_TRUE(r.code.empty());
              EXPECT_TRUE(r.isPublic);
              EXPECT_EQ(r.name, L"Default$missing");
              EXPECT_EQ(r.namePrefix, L"Default");
              EXPECT_EQ(r.descriptor, L"(DZ)V");
          }}},
        {"own class without a body, not void",
         [](HandClass& c) { return c.ownRef("Default$missing", "(D)D"); },
         {SRB::KIND_METHOD,
          {L"Illegal method 'Default$missing(D)D' with undefined body  - not a rule (not void)."},
          true,
          false,
          -1}},
        {"known built-in",
         [](HandClass& c) { return c.builtinRef("print", "(D)D"); },
         {SRB::KIND_BUILTIN,
          {},
          false,
          true,
          -1,
          [](const SRB&, const SRB::CPEntry* e) { EXPECT_EQ(*e->intValue(), 279); }}},
        {"com/velk/Builtins is the built-ins class",
         [](HandClass& c) { return c.builtinRef("print", "(D)D", "com/velk/Builtins"); },
         {SRB::KIND_BUILTIN,
          {},
          false,
          true,
          -1,
          [](const SRB&, const SRB::CPEntry* e) { EXPECT_EQ(*e->intValue(), 279); }}},
        {"a 16-character class name is never the built-ins class",
         [](HandClass& c) { return c.builtinRef("print", "(D)D", "com/velk/Builtin"); },
         {SRB::KIND_METHOD, {L"Non-recognized method 'print(D)D' (classIndex 6)."}, true, false, -1}},
        {"successor call, any descriptor",
         [](HandClass& c) { return c.builtinRef("_$createShape", "(IDLjava/lang/String;I)V"); },
         {SRB::KIND_CREATE_SHAPE}},
        {"successor call on another class",
         [](HandClass& c) { return c.builtinRef("_$createShape", "(II)V", "com/velk/gc/Other"); },
         {SRB::KIND_METHOD, {L"Non-recognized method '_$createShape(II)V' (classIndex 6)."}, true, false, -1}},
        {"unknown built-in signature",
         [](HandClass& c) { return c.builtinRef("print", "(I)I"); },
         {SRB::KIND_METHOD,
          {L"Non-recognized builtin method 'print(I)I'."},
          true,
          false,
          -1,
          [](const SRB&, const SRB::CPEntry* e) { expectRecord(*e->method(), -1, 0, 0, {}, {}); }}},
        {"plain handle look-up is not keyed",
         [](HandClass& c) { return c.builtinRef("_$getHandle", "(Ljava/lang/String;)D"); },
         {SRB::KIND_BUILTIN,
          {},
          false,
          true,
          -1,
          [](const SRB& s, const SRB::CPEntry*) { EXPECT_TRUE(s.keyedHandleRefs().empty()); }}},
        {"keyed handle look-ups, sorted",
         [](HandClass& c) {
             // Look-ups whose first parameter is a D before the actual key count as keyed; the one
             // with just a string does not. Each further reference adds three pool entries
             // (descriptor, name-and-type, reference), because class and name are reused, which
             // gives the steps from 10 to 19.
             c.builtinRef("_$getHandle", "(DD)D");
             const std::uint16_t keyed = c.builtinRef("_$getHandle", "(DZ)D");
             c.builtinRef("_$getHandle", "(Ljava/lang/String;)D");
             c.builtinRef("_$getHandle", "(DLjava/lang/String;)D");
             return keyed;
         },
         {SRB::KIND_BUILTIN,
          {},
          false,
          true,
          -1,
          [](const SRB& s, const SRB::CPEntry* e) {
              EXPECT_EQ(*e->intValue(), 621);
              // (DD)D at 10, (DZ)D at 13, the plain one at 16 left out, (DLjava/lang/String;)D at 19.
              EXPECT_EQ(s.keyedHandleRefs(), (std::vector<std::int32_t>{10, 13, 19}));
              EXPECT_EQ(*s.entry(19)->intValue(), 622);
              EXPECT_EQ(*s.entry(16)->intValue(), 620);
          }}},
        {"two conversions of one selector type",
         [](HandClass& c) {
             // Both references convert to the same type but from different arguments, so each has
             // to get its own place in the list.
             c.builtinRef("valueOf", "(Ljava/lang/String;)Lcom/velk/gc/Comp;", "com/velk/gc/Comp");
             return c.builtinRef("valueOf", "(Ljava/lang/Object;)Lcom/velk/gc/Comp;", "com/velk/gc/Comp");
         },
         {SRB::KIND_SELECTOR_CONVERSION,
          {},
          false,
          true,
          -1,
          [](const SRB& s, const SRB::CPEntry* e) {
              EXPECT_EQ(s.selectorTypeNames(), (std::vector<std::string>{"Comp", "Comp"}));
              // The value is an index into the type names. Equal names are not merged, so the
              // second conversion gets 1, not 0.
              EXPECT_EQ(*e->intValue(), 1);
          }}},
        {"array locals",
         [](HandClass& c) {
             // The first four arrays are supported. "[J" and "J" each add an error, in table
             // order, which shows that linking goes on after the first bad local.
             return c.referencedMethod(
                 "Default$arrays", "()V",
                 Locals{{"a", "[I"}, {"b", "[Z"}, {"c", "[D"}, {"d", "[Ljava/lang/String;"}, {"e", "[J"}, {"f", "J"}});
         },
         {SRB::KIND_METHOD,
          {L"Unexpected array type '[J' - not supported.", L"Datatype 'J' not supported."},
          false,
          false,
          0,
          [](const SRB&, const SRB::CPEntry* e) {
              // Five slots for six locals: each array takes one, including the unsupported "[J",
              // and "J" adds none.
              expectRecord(*e->method(), 4, 0, 5, {2, 2, 2, 2, 2, 0}, {0, 0, 1, 2, -1, -1});
          }}},
        {"rule-language array and value locals",
         [](HandClass& c) {
             // The descriptor has five parameters, but the table lists seven locals; the two extra
             // ones must be accepted because the parameters come first.
             return c.referencedMethod("Default$values",
                                       "(Lcom/velk/gc/FloatArray;Lcom/velk/gc/StringArray;Lcom/velk/gc/BoolArray;DZ)V",
                                       Locals{{"fa", "Lcom/velk/gc/FloatArray;"},
                                              {"sa", "Lcom/velk/gc/StringArray;"},
                                              {"ba", "Lcom/velk/gc/BoolArray;"},
                                              {"d", "D"},
                                              {"z", "Z"},
                                              {"i", "I"},
                                              {"s", "Ljava/lang/String;"}});
         },
         {SRB::KIND_METHOD,
          {},
          false,
          true,
          0,
          [](const SRB&, const SRB::CPEntry* e) {
              // Three arrays, I, Z and the string take one slot each and D takes two, so seven
              // locals fill eight slots.
              expectRecord(*e->method(), 4, 5, 8, {2, 2, 2, 1, 0, 0, 2}, {1, 2, 0, -1, -1, -1, -1});
          }}},
        {"a bare [ local invalidates without an error",
         [](HandClass& c) {
             return c.referencedMethod("Default$bare", "()V", Locals{{"a", "["}, {"b", "D"}});
         },
         {SRB::KIND_METHOD,
          {},
          false,
          false,
          0,
          [](const SRB&, const SRB::CPEntry* e) {
              // The bare bracket gets kind 0 and no slot, so both slots belong to the D behind it.
              // The record becomes invalid while the error list stays empty.
              expectRecord(*e->method(), 4, 0, 2, {0, 1}, {-1, -1});
          }}},
        {"parameters without a local variable table",
         [](HandClass& c) { return c.referencedMethod("Default$plain", "(DD)V"); },
         {SRB::KIND_METHOD,
          {},
          false,
          true,
          0,
          [](const SRB&, const SRB::CPEntry* e) { expectRecord(*e->method(), 4, 0, 0, {}, {}); }}},
        {"referenced method without code",
         [](HandClass& c) {
             // Takes method index 0, so that the expected index 1 shows the position really is
             // that of the second method.
             c.method("Default$first", "()V");
             return c.referencedMethod("Default$nocode", "(D)V", {}, false);
         },
         {SRB::KIND_METHOD,
          {L"Method 'Default$nocode(D)V' has no code."},
          false,
          false,
          1,
          [](const SRB&, const SRB::CPEntry* e) {
              const auto& r = *e->method();
              // The method is declared, so it is not unknown, but without code its record has the
              // same empty values as a placeholder.
              expectRecord(r, -1, 0, 0, {}, {});
              EXPECT_TRUE(r.code.empty());
          }}},
        {"local variable table shorter than the parameters",
         [](HandClass& c) {
             // The argument count still comes from the descriptor: two arguments are recorded
             // although the table has one local and two slots.
             return c.referencedMethod("Default$short", "(DD)V", Locals{{"x", "D"}});
         },
         {SRB::KIND_METHOD,
          {L"Local variable table of method 'Default$short(DD)V' does not match its parameters."},
          false,
          false,
          0,
          [](const SRB&, const SRB::CPEntry* e) { expectRecord(*e->method(), 4, 2, 2, {1}, {-1}); }}},
        {"local variable table not listing the parameters first",
         [](HandClass& c) {
             // The number of locals is right but their order is not: the descriptor starts with a
             // D and the table with a string. Counting alone would miss this.
             return c.referencedMethod("Default$swapped", "(DLjava/lang/String;)V",
                                       Locals{{"s", "Ljava/lang/String;"}, {"x", "D"}});
         },
         {SRB::KIND_METHOD,
          {L"Local variable table of method 'Default$swapped(DLjava/lang/String;)V' does not match its parameters."},
          false,
          false,
          0}},
        {"own field reference",
         [](HandClass& c) { return c.writer.fieldRef("rules/Hand", "cache", "Lcom/velk/gc/FloatArray;"); },
         {-1,
          {},
          false,
          true,
          -1,
          [](const SRB& s, const SRB::CPEntry*) { EXPECT_EQ(s.ownFieldRefs(), (std::vector<std::int32_t>{8})); }}},
        {"selector constant of an unknown value",
         [](HandClass& c) { return c.writer.fieldRef("com/velk/gc/Comp", "nowhere", "Lcom/velk/gc/Comp;"); },
         {SRB::KIND_SELECTOR,
          {},
          false,
          true,
          -1,
          [](const SRB&, const SRB::CPEntry* e) {
              // An unknown value is no error: the selector keeps its name and gets -1. An unknown
              // selector type, in contrast, stops loading.
              EXPECT_EQ((*e->selector())->value(), -1);
              EXPECT_EQ((*e->selector())->name(), L"Comp.nowhere");
          }}},
        {"array element classes",
         [](HandClass& c) {
             c.writer.classRef("java/lang/String");
             c.writer.classRef("com/velk/gc/FloatArray");
             c.writer.classRef("com/velk/gc/BoolArray");
             return c.writer.classRef("com/velk/gc/StringArray");
         },
         {SRB::KIND_STRING_ARRAY_CLASS,
          {},
          false,
          true,
          -1,
          [](const SRB& s, const SRB::CPEntry*) {
              // Each class reference takes two pool entries, its name and the class itself, so the
              // four classes stand at 6, 8, 10 and 12. A class with no special meaning leaves its
              // entry null.
              EXPECT_EQ(s.entry(6)->kind, SRB::KIND_STRING_CLASS);
              EXPECT_EQ(s.entry(8)->kind, SRB::KIND_FLOAT_ARRAY_CLASS);
              EXPECT_EQ(s.entry(10)->kind, SRB::KIND_BOOL_ARRAY_CLASS);
              EXPECT_EQ(s.entry(4), nullptr); // java/lang/Object
          }}},
    };
    return cases;
}

TEST(Link, EntriesPlaceholdersAndErrors) {
    for (const LinkCase& c : linkCases()) {
        SCOPED_TRACE(c.name);
        HandClass file;
        const std::uint16_t index = c.write(file);
        // Created before loading, since it has to catch the debug records written while linking.
        LogCapture log;
        std::shared_ptr<SRB> srb;
        // Even the faulty cases must load; their faults are only expected in the error list.
        ASSERT_NO_THROW(srb = file.load());
        const SRB::CPEntry* entry = srb->entry(index);
        const Expected& want = c.expected;
        if (want.kind < 0) {
            EXPECT_EQ(entry, nullptr);
        } else {
            ASSERT_NE(entry, nullptr);
            EXPECT_EQ(entry->kind, want.kind);
        }
        if (want.kind == SRB::KIND_METHOD) {
            const SRB::MethodRecord* record = entry->method();
            ASSERT_NE(record, nullptr);
            EXPECT_EQ(record->cpIndex, index);
            EXPECT_EQ(record->unknown, want.unknown);
            EXPECT_EQ(record->valid, want.valid);
            EXPECT_EQ(record->methodIndex, want.methodIndex);
            // Looking the method up by name and descriptor must lead to the very record the entry
            // holds, not to an equal copy.
            EXPECT_EQ(srb->findMethod(record->name, record->descriptor), record);
        }
        if (want.more)
            want.more(*srb, entry);

        EXPECT_EQ(srb->errors(), want.errors);
        EXPECT_TRUE(srb->warnings().empty());
        // Each error is logged at debug level when found (except the array-type one) and again
        // at error level once loading is done.
        std::size_t firstErrorLevel = log.records.size();
        for (std::size_t i = 0; i < log.records.size(); ++i)
            if (log.records[i].second == gnr::LOG_ERROR) {
                firstErrorLevel = i;
                break;
            }
        for (const std::wstring& error : want.errors) {
            const auto debug = log.find(error, gnr::LOG_DEBUG);
            if (error.rfind(L"Unexpected array type", 0) == 0) {
                EXPECT_TRUE(debug.empty());
            } else {
                ASSERT_EQ(debug.size(), 1u) << std::string(error.begin(), error.end());
                // The debug record has to stand before the first error record, so errors are found
                // during linking and repeated only afterwards.
                EXPECT_LT(debug[0], firstErrorLevel);
            }
            EXPECT_EQ(log.find(L"SRB file contains error '" + error + L"'", gnr::LOG_ERROR).size(), 1u);
        }
        std::size_t errorRecords = 0;
        for (const auto& record : log.records)
            errorRecords += record.second == gnr::LOG_ERROR ? 1 : 0;
        // Together with the check for each expected message, this rules out additional error
        // records.
        EXPECT_EQ(errorRecords, want.errors.size());
    }
}

TEST(Link, ErrorsStandInPoolOrderAndTheFileStillDecodes) {
    HandClass file;
    // Three different faults, written in the order in which the error list must show them: a
    // missing body, an unknown built-in and an unsupported local.
    file.ownRef("Default$a", "()D");
    file.builtinRef("nosuch", "()V");
    file.referencedMethod("Default$b", "()V", Locals{{"x", "F"}});
    std::istringstream stream(file.writer.str());
    std::vector<std::shared_ptr<gnrx::Content>> results;
    std::wstring warnings;
    // Decoding still delivers its content and no warning, so a caller does not learn of the link
    // errors here.
    core::SRBDecoder().decode(results, stream, nullptr, L"hand.srb", nullptr, warnings);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_TRUE(warnings.empty());
    // Loads the same bytes a second time to get at the error list, which the decoder's results are
    // not asked for.
    const auto srb = srbasm::loadSRB(file.writer.str());
    EXPECT_EQ(srb->errors(), (std::vector<std::wstring>{
                                 L"Illegal method 'Default$a()D' with undefined body  - not a rule (not void).",
                                 L"Non-recognized builtin method 'nosuch()V'.",
                                 L"Datatype 'F' not supported.",
                             }));
    try {
        // Refusal is a step of its own: the caller must run it after loading, or a file with
        // errors goes on being used.
        srb::refuseIfErrors(*srb);
        FAIL() << "accepted";
    } catch (const gnrx::StatusException& e) {
        EXPECT_EQ(e.getStatus(), gnr::STATUS_SRB_ERROR);
    }
}

TEST(Link, UnknownSelectorTypeStopsLoading) {
    HandClass file;
    file.writer.fieldRef("com/velk/gc/NoSuchSelector", "front", "Lcom/velk/gc/NoSuchSelector;");
    try {
        file.load();
        FAIL() << "loaded";
    } catch (const util::RuntimeErrorST& e) {
        // The type name has to resolve during loading, so this fault leaves load() as an exception
        // and never reaches the error list.
        EXPECT_STREQ(e.what(), "No enum 'NoSuchSelector' found in map!");
    }
}

TEST(Link, UnreadableClassFileAppendsNothing) {
    HandClass file;
    file.referencedMethod("Default$f", "()V");
    std::string bytes = file.writer.str();
    // Half of the bytes leave a class file that ends too early, which cannot be read to its end.
    bytes.resize(bytes.size() / 2);
    std::istringstream stream(bytes);
    std::vector<std::shared_ptr<gnrx::Content>> results;
    std::wstring warnings;
    EXPECT_THROW(core::SRBDecoder().decode(results, stream, nullptr, L"cut.srb", nullptr, warnings),
                 gnrx::StatusException);
    // Nothing may be added before reading has succeeded, so the caller's list is unchanged after
    // the failure.
    EXPECT_TRUE(results.empty());
}

} // namespace
