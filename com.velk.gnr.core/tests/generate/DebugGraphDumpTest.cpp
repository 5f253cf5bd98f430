// The shape-tree graph of gnrx::DebugUtils: the DOT text of assembled trees, a file Graphviz
// accepts, and files that cannot be written.
#include "GenerateContextSupport.h"

#include "gnrx/DebugUtils.h"

#include "gnrtest/LogRecorder.h"
#include "gnrtest/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

namespace {

// Binary mode keeps the bytes as written, so the tests can compare UTF-8 and line ends exactly. A
// file that can't be opened gives an empty string and not an error, which then fails the
// comparison in the test.
std::string contents(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

class DebugGraphDump : public testing::Test {
protected:
    // Has to run before dump, since each test assembles its own rules. The shapes are made first
    // because the context uses them and their cache.
    void derive(srbasm::RuleFile& rules) {
        shapes = std::make_unique<gentest::InitialShapes>(rules, 1);
        context = gentest::makeContext(*shapes, {}, shapes->cache.get());
    }
    std::wstring file(const char* name) const { return (dir / name).wstring(); }

    gnrtest::TempDir dir;
    std::unique_ptr<gentest::InitialShapes> shapes;
    std::unique_ptr<core::GenerateContextImpl> context;
};

// A start rule that starts nothing: the root (1) and the leaf below it (2).
TEST_F(DebugGraphDump, RootAndLeafWithoutReports) {
    srbasm::RuleFile rules;
    rules.startRule("Lot").code().ret();
    derive(rules);
    // Id 0 appears as the source of an edge but gets no node line of its own. Each shape's
    // incoming edge is written just before its node, and "\\n" in the expected text is a backslash
    // and an n, which DOT turns into a line break.
    gnrx::DebugUtils::dump(*context, 0, file("tree.dot"));
    EXPECT_EQ(contents(dir / "tree.dot"), "digraph {\n"
                                          "0 -> 1;\n"
                                          "1 [label=\"1\\nreports {\\n}\"];\n"
                                          "1 -> 2;\n"
                                          "2 [label=\"2\\nreports {\\n}\"];\n"
                                          "}\n");
}

// Reports whose key holds a quotation mark and a backslash and whose string value holds
// non-ASCII characters, one above U+FFFF: escaped for DOT, written as UTF-8, read by Graphviz.
TEST_F(DebugGraphDump, EscapedUTF8LabelsThatGraphvizReads) {
    srbasm::RuleFile rules;
    auto& child = rules.rule("Child");
    child.code().pushString(u"n").pushFloat(2.5).builtin("report", "(S,D)V").ret();
    // Key and value are pushed in that order before each report call. In UTF-16 the last character
    // of the string value is a surrogate pair, which must come out as one sequence of four bytes,
    // F0 9F 98 80, and not as two halves.
    rules.startRule("Lot")
        .code()
        .pushString(u"say \"hi\" \\ now")
        .pushBool(true)
        .builtin("report", "(S,Z)V")
        .pushString(u"label")
        .pushString(u"caf\u00e9 \U0001F600")
        .builtin("report", "(S,S)V")
        .successor(child)
        .ret();
    derive(rules);
    gnrx::DebugUtils::dump(*context, 0, file("reports.dot"));
    const std::string text = contents(dir / "reports.dot");
    // The bool is written as 1, quotation marks and backslashes each gain a backslash, and the
    // root has no "floats" line since it has no float report.
    EXPECT_NE(text.find("1 [label=\"1\\nreports {\\n"
                        "   bools  : [ (say \\\"hi\\\" \\\\ now = 1) ]\\n"
                        "   strings: [ (label = caf\xC3\xA9 \xF0\x9F\x98\x80) ]\\n}\"];\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("0 -> 1;\n"), std::string::npos) << text;
    EXPECT_NE(text.find("1 -> 2;\n2 [label=\"2\\nreports {\\n   floats : [ (n = 2.5) ]\\n}\"];\n"), std::string::npos)
        << text;

    // A missing Graphviz fails the test instead of skipping it, so the check can't drop out
    // unnoticed. GTEST_FAIL also leaves the test here, before dot is called.
    if (std::system("command -v dot > /dev/null 2>&1") != 0)
        GTEST_FAIL() << "Graphviz (dot) is not installed; scripts/install-deps installs it";
    const std::string command =
        "dot -Tsvg '" + (dir / "reports.dot").string() + "' -o '" + (dir / "reports.svg").string() + "' 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0) << text;
    EXPECT_NE(contents(dir / "reports.svg").find("caf\xC3\xA9"), std::string::npos);
}

TEST_F(DebugGraphDump, UnwritableFilesAndFailedGenerations) {
    srbasm::RuleFile rules;
    rules.startRule("Lot").code().ret();
    derive(rules);
    {
        // The block ends the recording before the next dump, whose log lines aren't of interest.
        gnrtest::ScopedLogRecorder log;
        // The parent directory doesn't exist. dump neither creates it nor throws; one warning with
        // the full path is the only sign.
        const std::wstring missing = (dir / "no such dir" / "tree.dot").wstring();
        EXPECT_NO_THROW(gnrx::DebugUtils::dump(*context, 0, missing));
        EXPECT_FALSE(std::filesystem::exists(dir / "no such dir"));
        EXPECT_EQ(log.lines(gnr::LOG_WARNING),
                  std::vector<std::wstring>{L"DebugUtils::dump(): could not write the shape tree graph file '" +
                                            missing + L"'"});
    }
    // Errors of the iterator pass; what was written is closed.
    EXPECT_THROW(gnrx::DebugUtils::dump(*context, 1, file("beyond.dot")), std::out_of_range);
    // The opening line is written before the iterator fails on index 1, so the file stays behind
    // without its closing brace.
    EXPECT_EQ(contents(dir / "beyond.dot"), "digraph {\n");
}

} // namespace
