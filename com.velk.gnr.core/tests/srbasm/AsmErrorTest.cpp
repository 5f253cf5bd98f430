#include "SrbasmFixtures.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace srbasm::test {
namespace {

struct Case {
    std::string what;
    std::function<std::unique_ptr<RuleFile>()> make;
    std::vector<std::string> expected; // parts of the message
};

std::string buildError(const RuleFile& file) {
    try {
        file.build();
    } catch (const AsmError& e) {
        return e.what();
    }
    return "(built)";
}

const std::vector<Case>& cases() {
    static const std::vector<Case> all = {
        {"unbalanced stack at return",
         [] { return oneRule([](Code& c) { c.pushFloat(2); }); },
         {"method Default$T()V", "at offset 3", "return leaves [D]"}},
        {"wrong argument type for a built-in",
         [] { return oneRule([](Code& c) { c.pushInt(1).builtin("extrude", "(D)V"); }); },
         {"method Default$T()V", "at offset 1", "expected D, found I"}},
        {"built-in with too few arguments",
         [] { return oneRule([](Code& c) { c.builtin("extrude", "(D)V"); }); },
         {"method Default$T()V", "at offset 0", "empty operand stack"}},
        {"stack differs at a jump target",
         [] {
             return oneRule([](Code& c) {
                 Label l = c.newLabel();
                 c.pushBool(true).jumpIfTrue(l).pushFloat(1).bind(l).pop();
             });
         },
         {"method Default$T()V", "differs"}},
        {"putstatic of a float",
         [] {
             auto file = std::make_unique<RuleFile>();
             file->staticField("f", type::FloatArray);
             file->rule("T").code().pushFloat(1).putStatic("f").ret();
             return file;
         },
         {"method Default$T()V", "at offset 1", "putstatic f: only references"}},
        {"code path without return",
         [] {
             auto file = std::make_unique<RuleFile>();
             Code& c = file->rule("T", {{"b", type::Bool}}).code();
             Label l = c.newLabel();
             c.load("b").jumpIfFalse(l).ret().bind(l);
             return file;
         },
         {"method Default$T(Z)V", "at offset 5", "code path without return"}},
        {"empty code",
         [] {
             auto file = std::make_unique<RuleFile>();
             file->rule("T");
             return file;
         },
         {"method Default$T()V", "at offset 0", "code path without return"}},
        {"jump to a label never bound",
         [] {
             return oneRule([](Code& c) {
                 Label never = c.newLabel();
                 c.pushBool(true).jumpIfTrue(never);
             });
         },
         {"method Default$T()V", "unbound label"}},
        {"unknown built-in signature",
         [] { return oneRule([](Code& c) { c.pushInt(1).builtin("extrude", "(I)V"); }); },
         {"method Default$T()V", "at offset 1", "unknown built-in signature extrude(I)V"}},
        {"more than 256 local slots",
         [] {
             return oneRule([](Code& c) {
                 for (int i = 0; i < 129; ++i)
                     c.local("x" + std::to_string(i), type::Float);
             });
         },
         {"method Default$T()V", "more than 256 local slots"}},
        {"start rule with parameters",
         [] {
             auto file = std::make_unique<RuleFile>();
             file->startRule("Lot", {{"h", type::Float}}).code().ret();
             return file;
         },
         {"method Default$Lot(D)V", "start rule takes no parameters"}},
        {"int attribute",
         [] {
             auto file = std::make_unique<RuleFile>();
             file->attribute("n", type::Int).code().pushInt(1).ret();
             return file;
         },
         {"method Default$n()I", "attribute cannot be of type I"}},
        {"void attribute",
         [] {
             auto file = std::make_unique<RuleFile>();
             file->attribute("n", type::Void).code().ret();
             return file;
         },
         {"method Default$n()V", "attribute cannot be of type V"}},
        {"two dollars without a declared prefix",
         [] {
             auto file = std::make_unique<RuleFile>();
             file->rule("A$B").code().ret();
             return file;
         },
         {"method Default$A$B()V", "\"A\" is not declared"}},
        {"imported rule of an undeclared import",
         [] {
             auto file = std::make_unique<RuleFile>();
             file->import("other", "/p/rules/other.srl");
             file->importedRule("imp", "Roof").code().ret();
             return file;
         },
         {"method Default$imp$Roof()V", "\"imp\" is not declared"}},
        {"operation sequence of an imported rule whose import is not declared",
         [] {
             auto file = std::make_unique<RuleFile>();
             file->rawMethod("Default$imp$Roof", "()V").code().ret();
             Method& owner = file->rule("R");
             owner.code().ret();
             file->function("_$r_imp$Roof$0", {}, type::Void).code().ret();
             return file;
         },
         {"method Default$_$r_imp$Roof$0()V", "\"imp\" is not declared"}},
        {"same name and descriptor twice",
         [] {
             auto file = std::make_unique<RuleFile>();
             file->rule("A").code().ret();
             file->rule("A").code().ret();
             return file;
         },
         {"method Default$A()V", "defined twice"}},
        {"string constant with U+0000",
         [] { return oneRule([](Code& c) { c.pushString(std::string("a\0b", 3)).pop(); }); },
         {"method Default$T()V", "at offset 0", "U+0000"}},
        {"annotation string with U+0000",
         [] {
             auto file = std::make_unique<RuleFile>();
             file->rule("T").annotate({"@Hint", {AnnotationArg::text(std::string("\0", 1))}}).code().ret();
             return file;
         },
         {"method Default$T()V", "U+0000"}},
        {"class name ending in String",
         [] { return std::make_unique<RuleFile>("rules/MyString"); },
         {"class name rules/MyString ends in String"}},
        {"class name ending in FloatArray",
         [] { return std::make_unique<RuleFile>("x/FloatArray"); },
         {"ends in FloatArray"}},
        {"class name ending in BoolArray", [] { return std::make_unique<RuleFile>("BoolArray"); }, {"ends in BoolArray"}},
        {"class name of a built-ins class",
         [] { return std::make_unique<RuleFile>("com/velk/rules/Builtins"); },
         {"class name com/velk/rules/Builtins is a built-ins class name"}},
    };
    return all;
}

TEST(SrbasmAsmError, EveryMistakeIsRefusedNamingTheMethod) {
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.what);
        const std::string message = buildError(*c.make());
        for (const std::string& part : c.expected)
            EXPECT_NE(message.find(part), std::string::npos) << message;
    }
}

