#include "SrbasmFixtures.h"

#include "rulefile/Attribute.h"
#include "rulefile/ConstantPool.h"

#include <sstream>
#include <stdexcept>

namespace srbasm::test {

namespace {

const std::string kCompDescriptor = "(" + type::selector("CompSelector") + type::SplitNode + ")V";

struct Example {
    std::unique_ptr<RuleFile> file = std::make_unique<RuleFile>();
    Method* lot = nullptr;
    Method* top = nullptr;
    Method* side = nullptr;
};

Example exampleWithoutLotCode() {
    Example e;
    RuleFile& f = *e.file;
    f.attribute("height", type::Float).code().pushFloat(10).ret();
    Method& count = f.function("count", {{"n", type::Float}}, type::Float);
    count.code().load("n").pushFloat(1).add().ret();
    e.lot = &f.startRule("Lot");
    Method& roof = f.rule("Roof");
    roof.code().ret();
    Method& wall = f.rule("Wall");
    wall.code().ret();
    e.top = &f.opSequence(*e.lot);
    e.top->code().successor(roof).ret();
    e.side = &f.opSequence(*e.lot);
    e.side->code().successor(wall).ret();
    return e;
}

} // namespace

std::unique_ptr<RuleFile> workedExample() {
    Example e = exampleWithoutLotCode();
    e.lot->code()
        .pushFloat(10)
        .builtin("extrude", "(D)V")
        .selector("CompSelector", "f")
        .splitRoot(0)
        .beginChild()
        .splitNode("Comp", "top", 0.0, true)
        .endChild(*e.top)
        .beginChild()
        .splitNode("Comp", "side", 0.0, true)
        .endChild(*e.side)
        .builtin("comp", kCompDescriptor)
        .ret();
    return std::move(e.file);
}

std::unique_ptr<RuleFile> workedExampleWithoutFirstDup() {
    Example e = exampleWithoutLotCode();
    const std::string node = "(" + type::selector("Comp") + "DZI)" + type::SplitNode;
    e.lot->code()
        .unchecked()
        .pushFloat(10)
        .builtin("extrude", "(D)V")
        .selector("CompSelector", "f")
        .splitRoot(0)
        // the dup of the root that belongs here is missing
        .selector("Comp", "top")
        .pushFloat(0.0)
        .pushBool(true)
        .pushInt(0)
        .builtin("_$createSplitNode", node)
        .dup()
        .pushEntryIndex(*e.top)
        .builtin("_$addOpSeq", "(" + type::SplitNode + "I)V")
        .builtin("_$addSplitNode", "(" + type::SplitNode + type::SplitNode + ")V")
        .beginChild()
        .splitNode("Comp", "side", 0.0, true)
        .endChild(*e.side)
        .builtin("comp", kCompDescriptor)
        .ret();
    return std::move(e.file);
}

std::unique_ptr<RuleFile> oneRule(const std::function<void(Code&)>& body) {
    auto file = std::make_unique<RuleFile>();
    Code& code = file->rule("T").code();
    body(code);
    code.ret();
    return file;
}

namespace {

std::unique_ptr<RuleFile> everyKind() {
    auto file = std::make_unique<RuleFile>("rules/sub/Every", "Style");
    RuleFile& f = *file;
    f.import("imp", "/proj/rules/imp.srl");
    f.import("a.b", "/other/rules/ab.srl");
    f.annotate({"@Hint", {AnnotationArg::text("x", "k"), AnnotationArg::boolean(true), AnnotationArg::number(2.5)}});
    f.staticField("cache", type::FloatArray);
    Method& start = f.startRule("Start");
    Method& rule = f.rule("Facade", {{"w", type::Float}, {"name", type::String}, {"flag", type::Bool}});
    Method& imported = f.importedRule("imp", "Roof", {{"h", type::Float}});
    Method& deep = f.importedRule("a$b", "Tile");
    f.attribute("label", type::String).order(1).group({"G", "H"}, 2).code().pushString("grüße \xF0\x9F\x98\x80").ret();
    f.attribute("flags", type::BoolArray).code().boolArray({true, false}).ret();
    f.attribute("sizes", type::FloatArray).code().floatArray({1, 2.5, -3}).ret();
    f.attribute("names", type::StringArray).code().stringArray({"a", "b"}, 1).ret();
    f.attribute("on", type::Bool).annotate({"@Range", {AnnotationArg::number(0, "min")}}).code().pushBool(true).ret();
    f.importedAttribute("imp", "height", type::Float).code().pushFloat(3).ret();
    Method& fn = f.function("pick", {{"i", type::Int}, {"x", type::Float}}, type::Float);
    {
        Code& c = fn.code();
        Label one = c.newLabel(), two = c.newLabel(), other = c.newLabel();
        c.local("tmp", type::Float).load("x").store("tmp");
        c.load("i").tableSwitch(1, {one, two}, other);
        c.bind(one).load("tmp").ret();
        c.bind(two).load("tmp").neg().ret();
        c.bind(other).pushFloat(-1).ret();
    }
    Method& seqOfImported = f.opSequence(imported);
    seqOfImported.code().successor(deep).ret();
    imported.code().readAttribute("Style$imp$height", type::Float).pop().ret();
    deep.code().nil().ret();
    Method& sizeSeq = f.opSequence(rule, type::Float);
    sizeSeq.code().load("w").pushFloat(2).div().ret();
    Method& partSeq = f.opSequence(rule);
    partSeq.code().successor(imported, [](Code& c) { c.load("w"); }).ret();
    {
        Code& c = rule.code();
        Label skip = c.newLabel(), done = c.newLabel();
        c.local("n", type::Int).local("s", type::SplitNode);
        c.load("w").pushFloat(5).jumpUnlessFloat(Cmp::Gt, skip);
        c.setAttribute("Style$label", [](Code& v) { v.load("name"); });
        c.bind(skip);
        c.load("flag").jumpIfFalse(done);
        c.selector("SplitAxis", "x").splitRoot(0).store("s");
        c.load("s").beginChild().splitNode("Scale", "ABS", sizeSeq, false).endChild(partSeq).pop();
        c.load("s").splitNode("Scale", "REL", 0.5, true, 1).builtin("_$addSplitNode",
            "(" + type::SplitNode + type::SplitNode + ")V");
        c.load("s").builtin("split", "(" + type::selector("SplitAxis") + type::SplitNode + ")V");
        c.bind(done);
        c.pushInt(3).pushInt(4).jumpIfInt(Cmp::Lt, done);
        c.getStatic("cache").jumpIfNonNull(done);
        c.floatArray({1}).putStatic("cache");
        c.pushString("object.front").selectorFromString("AreaSelector").pop();
        c.pushFloat(7).floatToInt().pushInt(1).iand().store("n");
        c.readKeyedAttribute("Style$keyed", [](Code& k) { k.pushString("key"); }, type::Float).pop();
        c.pushInt(1).pushFloat(2).call(fn).pop();
        c.ret();
    }
    start.code().pushFloat(1).pushString("n").pushBool(false).call(rule).successor(rule, [](Code& c) {
        c.pushFloat(1).pushString("x").pushBool(true);
    }).ret();
    return file;
}

} // namespace

const std::vector<Fixture>& fixtures() {
    static const std::vector<Fixture> all = {
        {"worked_example", workedExample},
        {"every_kind", everyKind},
        {"int_constants", [] {
             return oneRule([](Code& c) {
                 for (std::int32_t v : {-1, 5, 6, 127, 128, 200, 32767, 40000, -5})
                     c.pushInt(v).pop();
             });
         }},
        {"far_jumps", [] {
             return oneRule([](Code& c) {
                 Label back = c.newLabel(), far = c.newLabel(), end = c.newLabel();
                 c.bind(back);
                 c.pushFloat(1).pushFloat(2).jumpIfFloat(Cmp::Lt, far);
                 for (int i = 0; i < 21000; ++i)
                     c.pushFloat(0).pop();
                 c.bind(far);
                 c.pushNull(type::String).jumpIfNonNull(back);
                 c.pushInt(1).pushInt(2).jumpIfInt(Cmp::Ge, back);
                 c.jump(end);
                 c.bind(end);
             });
         }},
        {"no_version", [] {
             auto file = std::make_unique<RuleFile>();
             file->omitVersion();
             file->rule("A").code().ret();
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
    std::istringstream in(std::string(bytes.begin(), bytes.end()));
    return std::make_unique<srb::ClassInfo>(in);
}

std::string poolText(const srb::ClassInfo& info, std::int64_t index) {
    const srb::ConstantPoolEntry* entry = info.constantPool->find(index);
    return entry ? entry->getText() : std::string();
}

std::vector<std::uint8_t> codeOf(const srb::ClassInfo& info, const std::string& name) {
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
