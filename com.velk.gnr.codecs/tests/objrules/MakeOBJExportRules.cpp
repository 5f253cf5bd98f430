// Writes the rule file of the OBJ export tests, which link only the public runtime and so cannot
// assemble it themselves:
//
//     gnr_make_objexport_rules <output .srb> <worked example .srb>
//
// The second file is the assembler's worked example (start rule Lot: extrude(10), top faces to
// Roof, side faces to Wall). The first:
//
//     Lot --> Leaf()
//     Leaf --> (nothing: the shape stays a leaf with the lot's geometry)
//     Check(value) --> sqrt(value) Leaf()
//     Fail --> Check(0 / 0): under "/srlenv/floatCheck" 1 the NaN fails the run
//     Nothing --> NIL: no leaf shape
//
// Shape operations, each start rule ending in Leaf() (split parts: each part a Leaf()):
//     Extruded --> extrude(10)
//     FloorsY --> extrude(10) split(y) { ~3: Leaf }*
//     PartsX --> extrude(10) split(x) { 3: Leaf | 4: Leaf }
//     Extruded5 --> extrude(5)
//     FlatTop --> extrude(world$up$flatTop, 10)
//     Scaled --> extrude(10) s(2, 3, 4)
//     ScaledTurned --> extrude(10) s(2, 3, 4) r(scopeCenter, 0, 90, 0)
//     ScopeTurned --> extrude(10) rotateScope(0, 30, 0)
//     Pivoted --> extrude(10) setPivot(yzx, 2)
//     Aligned --> extrude(10) rotateScope(0, 30, 0) alignScopeToAxes()
//     Mirrored --> extrude(10) mirror(true, false, false)
//     HolesDeleted --> deleteHoles() extrude(1)
//     Slab --> extrude(1)
//     Rectified --> rectify(10)
//     ResetAfterExtrude --> extrude(10) resetGeometry()
//     Coloured --> extrude(10) color("#FF8000")
//     InsertAsset --> i("asset.cmodel")
//     InsertAssetTurned --> rotateScope(0, 90, 0) s(2, 1, 3) i("asset.cmodel")
//     InsertAssetMirrored --> mirrorScope(true, false, false) i("asset.cmodel")
//     InsertBrick, InsertGlass --> set("material.name", "brick" or "glass") i("asset.cmodel")
//     Reported --> report("height", 10) report("kind", "a&b") report("flat", true): the lot stays the leaf
//     ReportedMass --> report("height", 10) extrude(10)
//     ReportedParts --> report("height", 10) extrude(10) split(x) { 3: Roof | 4: Wall }, Roof and Wall
//         terminal rules
//     ReportClash --> extrude(10) split(x) { 3: report("a", 1) Leaf | 4: report("a", "x") Leaf }
//     AssetCopies, CubeCopies --> extrude(10) split(x) { 2: Copy | 2: Copy | 2: Copy | ~1: Leaf }, Copy
//         i("asset.cmodel") or i("builtin:cube"), then Leaf
//     Opacities --> extrude(10) split(x) { 3: set("material.opacity", 0.5) Leaf | ~1: Leaf }
//     Colours --> extrude(10) split(x) { 3: color("#FF0000") Leaf | ~1: color("#0000FF") Leaf }
//     Textures --> the same with projectXY texture("a.jpg") and projectXY texture("b.jpg"), where
//         projectXY is setupProjection(0, scope$xy, 4, 3) projectUV(0)
//     TexturedBuilding --> report("height", 12) extrude(12) comp(f) { side: Facade | top: color("#8C3B2E") Leaf },
//         Facade --> projectXY texture("facade.jpg") split(y) { ~3: Floor }*,
//         Floor --> report("floor", split.index) Leaf
//     NameOwn, NameFloat, NameFloatTaken --> report("name", "own"), report("name", 1), and
//         report("name", 1) report("name_1", 2): the lot stays the leaf
//     ReportAFloat, ReportAString --> report("a", 1), report("a", "x"): the lot stays the leaf
//     PrimitiveCube --> primitiveCube(1, 2, 3)
//     PrimitiveCylinder --> primitiveCylinder(24, 2, 5)
//     InsertCube --> i("builtin:cube")
//     InsertGLTF --> i("house.gltf")
//     InsertFBX --> i("box.fbx")
//     InsertAlongUVQuad --> insertAlongUV(0, "builtin:quad_zx", 0)
//     InsertAlongUVCube --> insertAlongUV(0, "builtin:cube", 1)
//     ElevationExtruded --> extrude(scope$elevation + 3)
//     ProjectedXZ --> setupProjection(0, scope$xz, 2, 3) projectUV(0)
//     UVTranslated, UVOffset, UVScaled, UVRotated, UVNormalized, UVTiled, UVDeleted -->
//         ProjectedXZ's operations, then translateUV(0, 1, 2), offsetUV(0, 0.5, -1),
//         scaleUV(0, 2, 0.5), rotateUV(0, 90), normalizeUV(0, uv, collectiveAllFaces),
//         tileUV(0, ABS, 5, ABS, 3), deleteUV(0)
//     UVBaked --> setupProjection(0, scope$xz, 2, 3) bakeUV(0)
//     SplitUVSpace --> split(u, uvSpace, 0) { 1: Leaf | 1: Leaf }
//     SplitUnitSpace --> split(u, unitSpace, 0) { 4: Leaf | 6: Leaf }
//     AreaTableHeight --> extrude(geometry.area() / 10 + readFloatTable("h.csv")[0])
//     EdgeAttrSlabs --> extrude(10) comp(f) { side: extrude(edgeAttr.getFloat("depth")) Leaf }
//     EdgeAttrNameSlabs, EdgeAttrFlagSlabs --> the same with extrude(len(edgeAttr.getString("name")))
//         and extrude(float(edgeAttr.getBool("deep")) + 1)
//     RoofHip --> roofHip(30)
//     RoofGable --> roofGable(30)
//     RoofShed --> roofShed(30)
//     RoofRidge --> roofRidge(byAngle, 45)
//     RoofPyramid --> roofPyramid(45)
//     Tapered --> taper(2)
//     Q<Query> --> [extrude(10) or projectXZ] t(0, <query>, 0): geometry$ counts and measures,
//         geometry$angle, geometry$uMax/vMax/du, fileExists, readTextFile, readStringTable
//     RoofHipByHeight, RoofShedByHeight, RoofPyramidByHeight --> roofHip(byHeight, 5 tan 30),
//         roofShed(byHeight, 10 tan 30), roofPyramid(byHeight, 5)
//     Footprinted --> extrude(10) footprint()
//     OffsetInside --> offset(-1, inside)
//     OffsetBorder --> offset(-1, border)
//     Convexified --> convexify()
//     InnerRected --> innerRect()
//     InnerRectangles --> innerRectangle(scope) { shape: Leaf | remainder: Leaf }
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
// Area split of the lot:
//     AreaParts --> splitArea(x) { 150: Leaf | 200: Leaf | ~1: Leaf }
// A house as the example host builds it, for lots of a city block:
//     House --> extrude(12) comp(f) { side: HouseFacade | top: roofHip(30) color("#8C3B2E") Leaf }
//     HouseFacade --> split(y) { ~3: HouseFloor }*
//     HouseFloor --> split(x) { ~2.5: HouseTile }*
//     HouseTile --> split(x) { ~0.6: wall | ~1.3: window | ~0.6: wall }, wall color("#D9C9A8") Leaf,
//         window color("#5A7FA8") Leaf
// Zoning envelopes and scattered points:
//     EnvelopeLeaning --> envelope(normal, 6, [2, 0, 0, 0], [45, 90, 90, 90]) Leaf
//     EnvelopeVertical --> envelope(normal, 8, [], []) Leaf
//     ScatterCubes --> scatter(surface, 50, uniform) { s(0.1, 0.1, 0.1) i("builtin:cube") Leaf }
#include "srbasm/RuleFile.h"
#include "srbasm/WorkedExample.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

