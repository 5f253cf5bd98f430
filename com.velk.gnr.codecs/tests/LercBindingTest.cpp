// The plug-in's LERC functions and another LERC build's in one process never bind to each other:
// the probe opens a stand-in exporting the plain lerc_* names beside the plug-in, under
// LD_BIND_NOW=1 LD_DEBUG=bindings, and the dynamic linker's own record is read back. The raster
// library the plug-in links loads a LERC build of its own into the plug-in's load scope; what the
// plug-in's handle finds of the lerc_* names must be that library's, never the plug-in's, and is
// never called.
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

// A LERC name that is not one of the plug-in's own gnr_lerc_* functions.
bool plainLercName(const std::string& symbol) {
    return (contains(symbol, "lerc_") && symbol.rfind("gnr_lerc_", 0) != 0) || contains(symbol, "Lerc");
}

const char* const PLAIN_NAMES[] = {"lerc_computeCompressedSize", "lerc_encode", "lerc_getBlobInfo", "lerc_decode",
                                   "lerc_decodeToDouble"};
const char* const GNR_NAMES[] = {"gnr_lerc_computeCompressedSize", "gnr_lerc_encode", "gnr_lerc_getBlobInfo",
                                 "gnr_lerc_decode", "gnr_lerc_decodeToDouble"};

// The probe's line "<prefix><name> in <file>"; empty when missing.
std::string whereFound(const std::string& output, const std::string& prefix, const std::string& name) {
    const std::string line = prefix + name + " in ";
    const auto at = output.find(line);
    if (at == std::string::npos)
        return {};
    return output.substr(at + line.size(), output.find('\n', at) - at - line.size());
}

const std::string PLUGIN = fs::path(GNR_CODECS_PLUGIN).filename().string();
const std::string STANDIN = fs::path(GNR_LERC_STANDIN).filename().string();

// In every run: each gnr_lerc_* name is found in and bound to the plug-in, and no binding of any
// other LERC name has the plug-in at either end.
void expectPluginKeepsItsNames(const ProbeRun& run) {
    for (const char* name : GNR_NAMES)
        EXPECT_TRUE(contains(whereFound(run.output, "", name), PLUGIN)) << name << "\n" << run.output;
    EXPECT_TRUE(contains(run.output, "plugin size 0 ")) << run.output;
    EXPECT_FALSE(run.bindings.empty()) << "no LD_DEBUG record";
    for (const Binding& b : run.bindings) {
        if (plainLercName(b.symbol)) {
            EXPECT_FALSE(contains(b.from, PLUGIN) || contains(b.to, PLUGIN))
                << b.from << " -> " << b.to << ": " << b.symbol;
        }
        if (b.symbol.rfind("gnr_lerc_", 0) == 0) {
            EXPECT_TRUE(contains(b.to, PLUGIN)) << b.from << " -> " << b.to << ": " << b.symbol;
        }
    }
}

// Every gnr_lerc_* name is the plug-in's and works, every lerc_* name the stand-in's, whose own
// calls stay inside it (marker 1079); no LERC name binds across the two files.
void expectSeparate(const ProbeRun& run) {
    EXPECT_TRUE(contains(run.output, "marker 1079\n")) << run.output;
    for (const char* name : PLAIN_NAMES) {
        const std::string where = whereFound(run.output, "\n", name);
        EXPECT_TRUE(contains(where, STANDIN)) << name << ": " << where;
        EXPECT_FALSE(contains(where, PLUGIN)) << name << ": " << where;
    }
    expectPluginKeepsItsNames(run);
}

TEST(LercBinding, StandInOpenedGloballyFirst) {
    const ProbeRun run = runProbe(std::string("global '") + GNR_LERC_STANDIN + "' '" + GNR_CODECS_PLUGIN + "'");
    expectSeparate(run);
}

// Through the plug-in's handle a lerc_* name is absent or another library's, in both ways of
// opening it (these lookups are recorded as the plug-in's bindings: that record is not checked).
TEST(LercBinding, PluginHandleFindsNoLercNameOfItsOwn) {
    for (const std::string& arguments :
         {std::string("global '") + GNR_LERC_STANDIN + "' '" + GNR_CODECS_PLUGIN + "' lookup",
          std::string("alone '") + GNR_CODECS_PLUGIN + "' lookup"}) {
        const ProbeRun run = runProbe(arguments);
        for (const char* name : PLAIN_NAMES) {
            const std::string where = whereFound(run.output, "plugin-scope ", name);
            ASSERT_FALSE(where.empty()) << name << "\n" << run.output;
            EXPECT_FALSE(contains(where, PLUGIN)) << name << ": " << where;
        }
    }
}

// The plug-in opened alone, as the runtime opens it: its own names work and bind to it.
TEST(LercBinding, PluginOpenedAlone) {
    const ProbeRun run = runProbe(std::string("alone '") + GNR_CODECS_PLUGIN + "'");
    expectPluginKeepsItsNames(run);
    EXPECT_TRUE(contains(run.output, "marker 0\n")) << run.output;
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
