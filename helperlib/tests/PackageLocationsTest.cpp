// Unpack locations and versioned package folders, with doubles for the installed products and
// the running host programs; the resources listed by package type.
#include <TervixFileHelperLibEx/PackageHelper.h>
#include <TervixFileHelperLibEx/VelkOSDir.h>

#include "ChildProcess.h"
#include "PackageHelperAccess.h"
#include "helperlib/package/PackageLocations.h"

#include "gnrtest/TempDir.h"

#include <installedproducts/InstalledProducts.h>
#include <settingsstore/SettingsStore.h>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <set>

using helpertest::childValue;
using helpertest::inChild;
using namespace TervixFileHelperLibEx;

namespace {

namespace fs = std::filesystem;
using Access = PackageHelperAccess;

std::set<std::u16string> gRunning;

} // namespace

namespace testseams {
bool hostProgramRunning(const char16_t* name) {
    return gRunning.count(name) != 0;
}
} // namespace testseams

namespace {

std::u16string wide(const std::string& s) {
    return win32compat::toUTF16(s);
}
std::string utf8(const std::u16string& s) {
    return win32compat::toUTF8(s);
}

class FakeProducts final : public installedproducts::Component {
public:
    explicit FakeProducts(std::vector<installedproducts::Entry> entries) : entries_(std::move(entries)) {}
    std::unique_ptr<installedproducts::Enumeration> Products() override {
        struct Walk final : installedproducts::Enumeration {
            std::vector<installedproducts::Entry> entries;
            std::size_t at = 0;
            bool Restart() override {
                at = 0;
                return true;
            }
            bool Next(installedproducts::Entry& entry) override {
                if (at >= entries.size())
                    return false;
                entry = entries[at++];
                return true;
            }
        };
        auto walk = std::make_unique<Walk>();
        walk->entries = entries_;
        return walk;
    }

private:
    std::vector<installedproducts::Entry> entries_;
};

void install(std::vector<installedproducts::Entry> entries) {
    installedproducts::setComponentFactory(
        [entries] { return std::unique_ptr<installedproducts::Component>(new FakeProducts(entries)); });
}

// A child with its own settings, documents and temporary folders.
bool inPrivateFolders(const gnrtest::TempDir& dir) {
    fs::create_directories(dir / "tmp");
    return inChild({{"T_DIR", dir.path().string()},
                    {"XDG_CONFIG_HOME", (dir / "config").string()},
                    {"VELK_OS_DATADIR_MYDOCUMENTS_DONOTUSE", ""},
                    {"VELK_OS_DIR_DONOTUSE", ""},
                    {"TMP", ""},
                    {"TEMP", ""},
                    {"TMPDIR", (dir / "tmp").string()}});
}

TEST(PackageLocations, TargetsAndFolders) {
    gnrtest::TempDir dir;
    if (!inPrivateFolders(dir))
        return;
    const fs::path root = childValue("T_DIR");
    ASSERT_TRUE(VelkOSDir::SetMyDocumentsDir(wide((root / "Documents").string()).c_str()));
    const std::string documents = (root / "Documents" / "Tervix" / "Packages").string() + "/";
    const std::string viewer = utf8(std::u16string(VelkOSDir::GetTempPathW())) + "Tervix Ostreva/Layer Packages/";
    fs::create_directories(root / "desk" / "bin");
    std::ofstream(root / "desk" / "bin" / "pdframe.dll") << "";
    fs::create_directories(root / "nodesk");

    const installedproducts::Entry desktop{1, u"10.5", u""}, marked{0, u"10.5", wide((root / "desk").string())},
        unmarked{0, u"10.5", wide((root / "nodesk").string())}, secondary{2, u"10.1", u""}, ostreva{4, u"1750", u""};
    struct Case {
        const char* what;
        bool component;
        std::vector<installedproducts::Entry> products;
        std::set<std::u16string> running;
        velkPackageTarget target;
        bool ok;
        velkPackageTarget after;
        std::string folder;
    } cases[] = {
        {"no component: folder target",
         false,
         {},
         {},
         velkPackageTargetFolder,
         true,
         velkPackageTargetFolder,
         documents},
        {"no component: automatic", false, {}, {}, velkPackageTargetAuto, false, velkPackageTargetAuto, ""},
        {"no component: desktop", false, {}, {}, velkPackageTargetDesktop, false, velkPackageTargetDesktop, ""},
        {"no component: viewer", false, {}, {}, velkPackageTargetOstreva, false, velkPackageTargetOstreva, ""},
        {"viewer running alone",
         true,
         {desktop, ostreva},
         {u"Qestrel"},
         velkPackageTargetAuto,
         true,
         velkPackageTargetOstreva,
         viewer},
        {"viewer and a desktop host",
         true,
         {desktop, ostreva},
         {u"Qestrel", u"Vessmar"},
         velkPackageTargetAuto,
         true,
         velkPackageTargetDesktop,
         documents},
        {"nothing runs: the desktop product",
         true,
         {ostreva, desktop},
         {},
         velkPackageTargetAuto,
         true,
         velkPackageTargetDesktop,
         documents},
        {"nothing runs: the viewer",
         true,
         {ostreva, secondary},
         {},
         velkPackageTargetAuto,
         true,
         velkPackageTargetOstreva,
         viewer},
        {"nothing runs: the secondary desktop",
         true,
         {secondary},
         {},
         velkPackageTargetAuto,
         true,
         velkPackageTargetDesktop,
         documents},
        {"code 0 counts with its library file",
         true,
         {marked},
         {},
         velkPackageTargetDesktop,
         true,
         velkPackageTargetDesktop,
         documents},
        {"code 0 without it", true, {unmarked}, {}, velkPackageTargetDesktop, false, velkPackageTargetDesktop, ""},
        {"viewer not installed", true, {desktop}, {}, velkPackageTargetOstreva, false, velkPackageTargetOstreva, ""},
        {"nothing installed", true, {}, {}, velkPackageTargetAuto, false, velkPackageTargetAuto, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.component)
            install(c.products);
        else
            installedproducts::setComponentFactory({});
        gRunning = c.running;
        CInternalPackageHelper helper;
        velkPackageTarget target = c.target;
        std::u16string folder;
        EXPECT_EQ(Access::unpackLocation(helper, target, folder) != 0, c.ok);
        EXPECT_EQ(target, c.after);
        if (c.ok) {
            EXPECT_EQ(utf8(folder), c.folder);
            EXPECT_TRUE(fs::is_directory(utf8(folder)));
        }
    }
    struct stat status {};
    ASSERT_EQ(::stat(viewer.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0700u);

    // The user's folder, and the default again when the setting holds no folder.
    const char* key = PACKAGE_SETTINGS_KEY;
    settingsstore::writeDword(key, "PackageLocationOption", 1);
    settingsstore::writeString(key, "PackageLocation", "");
    CInternalPackageHelper helper;
    std::u16string folder;
    Access::desktopLocation(helper, folder);
    EXPECT_EQ(utf8(folder), documents);
    settingsstore::writeString(key, "PackageLocation", (root / "mine").string());
    Access::desktopLocation(helper, folder);
    EXPECT_EQ(utf8(folder), (root / "mine").string());
    EXPECT_TRUE(fs::is_directory(root / "mine"));
    settingsstore::writeString(key, "PackageLocation", std::string(516, 'x'));
    Access::desktopLocation(helper, folder);
    EXPECT_EQ(utf8(folder), documents);

    // A viewer folder that others may write is refused.
    install({ostreva});
    gRunning.clear();
    settingsstore::writeDword(key, "PackageLocationOption", 0);
    ::chmod(viewer.c_str(), 0777);
    velkPackageTarget target = velkPackageTargetOstreva;
    EXPECT_EQ(Access::unpackLocation(helper, target, folder), 0);
    installedproducts::setComponentFactory({});
}

TEST(PackageLocations, VersionedFolders) {
    gnrtest::TempDir dir;
    const std::string base = (dir / "pkg").string();
    struct Case {
        const char* what;
        std::vector<installedproducts::Entry> products;
        velkPackageTarget target;
        std::vector<const char*> subfolders;
        bool ok;
        std::string folder; // relative to base
        std::string version;
    } cases[] = {
        {"10.2 uses v101", {{1, u"10.2", u""}}, velkPackageTargetDesktop, {"v101", "v103"}, true, "/v101/", "10.2"},
        {"10.5: the highest earlier row present",
         {{1, u"10.5", u""}},
         velkPackageTargetDesktop,
         {"v10", "v103"},
         true,
         "/v103/",
         "10.5"},
        {"10.5 with none present: the folder itself",
         {{1, u"10.5", u""}},
         velkPackageTargetDesktop,
         {},
         true,
         "/",
         "10.5"},
        {"unknown version: one separator added",
         {{1, u"9.9", u""}},
         velkPackageTargetDesktop,
         {"v10"},
         true,
         "/",
         "9.9"},
        {"viewer build 1750 is 10.0", {{4, u"1750", u""}}, velkPackageTargetOstreva, {"v10"}, true, "/v10/", "10.0"},
        {"viewer build 900 has none", {{4, u"900", u""}}, velkPackageTargetOstreva, {"v10"}, false, "", ""},
        {"secondary desktop", {{2, u"10.1", u""}}, velkPackageTargetDesktop, {"v101"}, true, "/v101/", "10.1"},
        {"no product of the target", {{1, u"10.1", u""}}, velkPackageTargetOstreva, {"v101"}, false, "", ""},
        {"folder target", {{1, u"10.1", u""}}, velkPackageTargetFolder, {"v101"}, false, "", ""},
    };
    gRunning.clear();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(base);
        fs::create_directories(base);
        for (const char* sub : c.subfolders)
            fs::create_directories(base + "/" + sub);
        install(c.products);
        CInternalPackageHelper helper;
        std::u16string folder = wide(base);
        EXPECT_EQ(Access::versionedDirectory(helper, folder, c.target), c.ok);
        EXPECT_EQ(utf8(folder), c.ok ? base + c.folder : base);
        BSTR version = nullptr;
        ASSERT_EQ(helper.GetPackageTargetVersion(&version), S_OK);
        EXPECT_EQ(utf8(std::u16string(version, SysStringLen(version))), c.version);
        SysFreeString(version);
    }
    installedproducts::setComponentFactory({});
    CInternalPackageHelper helper;
    std::u16string folder = wide(base);
    EXPECT_FALSE(Access::versionedDirectory(helper, folder, velkPackageTargetDesktop)); // no component
}

TEST(PackageLocations, ResourcesByType) {
    gnrtest::TempDir dir;
    const fs::path folder = dir / "unpacked";
    fs::create_directories(folder / "sub.mxd");
    for (const char* name : {"b.mxd", "A.MXD", "t.lyr", "x.loc", "g.rlt", "readme.txt"})
        std::ofstream(folder / name) << "x";
    const std::string prefix = folder.string() + "/";
    // The desktop product's 10.1 has no "v101" here: row 0, the folder itself with one more "/".
    const std::string versioned = prefix + "/";
    install({{1, u"10.1", u""}});
    gRunning.clear();
    struct Case {
        const char* type;
        velkPackageTarget target;
        std::vector<std::string> resources;
        velkPackageTarget after;
    } cases[] = {
        {"Map Package", velkPackageTargetDesktop, {versioned + "A.MXD", versioned + "b.mxd"}, velkPackageTargetDesktop},
        {"map package", velkPackageTargetDesktop, {versioned + "A.MXD", versioned + "b.mxd"}, velkPackageTargetDesktop},
        {"Tile Package", velkPackageTargetDesktop, {versioned + "t.lyr"}, velkPackageTargetDesktop},
        {"Geoprocessing Package", velkPackageTargetDesktop, {versioned + "g.rlt"}, velkPackageTargetDesktop},
        {"Locator Package", velkPackageTargetDesktop, {versioned + "x.loc"}, velkPackageTargetDesktop},
        {"Layer Package", velkPackageTargetOstreva, {prefix + "t.lyr"}, velkPackageTargetOstreva},
        {"Map Package", velkPackageTargetFolder, {prefix}, velkPackageTargetFolder},
        {"Tervix Package", velkPackageTargetDesktop, {prefix}, velkPackageTargetDesktop},
        {"Raster Package", velkPackageTargetFolder, {}, velkPackageTargetFolder},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        CInternalPackageHelper helper;
        Access::Info info;
        info.Type = wide(c.type);
        std::u16string unpacked = wide(prefix);
        velkPackageTarget target = c.target;
        Access::buildFilesList(helper, unpacked, info, target);
        EXPECT_EQ(target, c.after);
        std::vector<std::string> got;
        for (long i = 0;; ++i) {
            BSTR path = nullptr;
            const HRESULT hr = helper.GetUnpackedResource(i, &path);
            if (hr != S_OK) {
                EXPECT_EQ(hr, E_INVALIDARG);
                break;
            }
            got.push_back(utf8(std::u16string(path, SysStringLen(path))));
            SysFreeString(path);
        }
        EXPECT_EQ(got, c.resources);
        BSTR unused = nullptr;
        EXPECT_EQ(helper.GetUnpackedResource(-1, &unused), E_INVALIDARG);
    }

    // A layer package with a ".lut" lists only that and is for the desktop.
    std::ofstream(folder / "l.lut") << "x";
    CInternalPackageHelper helper;
    Access::Info info;
    info.Type = u"";
    std::u16string unpacked = wide(prefix);
    velkPackageTarget target = velkPackageTargetOstreva;
    install({{4, u"2500", u""}});
    Access::buildFilesList(helper, unpacked, info, target);
    EXPECT_EQ(target, velkPackageTargetDesktop);
    BSTR path = nullptr;
    ASSERT_EQ(helper.GetUnpackedResource(0, &path), S_OK);
    EXPECT_EQ(utf8(std::u16string(path, SysStringLen(path))), versioned + "l.lut");
    SysFreeString(path);
    EXPECT_EQ(helper.GetUnpackedResource(1, &path), E_INVALIDARG);
    installedproducts::setComponentFactory({});
}

} // namespace
