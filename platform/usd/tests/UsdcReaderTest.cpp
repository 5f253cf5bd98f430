// The crate reader and writer without OpenUSD: a model written and read back, the format chosen
// by content when a layer is opened and by extension when it is saved, and a table of malformed
// files, each refused with its exception.

#include "usdl/UsdcReader.h"
#include "usdl/Stage.h"
#include "usdl/UsdaReader.h"
#include "usdl/UsdaWriter.h"
#include "usdl/UsdcWriter.h"

#include "gnrtest/TempDir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>

namespace fs = std::filesystem;

namespace {

using namespace usdl;

// Binary mode keeps the bytes of a crate file as they are on disk. A file that cannot be opened
// gives an empty string, so the failure shows up in the caller's comparison.
std::string fileText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A layer of a mesh with every kind of spec and value the writer makes.
SdfLayerData sampleLayer() {
    // The raw string goes through the USDA reader, so the model under test is one that text can
    // express. Both a long array (widths, 17 elements) and a short one (points, 3) are present,
    // and the variant's prim and the nested dictionary exercise specs and values inside others.
    return readUsda(R"(#usda 1.0
(
    defaultPrim = "World"
    upAxis = "Y"
)

def Xform "World" (
    kind = "component"
    prepend references = @lib.usda@</Asset> (offset = 1)
    variants = {
        string look = "a"
    }
    prepend variantSets = "look"
)
{
    int[] faceVertexCounts = [3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3]
    float[] widths = [1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17]
    point3f[] points = [(0, 0, 0), (1, 0.5, 0), (1, 1, 0)]
    float t.timeSamples = {
        1: 2,
        2: 3.5,
    }
    rel material:binding = </World/M>
    float3 c.connect = </World/M.outputs:out>

    variantSet "look" = {
        "a" {
            def "Inside"
            {
            }
        }
    }

    def "Child" (
        customData = {
            dictionary d = {
                string s = "x"
            }
        }
    )
    {
        token[] names = ["p", "q"]
    }
}
)",
                    "sample.usda");
}

// The table of contents: each section's start and size, by name.
std::map<std::string, std::pair<std::uint64_t, std::uint64_t>> sections(const std::string& bytes) {
    // The header holds the table's offset at byte 16. The table is a 64-bit count followed by
    // records of 32 bytes: a name of 16 bytes, then start and size. Record 2, for example, begins
    // at toc + 8 + 64. Nothing is checked against the file's size here, so pass only what the
    // writer has just made.
    std::uint64_t toc = 0, count = 0;
    std::memcpy(&toc, bytes.data() + 16, 8);
    std::memcpy(&count, bytes.data() + toc, 8);
    std::map<std::string, std::pair<std::uint64_t, std::uint64_t>> result;
    for (std::uint64_t i = 0; i < count; ++i) {
        const char* record = bytes.data() + toc + 8 + i * 32;
        std::uint64_t start = 0, size = 0;
        std::memcpy(&start, record + 16, 8);
        std::memcpy(&size, record + 24, 8);
        // A shorter name is padded with zeros and ends at the first one; strnlen also stops at 16,
        // where a name filling its field has no terminator.
        result[std::string(record, strnlen(record, 16))] = {start, size};
    }
    return result;
}

// Overwrites eight bytes in place in the machine's byte order and never lengthens the string, so
// at + 8 must not exceed its size.
void put64(std::string& bytes, std::uint64_t at, std::uint64_t value) {
    std::memcpy(bytes.data() + at, &value, 8);
}

TEST(UsdcReader, WrittenLayerReadsBackToItsModel) {
    const SdfLayerData layer = sampleLayer();
    const std::string bytes = writeUsdc(layer);
    ASSERT_TRUE(isUsdc(bytes));
    // Bytes 8 to 10 are major, minor and patch. The explicit length 3 is needed because the
    // literal begins with a zero byte and would otherwise make an empty string.
    EXPECT_EQ(bytes.substr(8, 3), std::string("\0\x08\0", 3)) << "version 0.8.0";
    const SdfLayerData back = readUsdc(bytes);
    // The text comparison comes first because its failure prints a readable difference; the model
    // comparison then covers what the text might not show.
    EXPECT_EQ(writeUsda(back), writeUsda(layer));
    EXPECT_TRUE(back == layer);
    // Deterministic.
    EXPECT_EQ(writeUsdc(layer), bytes);
}

