// Zoning envelopes by the array form, each then Leaf():
//     EnvelopeLeaning --> envelope(normal, 6, [2, 0, 0, 0], [45, 90, 90, 90])
//     EnvelopeVertical --> envelope(normal, 8, [], [])
#include "ObjRules.h"

namespace objrules {

void addEnvelopeRules(srbasm::RuleFile& rules, const srbasm::Method& leaf) {
    operationRule(rules, leaf, "EnvelopeLeaning", [](Code& c) {
        c.selector("Direction", "normal").pushFloat(6).floatArray({2, 0, 0, 0}).floatArray({45, 90, 90, 90});
        c.builtin("envelope", "(Direction,D,FA,FA)V");
    });
    operationRule(rules, leaf, "EnvelopeVertical", [](Code& c) {
        c.selector("Direction", "normal").pushFloat(8).floatArray({}, 0).floatArray({}, 0);
        c.builtin("envelope", "(Direction,D,FA,FA)V");
    });
}

} // namespace objrules
