// Crate files against real OpenUSD (testing/usdcheck/crate-check.js, one OpenUSD run per folder):
// OpenUSD's crate exports of the fixture layers in crate/ are read by this reader, and must give
// the model the USDA reader makes of OpenUSD's flattening of the same layer.

#include "usdl/UsdaReader.h"
#include "usdl/UsdaWriter.h"
#include "usdl/UsdcReader.h"

#include "gnrtest/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace fs = std::filesystem;

namespace {

using namespace usdl;

std::string fileText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The fixture layers, by stem, each with its sublayers.
const std::vector<std::string> FIXTURES = {"arrays", "composed", "samples", "timecodes", "values"};

// Runs crate-check.js over a folder; its exit status.
int crateCheck(const fs::path& folder) {
    const std::string command = std::string("'") + GNR_NODE + "' '" + GNR_USDCHECK_SCRIPTS + "/crate-check.js' '" +
                                GNR_USDCHECK_MODULES + "' '" + folder.string() + "' > '" +
                                (folder / "crate-check.log").string() + "' 2>&1";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// What OpenUSD reported for a file of the folder, apart from its note that a layer holding time
// codes is written as version 0.9.0.
std::string diagnostics(const fs::path& folder, const std::string& file) {
    const fs::path path = folder / "openusd" / (file + ".diagnostics");
    if (!fs::exists(path))
        return "";
    std::string text = fileText(path);
    if (text.find("Upgrading crate file") != std::string::npos &&
        text.find("requires crate version 0.9.0") != std::string::npos && text.find('\n') == std::string::npos)
        return "";
    return text;
}

TEST(UsdcCheck, ReaderGivesTheModelOfOpenUsdsFlattening) {
    const gnrtest::TempDir folder;
    for (const auto& entry : fs::directory_iterator(USDC_FIXTURES))
        fs::copy_file(entry.path(), folder / entry.path().filename());
    crateCheck(folder.path());
    for (const std::string& stem : FIXTURES) {
        SCOPED_TRACE(stem);
        EXPECT_EQ(diagnostics(folder.path(), stem + ".usda"), "");
        const fs::path crate = folder / "openusd" / (stem + ".usdc");
        const fs::path flat = folder / "openusd" / (stem + ".flat.usda");
        ASSERT_TRUE(fs::exists(crate) && fs::exists(flat)) << fileText(folder / "crate-check.log");
        const std::string bytes = fileText(crate);
        ASSERT_TRUE(isUsdc(bytes));
        // Without the documentation, where OpenUSD's flattening names its source.
        SdfLayerData fromCrate = readUsdc(bytes);
        SdfLayerData fromText = readUsda(fileText(flat), flat.string());
        fromCrate.doc = fromText.doc = std::string();
        EXPECT_EQ(writeUsda(fromCrate), writeUsda(fromText));
        EXPECT_TRUE(fromCrate == fromText);
    }
}

} // namespace