TEST(UsdcReader, TimeCodesAreVersionNine) {
    // One attribute of type timecode is enough to raise the minor version from 8, as the sample
    // layer gets, to 9.
    SdfLayerData layer = readUsda("#usda 1.0\ndef \"A\"\n{\n    timecode t = 3\n}\n", "t.usda");
    const std::string bytes = writeUsdc(layer);
    EXPECT_EQ(bytes[9], 9);
    EXPECT_TRUE(readUsdc(bytes) == layer);
}

TEST(UsdcReader, WriterRefusesWhatUsdCannotHold) {
    SdfLayerData layer;
    layer.rootPrims.emplace_back();
    layer.rootPrims[0].name = "not a name";
    EXPECT_THROW(writeUsdc(layer), std::invalid_argument);
    // The name is made valid again, so the second exception can only come from the attribute,
    // whose type is float while its default holds a string.
    layer.rootPrims[0].name = "A";
    SdfAttributeSpec attr;
    attr.name = "x";
    attr.typeName = SdfValueTypeNames->Float;
    attr.defaultValue = VtValue(std::string("text"));
    layer.rootPrims[0].properties.emplace_back(attr);
    EXPECT_THROW(writeUsdc(layer), std::invalid_argument);
}

// Layers open by their first bytes, whatever their names; saving follows the extension.
TEST(UsdcReader, FormatByContentOnOpenAndByExtensionOnSave) {
    const gnrtest::TempDir dir;
    const SdfLayerData layer = sampleLayer();
    // Two of the names contradict their contents on purpose: a reader going by extension would
    // fail on crate.usda and text.usdc.
    std::ofstream(dir / "crate.usda", std::ios::binary) << writeUsdc(layer);
    std::ofstream(dir / "text.usdc", std::ios::binary) << writeUsda(layer);
    std::ofstream(dir / "crate.usd", std::ios::binary) << writeUsdc(layer);
    for (const char* name : {"crate.usda", "text.usdc", "crate.usd"}) {
        SCOPED_TRACE(name);
        const UsdStageRefPtr stage = UsdStage::Open((dir / name).string());
        ASSERT_TRUE(stage);
        EXPECT_TRUE(stage->GetPrimAtPath(SdfPath("/World/Child")));
        EXPECT_TRUE(stage->GetRootLayer()->data() == layer);
        EXPECT_EQ(stage->GetRootLayer()->GetFileFormat()->GetFormatId().GetString(),
                  std::string(name) == "text.usdc" ? "usda" : "usdc");
    }
    // A new file has no content to go by, so the extension decides: .usdc and .usd are saved as
    // crate files, and only .usda as text.
    for (const char* name : {"new.usdc", "new.usd", "new.usda"}) {
        SCOPED_TRACE(name);
        const UsdStageRefPtr stage = UsdStage::CreateNew((dir / name).string());
        stage->DefinePrim(SdfPath("/A"), TfToken("Xform"));
        stage->Save();
        const std::string bytes = fileText(dir / name);
        EXPECT_EQ(isUsdc(bytes), std::string(name) != "new.usda");
        const SdfLayerData back = isUsdc(bytes) ? readUsdc(bytes) : readUsda(bytes, name);
        ASSERT_EQ(back.rootPrims.size(), 1u);
        EXPECT_EQ(back.rootPrims[0].typeName, "Xform");
    }
}

// 1,000 nested prims (as deep as the USDA reader reads) write and read back; one more is corrupt.
TEST(UsdcReader, DeepPrimsReadBack) {
    SdfLayerData layer;
    layer.rootPrims.emplace_back();
    // Points at the deepest prim so far. It stays valid because each step adds to that prim's own
    // children and never to the vector that holds the prim itself.
    SdfPrimSpec* prim = &layer.rootPrims.back();
    prim->name = "p0";
    // Counting starts at 1 because p0 exists already, so the last prim is p999 and the depth is
    // exactly the limit. The message expected below spells out 1000 and has to follow any change
    // of MAX_PRIM_DEPTH.
    for (int i = 1; i < MAX_PRIM_DEPTH; ++i) {
        prim->children.emplace_back();
        prim = &prim->children.back();
        prim->name = "p" + std::to_string(i);
    }
    EXPECT_TRUE(readUsdc(writeUsdc(layer)) == layer);
    prim->children.emplace_back();
    prim->children.back().name = "beyond";
    try {
        readUsdc(writeUsdc(layer));
        ADD_FAILURE() << "read";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), "USD crate file is corrupt: prims nested deeper than 1000");
    }
}

// One way to damage a good file: edit changes a copy of it in place, and error is the whole
// message the reader must give.
struct Malformed {
    const char* name;
    std::function<void(std::string&)> edit;
    std::string error;
};

