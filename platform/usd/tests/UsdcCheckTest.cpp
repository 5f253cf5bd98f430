// Crate files against real OpenUSD (testing/usdcheck/crate-check.js, one OpenUSD run per folder):
// OpenUSD's crate exports of the fixture layers in crate/ are read by this reader, and must give
// the model the USDA reader makes of OpenUSD's flattening of the same layer.

#include "usdl/UsdaReader.h"
#include "usdl/UsdaWriter.h"
#include "usdl/UsdcReader.h"
#include "usdl/UsdcWriter.h"

#include "gnrtest/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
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
const std::vector<std::string> FIXTURES = {"arrays", "composed", "listops", "samples", "timecodes", "values"};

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

// OpenUSD's flattened text without its documentation block, which names the file it read.
std::string withoutDoc(std::string text) {
    const std::string start = "    doc = \"\"\"Generated from Composed Stage of root layer ";
    const std::size_t at = text.find(start);
    if (at == std::string::npos)
        return text;
    const std::size_t end = text.find("\"\"\"\n", at + start.size());
    return text.erase(at, end == std::string::npos ? std::string::npos : end + 4 - at);
}

void writeFile(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// Each fixture's model as this writer's crate file and as USDA text, side by side: OpenUSD
// flattens both to the same text with no diagnostic, this reader reads the crate file back to the
// model (list ops and variants included), and three.js's crate parser loads it.
TEST(UsdcCheck, WriterFlattensAsItsText) {
    const gnrtest::TempDir folder;
    fs::copy_file(fs::path(USDC_FIXTURES) / "part.usda", folder / "part.usda");
    std::map<std::string, SdfLayerData> models;
    for (const std::string& stem : FIXTURES) {
        const fs::path source = fs::path(USDC_FIXTURES) / (stem + ".usda");
        SdfLayerData model = readUsda(fileText(source), source.string());
        const std::string bytes = writeUsdc(model);
        writeFile(folder / (stem + ".usdc"), bytes);
        writeFile(folder / (stem + "_text.usda"), writeUsda(model));
        SCOPED_TRACE(stem);
        const SdfLayerData back = readUsdc(bytes);
        EXPECT_EQ(writeUsda(back), writeUsda(model));
        EXPECT_TRUE(back == model);
        EXPECT_EQ(static_cast<int>(bytes[9]), stem == "timecodes" ? 9 : 8) << "crate minor version";
        models.emplace(stem, std::move(model));
    }
    crateCheck(folder.path());
    for (const std::string& stem : FIXTURES) {
        SCOPED_TRACE(stem);
        EXPECT_EQ(diagnostics(folder.path(), stem + ".usdc"), "");
        const fs::path fromCrate = folder / "openusd" / (stem + ".usdc.flat.usda");
        const fs::path fromText = folder / "openusd" / (stem + "_text.flat.usda");
        ASSERT_TRUE(fs::exists(fromCrate) && fs::exists(fromText)) << fileText(folder / "crate-check.log");
        EXPECT_EQ(withoutDoc(fileText(fromCrate)), withoutDoc(fileText(fromText)));
        const std::string three = fileText(folder / "openusd" / (stem + ".usdc.three.json"));
        EXPECT_EQ(three.find("error"), std::string::npos) << three;
        if (stem == "arrays") {
            EXPECT_EQ(three, "{\"meshes\":1}");
        }
    }
}

} // namespace
