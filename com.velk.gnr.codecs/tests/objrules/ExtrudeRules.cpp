// Extrusions of the lot, each then Leaf():
//     Extruded --> extrude(10)
//     Extruded5 --> extrude(5)
//     FlatTop --> extrude(world$up$flatTop, 10)
#include "ObjRules.h"

namespace objrules {

void addExtrudeRules(srbasm::RuleFile& rules, const srbasm::Method& leaf) {
    operationRule(rules, leaf, "Extruded", [](Code& c) { extrude(c, 10); });
    operationRule(rules, leaf, "Extruded5", [](Code& c) { extrude(c, 5); });
    operationRule(rules, leaf, "FlatTop", [](Code& c) {
        c.selector("AxisWorld", "world$up$flatTop").pushFloat(10).builtin("extrude", "(AxisWorld,D)V");
    });
}

} // namespace objrules
