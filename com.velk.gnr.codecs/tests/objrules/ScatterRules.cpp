// Points scattered over the lot:
//     ScatterCubes --> scatter(surface, 50, uniform) { s(0.1, 0.1, 0.1) i("builtin:cube") Leaf }
#include "ObjRules.h"

namespace objrules {

// 50 small cubes scattered over the lot's surface.
void addScatterRules(srbasm::RuleFile& rules, const srbasm::Method& leaf) {
    auto& scatter = rules.startRule("ScatterCubes");
    auto& cube = rules.opSeq(scatter);
    scaleAbs(cube.code(), 0.1, 0.1, 0.1);
    cube.code().pushString(u"builtin:cube").builtin("i", "(S)V");
    cube.code().successor(leaf, [](Code&) {});
    cube.code().ret();
    auto& c = scatter.code();
    c.selector("Domain", "surface").pushFloat(50).selector("DistributionType", "uniform");
    c.pushInt(rules.entryIndex(cube)).builtin("scatter", "(Domain,D,DistributionType,I)V").ret();
}

} // namespace objrules
