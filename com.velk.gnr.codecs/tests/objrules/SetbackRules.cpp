// Setbacks of the lot (each band and remainder a Leaf):
//     SetbackFront --> setback(2) { front: Leaf | remainder: SetbackRest }
//     SetbackRest --> setback(1) { all: Leaf | remainder: Leaf }
//     SetbackToArea --> setbackToArea(24) { all: Leaf | remainder: Leaf }
//     ShapeL --> shapeL(2, 3) { shape: Leaf | remainder: Leaf }
//     PerimeterSetback --> splitAndSetbackPerimeter(ABS, 0) { 10 : 2 : Leaf }* { remainder: Leaf }
//     SeededFamily --> shapeL(2, 3) { shape: SeededLeaf | remainder: SeededPerimeter }
//     SeededPerimeter --> splitAndSetbackPerimeter(ABS, 1) { 7 : 1.5 : SeededLeaf }* { remainder: SeededArea }
//     SeededArea --> setbackToArea(8) { all: SeededLeaf | remainder: SeededLeaf }
//     SeededLeaf --> extrude(rand(1, 5)) Leaf: the shape's seed shows in its height
#include "ObjRules.h"

namespace objrules {

namespace {

// Setbacks of the lot: the front band and the remainder set back again all round.
void addSetbackBands(srbasm::RuleFile& rules, const srbasm::Method& leaf) {
    auto& rest = rules.rule("SetbackRest");
    {
        auto& toLeaf = rules.opSeq(rest);
        toLeaf.code().successor(leaf, [](Code&) {});
        toLeaf.code().ret();
        auto& c = rest.code();
        c.pushFloat(1).splitRoot();
        c.splitCase("Setback", "all", 0.0, false, toLeaf);
        c.splitCase("Setback", "remainder", 0.0, false, toLeaf);
        c.builtin("setback", "(D,SN)V").ret();
    }
    auto& front = rules.startRule("SetbackFront");
    auto& toLeaf = rules.opSeq(front);
    toLeaf.code().successor(leaf, [](Code&) {});
    toLeaf.code().ret();
    auto& toRest = rules.opSeq(front);
    toRest.code().successor(rest, [](Code&) {});
    toRest.code().ret();
    auto& c = front.code();
    c.pushFloat(2).splitRoot();
    c.splitCase("Setback", "front", 0.0, false, toLeaf);
    c.splitCase("Setback", "remainder", 0.0, false, toRest);
    c.builtin("setback", "(D,SN)V").ret();
}

// setbackToArea, shapeL and splitAndSetbackPerimeter of the lot, every band and remainder a Leaf.
void addSetbackFamily(srbasm::RuleFile& rules, const srbasm::Method& leaf) {
    {
        auto& area = rules.startRule("SetbackToArea");
        auto& toLeaf = rules.opSeq(area);
        toLeaf.code().successor(leaf, [](Code&) {}).ret();
        auto& c = area.code();
        c.pushFloat(24).splitRoot();
        c.splitCase("Setback", "all", 0.0, false, toLeaf);
        c.splitCase("Setback", "remainder", 0.0, false, toLeaf);
        c.builtin("setbackToArea", "(D,SN)V").ret();
    }
    {
        auto& l = rules.startRule("ShapeL");
        auto& toLeaf = rules.opSeq(l);
        toLeaf.code().successor(leaf, [](Code&) {}).ret();
        auto& c = l.code();
        c.pushFloat(2).pushFloat(3).splitRoot();
        c.splitCase("ShapeLUO", "shape", 0.0, false, toLeaf);
        c.splitCase("ShapeLUO", "remainder", 0.0, false, toLeaf);
        c.builtin("shapeL", "(D,D,SN)V").ret();
    }
    {
        auto& perimeter = rules.startRule("PerimeterSetback");
        auto& toLeaf = rules.opSeq(perimeter);
        toLeaf.code().successor(leaf, [](Code&) {}).ret();
        auto& c = perimeter.code();
        c.selector("Scale", "ABS").pushFloat(0);
        // The pattern: a repeated part 10 long with the setback depth 2 as its second value.
        splitRootGroup(c, true);
        c.dup().selector("Scale", "ABS").pushFloat(10).pushFloat(2).pushBool(false).pushInt(0);
        c.builtin("_$createSplitNode", "(Scale,D,D,Z,I)SN");
        c.dup().pushEntryIndex(toLeaf).builtin("_$addOpSeq", "(SN,I)V").builtin("_$addSplitNode", "(SN,SN)V");
        c.splitRoot();
        c.splitCase("Setback", "remainder", 0.0, false, toLeaf);
        c.builtin("splitAndSetbackPerimeter", "(Scale,D,SN,SN)V").ret();
    }

    auto& seededLeaf = rules.rule("SeededLeaf");
    {
        auto& c = seededLeaf.code();
        c.pushFloat(1).pushFloat(5).builtin("rand", "(D,D)D").builtin("extrude", "(D)V");
        c.successor(leaf, [](Code&) {}).ret();
    }
    const auto toRule = [&](srbasm::Method& owner, const srbasm::Method& rule) -> srbasm::Method& {
        auto& seq = rules.opSeq(owner);
        seq.code().successor(rule, [](Code&) {}).ret();
        return seq;
    };
    auto& seededArea = rules.rule("SeededArea");
    {
        auto& toLeaf = toRule(seededArea, seededLeaf);
        auto& c = seededArea.code();
        c.pushFloat(8).splitRoot();
        c.splitCase("Setback", "all", 0.0, false, toLeaf);
        c.splitCase("Setback", "remainder", 0.0, false, toLeaf);
        c.builtin("setbackToArea", "(D,SN)V").ret();
    }
    auto& seededPerimeter = rules.rule("SeededPerimeter");
    {
        auto& toLeaf = toRule(seededPerimeter, seededLeaf);
        auto& toArea = toRule(seededPerimeter, seededArea);
        auto& c = seededPerimeter.code();
        c.selector("Scale", "ABS").pushFloat(1);
        splitRootGroup(c, true);
        c.dup().selector("Scale", "ABS").pushFloat(7).pushFloat(1.5).pushBool(false).pushInt(0);
        c.builtin("_$createSplitNode", "(Scale,D,D,Z,I)SN");
        c.dup().pushEntryIndex(toLeaf).builtin("_$addOpSeq", "(SN,I)V").builtin("_$addSplitNode", "(SN,SN)V");
        c.splitRoot();
        c.splitCase("Setback", "remainder", 0.0, false, toArea);
        c.builtin("splitAndSetbackPerimeter", "(Scale,D,SN,SN)V").ret();
    }
    auto& seeded = rules.startRule("SeededFamily");
    {
        auto& toLeaf = toRule(seeded, seededLeaf);
        auto& toPerimeter = toRule(seeded, seededPerimeter);
        auto& c = seeded.code();
        c.pushFloat(2).pushFloat(3).splitRoot();
        c.splitCase("ShapeLUO", "shape", 0.0, false, toLeaf);
        c.splitCase("ShapeLUO", "remainder", 0.0, false, toPerimeter);
        c.builtin("shapeL", "(D,D,SN)V").ret();
    }
}

} // namespace

void addSetbackRules(srbasm::RuleFile& rules, const srbasm::Method& leaf) {
    addSetbackBands(rules, leaf);
    addSetbackFamily(rules, leaf);
}

} // namespace objrules
