// Area split of the lot, each part a Leaf():
//     AreaParts --> splitArea(x) { 150: Leaf | 200: Leaf | ~1: Leaf }
#include "ObjRules.h"

namespace objrules {

// The lot divided by area along x: two absolute parts and one floating part.
void addAreaSplitRules(srbasm::RuleFile& rules, const srbasm::Method& leaf) {
    auto& start = rules.startRule("AreaParts");
    auto& part = rules.opSeq(start);
    part.code().successor(leaf, [](Code&) {}).ret();
    auto& c = start.code();
    c.selector("SplitAxis", "x");
    splitRootGroup(c, false)
        .splitPart("ABS", 150, false, &part)
        .splitPart("ABS", 200, false, &part)
        .splitPart("FLT", 1, false, &part);
    c.builtin("splitArea", "(SplitAxis,SN)V").ret();
}

} // namespace objrules
