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

std::string buildError(RuleFile& file) {
    try {
        file.build();
    } catch (const AsmError& e) {
        return e.what();
    }
    return "(built)";
}

std::unique_ptr<RuleFile> withRule(const std::function<void(RuleFile&, Code&)>& body) {
    auto file = std::make_unique<RuleFile>();
    body(*file, file->rule("T").code());
    return file;
}

// The mistakes the assembler refuses, each with the method and (for code) the offset.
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
        {"wrong selector type for a built-in",
         [] {
             return oneRule(
                 [](Code& c) { c.selector("SplitAxis", "x").splitRoot().builtin("comp", "(CompSelector,SN)V"); });
         },
         {"method Default$T()V", "at offset 7", "expected CompSelector, found SplitAxis"}},
        {"float arithmetic on ints",
         [] { return oneRule([](Code& c) { c.pushInt(1).pushInt(2).add().pop(); }); },
         {"method Default$T()V", "at offset 2", "dadd: expected D, found I"}},
        {"stack differs at a jump target",
         [] {
             return oneRule([](Code& c) {
                 Label l = c.label();
                 c.pushBool(true).jumpIf(l).pushFloat(1).bind(l).pop();
             });
         },
         {"method Default$T()V", "at offset 4", "differs"}},
        {"putstatic of a float",
         [] {
             return withRule([](RuleFile& f, Code& c) {
                 auto& field = f.staticField("f", {VT::FloatArr});
                 c.pushFloat(1).putStatic(field).ret();
             });
         },
         {"method Default$T()V", "at offset 1", "putstatic f: only references"}},
        {"return of the wrong type",
         [] {
             auto file = std::make_unique<RuleFile>();
             file->function("f", {}, {VT::Float}).code().pushBool(true).ret();
             return file;
         },
         {"method Default$f()D", "at offset 1", "return: expected D, found Z"}},
        {"successor arguments that do not match the rule",
         [] {
             return withRule([](RuleFile& f, Code& c) {
                 auto& target = f.rule("R", {{"h", {VT::Float}}});
                 target.code().ret();
                 c.successor(target, [](Code& a) { a.pushString(u"x"); }).ret();
             });
         },
         {"method Default$T()V", "at offset 0", "successor arguments [S] do not match Default$R(D)V"}},
        {"code path without return",
         [] {
             auto file = std::make_unique<RuleFile>();
             Method& m = file->rule("T", {{"b", {VT::Bool}}});
             Code& c = m.code();
             Label l = c.label();
             c.load(m.param(0)).jumpIfNot(l).ret().bind(l);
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
                 Label never = c.label();
                 c.pushBool(true).jumpIf(never);
             });
         },
         {"method Default$T()V", "at offset 1", "never bound"}},
        {"unknown built-in signature",
         [] { return oneRule([](Code& c) { c.pushInt(1).builtin("extrude", "(I)V"); }); },
         {"method Default$T()V", "at offset 1", "no built-in extrude(I)V"}},
        {"unknown built-in signature, spelled with two floats",
         [] { return oneRule([](Code& c) { c.pushFloat(1).pushFloat(2).builtin("extrude", "(D,D)V"); }); },
         {"method Default$T()V", "at offset 4", "no built-in extrude(DD)V"}},
        {"malformed short signature",
         [] { return oneRule([](Code& c) { c.builtin("NIL", "()"); }); },
         {"method Default$T()V", "at offset 0", "malformed short signature ()"}},
        {"more than 256 local slots",
         [] {
             return oneRule([](Code& c) {
                 for (int i = 0; i < 129; ++i)
                     c.local("x" + std::to_string(i), {VT::Float});
             });
         },
         {"method Default$T()V", "at offset 0", "more than 256 local slots (258)"}},
        {"start rule with parameters",
         [] {
             auto file = std::make_unique<RuleFile>();
             file->startRule("Lot", {{"h", {VT::Float}}}).code().ret();
             return file;
         },
         {"method Default$Lot(D)V", "start rule takes no parameters"}},
        {"int attribute",
         [] {
             auto file = std::make_unique<RuleFile>();
             file->attr("n", {VT::Int}).code().pushInt(1).ret();
             return file;
         },
         {"method Default$n()I", "attribute cannot be of type I"}},
        {"void attribute",
         [] {
             auto file = std::make_unique<RuleFile>();
             file->attr("n", {VT::Void}).code().ret();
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
             auto& owner = file->rawMethod("Default$imp$Roof", "()V");
             owner.code().ret();
             file->opSeq(owner).code().ret();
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
        {"hand-written _$init beside a raw one",
         [] {
             auto file = std::make_unique<RuleFile>();
             file->init().code().ret();
             file->rawMethod("_$init", "()V").code().ret();
             return file;
         },
         {"method _$init()V", "defined twice"}},
        {"string constant with U+0000",
         [] { return oneRule([](Code& c) { c.pushString(std::u16string(u"a\0b", 3)).pop(); }); },
         {"method Default$T()V", "at offset 0", "U+0000"}},
        {"annotation string with U+0000",
         [] {
             auto file = std::make_unique<RuleFile>();
             file->rule("T").annotate({"@Hint", {{'s', "", false, 0, std::string("\0", 1)}}}).code().ret();
             return file;
         },
         {"method Default$T()V", "U+0000"}},
        {"class name ending in String",
         [] { return std::make_unique<RuleFile>("rules/MyString"); },
         {"class name rules/MyString ends in String"}},
        {"class name ending in FloatArray",
         [] { return std::make_unique<RuleFile>("x/FloatArray"); },
         {"ends in FloatArray"}},
        {"class name ending in BoolArray",
         [] { return std::make_unique<RuleFile>("BoolArray"); },
         {"ends in BoolArray"}},
        {"class name ending in StringArray",
         [] { return std::make_unique<RuleFile>("a/StringArray"); },
         {"ends in String"}},
        {"class name of a built-ins class",
         [] { return std::make_unique<RuleFile>("com/velk/rules/Builtins"); },
         {"class name com/velk/rules/Builtins is a built-ins class name"}},
    };
    return all;
}

