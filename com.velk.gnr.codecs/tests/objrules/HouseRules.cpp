// A house as the example host builds it, for the lots of a city block:
//     House --> extrude(12) comp(f) { side: HouseFacade | top: roofHip(30) color("#8C3B2E") Leaf }
//     HouseFacade --> split(y) { ~3: HouseFloor }*
//     HouseFloor --> split(x) { ~2.5: HouseTile }*
//     HouseTile --> split(x) { ~0.6: wall | ~1.3: window | ~0.6: wall }, wall color("#D9C9A8") Leaf,
//         window color("#5A7FA8") Leaf
#include "ObjRules.h"

namespace objrules {

// The house: 4 facades of 4 floors of 4 tiles (wall, window, wall: 6 triangles each) and a hip
// roof of 6 triangles on a 10 x 10 lot.
void addHouseRules(srbasm::RuleFile& rules, const srbasm::Method& leaf) {
    const auto coloured = [&](srbasm::Method& seq, const char16_t* colour) {
        seq.code().pushString(colour).builtin("color", "(S)V");
        seq.code().successor(leaf, [](Code&) {}).ret();
    };
    auto& tile = rules.rule("HouseTile");
    auto& wall = rules.opSeq(tile);
    coloured(wall, u"#D9C9A8");
    auto& window = rules.opSeq(tile);
    coloured(window, u"#5A7FA8");
    {
        auto& c = tile.code();
        c.selector("SplitAxis", "x");
        splitRootGroup(c, false).splitPart("FLT", 0.6, false, &wall).splitPart("FLT", 1.3, false, &window);
        c.splitPart("FLT", 0.6, false, &wall);
        c.builtin("split", "(SplitAxis,SN)V").ret();
    }
    // A split rule: the floating part repeated along the axis.
    const auto repeated = [&](const char* name, const char* axis, double size,
                              const srbasm::Method& part) -> srbasm::Method& {
        auto& rule = rules.rule(name);
        auto& seq = rules.opSeq(rule);
        seq.code().successor(part, [](Code&) {}).ret();
        auto& c = rule.code();
        c.selector("SplitAxis", axis);
        splitRootGroup(c, true).splitPart("FLT", size, false, &seq);
        c.builtin("split", "(SplitAxis,SN)V").ret();
        return rule;
    };
    auto& floor = repeated("HouseFloor", "x", 2.5, tile);
    auto& facade = repeated("HouseFacade", "y", 3, floor);
    auto& house = rules.startRule("House");
    auto& sides = rules.opSeq(house);
    sides.code().successor(facade, [](Code&) {}).ret();
    auto& top = rules.opSeq(house);
    top.code().pushFloat(30).builtin("roofHip", "(D)V");
    coloured(top, u"#8C3B2E");
    auto& c = house.code();
    extrude(c, 12).selector("CompSelector", "f").splitRoot();
    c.splitCase("Comp", "side", 0.0, true, sides).splitCase("Comp", "top", 0.0, true, top);
    c.builtin("comp", "(CompSelector,SN)V").ret();
}

} // namespace objrules
