#include "LogRecorder.h"
#include "ObjExportSupport.h"

#include "gnrtest/TempDir.h"

#include <gtest/gtest.h>

#include <regex>

namespace {

using namespace objtest;

class OBJExportFiles : public ::testing::Test {
protected:
    void SetUp() override {
        if (!World::get().running())
            GTEST_SKIP() << "the runtime did not start";
    }
    gnrtest::TempDir dir;
};

TEST_F(OBJExportFiles, DefaultOptionsWriteOneFileAndItsLibrary) {
    auto output = fileOutput(dir.path());
    EXPECT_EQ(exportLots({quad(L"parcel1"), quad(L"parcel2", 5, 20)}, output.get()), gnr::STATUS_OK);
    ASSERT_TRUE(fs::exists(dir / "base_name_0.obj"));
    ASSERT_TRUE(fs::exists(dir / "base_name.mtl"));
    const std::string text = readFile(dir / "base_name_0.obj");
    if (std::getenv("OBJ_PEEK")) std::printf("%s\n----\n%s\n", text.c_str(), readFile(dir / "base_name.mtl").c_str());
    EXPECT_NE(text.find("mtllib base_name.mtl\r\n"), std::string::npos);
    const ReadCounts counts = readBack(dir / "base_name_0.obj");
    EXPECT_EQ(counts.faces, 2u);
    EXPECT_EQ(counts.corners, 8u);
    EXPECT_EQ(counts.assimpFaces, 2u);
    EXPECT_EQ(counts.assimpCorners, 8u);
}

TEST_F(OBJExportFiles, StartShapeWritesOneFilePerShapeDuringEncode) {
    auto output = fileOutput(dir.path());
    EXPECT_EQ(exportLots({quad(L"parcel1"), quad(L"parcel2")}, output.get(),
                         [](gnr::AttributeMapBuilder& b) {
                             b.setString(L"fileGranularity", L"START_SHAPE");
                             b.setString(L"baseName", L"model");
                         }),
              gnr::STATUS_OK);
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir.path()))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"model.mtl", "model_parcel1.obj", "model_parcel2.obj"}));
    for (const char* f : {"model_parcel1.obj", "model_parcel2.obj"}) {
        const ReadCounts counts = readBack(dir / f);
        EXPECT_EQ(counts.faces, 1u);
        EXPECT_EQ(counts.assimpFaces, 1u);
    }
}

} // namespace
