// Unpacking of local packages: the unpack folder, the cache marker (read back by xmllint), the
// cache shortcut, the target rules, failures that leave nothing behind, the extraction entry
// points over the package helper, and unpacking into a given folder.
#include <TervixFileHelperLibEx/Package.h>
#include <TervixFileHelperLibEx/PackageHelper.h>
#include <TervixFileHelperLibEx/VelkOSDir.h>

#include "gnrarchivetest/ArchiveWriters.h"
#include "gnrtest/TempDir.h"
#include "helperlib/package/PackageFiles.h"
#include "helperlib/web/SignOnSeam.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

using namespace TervixFileHelperLibEx;

namespace {

int gExtractions = 0;

} // namespace

namespace testseams {
void packageExtracting() {
    ++gExtractions;
}
} // namespace testseams

namespace {

namespace fs = std::filesystem;
using gnrarchivetest::Item;

std::u16string wide(const std::string& s) {
    return win32compat::toUTF16(s);
}
std::string utf8(std::u16string_view s) {
    return win32compat::toUTF8(s);
}

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void writeFile(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string info(const std::string& id, const std::string& name, const std::string& type,
                 const std::string& extra = "") {
    return "<?xml version=\"1.0\"?>\n<pkinfo>" + (id.empty() ? std::string() : "<ID>" + id + "</ID>") + "<name>" +
           name + "</name><type>" + type + "</type><created>1234567</created>" + extra + "</pkinfo>\n";
}

// xmllint's answer to an XPath expression over the file, without its closing line break.
std::string xpath(const fs::path& file, const std::string& expression) {
    const std::string command = "xmllint --nonet --xpath '" + expression + "' '" + file.string() + "' 2>&1";
    std::FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr)
        return "<no xmllint>";
    std::string out;
    char buffer[256];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        out.append(buffer, n);
    ::pclose(pipe);
    if (!out.empty() && out.back() == '\n')
        out.pop_back();
    return out;
}

std::vector<std::string> names(const fs::path& folder) {
    std::vector<std::string> found;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error))
        found.push_back(entry.path().filename().string());
    std::sort(found.begin(), found.end());
    return found;
}

// Flips the first byte of the only occurrence of `marker` in the file.
void flipByte(const fs::path& path, const std::string& marker) {
    std::string bytes = readFile(path);
    const std::size_t at = bytes.find(marker);
    ASSERT_NE(at, std::string::npos);
    bytes[at] ^= 0x20;
    writeFile(path, bytes);
}

struct Unpacked {
    HRESULT hr;
    std::string folder; // "<unchanged>" when the output kept the caller's text
    long count;
    velkPackageTarget target;
    std::vector<std::string> resources;
};

class PackageUnpack : public ::testing::Test {
protected:
    void SetUp() override {
        ::setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
        fs::create_directories(dir / "tmp");
        ::setenv("TMPDIR", (dir / "tmp").c_str(), 1);
        ASSERT_TRUE(VelkOSDir::SetAppDataLocalDir(wide((dir / "Local").string()).c_str()));
        markers = dir / "Local" / "VELK" / "TervixPackageCache";
        gExtractions = 0;
    }

    Unpacked unpack(CInternalPackageHelper& helper, const fs::path& package, const std::string& base,
                    velkPackageTarget target = velkPackageTargetFolder, const std::u16string& expected = u"",
                    const std::u16string& fallback = u"") {
        const std::u16string baseText = wide(base);
        BSTR folder = const_cast<BSTR>(baseText.c_str());
        long count = -1;
        const HRESULT hr = helper.UnpackPackage(wide(package.string()).c_str(), expected.c_str(), fallback.c_str(),
                                                nullptr, &target, &folder, &count);
        Unpacked result{hr, "<unchanged>", count, target, {}};
        if (folder != baseText.c_str()) {
            result.folder = utf8(std::u16string_view(folder, SysStringLen(folder)));
            SysFreeString(folder);
        }
        for (long i = 0; i < count; ++i) {
            BSTR path = nullptr;
            EXPECT_EQ(helper.GetUnpackedResource(i, &path), S_OK);
            result.resources.push_back(utf8(std::u16string_view(path, SysStringLen(path))));
            SysFreeString(path);
        }
        return result;
    }

    gnrtest::TempDir dir;
    fs::path markers;
};

