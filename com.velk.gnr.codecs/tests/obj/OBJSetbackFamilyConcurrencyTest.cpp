// setbackToArea, shapeL and splitAndSetbackPerimeter nested on many lots, each leaf extruded by
// its own random height: the same OBJ text (but for the creation date) on eight worker threads as
// on one, so the children, their geometry and their seeds do not depend on the threads.

#include "ObjExportSupport.h"

#include "gnrtest/TempDir.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace {

using namespace objtest;

std::string withoutDate(const fs::path& file) {
    std::string text = readFile(file);
    const std::string tag = "# creation date: ";
    const std::size_t at = text.find(tag);
    if (at != std::string::npos)
        text.erase(at, text.find('\n', at) - at);
    return text;
}

TEST(OBJSetbackFamilyConcurrency, EightWorkerThreadsWriteTheSameFilesAsOne) {
    if (!World::get().running())
        GTEST_SKIP() << World::get().whyNotRunning();
    gnrtest::TempDir dir;
    std::vector<Owned<const gnr::InitialShape>> shapes;
    std::vector<const gnr::InitialShape*> pointers;
    for (std::size_t i = 0; i < 32; ++i) {
        Lot lot = quad(L"lot" + std::to_wstring(i), 10 + static_cast<double>(i % 5), 20.0 * static_cast<double>(i));
        lot.startRule = L"Default$SeededFamily";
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
    for (const std::int32_t workers : {1, 8}) {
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
            files[entry.path().filename().string()] = withoutDate(entry.path());
        if (workers == 1) {
            reference = files;
            ASSERT_FALSE(reference.empty());
            // Per lot: the L, the perimeter bands and the two area children, each extruded.
            const Measures m = measure(folder / "base_name_0.obj");
            EXPECT_GT(m.parts().size(), 32u * 5u);
            // Every lot has seed 1: the children of one lot differ in height, the lots repeat them.
            EXPECT_GT(m.heights().size(), 8u);
        } else {
            EXPECT_EQ(files, reference);
        }
    }
}

} // namespace