using srbasm::Code;

Code& extrude(Code& c, double distance) {
    return c.pushFloat(distance).builtin("extrude", "(D)V");
}

Code& scaleAbs(Code& c, double x, double y, double z) {
    c.selector("Scale", "ABS").pushFloat(x).selector("Scale", "ABS").pushFloat(y).selector("Scale", "ABS").pushFloat(z);
    return c.builtin("s", "(Scale,D,Scale,D,Scale,D)V");
}

Code& rotateScope(Code& c, double x, double y, double z) {
    return c.pushFloat(x).pushFloat(y).pushFloat(z).builtin("rotateScope", "(D,D,D)V");
}

// setupProjection(0, axes, u, v) projectUV(0): UV set 0 projected onto a scope plane in tiles of
// u x v.
Code& projectUV0(Code& c, const char* axes, double u, double v) {
    c.pushFloat(0).selector("PrjAxesSelector", axes).selector("Scale", "ABS").pushFloat(u);
    c.selector("Scale", "ABS").pushFloat(v).builtin("setupProjection", "(D,PrjAxesSelector,Scale,D,Scale,D)V");
    return c.pushFloat(0).builtin("projectUV", "(D)V");
}

Code& projectXY(Code& c) { return projectUV0(c, "scope$xy", 4, 3); }

