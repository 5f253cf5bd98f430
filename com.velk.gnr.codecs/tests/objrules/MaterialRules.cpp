// Material edits, each then Leaf():
//     Coloured --> extrude(10) color("#FF8000")
//     TexturedPNG --> extrude(10) projectXY texture("wall.png")
//     EngineShader --> extrude(10) set("material.shader", "/Game/Materials/M_Brick.M_Brick")
//         color("#A0522D")
//     Opacities --> extrude(10) split(x) { 3: set("material.opacity", 0.5) Leaf | ~1: Leaf }
//     Colours --> extrude(10) split(x) { 3: color("#FF0000") Leaf | ~1: color("#0000FF") Leaf }
//     Textures --> the same with projectXY texture("a.jpg") and projectXY texture("b.jpg"), where
//         projectXY is setupProjection(0, scope$xy, 4, 3) projectUV(0)
#include "ObjRules.h"

namespace objrules {

void addMaterialRules(srbasm::RuleFile& rules, const srbasm::Method& leaf) {
    operationRule(rules, leaf, "Coloured",
                  [](Code& c) { extrude(c, 10).pushString(u"#FF8000").builtin("color", "(S)V"); });
    operationRule(rules, leaf, "TexturedPNG",
                  [](Code& c) { projectXY(extrude(c, 10)).pushString(u"wall.png").builtin("texture", "(S)V"); });
    operationRule(rules, leaf, "EngineShader", [](Code& c) {
        // The shape's material must set a value besides the shader: a shape material that sets
        // nothing leaves the mesh's material (and its built-in shader) as it is.
        extrude(c, 10)
            .pushString(u"material.shader")
            .pushString(u"/Game/Materials/M_Brick.M_Brick")
            .builtin("set", "(S,S)V")
            .pushString(u"#A0522D")
            .builtin("color", "(S)V");
    });
    // Two parts of one mass in two materials: a half-transparent one and an opaque one, or two
    // diffuse colours.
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
        "Opacities", [](Code& c) { c.pushString(u"material.opacity").pushFloat(0.5).builtin("set", "(S,D)V"); },
        [](Code&) {});
    twoParts(
        "Colours", [](Code& c) { c.pushString(u"#FF0000").builtin("color", "(S)V"); },
        [](Code& c) { c.pushString(u"#0000FF").builtin("color", "(S)V"); });
    twoParts(
        "Textures", [](Code& c) { projectXY(c).pushString(u"a.jpg").builtin("texture", "(S)V"); },
        [](Code& c) { projectXY(c).pushString(u"b.jpg").builtin("texture", "(S)V"); });
}

} // namespace objrules