TEST(UsdcReader, MalformedFilesAreRefused) {
    const std::string good = writeUsdc(sampleLayer());
    const auto table = sections(good);
    // Offsets within TOKENS and STRINGS are relative to the starts found in the good file. The cut
    // of ten bytes leaves too little for the table's six records, which need 6 * 32 = 192 bytes.
    // Version edits touch byte 8 (major) and byte 9 (minor), and their message has no "corrupt"
    // prefix.
    const std::vector<Malformed> cases = {
        {"truncated in half", [](std::string& b) { b.resize(b.size() / 2); },
         "USD crate file is corrupt: table of contents out of bounds"},
        {"truncated in the header", [](std::string& b) { b.resize(40); },
         "USD crate file is corrupt: file shorter than its header"},
        {"truncated in the table of contents", [](std::string& b) { b.resize(b.size() - 10); },
         "USD crate file is corrupt: table of contents: count 6 beyond the data"},
        {"table of contents past the end", [](std::string& b) { put64(b, 16, b.size() + 100); },
         "USD crate file is corrupt: table of contents out of bounds"},
        {"section past the end",
         [&](std::string& b) {
             // The first record follows the 8-byte count and keeps its size 24 bytes in. A size
             // equal to the whole file's, counted from a start after the header, must run past the
             // end.
             std::uint64_t toc = 0;
             std::memcpy(&toc, b.data() + 16, 8);
             put64(b, toc + 8 + 24, b.size()); // the first section's size
         },
         "USD crate file is corrupt: section TOKENS out of bounds"},
        {"compressed size beyond the file",
         [&](std::string& b) { put64(b, table.at("TOKENS").first + 16, 1ull << 40); },
         "USD crate file is corrupt: section TOKENS out of bounds"},
        {"decompressed size beyond the limit",
         [&](std::string& b) { put64(b, table.at("TOKENS").first + 8, 1ull << 40); },
         "USD crate file is corrupt: section TOKENS: decoded size beyond the limit"},
        {"token index past the table",
         [&](std::string& b) {
             // The section opens with its 8-byte count, so its first index lies at offset 8.
             // 0xFFFFFF is the 16777215 in the message.
             const std::uint32_t index = 0xFFFFFF;
             std::memcpy(b.data() + table.at("STRINGS").first + 8, &index, 4);
         },
         "USD crate file is corrupt: section STRINGS: token index 16777215 past the table"},
        {"string count beyond the section", [&](std::string& b) { put64(b, table.at("STRINGS").first, 1ull << 50); },
         "USD crate file is corrupt: section STRINGS: count 1125899906842624 beyond the data"},
        {"version 0.3.0", [](std::string& b) { b[9] = 3; }, "unsupported USD crate file version 0.3.0"},
        {"version 0.10.0", [](std::string& b) { b[9] = 10; }, "unsupported USD crate file version 0.10.0"},
        {"version 1.0.0", [](std::string& b) { b[8] = 1, b[9] = 0; }, "unsupported USD crate file version 1.0.0"},
    };
    for (const Malformed& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case edits a fresh copy, so that damage does not add up from one case to the next.
        std::string bytes = good;
        c.edit(bytes);
        try {
            readUsdc(bytes);
            ADD_FAILURE() << "read";
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()), c.error);
        }
    }
}

// Any byte changed, or the file cut anywhere, gives the crate error or a model, never a crash.
TEST(UsdcReader, EveryCutAndFlippedByteIsSafe) {
    const std::string good = writeUsdc(sampleLayer());
    for (std::size_t i = 0; i < good.size(); ++i) {
        // The three masks invert the whole byte, its top bit and its lowest bit. With the cut,
        // that makes four reads for each byte of the sample, so the running time grows with the
        // square of its size.
        for (const char flip : {'\xFF', '\x80', '\x01'}) {
            std::string bytes = good;
            bytes[i] = static_cast<char>(bytes[i] ^ flip);
            try {
                // Success is accepted too, since a changed letter in a name still makes a valid
                // file. The message is not checked, because a changed version byte gives the
                // "unsupported" one.
                readUsdc(bytes);
            } catch (const std::runtime_error&) {
            }
        }
        try {
            // Keeps the first i bytes, beginning with an empty input at i = 0.
            readUsdc(std::string_view(good).substr(0, i));
        } catch (const std::runtime_error& e) {
            // rfind with position 0 matches only at the start, so this tests for the prefix and
            // leaves the rest of the message free.
            EXPECT_EQ(std::string(e.what()).rfind("USD crate file is corrupt: ", 0), 0u) << e.what();
        }
    }
}

} // namespace