// A split root: a group of absolute size 0 holding the parts, repeated when `repeat` is set.
Code& splitRootGroup(Code& c, bool repeat) {
    return c.selector("Scale", "ABS").pushFloat(0).pushBool(repeat).pushInt(1).builtin("_$createSplitNode",
                                                                                         "(Scale,D,Z,I)SN");
}

// A start rule whose operations `ops` writes, then Leaf().
void operationRule(srbasm::RuleFile& rules, const srbasm::Method& leaf, const std::string& name,
                   const std::function<void(Code&)>& ops) {
    auto& c = rules.startRule(name).code();
    ops(c);
    c.successor(leaf, [](Code&) {});
    c.ret();
}

void addOperationRules(srbasm::RuleFile& rules, const srbasm::Method& leaf) {
    operationRule(rules, leaf, "Extruded", [](Code& c) { extrude(c, 10); });
    {
        auto& floors = rules.startRule("FloorsY");
        auto& part = rules.opSeq(floors);
        part.code().successor(leaf, [](Code&) {}).ret();
        auto& c = floors.code();
        extrude(c, 10);
        c.selector("SplitAxis", "y");
        splitRootGroup(c, true).splitPart("FLT", 3, false, &part);
        c.builtin("split", "(SplitAxis,SN)V").ret();
    }
    {
        auto& parts = rules.startRule("PartsX");
        auto& part = rules.opSeq(parts);
        part.code().successor(leaf, [](Code&) {}).ret();
        auto& c = parts.code();
        extrude(c, 10);
        c.selector("SplitAxis", "x");
        splitRootGroup(c, false).splitPart("ABS", 3, false, &part).splitPart("ABS", 4, false, &part);
        c.builtin("split", "(SplitAxis,SN)V").ret();
    }
    operationRule(rules, leaf, "Extruded5", [](Code& c) { extrude(c, 5); });
    operationRule(rules, leaf, "FlatTop", [](Code& c) {
        c.selector("AxisWorld", "world$up$flatTop").pushFloat(10).builtin("extrude", "(AxisWorld,D)V");
    });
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
    operationRule(rules, leaf, "Aligned", [](Code& c) {
        rotateScope(extrude(c, 10), 0, 30, 0).builtin("alignScopeToAxes", "()V");
    });
    operationRule(rules, leaf, "Mirrored", [](Code& c) {
        extrude(c, 10).pushBool(true).pushBool(false).pushBool(false).builtin("mirror", "(Z,Z,Z)V");
    });
    // Geometry clean-up and normals.
    operationRule(rules, leaf, "HolesDeleted", [](Code& c) { extrude(c.builtin("deleteHoles", "()V"), 1); });
    operationRule(rules, leaf, "Slab", [](Code& c) { extrude(c, 1); });
    operationRule(rules, leaf, "Rectified", [](Code& c) { c.pushFloat(10).builtin("rectify", "(D)V"); });
    operationRule(rules, leaf, "ResetAfterExtrude", [](Code& c) { extrude(c, 10).builtin("resetGeometry", "()V"); });
    // Insert and primitives: primitiveCube(1, 2, 3), primitiveCylinder(24, 2, 5), i("builtin:cube").
    operationRule(rules, leaf, "PrimitiveCube", [](Code& c) {
        c.pushFloat(1).pushFloat(2).pushFloat(3).builtin("primitiveCube", "(D,D,D)V");
    });
    operationRule(rules, leaf, "PrimitiveCylinder", [](Code& c) {
        c.pushFloat(24).pushFloat(2).pushFloat(5).builtin("primitiveCylinder", "(D,D,D)V");
    });
    operationRule(rules, leaf, "InsertCube", [](Code& c) { c.pushString(u"builtin:cube").builtin("i", "(S)V"); });
    // An asset the initial shape's resolve map names.
    operationRule(rules, leaf, "InsertGLTF", [](Code& c) { c.pushString(u"house.gltf").builtin("i", "(S)V"); });
    operationRule(rules, leaf, "InsertFBX", [](Code& c) { c.pushString(u"box.fbx").builtin("i", "(S)V"); });
    operationRule(rules, leaf, "InsertAlongUVQuad", [](Code& c) {
        c.pushFloat(0).pushString(u"builtin:quad_zx").pushFloat(0).builtin("insertAlongUV", "(D,S,D)V");
    });
    operationRule(rules, leaf, "InsertAlongUVCube", [](Code& c) {
        c.pushFloat(0).pushString(u"builtin:cube").pushFloat(1).builtin("insertAlongUV", "(D,S,D)V");
    });
    // A report on the extruded lot (the shape-buffer export's report channel).
    operationRule(rules, leaf, "ReportedMass",
                  [](Code& c) { extrude(c.pushString(u"height").pushFloat(10).builtin("report", "(S,D)V"), 10); });
    // Material edits.
    operationRule(rules, leaf, "Coloured",
                  [](Code& c) { extrude(c, 10).pushString(u"#FF8000").builtin("color", "(S)V"); });
    operationRule(rules, leaf, "InsertAsset", [](Code& c) { c.pushString(u"asset.cmodel").builtin("i", "(S)V"); });
    operationRule(rules, leaf, "InsertAssetTurned", [](Code& c) {
        scaleAbs(rotateScope(c, 0, 90, 0), 2, 1, 3).pushString(u"asset.cmodel").builtin("i", "(S)V");
    });
    operationRule(rules, leaf, "InsertAssetMirrored", [](Code& c) {
        c.pushBool(true).pushBool(false).pushBool(false).builtin("mirrorScope", "(Z,Z,Z)V");
        c.pushString(u"asset.cmodel").builtin("i", "(S)V");
    });
    for (const char16_t* name : {u"brick", u"glass"}) {
        const std::u16string material = name;
        operationRule(rules, leaf, material == u"brick" ? "InsertBrick" : "InsertGlass", [&](Code& c) {
            c.pushString(u"material.name").pushString(material).builtin("set", "(S,S)V");
            c.pushString(u"asset.cmodel").builtin("i", "(S)V");
        });
    }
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
        // Three copies of an inserted asset and the rest of the mass, in one initial shape.
        for (const char16_t* asset : {u"asset.cmodel", u"builtin:cube"}) {
            const std::u16string uri = asset;
            auto& copies = rules.startRule(uri == u"builtin:cube" ? "CubeCopies" : "AssetCopies");
            auto& copy = rules.opSeq(copies);
            copy.code().pushString(uri).builtin("i", "(S)V");
            copy.code().successor(leaf, [](Code&) {}).ret();
            auto& rest = rules.opSeq(copies);
            rest.code().successor(leaf, [](Code&) {}).ret();
            auto& c = copies.code();
            extrude(c, 10);
            c.selector("SplitAxis", "x");
            splitRootGroup(c, false)
                .splitPart("ABS", 2, false, &copy)
                .splitPart("ABS", 2, false, &copy)
                .splitPart("ABS", 2, false, &copy)
                .splitPart("FLT", 1, false, &rest);
            c.builtin("split", "(SplitAxis,SN)V").ret();
        }
        // Two parts of one mass in two materials: a half-transparent one and an opaque one, or
        // two diffuse colours.
        const auto twoParts = [&](const std::string& name, const std::function<void(Code&)>& first,
                                  const std::function<void(Code&)>& second) {
            auto& parts = rules.startRule(name);
            auto& a = rules.opSeq(parts);
            first(a.code());
            a.code().successor(leaf, [](Code&) {}).ret();
            auto& b = rules.opSeq(parts);
            second(b.code());
            b.code().successor(leaf, [](Code&) {}).ret();
            auto& c = parts.code();
            extrude(c, 10);
            c.selector("SplitAxis", "x");
            splitRootGroup(c, false).splitPart("ABS", 3, false, &a).splitPart("FLT", 1, false, &b);
            c.builtin("split", "(SplitAxis,SN)V").ret();
        };
        twoParts(
            "Opacities",
            [](Code& c) { c.pushString(u"material.opacity").pushFloat(0.5).builtin("set", "(S,D)V"); },
            [](Code&) {});
        twoParts(
            "Colours", [](Code& c) { c.pushString(u"#FF0000").builtin("color", "(S)V"); },
            [](Code& c) { c.pushString(u"#0000FF").builtin("color", "(S)V"); });
        twoParts(
            "Textures", [](Code& c) { projectXY(c).pushString(u"a.jpg").builtin("texture", "(S)V"); },
            [](Code& c) { projectXY(c).pushString(u"b.jpg").builtin("texture", "(S)V"); });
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
    // Coordinate systems.
    operationRule(rules, leaf, "ElevationExtruded", [](Code& c) {
        c.builtin("scope$elevation", "()D").pushFloat(3).add().builtin("extrude", "(D)V");
    });
    // Texture coordinates.
    const auto projectXZ = [](Code& c) -> Code& { return projectUV0(c, "scope$xz", 2, 3); };
    operationRule(rules, leaf, "ProjectedXZ", projectXZ);
    // Edits of set 0 after that projection.
    operationRule(rules, leaf, "UVTranslated", [&](Code& c) {
        projectXZ(c).pushFloat(0).pushFloat(1).pushFloat(2).builtin("translateUV", "(D,D,D)V");
    });
    operationRule(rules, leaf, "UVOffset", [&](Code& c) {
        projectXZ(c).pushFloat(0).pushFloat(0.5).pushFloat(-1).builtin("offsetUV", "(D,D,D)V");
    });
    operationRule(rules, leaf, "UVScaled", [&](Code& c) {
        projectXZ(c).pushFloat(0).pushFloat(2).pushFloat(0.5).builtin("scaleUV", "(D,D,D)V");
    });
    operationRule(rules, leaf, "UVRotated", [&](Code& c) {
        projectXZ(c).pushFloat(0).pushFloat(90).builtin("rotateUV", "(D,D)V");
    });
    operationRule(rules, leaf, "UVNormalized", [&](Code& c) {
        projectXZ(c).pushFloat(0).selector("UvNormalizeMode", "uv").selector("UvNormalizeType", "collectiveAllFaces");
        c.builtin("normalizeUV", "(D,UvNormalizeMode,UvNormalizeType)V");
    });
    operationRule(rules, leaf, "UVTiled", [&](Code& c) {
        projectXZ(c).pushFloat(0).selector("Scale", "ABS").pushFloat(5).selector("Scale", "ABS").pushFloat(3);
        c.builtin("tileUV", "(D,Scale,D,Scale,D)V");
    });
    operationRule(rules, leaf, "UVBaked", [&](Code& c) {
        c.pushFloat(0).selector("PrjAxesSelector", "scope$xz").selector("Scale", "ABS").pushFloat(2);
        c.selector("Scale", "ABS").pushFloat(3).builtin("setupProjection", "(D,PrjAxesSelector,Scale,D,Scale,D)V");
        c.pushFloat(0).builtin("bakeUV", "(D)V");
    });
    operationRule(rules, leaf, "UVDeleted", [&](Code& c) { projectXZ(c).pushFloat(0).builtin("deleteUV", "(D)V"); });
    const auto splitUV = [&](const char* name, const char* space, double first, double second) {
        auto& rule = rules.startRule(name);
        auto& part = rules.opSeq(rule);
        part.code().successor(leaf, [](Code&) {}).ret();
        auto& c = rule.code();
        c.selector("SplitDirection", "u").selector("SurfaceParameterization", space).pushFloat(0);
        splitRootGroup(c, false).splitPart("ABS", first, false, &part).splitPart("ABS", second, false, &part);
        c.builtin("split", "(SplitDirection,SurfaceParameterization,D,SN)V").ret();
    };
    splitUV("SplitUVSpace", "uvSpace", 1, 1);
    splitUV("SplitUnitSpace", "unitSpace", 4, 6);
    // Queries of the geometry and the rule package.
    operationRule(rules, leaf, "AreaTableHeight", [](Code& c) {
        c.builtin("geometry$area", "()D").pushFloat(10).div();
        c.pushString(u"h.csv").builtin("readFloatTable", "(S)FA").pushFloat(0).builtin("_$item", "(FA,D)D");
        c.add().builtin("extrude", "(D)V");
    });
    // Queries lift the geometry by their value: `ops`, then t(0, query, 0) in the scope.
    const auto lifted = [&](const char* name, const std::function<void(Code&)>& ops,
                            const std::function<void(Code&)>& query) {
        operationRule(rules, leaf, name, [&](Code& c) {
            ops(c);
            c.selector("Scale", "ABS").pushFloat(0).selector("Scale", "ABS");
            query(c);
            c.selector("Scale", "ABS").pushFloat(0).builtin("t", "(Scale,D,Scale,D,Scale,D)V");
        });
    };
    const auto none = [](Code&) {};
    const auto box = [](Code& c) { extrude(c, 10); };
    const auto number = [](const char* name) { return [name](Code& c) { c.builtin(name, "()D"); }; };
    const auto truth = [](const char* name, std::optional<double> arg) {
        return [name, arg](Code& c) {
            if (arg)
                c.pushFloat(*arg).builtin(name, "(D)Z");
            else
                c.builtin(name, "()Z");
            c.builtin("_$float", "(Z)D");
        };
    };
    lifted("QBoxFaces", box, number("geometry$nFaces"));
    lifted("QBoxVertices", box, number("geometry$nVertices"));
    lifted("QBoxEdges", box, number("geometry$nEdges"));
    lifted("QBoxArea", box, number("geometry$area"));
    lifted("QBoxVolume", box, number("geometry$volume"));
    lifted("QBoxHeight", box, number("geometry$height"));
    lifted("QBoxClosed", box, truth("geometry$isClosedSurface", std::nullopt));
    lifted("QBoxRectangular", box, truth("geometry$isRectangular", 1.0));
    lifted("QLotBoundary", none, number("geometry$boundaryLength"));
    lifted("QLotHoles", none, number("geometry$nHoles"));
    lifted("QLotConcave", none, truth("geometry$isConcave", std::nullopt));
    lifted("QLotPlanar", none, truth("geometry$isPlanar", 0.01));
    lifted("QLotSlope", none, [](Code& c) {
        c.selector("AngleSelector", "maxSlope").builtin("geometry$angle", "(AngleSelector)D");
    });
    lifted("QProjectedUMax", projectXZ, number("geometry$uMax"));
    lifted("QProjectedVMax", projectXZ, number("geometry$vMax"));
    lifted("QProjectedDu", projectXZ, [](Code& c) {
        c.pushFloat(0).selector("SurfaceParameterization", "uvSpace");
        c.builtin("geometry$du", "(D,SurfaceParameterization)D");
    });
    lifted("QFileExists", none, [](Code& c) {
        c.pushString(u"h.csv").builtin("fileExists", "(S)Z").builtin("_$float", "(Z)D");
    });
    lifted("QTextLength", none, [](Code& c) {
        c.pushString(u"note.txt").builtin("readTextFile", "(S)S").builtin("len", "(S)D");
    });
    lifted("QTableCells", none, [](Code& c) {
        c.pushString(u"h.csv").builtin("readStringTable", "(S)SA").builtin("size", "(SA)D");
    });
    // Roofs and taper.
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
    // Polygon operations.
    operationRule(rules, leaf, "Footprinted", [](Code& c) { extrude(c, 10).builtin("footprint", "()V"); });
    const auto offsetRule = [&](const char* name, const char* selector) {
        operationRule(rules, leaf, name, [selector](Code& c) {
            c.pushFloat(-1).selector("OffsetSelector", selector).builtin("offset", "(D,OffsetSelector)V");
        });
    };
    offsetRule("OffsetInside", "inside");
    offsetRule("OffsetBorder", "border");
    operationRule(rules, leaf, "Convexified", [](Code& c) { c.builtin("convexify", "()V"); });
    operationRule(rules, leaf, "InnerRected", [](Code& c) { c.builtin("innerRect", "()V"); });
    {
        auto& rule = rules.startRule("InnerRectangles");
        auto& part = rules.opSeq(rule);
        part.code().successor(leaf, [](Code&) {}).ret();
        auto& c = rule.code();
        c.selector("AlignmentMode", "scope").splitRoot();
        c.splitCase("InnerRectangle", "shape", 0.0, false, part);
        c.splitCase("InnerRectangle", "remainder", 0.0, false, part);
        c.builtin("innerRectangle", "(AlignmentMode,SN)V").ret();
    }
}

