// The .srlmat decoder through the data backend: pairs of table cells, their warnings, texture
// values relative to the file and the default texture.
#include "obj/OBJDecodeSupport.h"

#include "gnrtest/TempDir.h"
#include "gnrx/DataBackend.h"
#include "gnrx/Texture.h"
#include "gnrx/URIUtils.h"

namespace {

using namespace objdecodetest;

// One table row: the text of a file to decode and what must come of it. The name is compared in
// every row, while opacity and colormap are compared only where a row sets them.
struct SRLMatRow {
    const char* what;
    std::string text;
    // Compared in full, unless the last character is *, in which case only the text before it must
    // match.
    std::wstring warnings;
    std::wstring name = L""; // empty: the default name
    std::optional<double> opacity = {};
    int colormap = 0; // 0 not checked, 1 the default texture, 2 a valid texture
};

// Gives null unless exactly one material comes back, so a caller's null check covers no result as
// well as several.
std::shared_ptr<gnrx::Material> decodeFile(const fs::path& file, std::wstring& warnings) {
    std::vector<std::shared_ptr<gnrx::Material>> materials;
    gnrx::DataBackend::resolveMaterial(nullptr, materials, fileURI(file), nullptr, &warnings);
    return materials.size() == 1 ? materials.front() : nullptr;
}

TEST(SRLMatDecoder, CellPairsTable) {
    objtest::World& world = objtest::World::get();
    if (!world.running())
        GTEST_FAIL() << world.whyNotRunning();
    // Cells pair up in reading order: "opacity,0.5,name" gives opacity its 0.5 and leaves name
    // without a value, which costs a warning but not the opacity before it.
    const SRLMatRow rows[] = {
        {"pairs", "name,brick\nopacity,0.25\n", L"", L"brick", 0.25},
        {"odd cell count", "opacity,0.5,name\n", L"key name: no value, ignoring.\n", L"", 0.5},
        {"unknown key", "frobnicate,1\nopacity,0.5\n", L"key frobnicate: type 0 unexpected, ignoring.\n", L"", 0.5},
        {"keys are case-sensitive", "colorMAP,tex.tif\n", L"key colorMAP: type 0 unexpected, ignoring.\n", L"", {}, 1},
        {"empty texture value", "colormap,\nname,m\n", L"", L"m", {}, 1},
        {"relative texture value", "colormap,maps/tex.tif\n", L"", L"", {}, 2},
        {"missing texture", "colormap,nope.tif\n", L"key colormap failed, ignoring. Error: *"},
    };
    const std::wstring defaultName = defaultMaterialName();
    gnrtest::TempDir dir;
    fs::create_directories(dir / "maps");
    // Written before any row is decoded: "maps/tex.tif" has to resolve from the folder the .srlmat
    // files lie in.
    writeText(dir / "maps" / "tex.tif", tinyTIFF());
    gnrx::MaterialBuilder probeBuilder;
    // A builder with nothing set gives the texture a material has by default, the reference for
    // colormap 1.
    const auto defaultTexture = probeBuilder.createShared()->getTextureArrayItem(L"diffuseMap", 0);
    int n = 0;
    for (const SRLMatRow& row : rows) {
        SCOPED_TRACE(row.what);
        const fs::path file = dir / ("m" + std::to_string(n++) + ".srlmat");
        writeText(file, row.text);
        std::wstring warnings;
        const auto material = decodeFile(file, warnings);
        ASSERT_NE(material, nullptr);
        // The missing texture's row ends in *, so the reason after "Error: " stays open. Warnings
        // that are too short fail the comparison, since substr just returns what there is.
        if (!row.warnings.empty() && row.warnings.back() == L'*') {
            const std::size_t k = row.warnings.size() - 1;
            EXPECT_EQ(warnings.substr(0, k), row.warnings.substr(0, k));
        } else {
            EXPECT_EQ(warnings, row.warnings);
        }
        EXPECT_EQ(material->getString(L"name"), row.name.empty() ? defaultName : row.name);
        // Tests whether the row has a value, not whether it is zero: an expected opacity of 0
        // would still be compared.
        if (row.opacity) {
            EXPECT_DOUBLE_EQ(material->getFloat(L"opacity"), *row.opacity);
        }
        const auto texture = material->getTextureArrayItem(L"diffuseMap", 0);
        // The default texture is an object that is not valid, so a null check alone would not tell
        // it from a loaded one.
        if (row.colormap == 1) {
            ASSERT_NE(texture, nullptr);
            EXPECT_FALSE(texture->isValid());
            EXPECT_EQ(texture->getName(), defaultTexture->getName());
        }
        if (row.colormap == 2) {
            ASSERT_NE(texture, nullptr);
            EXPECT_TRUE(texture->isValid());
            EXPECT_EQ(texture->getWidth(), 2u);
        }
    }
}

// A texture named relative to an .srlmat file in memory is refused (anchoring would make an
// address and a size of its name).
TEST(SRLMatDecoder, TexturesRelativeToAFileInMemoryAreRefused) {
    objtest::World& world = objtest::World::get();
    if (!world.running())
        GTEST_FAIL() << world.whyNotRunning();
    const std::string text = "name,m\ncolormap,bCCCC.jpg\n";
    const std::wstring key = gnrx::URIUtils::createMemoryURI(text.data(), text.size(), L".srlmat")->getText();
    std::vector<std::shared_ptr<gnrx::Material>> materials;
    std::wstring warnings;
    gnrx::DataBackend::resolveMaterial(nullptr, materials, key, nullptr, &warnings);
    // The refusal costs only the texture: the material still arrives, with its name from the other
    // pair.
    ASSERT_EQ(materials.size(), 1u);
    EXPECT_EQ(materials.front()->getString(L"name"), L"m");
    EXPECT_EQ(warnings, L"key colormap failed, ignoring. Error: no reference resolves relative to an asset in "
                        L"memory: bCCCC.jpg.\n");
}

} // namespace
