#include "srbasm/WorkedExample.h"

namespace srbasm {

namespace {

// The example's declarations, in the order that fixes its pool: height, count, Lot, the two
// sequences of Lot, Roof, Wall.
struct Example {
    std::unique_ptr<RuleFile> file = std::make_unique<RuleFile>("rules/Lot");
    Method* lot = nullptr;
    Method* seq0 = nullptr;
    Method* seq1 = nullptr;
};

Example exampleWithoutLotCode() {
    Example e;
    RuleFile& rf = *e.file;
    auto& height = rf.attr("height", {VT::Float});
    height.annotate({"@Range", {{'f', "min", false, 0, ""}, {'f', "max", false, 20, ""}}}).order(1);
    height.code().pushFloat(10).ret();

    auto& count = rf.function("count", {{"n", {VT::Float}}}, {VT::Float});
    {
        auto& c = count.code();
        auto n = count.param(0);
        auto i = c.local("i", {VT::Float});
        auto top = c.label(), end = c.label();
        c.pushFloat(0).store(i);
        c.bind(top).load(i).load(n).jumpUnlessFloat(Cmp::Lt, end);
        c.load(i).builtin("print", "(D)D").pop();
        c.load(i).pushFloat(1).add().store(i).jump(top);
        c.bind(end).load(i).ret();
    }
    e.lot = &rf.startRule("Lot");
    e.seq0 = &rf.opSeq(*e.lot);
    e.seq1 = &rf.opSeq(*e.lot);
    auto& roof = rf.rule("Roof");
    auto& wall = rf.rule("Wall");
    e.seq0->code().successor(roof).ret();
    e.seq1->code().successor(wall).ret();
    roof.code().ret();
    wall.code().ret();
    return e;
}

} // namespace

std::unique_ptr<RuleFile> workedExample() {
    Example e = exampleWithoutLotCode();
    e.lot->code()
        .pushFloat(10)
        .builtin("extrude", "(D)V")
        .selector("CompSelector", "f")
        .splitRoot()
        .splitCase("Comp", "top", 0.0, true, *e.seq0)
        .splitCase("Comp", "side", 0.0, true, *e.seq1)
        .builtin("comp", "(CompSelector,SN)V")
        .ret();
    return std::move(e.file);
}

std::unique_ptr<RuleFile> workedExampleWithoutFirstDup(bool checked) {
    Example e = exampleWithoutLotCode();
    if (!checked)
        e.lot->code().unchecked();
    e.lot->code()
        .pushFloat(10)
        .builtin("extrude", "(D)V")
        .selector("CompSelector", "f")
        .splitRoot()
        // the top case, spelled out without the dup of the root that belongs here
        .selector("Comp", "top")
        .pushFloat(0.0)
        .pushBool(true)
        .pushInt(0)
        .builtin("_$createSplitNode", "(Comp,D,Z,I)SN")
        .dup()
        .pushEntryIndex(*e.seq0)
        .builtin("_$addOpSeq", "(SN,I)V")
        .builtin("_$addSplitNode", "(SN,SN)V")
        .splitCase("Comp", "side", 0.0, true, *e.seq1)
        .builtin("comp", "(CompSelector,SN)V")
        .ret();
    return std::move(e.file);
}

} // namespace srbasm