// Component splits of the box extruded by 10: each picked component runs `childOps`, then Leaf.
void compRule(srbasm::RuleFile& rules, const srbasm::Method& leaf, const std::string& name, const char* kind,
              const std::vector<const char*>& selectors, const std::function<void(Code&)>& childOps) {
    auto& start = rules.startRule(name);
    auto& seq = rules.opSeq(start);
    childOps(seq.code());
    seq.code().successor(leaf, [](Code&) {});
    seq.code().ret();
    auto& c = start.code();
    extrude(c, 10).selector("CompSelector", kind).splitRoot();
    for (const char* selector : selectors)
        c.splitCase("Comp", selector, 0.0, true, seq);
    c.builtin("comp", "(CompSelector,SN)V").ret();
}

void addComponentRules(srbasm::RuleFile& rules, const srbasm::Method& leaf) {
    compRule(rules, leaf, "CompFaces", "f", {"top", "side"}, [](Code&) {});
    compRule(rules, leaf, "CompEdges", "e", {"all"}, [](Code& c) {
        c.selector("Scale", "REL").pushFloat(1).selector("Scale", "ABS").pushFloat(0.2).selector("Scale", "ABS");
        c.pushFloat(0.2).builtin("s", "(Scale,D,Scale,D,Scale,D)V").builtin("primitiveCube", "()V");
    });
    compRule(rules, leaf, "CompVertices", "v", {"all"}, [](Code& c) {
        c.pushFloat(0.2).pushFloat(0.2).pushFloat(0.2).builtin("primitiveCube", "(D,D,D)V");
    });
    compRule(rules, leaf, "EdgeAttrSlabs", "f", {"side"}, [](Code& c) {
        c.pushString(u"depth").builtin("edgeAttr$getFloat", "(S)D").builtin("extrude", "(D)V");
    });
    compRule(rules, leaf, "EdgeAttrNameSlabs", "f", {"side"}, [](Code& c) {
        c.pushString(u"name").builtin("edgeAttr$getString", "(S)S").builtin("len", "(S)D").builtin("extrude", "(D)V");
    });
    compRule(rules, leaf, "EdgeAttrFlagSlabs", "f", {"side"}, [](Code& c) {
        c.pushString(u"deep").builtin("edgeAttr$getBool", "(S)Z").builtin("_$float", "(Z)D").pushFloat(1).add();
        c.builtin("extrude", "(D)V");
    });
}

