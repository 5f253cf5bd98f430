// The MTL decoder on small texts: materials, colours, numbers, texture statements and their
// options, the dark-colour rule under textures, names.
#include "obj/OBJDecodeSupport.h"

#include "gnrtest/TempDir.h"

#include "util/base/StringConversion.h"

#include <optional>

namespace {

using namespace objdecodetest;

// One library text with its expected outcome. Unset colours and opacity are not checked, but the
// other defaults are claims: no names means no materials, an empty warning means none was logged,
// and a null texturedMap means that none of the four maps holds a valid texture.
struct MTLRow {
    const char* what;
    std::string text;
    std::string error = "";               // exact; empty: the decode succeeds
    std::vector<std::wstring> names = {}; // of the materials, in order
    // A trailing "*" is for messages whose end is not pinned down, such as the error text after an
    // unresolved texture.
    std::wstring warnings = L"";          // ending in "*": a prefix
    std::vector<double> diffuse = {};     // of the first material; empty: not checked
    std::vector<double> specular = {};    // likewise
    std::optional<double> opacity = {};   // likewise
    const wchar_t* texturedMap = nullptr; // a map of the first material that holds a valid texture
};

// The colour rows fix the dark rule from both sides: under a resolved texture 0.0005 turns the
// colour white, while 0.002 in one channel keeps it. With a texture that does not resolve, black
// stays black.
const std::vector<MTLRow>& mtlRows() {
    // The prefix "models/" comes from the library's own URI, models/lib.mtl: texture names are
    // resolved relative to it.
    static const std::wstring noTexture = L"Could not resolve texture 'models/nope.tif' - error '*";
    // An option number counts when a blank follows it. In "-s 2 tex.tif" the 2 is u, and "tex.tif"
    // ends the line without a blank, so v is reported missing. An option other than -s and -bm is
    // taken as part of the file name. Statements before the first newmtl are not parsed: "Kd 1 2"
    // and "map_Kd x" would be errors inside a material, but there they give one shared warning.
    static const std::vector<MTLRow> rows = {
        {"two materials in order", "newmtl b\nKd 0 1 0\nnewmtl a\nKd 0 0 1\n", "", {L"b", L"a"}, L"", {0, 1, 0}},
        {"a name with a blank keeps its first word",
         "newmtl Wall d\nKd 0.5 0.5 0.5\n",
         "",
         {L"Wall"},
         L"",
         {0.5, 0.5, 0.5}},
        {"black diffuse under a texture turns white",
         "newmtl m\nKd 0 0 0\nmap_Kd tex.tif\n",
         "",
         {L"m"},
         L"",
         {1, 1, 1},
         {},
         {},
         L"diffuseMap"},
        {"nearly black diffuse turns white",
         "newmtl m\nKd 0.0005 0 0\nmap_Kd tex.tif\n",
         "",
         {L"m"},
         L"",
         {1, 1, 1},
         {},
         {},
         L"diffuseMap"},
        {"dark diffuse stays",
         "newmtl m\nKd 0.002 0 0\nmap_Kd tex.tif\n",
         "",
         {L"m"},
         L"",
         {0.002, 0, 0},
         {},
         {},
         L"diffuseMap"},
        {"black specular under a texture turns white",
         "newmtl m\nKs 0 0 0.0005\nmap_Ks tex.tif\n",
         "",
         {L"m"},
         L"",
         {},
         {1, 1, 1},
         {},
         L"specularMap"},
        {"dark specular stays",
         "newmtl m\nKs 0 0.002 0\nmap_Ks tex.tif\n",
         "",
         {L"m"},
         L"",
         {},
         {0, 0.002, 0},
         {},
         L"specularMap"},
        {"unresolved texture leaves black", "newmtl m\nKd 0 0 0\nmap_Kd nope.tif\n", "", {L"m"}, noTexture, {0, 0, 0}},
        {"Tr is the opacity", "newmtl m\nTr 0.3\n", "", {L"m"}, L"", {}, {}, 0.3},
        {"d is the opacity", "newmtl m\nd 0.3 trailing\n", "", {L"m"}, L"", {}, {}, 0.3},
        {"inner blanks kept, trailing CR dropped",
         "newmtl m\r\nmap_Kd  my tex.tif \r\n",
         "",
         {L"m"},
         L"",
         {},
         {},
         {},
         L"diffuseMap"},
        {"scale option", "newmtl m\nmap_Kd -s 2 2 tex.tif\n", "", {L"m"}, L"", {}, {}, {}, L"diffuseMap"},
        {"bump option", "newmtl m\nbump -bm 0.5 tex.tif\n", "", {L"m"}, L"", {}, {}, {}, L"bumpMap"},
        {"opacity map", "newmtl m\nmap_d tex.tif\n", "", {L"m"}, L"", {}, {}, {}, L"opacityMap"},
        {"other options are the name",
         "newmtl m\nmap_Kd -o 0 0 tex.tif\n",
         "",
         {L"m"},
         L"Could not resolve texture 'models/-o 0 0 tex.tif' - error '*"},
        {"scale with one number", "newmtl m\nmap_Kd -s 2 tex.tif\n",
         "MTL parsing error: expected texture scaling factor v"},
        {"scale without numbers", "newmtl m\nmap_Kd -s\n", "MTL parsing error: expected texture scaling factor u"},
        {"scale that does not convert", "newmtl m\nmap_Kd -s x 2 tex.tif\n", errcText(std::errc::invalid_argument)},
        {"bump number without blank", "newmtl m\nbump -bm 0.5\n", "MTL parsing error: expected bump scaling factor"},
        {"one-character name", "newmtl m\nmap_Kd t\n", "parsing error: expected filename"},
        {"no name", "newmtl m\nmap_Kd \t\r\n", "parsing error: expected filename"},
        {"options without name", "newmtl m\nmap_Kd -s 1 2 \n", "parsing error: expected filename"},
        {"spectral colour", "newmtl m\nKd spectral file.rfl 1.0\n", errcText(std::errc::invalid_argument)},
        {"xyz colour", "newmtl m\nKd xyz 1 1 1\n", errcText(std::errc::invalid_argument)},
        {"two colour numbers", "newmtl m\nKd 1 1\n", "illegal format"},
        {"empty shininess", "newmtl m\nNs\n", errcText(std::errc::invalid_argument)},
        {"statements that do nothing",
         "# newmtl x\nnewmtl m\nillum 2\nNi 1.5\nKe 1 1 1\nmap_Ka nope.tif\nmap_Bump nope.tif\n# Kd 1 2\nKd 0.1 0.2 "
         "0.3\n",
         "",
         {L"m"},
         L"",
         {0.1, 0.2, 0.3}},
        {"Latin-1 name byte", "newmtl Caf\xE9\n", "", {L"Caf\u00e9"}},
        {"UTF-8 name", "newmtl B\xC3\xA9ton\n", "", {L"B\u00e9ton"}},
        {"statements before the first newmtl",
         "Kd 1 2\nmap_Kd x\nNs 5\nnewmtl m\nKd 0.5 0 0\n",
         "",
         {L"m"},
         L"MTL Decoder: ignoring statements before the first newmtl.\n",
         {0.5, 0, 0}},
        {"continued colour", "newmtl m\nKd 0.25 \\\n0.5 0.75\n", "", {L"m"}, L"", {0.25, 0.5, 0.75}},
        {"empty library", "", "", {}},
    };
    // The table also shows that a name that is not valid UTF-8 is read as Latin-1, so the single
    // byte E9 and the pair C3 A9 both give the same letter.
    return rows;
}

TEST(MTLDecoder, StatementsTable) {
    // Without the running world the decoder cannot be exercised, so the test fails with the reason
    // and does not skip.
    objtest::World& world = objtest::World::get();
    if (!world.running())
        GTEST_FAIL() << world.whyNotRunning();
    gnrtest::TempDir dir;
    writeText(dir / "tex.tif", tinyTIFF());
    // The library file holds no text, since the text to decode is handed to decodeText row by row.
    writeText(dir / "lib.mtl", "");
    // Two keys lead to the same TIFF, one with a blank in its name. There is no entry for
    // models/nope.tif, which the rows with an unresolved texture depend on.
    const auto map = makeResolveMap({{L"models/lib.mtl", dir / "lib.mtl"},
                                     {L"models/tex.tif", dir / "tex.tif"},
                                     {L"models/my tex.tif", dir / "tex.tif"}});
    for (const MTLRow& row : mtlRows()) {
        SCOPED_TRACE(row.what);
        const Outcome outcome = decodeText<MTLDecoder>(row.text, L"models/lib.mtl", map.get());
        // A failing row must leave no partial results, not even the material begun before the bad
        // statement.
        if (!row.error.empty()) {
            EXPECT_EQ(outcome.error, row.error);
            EXPECT_TRUE(outcome.results.empty());
            continue;
        }
        // A fatal assertion here ends the whole test, so the rows after it are not run.
        ASSERT_EQ(outcome.error, "");
        if (!row.warnings.empty() && row.warnings.back() == L'*') {
            // For "abc*" n is 3 and the first three characters are compared. A shorter actual text
            // gives a shorter substring and so a plain mismatch.
            const std::size_t n = row.warnings.size() - 1;
            EXPECT_EQ(outcome.warnings.substr(0, n), row.warnings.substr(0, n));
        } else {
            EXPECT_EQ(outcome.warnings, row.warnings);
        }
        std::vector<std::wstring> names;
        std::vector<std::shared_ptr<gnrx::Material>> materials;
        for (const auto& content : outcome.results) {
            materials.push_back(std::dynamic_pointer_cast<gnrx::Material>(content));
            // The cast gives null for content that is no material, and the next line dereferences
            // the pointer.
            ASSERT_NE(materials.back(), nullptr);
            names.push_back(materials.back()->getString(L"name"));
        }
        EXPECT_EQ(names, row.names);
        // The empty library has no first material to look at.
        if (materials.empty())
            continue;
        const gnrx::Material& first = *materials.front();
        if (!row.diffuse.empty()) {
            // Compared exactly, so the decoder has to deliver the same doubles as the literals in
            // the table.
            EXPECT_EQ(first.getFloatArray(L"diffuseColor"), row.diffuse);
        }
        if (!row.specular.empty()) {
            EXPECT_EQ(first.getFloatArray(L"specularColor"), row.specular);
        }
        if (row.opacity) {
            EXPECT_DOUBLE_EQ(first.getFloat(L"opacity"), *row.opacity);
        }
        // All four maps are examined, so a texture placed in the wrong one fails as well as a
        // missing one.
        for (const wchar_t* map : {L"diffuseMap", L"specularMap", L"opacityMap", L"bumpMap"}) {
            const auto& textures = first.getTextureArray(map);
            const bool valid = !textures.empty() && textures.front() != nullptr && textures.front()->isValid();
            // The null test has to come first, as comparing a std::wstring with a null pointer is
            // undefined. The conversion to std::wstring compares characters instead of addresses.
            EXPECT_EQ(valid, row.texturedMap != nullptr && std::wstring(map) == row.texturedMap)
                << util::toOSNarrow(map);
        }
    }
}

// The list is in byte order, capitals first, so "Tr" precedes "bump" and "map_Ks" precedes
// "map_d". Ka and map_Ka are known keywords, although the table above shows map_Ka having no
// effect, not even a warning for a file that cannot be found.
TEST(MTLDecoder, KeywordTable) {
    const MTLDecoder decoder;
    std::vector<std::string> keys;
    for (const auto& [keyword, kind] : decoder.keywords())
        keys.push_back(keyword);
    EXPECT_EQ(keys, (std::vector<std::string>{"Ka", "Kd", "Ks", "Ns", "Tr", "bump", "d", "map_Ka", "map_Kd", "map_Ks",
                                              "map_d", "newmtl"}));
    EXPECT_EQ(decoder.getContentType(), gnr::CT_MATERIAL);
}

} // namespace
