/*
 * Supplies the rule files that the assembler's tests share and reads built bytes back for
 * inspection. The fixture list holds makers instead of finished files, so a test gets a RuleFile
 * of its own to build or list. The inspection helpers work on a parsed ClassInfo: codeOf finds a
 * method by comparing its pool text with a name, and poolText turns a pool index into text.
 */
#include "SrbasmFixtures.h"

#include "rulefile/Attribute.h"
#include "rulefile/ConstantPool.h"

#include <sstream>
#include <stdexcept>

namespace srbasm::test {

// The return is added after `body`, so control must be able to run off the end of what `body`
// writes. A label bound last in `body` therefore marks this return, as `end` does in far_jumps.
std::unique_ptr<RuleFile> oneRule(const std::function<void(Code&)>& body) {
    auto file = std::make_unique<RuleFile>();
    Code& code = file->rule("T").code();
    body(code);
    code.ret();
    return file;
}

namespace {

const Type kF{VT::Float};
const Type kS{VT::Str};

// Every kind of method, annotation and idiom the assembler offers, in one file.
std::unique_ptr<RuleFile> everyKind() {
    // Methods are declared before most code is written, so bodies can name each other in any
    // order: Start calls Facade, and a sequence of Facade has Roof as successor. The references
    // taken here are used after many more methods have been added, so they rely on the file
    // keeping its Method objects in place.
    auto file = std::make_unique<RuleFile>("rules/sub/Every", "Style");
    RuleFile& f = *file;
    f.import("imp", "/proj/rules/imp.srl");
    f.import("a.b", "/other/rules/ab.srl");
    f.fileAnnotation({"@Hint", {{'s', "k", false, 0, "x"}, {'b', "", true, 0, ""}, {'f', "", false, 2.5, ""}}});
    auto& cache = f.staticField("cache", {VT::FloatArr});
    Method& start = f.startRule("Start");
    Method& rule = f.rule("Facade", {{"w", kF}, {"name", kS}, {"flag", {VT::Bool}}});
    Method& imported = f.importedRule("imp", "Roof", {{"h", kF}});
    Method& deep = f.importedRule("a.b", "Tile");
    // The last character lies outside the 16-bit range, so the UTF-16 literal holds a surrogate
    // pair. Class files store such a pair as two three-byte sequences, not as the four bytes of
    // ordinary UTF-8.
    f.attr("label", kS).order(1).group({"G", "H"}, 2).code().pushString(u"gr\u00fc\u00dfe \U0001F600").ret();
    f.attr("flags", {VT::BoolArr}).code().boolArray({true, false}).ret();
    f.attr("sizes", {VT::FloatArr}).code().floatArray({1, 2.5, -3}).ret();
    f.attr("names", {VT::StrArr}).code().stringArray({u"a", u"b"}, 1).ret();
    f.attr("on", {VT::Bool}).annotate({"@Range", {{'f', "min", false, 0, ""}}}).code().pushBool(true).ret();
    f.importedAttr("imp", "height", kF).code().pushFloat(3).ret();
    Method& fn = f.function("pick", {{"i", {VT::Int}}, {"x", kF}}, kF);
    {
        Code& c = fn.code();
        Label one = c.label(), two = c.label(), other = c.label();
        auto tmp = c.local("tmp", kF);
        c.load(fn.param(1)).store(tmp);
        // The table starts at 1, so 1 goes to `one`, 2 to `two` and any other value to `other`.
        // Each branch returns by itself and none runs into the next.
        c.load(fn.param(0)).tableSwitch(1, {one, two}, other);
        c.bind(one).load(tmp).ret();
        c.bind(two).load(tmp).neg().ret();
        c.bind(other).pushFloat(-1).ret();
    }
    Method& seqOfImported = f.opSeq(imported);
    seqOfImported.code().successor(deep).ret();
    imported.code().readAttr("imp$height", kF).pop().ret();
    deep.code().nil().ret();
    // This sequence returns a number instead of making shapes. It sees the parameters of its rule,
    // so param(0) is Facade's w, and a w of 10 gives 5.
    Method& sizeSeq = f.opSeq(rule, kF);
    sizeSeq.code().load(sizeSeq.param(0)).pushFloat(2).div().ret();
    Method& partSeq = f.opSeq(rule);
    partSeq.code().successor(imported, [&](Code& c) { c.load(partSeq.param(0)); }).ret();
    {
        Code& c = rule.code();
        const Local w = rule.param(0), name = rule.param(1), flag = rule.param(2);
        Label skip = c.label(), done = c.label(), built = c.label();
        auto n = c.local("n", {VT::Int});
        auto key = c.local("key", kS);
        // The jump skips the assignment unless w is above 5: a w of 7 sets the label, a w of 3
        // goes straight to `skip`.
        c.load(w).pushFloat(5).jumpUnlessFloat(Cmp::Gt, skip);
        c.setAttr("label", kS, [&](Code& v) { v.load(name); });
        c.bind(skip);
        c.load(flag).jumpIfNot(done);
        // A scale split: a leaf, a group with two leaves, a leaf whose size a sequence computes.
        c.selector("SplitAxis", "x").splitRoot();
        c.splitPart("ABS", 2, false, &partSeq);
        c.beginSplitGroup("REL", 0.5, true).splitPart("FLT", 1, false, &partSeq).splitPart("ABS", 1, false, nullptr);
        c.endSplitGroup();
        // _$addSplitNode takes two nodes and returns nothing, so the root is duplicated first; the
        // remaining copy is the SN that split consumes below. This node is created with an int
        // entry index in place of a numeric size.
        c.dup().selector("Scale", "ABS").pushEntryIndex(sizeSeq).pushBool(false).pushInt(0);
        c.builtin("_$createSplitNode", "(Scale,I,Z,I)SN").builtin("_$addSplitNode", "(SN,SN)V");
        c.builtin("split", "(SplitAxis,SN)V");
        // `done` is reached from the flag test, from the end of the split and from the backward
        // jump below. The operand stack must have the same depth on all these paths, and here it
        // is empty.
        c.bind(done);
        c.pushInt(3).pushInt(4).jumpIfInt(Cmp::Lt, done);
        // The lazily built constant of a static field.
        c.getStatic(cache).jumpIfNonNull(built);
        c.floatArray({1}).putStatic(cache);
        c.bind(built).getStatic(cache).pop();
        c.pushString(u"object.front").selectorFromString("AreaSelector").pop();
        // Worked through: 7 & 1 is 1, 1 | 2 is 3, and 3 ^ 3 stores 0 in n.
        c.pushFloat(7).toInt().pushInt(1).bitAnd().pushInt(2).bitOr().pushInt(3).bitXor().store(n);
        c.pushString(u"k").store(key);
        c.readKeyedAttr("keyed", kF, key).pop();
        c.builtin("_$push", "()V").builtin("_$pop", "()V");
        c.pushInt(1).pushFloat(2).call(fn).pop();
        // The vector's length is an argument of newVector, not a stack operand, so the 2 stays
        // beneath the vector and two pops are needed.
        c.pushInt(2).newVector(VT::IntVec, 1).pop().pop();
        c.ret();
    }
    start.code()
        .pushFloat(1)
        .pushString(u"n")
        .pushBool(false)
        .call(rule)
        .successor(rule, [](Code& c) { c.pushFloat(1).pushNull().pushBool(true); })
        .ret();
    return file;
}

} // namespace

const std::vector<Fixture>& fixtures() {
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const std::vector<Fixture> all = {
        {"worked_example", workedExample},
        {"every_kind", everyKind},
        {"int_constants",
         [] {
             // The values lie on both sides of the limits of the JVM's int instructions: iconst
             // covers -1 to 5, bipush goes up to 127, sipush up to 32767, and 40000 has to come
             // from the constant pool.
             return oneRule([](Code& c) {
                 for (std::int32_t v : {-1, 5, 6, 127, 128, 200, 32767, 40000, -5})
                     c.pushInt(v).pop();
             });
         }},
        {"far_jumps",
         [] {
             return oneRule([](Code& c) {
                 Label back = c.label(), far = c.label(), end = c.label();
                 c.bind(back);
                 c.pushFloat(1).pushFloat(2).jumpIfFloat(Cmp::Lt, far);
                 // Each round is two bytes, dconst_0 and pop2, so the loop writes 42000 bytes.
                 // That is beyond the 32767 a 16-bit branch offset can reach, yet below the 65535
                 // limit on a method's code, so jumps across it need a wide form.
                 for (int i = 0; i < 21000; ++i)
                     c.pushFloat(0).pop();
                 c.bind(far);
                 c.pushNull().jumpIfNonNull(back);
                 c.pushInt(1).pushInt(2).jumpIfInt(Cmp::Ge, back);
                 c.jump(end);
                 c.bind(end);
             });
         }},
        {"switches_and_near_branches",
         [] {
             return oneRule([](Code& c) {
                 // Covers labels that share an instruction, a one-entry table whose entry and
                 // default coincide, and short backward jumps. A tableswitch pads its operands to
                 // a multiple of four bytes from the method's start, so its length depends on
                 // where it stands.
                 Label a = c.label(), b = c.label(), d = c.label(), again = c.label();
                 c.pushInt(1).tableSwitch(0, {a, b}, d);
                 c.bind(a).pushInt(6).tableSwitch(5, {d}, d);
                 c.bind(b).bind(d);
                 c.bind(again).pushNull().jumpIfNonNull(again);
                 c.pushBool(false).jumpIf(again);
             });
         }},
        {"no_version",
         [] {
             auto file = std::make_unique<RuleFile>();
             file->versions(std::nullopt, std::nullopt);
             file->rule("A").code().ret();
             return file;
         }},
        {"hand_written_init",
         [] {
             auto file = std::make_unique<RuleFile>();
             auto& a = file->attr("a", {VT::Float});
             a.code().pushFloat(2).ret();
             // Sets the attribute unconditionally, whereas the _$init of the worked example first
             // tests the handle of the attribute.
             file->init().code().pushString(u"Default$a").call(a).builtin("set", "(S,D)V").ret();
             return file;
         }},
    };
    return all;
}

std::unique_ptr<RuleFile> fixture(const std::string& name) {
    for (const Fixture& f : fixtures())
        if (f.name == name)
            return f.make();
    throw std::invalid_argument("no fixture " + name);
}

std::unique_ptr<srb::ClassInfo> read(const std::vector<std::uint8_t>& bytes) {
    // The stream dies when this function returns, so the ClassInfo has to take all it needs from
    // it while it is being constructed.
    std::istringstream in(std::string(bytes.begin(), bytes.end()));
    return std::make_unique<srb::ClassInfo>(in);
}

std::string poolText(const srb::ClassInfo& info, std::int64_t index) {
    // An index without an entry gives an empty string, so a comparison in a test fails instead of
    // following a null pointer.
    const srb::ConstantPoolEntry* entry = info.constantPool->find(index);
    return entry ? entry->getText() : std::string();
}

std::vector<std::uint8_t> codeOf(const srb::ClassInfo& info, const std::string& name) {
    // Only the name is compared, so among methods that differ just in descriptor the first one
    // wins. The bytes are returned as a copy and outlive `info`.
    for (const auto& method : info.methods)
        if (poolText(info, method->nameIndex) == name) {
            const srb::AttributeCode* code = method->findCode();
            if (!code)
                throw std::invalid_argument(name + " has no code");
            return code->code;
        }
    throw std::invalid_argument("no method " + name);
}

} // namespace srbasm::test
