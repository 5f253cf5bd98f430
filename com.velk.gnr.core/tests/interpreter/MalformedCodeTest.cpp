/*
 * Feeds short bytecode sequences with one defect each to the processor and checks that each run
 * fails with the expected error text. A table pairs the bytes of a method with the start of its
 * message. The rule file is assembled twice: the first build supplies the constant pool indexes
 * that some sequences need, and the second embeds them. Each method then runs on its own
 * processor, and the test checks the error code, the message and the empty successor list.
 */
#include "InterpreterTestSupport.h"

#include "gnrtest/LogRecorder.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace interptest;
using srbasm::VT;

namespace {

// The name is used three times: behind "Default$" as the method name, as the trace label of a
// failing case, and again when the error text is searched. It has to be unique in the table,
// because the method is looked up by it.
struct Case {
    const char* name;
    // Code bytes; s, m and k stand for the pool indexes of a string, a method and the successor
    // entry (filled in once known).
    std::function<std::vector<std::uint8_t>(std::uint16_t s, std::uint16_t m, std::uint16_t k)> bytes;
    std::wstring error; // the start of the error text
};

// hi and lo split a pool index into big-endian operand bytes: 65520 is 0xFFF0, so hi gives 0xFF
// and lo gives 0xF0.
std::uint8_t hi(std::uint16_t v) {
    return static_cast<std::uint8_t>(v >> 8);
}
std::uint8_t lo(std::uint16_t v) {
    return static_cast<std::uint8_t>(v & 0xFF);
}

} // namespace

