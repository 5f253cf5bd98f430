#include "SrbasmFixtures.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace srbasm::test {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes codeOfT(RuleFile& file) {
    return codeOf(*read(file.build()), "Default$T");
}

Bytes filler(Code& c, int pairs) {
    // dconst_0, pop2: two bytes each.
    for (int i = 0; i < pairs; ++i)
        c.pushFloat(0).pop();
    return {};
}

std::int32_t s4(const Bytes& b, std::size_t at) {
    return static_cast<std::int32_t>((std::uint32_t(b[at]) << 24) | (std::uint32_t(b[at + 1]) << 16) |
                                     (std::uint32_t(b[at + 2]) << 8) | b[at + 3]);
}

TEST(SrbasmEncoding, PushIntUsesAFormThatMeansTheValueEverywhere) {
    struct Case {
        std::int32_t value;
        Bytes prefix; // the instruction without a pool operand
        bool pooled;  // ldc of an Integer entry
    };
    const std::vector<Case> cases = {
        {-1, {0x02}, false},
        {5, {0x08}, false},
        {6, {0x10, 0x06}, false},
        {127, {0x10, 0x7F}, false},
        {128, {0x11, 0x00, 0x80}, false},
        {200, {0x11, 0x00, 0xC8}, false},
        {32767, {0x11, 0x7F, 0xFF}, false},
        {40000, {0x12}, true},
        {-5, {0x12}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        auto file = oneRule([&](Code& code) { code.pushInt(c.value).pop(); });
        auto info = read(file->build());
        const Bytes code = codeOf(*info, "Default$T");
        if (!c.pooled) {
            Bytes expected = c.prefix;
            expected.push_back(0x57); // pop
            expected.push_back(0xB1); // return
            EXPECT_EQ(code, expected);
        } else {
            ASSERT_EQ(code.size(), 4u);
            EXPECT_EQ(code[0], 0x12);
            EXPECT_EQ(poolText(*info, code[1]), std::to_string(c.value));
            EXPECT_EQ(code[2], 0x57);
        }
    }
}

TEST(SrbasmEncoding, IntComparisonIsMirroredForTheInterpreter) {
    // The interpreter takes the top value as the left operand: a < b with b on top is b > a.
    auto file = oneRule([](Code& c) {
        Label l = c.label();
        c.pushInt(1).pushInt(2).jumpIfInt(Cmp::Lt, l).bind(l);
    });
    EXPECT_EQ(codeOfT(*file), (Bytes{0x04, 0x05, 0xA3, 0x00, 0x03, 0xB1}));
}

TEST(SrbasmEncoding, FloatConditionsChooseTheNaNSafeComparison) {
    struct Case {
        bool jumpIf;
        Cmp cmp;
        std::uint8_t compare, branch;
    };
    const std::vector<Case> cases = {
        {false, Cmp::Lt, 0x98, 0x9C}, // dcmpg, ifge
        {true, Cmp::Lt, 0x98, 0x9B},  // dcmpg, iflt
        {false, Cmp::Ge, 0x97, 0x9B}, // dcmpl, iflt
        {true, Cmp::Gt, 0x97, 0x9D},  // dcmpl, ifgt
        {false, Cmp::Eq, 0x97, 0x9A}, // dcmpl, ifne
        {true, Cmp::Le, 0x98, 0x9E},  // dcmpg, ifle
    };
    for (const Case& k : cases) {
        auto file = oneRule([&](Code& c) {
            Label l = c.label();
            c.pushFloat(0).pushFloat(1);
            if (k.jumpIf)
                c.jumpIfFloat(k.cmp, l);
            else
                c.jumpUnlessFloat(k.cmp, l);
            c.bind(l);
        });
        EXPECT_EQ(codeOfT(*file), (Bytes{0x0E, 0x0F, k.compare, k.branch, 0x00, 0x03, 0xB1}));
    }
}

TEST(SrbasmEncoding, BackwardGotoIsAlwaysWide) {
    auto file = oneRule([](Code& c) {
        Label back = c.label();
        c.bind(back).pushInt(0).pop().jump(back);
    });
    const Bytes code = codeOfT(*file);
    ASSERT_GE(code.size(), 7u);
    EXPECT_EQ(code[2], 0xC8);
    EXPECT_EQ(s4(code, 3), -2);
}

TEST(SrbasmEncoding, BackwardConditionBecomesOppositeConditionOverGotoW) {
    auto file = oneRule([](Code& c) {
        Label back = c.label();
        c.bind(back).pushBool(true).jumpIf(back);
    });
    // iconst_1; ifeq +8; goto_w -4 (from offset 4 to 0)
    const Bytes code = codeOfT(*file);
    ASSERT_EQ(code.size(), 10u);
    EXPECT_EQ(Bytes(code.begin(), code.begin() + 4), (Bytes{0x04, 0x99, 0x00, 0x08}));
    EXPECT_EQ(code[4], 0xC8);
    EXPECT_EQ(s4(code, 5), -4);
}

TEST(SrbasmEncoding, FarForwardJumpsAreWidened) {
    auto jump = oneRule([](Code& c) {
        Label far = c.label();
        c.jump(far);
        filler(c, 20000);
        c.bind(far);
    });
    Bytes code = codeOfT(*jump);
    EXPECT_EQ(code[0], 0xC8);
    EXPECT_EQ(s4(code, 1), 5 + 40000);

    auto cond = oneRule([](Code& c) {
        Label far = c.label();
        c.pushBool(true).jumpIf(far);
        filler(c, 20000);
        c.bind(far);
    });
    code = codeOfT(*cond);
    EXPECT_EQ(Bytes(code.begin(), code.begin() + 4), (Bytes{0x04, 0x99, 0x00, 0x08}));
    EXPECT_EQ(code[4], 0xC8);
    EXPECT_EQ(s4(code, 5), 9 + 40000 - 4);
}

TEST(SrbasmEncoding, ForwardJumpAtTheSignedLimitStaysShort) {
    auto file = oneRule([](Code& c) {
        Label far = c.label();
        c.jump(far);
        filler(c, 16382); // 32764 bytes
        c.bind(far);      // at 3 + 32764 = 32767
    });
    const Bytes code = codeOfT(*file);
    EXPECT_EQ(Bytes(code.begin(), code.begin() + 3), (Bytes{0xA7, 0x7F, 0xFF}));
}

TEST(SrbasmEncoding, IfNonNullIsSignedBothWaysAndWidenedBelowItsRange) {
    auto near = oneRule([](Code& c) {
        Label back = c.label();
        c.bind(back).pushNull().jumpIfNonNull(back);
    });
    EXPECT_EQ(codeOfT(*near), (Bytes{0x01, 0xC7, 0xFF, 0xFF, 0xB1}));

    auto far = oneRule([](Code& c) {
        Label back = c.label();
        c.bind(back);
        filler(c, 20000);
        c.pushNull().jumpIfNonNull(back);
    });
    const Bytes code = codeOfT(*far);
    // aconst_null at 40000, then at 40001: ifnonnull +6; goto +8; goto_w back to 0.
    ASSERT_EQ(code.size(), 40001u + 11u + 1u);
    EXPECT_EQ(Bytes(code.begin() + 40001, code.begin() + 40007), (Bytes{0xC7, 0x00, 0x06, 0xA7, 0x00, 0x08}));
    EXPECT_EQ(code[40007], 0xC8);
    EXPECT_EQ(s4(code, 40008), -40007);
}

TEST(SrbasmEncoding, TableSwitchIsPaddedFromTheStartOfTheCode) {
    struct Case {
        std::int32_t selector;
        std::size_t at, padding;
    };
    for (const Case& k : {Case{0, 1, 2}, Case{6, 2, 1}}) {
        SCOPED_TRACE(k.at);
        auto file = oneRule([&](Code& c) {
            Label a = c.label(), d = c.label();
            c.pushInt(k.selector).tableSwitch(3, {a}, d);
            c.bind(a).ret();
            c.bind(d);
        });
        const Bytes code = codeOfT(*file);
        const std::size_t table = k.at + 1 + k.padding;
        EXPECT_EQ(code[k.at], 0xAA);
        EXPECT_EQ(table % 4, 0u);
        for (std::size_t p = k.at + 1; p < table; ++p)
            EXPECT_EQ(code[p], 0);
        const std::int32_t caseOffset = static_cast<std::int32_t>(table + 16 - k.at);
        EXPECT_EQ(s4(code, table), caseOffset + 1); // default: the return after the case's return
        EXPECT_EQ(s4(code, table + 4), 3);
        EXPECT_EQ(s4(code, table + 8), 3);
        EXPECT_EQ(s4(code, table + 12), caseOffset);
    }
}

TEST(SrbasmEncoding, FloatsAndLocalsUseTheirOwnInstructions) {
    auto file = std::make_unique<RuleFile>();
    Method& f = file->function("f", {{"a", {VT::Float}}, {"s", {VT::Str}}}, {VT::Float});
    Code& c = f.code();
    const Local a = f.param(0);
    const Local b = c.local("b", {VT::Float});
    const Local flag = c.local("c", {VT::Bool});
    c.load(a).dup().add().store(b).load(b).pop().pushBool(true).store(flag).load(a).ret();
    auto info = read(file->build());
    // Slots: a 0-1, s 2, b 3-4, c 5. dload_0 dup2 dadd dstore_3 dload_3 pop2 iconst_1 istore 5 dload_0 dreturn
    EXPECT_EQ(codeOf(*info, "Default$f"), (Bytes{0x26, 0x5C, 0x63, 0x4A, 0x29, 0x58, 0x04, 0x36, 0x05, 0x26, 0xAF}));
    EXPECT_EQ(b.slot(), 3);
    EXPECT_EQ(flag.slot(), 5);
}

TEST(SrbasmEncoding, EntryIndexesAreShortPushesReadZeroExtended) {
    // Even a small index is a sipush: the interpreter reads it zero-extended, so every pool index
    // up to 65535 keeps its meaning in one form.
    auto file = std::make_unique<RuleFile>();
    Method& target = file->rule("Target");
    target.code().ret();
    file->rule("T").code().pushEntryIndex(target).pop().ret();
    const std::uint16_t index = file->entryIndex(target);
    EXPECT_EQ(index, 11); // _$init #5..#8; Default$Target: #9 name, ()V reused, #10 NameAndType, #11
    EXPECT_EQ(codeOfT(*file), (Bytes{0x11, 0x00, static_cast<std::uint8_t>(index), 0x57, 0xB1}));
}

TEST(SrbasmEncoding, VectorsAndArrayLiteralsUseTheTypedStores) {
    auto file = oneRule([](Code& c) {
        c.floatArray({2.5}, 1).pop();
        c.boolArray({true}).pop();
        c.newVector(VT::IntVec, 1).dup().pushInt(0).pushInt(7).storeElement().pop();
        c.newVector(VT::FloatArrVec, 0).pop();
    });
    const Bytes code = codeOfT(*file);
    // iconst_1 newarray double; dup iconst_0 ldc2_w dastore; iconst_1 invokestatic; pop
    EXPECT_EQ(Bytes(code.begin(), code.begin() + 4), (Bytes{0x04, 0xBC, 0x07, 0x59}));
    EXPECT_EQ(code[4], 0x03);
    EXPECT_EQ(code[5], 0x14);
    EXPECT_EQ(code[8], 0x52);
    EXPECT_EQ(Bytes(code.begin() + 14, code.begin() + 21), (Bytes{0x04, 0xBC, 0x04, 0x59, 0x03, 0x04, 0x54}));
    EXPECT_EQ(Bytes(code.begin() + 26, code.begin() + 34), (Bytes{0x04, 0xBC, 0x0A, 0x59, 0x03, 0x10, 0x07, 0x4F}));
    EXPECT_EQ(code[34], 0x57);
    EXPECT_EQ(code[35], 0x03);
    EXPECT_EQ(code[36], 0xBD); // anewarray com/velk/gc/FloatArray
}

TEST(SrbasmEncoding, WriterOfTheLastBuildTakesDeliberateDamage) {
    auto file = fixture("no_version");
    const Bytes built = file->build();
    EXPECT_EQ(file->writer().bytes(), built);
    file->writer().setVersion(51, 0);
    const Bytes damaged = file->writer().bytes();
    ASSERT_EQ(damaged.size(), built.size());
    EXPECT_EQ(damaged[7], 51);
    EXPECT_EQ(built[7], 49);
}

TEST(SrbasmEncoding, BuildingTwiceGivesTheSameBytes) {
    for (const Fixture& f : fixtures()) {
        SCOPED_TRACE(f.name);
        auto file = f.make();
        EXPECT_EQ(file->build(), file->build());
        EXPECT_EQ(f.make()->build(), file->build());
    }
}

} // namespace
} // namespace srbasm::test
