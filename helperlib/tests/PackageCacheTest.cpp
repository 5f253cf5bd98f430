// The package cache: path normalization, the cached-information folders of paths and URLs, and
// the cache markers of unpacked packages.
#include <TervixFileHelperLibEx/Package.h>
#include <TervixFileHelperLibEx/VelkOSDir.h>

#include "ChildProcess.h"
#include "helperlib/package/PackageCache.h"

#include "gnrtest/TempDir.h"

#include <gtest/gtest.h>

#include <fstream>

using helpertest::childValue;
using helpertest::inChild;
using namespace TervixFileHelperLibEx;

namespace {

namespace fs = std::filesystem;

// Both converters go through UTF-8, so that a failed comparison prints readable text.
std::u16string wide(const std::string& s) {
    return win32compat::toUTF16(s);
}
std::string utf8(const std::u16string& s) {
    return win32compat::toUTF8(s);
}

// The two texts go into the XML unescaped, so they must not hold markup characters. An empty text
// leaves an element with no child node, which the "Blank" and "Empty" cases rely on.
std::string marker(const std::string& created, const std::string& location) {
    return "<?xml version=\"1.0\"?>\n<VELK_PackageCacheInformation>\n  <Created>" + created +
           "</Created>\n  <UnpackedLocation>" + location + "</UnpackedLocation>\n</VELK_PackageCacheInformation>\n";
}

TEST(PackageCache, NormalizePathSeparators) {
    // Each pair of slashes shrinks to one in a single pass, and the result is not scanned again:
    // "a////b" is two pairs and becomes "a//b", and "///b" is a pair and a single and becomes
    // "//b". A pair at the very start is set aside first, which keeps the "//srv" of a share.
    const std::pair<std::u16string, std::u16string> cases[] = {
        {u"//srv/share//a///b", u"//srv/share/a//b"},
        {u"/a//b", u"/a/b"},
        {u"a////b", u"a//b"},
        {u"///x", u"///x"}, // the leading pair is put back before "/x"
        {u"", u""},
        {u"plain", u"plain"},
    };
    for (auto [in, want] : cases) {
        std::u16string text = in;
        NormalizePathSeparators(text);
        EXPECT_EQ(utf8(text), utf8(want)) << utf8(in);
    }
}

TEST(PackageCache, CachedInformationFolders) {
    gnrtest::TempDir dir;
    // The rest runs only where inChild returns true, and takes its folder from T_DIR.
    if (!inChild({{"VELK_OS_DATADIR_LOCAL_DONOTUSE", ""}, {"T_DIR", dir.path().string()}}))
        return;
    const std::string local = childValue("T_DIR") + "/Local";
    ASSERT_TRUE(VelkOSDir::SetAppDataLocalDir(wide(local).c_str()));
    const std::string root = local + "/VELK/TervixPackageCache/CachedPKInfos/";

    // The file-name form in pieces of 40 characters, each followed by "/".
    const std::u16string url = u"https://portal.example.com/sharing/rest/content/items/abc/data.pkinfo";
    BSTR encoded = EncodeFileNameBase64(url.c_str(), static_cast<long>(url.size()));
    // The text is copied out by its BSTR length before the BSTR is freed on the next line.
    const std::string form = utf8(std::u16string(encoded, SysStringLen(encoded)));
    SysFreeString(encoded);
    // Guards the substr(80) below. The expected path has exactly three pieces, so it fits forms of
    // 81 to 120 characters; a longer URL here would need a fourth piece.
    ASSERT_GT(form.size(), 80u);
    const std::string want = root + form.substr(0, 40) + "/" + form.substr(40, 40) + "/" + form.substr(80) + "/";
    EXPECT_EQ(utf8(GenerateCachedPackageFilePath(url)), want);
    // With nothing to encode, no piece and no further "/" is added.
    EXPECT_EQ(utf8(GenerateCachedPackageFilePath(u"")), root);

    // Latin-1 keeps the low-byte form; beyond it, two paths that differed only above U+00FF
    // used to share a folder.
    const std::u16string latin = u"C:/Pakete/Straße.pkinfo";
    BSTR latinForm = EncodeFileNameBase64(latin.c_str(), static_cast<long>(latin.size()));
    // Expects a single piece, so the sample path must stay short enough for its form to fit in 40
    // characters.
    EXPECT_EQ(utf8(GenerateCachedPackageFilePath(latin)),
              root + utf8(std::u16string(latinForm, SysStringLen(latinForm))) + "/");
    SysFreeString(latinForm);
    // U+4E00 and U+4F00 share the low byte 00, so a form made of low bytes alone could not tell
    // these two paths apart.
    EXPECT_NE(GenerateCachedPackageFilePath(u"C:/p/\u4E00.pkinfo"),
              GenerateCachedPackageFilePath(u"C:/p/\u4F00.pkinfo"));
}

TEST(PackageCache, Markers) {
    gnrtest::TempDir dir;
    if (!inChild({{"VELK_OS_DATADIR_LOCAL_DONOTUSE", ""}, {"T_DIR", dir.path().string()}}))
        return;
    const fs::path local = childValue("T_DIR") + "/Local";
    ASSERT_TRUE(VelkOSDir::SetAppDataLocalDir(wide(local.string()).c_str()));
    const fs::path cache = local / "VELK" / "TervixPackageCache";
    fs::create_directories(cache);
    const std::int32_t C = 1700000000;
    std::ofstream(cache / "Roads_a1b2.cacheinfo") << marker(std::to_string(C), "/data/packages/Roads");
    // Looked up below as "Roads 2010" and "a-1": in the marker's file name the blank and the
    // hyphen both stand as underscores.
    std::ofstream(cache / "Roads_2010_a_1.cacheinfo") << marker(std::to_string(C), "/data/packages/Roads 2010");
    std::ofstream(cache / "Empty_e1.cacheinfo") << marker(std::to_string(C), "");
    std::ofstream(cache / "Blank_b1.cacheinfo") << marker("", "/data/blank");
    std::ofstream(cache / "Broken_x1.cacheinfo") << "<VELK_PackageCacheInformation><Created>";

    struct Case {
        const char* name;
        const char* id;
        // Goes in as the package's time and comes out as the marker's. A marker serves when its
        // time is not older: C - 1 and C are cached and come back as C, while C + 1 is refused and
        // stays C + 1.
        std::int32_t created;
        bool cached;
        // Not tied to the answer: "Empty" is not cached for want of a location, yet its time has
        // already been replaced by C. "Blank" and "Broken" yield no time and leave the 0.
        std::int32_t createdAfter;
        const char* folder;
    } cases[] = {
        {"Roads", "a1b2", C - 1, true, C, "/data/packages/Roads"},
        {"Roads", "a1b2", C, true, C, "/data/packages/Roads"},
        {"Roads", "a1b2", C + 1, false, C + 1, ""},
        {"roads", "A1B2", C - 1, true, C, "/data/packages/Roads"},
        {"Roads 2010", "a-1", 0, true, C, "/data/packages/Roads 2010"},
        {"", "a1b2", 0, true, C, "/data/packages/Roads"},
        {"Empty", "e1", 0, false, C, ""},
        {"Blank", "b1", 0, false, 0, ""}, // an empty "Created" has no child
        {"Broken", "x1", 0, false, 0, ""},
        {"Missing", "m1", 0, false, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.name << "_" << c.id << " created " << c.created);
        // A copy, since the call writes to it and the trace above shows the value passed in.
        std::int32_t created = c.created;
        std::u16string folder;
        EXPECT_EQ(IsPackageCached(wide(c.name), wide(c.id), created, folder), c.cached);
        EXPECT_EQ(created, c.createdAfter);
        if (c.cached) {
            EXPECT_EQ(utf8(folder), c.folder);
        }
    }
}

TEST(PackageCache, MarkersExpandNoEntities) {
    gnrtest::TempDir dir;
    if (!inChild({{"VELK_OS_DATADIR_LOCAL_DONOTUSE", ""}, {"T_DIR", dir.path().string()}}))
        return;
    const fs::path local = childValue("T_DIR") + "/Local";
    ASSERT_TRUE(VelkOSDir::SetAppDataLocalDir(wide(local.string()).c_str()));
    const fs::path cache = local / "VELK" / "TervixPackageCache";
    fs::create_directories(cache);
    std::ofstream(local / "secret.txt") << "/leaked/folder";
    // The location is an external entity naming the file written above, so its text could reach
    // the folder only if the parser loaded and expanded that entity.
    std::ofstream(cache / "Evil_v1.cacheinfo")
        << "<?xml version=\"1.0\"?>\n<!DOCTYPE VELK_PackageCacheInformation [<!ENTITY e SYSTEM \"file://"
        << (local / "secret.txt").string()
        << "\">]>\n<VELK_PackageCacheInformation><Created>5</Created><UnpackedLocation>&e;</UnpackedLocation>"
           "</VELK_PackageCacheInformation>\n";
    std::int32_t created = 0;
    std::u16string folder;
    // Either answer is accepted; what counts is that the text of the other file does not appear in
    // the folder.
    IsPackageCached(u"Evil", u"v1", created, folder);
    EXPECT_EQ(utf8(folder).find("leaked"), std::string::npos);
}

} // namespace
