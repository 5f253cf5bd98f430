// Geometry clean-up, each then Leaf():
//     HolesDeleted --> deleteHoles() extrude(1)
//     Slab --> extrude(1)
//     Rectified --> rectify(10)
//     ResetAfterExtrude --> extrude(10) resetGeometry()
#include "ObjRules.h"

namespace objrules {

void addGeometryRules(srbasm::RuleFile& rules, const srbasm::Method& leaf) {
    operationRule(rules, leaf, "HolesDeleted", [](Code& c) { extrude(c.builtin("deleteHoles", "()V"), 1); });
    operationRule(rules, leaf, "Slab", [](Code& c) { extrude(c, 1); });
    operationRule(rules, leaf, "Rectified", [](Code& c) { c.pushFloat(10).builtin("rectify", "(D)V"); });
    operationRule(rules, leaf, "ResetAfterExtrude", [](Code& c) { extrude(c, 10).builtin("resetGeometry", "()V"); });
}

} // namespace objrules