// Setbacks of the lot: the front band and the remainder set back again all round.
void addSetbackRules(srbasm::RuleFile& rules, const srbasm::Method& leaf) {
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
void addSetbackFamilyRules(srbasm::RuleFile& rules, const srbasm::Method& leaf) {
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

// Envelopes by the array form, and 50 small cubes scattered over the lot's surface.
void addZoningRules(srbasm::RuleFile& rules, const srbasm::Method& leaf) {
    operationRule(rules, leaf, "EnvelopeLeaning", [](Code& c) {
        c.selector("Direction", "normal").pushFloat(6).floatArray({2, 0, 0, 0}).floatArray({45, 90, 90, 90});
        c.builtin("envelope", "(Direction,D,FA,FA)V");
    });
    operationRule(rules, leaf, "EnvelopeVertical", [](Code& c) {
        c.selector("Direction", "normal").pushFloat(8).floatArray({}, 0).floatArray({}, 0);
        c.builtin("envelope", "(Direction,D,FA,FA)V");
    });
    auto& scatter = rules.startRule("ScatterCubes");
    auto& cube = rules.opSeq(scatter);
    scaleAbs(cube.code(), 0.1, 0.1, 0.1);
    cube.code().pushString(u"builtin:cube").builtin("i", "(S)V");
    cube.code().successor(leaf, [](Code&) {});
    cube.code().ret();
    auto& c = scatter.code();
    c.selector("Domain", "surface").pushFloat(50).selector("DistributionType", "uniform");
    c.pushInt(rules.entryIndex(cube)).builtin("scatter", "(Domain,D,DistributionType,I)V").ret();
}

bool write(const char* path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

// The lot divided by area along x: two absolute parts and one floating part.
void addAreaSplitRules(srbasm::RuleFile& rules, const srbasm::Method& leaf) {
    auto& start = rules.startRule("AreaParts");
    auto& part = rules.opSeq(start);
    part.code().successor(leaf, [](Code&) {}).ret();
    auto& c = start.code();
    c.selector("SplitAxis", "x");
    splitRootGroup(c, false)
        .splitPart("ABS", 150, false, &part)
        .splitPart("ABS", 200, false, &part)
        .splitPart("FLT", 1, false, &part);
    c.builtin("splitArea", "(SplitAxis,SN)V").ret();
}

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
    const auto repeated = [&](const char* name, const char* axis, double size, const srbasm::Method& part) -> srbasm::Method& {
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

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <output .srb> <worked example .srb>\n", argv[0]);
        return 2;
    }
    srbasm::RuleFile rules;
    auto& leaf = rules.rule("Leaf");
    leaf.code().ret();
    auto& lot = rules.startRule("Lot");
    {
        auto& c = lot.code();
        c.successor(leaf, [](srbasm::Code&) {});
        c.ret();
    }
    auto& check = rules.rule("Check", {{"value", {srbasm::VT::Float}}});
    {
        auto& c = check.code();
        c.load(check.param(0)).builtin("sqrt", "(D)D").pop();
        c.successor(leaf, [](srbasm::Code&) {});
        c.ret();
    }
    auto& fail = rules.startRule("Fail");
    {
        auto& c = fail.code();
        c.successor(check, [](srbasm::Code& args) { args.pushFloat(0).pushFloat(0).div(); });
        c.ret();
    }
    auto& nothing = rules.startRule("Nothing");
    {
        auto& c = nothing.code();
        c.builtin("NIL", "()V");
        c.ret();
    }
    addOperationRules(rules, leaf);
    addComponentRules(rules, leaf);
    addSetbackRules(rules, leaf);
    addSetbackFamilyRules(rules, leaf);
    addAreaSplitRules(rules, leaf);
    addZoningRules(rules, leaf);
    addHouseRules(rules, leaf);
    return write(argv[1], rules.build()) && write(argv[2], srbasm::workedExample()->build()) ? 0 : 1;
}
