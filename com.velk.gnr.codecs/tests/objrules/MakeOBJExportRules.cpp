// Writes the rule file of the OBJ export tests, which link only the public runtime and so cannot
// assemble it themselves:
//
//     gnr_make_objexport_rules <output .srb> <worked example .srb> <city .srb> [<city by face .srb>]
//
// The second file is the assembler's worked example (start rule Lot: extrude(10), top faces to
// Roof, side faces to Wall), the third the city of the export benches (CityRules.cpp), the
// fourth the same city written another way (its shutters one shape per face, a report on every
// leaf). The first:
//
//     Lot --> Leaf()
//     Leaf --> (nothing: the shape stays a leaf with the lot's geometry)
//     Check(value) --> sqrt(value) Leaf()
//     Fail --> Check(0 / 0): under "/srlenv/floatCheck" 1 the NaN fails the run
//     Nothing --> NIL: no leaf shape
//
// and the start rules of each family of operations, listed at the top of its file
// (objrules/<Family>Rules.cpp). A new family is a file with its add<Family>Rules function
// (declared in ObjRules.h) and a row of FAMILIES.
#include "ObjRules.h"

#include "srbasm/RuleFile.h"
#include "srbasm/WorkedExample.h"

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

// The families, in the order their rules enter the file.
constexpr objrules::AddRules FAMILIES[] = {
    objrules::addExtrudeRules, objrules::addSplitRules,     objrules::addScopeRules,    objrules::addGeometryRules,
    objrules::addInsertRules,  objrules::addReportRules,    objrules::addMaterialRules, objrules::addUVRules,
    objrules::addQueryRules,   objrules::addRoofRules,      objrules::addPolygonRules,  objrules::addComponentRules,
    objrules::addSetbackRules, objrules::addAreaSplitRules, objrules::addEnvelopeRules, objrules::addScatterRules,
    objrules::addHouseRules,
};

bool write(const char* path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 4 && argc != 5) {
        std::fprintf(stderr, "usage: %s <output .srb> <worked example .srb> <city .srb> [<city by face .srb>]\n",
                     argv[0]);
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
    auto& nothing = rules.startRule("Nothing");
    {
        auto& c = nothing.code();
        c.builtin("NIL", "()V");
        c.ret();
    }
    for (const objrules::AddRules addRules : FAMILIES)
        addRules(rules, leaf);
    return write(argv[1], rules.build()) && write(argv[2], srbasm::workedExample()->build()) &&
                   write(argv[3], objrules::cityRuleFile()) &&
                   (argc == 4 || write(argv[4], objrules::cityByFaceRuleFile()))
               ? 0
               : 1;
}
