#pragma once

// Split trees written by assembled rules, the children's reports and a run of the start rule Lot:
// shared by the tests of the split built-ins.

#include "BuiltinTestSupport.h"

#include "localedits/SRTracker.h"

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace builtintest {

// Pushes a split root (an absolute group) and one absolute part per size, running `seq`.
inline srbasm::Code& splitTree(srbasm::Code& c, const std::vector<double>& sizes, const srbasm::Method& seq) {
    c.selector("Scale", "ABS").pushFloat(0).pushBool(false).pushInt(1).builtin("_$createSplitNode", "(Scale,D,Z,I)SN");
    for (double s : sizes)
        c.splitPart("ABS", s, false, &seq);
    return c;
}

// The sequence's reports: scope size and translation along x, split index and total.
inline void reportChild(srbasm::Code& c) {
    c.pushString(u"sx").builtin("scope$sx", "()D").builtin("report", "(S,D)V");
    c.pushString(u"tx").builtin("scope$tx", "()D").builtin("report", "(S,D)V");
    c.pushString(u"index").builtin("split$index", "()D").builtin("report", "(S,D)V");
    c.pushString(u"total").builtin("split$total", "()D").builtin("report", "(S,D)V");
}

struct SplitRun {
    std::int32_t error = 0;
    std::wstring errorText;
    std::vector<std::wstring> messages;
    std::map<std::wstring, std::vector<double>> reports;
    bool trackerRestored = false;
};

// Runs the start rule Lot, whose code `lot` writes with the sequence it may use.
inline SplitRun runLot(const std::function<void(srbasm::Code&, const srbasm::Method&)>& lot, bool withTracker = false) {
    srbasm::RuleFile rf;
    srbasm::Method& start = rf.startRule("Lot");
    srbasm::Method& seq = rf.opSeq(start);
    reportChild(seq.code());
    seq.code().ret();
    lot(start.code(), seq);
    start.code().ret();
    const interptest::Loaded l = interptest::load(rf);
    srb::Processor p(l.context, false, withTracker);
    const srb::RunOutput out = p.run(l.shape(), l.method("Default$Lot", "()V"), nullptr, 1);
    SplitRun r{out.error, interptest::errorText(out), {}, {}, false};
    for (const auto& e : out.record.srlErrors)
        r.messages.push_back(e->message);
    for (const auto& [key, value] : out.record.floatReports)
        r.reports[*key].push_back(value);
    r.trackerRestored = p.tracker() != nullptr && p.tracker()->current == p.tracker()->root.get();
    return r;
}

} // namespace builtintest
