// The polygon operations on many lots: the same OBJ text (but for the creation date) on several
// worker threads as on one.

#include "ObjExportSupport.h"

#include "gnrtest/TempDir.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace {

using namespace objtest;

std::string maskedText(const fs::path& file) {
    std::string text = readFile(file);
    const std::string tag = "# creation date: ";
    const std::size_t at = text.find(tag);
    if (at != std::string::npos)
        text.erase(at, text.find('\n', at) - at);
    return text;
}

// An L of 60 m2 with a courtyard, moved along x.
Lot courtyardL(const std::wstring& name, double x) {
    Lot lot;
    lot.name = name;
    lot.vertices = {0, 0, 0, 10, 0, 0, 10, 0, 4, 4, 0, 4, 4, 0, 10, 0, 0, 10, 1, 0, 1, 1, 0, 3, 3, 0, 3, 3, 0, 1};
    for (std::size_t i = 0; i < lot.vertices.size(); i += 3)
        lot.vertices[i] += x;
    lot.indices = {0, 5, 4, 3, 2, 1, 6, 7, 8, 9};
    lot.counts = {6, 4};
    lot.holes = {0, 1, 0xFFFFFFFFu};
    return lot;
}

TEST(OBJPolygonOperationsConcurrency, WorkerThreadsWriteTheSameFilesAsOne) {
    if (!World::get().running())
        GTEST_SKIP() << World::get().whyNotRunning();
    gnrtest::TempDir dir;
    const wchar_t* rules[] = {L"Default$Footprinted", L"Default$OffsetInside", L"Default$OffsetBorder",
                              L"Default$Convexified", L"Default$InnerRected",  L"Default$InnerRectangles"};
    std::vector<Owned<const gnr::InitialShape>> shapes;
    std::vector<const gnr::InitialShape*> pointers;
    for (std::size_t i = 0; i < 48; ++i) {
        const double x = 20.0 * static_cast<double>(i);
        Lot lot = i % 2 == 0 ? quad(L"lot" + std::to_wstring(i), 10, x) : courtyardL(L"L" + std::to_wstring(i), x);
        lot.startRule = rules[(i / 2) % 6];
        shapes.push_back(makeShape(lot));
        pointers.push_back(shapes.back().get());
    }
    const auto options = validatedOptions(OBJ_ID, [](gnr::AttributeMapBuilder& b) {
        b.setString(L"meshGranularity", L"AS_GENERATED");
        b.setFloat(L"vertexPrecision", 0.00001);
    });
    const gnr::AttributeMap* optionPointers[] = {options.get()};
    const wchar_t* encoders[] = {OBJ_ID};
    std::map<std::string, std::string> reference;
    for (const std::int32_t workers : {0, 4}) {
        SCOPED_TRACE(workers);
        const fs::path folder = dir / ("w" + std::to_string(workers));
        fs::create_directories(folder);
        auto output = fileOutput(folder);
        Owned<gnr::AttributeMapBuilder> builder(gnr::AttributeMapBuilder::create());
        builder->setInt(L"numberWorkerThreads", workers);
        const Owned<const gnr::AttributeMap> generateOptions(builder->createAttributeMap());
        EXPECT_EQ(gnr::generate(pointers.data(), pointers.size(), nullptr, encoders, 1, optionPointers, output.get(),
                                nullptr, nullptr, generateOptions.get()),
                  gnr::STATUS_OK);
        output.reset();
        std::map<std::string, std::string> files;
        for (const auto& entry : fs::directory_iterator(folder))
            files[entry.path().filename().string()] = maskedText(entry.path());
        if (workers == 0) {
            reference = files;
            ASSERT_FALSE(reference.empty());
            EXPECT_GE(readBack(folder / "base_name_0.obj").faces, 48u);
        } else {
            EXPECT_EQ(files, reference);
        }
    }
}

} // namespace
