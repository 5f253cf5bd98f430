/*
 * Tests what loading a rule file derives from its methods and annotations: the sorted rule and
 * attribute lists, parameter names and types, attribute type codes and compiler version messages.
 * Most tests assemble a file with srbasm::RuleFile. The parameter test uses HandClass instead,
 * which lets it leave local variable tables short or out altogether. After loading, the tests read
 * the RuleFileInfoImpl and the error and warning lists of the resulting SRB.
 */
#include "SrbLoadTestSupport.h"

#include "srbasm/RuleFile.h"

#include <gtest/gtest.h>

namespace {

using srb::SRB;
using srbasm::VT;
using srbload::test::HandClass;

// Lists the names in index order, so that a test can compare the whole sort result at once.
std::vector<std::wstring> ruleNames(const core::RuleFileInfoImpl& info) {
    std::vector<std::wstring> names;
    for (std::size_t i = 0; i < info.getRuleCount(); ++i)
        names.emplace_back(info.getRule(i)->getName());
    return names;
}

// Group order is compared first, then the rule's own order, then the name. Group order 2 holds G4
// (-20), G3 (-10) and G1 (0), followed by G2 with group order 3. Rules without a usable group
// order come last: C (-1), B and H (both 0, so by name), A (5) and S (1000000).
TEST(RuleFileInfo, RulesSortByGroupOrderGroupOrderAndName) {
    srbasm::RuleFile rf;
    auto& a = rf.rule("A", {{"h", {VT::Float}}, {"w", {VT::Str}}}); // $Order 5 with two parameters: 5
    a.order(5);
    a.code().ret();
    rf.rule("B").code().ret(); // 0
    rf.rule("H")
        .annotate({"$Group", {{'f', "", false, 1, {}}, {'s', "", false, 0, "x"}}})
        .code()
        .ret();                                      // last not a float: 0
    rf.rule("C", {{"n", {VT::Float}}}).code().ret(); // -1
    rf.startRule("S").code().ret();                  // 1000000
    rf.rule("G1").group({"Facade", "Windows"}, 2.0).code().ret();
    rf.rule("G2").group({}, 3.0).code().ret();
    auto& g3 = rf.rule("G3");
    g3.group({"Facade", "Windows"}, 2.0).order(-10);
    g3.code().ret();
    // The explicit -20 replaces the raised start rule order, which puts G4 ahead of G3 with its
    // -10.
    auto& g4 = rf.rule("G4"); // a start rule whose order is raised and then replaced by $Order
    g4.annotate({"$StartRule", {}}).order(-20).group({"Facade", "Windows"}, 2.0);
    g4.code().ret();
    const auto srb = srbasm::loadSRB(rf);
    const core::RuleFileInfoImpl& info = *srb->ruleFileInfo();
    EXPECT_EQ(ruleNames(info),
              (std::vector<std::wstring>{L"Default$G4", L"Default$G3", L"Default$G1", L"Default$G2", L"Default$C",
                                         L"Default$B", L"Default$H", L"Default$A", L"Default$S"}));
    // Index 7 is rule A in the order checked above. Its $Order of 5 moves it behind B and H,
    // although its two parameters alone would give it -2.
    const gnr::RuleFileInfo::Entry* ruleA = info.getRule(7);
    ASSERT_EQ(ruleA->getParameterCount(), 2u);
    EXPECT_STREQ(ruleA->getParameter(0)->getName(), L"h");
    EXPECT_EQ(ruleA->getParameter(0)->getType(), gnr::AAT_FLOAT);
    EXPECT_STREQ(ruleA->getParameter(1)->getName(), L"w");
    EXPECT_EQ(ruleA->getParameter(1)->getType(), gnr::AAT_STR);
    EXPECT_EQ(ruleA->getParameter(1)->getAnnotationCount(), 0u);
    EXPECT_TRUE(srb->errors().empty());
    EXPECT_TRUE(srb->warnings().empty());
}

// All three rules share one group and group order, so only their own orders decide: Zeta 0, Start
// 1000000, Late 2000000. Sorting by name would give Late, Start, Zeta, so the expected list cannot
// come about by name alone.
TEST(RuleFileInfo, StartRuleSortsAfterItsGroupUnlessOrdered) {
    srbasm::RuleFile rf;
    rf.startRule("Start").group({"G"}, 1.0).code().ret();
    rf.rule("Zeta").group({"G"}, 1.0).code().ret();
    auto& late = rf.rule("Late");
    late.group({"G"}, 1.0).order(2000000);
    late.code().ret();
    const auto srb = srbasm::loadSRB(rf);
    EXPECT_EQ(ruleNames(*srb->ruleFileInfo()),
              (std::vector<std::wstring>{L"Default$Zeta", L"Default$Start", L"Default$Late"}));
}

TEST(RuleFileInfo, ParameterNamesTypesAndAnnotationArguments) {
    HandClass file;
    // Without a local variable table the parameters are named by position, param0 and param1,
    // while their types still come from the descriptor.
    file.method("Default$noTable", "(DZ)V", {}, true, {{"_$RULE", {}}});
    // The table names just the first of three parameters, so the other two fall back to param1 and
    // param2. The number in such a name is the parameter's position, not a count of the unnamed
    // ones.
    file.method(
        "Default$shortTable", "(DLjava/lang/String;[Z)V", HandClass::Locals{{"first", "D"}}, true,
        {{"_$RULE", {}}, {"@Mixed", {{'b', "on", "", 0, true}, {'x', "odd", "", 0, false}, {'s', "", "text"}}}});
    file.method("Default$arr", "()[D", {}, true, {{"_$ATTR", {}}});
    file.method("Default$x", "()I", {}, true, {{"_$ATTR", {}}});
    file.method("Default$a$b$c", "()Ljava/lang/String;", {}, true, {{"_$ATTR", {}}});
    const auto srb = file.load();
    const core::RuleFileInfoImpl& info = *srb->ruleFileInfo();

    ASSERT_EQ(info.getRuleCount(), 2u);
    // Orders: minus the parameter count, so three parameters (-3) sort before two (-2).
    const gnr::RuleFileInfo::Entry* noTable = info.getRule(1);
    const gnr::RuleFileInfo::Entry* shortTable = info.getRule(0);
    ASSERT_STREQ(noTable->getName(), L"Default$noTable");
    ASSERT_EQ(noTable->getParameterCount(), 2u);
    EXPECT_STREQ(noTable->getParameter(0)->getName(), L"param0");
    EXPECT_EQ(noTable->getParameter(0)->getType(), gnr::AAT_FLOAT);
    EXPECT_STREQ(noTable->getParameter(1)->getName(), L"param1");
    EXPECT_EQ(noTable->getParameter(1)->getType(), gnr::AAT_BOOL);

    ASSERT_STREQ(shortTable->getName(), L"Default$shortTable");
    ASSERT_EQ(shortTable->getParameterCount(), 3u);
    EXPECT_STREQ(shortTable->getParameter(0)->getName(), L"first");
    EXPECT_STREQ(shortTable->getParameter(1)->getName(), L"param1");
    EXPECT_EQ(shortTable->getParameter(1)->getType(), gnr::AAT_STR);
    EXPECT_STREQ(shortTable->getParameter(2)->getName(), L"param2");
    EXPECT_EQ(shortTable->getParameter(2)->getType(), gnr::AAT_BOOL_ARRAY);
    ASSERT_EQ(shortTable->getAnnotationCount(), 2u);
    // Index 0 is the _$RULE marker. The argument with type character 'x' is kept as AAT_UNKNOWN
    // rather than dropped, so the text argument after it stays at index 2.
    const gnr::Annotation* mixed = shortTable->getAnnotation(1);
    ASSERT_EQ(mixed->getArgumentCount(), 3u);
    EXPECT_EQ(mixed->getArgument(0)->getType(), gnr::AAT_BOOL);
    EXPECT_STREQ(mixed->getArgument(0)->getKey(), L"on");
    EXPECT_TRUE(mixed->getArgument(0)->getBool());
    EXPECT_EQ(mixed->getArgument(1)->getType(), gnr::AAT_UNKNOWN);
    EXPECT_FALSE(mixed->getArgument(1)->getBool());
    EXPECT_EQ(mixed->getArgument(2)->getType(), gnr::AAT_STR);
    EXPECT_STREQ(mixed->getArgument(2)->getKey(), L"");
    EXPECT_STREQ(mixed->getArgument(2)->getStr(), L"text");

    // Attributes: [D is a float array; I has no attribute type; a$b$c is shown as a$b.c.
    ASSERT_EQ(info.getAttributeCount(), 3u);
    // The entries follow name order, and '.' sorts before 'r', which puts a.b.c ahead of arr.
    EXPECT_STREQ(info.getAttribute(0)->getName(), L"Default$a.b.c");
    EXPECT_STREQ(info.getAttribute(1)->getName(), L"Default$arr");
    EXPECT_EQ(info.getAttribute(1)->getReturnType(), gnr::AAT_FLOAT_ARRAY);
    EXPECT_EQ(info.getAttribute(2)->getReturnType(), gnr::AAT_INT);
    EXPECT_EQ(srb->getAttributeType(L"Default$arr"), 5);
    // An attribute can be looked up with or without its "Default$" prefix.
    EXPECT_EQ(srb->getAttributeType(L"arr"), 5);
    // The int attribute keeps its entry with return type AAT_INT, but its attribute type is 0 and
    // loading records an error for it.
    EXPECT_EQ(srb->getAttributeType(L"Default$x"), 0);
    EXPECT_EQ(srb->errors(), (std::vector<std::wstring>{L"Attribute Default$x has unknown type 4"}));
}

// An attribute named a$b$c (entry a$b.c) is also recorded under b.c, and under c only for files
// of compilers older than 1.2.
TEST(RuleFileInfo, AttributeAlternativeNamesByCompilerVersion) {
    struct Case {
        std::string srlc;
        bool shortName;
    };
    // Version parts are compared as whole numbers: 1.19 is newer than 1.2 because 19 > 2. A
    // comparison as decimals or as text would take 1.19 for the older one and wrongly expect the
    // short name.
    for (const Case& c : {Case{"1.1", true}, Case{"1.2", false}, Case{"1.19", false}}) {
        SCOPED_TRACE(c.srlc);
        srbasm::RuleFile rf("rules/Test", "a");
        rf.versions(c.srlc, "2019.0");
        rf.rawMethod("a$b$c", "()D").annotate({"_$ATTR", {}}).code().pushFloat(1).ret();
        const auto srb = srbasm::loadSRB(rf);
        // The maps are compared whole, so an extra alternative name fails the test just as a
        // missing one does. The value 2 is the type code of a float attribute.
        std::unordered_map<std::wstring, std::int32_t> expected = {{L"a$b.c", 2}, {L"b.c", 2}};
        if (c.shortName)
            expected[L"c"] = 2;
        EXPECT_EQ(srb->attributeTypes(), expected);
    }
}

// An absent optional leaves that version out of the file. The expected messages must match in text
// and in order.
TEST(RuleFileInfo, CompilerVersions) {
    struct Case {
        std::optional<std::string> srlc;
        std::optional<std::string> srl;
        util::Version compiler;
        util::Version language;
        std::vector<std::wstring> errors;
        std::vector<std::wstring> warnings;
    };
    // The current version is 1.19. A larger major number (2.0) is an error, whereas a smaller
    // major (0.9), a newer minor (1.20) and an older minor (1.18) give warnings. 0.9 gets two of
    // them, one for its major number and one advising to recompile. In 1.19.3 the third part is
    // ignored, and the missing language version then reads as 0.0 without a message. With both
    // versions missing, 1.0 and 2013.0 are assumed.
    const std::vector<Case> cases = {
        {"1.19", "2019.0", {1, 19}, {2019, 0}, {}, {}},
        {"2.0",
         "2019.0",
         {2, 0},
         {2019, 0},
         {L"Unsupported SRLC version 2.0 : major number larger than current (1.19)"},
         {}},
        {"0.9",
         "2019.0",
         {0, 9},
         {2019, 0},
         {},
         {L"Potentially unsupported SRLC version 0.9 : major number smaller than current (1.19)",
          L"Potentially problematic SRLC version 0.9 : recompiling with current SRL Compiler (1.19) is recommended."}},
        {"1.20",
         "2019.0",
         {1, 20},
         {2019, 0},
         {},
         {L"Potentially unsupported SRLC version 1.20 : newer than current (1.19)"}},
        {"1.18",
         "2019.0",
         {1, 18},
         {2019, 0},
         {},
         {L"Potentially problematic SRLC version 1.18 : recompiling with current SRL Compiler (1.19) is recommended."}},
        {"1.19.3", std::nullopt, {1, 19}, {0, 0}, {}, {}},
        {std::nullopt,
         std::nullopt,
         {1, 0},
         {2013, 0},
         {},
         {L"No SRL and SRLC versions found - assuming unreleased SRL 2013.0 and SRLC 1.0",
          L"Potentially problematic SRLC version 1.0 : recompiling with current SRL Compiler (1.19) is recommended."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.srlc.value_or("none"));
        srbasm::RuleFile rf;
        rf.versions(c.srlc, c.srl);
        rf.rule("R").code().ret();
        // The capture has to be registered before loading, because the messages are logged while
        // loadSRB runs. Its destructor restores the log level at the end of each round.
        srbload::test::LogCapture log;
        const auto srb = srbasm::loadSRB(rf);
        EXPECT_EQ(srb->compilerVersion(), c.compiler);
        EXPECT_EQ(srb->languageVersion(), c.language);
        EXPECT_EQ(srb->errors(), c.errors);
        EXPECT_EQ(srb->warnings(), c.warnings);
        // A count of exactly one also catches a message that is logged twice.
        for (const std::wstring& error : c.errors)
            EXPECT_EQ(log.find(L"SRB file contains error '" + error + L"'", gnr::LOG_ERROR).size(), 1u);
        for (const std::wstring& warning : c.warnings)
            EXPECT_EQ(log.find(L"SRB file contains warning '" + warning + L"'", gnr::LOG_WARNING).size(), 1u);
    }
}

} // namespace
