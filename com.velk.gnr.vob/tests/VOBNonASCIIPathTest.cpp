// Output folders named with non-ASCII letters, under the process's "C" locale (nothing here changes
// it): the files are written where the folder says and read back by the kit's reader.
#include "VOBTestSupport.h"

#include "RecordingCallbacks.h"
#include "gnrtest/TempDir.h"
#include "util/base/StringConversion.h"

#include <gtest/gtest.h>

namespace {

using namespace vobtest;

TEST(VOBNonASCIIPath, AFolderWithNonASCIILettersReceivesTheFiles) {
    ASSERT_TRUE(World::get().running()) << World::get().whyNotRunning();
    gnrtest::TempDir dir;
    for (const char* folderName : {"exports_j\xC3\xBCrgen", "\xE8\xA1\x97\xE5\x8C\x97"}) {
        SCOPED_TRACE(folderName);
        const fs::path folder = fs::path(dir.path()) / folderName;
        fs::create_directories(folder);
        objtest::RecordingCallbacks callbacks;
        const gnr::Status status = objtest::exportLots(
            {objtest::quad(L"a")}, &callbacks,
            [&](gnr::AttributeMapBuilder& b) {
                b.setString(L"outputPath", util::fromOSNarrow(folder.string()).c_str());
                b.setString(L"fileGranularity", L"START_SHAPE");
            },
            VOB_ID);
        EXPECT_EQ(status, gnr::STATUS_OK) << gnr::getStatusDescription(status);
        const std::vector<fs::path> files = vobFiles(folder);
        ASSERT_EQ(names(files), (std::vector<std::string>{"base_name_a.vob"}));
        EXPECT_EQ(vxp::readFile(files.front()).objectName, "base_name");
    }
}

} // namespace
