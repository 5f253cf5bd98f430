// Inserts and primitives, each then Leaf():
//     PrimitiveCube --> primitiveCube(1, 2, 3)
//     PrimitiveCylinder --> primitiveCylinder(24, 2, 5)
//     InsertCube --> i("builtin:cube")
//     InsertGLTF --> i("house.gltf")
//     InsertFBX --> i("box.fbx")
//     InsertUSD --> i("asset.usdz")
//     InsertAlongUVQuad --> insertAlongUV(0, "builtin:quad_zx", 0)
//     InsertAlongUVCube --> insertAlongUV(0, "builtin:cube", 1)
//     InsertAsset --> i("asset.cmodel")
//     InsertAssetTurned --> rotateScope(0, 90, 0) s(2, 1, 3) i("asset.cmodel")
//     InsertAssetMirrored --> mirrorScope(true, false, false) i("asset.cmodel")
//     InsertBrick, InsertGlass --> set("material.name", "brick" or "glass") i("asset.cmodel")
//     AssetCopies, CubeCopies --> extrude(10) split(x) { 2: Copy | 2: Copy | 2: Copy | ~1: Leaf }, Copy
//         i("asset.cmodel") or i("builtin:cube"), then Leaf
//     ReportedAssetCopies --> as AssetCopies, the rest of the mass a Mass,
//         Mass --> report("floor count", 3) report("area", 40) Leaf
//     AttributedAssetCopies --> as ReportedAssetCopies, each Copy first setting the attribute
//         h𝄞 (ExtrudeRules.cpp) to its split.index
//     AssetRow --> extrude(1) split(x) { ~0.2: Copy }*, Copy i("asset.cmodel") Leaf (50 copies on a
//         10 m lot)
#include "ObjRules.h"

namespace objrules {

void addInsertRules(srbasm::RuleFile& rules, const srbasm::Method& leaf) {
    operationRule(rules, leaf, "PrimitiveCube",
                  [](Code& c) { c.pushFloat(1).pushFloat(2).pushFloat(3).builtin("primitiveCube", "(D,D,D)V"); });
    operationRule(rules, leaf, "PrimitiveCylinder",
                  [](Code& c) { c.pushFloat(24).pushFloat(2).pushFloat(5).builtin("primitiveCylinder", "(D,D,D)V"); });
    operationRule(rules, leaf, "InsertCube", [](Code& c) { c.pushString(u"builtin:cube").builtin("i", "(S)V"); });
    // An asset the initial shape's resolve map names.
    operationRule(rules, leaf, "InsertGLTF", [](Code& c) { c.pushString(u"house.gltf").builtin("i", "(S)V"); });
    operationRule(rules, leaf, "InsertFBX", [](Code& c) { c.pushString(u"box.fbx").builtin("i", "(S)V"); });
    operationRule(rules, leaf, "InsertUSD", [](Code& c) { c.pushString(u"asset.usdz").builtin("i", "(S)V"); });
    operationRule(rules, leaf, "InsertAlongUVQuad", [](Code& c) {
        c.pushFloat(0).pushString(u"builtin:quad_zx").pushFloat(0).builtin("insertAlongUV", "(D,S,D)V");
    });
    operationRule(rules, leaf, "InsertAlongUVCube", [](Code& c) {
        c.pushFloat(0).pushString(u"builtin:cube").pushFloat(1).builtin("insertAlongUV", "(D,S,D)V");
    });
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
    // Three copies of an inserted asset and the rest of the mass, in one initial shape; the
    // reporting variant's mass reports in a rule of its own (reports belong to the rule's shape).
    auto& mass = rules.rule("Mass");
    mass.code().pushString(u"floor count").pushFloat(3).builtin("report", "(S,D)V");
    mass.code().pushString(u"area").pushFloat(40).builtin("report", "(S,D)V");
    mass.code().successor(leaf, [](Code&) {}).ret();
    for (const char* name : {"AssetCopies", "CubeCopies", "ReportedAssetCopies", "AttributedAssetCopies"}) {
        const std::string start = name;
        const bool attributed = start == "AttributedAssetCopies";
        const std::u16string uri = start == "CubeCopies" ? u"builtin:cube" : u"asset.cmodel";
        auto& copies = rules.startRule(start);
        auto& copy = rules.opSeq(copies);
        if (attributed)
            copy.code().setAttr("h\xF0\x9D\x84\x9E", {srbasm::VT::Float},
                                [](Code& v) { v.builtin("split$index", "()D"); });
        copy.code().pushString(uri).builtin("i", "(S)V");
        copy.code().successor(leaf, [](Code&) {}).ret();
        auto& rest = rules.opSeq(copies);
        rest.code().successor(start == "ReportedAssetCopies" || attributed ? mass : leaf, [](Code&) {}).ret();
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
    {
        auto& row = rules.startRule("AssetRow");
        auto& copy = rules.opSeq(row);
        copy.code().pushString(u"asset.cmodel").builtin("i", "(S)V");
        copy.code().successor(leaf, [](Code&) {}).ret();
        auto& c = row.code();
        extrude(c, 1);
        c.selector("SplitAxis", "x");
        splitRootGroup(c, true).splitPart("FLT", 0.2, false, &copy);
        c.builtin("split", "(SplitAxis,SN)V").ret();
    }
}

} // namespace objrules
