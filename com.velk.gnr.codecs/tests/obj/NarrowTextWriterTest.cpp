#include "common/NarrowTextWriter.h"

#include "ObjExportSupport.h"
#include "RecordingCallbacks.h"

#include "gnr/FileOutputCallbacks.h"
#include "gnrtest/TempDir.h"
#include "gnrx/SizedTextOutput.h"
#include "util/base/StringConversion.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <variant>
#include <vector>

// The writer of bytes over the runtime's file output gives the file the bytes that the wide
// writer's blocks give it through callbacks that only take wide text and narrow each write as
// the file output does (each LF as CR LF, then UTF-8).
namespace {

using objtest::RecordingCallbacks;
namespace fs = std::filesystem;
constexpr std::size_t BLOCK = common::WideTextWriter::CAPACITY;

// A wide text, or ASCII bytes.
using Write = std::variant<std::wstring, std::string>;

// The bytes the file output writes for one wide text write in the native encoding.
std::string narrowed(const std::wstring& text) {
    std::wstring lines;
    for (const wchar_t c : text) {
        if (c == L'\n')
            lines += L'\r';
        lines += c;
    }
    return util::toOSNarrow(lines);
}

template <class Writer> void apply(Writer& out, const std::vector<Write>& writes) {
    for (const Write& w : writes) {
        if (const auto* wide = std::get_if<std::wstring>(&w))
            out.write(*wide);
        else {
            const std::string& ascii = std::get<std::string>(w);
            out.writeAscii(ascii.data(), ascii.data() + ascii.size());
        }
    }
}

// Through the wide writer and callbacks of one's own: every write narrowed on its own.
std::string wideBytes(const std::vector<Write>& writes) {
    RecordingCallbacks callbacks;
    const std::uint64_t handle =
        callbacks.open(L"test", gnr::CT_GEOMETRY, L"out.obj", gnr::SimpleOutputCallbacks::SE_NATIVE,
                       gnr::SimpleOutputCallbacks::ALWAYS);
    {
        common::WideTextWriter out(&callbacks, handle);
        apply(out, writes);
        EXPECT_TRUE(out.flush());
    }
    std::string bytes;
    for (const std::wstring& w : callbacks.entities[0].writes)
        bytes += narrowed(w);
    return bytes;
}

// Through the writer of bytes and the file output.
std::string narrowBytes(const std::vector<Write>& writes, const fs::path& folder) {
    gnr::Status status = gnr::STATUS_UNSPECIFIED_ERROR;
    objtest::Owned<gnr::FileOutputCallbacks> output(gnr::FileOutputCallbacks::create(
        folder.wstring().c_str(), gnr::SimpleOutputCallbacks::SE_UTF8, nullptr, &status));
    EXPECT_EQ(status, gnr::STATUS_OK);
    auto* sized = dynamic_cast<gnrx::SizedTextOutput*>(output.get());
    EXPECT_NE(sized, nullptr);
    const std::uint64_t handle =
        output->open(L"test", gnr::CT_GEOMETRY, L"out.obj", gnr::SimpleOutputCallbacks::SE_NATIVE,
                     gnr::SimpleOutputCallbacks::ALWAYS, &status);
    EXPECT_EQ(status, gnr::STATUS_OK);
    {
        common::NarrowTextWriter out(output.get(), handle, *sized);
        apply(out, writes);
        EXPECT_TRUE(out.flush());
    }
    EXPECT_EQ(output->close(handle, nullptr, 0), gnr::STATUS_OK);
    return objtest::readFile(folder / "out.obj");
}

// Names beyond ASCII between numbers, NULs (dropped) inside and around them, surrogate pairs
// split over two writes (joined as in one block), a lone surrogate before ASCII, long ASCII that
// goes out as it is and ASCII over more than the byte buffer, and a pair that the wide writer's
// block end splits (with and without a NUL counted before it).
TEST(NarrowTextWriter, GivesTheFileTheBytesOfTheWideWriterNarrowed) {
    std::string longAscii;
    while (longAscii.size() < common::NarrowTextWriter::CAPACITY + 100000)
        longAscii += "v 0.125 -3.5 12\nf 1/2 3/4 5/6\n";
    const std::string lines = "v 1.000 2.000 3.000\n";
    const std::vector<std::pair<const char*, std::vector<Write>>> cases = {
        {"ASCII", {std::wstring(L"# head\n\n"), lines, std::wstring(L"g a\n"), lines}},
        {"names beyond ASCII",
         {std::wstring(L"mtllib caf\u00e9.mtl\n"), lines, std::wstring(L"g \u6771\u4eac\n"), lines,
          std::wstring(L"usemtl \U0001F600\n"), std::wstring(L"\u00e9"), std::wstring(L"\u00e8\n")}},
        {"NULs",
         {std::wstring(L"a\0b\n", 4), std::wstring(L"\0", 1), lines, std::wstring(L"\u00e9\0\u00e9\n", 4),
          std::wstring(L"\0\0x", 3)}},
        {"split pairs",
         {std::wstring(L"g x\xD83D"), std::wstring(L"\xDE00y\n"), std::wstring(L"\xD83D"), std::wstring(L"\0", 1),
          std::wstring(L"\xDE00\n"), std::wstring(L"\xD83D"), lines, std::wstring(L"\xDE00\n"),
          std::wstring(L"\xDBFF")}},
        {"long ASCII",
         {lines, longAscii, std::wstring(L"g \u00e9\n"), longAscii.substr(0, 70000), std::wstring(L"\u00e9"),
          longAscii}},
        {"a pair at a block's end", {std::string(BLOCK - 1, 'a'), std::wstring(L"\xD83D\xDE00\n"), lines}},
        {"a pair after a NUL at a block's end",
         {std::string(BLOCK - 3, 'a'), std::wstring(L"\u00e9\0\xD83D\xDE00\n", 5), std::string(BLOCK, 'b'),
          std::wstring(L"\u00e9")}},
    };
    gnrtest::TempDir dir;
    int n = 0;
    for (const auto& [name, writes] : cases) {
        SCOPED_TRACE(name);
        const fs::path folder = dir / std::to_string(n++);
        fs::create_directories(folder);
        const std::string expected = wideBytes(writes);
        const std::string actual = narrowBytes(writes, folder);
        EXPECT_EQ(actual.size(), expected.size());
        EXPECT_TRUE(actual == expected);
    }
}

// A failing write fails the writer as it fails the wide one, and the rest is ignored.
TEST(NarrowTextWriter, AFailingWriteFailsTheWriter) {
    if (!fs::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full";
    std::string longAscii;
    while (longAscii.size() < 200000)
        longAscii += "v 0.125 -3.5 12\n";
    gnr::Status status = gnr::STATUS_UNSPECIFIED_ERROR;
    objtest::Owned<gnr::FileOutputCallbacks> output(
        gnr::FileOutputCallbacks::create(L"/dev", gnr::SimpleOutputCallbacks::SE_UTF8, nullptr, &status));
    auto* sized = dynamic_cast<gnrx::SizedTextOutput*>(output.get());
    ASSERT_NE(sized, nullptr);
    const std::uint64_t handle = output->open(L"test", gnr::CT_GEOMETRY, L"full", gnr::SimpleOutputCallbacks::SE_NATIVE,
                                              gnr::SimpleOutputCallbacks::ALWAYS, &status);
    ASSERT_EQ(status, gnr::STATUS_OK);
    {
        common::NarrowTextWriter out(output.get(), handle, *sized);
        out.write(L"# head\n");
        out.writeAscii(longAscii.data(), longAscii.data() + longAscii.size());
        EXPECT_FALSE(out.flush());
        EXPECT_TRUE(out.failed());
        out.write(L"g \u00e9\n");
        out.writeAscii(longAscii.data(), longAscii.data() + 10);
        EXPECT_FALSE(out.flush());
    }
    output->close(handle, nullptr, 0);
}

// The OBJ encoder writes through the file output the bytes it hands callbacks of one's own as
// wide text, narrowed: names beyond ASCII in the library line, the groups and the file names,
// with and without worker threads.
TEST(NarrowTextWriter, OBJFilesEqualTheWideTextNarrowed) {
    if (!objtest::World::get().running())
        GTEST_FAIL() << objtest::World::get().whyNotRunning();
    const objtest::OptionEdit edit = [](gnr::AttributeMapBuilder& b) {
        b.setString(L"baseName", L"caf\u00e9_\u6771\U0001F600");
        b.setString(L"meshGranularity", L"AS_GENERATED");
    };
    std::vector<objtest::Lot> lots = {objtest::quad(L"B\u00e9ton"), objtest::quad(L"\u6771\u4eac", 5, 20),
                                      objtest::grid(L"\U0001F600grid", 120, 40)};
    RecordingCallbacks callbacks;
    ASSERT_EQ(objtest::exportLots(lots, &callbacks, edit), gnr::STATUS_OK);
    objtest::ShapeSet shapes;
    for (const objtest::Lot& lot : lots)
        shapes.add(lot);
    const auto options = objtest::validatedOptions(objtest::OBJ_ID, edit);
    gnrtest::TempDir dir;
    std::size_t objFiles = 0;
    for (const std::int32_t workers : {0, 16}) {
        SCOPED_TRACE(workers);
        const objtest::FolderExport files =
            objtest::exportToFolder(shapes, options.get(), workers, dir / std::to_string(workers));
        ASSERT_EQ(files.status, gnr::STATUS_OK);
        for (const auto& e : callbacks.entities) {
            const std::string name = util::toOSNarrow(e.name);
            if (name.size() < 4 || name.compare(name.size() - 4, 4, ".obj") != 0)
                continue;
            ++objFiles;
            ASSERT_EQ(files.files.count(name), 1u) << name;
            std::string expected;
            for (const std::wstring& w : e.writes)
                expected += narrowed(w);
            const std::string tag = "# creation date: ";
            const std::size_t at = expected.find(tag);
            ASSERT_NE(at, std::string::npos);
            expected.erase(at, expected.find('\n', at) - at);
            const std::string& actual = files.files.at(name);
            EXPECT_TRUE(std::any_of(actual.begin(), actual.end(), [](char c) { return (c & 0x80) != 0; }));
            EXPECT_EQ(actual.size(), expected.size());
            EXPECT_TRUE(actual == expected);
        }
    }
    EXPECT_EQ(objFiles, 2u);
}

} // namespace
