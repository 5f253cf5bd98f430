// Item descriptions asked for from two threads at once: each request extracts into its own
// folder and removes only that.
#include <TervixFileHelperLibEx/PackageHelper.h>

#include "gnrarchivetest/ArchiveWriters.h"
#include "gnrtest/TempDir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

using namespace TervixFileHelperLibEx;

namespace {

namespace fs = std::filesystem;

// Anything but a string gives "", which matches neither package name and so counts as a failure
// below.
std::string text(const VARIANT& v) {
    return v.vt == VT_BSTR ? win32compat::toUTF8(std::u16string(v.bstrVal, SysStringLen(v.bstrVal))) : "";
}

TEST(PackageItemDescriptionConcurrency, TwoThreadsDoNotDisturbEachOther) {
    gnrtest::TempDir dir;
    const std::string names[2] = {"first", "second"};
    // Every text and picture carries its package's name, so a result taken from the other thread's
    // folder shows up as wrong content.
    for (int i = 0; i < 2; ++i) {
        gnrarchivetest::writeZip(dir / (names[i] + ".mpk"),
                                 {{"velkinfo/iteminfo.xml", "<r><snippet>" + names[i] + "</snippet></r>"},
                                  {"velkinfo/thumbnail/thumbnail.png", "png of " + names[i]}});
    }
    // Atomic because both threads add to it.
    std::atomic<int> failures{0};
    auto ask = [&](int which) {
        // One helper per thread, so the threads share no helper state and can meet only in the
        // file system.
        CInternalPackageHelper helper;
        const std::u16string package = win32compat::toUTF16((dir / (names[which] + ".mpk")).string());
        // Two requests a round make 50 extractions per thread, enough for the two to overlap.
        for (int round = 0; round < 25; ++round) {
            VARIANT v;
            VariantInit(&v);
            if (helper.GetPackageInfo(package.c_str(), velkPackageInfoSnippet, &v) != S_OK || text(v) != names[which])
                ++failures;
            // Frees the string and resets v to empty before it is used again.
            VariantClear(&v);
            if (helper.GetPackageInfo(package.c_str(), velkPackageInfoThumbnail, &v) != S_OK) {
                ++failures;
            } else {
                std::ifstream in(text(v), std::ios::binary);
                if (std::string(std::istreambuf_iterator<char>(in), {}) != "png of " + names[which])
                    ++failures;
                // The thumbnail file belongs to the caller. It goes before VariantClear, which
                // frees the path.
                fs::remove(text(v));
            }
            VariantClear(&v);
        }
    };
    std::thread a(ask, 0), b(ask, 1);
    a.join();
    b.join();
    EXPECT_EQ(failures.load(), 0);
}

} // namespace