// "roads_", a version-4 GUID in upper-case 8-4-4-4-12 groups, "/".
bool isGuidFolder(const std::string& name) {
    const std::string prefix = "roads_";
    if (name.size() != prefix.size() + 37 || name.rfind(prefix, 0) != 0 || name.back() != '/')
        return false;
    const std::string guid = name.substr(prefix.size(), 36);
    for (std::size_t i = 0; i < guid.size(); ++i) {
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        const char c = guid[i];
        if (dash ? c != '-' : !((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F')))
            return false;
    }
    return guid[14] == '4' && std::string("89AB").find(guid[19]) != std::string::npos;
}

TEST_F(PackageUnpack, LocalPackageUnpacksOnceWithItsMarker) {
    const fs::path package = dir / "roads.mpk";
    gnrarchivetest::write7z(package,
                            {{"velkinfo/item.pkinfo", info("abc", "Roads", "Map Package")}, {"data/a.txt", "a"}});
    CInternalPackageHelper helper;
    const std::string base = (dir / "base").string();
    const Unpacked first = unpack(helper, package, base);
    ASSERT_EQ(first.hr, S_OK);
    ASSERT_EQ(first.folder.rfind(base + "/", 0), 0u) << first.folder;
    EXPECT_TRUE(isGuidFolder(first.folder.substr(base.size() + 1))) << first.folder;
    EXPECT_EQ(names(first.folder), std::vector<std::string>{"data"}); // no "velkinfo"
    EXPECT_EQ(readFile(fs::path(first.folder) / "data" / "a.txt"), "a");
    EXPECT_EQ(first.count, 1);
    EXPECT_EQ(first.resources, std::vector<std::string>{first.folder});
    EXPECT_EQ(first.target, velkPackageTargetFolder);
    EXPECT_EQ(gExtractions, 1);

    const fs::path marker = markers / "Roads_abc.cacheinfo";
    ASSERT_TRUE(fs::is_regular_file(marker));
    EXPECT_EQ(xpath(marker, "string(/VELK_PackageCacheInformation/Created)"), "1234");
    EXPECT_EQ(xpath(marker, "string(/VELK_PackageCacheInformation/UnpackedLocation)"), first.folder);
    EXPECT_EQ(names(markers), std::vector<std::string>{"Roads_abc.cacheinfo"}); // no partial marker

    // Unpacked before: the first folder, nothing extracted; the base with its trailing "/".
    const Unpacked second = unpack(helper, package, base + "/");
    EXPECT_EQ(second.hr, S_OK);
    EXPECT_EQ(second.folder, first.folder);
    EXPECT_EQ(second.count, 1);
    EXPECT_EQ(gExtractions, 1);

    // Another package below the base given with a trailing "/": one separator.
    const fs::path streets = dir / "roads.gpk";
    gnrarchivetest::writeZip(streets, {{"velkinfo/item.pkinfo", info("def", "Streets", "Tervix Package")}});
    const Unpacked third = unpack(helper, streets, base + "/");
    ASSERT_EQ(third.hr, S_OK);
    EXPECT_TRUE(isGuidFolder(third.folder.substr(base.size() + 1))) << third.folder;
    EXPECT_NE(third.folder, first.folder);
    EXPECT_TRUE(fs::is_regular_file(markers / "Streets_def.cacheinfo"));

    // No working copy is left in the temporary folder.
    for (const std::string& name : names(helperlib::processTempFolder()))
        EXPECT_NE(name.rfind("Tem", 0), 0u) << name;
}

TEST_F(PackageUnpack, TargetRulesAndInformationFiles) {
    const std::string base = (dir / "base").string();
    const fs::path local = dir / "local.mpk";
    gnrarchivetest::write7z(local, {{"velkinfo/item.pkinfo", info("p1", "Local", "Map Package")}});
    struct Case {
        const char* what;
        std::string file;    // below the folder
        std::string content; // the information file's, or the package's item.pkinfo
        velkPackageTarget target;
        std::u16string expected, fallback;
        HRESULT hr;
        velkPackageTarget after;
        const char* marker; // null: none
    };
    const std::string located = "<packagelocation>" + local.string() + "</packagelocation>";
    const Case cases[] = {
        {"layer package, automatic", "a.lpk", info("l0", "Layer", "Layer Package"), velkPackageTargetAuto, u"", u"",
         S_OK, velkPackageTargetAuto, "Layer_l0.cacheinfo"},
        {"tile package, automatic", "b.tpk", info("t0", "Tile", "Tile Package"), velkPackageTargetAuto, u"", u"", S_OK,
         velkPackageTargetDesktop, "Tile_t0.cacheinfo"},
        {"tile package, folder", "c.tpk", info("t3", "Tile3", "Tile Package"), velkPackageTargetFolder, u"", u"", S_OK,
         velkPackageTargetFolder, "Tile3_t3.cacheinfo"},
        {"layer package, folder", "d.lpk", info("l3", "Layer3", "Layer Package"), velkPackageTargetFolder, u"", u"",
         S_OK, velkPackageTargetFolder, "Layer3_l3.cacheinfo"},
        {"information file without an ID", "roads.pkinfo", info("", "Roads", "Map Package", located),
         velkPackageTargetFolder, u"", u"abc", S_OK, velkPackageTargetFolder, "Roads_abc.cacheinfo"},
        {"information file without any ID", "none.pkinfo", info("", "None", "Map Package", located),
         velkPackageTargetFolder, u"", u"", E_FAIL, velkPackageTargetFolder, nullptr},
        {"information file: tile type, automatic", "tile.pkinfo", info("", "Tiles", "tile package", located),
         velkPackageTargetAuto, u"", u"x1", S_OK, velkPackageTargetDesktop, "Tiles_x1.cacheinfo"},
        {"type compared exactly", "e.tpk", info("t9", "Case", "tile package"), velkPackageTargetFolder, u"Tile Package",
         u"", E_FAIL, velkPackageTargetFolder, nullptr},
        {"not a package", "f.zip", info("z", "Zip", "Map Package"), velkPackageTargetFolder, u"", u"", E_INVALIDARG,
         velkPackageTargetFolder, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path path = dir / c.file;
        if (c.file.ends_with(".pkinfo"))
            writeFile(path, c.content);
        else
            gnrarchivetest::write7z(path, {{"velkinfo/item.pkinfo", c.content}});
        const auto before = names(markers);
        CInternalPackageHelper helper;
        const Unpacked u = unpack(helper, path, base, c.target, c.expected, c.fallback);
        EXPECT_EQ(u.hr, c.hr);
        EXPECT_EQ(u.target, c.after);
        if (c.marker != nullptr) {
            EXPECT_TRUE(fs::is_regular_file(markers / c.marker));
            EXPECT_EQ(u.folder.rfind(base + "/", 0), 0u) << u.folder;
        } else {
            EXPECT_EQ(u.folder, "<unchanged>");
            EXPECT_EQ(u.count, 0);
            EXPECT_EQ(names(markers), before);
        }
    }
}

TEST_F(PackageUnpack, AFailedExtractionLeavesNoFolderAndNoMarker) {
    const fs::path package = dir / "roads.mpk";
    gnrarchivetest::write7z(
        package,
        {{"velkinfo/item.pkinfo", info("abc", "Roads", "Map Package")}, {"data.txt", "MARKER-0123456789-payload"}},
        true);
    flipByte(package, "MARKER-0123456789");
    const fs::path empty = dir / "empty.mpk";
    gnrarchivetest::write7z(empty, {{"velkinfo/item.pkinfo", info("e", "Empty", "Map Package")}});
    // Without its information file (readable only through GetPackageInfo's own copy).
    const fs::path bare = dir / "bare.mpk";
    gnrarchivetest::write7z(bare, {{"data.txt", "x"}});

    CInternalPackageHelper helper;
    const fs::path base = dir / "base";
    const Unpacked u = unpack(helper, package, base.string());
    EXPECT_EQ(u.hr, E_FAIL);
    EXPECT_EQ(u.folder, "<unchanged>");
    EXPECT_EQ(u.count, 0);
    EXPECT_TRUE(fs::is_directory(base));
    EXPECT_EQ(names(base), std::vector<std::string>{});
    EXPECT_FALSE(fs::exists(markers / "Roads_abc.cacheinfo"));
    EXPECT_EQ(unpack(helper, bare, base.string()).hr, E_FAIL);
    EXPECT_EQ(names(base), std::vector<std::string>{});
    for (const std::string& name : names(helperlib::processTempFolder()))
        EXPECT_NE(name.rfind("Tem", 0), 0u) << name;
    // The base folder cannot be made.
    writeFile(dir / "file", "");
    EXPECT_EQ(unpack(helper, empty, (dir / "file" / "below").string()).hr, E_FAIL);
}

TEST_F(PackageUnpack, AnOlderMarkerIsReplaced) {
    // A marker older than the package's information: unpacked afresh, the earlier folder stays.
    const fs::path package = dir / "roads.mpk";
    gnrarchivetest::write7z(package, {{"velkinfo/item.pkinfo", info("abc", "Roads", "Map Package")}});
    fs::create_directories(markers);
    fs::create_directories(dir / "earlier");
    writeFile(markers / "Roads_abc.cacheinfo", "<VELK_PackageCacheInformation><Created>1</Created><UnpackedLocation>" +
                                                   (dir / "earlier").string() +
                                                   "/</UnpackedLocation></VELK_PackageCacheInformation>");
    CInternalPackageHelper helper;
    writeFile(dir / "earlier" / "kept.txt", "kept");
    const Unpacked fresh = unpack(helper, package, (dir / "base").string());
    ASSERT_EQ(fresh.hr, S_OK);
    EXPECT_NE(fresh.folder, (dir / "earlier").string() + "/");
    EXPECT_EQ(xpath(markers / "Roads_abc.cacheinfo", "string(//UnpackedLocation)"), fresh.folder);
    EXPECT_EQ(xpath(markers / "Roads_abc.cacheinfo", "string(//Created)"), "1234");
    EXPECT_EQ(readFile(dir / "earlier" / "kept.txt"), "kept");
}

TEST_F(PackageUnpack, EntryPointsUnpackThroughThePackageHelper) {
    const fs::path package = dir / "city.mpk";
    gnrarchivetest::write7z(package,
                            {{"velkinfo/item.pkinfo", info("m1", "City", "Map Package")}, {"maps/city.msd", "map"}});
    BSTR out = nullptr;
    const std::u16string base = wide((dir / "base").string());
    ASSERT_EQ(ExtractMapPackage(wide(package.string()).c_str(), base.c_str(), nullptr, &out), S_OK);
    const std::string found = utf8(std::u16string_view(out, SysStringLen(out)));
    SysFreeString(out);
    EXPECT_TRUE(found.ends_with("/maps/city.msd")) << found;
    EXPECT_EQ(readFile(found), "map");
    // A map package is no tile package.
    EXPECT_EQ(ExtractTilePackage(wide(package.string()).c_str(), base.c_str(), nullptr, &out), E_INVALIDARG);
    // A tile package answers its folder.
    const fs::path tiles = dir / "tiles.tpk";
    gnrarchivetest::write7z(tiles, {{"velkinfo/item.pkinfo", info("t1", "Tiles", "Tile Package")}, {"t.bin", "t"}});
    ASSERT_EQ(ExtractTilePackage(wide(tiles.string()).c_str(), base.c_str(), nullptr, &out), S_OK);
    const std::string folder = utf8(std::u16string_view(out, SysStringLen(out)));
    SysFreeString(out);
    EXPECT_EQ(readFile(fs::path(folder) / "t.bin"), "t");
}

class CountingSignOn final : public helperlib::SignOnService {
public:
    HRESULT GetTokenWithCredentials(long, int, LPCWSTR, LPCWSTR, BSTR*, BSTR*, long*, BSTR*) override {
        ++calls;
        return E_FAIL;
    }
    HRESULT SignOut(int) override {
        ++calls;
        return S_OK;
    }
    int calls = 0;
};

struct Outputs {
    BSTR name = nullptr, id = nullptr, type = nullptr;
    ~Outputs() {
        SysFreeString(name);
        SysFreeString(id);
        SysFreeString(type);
    }
    static std::string text(BSTR s) { return s == nullptr ? "<null>" : utf8(std::u16string_view(s, SysStringLen(s))); }
};

TEST_F(PackageUnpack, UnpackURLReplacesTheFolderOnlyWithAReadablePackage) {
    CountingSignOn signOn;
    helperlib::setSignOn(&signOn);
    const fs::path good = dir / "good.mpk";
    gnrarchivetest::write7z(good, {{"velkinfo/item.pkinfo", info("g1", "Good", "Map Package")}, {"new.txt", "new"}});
    const fs::path corrupt = dir / "corrupt.mpk";
    gnrarchivetest::write7z(
        corrupt,
        {{"velkinfo/item.pkinfo", info("c1", "Corrupt", "Map Package")}, {"data.txt", "MARKER-0123456789-payload"}},
        true);
    flipByte(corrupt, "MARKER-0123456789");
    const fs::path bare = dir / "bare.mpk";
    gnrarchivetest::write7z(bare, {{"new.txt", "new"}});
    const fs::path target = dir / "parent" / "target";
    fs::create_directories(target / "sub");
    writeFile(target / "sub" / "old.txt", "old");
    fs::permissions(target, fs::perms(0750));

    CInternalPackageHelper helper;
    auto run = [&](const fs::path& archive, Outputs& out, const std::u16string& user = u"",
                   const std::u16string& password = u"") {
        return helper.UnpackURL(wide(archive.string()).c_str(), wide(target.string()).c_str(), user.c_str(),
                                password.c_str(), &out.name, &out.id, &out.type);
    };
    for (const fs::path& bad : {corrupt, bare, dir / "missing.mpk"}) {
        SCOPED_TRACE(bad.string());
        Outputs out;
        EXPECT_EQ(run(bad, out), E_FAIL);
        EXPECT_EQ(readFile(target / "sub" / "old.txt"), "old");
        EXPECT_EQ(names(dir / "parent"), std::vector<std::string>{"target"}); // nothing left beside it
        EXPECT_EQ(out.name, nullptr);
    }
    Outputs out;
    ASSERT_EQ(run(good, out, u"ignored", u"ignored"), S_OK);
    EXPECT_EQ(Outputs::text(out.name), "Good");
    EXPECT_EQ(Outputs::text(out.id), "g1");
    EXPECT_EQ(Outputs::text(out.type), "Map Package");
    EXPECT_EQ(names(target), (std::vector<std::string>{"new.txt", "velkinfo"}));
    EXPECT_EQ(names(dir / "parent"), std::vector<std::string>{"target"});
    EXPECT_EQ(fs::status(target).permissions() & fs::perms::all, fs::perms(0750));
    // A folder that is not there yet.
    const fs::path fresh = dir / "parent" / "fresh";
    Outputs second;
    ASSERT_EQ(helper.UnpackURL(wide(good.string()).c_str(), wide(fresh.string() + "/").c_str(), u"", u"", &second.name,
                               &second.id, &second.type),
              S_OK);
    EXPECT_EQ(readFile(fresh / "new.txt"), "new");
    // A link to a folder is replaced as a link (what it points to stays); a file is refused.
    fs::create_directories(dir / "linked");
    writeFile(dir / "linked" / "kept.txt", "kept");
    fs::create_directory_symlink(dir / "linked", dir / "parent" / "link");
    Outputs third;
    ASSERT_EQ(helper.UnpackURL(wide(good.string()).c_str(), wide((dir / "parent" / "link").string()).c_str(), u"", u"",
                               &third.name, &third.id, &third.type),
              S_OK);
    EXPECT_FALSE(fs::is_symlink(dir / "parent" / "link"));
    EXPECT_EQ(readFile(dir / "parent" / "link" / "new.txt"), "new");
    EXPECT_EQ(names(dir / "linked"), std::vector<std::string>{"kept.txt"});
    writeFile(dir / "parent" / "file", "file");
    Outputs fourth;
    EXPECT_EQ(helper.UnpackURL(wide(good.string()).c_str(), wide((dir / "parent" / "file").string()).c_str(), u"", u"",
                               &fourth.name, &fourth.id, &fourth.type),
              E_FAIL);
    EXPECT_EQ(readFile(dir / "parent" / "file"), "file");
    EXPECT_EQ(names(dir / "parent"), (std::vector<std::string>{"file", "fresh", "link", "target"}));
    // Local paths never sign in; a URL needs both credentials before anything is sent.
    EXPECT_EQ(signOn.calls, 0);
    Outputs none;
    EXPECT_EQ(helper.UnpackURL(u"https://portal.test:1/p.mpk", wide(target.string()).c_str(), u"user", u"", &none.name,
                               &none.id, &none.type),
              E_INVALIDARG);
    EXPECT_EQ(helper.UnpackURL(u"https://portal.test:1/p.mpk", wide(target.string()).c_str(), u"", u"pw", &none.name,
                               &none.id, &none.type),
              E_INVALIDARG);
    EXPECT_EQ(signOn.calls, 0);
    // A failed sign-in is answered as it is.
    EXPECT_EQ(helper.UnpackURL(u"https://portal.test:1/p.mpk", wide(target.string()).c_str(), u"user", u"pw",
                               &none.name, &none.id, &none.type),
              E_FAIL);
    EXPECT_EQ(signOn.calls, 2);
    EXPECT_EQ(readFile(target / "new.txt"), "new");
    helperlib::setSignOn(nullptr);
}

} // namespace
