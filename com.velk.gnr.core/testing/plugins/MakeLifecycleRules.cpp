// Writes the rule file of the generation life-cycle scenario (tests/plugins/GenerateLifecycleTest.cpp),
// which links only the public runtime and so cannot assemble it itself:
//
//     gnr_make_lifecycle_rules <output .srb>
//
//     attr height = 12
//     attr name = "lot"
//     attr flat = true
//     attr divisor = 1
//     Lot --> print(name) report("height", height) report("flat", flat)
//             Part(1) Part((height - height) / divisor)   # NaN when divisor is 0
//     Part(level) --> print(level) report("level", level) report("name", name) sqrt(level)
//                     # sqrt checks its argument: NaN fails the run under "/srlenv/floatCheck" 1
//     Many --> print(name) report("r", rand()) Part(rand(1)) Part((height - height) / divisor)
#include "srbasm/RuleFile.h"

#include <cstdio>
#include <fstream>
#include <vector>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output .srb>\n", argv[0]);
        return 2;
    }
    using srbasm::VT;
    srbasm::RuleFile rules;
    rules.attr("height", {VT::Float}).code().pushFloat(12).ret();
    rules.attr("name", {VT::Str}).code().pushString(u"lot").ret();
    rules.attr("flat", {VT::Bool}).code().pushBool(true).ret();
    rules.attr("divisor", {VT::Float}).code().pushFloat(1).ret();
    auto& part = rules.rule("Part", {{"level", {VT::Float}}});
    {
        auto& c = part.code();
        c.load(part.param(0)).builtin("print", "(D)D").pop();
        c.pushString(u"level").load(part.param(0)).builtin("report", "(S,D)V");
        c.pushString(u"name").readAttr("name", {VT::Str}).builtin("report", "(S,S)V");
        c.load(part.param(0)).builtin("sqrt", "(D)D").pop();
        c.ret();
    }
    auto& lot = rules.startRule("Lot");
    {
        auto& c = lot.code();
        c.readAttr("name", {VT::Str}).builtin("print", "(S)S").pop();
        c.pushString(u"height").readAttr("height", {VT::Float}).builtin("report", "(S,D)V");
        c.pushString(u"flat").readAttr("flat", {VT::Bool}).builtin("report", "(S,Z)V");
        c.successor(part, [](srbasm::Code& args) { args.pushFloat(1); });
        c.successor(part, [](srbasm::Code& args) {
            args.readAttr("height", {VT::Float}).readAttr("height", {VT::Float}).sub();
            args.readAttr("divisor", {VT::Float}).div();
        });
        c.ret();
    }
    auto& many = rules.startRule("Many");
    {
        auto& c = many.code();
        c.readAttr("name", {VT::Str}).builtin("print", "(S)S").pop();
        c.pushString(u"r").builtin("rand", "()D").builtin("report", "(S,D)V");
        c.successor(part, [](srbasm::Code& args) { args.pushFloat(1).builtin("rand", "(D)D"); });
        c.successor(part, [](srbasm::Code& args) {
            args.readAttr("height", {VT::Float}).readAttr("height", {VT::Float}).sub();
            args.readAttr("divisor", {VT::Float}).div();
        });
        c.ret();
    }
    const std::vector<std::uint8_t> bytes = rules.build();
    std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return out ? 0 : 1;
}
