// Component splits of the box extruded by 10, each picked component running its operations, then
// Leaf():
//     CompFaces --> extrude(10) comp(f) { top: Leaf | side: Leaf }
//     CompEdges --> extrude(10) comp(e) { all: s('1, 0.2, 0.2) primitiveCube() Leaf }
//     CompVertices --> extrude(10) comp(v) { all: primitiveCube(0.2, 0.2, 0.2) Leaf }
//     EdgeAttrSlabs --> extrude(10) comp(f) { side: extrude(edgeAttr.getFloat("depth")) Leaf }
//     EdgeAttrNameSlabs, EdgeAttrFlagSlabs --> the same with extrude(len(edgeAttr.getString("name")))
//         and extrude(float(edgeAttr.getBool("deep")) + 1)
#include "ObjRules.h"

#include <vector>

namespace objrules {

namespace {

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

} // namespace

void addComponentRules(srbasm::RuleFile& rules, const srbasm::Method& leaf) {
    compRule(rules, leaf, "CompFaces", "f", {"top", "side"}, [](Code&) {});
    compRule(rules, leaf, "CompEdges", "e", {"all"}, [](Code& c) {
        c.selector("Scale", "REL").pushFloat(1).selector("Scale", "ABS").pushFloat(0.2).selector("Scale", "ABS");
        c.pushFloat(0.2).builtin("s", "(Scale,D,Scale,D,Scale,D)V").builtin("primitiveCube", "()V");
    });
    compRule(rules, leaf, "CompVertices", "v", {"all"},
             [](Code& c) { c.pushFloat(0.2).pushFloat(0.2).pushFloat(0.2).builtin("primitiveCube", "(D,D,D)V"); });
    compRule(rules, leaf, "EdgeAttrSlabs", "f", {"side"},
             [](Code& c) { c.pushString(u"depth").builtin("edgeAttr$getFloat", "(S)D").builtin("extrude", "(D)V"); });
    compRule(rules, leaf, "EdgeAttrNameSlabs", "f", {"side"}, [](Code& c) {
        c.pushString(u"name").builtin("edgeAttr$getString", "(S)S").builtin("len", "(S)D").builtin("extrude", "(D)V");
    });
    compRule(rules, leaf, "EdgeAttrFlagSlabs", "f", {"side"}, [](Code& c) {
        c.pushString(u"deep").builtin("edgeAttr$getBool", "(S)Z").builtin("_$float", "(Z)D").pushFloat(1).add();
        c.builtin("extrude", "(D)V");
    });
}

} // namespace objrules
