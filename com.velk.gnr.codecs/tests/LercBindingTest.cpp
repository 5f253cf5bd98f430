// The plug-in's LERC functions and another LERC build's in one process never bind to each other:
// the probe opens a stand-in exporting the plain lerc_* names beside the plug-in, under
// LD_BIND_NOW=1 LD_DEBUG=bindings, and the dynamic linker's own record is read back.
#include "gnrtest/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct Binding {
    std::string from;
    std::string to;
    std::string symbol;
};

struct ProbeRun {
    std::string output;
    std::vector<Binding> bindings;
};

std::string readAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// "binding file <from> [0] to <to> [0]: normal symbol `<name>'"
std::vector<Binding> parseBindings(const std::string& log) {
    std::vector<Binding> result;
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);) {
        const auto file = line.find("binding file ");
        const auto to = line.find(" to ", file == std::string::npos ? 0 : file);
        const auto open = line.find('`');
        const auto close = line.rfind('\'');
        if (file == std::string::npos || to == std::string::npos || open == std::string::npos || close <= open)
            continue;
        const auto fromStart = file + 13;
        const std::string from = line.substr(fromStart, line.find(" [", fromStart) - fromStart);
        const auto toStart = to + 4;
        const std::string target = line.substr(toStart, line.find(" [", toStart) - toStart);
        result.push_back({from, target, line.substr(open + 1, close - open - 1)});
    }
    return result;
}

ProbeRun runProbe(const std::string& arguments) {
    gnrtest::TempDir dir;
    const fs::path out = dir.path() / "out.txt";
    const std::string command = "env LD_BIND_NOW=1 LD_DEBUG=bindings LD_DEBUG_OUTPUT='" + (dir.path() / "ld").string() +
                                "' '" + GNR_LERC_BINDING_PROBE + "' " + arguments + " > '" + out.string() + "'";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    ProbeRun run;
    run.output = readAll(out);
    for (const auto& entry : fs::directory_iterator(dir.path()))
        if (entry.path().filename().string().rfind("ld.", 0) == 0) {
            auto bindings = parseBindings(readAll(entry.path()));
            run.bindings.insert(run.bindings.end(), bindings.begin(), bindings.end());
        }
    return run;
}

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

bool lercName(const std::string& symbol) {
    return contains(symbol, "lerc_") || contains(symbol, "Lerc");
}

const std::string PLUGIN = fs::path(GNR_CODECS_PLUGIN).filename().string();
const std::string STANDIN = fs::path(GNR_LERC_STANDIN).filename().string();

// Every gnr_lerc_* name is the plug-in's and works, every lerc_* name the stand-in's, whose own
// calls stay inside it (marker 1079); no LERC name binds across the two files.
void expectSeparate(const ProbeRun& run) {
    EXPECT_TRUE(contains(run.output, "marker 1079\n")) << run.output;
    for (const char* name : {"gnr_lerc_computeCompressedSize", "gnr_lerc_encode", "gnr_lerc_getBlobInfo",
                             "gnr_lerc_decode", "gnr_lerc_decodeToDouble"}) {
        const std::string line = std::string(name) + " in ";
        const auto at = run.output.find(line);
        ASSERT_NE(at, std::string::npos) << name;
        EXPECT_TRUE(contains(run.output.substr(at, run.output.find('\n', at) - at), PLUGIN)) << run.output;
    }
    for (const char* name :
         {"lerc_computeCompressedSize", "lerc_encode", "lerc_getBlobInfo", "lerc_decode", "lerc_decodeToDouble"}) {
        const std::string line = std::string("\n") + name + " in ";
        const auto at = run.output.find(line);
        ASSERT_NE(at, std::string::npos) << name;
        const std::string where = run.output.substr(at, run.output.find('\n', at + 1) - at);
        EXPECT_TRUE(contains(where, STANDIN)) << where;
        EXPECT_FALSE(contains(where, PLUGIN)) << where;
    }
    EXPECT_TRUE(contains(run.output, "plugin size 0 ")) << run.output;
    EXPECT_FALSE(run.bindings.empty()) << "no LD_DEBUG record";
    for (const Binding& b : run.bindings) {
        const bool across = (contains(b.from, PLUGIN) && contains(b.to, STANDIN)) ||
                            (contains(b.from, STANDIN) && contains(b.to, PLUGIN));
        EXPECT_FALSE(across && lercName(b.symbol)) << b.from << " -> " << b.to << ": " << b.symbol;
    }
}

TEST(LercBinding, StandInOpenedGloballyFirst) {
    const ProbeRun run = runProbe(std::string("global '") + GNR_LERC_STANDIN + "' '" + GNR_CODECS_PLUGIN + "'");
    expectSeparate(run);
    for (const char* name :
         {"lerc_computeCompressedSize", "lerc_encode", "lerc_getBlobInfo", "lerc_decode", "lerc_decodeToDouble"})
        EXPECT_TRUE(contains(run.output, std::string("plugin-scope ") + name + " absent")) << run.output;
}

TEST(LercBinding, StandInAfterThePluginInOneLoadScope) {
    expectSeparate(runProbe(std::string("scope '") + GNR_LERC_SCOPE_CODECS + "'"));
}

// The control: a library exporting lerc_getBlobInfo in the plug-in's place takes the stand-in's call,
// and the record shows it.
TEST(LercBinding, ControlLibraryShowsTheBinding) {
    const ProbeRun run = runProbe(std::string("scope '") + GNR_LERC_SCOPE_CONTROL + "'");
    EXPECT_TRUE(contains(run.output, "marker 1709\n")) << run.output;
    bool seen = false;
    for (const Binding& b : run.bindings)
        seen = seen ||
               (contains(b.from, STANDIN) && contains(b.to, "libgnr_lerc_control") && b.symbol == "lerc_getBlobInfo");
    EXPECT_TRUE(seen);
}

} // namespace
