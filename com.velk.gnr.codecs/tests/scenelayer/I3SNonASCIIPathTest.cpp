// An output path named with non-ASCII letters, under the process's "C" locale (nothing here
// changes it): the existing-target check finds the package there.
#include "I3SEncoderSupport.h"

#include "gnrtest/TempDir.h"
#include "util/base/StringConversion.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace slenc;
using objtest::RecordingCallbacks;

TEST(I3SNonASCIIPath, AnExistingTargetInANonASCIIFolderIsSkippedOnlyWhenTold) {
    ASSERT_TRUE(objtest::World::get().running()) << objtest::World::get().whyNotRunning();
    gnrtest::TempDir dir;
    const fs::path folder = fs::path(dir.path()) / "exports_j\xC3\xBCrgen";
    fs::create_directories(folder / "base_name.slpk");
    Shapes shapes;
    shapes.add(objtest::quad(L"lot"));
    for (const wchar_t* mode : {L"SKIP", L"OVERWRITE"}) {
        RecordingCallbacks out;
        EXPECT_EQ(shapes.generate(&out,
                                  [&](gnr::AttributeMapBuilder& b) {
                                      b.setString(L"existingFiles", mode);
                                      b.setString(L"outputPath", util::fromOSNarrow(folder.string()).c_str());
                                  }),
                  gnr::STATUS_OK);
        EXPECT_EQ(out.entities.size(), std::wstring(mode) == L"SKIP" ? 0u : 1u);
    }
}

} // namespace
