#include "TestUtil.h"

#include "gnrx/StatusException.h"

#include <gtest/gtest.h>

namespace srb::test {
namespace {

using gnrtest::Bytes;
using gnrtest::ClassFileWriter;

struct ListingCase {
    const char* what;
    Bytes code;
    std::string expected;
};

class BytecodeListing : public testing::Test {
protected:
    // Lists `code` in a class whose pool holds the Integer 7 at index 1 and the empty slot after a Long
    // at index 3; with `locals`, slot 0 is "Local int n" and slot 5 "Local java.lang.String s".
    std::string list(const Bytes& code, bool locals = false) {
        ClassFileWriter w;
        w.integer(7);
        w.longInteger(1);
        std::vector<gnrtest::AttributeBytes> nested;
        if (locals) {
            nested.push_back(w.localVariableTable({{0, 1, w.utf8("n"), w.utf8("I"), 0},
                                                   {0, 1, w.utf8("s"), w.utf8("Ljava/lang/String;"), 5},
                                                   {0, 1, w.utf8("second"), w.utf8("J"), 5}}));
        }
        w.addMethod(0, w.utf8("m"), w.utf8("()V"), {w.code(2, 6, code, {}, nested)});
        mInfo = readClass(w);
        std::ostringstream out;
        mInfo->methods[0]->findCode()->writeListing(out);
        return out.str();
    }

    std::unique_ptr<ClassInfo> mInfo;
};

TEST_F(BytecodeListing, InstructionForms) {
    const std::vector<ListingCase> cases = {
        {"empty code", {}, ""},
        {"goto backwards", Bytes(10, 0x00), ""}, // filled in below
        {"sipush", {0x11, 0xFF, 0xFF}, "\n      0 sipush -1"},
        {"bipush", {0x10, 0xFB}, "\n      0 bipush -5"},
        {"tableswitch at 1",
         {0x00, 0xAA, 0, 0, 0, 0, 0, 16, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 20, 0, 0, 0, 24},
         "\n      0 nop \n      1 tableswitch 1 to 2 default=17\n            1: 21\n            2: 25"},
        {"tableswitch high below low",
         {0xAA, 0, 0, 0, 0, 0, 0, 8, 0, 0, 0, 5, 0, 0, 0, 4, 0x00},
         "\n      0 tableswitch 5 to 4 default=8\n     16 nop "},
        {"lookupswitch",
         {0xAB, 0, 0, 0, 0, 0, 0, 8, 0, 0, 0, 2, 0, 0, 0, 5, 0, 0, 0, 10, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 12},
         "\n      0 lookupswitch 2: default=8\n            5: 10\n            -1: 12"},
        {"lookupswitch without pairs",
         {0xAB, 0, 0, 0, 0, 0, 0, 8, 0xFF, 0xFF, 0xFF, 0xFF, 0xB1},
         "\n      0 lookupswitch -1: default=8\n     12 return "},
        {"wide iinc", {0xC4, 0x84, 0x01, 0x00, 0xFF, 0xFE, 0xB1}, "\n      0 iinc_w 256 -2\n      6 return "},
        {"wide iload", {0xC4, 0x15, 0x00, 0x05}, "\n      0 iload_w 5"},
        {"iinc", {0x84, 0x02, 0xFF}, "\n      0 iinc 2 -1"},
        {"ldc", {0x12, 0x01}, "\n      0 ldc #1 <Integer 7>"},
        {"ldc_w", {0x13, 0x00, 0x01}, "\n      0 ldc_w #1 <Integer 7>"},
        {"multianewarray", {0xC5, 0x00, 0x01, 0x03}, "\n      0 multianewarray #1 dim #3 <Integer 7>"},
        {"anewarray", {0xBD, 0x00, 0x01}, "\n      0 anewarray class #1 <Integer 7>"},
        {"newarray",
         {0xBC, 0x0A, 0xBC, 0x04, 0xBC, 0x0B, 0xBC, 0x03},
         "\n      0 newarray int\n      2 newarray boolean\n      4 newarray long\n      6 newarray "},
        {"iload without a table", {0x15, 0x05, 0x1A}, "\n      0 iload 5\n      2 iload_0 "},
        {"goto_w and jsr", {0xC8, 0xFF, 0xFF, 0xFF, 0xFF, 0xA8, 0x00, 0x10}, "\n      0 goto_w -1\n      5 jsr 21"},
        {"reserved and ret",
         {0xCB, 0xFD, 0xFE, 0xFF, 0xA9, 0x01},
         "\n      0 rserved203 \n      1 rserved253 \n      2 impdep1 \n      3 impdep2 \n      4 ret 1"},
        {"invokeinterface", {0xB9, 0x00, 0x01, 0x02, 0x00}, "\n      0 invokeinterface (args 2) #1 <Integer 7>"},
        // Operands running past the end of the code end the listing there.
        {"sipush cut", {0x11, 0x01}, "\n      0 sipush <truncated>"},
        {"tableswitch padding cut", {0x00, 0xAA, 0, 0, 0, 0}, "\n      0 nop \n      1 tableswitch <truncated>"},
        {"tableswitch jumps cut",
         {0xAA, 0, 0, 0, 0, 0, 0, 8, 0, 0, 0, 0, 0, 0, 0, 100, 0, 0, 0, 4},
         "\n      0 tableswitch <truncated>"},
        {"tableswitch huge range",
         {0xAA, 0, 0, 0, 0, 0, 0, 8, 0x80, 0, 0, 0, 0x7F, 0xFF, 0xFF, 0xFF},
         "\n      0 tableswitch <truncated>"},
        {"lookupswitch pairs cut",
         {0xAB, 0, 0, 0, 0, 0, 0, 8, 0x7F, 0xFF, 0xFF, 0xFF, 0, 0, 0, 1},
         "\n      0 lookupswitch <truncated>"},
        {"wide cut", {0xC4, 0x84, 0x00, 0x01, 0x00}, "\n      0 <truncated>"},
        {"wide alone", {0xC4}, "\n      0 <truncated>"},
    };
    for (const ListingCase& c : cases) {
        if (std::string(c.what) == "goto backwards")
            continue;
        EXPECT_EQ(list(c.code), c.expected) << c.what;
    }

    Bytes gotoCode(10, 0x00);
    gotoCode.insert(gotoCode.end(), {0xA7, 0xFF, 0xFD});
    const std::string gotoListing = list(gotoCode);
    EXPECT_TRUE(gotoListing.ends_with("\n      9 nop \n     10 goto 7")) << gotoListing;
}

TEST_F(BytecodeListing, LocalVariableNames) {
    // The first table entry with the slot wins; the pc range is not consulted.
    EXPECT_EQ(list({0x1A, 0x15, 0x05, 0x3A, 0x05, 0x19, 0x03, 0x4B}, true),
              "\n      0 iload_0  <Local int n>"
              "\n      1 iload 5 <Local java.lang.String s>"
              "\n      3 astore 5 <Local java.lang.String s>"
              "\n      5 aload 3"
              "\n      7 astore_0  <Local int n>");
}

TEST_F(BytecodeListing, PoolOperandsAreChecked) {
    // Index 3 is the empty slot after the Long, 200 is outside the pool.
    for (const Bytes& code : {Bytes{0x12, 0x03}, Bytes{0xB2, 0x00, 0xC8}, Bytes{0x12, 0x00}}) {
        try {
            list(code);
            ADD_FAILURE() << "no failure";
        } catch (const gnrx::StatusException& e) {
            EXPECT_EQ(e.getStatus(), gnr::STATUS_SRB_ERROR);
        }
    }
}

} // namespace
} // namespace srb::test
