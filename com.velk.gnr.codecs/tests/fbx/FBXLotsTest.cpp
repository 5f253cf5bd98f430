// The FBX export of nine lots of a city block, read by assimp: text and binary files read with
// no error-level message and no warning about links, with the triangles of the OBJ export.
#include "FBXTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace objtest;

std::string joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    return text;
}

// Runs the block through the text and the binary file type and holds both against the same
// triangle count, taken once from an OBJ export of the same lots.
TEST(FBXLots, AssimpReadsTheTextAndBinaryFilesWithoutComplaint) {
    if (!fbxtest::installFactory())
        GTEST_FAIL() << World::get().whyNotRunning();
    gnrtest::TempDir dir;
    const std::vector<Lot> lots = cityBlock();
    const std::size_t objTriangleCount = objTriangles(lots, dir / "obj");
    // One lot gives 4 * 4 * 4 * 3 * 2 + 6 = 390 triangles, so nine lots give 3510. Checking the
    // OBJ count first keeps the later comparison from passing on two equally wrong exports.
    EXPECT_EQ(objTriangleCount, lots.size() * (4 * 4 * 4 * 3 * 2 + 6));
    for (const wchar_t* fileType : {L"TEXT", L"BINARY"}) {
        SCOPED_TRACE(util::toUTF8FromUTF16(fileType));
        const fs::path folder = dir / fs::path(fileType);
        fs::create_directories(folder);
        {
            // The output object lives in this inner block, so it is released before the folder is
            // read back.
            auto output = fileOutput(folder);
            ASSERT_EQ(exportLots(
                          lots, output.get(), [&](gnr::AttributeMapBuilder& b) { b.setString(L"fileType", fileType); },
                          fbxtest::FBX_ID),
                      gnr::STATUS_OK);
        }
        std::size_t files = 0, triangles = 0;
        for (const auto& entry : fs::directory_iterator(folder)) {
            if (entry.path().extension() != ".fbx")
                continue;
            ++files;
            const std::string bytes = readFile(entry.path());
            // The log has to exist before the read, since it is asked afterwards for that read's
            // messages.
            const fbxtest::AssimpLog log;
            const fbxtest::ReadBack read = fbxtest::readWithAssimp({bytes.begin(), bytes.end()});
            ASSERT_TRUE(read.read) << read.error << "\n" << joined(log.errors);
            EXPECT_TRUE(log.errors.empty()) << joined(log.errors);
            EXPECT_TRUE(log.linkWarnings().empty()) << joined(log.linkWarnings());
            // Summed over the folder, so the comparison holds however many files the export splits
            // into.
            triangles += read.triangles;
        }
        EXPECT_GE(files, 1u);
        EXPECT_EQ(triangles, objTriangleCount);
    }
}

} // namespace
