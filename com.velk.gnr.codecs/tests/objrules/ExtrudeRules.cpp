// Extrusions of the lot, each then Leaf():
//     Extruded --> extrude(10)
//     Extruded5 --> extrude(5)
//     FlatTop --> extrude(world$up$flatTop, 10)
//     AttrExtruded --> extrude(h𝄞), the attribute h𝄞 = 4 (a name above U+FFFF)
#include "ObjRules.h"

namespace objrules {

void addExtrudeRules(srbasm::RuleFile& rules, const srbasm::Method& leaf) {
    operationRule(rules, leaf, "Extruded", [](Code& c) { extrude(c, 10); });
    operationRule(rules, leaf, "Extruded5", [](Code& c) { extrude(c, 5); });
    operationRule(rules, leaf, "FlatTop", [](Code& c) {
        c.selector("AxisWorld", "world$up$flatTop").pushFloat(10).builtin("extrude", "(AxisWorld,D)V");
    });
    const std::string astral = "h\xF0\x9D\x84\x9E";
    rules.attr(astral, {srbasm::VT::Float}).code().pushFloat(4).ret();
    operationRule(rules, leaf, "AttrExtruded",
                  [&](Code& c) { c.readAttr(astral, {srbasm::VT::Float}).builtin("extrude", "(D)V"); });
}

} // namespace objrules
