// Scope operations and coordinate systems on the box extruded by 10, each then Leaf():
//     Scaled --> extrude(10) s(2, 3, 4)
//     ScaledTurned --> extrude(10) s(2, 3, 4) r(scopeCenter, 0, 90, 0)
//     ScopeTurned --> extrude(10) rotateScope(0, 30, 0)
//     Pivoted --> extrude(10) setPivot(yzx, 2)
//     Aligned --> extrude(10) rotateScope(0, 30, 0) alignScopeToAxes()
//     Mirrored --> extrude(10) mirror(true, false, false)
//     ElevationExtruded --> extrude(scope$elevation + 3)
#include "ObjRules.h"

namespace objrules {

void addScopeRules(srbasm::RuleFile& rules, const srbasm::Method& leaf) {
    operationRule(rules, leaf, "Scaled", [](Code& c) { scaleAbs(extrude(c, 10), 2, 3, 4); });
    operationRule(rules, leaf, "ScaledTurned", [](Code& c) {
        scaleAbs(extrude(c, 10), 2, 3, 4);
        c.selector("CenterSelector", "scopeCenter").pushFloat(0).pushFloat(90).pushFloat(0);
        c.builtin("r", "(CenterSelector,D,D,D)V");
    });
    operationRule(rules, leaf, "ScopeTurned", [](Code& c) { rotateScope(extrude(c, 10), 0, 30, 0); });
    operationRule(rules, leaf, "Pivoted", [](Code& c) {
        extrude(c, 10).selector("AxisMapSelector", "yzx").pushFloat(2).builtin("setPivot", "(AxisMapSelector,D)V");
    });
    operationRule(rules, leaf, "Aligned",
                  [](Code& c) { rotateScope(extrude(c, 10), 0, 30, 0).builtin("alignScopeToAxes", "()V"); });
    operationRule(rules, leaf, "Mirrored", [](Code& c) {
        extrude(c, 10).pushBool(true).pushBool(false).pushBool(false).builtin("mirror", "(Z,Z,Z)V");
    });
    // Coordinate systems.
    operationRule(rules, leaf, "ElevationExtruded",
                  [](Code& c) { c.builtin("scope$elevation", "()D").pushFloat(3).add().builtin("extrude", "(D)V"); });
}

} // namespace objrules
