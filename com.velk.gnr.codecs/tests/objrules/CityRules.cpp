// The city of the export benches and of the encoders' concurrency tests: each lot a parcel with
// green strips and a house of tiled facades under a hip roof (about 4,770 triangles per 20 x 20 m
// lot, five colours):
//
//     Lot --> setback(2) { all: Green | remainder: House }
//     Green --> color("#5A8F3C")
//     House --> extrude(20) comp(f) { top: Roof | side: Facade }
//     Roof --> roofHip(30, 0.5) color("#8B3A2A")
//     Facade --> split(y) { ~3: Floor }*
//     Floor --> split(x) { ~3: Tile }*
//     Tile --> split(y) { ~1: Wall | 1.2: WindowRow | ~1: Wall }
//     WindowRow --> split(x) { ~1: Wall | 0.5: Shutter | 1.2: Glass | 0.5: Shutter | ~1: Wall }
//     Wall --> color("#D8C8A8")
//     Glass --> color("#5070A0")
//     Shutter --> extrude(0.1) color("#2F5D3A")
//
// The same city written another way (cityByFaceRuleFile): every leaf reports ("wall", 1, ...)
// before its colour, and each shutter's box goes through comp(f), one shape per face, its front
// in one colour and its edges in another (six colours):
//
//     Shutter --> extrude(0.1) comp(f) { top: ShutterFront | side: ShutterEdge }
//     ShutterFront --> report("shutterFront", 1) color("#2F5D3A")
//     ShutterEdge --> report("shutterEdge", 1) color("#1E3A25")
//     Wall --> report("wall", 1) color("#D8C8A8"), and alike for Green, Glass and Roof
#include "ObjRules.h"

