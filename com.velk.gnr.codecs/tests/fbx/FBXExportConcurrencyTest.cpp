// The FBX export with worker threads: the fetch spreads its work over them, the files stay the
// same.
#include "FBXTestSupport.h"

#include "gnrtest/TempDir.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace objtest;
using fbxtest::FBX_ID;

// Many lots of several rules (one failing): the same files, byte for byte, with and without
// worker threads; merged by material, a mesh per shape and instanced.
TEST(FBXExportConcurrency, ManyLotsGiveTheSameFilesForEveryWorkerCount) {
    if (!fbxtest::installFactory())
        GTEST_FAIL() << World::get().whyNotRunning();
    const ShapeSet shapes = manyLots();
    gnrtest::TempDir dir;
    for (const wchar_t* granularity : {L"AS_GENERATED", L"INSTANCED", L"PER_MATERIAL"}) {
        const std::string name = util::toUTF8FromUTF16(granularity);
        SCOPED_TRACE(name);
        const auto options = validatedOptions(
            FBX_ID, [granularity](gnr::AttributeMapBuilder& b) { b.setString(L"meshGranularity", granularity); });
        const FolderExport reference = exportToFolder(shapes, options.get(), 0, dir / (name + "0"), FBX_ID);
        ASSERT_FALSE(reference.files.empty());
        for (const std::int32_t workers : {2, 16}) {
            SCOPED_TRACE(workers);
            const FolderExport run =
                exportToFolder(shapes, options.get(), workers, dir / (name + std::to_string(workers)), FBX_ID);
            EXPECT_EQ(run.status, reference.status);
            EXPECT_EQ(run.files, reference.files);
        }
    }
}

// The city of 4 x 4 houses: the same files, byte for byte, for every worker count, instanced (the
// default: the houses' meshes merged by material, normals set where missing) and a mesh per shape.
TEST(FBXExportConcurrency, CityGivesTheSameFilesForEveryWorkerCount) {
    if (!fbxtest::installFactory())
        GTEST_FAIL() << World::get().whyNotRunning();
    const ShapeSet shapes = cityLots(4);
    gnrtest::TempDir dir;
    for (const wchar_t* granularity : {L"INSTANCED", L"AS_GENERATED"}) {
        const std::string name = util::toUTF8FromUTF16(granularity);
        SCOPED_TRACE(name);
        const auto options = validatedOptions(
            FBX_ID, [granularity](gnr::AttributeMapBuilder& b) { b.setString(L"meshGranularity", granularity); });
        const FolderExport reference = exportToFolder(shapes, options.get(), 0, dir / (name + "0"), FBX_ID);
        ASSERT_EQ(reference.status, gnr::STATUS_OK);
        ASSERT_FALSE(reference.files.empty());
        for (const std::int32_t workers : {1, 2, 4, 16}) {
            SCOPED_TRACE(workers);
            const FolderExport run =
                exportToFolder(shapes, options.get(), workers, dir / (name + std::to_string(workers)), FBX_ID);
            EXPECT_EQ(run.status, reference.status);
            EXPECT_EQ(run.files, reference.files);
        }
    }
}

} // namespace
