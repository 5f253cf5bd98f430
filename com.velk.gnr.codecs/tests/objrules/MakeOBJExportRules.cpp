// Writes the rule file of the OBJ export tests, which link only the public runtime and so cannot
// assemble it themselves:
//
//     gnr_make_objexport_rules <output .srb>
//
//     Lot --> Leaf()
//     Leaf --> (nothing: the shape stays a leaf with the lot's geometry)
//     Check(value) --> sqrt(value) Leaf()
//     Fail --> Check(0 / 0): under "/srlenv/floatCheck" 1 the NaN fails the run
#include "srbasm/RuleFile.h"

#include <cstdio>
#include <fstream>
#include <vector>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output .srb>\n", argv[0]);
        return 2;
    }
    srbasm::RuleFile rules;
    auto& leaf = rules.rule("Leaf");
    leaf.code().ret();
    auto& lot = rules.startRule("Lot");
    {
        auto& c = lot.code();
        c.successor(leaf, [](srbasm::Code&) {});
        c.ret();
    }
    auto& check = rules.rule("Check", {{"value", {srbasm::VT::Float}}});
    {
        auto& c = check.code();
        c.load(check.param(0)).builtin("sqrt", "(D)D").pop();
        c.successor(leaf, [](srbasm::Code&) {});
        c.ret();
    }
    auto& fail = rules.startRule("Fail");
    {
        auto& c = fail.code();
        c.successor(check, [](srbasm::Code& args) { args.pushFloat(0).pushFloat(0).div(); });
        c.ret();
    }
    const std::vector<std::uint8_t> bytes = rules.build();
    std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return out ? 0 : 1;
}