namespace objrules {

namespace {

// An operation sequence of `owner` that runs `rule` as its successor.
srbasm::Method& toRule(srbasm::RuleFile& rules, const srbasm::Method& owner, const srbasm::Method& rule) {
    auto& seq = rules.opSeq(owner);
    seq.code().successor(rule, [](Code&) {}).ret();
    return seq;
}

void colourRule(srbasm::Method& rule, const char16_t* colour, const std::function<void(Code&)>& before = {}) {
    auto& c = rule.code();
    if (before)
        before(c);
    c.pushString(colour).builtin("color", "(S)V").ret();
}

} // namespace

std::vector<std::uint8_t> cityRuleFile() {
    srbasm::RuleFile rules;
    auto& green = rules.rule("Green");
    colourRule(green, u"#5A8F3C");
    auto& wall = rules.rule("Wall");
    colourRule(wall, u"#D8C8A8");
    auto& glass = rules.rule("Glass");
    colourRule(glass, u"#5070A0");
    auto& shutter = rules.rule("Shutter");
    colourRule(shutter, u"#2F5D3A", [](Code& c) { extrude(c, 0.1); });
    auto& roof = rules.rule("Roof");
    colourRule(roof, u"#8B3A2A", [](Code& c) { c.pushFloat(30).pushFloat(0.5).builtin("roofHip", "(D,D)V"); });

    auto& windowRow = rules.rule("WindowRow");
    {
        auto& toWall = toRule(rules, windowRow, wall);
        auto& toShutter = toRule(rules, windowRow, shutter);
        auto& toGlass = toRule(rules, windowRow, glass);
        auto& c = windowRow.code();
        c.selector("SplitAxis", "x");
        splitRootGroup(c, false)
            .splitPart("FLT", 1, false, &toWall)
            .splitPart("ABS", 0.5, false, &toShutter)
            .splitPart("ABS", 1.2, false, &toGlass)
            .splitPart("ABS", 0.5, false, &toShutter)
            .splitPart("FLT", 1, false, &toWall);
        c.builtin("split", "(SplitAxis,SN)V").ret();
    }
    auto& tile = rules.rule("Tile");
    {
        auto& toWall = toRule(rules, tile, wall);
        auto& toRow = toRule(rules, tile, windowRow);
        auto& c = tile.code();
        c.selector("SplitAxis", "y");
        splitRootGroup(c, false)
            .splitPart("FLT", 1, false, &toWall)
            .splitPart("ABS", 1.2, false, &toRow)
            .splitPart("FLT", 1, false, &toWall);
        c.builtin("split", "(SplitAxis,SN)V").ret();
    }
    auto& floor = rules.rule("Floor");
    {
        auto& toTile = toRule(rules, floor, tile);
        auto& c = floor.code();
        c.selector("SplitAxis", "x");
        splitRootGroup(c, true).splitPart("FLT", 3, false, &toTile);
        c.builtin("split", "(SplitAxis,SN)V").ret();
    }
    auto& facade = rules.rule("Facade");
    {
        auto& toFloor = toRule(rules, facade, floor);
        auto& c = facade.code();
        c.selector("SplitAxis", "y");
        splitRootGroup(c, true).splitPart("FLT", 3, false, &toFloor);
        c.builtin("split", "(SplitAxis,SN)V").ret();
    }
    auto& house = rules.rule("House");
    {
        auto& toRoof = toRule(rules, house, roof);
        auto& toFacade = toRule(rules, house, facade);
        auto& c = house.code();
        extrude(c, 20).selector("CompSelector", "f").splitRoot();
        c.splitCase("Comp", "top", 0.0, true, toRoof);
        c.splitCase("Comp", "side", 0.0, true, toFacade);
        c.builtin("comp", "(CompSelector,SN)V").ret();
    }
    auto& lot = rules.startRule("Lot");
    {
        auto& toGreen = toRule(rules, lot, green);
        auto& toHouse = toRule(rules, lot, house);
        auto& c = lot.code();
        c.pushFloat(2).splitRoot();
        c.splitCase("Setback", "all", 0.0, false, toGreen);
        c.splitCase("Setback", "remainder", 0.0, false, toHouse);
        c.builtin("setback", "(D,SN)V").ret();
    }
    return rules.build();
}

std::vector<std::uint8_t> cityByFaceRuleFile() {
    srbasm::RuleFile rules;
    // A leaf's report, then its colour.
    auto reported = [&](const char* name, const char16_t* report, const char16_t* colour,
                        const std::function<void(Code&)>& before = {}) -> srbasm::Method& {
        auto& rule = rules.rule(name);
        colourRule(rule, colour, [&](Code& c) {
            c.pushString(report).pushFloat(1).builtin("report", "(S,D)V");
            if (before)
                before(c);
        });
        return rule;
    };
    auto& green = reported("Green", u"green", u"#5A8F3C");
    auto& wall = reported("Wall", u"wall", u"#D8C8A8");
    auto& glass = reported("Glass", u"glass", u"#5070A0");
    auto& roof = reported("Roof", u"roof", u"#8B3A2A",
                          [](Code& c) { c.pushFloat(30).pushFloat(0.5).builtin("roofHip", "(D,D)V"); });
    auto& shutterFront = reported("ShutterFront", u"shutterFront", u"#2F5D3A");
    auto& shutterEdge = reported("ShutterEdge", u"shutterEdge", u"#1E3A25");
    auto& shutter = rules.rule("Shutter");
    {
        auto& toFront = toRule(rules, shutter, shutterFront);
        auto& toEdge = toRule(rules, shutter, shutterEdge);
        auto& c = shutter.code();
        extrude(c, 0.1).selector("CompSelector", "f").splitRoot();
        c.splitCase("Comp", "top", 0.0, true, toFront);
        c.splitCase("Comp", "side", 0.0, true, toEdge);
        c.builtin("comp", "(CompSelector,SN)V").ret();
    }
    auto& windowRow = rules.rule("WindowRow");
    {
        auto& toWall = toRule(rules, windowRow, wall);
        auto& toShutter = toRule(rules, windowRow, shutter);
        auto& toGlass = toRule(rules, windowRow, glass);
        auto& c = windowRow.code();
        c.selector("SplitAxis", "x");
        splitRootGroup(c, false)
            .splitPart("FLT", 1, false, &toWall)
            .splitPart("ABS", 0.5, false, &toShutter)
            .splitPart("ABS", 1.2, false, &toGlass)
            .splitPart("ABS", 0.5, false, &toShutter)
            .splitPart("FLT", 1, false, &toWall);
        c.builtin("split", "(SplitAxis,SN)V").ret();
    }
    auto& tile = rules.rule("Tile");
    {
        auto& toWall = toRule(rules, tile, wall);
        auto& toRow = toRule(rules, tile, windowRow);
        auto& c = tile.code();
        c.selector("SplitAxis", "y");
        splitRootGroup(c, false)
            .splitPart("FLT", 1, false, &toWall)
            .splitPart("ABS", 1.2, false, &toRow)
            .splitPart("FLT", 1, false, &toWall);
        c.builtin("split", "(SplitAxis,SN)V").ret();
    }
    auto& floor = rules.rule("Floor");
    {
        auto& toTile = toRule(rules, floor, tile);
        auto& c = floor.code();
        c.selector("SplitAxis", "x");
        splitRootGroup(c, true).splitPart("FLT", 3, false, &toTile);
        c.builtin("split", "(SplitAxis,SN)V").ret();
    }
    auto& facade = rules.rule("Facade");
    {
        auto& toFloor = toRule(rules, facade, floor);
        auto& c = facade.code();
        c.selector("SplitAxis", "y");
        splitRootGroup(c, true).splitPart("FLT", 3, false, &toFloor);
        c.builtin("split", "(SplitAxis,SN)V").ret();
    }
    // The mass's faces one shape each: the top to the roof, every side to a facade.
    auto& house = rules.rule("House");
    {
        auto& toRoof = toRule(rules, house, roof);
        auto& toFacade = toRule(rules, house, facade);
        auto& c = house.code();
        extrude(c, 20).selector("CompSelector", "f").splitRoot();
        c.splitCase("Comp", "top", 0.0, true, toRoof);
        c.splitCase("Comp", "side", 0.0, true, toFacade);
        c.builtin("comp", "(CompSelector,SN)V").ret();
    }
    auto& lot = rules.startRule("Lot");
    {
        auto& toGreen = toRule(rules, lot, green);
        auto& toHouse = toRule(rules, lot, house);
        auto& c = lot.code();
        c.pushFloat(2).splitRoot();
        c.splitCase("Setback", "all", 0.0, false, toGreen);
        c.splitCase("Setback", "remainder", 0.0, false, toHouse);
        c.builtin("setback", "(D,SN)V").ret();
    }
    return rules.build();
}

} // namespace objrules
