// Roofs and taper of the lot, each then Leaf():
//     RoofHip --> roofHip(30)
//     RoofGable --> roofGable(30)
//     RoofShed --> roofShed(30)
//     RoofRidge --> roofRidge(byAngle, 45)
//     RoofPyramid --> roofPyramid(45)
//     Tapered --> taper(2)
//     RoofHipByHeight, RoofShedByHeight, RoofPyramidByHeight --> roofHip(byHeight, 5 tan 30),
//         roofShed(byHeight, 10 tan 30), roofPyramid(byHeight, 5)
#include "ObjRules.h"

#include <cmath>

namespace objrules {

void addRoofRules(srbasm::RuleFile& rules, const srbasm::Method& leaf) {
    operationRule(rules, leaf, "RoofHip", [](Code& c) { c.pushFloat(30).builtin("roofHip", "(D)V"); });
    operationRule(rules, leaf, "RoofGable", [](Code& c) { c.pushFloat(30).builtin("roofGable", "(D)V"); });
    operationRule(rules, leaf, "RoofShed", [](Code& c) { c.pushFloat(30).builtin("roofShed", "(D)V"); });
    operationRule(rules, leaf, "RoofRidge", [](Code& c) {
        c.selector("RoofValueType", "byAngle").pushFloat(45).builtin("roofRidge", "(RoofValueType,D)V");
    });
    operationRule(rules, leaf, "RoofPyramid", [](Code& c) { c.pushFloat(45).builtin("roofPyramid", "(D)V"); });
    operationRule(rules, leaf, "Tapered", [](Code& c) { c.pushFloat(2).builtin("taper", "(D)V"); });
    // The same roofs by height: 5 tan 30, 10 tan 30 and 5.
    const double tan30 = std::tan(30 * 0.017453292519943295);
    operationRule(rules, leaf, "RoofHipByHeight", [&](Code& c) {
        c.selector("RoofValueType", "byHeight").pushFloat(5 * tan30).builtin("roofHip", "(RoofValueType,D)V");
    });
    operationRule(rules, leaf, "RoofShedByHeight", [&](Code& c) {
        c.selector("RoofValueType", "byHeight").pushFloat(10 * tan30).builtin("roofShed", "(RoofValueType,D)V");
    });
    operationRule(rules, leaf, "RoofPyramidByHeight", [](Code& c) {
        c.selector("RoofValueType", "byHeight").pushFloat(5).builtin("roofPyramid", "(RoofValueType,D)V");
    });
}

} // namespace objrules
