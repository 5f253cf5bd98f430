// Splits of the box extruded by 10 along a scope axis, each part a Leaf():
//     FloorsY --> extrude(10) split(y) { ~3: Leaf }*
//     PartsX --> extrude(10) split(x) { 3: Leaf | 4: Leaf }
#include "ObjRules.h"

namespace objrules {

void addSplitRules(srbasm::RuleFile& rules, const srbasm::Method& leaf) {
    {
        auto& floors = rules.startRule("FloorsY");
        auto& part = rules.opSeq(floors);
        part.code().successor(leaf, [](Code&) {}).ret();
        auto& c = floors.code();
        extrude(c, 10);
        c.selector("SplitAxis", "y");
        splitRootGroup(c, true).splitPart("FLT", 3, false, &part);
        c.builtin("split", "(SplitAxis,SN)V").ret();
    }
    {
        auto& parts = rules.startRule("PartsX");
        auto& part = rules.opSeq(parts);
        part.code().successor(leaf, [](Code&) {}).ret();
        auto& c = parts.code();
        extrude(c, 10);
        c.selector("SplitAxis", "x");
        splitRootGroup(c, false).splitPart("ABS", 3, false, &part).splitPart("ABS", 4, false, &part);
        c.builtin("split", "(SplitAxis,SN)V").ret();
    }
}

} // namespace objrules