// Malformed code ends the run with an error naming method and pc; nothing reads outside the
// stack, the locals or the code.
TEST(MalformedCodeTest, FailsCleanly) {
    // Besides shortening the table, this prefix selects the cases whose message must also name the
    // method and pc.
    const std::wstring bad = L"SPU: malformed code: ";
    // In the two successor cases the top integer is the entry count. kBelowTwo passes 1, which is
    // under the minimum, and kBeyondFrame passes 5 although the frame holds just one other entry.
    const std::vector<Case> cases{
        {"emptyPop",
         [](auto, auto, auto) {
             return std::vector<std::uint8_t>{0x57, 0xB1};
         },
         bad + L"pop below"},
        {"wrongKind",
         [](auto, auto, auto) {
             // dconst_0 at pc 0 is valid and leaves a float; the ifeq at pc 1 is what finds the
             // wrong kind, hence the pc in the message.
             return std::vector<std::uint8_t>{0x0E, 0x99, 0x00, 0x03, 0xB1};
         },
         bad + L"pop of the wrong kind: expected an integer, found a float in Default$wrongKind()V at pc 1"},
        {"slotWithoutTable",
         [](auto, auto, auto) {
             return std::vector<std::uint8_t>{0x1A, 0x57, 0xB1};
         },
         bad + L"local slot 0 beyond the method's 0 slots"},
        {"branchPastEnd",
         [](auto, auto, auto) {
             return std::vector<std::uint8_t>{0xA7, 0x00, 0x10, 0xB1};
         },
         bad + L"branch outside the code"},
        {"branchIntoEnd",
         [](auto, auto, auto) {
             // The target 4 equals the code size, one past the last valid pc 3. This is the
             // boundary of the range check, while branchPastEnd jumps well beyond it.
             return std::vector<std::uint8_t>{0xA7, 0x00, 0x04, 0xB1};
         },
         bad + L"branch outside the code"},
        {"branchBack", [](auto, auto, auto) { return std::vector<std::uint8_t>{0xC8, 0xFF, 0xFF, 0xFF, 0x00, 0xB1}; },
         bad + L"branch outside the code"},
        {"noReturn",
         [](auto, auto, auto) {
             // Both instructions are valid, so execution runs off the end of the code instead of
             // failing on an opcode.
             return std::vector<std::uint8_t>{0x03, 0x57};
         },
         bad + L"code ends without a return"},
        {"ldcOfMethod",
         [](auto, auto m, auto) {
             return std::vector<std::uint8_t>{0x13, hi(m), lo(m), 0xB1};
         },
         bad + L"ldc of an entry"},
        {"invokeString",
         [](auto s, auto, auto) {
             // This error has its own wording without the common prefix, so the check for method
             // and pc does not apply to it.
             return std::vector<std::uint8_t>{0xB8, hi(s), lo(s), 0xB1};
         },
         L"SPU: illegal invokestatic cp index, aborting."},
        {"indexOutOfRange",
         [](auto, auto, auto) { return std::vector<std::uint8_t>{0x04, 0xBC, 7, 0x04, 0x0E, 0x52, 0xB1}; },
         bad + L"vector index 1 out of range"},
        {"negativeLength",
         [](auto, auto, auto) {
             // iconst_m1 supplies the length -1 for an otherwise valid float vector.
             return std::vector<std::uint8_t>{0x02, 0xBC, 7, 0x57, 0xB1};
         },
         bad + L"negative array length"},
        {"wrongVector",
         [](auto, auto, auto) { return std::vector<std::uint8_t>{0x04, 0xBC, 10, 0x03, 0x0E, 0x52, 0xB1}; },
         bad + L"dastore into a value that is not a float vector"},
        {"unknownNewarray",
         [](auto, auto, auto) {
             return std::vector<std::uint8_t>{0x04, 0xBC, 5, 0x57, 0xB1};
         },
         L"not implemented!"},
        {"kBelowTwo",
         [](auto, auto, auto k) { return std::vector<std::uint8_t>{0x03, 0x04, 0xB8, hi(k), lo(k), 0xB1}; },
         bad + L"successor call with an entry count outside"},
        {"kBeyondFrame",
         [](auto, auto, auto k) { return std::vector<std::uint8_t>{0x03, 0x08, 0xB8, hi(k), lo(k), 0xB1}; },
         bad + L"successor call with an entry count outside"},
        {"poolIndexOutOfRange",
         [](auto, auto, auto) {
             return std::vector<std::uint8_t>{0x13, 0xFF, 0xF0, 0xB1};
         },
         bad + L"constant pool index 65520 out of range"},
        {"staticOutOfRange",
         [](auto, auto, auto) {
             return std::vector<std::uint8_t>{0xB2, 0xFF, 0xF0, 0x57, 0xB1};
         },
         bad + L"constant pool index 65520 is no static field"},
        {"truncated",
         [](auto, auto, auto) {
             // sipush needs two operand bytes and only one follows.
             return std::vector<std::uint8_t>{0x11, 0x01};
         },
         bad + L"instruction truncated"},
        {"truncatedSwitch", [](auto, auto, auto) { return std::vector<std::uint8_t>{0x03, 0xAA, 0, 0, 0, 0, 0, 0}; },
         bad + L"instruction truncated"},
        {"unhandledOpcode",
         [](auto, auto, auto) {
             return std::vector<std::uint8_t>{0xCA, 0xB1};
         },
         L"VM : unhandled opcode."},
        {"opcodeZero",
         [](auto, auto, auto) {
             return std::vector<std::uint8_t>{0x00, 0xB1};
         },
         L"VM : unhandled opcode."},
        {"putInt",
         [](auto, auto, auto) {
             // The store is refused because of its pool index; the kind of the value on the stack
             // does not show in the message.
             return std::vector<std::uint8_t>{0x03, 0xB3, 0xFF, 0xF0, 0xB1};
         },
         bad + L"constant pool index 65520 is no static field"},
        {"dupFloat",
         [](auto, auto, auto) {
             return std::vector<std::uint8_t>{0x0E, 0x59, 0xB1};
         },
         bad + L"dup of a float"},
    };

    // The pool layout does not depend on raw bytes: a first build with zeros finds the indexes.
    const auto makeFile = [&](std::uint16_t s, std::uint16_t m, std::uint16_t k) {
        auto rf = std::make_unique<srbasm::RuleFile>();
        addLot(*rf);
        auto& a = rf->rule("A");
        a.code().ret();
        // Puts a string, the rule A and a successor entry into the pool, so that s, m and k have
        // something to refer to.
        rf->function("consts", {}, {VT::Void}).code().pushString(u"text").pop().successor(a).ret();
        for (const Case& c : cases)
            rf->rawMethod(std::string("Default$") + c.name, "()V").code().unchecked().raw(c.bytes(s, m, k));
        return rf;
    };
    auto probe = makeFile(0, 0, 0);
    const Loaded p = load(*probe);
    const auto s = probe->stringIndex("text");
    // The assembler's index and the one found in the loaded file must agree, or the bytes would
    // point at other entries.
    EXPECT_EQ(s, p.entryIndexOf(srb::SRB::KIND_STRING, L"text"));
    const auto k = static_cast<std::uint16_t>(p.entryIndexOf(srb::SRB::KIND_CREATE_SHAPE));
    const auto m = static_cast<std::uint16_t>(probe->entryIndex(*probe->find("Default$A", "()V")));
    // Zero is what the probe build was given, so a zero here would mean that no usable index was
    // found.
    ASSERT_GT(s, 0);
    ASSERT_GT(k, 0);

    auto rf = makeFile(s, m, k);
    const Loaded l = load(*rf);
    gnrtest::ScopedLogRecorder log;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A failed run leaves its frames on the processor, so each case gets a new one.
        srb::Processor proc(l.context, false, false);
        const srb::RunOutput out = proc.run(l.shape(), l.method(std::string("Default$") + c.name, "()V"), nullptr, 1);
        EXPECT_EQ(out.error, -1);
        const std::wstring text = errorText(out);
        // Only the start is compared, since messages may go on with details such as the method and
        // pc.
        EXPECT_EQ(text.compare(0, c.error.size(), c.error), 0) << std::string(text.begin(), text.end());
        if (c.error.compare(0, bad.size(), bad) == 0) {
            EXPECT_NE(text.find(L" in Default$" + std::wstring(c.name, c.name + std::strlen(c.name)) + L"()V at pc "),
                      std::wstring::npos);
        }
        // A run that fails hands out no shapes, also when it fails inside the successor call
        // itself.
        EXPECT_TRUE(out.successors.empty());
    }
}
