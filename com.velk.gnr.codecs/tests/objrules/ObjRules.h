#pragma once

// What the families of start rules of the OBJ export tests' rule file share: the rule file is
// assembled by MakeOBJExportRules.cpp, each family of operations adds its start rules in
// <Family>Rules.cpp through its add<Family>Rules function (one row of the main's list).

#include "srbasm/RuleFile.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace objrules {

using srbasm::Code;

inline Code& extrude(Code& c, double distance) {
    return c.pushFloat(distance).builtin("extrude", "(D)V");
}

inline Code& scaleAbs(Code& c, double x, double y, double z) {
    c.selector("Scale", "ABS").pushFloat(x).selector("Scale", "ABS").pushFloat(y).selector("Scale", "ABS").pushFloat(z);
    return c.builtin("s", "(Scale,D,Scale,D,Scale,D)V");
}

inline Code& rotateScope(Code& c, double x, double y, double z) {
    return c.pushFloat(x).pushFloat(y).pushFloat(z).builtin("rotateScope", "(D,D,D)V");
}

// setupProjection(0, axes, u, v) projectUV(0): UV set 0 projected onto a scope plane in tiles of
// u x v.
inline Code& projectUV0(Code& c, const char* axes, double u, double v) {
    c.pushFloat(0).selector("PrjAxesSelector", axes).selector("Scale", "ABS").pushFloat(u);
    c.selector("Scale", "ABS").pushFloat(v).builtin("setupProjection", "(D,PrjAxesSelector,Scale,D,Scale,D)V");
    return c.pushFloat(0).builtin("projectUV", "(D)V");
}

inline Code& projectXY(Code& c) {
    return projectUV0(c, "scope$xy", 4, 3);
}
inline Code& projectXZ(Code& c) {
    return projectUV0(c, "scope$xz", 2, 3);
}

// A split root: a group of absolute size 0 holding the parts, repeated when `repeat` is set.
inline Code& splitRootGroup(Code& c, bool repeat) {
    return c.selector("Scale", "ABS")
        .pushFloat(0)
        .pushBool(repeat)
        .pushInt(1)
        .builtin("_$createSplitNode", "(Scale,D,Z,I)SN");
}

// A start rule whose operations `ops` writes, then Leaf().
inline void operationRule(srbasm::RuleFile& rules, const srbasm::Method& leaf, const std::string& name,
                          const std::function<void(Code&)>& ops) {
    auto& c = rules.startRule(name).code();
    ops(c);
    c.successor(leaf, [](Code&) {});
    c.ret();
}

// The families, each adding its start rules (and the rules they call) to `rules`; `leaf` is the
// terminal rule Leaf.
using AddRules = void (*)(srbasm::RuleFile& rules, const srbasm::Method& leaf);
void addScopeRules(srbasm::RuleFile& rules, const srbasm::Method& leaf);
void addExtrudeRules(srbasm::RuleFile& rules, const srbasm::Method& leaf);
void addSplitRules(srbasm::RuleFile& rules, const srbasm::Method& leaf);
void addGeometryRules(srbasm::RuleFile& rules, const srbasm::Method& leaf);
void addInsertRules(srbasm::RuleFile& rules, const srbasm::Method& leaf);
void addMaterialRules(srbasm::RuleFile& rules, const srbasm::Method& leaf);
void addReportRules(srbasm::RuleFile& rules, const srbasm::Method& leaf);
void addUVRules(srbasm::RuleFile& rules, const srbasm::Method& leaf);
void addQueryRules(srbasm::RuleFile& rules, const srbasm::Method& leaf);
void addRoofRules(srbasm::RuleFile& rules, const srbasm::Method& leaf);
void addPolygonRules(srbasm::RuleFile& rules, const srbasm::Method& leaf);
void addComponentRules(srbasm::RuleFile& rules, const srbasm::Method& leaf);
void addSetbackRules(srbasm::RuleFile& rules, const srbasm::Method& leaf);
void addAreaSplitRules(srbasm::RuleFile& rules, const srbasm::Method& leaf);
void addEnvelopeRules(srbasm::RuleFile& rules, const srbasm::Method& leaf);
void addScatterRules(srbasm::RuleFile& rules, const srbasm::Method& leaf);
void addHouseRules(srbasm::RuleFile& rules, const srbasm::Method& leaf);

// The city rule file of the export benches and concurrency tests (start rule Lot, CityRules.cpp).
std::vector<std::uint8_t> cityRuleFile();
// The same city with a report on every leaf and the shutters' faces one shape each (CityRules.cpp).
std::vector<std::uint8_t> cityByFaceRuleFile();

} // namespace objrules
