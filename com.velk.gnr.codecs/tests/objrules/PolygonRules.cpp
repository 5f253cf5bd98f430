// Polygon operations, each then Leaf():
//     Footprinted --> extrude(10) footprint()
//     OffsetInside --> offset(-1, inside)
//     OffsetBorder --> offset(-1, border)
//     Convexified --> convexify()
//     InnerRected --> innerRect()
//     InnerRectangles --> innerRectangle(scope) { shape: Leaf | remainder: Leaf }
#include "ObjRules.h"

namespace objrules {

// Adds the start rules for polygon operations, each ending in Leaf. Those that are a plain run of
// operations go through operationRule, which appends the Leaf successor and the return;
// InnerRectangles needs a branch sequence, so it writes both itself.
void addPolygonRules(srbasm::RuleFile& rules, const srbasm::Method& leaf) {
    operationRule(rules, leaf, "Footprinted", [](Code& c) { extrude(c, 10).builtin("footprint", "()V"); });
    const auto offsetRule = [&](const char* name, const char* selector) {
        operationRule(rules, leaf, name, [selector](Code& c) {
            // Arguments are pushed in signature order: the distance (D), then the selector.
            c.pushFloat(-1).selector("OffsetSelector", selector).builtin("offset", "(D,OffsetSelector)V");
        });
    };
    offsetRule("OffsetInside", "inside");
    offsetRule("OffsetBorder", "border");
    operationRule(rules, leaf, "Convexified", [](Code& c) { c.builtin("convexify", "()V"); });
    operationRule(rules, leaf, "InnerRected", [](Code& c) { c.builtin("innerRect", "()V"); });
    {
        auto& rule = rules.startRule("InnerRectangles");
        // One sequence serves both cases below, since shape and remainder alike just continue to
        // Leaf.
        auto& part = rules.opSeq(rule);
        part.code().successor(leaf, [](Code&) {}).ret();
        auto& c = rule.code();
        // The alignment mode goes under the split root, matching (AlignmentMode,SN).
        c.selector("AlignmentMode", "scope").splitRoot();
        c.splitCase("InnerRectangle", "shape", 0.0, false, part);
        c.splitCase("InnerRectangle", "remainder", 0.0, false, part);
        c.builtin("innerRectangle", "(AlignmentMode,SN)V").ret();
    }
}

} // namespace objrules