TEST(SrbasmAsmError, EveryMistakeIsRefusedNamingTheMethod) {
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.what);
        auto file = c.make();
        const std::string message = buildError(*file);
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
                    c.local("x" + std::to_string(i), {VT::Float});
            });
        },
        [] {
            auto file = std::make_unique<RuleFile>();
            file->rule("A", {{"x", {VT::Float}}}).code().ret();
            file->rule("A").code().ret(); // same name, other descriptor
            return file;
        },
        [] {
            // Deliberately broken code goes through the escape hatches.
            return oneRule([](Code& c) { c.unchecked().pushFloat(1).builtin("extrude", "(Z)V"); });
        },
        [] { return oneRule([](Code& c) { c.pushFloat(1).builtinJvm("extrude", "(J)V"); }); },
        [] {
            // Raw bytes stop the checks until a label is bound: here they end the method.
            auto file = std::make_unique<RuleFile>();
            file->rule("T").code().pushFloat(1).raw({0x58, 0xB1});
            return file;
        },
        [] {
            auto file = std::make_unique<RuleFile>();
            file->rawMethod("Default$x$y$z", "(J)V").code().ret();
            return file;
        },
    };
    for (std::size_t i = 0; i < fine.size(); ++i) {
        SCOPED_TRACE(i);
        auto file = fine[i]();
        EXPECT_EQ(buildError(*file), "(built)");
    }
}

TEST(SrbasmAsmError, TrackingResumesAtTheFirstLabelAfterRawBytes) {
    auto file = oneRule([](Code& c) {
        Label l = c.label();
        c.raw({0x0E, 0x58}).bind(l).pushInt(1); // the int is left on the stack at the return
    });
    EXPECT_NE(buildError(*file).find("at offset 3: return leaves [I]"), std::string::npos) << buildError(*file);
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
    EXPECT_EQ(RuleFile::opSeqName("Default", "imp$Roof", 2), "Default$_$r_imp$Roof$2");
}

} // namespace
} // namespace srbasm::test
