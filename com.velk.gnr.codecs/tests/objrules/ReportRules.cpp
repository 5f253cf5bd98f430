// Reports, for the exports' report channels and feature attributes:
//     Reported --> report("height", 10) report("kind", "a&b") report("flat", true): the lot stays the leaf
//     ReportedMass --> report("height", 10) extrude(10) Leaf()
//     ReportedParts --> report("height", 10) extrude(10) split(x) { 3: Roof | 4: Wall }, Roof and Wall
//         terminal rules
//     ReportClash --> extrude(10) split(x) { 3: report("a", 1) Leaf | 4: report("a", "x") Leaf }
//     TexturedBuilding --> report("height", 12) extrude(12) comp(f) { side: Facade | top: color("#8C3B2E") Leaf },
//         Facade --> projectXY texture("facade.jpg") split(y) { ~3: Floor }*,
//         Floor --> report("floor", split.index) Leaf
//     NameOwn, NameFloat, NameFloatTaken --> report("name", "own"), report("name", 1), and
//         report("name", 1) report("name_1", 2): the lot stays the leaf
//     ReportAFloat, ReportAString --> report("a", 1), report("a", "x"): the lot stays the leaf
#include "ObjRules.h"

namespace objrules {

void addReportRules(srbasm::RuleFile& rules, const srbasm::Method& leaf) {
    // A report on the extruded lot (the shape-buffer export's report channel).
    operationRule(rules, leaf, "ReportedMass",
                  [](Code& c) { extrude(c.pushString(u"height").pushFloat(10).builtin("report", "(S,D)V"), 10); });
    {
        // Two terminal rules as the leaves of one reporting shape.
        auto& roof = rules.rule("Roof");
        roof.code().ret();
        auto& wall = rules.rule("Wall");
        wall.code().ret();
        auto& parts = rules.startRule("ReportedParts");
        auto& first = rules.opSeq(parts);
        first.code().successor(roof, [](Code&) {}).ret();
        auto& second = rules.opSeq(parts);
        second.code().successor(wall, [](Code&) {}).ret();
        auto& c = parts.code();
        c.pushString(u"height").pushFloat(10).builtin("report", "(S,D)V");
        extrude(c, 10);
        c.selector("SplitAxis", "x");
        splitRootGroup(c, false).splitPart("ABS", 3, false, &first).splitPart("ABS", 4, false, &second);
        c.builtin("split", "(SplitAxis,SN)V").ret();
    }
    {
        // Two parts reporting "a", as a float and as a string.
        auto& clash = rules.startRule("ReportClash");
        auto& asFloat = rules.opSeq(clash);
        asFloat.code().pushString(u"a").pushFloat(1).builtin("report", "(S,D)V");
        asFloat.code().successor(leaf, [](Code&) {}).ret();
        auto& asString = rules.opSeq(clash);
        asString.code().pushString(u"a").pushString(u"x").builtin("report", "(S,S)V");
        asString.code().successor(leaf, [](Code&) {}).ret();
        auto& c = clash.code();
        extrude(c, 10);
        c.selector("SplitAxis", "x");
        splitRootGroup(c, false).splitPart("ABS", 3, false, &asFloat).splitPart("ABS", 4, false, &asString);
        c.builtin("split", "(SplitAxis,SN)V").ret();
    }
    {
        // A textured building: facades in floors, each floor reporting its index, and a roof.
        auto& building = rules.startRule("TexturedBuilding");
        // Reports belong to the shape of the rule that makes them, so the floor's is in a rule of
        // its own rather than in the split's sequence (which reports on the facade).
        auto& floorRule = rules.rule("Floor");
        floorRule.code().pushString(u"floor").builtin("split$index", "()D").builtin("report", "(S,D)V");
        floorRule.code().successor(leaf, [](Code&) {}).ret();
        auto& facade = rules.rule("Facade");
        auto& floor = rules.opSeq(facade);
        floor.code().successor(floorRule, [](Code&) {}).ret();
        {
            auto& c = facade.code();
            projectXY(c).pushString(u"facade.jpg").builtin("texture", "(S)V");
            c.selector("SplitAxis", "y");
            splitRootGroup(c, true).splitPart("FLT", 3, false, &floor);
            c.builtin("split", "(SplitAxis,SN)V").ret();
        }
        auto& sides = rules.opSeq(building);
        sides.code().successor(facade, [](Code&) {}).ret();
        auto& top = rules.opSeq(building);
        top.code().pushString(u"#8C3B2E").builtin("color", "(S)V");
        top.code().successor(leaf, [](Code&) {}).ret();
        auto& c = building.code();
        c.pushString(u"height").pushFloat(12).builtin("report", "(S,D)V");
        extrude(c, 12).selector("CompSelector", "f").splitRoot();
        c.splitCase("Comp", "side", 0.0, true, sides).splitCase("Comp", "top", 0.0, true, top);
        c.builtin("comp", "(CompSelector,SN)V").ret();
    }
    // "name" reports of the rules themselves, and "a" of one kind per rule.
    operationRule(rules, leaf, "NameOwn",
                  [](Code& c) { c.pushString(u"name").pushString(u"own").builtin("report", "(S,S)V"); });
    operationRule(rules, leaf, "NameFloat",
                  [](Code& c) { c.pushString(u"name").pushFloat(1).builtin("report", "(S,D)V"); });
    operationRule(rules, leaf, "NameFloatTaken", [](Code& c) {
        c.pushString(u"name").pushFloat(1).builtin("report", "(S,D)V");
        c.pushString(u"name_1").pushFloat(2).builtin("report", "(S,D)V");
    });
    operationRule(rules, leaf, "ReportAFloat",
                  [](Code& c) { c.pushString(u"a").pushFloat(1).builtin("report", "(S,D)V"); });
    operationRule(rules, leaf, "ReportAString",
                  [](Code& c) { c.pushString(u"a").pushString(u"x").builtin("report", "(S,S)V"); });
    operationRule(rules, leaf, "Reported", [](Code& c) {
        c.pushString(u"height").pushFloat(10).builtin("report", "(S,D)V");
        c.pushString(u"kind").pushString(u"a&b").builtin("report", "(S,S)V");
        c.pushString(u"flat").pushBool(true).builtin("report", "(S,Z)V");
    });
}

} // namespace objrules