TEST(SrbasmAsmError, CloseRelativesOfTheMistakesBuild) {
    const std::vector<std::function<std::unique_ptr<RuleFile>()>> fine = {
        [] { return std::make_unique<RuleFile>("com/velk/rules/BuiltinsX"); },
        [] { return std::make_unique<RuleFile>("rules/Strings"); },
        [] {
            auto file = std::make_unique<RuleFile>();
            file->import("A", "/p/rules/a.srl");
            file->rule("A$B").code().ret();
            return file;
        },
        [] {
            // 128 floats take exactly 256 slots.
            return oneRule([](Code& c) {
                for (int i = 0; i < 128; ++i)
                    c.local("x" + std::to_string(i), type::Float);
            });
        },
        [] {
            auto file = std::make_unique<RuleFile>();
            file->rule("A", {{"x", type::Float}}).code().ret();
            file->rule("A").code().ret(); // same name, other descriptor
            return file;
        },
        [] {
            // Deliberately broken code goes through the escape hatches.
            return oneRule([](Code& c) { c.unchecked().pushFloat(1).builtin("extrude", "(Z)V"); });
        },
    };
    for (std::size_t i = 0; i < fine.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(buildError(*fine[i]()), "(built)");
    }
}

TEST(SrbasmAsmError, ImportPrefixFollowsTheRuntimeRule) {
    struct Case {
        std::string name, prefix;
    };
    for (const Case& c : std::vector<Case>{{"_$init", ""},
                                           {"Default$Lot", ""},
                                           {"Default$_$r_Lot$0", ""},
                                           {"Default$_$r_imp$Roof$0", "imp"},
                                           {"Default$Lot$height", "Lot"},
                                           {"Default$a$b$Tile", "a.b"},
                                           {"Default$_$f_x$y$z$1", "x.y"}}) {
        EXPECT_EQ(RuleFile::importPrefixOf(c.name), c.prefix) << c.name;
    }
    EXPECT_EQ(RuleFile::opSequenceName("Default", "imp$Roof", 2), "Default$_$r_imp$Roof$2");
}

} // namespace
} // namespace srbasm::test
