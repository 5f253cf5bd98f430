// Texture coordinates, each then Leaf():
//     ProjectedXZ --> setupProjection(0, scope$xz, 2, 3) projectUV(0)
//     UVTranslated, UVOffset, UVScaled, UVRotated, UVNormalized, UVTiled, UVDeleted -->
//         ProjectedXZ's operations, then translateUV(0, 1, 2), offsetUV(0, 0.5, -1),
//         scaleUV(0, 2, 0.5), rotateUV(0, 90), normalizeUV(0, uv, collectiveAllFaces),
//         tileUV(0, ABS, 5, ABS, 3), deleteUV(0)
//     UVBaked --> setupProjection(0, scope$xz, 2, 3) bakeUV(0)
//     SplitUVSpace --> split(u, uvSpace, 0) { 1: Leaf | 1: Leaf }
//     SplitUnitSpace --> split(u, unitSpace, 0) { 4: Leaf | 6: Leaf }
#include "ObjRules.h"

namespace objrules {

// projectXZ hands back the code it was given, so each edit below chains its own operands onto it.
// The edit lambdas capture nothing and depend only on the code passed in.
void addUVRules(srbasm::RuleFile& rules, const srbasm::Method& leaf) {
    operationRule(rules, leaf, "ProjectedXZ", projectXZ);
    // Edits of set 0 after that projection.
    operationRule(rules, leaf, "UVTranslated", [](Code& c) {
        // Operands are pushed in signature order, the UV set 0 first. The number of pushes has to
        // match the signature: three floats for (D,D,D).
        projectXZ(c).pushFloat(0).pushFloat(1).pushFloat(2).builtin("translateUV", "(D,D,D)V");
    });
    operationRule(rules, leaf, "UVOffset", [](Code& c) {
        projectXZ(c).pushFloat(0).pushFloat(0.5).pushFloat(-1).builtin("offsetUV", "(D,D,D)V");
    });
    operationRule(rules, leaf, "UVScaled", [](Code& c) {
        projectXZ(c).pushFloat(0).pushFloat(2).pushFloat(0.5).builtin("scaleUV", "(D,D,D)V");
    });
    operationRule(rules, leaf, "UVRotated",
                  [](Code& c) { projectXZ(c).pushFloat(0).pushFloat(90).builtin("rotateUV", "(D,D)V"); });
    operationRule(rules, leaf, "UVNormalized", [](Code& c) {
        projectXZ(c).pushFloat(0).selector("UvNormalizeMode", "uv").selector("UvNormalizeType", "collectiveAllFaces");
        c.builtin("normalizeUV", "(D,UvNormalizeMode,UvNormalizeType)V");
    });
    operationRule(rules, leaf, "UVTiled", [](Code& c) {
        projectXZ(c).pushFloat(0).selector("Scale", "ABS").pushFloat(5).selector("Scale", "ABS").pushFloat(3);
        c.builtin("tileUV", "(D,Scale,D,Scale,D)V");
    });
    operationRule(rules, leaf, "UVBaked", [](Code& c) {
        // The setup is spelled out here because projectXZ would also append projectUV(0), and this
        // rule has bakeUV(0) in its place. Each scale is a selector and float pair: ABS 2, then
        // ABS 3.
        c.pushFloat(0).selector("PrjAxesSelector", "scope$xz").selector("Scale", "ABS").pushFloat(2);
        c.selector("Scale", "ABS").pushFloat(3).builtin("setupProjection", "(D,PrjAxesSelector,Scale,D,Scale,D)V");
        c.pushFloat(0).builtin("bakeUV", "(D)V");
    });
    operationRule(rules, leaf, "UVDeleted", [](Code& c) { projectXZ(c).pushFloat(0).builtin("deleteUV", "(D)V"); });
    // Both parts of a split run the same operation sequence, so one opSeq is registered and its
    // address is passed twice.
    const auto splitUV = [&](const char* name, const char* space, double first, double second) {
        auto& rule = rules.startRule(name);
        auto& part = rules.opSeq(rule);
        part.code().successor(leaf, [](Code&) {}).ret();
        auto& c = rule.code();
        c.selector("SplitDirection", "u").selector("SurfaceParameterization", space).pushFloat(0);
        // The false marks a group that does not repeat. The split node comes last in the
        // signature, so the direction, space and UV set must already be pushed.
        splitRootGroup(c, false).splitPart("ABS", first, false, &part).splitPart("ABS", second, false, &part);
        c.builtin("split", "(SplitDirection,SurfaceParameterization,D,SN)V").ret();
    };
    // The sizes are read in the space named beside them: two parts of 1 in uvSpace, parts of 4 and
    // 6 in unitSpace.
    splitUV("SplitUVSpace", "uvSpace", 1, 1);
    splitUV("SplitUnitSpace", "unitSpace", 4, 6);
}

} // namespace objrules
