// Writes the seed class files of the classfile harness with the rule-file assembler:
//   gnr_fuzz_make_class_seeds <folder>
// Run by hand when the assembler's output changes; the files are checked in under
// fuzz/corpus/classfile/.
#include "srbasm/RuleFile.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

using srbasm::VT;

// Assembles three rule files of growing size and writes each one's bytes to a file. Every fill
// function gets an empty RuleFile, adds rules, attributes or functions to it and emits their code
// through chained calls; main() then builds the bytes and saves them under the name paired with
// the function. Each of the three defines the start rule Lot.
void empty(srbasm::RuleFile& rf) {
    rf.startRule("Lot").code().ret();
}

// The default of height, 10, lies inside its annotated range of 0 to 20.
void attributes(srbasm::RuleFile& rf) {
    auto& height = rf.attr("height", {VT::Float});
    height.annotate({"@Range", {{'f', "min", false, 0, {}}, {'f', "max", false, 20, {}}}}).order(1);
    height.code().pushFloat(10).ret();
    rf.attr("name", {VT::Str}).code().pushString(u"street").ret();
    rf.startRule("Lot").code().ret();
}

// A start rule that extrudes and splits into faces, a function with a loop and locals.
void lot(srbasm::RuleFile& rf) {
    auto& count = rf.function("count", {{"n", {VT::Float}}}, {VT::Float});
    {
        auto& c = count.code();
        auto n = count.param(0);
        auto i = c.local("i", {VT::Float});
        auto top = c.label();
        auto end = c.label();
        c.pushFloat(0).store(i);
        // The test sits at the top, so the body may run zero times: it leaves for end unless i <
        // n. With n = 2.5 it prints 0, 1 and 2 and returns 3.
        c.bind(top).load(i).load(n).jumpUnlessFloat(srbasm::Cmp::Lt, end);
        // The descriptor (D)D says that print returns a number; pop drops it so that the stack is
        // the same on every pass.
        c.load(i).builtin("print", "(D)D").pop();
        c.load(i).pushFloat(1).add().store(i).jump(top);
        c.bind(end).load(i).ret();
    }
    auto& start = rf.startRule("Lot");
    // Both sequences must exist before the code of start is emitted, since its split cases refer
    // to them: top faces run seq0 and become Roof, side faces run seq1 and become Wall.
    auto& seq0 = rf.opSeq(start);
    auto& seq1 = rf.opSeq(start);
    auto& roof = rf.rule("Roof");
    auto& wall = rf.rule("Wall");
    start.code()
        .pushFloat(10)
        .builtin("extrude", "(D)V")
        .selector("CompSelector", "f")
        .splitRoot()
        .splitCase("Comp", "top", 0.0, true, seq0)
        .splitCase("Comp", "side", 0.0, true, seq1)
        .builtin("comp", "(CompSelector,SN)V")
        .ret();
    seq0.code().successor(roof).ret();
    seq1.code().successor(wall).ret();
    roof.code().ret();
    wall.code().ret();
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    std::filesystem::create_directories(folder);
    const std::vector<std::pair<std::string, std::function<void(srbasm::RuleFile&)>>> seeds{
        {"empty-start-rule.srb", empty}, {"attributes.srb", attributes}, {"lot.srb", lot}};
    for (const auto& [name, fill] : seeds) {
        // A new RuleFile per seed keeps the rules of one out of the next.
        srbasm::RuleFile file("rules/Seed");
        fill(file);
        const std::vector<std::uint8_t> bytes = file.build();
        std::ofstream out(folder / name, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    return 0;
}
