// The package helper: kinds by extension, the archive signature test, information files read
// alone and out of packages, the properties and accessors, and item descriptions.
#include <TervixFileHelperLibEx/PackageHelper.h>
#include <TervixFileHelperLibEx/VelkOSDir.h>

#include "ChildProcess.h"
#include "PackageHelperAccess.h"

#include "gnrarchivetest/ArchiveWriters.h"
#include "gnrtest/TempDir.h"

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <fstream>
#include <iterator>
#include <set>

using helpertest::childValue;
using helpertest::inChild;
using namespace TervixFileHelperLibEx;

namespace {

namespace fs = std::filesystem;
using gnrarchivetest::Item;
using Access = PackageHelperAccess;

std::u16string wide(const fs::path& p) {
    return win32compat::toUTF16(p.string());
}
std::string utf8(const std::u16string& s) {
    return win32compat::toUTF8(s);
}

// A file that cannot be opened reads as "", so a wrong path shows as a content mismatch.
std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The stream is a temporary and closes at the end of the statement, so the bytes are on disk
// before the helper opens the file. An existing file is replaced, which lets the case loops reuse
// one name.
void writeFile(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// Root name and letter case are free, and the comment node must be skipped. The time is in
// thousandths: 1234567 is read as 1234.
const std::string ROADS_INFO = "<?xml version=\"1.0\"?>\n<anyroot>\n  <ID>abc</ID>\n  <!-- a comment -->\n"
                               "  <NAME>Roads</NAME>\n  <created>1234567</created>\n  <size>42</size>\n</anyroot>\n";

// A property as text ("<empty>" for VT_EMPTY, the number for VT_I4 and VT_I8).
struct Property {
    HRESULT hr;
    // Stays "" for a variant type not listed below, so "" can also mean an unexpected type; an
    // empty variant is told apart as "<empty>".
    std::string text;
};

// The text is filled in whatever the result code, so tests can check both. It is copied before
// VariantClear frees the string behind it.
Property property(CInternalPackageHelper& helper, const std::u16string& path, velkPackageInfo which) {
    VARIANT v;
    VariantInit(&v);
    Property p{helper.GetPackageInfo(path.c_str(), which, &v), ""};
    if (v.vt == VT_BSTR)
        p.text = utf8(std::u16string(v.bstrVal, SysStringLen(v.bstrVal)));
    else if (v.vt == VT_I4)
        p.text = std::to_string(v.lVal);
    else if (v.vt == VT_I8)
        p.text = std::to_string(v.llVal);
    else if (v.vt == VT_EMPTY)
        p.text = "<empty>";
    VariantClear(&v);
    return p;
}

// Holds files and folders at every depth under their full paths. Comparing a listing from before
// with one from after reveals anything an extraction left behind. The folder must exist, or the
// iterator throws.
std::set<std::string> listing(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        names.insert(entry.path().string());
    return names;
}

// Asks the library rather than the environment, so that the listings watch the very folder the
// helper extracts into.
fs::path processTemp() {
    return fs::path(utf8(std::u16string(VelkOSDir::GetTempPathW())));
}

TEST(PackageHelper, KindsByExtension) {
    CInternalPackageHelper helper;
    // Only the last path component counts, with "/" and "\\" both ending a folder name:
    // "dir.mpk/file" has no extension of its own. Case is ignored, and a URL is treated like a
    // path. The file need not exist.
    const std::pair<const char16_t*, velkPackageKind> cases[] = {
        {u"a.pkinfo", velkPackageKindInfoFile},
        {u"C:\\p\\A.PKINFOBASEMAPCB", velkPackageKindInfoFile},
        {u"a.pkinfoqs", velkPackageKindInfoFile},
        {u"https://h/x.pkinfoBasemapvs", velkPackageKindInfoFile},
        {u"a.lpk", velkPackageKindLayer},
        {u"a.TPK", velkPackageKindTile},
        {u"a.gpk", velkPackageKindGeoprocessing},
        {u"a.gpkx", velkPackageKindGeoprocessing},
        {u"a.mpk", velkPackageKindMap},
        {u"a.mpkx", velkPackageKindMap},
        {u"a.gcpk", velkPackageKindLocator},
        {u"a.tpkx", velkPackageKindUnknown},
        {u"a.zip", velkPackageKindUnknown},
        {u"dir.mpk/file", velkPackageKindUnknown},
        {u"dir.mpk\\file", velkPackageKindUnknown},
        {u"", velkPackageKindUnknown},
    };
    for (const auto& [path, want] : cases) {
        // Starts as a real kind, so the unknown cases pass only if the helper writes the value. An
        // unknown extension is still S_OK, not an error.
        velkPackageKind kind = velkPackageKindTile;
        EXPECT_EQ(helper.PackageType(path, &kind), S_OK);
        EXPECT_EQ(kind, want) << utf8(path);
    }
}

TEST(PackageHelper, SignatureTest) {
    gnrtest::TempDir dir;
    // The letters are in the other case than real archives have, "pk" for "PK" and "7Z" for "7z",
    // and both must still be recognised.
    writeFile(dir / "pk.bin", "pk\x03\x04");
    writeFile(dir / "7z.bin", "7Z\xBC\xAF");
    writeFile(dir / "one.bin", "P");
    writeFile(dir / "empty.bin", "");
    writeFile(dir / "other.bin", "MZ");

    // The refused files come first on purpose: after pk.bin has been recognised, this helper
    // answers S_OK even for other.bin, so the E_FAIL checks would no longer hold.
    CInternalPackageHelper fresh;
    EXPECT_EQ(Access::checkCompression(fresh, wide(dir / "one.bin")), E_FAIL);
    EXPECT_EQ(Access::checkCompression(fresh, wide(dir / "empty.bin")), E_FAIL);
    EXPECT_EQ(Access::checkCompression(fresh, wide(dir / "other.bin")), E_FAIL);
    EXPECT_EQ(Access::checkCompression(fresh, wide(dir / "missing.bin")), S_OK); // left as it was
    // Neither a refused nor a missing file sets a kind, so 0 means that nothing has been
    // recognised yet.
    EXPECT_EQ(Access::archiveKind(fresh), 0);
    EXPECT_EQ(Access::checkCompression(fresh, wide(dir / "pk.bin")), S_OK);
    EXPECT_EQ(Access::archiveKind(fresh), 2);
    // Once recognised, the kind stays.
    EXPECT_EQ(Access::checkCompression(fresh, wide(dir / "other.bin")), S_OK);

    // A new helper, because the first one would answer from its stored kind and never show whether
    // "7Z" is recognised.
    CInternalPackageHelper seven;
    EXPECT_EQ(Access::checkCompression(seven, wide(dir / "7z.bin")), S_OK);
    // The same kind as for "pk": the value tells that an archive was recognised, not which of the
    // two formats it has.
    EXPECT_EQ(Access::archiveKind(seven), 2);
}

TEST(PackageHelper, InformationFiles) {
    gnrtest::TempDir dir;
    struct Case {
        const char* what;
        std::string xml;
        // A file is good once some recognised element has text and no name or id is present but
        // empty. So a lone type is enough, while an empty name spoils a file that has an id.
        bool ok;
        const char* id;
        // Without a name element the reader supplies "missing name"; a missing id simply stays
        // empty.
        const char* name;
        // Thousandths are cut toward zero: -1999 gives -1, not -2. Leading blanks, a sign and
        // trailing text are tolerated, so "  +25999xyz" gives 25. No digits give 0, whereas a
        // missing element leaves the -1 set before the read.
        std::int32_t created;
        // Not scaled, unlike the time. Text that is no number gives 0, the same as a missing
        // element, so the two cannot be told apart.
        std::int64_t size;
    } cases[] = {
        {"example", ROADS_INFO, true, "abc", "Roads", 1234, 42},
        {"negative created", "<r><id>a</id><name>n</name><created>-1999</created></r>", true, "a", "n", -1, 0},
        {"created with text after it", "<r><id>a</id><created>  +25999xyz</created></r>", true, "a", "missing name", 25,
         0},
        {"created without digits", "<r><id>a</id><created>soon</created></r>", true, "a", "missing name", 0, 0},
        {"size not a number", "<r><id>a</id><size>many</size></r>", true, "a", "missing name", -1, 0},
        {"size with blanks", "<r><id>a</id><size> 7 </size></r>", true, "a", "missing name", -1, 7},
        {"later element wins", "<r><id>a</id><id>b</id></r>", true, "b", "missing name", -1, 0},
        {"type without name", "<r><type>Map Package</type></r>", true, "", "missing name", -1, 0},
        {"empty name", "<r><name></name><id>a</id></r>", false, "", "", 0, 0},
        {"name without text", "<r><id>a</id><name/></r>", false, "", "", 0, 0},
        {"name holding an element", "<r><id>a</id><name><b>x</b></name></r>", false, "", "", 0, 0},
        {"empty id", "<r><name>n</name><id></id></r>", false, "", "", 0, 0},
        {"no recognised element", "<r><title>t</title><!-- c --></r>", false, "", "", 0, 0},
        {"only an empty type", "<r><type/></r>", false, "", "", 0, 0},
        {"not XML", "name=Roads", false, "", "", 0, 0},
        {"no root", "<?xml version=\"1.0\"?>", false, "", "", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeFile(dir / "i.pkinfo", c.xml);
        // A new helper for every case, so that no state passes from one file to the next.
        CInternalPackageHelper helper;
        Access::Info info;
        const int ok = Access::readInfoFile(helper, wide(dir / "i.pkinfo"), false, info);
        EXPECT_EQ(ok != 0, c.ok);
        // A wrong verdict is already reported above; the fields are compared only when the file
        // was expected to be good and was.
        if (ok && c.ok) {
            EXPECT_EQ(utf8(info.ID), c.id);
            EXPECT_EQ(utf8(info.Name), c.name);
            EXPECT_EQ(info.Created, c.created);
            EXPECT_EQ(info.Size, c.size);
        }
    }

    // The example through the exported properties, defaults included.
    writeFile(dir / "roads.PKINFO", ROADS_INFO);
    // The upper-case extension also checks that the exported path finds the kind in any case.
    const std::u16string path = wide(dir / "roads.PKINFO");
    CInternalPackageHelper helper;
    // Version and type do not occur in the file: "9.3.1" and "Layer Package" are the defaults for
    // them. The two locations have no default and come back as empty strings with S_OK.
    const std::pair<velkPackageInfo, const char*> wanted[] = {
        {velkPackageInfoID, "abc"},       {velkPackageInfoVersion, "9.3.1"},    {velkPackageInfoInfoLocation, ""},
        {velkPackageInfoCreated, "1234"}, {velkPackageInfoName, "Roads"},       {velkPackageInfoType, "Layer Package"},
        {velkPackageInfoSize, "42"},      {velkPackageInfoPackageLocation, ""},
    };
    for (const auto& [which, text] : wanted) {
        const Property p = property(helper, path, which);
        EXPECT_EQ(p.hr, S_OK) << which;
        EXPECT_EQ(p.text, text) << which;
    }
    // The codes separate the causes: E_INVALIDARG for a property number, path or kind that cannot
    // be served, E_POINTER for a null result, and E_FAIL for an information file that was opened
    // but held nothing usable.
    EXPECT_EQ(property(helper, path, static_cast<velkPackageInfo>(16)).hr, E_INVALIDARG);
    EXPECT_EQ(helper.GetPackageInfo(path.c_str(), velkPackageInfoID, nullptr), E_POINTER);
    EXPECT_EQ(property(helper, wide(dir / "missing.pkinfo"), velkPackageInfoID).hr, E_INVALIDARG);
    writeFile(dir / "bad.pkinfo", "<r/>");
    EXPECT_EQ(property(helper, wide(dir / "bad.pkinfo"), velkPackageInfoID).hr, E_FAIL);
    EXPECT_EQ(property(helper, wide(dir / "a.zip"), velkPackageInfoID).hr, E_INVALIDARG);
}

TEST(PackageHelper, StoredValuesAccessorsAndCopies) {
    gnrtest::TempDir dir;
    writeFile(dir / "v.pkinfo", "<r><id>id7</id><name>n</name><created>5000</created><version>10.1</version>"
                                "<pkinfolocation>https://h/v.pkinfo</pkinfolocation></r>");
    CInternalPackageHelper helper;
    // The text an accessor hands out.
    auto text = [](auto&& accessor) {
        BSTR b = nullptr;
        EXPECT_EQ(accessor(&b), S_OK);
        std::string t = utf8(std::u16string(b, SysStringLen(b)));
        SysFreeString(b);
        return t;
    };
    // These three return a callable that refers to the helper, so the helper must still be alive
    // when text runs it. In each use below it is run within the same statement.
    auto version = [](CInternalPackageHelper& h) { return [&h](BSTR* b) { return h.GetPackageInfoVersion(b); }; };
    auto id = [](CInternalPackageHelper& h) { return [&h](BSTR* b) { return h.GetPackageInfoID(b); }; };
    auto location = [](CInternalPackageHelper& h) { return [&h](BSTR* b) { return h.GetPackageInfoLocation(b); }; };
    // A fresh helper already reports the default version, while its other texts are empty.
    EXPECT_EQ(text(version(helper)), "9.3.1");
    EXPECT_EQ(text(id(helper)), "");
    EXPECT_EQ(text([&](BSTR* b) { return helper.GetPackageTargetVersion(b); }), "");
    // Starts at 9 so that the 0 below proves the call wrote it.
    std::int32_t created = 9;
    EXPECT_EQ(helper.GetPackageInfoCreationTime(&created), S_OK);
    EXPECT_EQ(created, 0);
    EXPECT_EQ(helper.GetPackageInfoID(nullptr), E_POINTER);
    EXPECT_EQ(helper.GetPackageInfoLocation(nullptr), E_POINTER);
    EXPECT_EQ(helper.GetPackageInfoVersion(nullptr), E_POINTER);
    EXPECT_EQ(helper.GetPackageTargetVersion(nullptr), E_POINTER);
    EXPECT_EQ(helper.GetPackageInfoCreationTime(nullptr), E_POINTER);

    // The exported read never stores; the unpacking's read does.
    EXPECT_EQ(property(helper, wide(dir / "v.pkinfo"), velkPackageInfoID).text, "id7");
    // Still empty although the read just before returned "id7": that value went only to the
    // caller.
    EXPECT_EQ(text(id(helper)), "");
    Access::Info info;
    // Fatal on failure, as all accessor and copy checks below depend on the values stored here.
    ASSERT_EQ(Access::getPackageInfo(helper, wide(dir / "v.pkinfo"), true, info), S_OK);
    EXPECT_EQ(utf8(info.Version), "10.1");
    EXPECT_EQ(text(id(helper)), "id7");
    EXPECT_EQ(text(version(helper)), "10.1");
    EXPECT_EQ(text(location(helper)), "https://h/v.pkinfo");
    EXPECT_EQ(helper.GetPackageInfoCreationTime(&created), S_OK);
    EXPECT_EQ(created, 5);

    // Copies hold their own strings; a moved-from object hands out empty texts.
    CInternalPackageHelper copy(helper);
    CInternalPackageHelper assigned;
    assigned = copy;
    EXPECT_EQ(text(id(copy)), "id7");
    CInternalPackageHelper moved(std::move(copy));
    EXPECT_EQ(text(version(moved)), "10.1");
    // Reading the moved-from object is deliberate: it must stay usable and give "" rather than a
    // string that now belongs to moved.
    EXPECT_EQ(text(id(copy)), "");
    assigned = std::move(moved);
    EXPECT_EQ(text(location(assigned)), "https://h/v.pkinfo");
    // The source of the first copy is unchanged after its copies were moved and overwritten.
    EXPECT_EQ(text(id(helper)), "id7");
}

TEST(PackageHelper, InformationFilesReadNoEntitiesAndFetchNothing) {
    gnrtest::TempDir dir;
    writeFile(dir / "secret.txt", "SECRET");
    // A loopback listener that must never see a connection.
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    // The port stays 0, so the system picks a free one. getsockname then reads back which, for the
    // URL below.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    // Once the socket listens, the system completes connections by itself, so a fetch would be
    // noticed without any accept here.
    ASSERT_EQ(::listen(listener, 4), 0);
    socklen_t length = sizeof address;
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
    const std::string server = "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/";

    // An external entity inside the name: if it were expanded, "SECRET" would follow the "R".
    writeFile(dir / "entity.pkinfo", "<?xml version=\"1.0\"?>\n<!DOCTYPE r [<!ENTITY e SYSTEM \"file://" +
                                         (dir / "secret.txt").string() + "\">]>\n<r><id>a</id><name>R&e;</name></r>");
    // The entity t is not declared in the file itself, so a parser wanting its value would have to
    // fetch the outside DTD from the listener.
    writeFile(dir / "dtd.pkinfo", "<?xml version=\"1.0\"?>\n<!DOCTYPE r SYSTEM \"" + server +
                                      "r.dtd\">\n<r><id>a</id><name>R</name><type>&t;</type></r>");
    // A parameter entity is used inside the DTD, so loading it would happen before the first
    // element is read.
    writeFile(dir / "parameter.pkinfo", "<?xml version=\"1.0\"?>\n<!DOCTYPE r [<!ENTITY % p SYSTEM \"" + server +
                                            "p.dtd\"> %p;]>\n<r><id>a</id><name>R</name></r>");
    for (const char* file : {"entity.pkinfo", "dtd.pkinfo", "parameter.pkinfo"}) {
        SCOPED_TRACE(file);
        CInternalPackageHelper helper;
        Access::Info info;
        // Whether such a file counts as good is left open; only the name and the listener are
        // checked.
        Access::readInfoFile(helper, wide(dir / file), false, info);
        EXPECT_EQ(utf8(info.Name).find("SECRET"), std::string::npos);
    }
    // A 0 means that the 100 ms passed with no connection waiting; even one attempt by any of the
    // three files would make the socket readable and give 1.
    pollfd waiting{listener, POLLIN, 0};
    EXPECT_EQ(::poll(&waiting, 1, 100), 0) << "the parser connected to " << server;
    ::close(listener);
}

// A package of either format with the given items.
void writePackage(const fs::path& path, const std::vector<Item>& items, bool zip) {
    if (zip)
        gnrarchivetest::writeZip(path, items);
    else
        gnrarchivetest::write7z(path, items);
}

TEST(PackageHelper, InformationOutOfPackages) {
    gnrtest::TempDir dir;
    // Has to exist before TMPDIR points to it. The other variables are emptied so that they cannot
    // lead the library to a different temporary folder.
    fs::create_directories(dir / "tmp");
    if (!inChild({{"VELK_OS_DATADIR_LOCAL_DONOTUSE", ""},
                  {"T_DIR", dir.path().string()},
                  {"VELK_OS_DIR_DONOTUSE", ""},
                  {"TMP", ""},
                  {"TEMP", ""},
                  {"TMPDIR", (dir / "tmp").string()}}))
        return;
    const fs::path root = childValue("T_DIR");
    const fs::path local = root / "Local";
    ASSERT_TRUE(VelkOSDir::SetAppDataLocalDir(wide(local).c_str()));
    const fs::path temp = processTemp();
    // Taken before the first extraction, as the state that must be back after all of them, failed
    // ones included.
    const std::set<std::string> before = listing(temp);

    for (const bool zip : {false, true}) {
        SCOPED_TRACE(zip ? "zip" : "7z");
        // ".tpkx" has no kind in PackageType, as KindsByExtension shows, yet the information
        // inside such a package can still be read.
        const std::string ext = zip ? ".tpkx" : ".mpk";
        const fs::path package = root / ("roads" + ext);
        // The folder entry and the path of the file differ in case, and the file must be found all
        // the same.
        writePackage(package, {{"velkinfo", "", true}, {"VELKINFO/Item.pkinfo", ROADS_INFO}, {"data/a.txt", "a"}}, zip);
        CInternalPackageHelper helper;
        EXPECT_EQ(property(helper, wide(package), velkPackageInfoName).text, "Roads");
        EXPECT_EQ(property(helper, wide(package), velkPackageInfoCreated).text, "1234");
        // Not in the cache: no value, yet success.
        const Property cached = property(helper, wide(package), velkPackageInfoCachedLocation);
        EXPECT_EQ(cached.hr, S_OK);
        EXPECT_EQ(cached.text, "<empty>");

        const fs::path bare = root / ("bare" + ext);
        writePackage(bare, {{"data/a.txt", "a"}}, zip);
        // A proper archive without an information file is E_INVALIDARG, not E_FAIL, which stands
        // for a wrong signature further down.
        EXPECT_EQ(property(helper, wide(bare), velkPackageInfoName).hr, E_INVALIDARG);
    }
    writeFile(root / "fake.mpk", "MZ not an archive");
    // A new helper, because one that has already recognised an archive would pass the signature
    // test for "MZ" too.
    CInternalPackageHelper helper;
    EXPECT_EQ(property(helper, wide(root / "fake.mpk"), velkPackageInfoName).hr, E_FAIL);
    // Starts with "PK", so it passes the signature test and fails only when it is opened, which
    // gives the other code.
    writeFile(root / "broken.mpk", "PK\x03\x04 truncated");
    EXPECT_EQ(property(helper, wide(root / "broken.mpk"), velkPackageInfoName).hr, E_INVALIDARG);
    EXPECT_EQ(listing(temp), before); // every extraction folder removed

    // Cached: the marker's folder, when it exists.
    const fs::path cache = local / "VELK" / "TervixPackageCache";
    fs::create_directories(cache);
    fs::create_directories(root / "unpacked");
    // The file name joins the package's name and id, "Roads" and "abc". Its time equals the
    // package's 1234, and an equal time counts as up to date.
    writeFile(cache / "Roads_abc.cacheinfo", "<VELK_PackageCacheInformation><Created>1234</Created><UnpackedLocation>" +
                                                 (root / "unpacked").string() +
                                                 "</UnpackedLocation></VELK_PackageCacheInformation>");
    const Property cached = property(helper, wide(root / "roads.mpk"), velkPackageInfoCachedLocation);
    EXPECT_EQ(cached.hr, S_OK);
    EXPECT_EQ(cached.text, (root / "unpacked").string());
    Access::Info info;
    info.Name = u"Roads";
    info.ID = u"abc";
    // One second newer than the marker's 1234, so the unpacked folder is out of date.
    info.Created = 1235; // republished after the unpack
    std::u16string folder;
    EXPECT_EQ(Access::isPackageCached(helper, info, folder), 0);
    // Older than the marker, so the folder serves, and the variable comes back holding the
    // marker's time.
    std::int32_t created = 1000;
    EXPECT_EQ(Access::isPackageCached(helper, u"Roads", u"abc", created, folder), 1);
    EXPECT_EQ(created, 1234);
    EXPECT_EQ(utf8(folder), (root / "unpacked").string());
    // The marker stays behind and still names the folder, so the empty answer shows that the
    // folder itself is looked for as well.
    fs::remove(root / "unpacked");
    EXPECT_EQ(property(helper, wide(root / "roads.mpk"), velkPackageInfoCachedLocation).text, "<empty>");
}

TEST(PackageHelper, ProgressSlotsAndFlags) {
    // Returns 7 from every call, so the S_OK results below show that the helper does not pass the
    // client's value on. It is declared before the helper and so outlives it.
    struct Recorder final : CWinInetInternetFileCallback {
        long Start(LPCWSTR, LPCWSTR, std::int64_t total) override {
            calls.push_back("start " + std::to_string(total));
            return 7;
        }
        long Finish(bool ok) override {
            calls.push_back(ok ? "finish ok" : "finish failed");
            return 7;
        }
        // Clears the caller's flag, as a client does to stop a transfer. The helper must hand that
        // to its own caller and also remember it.
        long Update(std::int64_t done, long, long, bool* carryOn) override {
            calls.push_back("update " + std::to_string(done));
            *carryOn = false;
            return 7;
        }
        std::vector<std::string> calls;
    } recorder;
    CInternalPackageHelper helper;
    bool carryOn = true;
    EXPECT_EQ(helper.Start(u"u", u"f", 10), S_OK); // no client: only the flags change
    Access::setClientCallback(helper, &recorder);
    EXPECT_EQ(helper.Start(u"u", u"f", 10), S_OK);
    EXPECT_EQ(helper.Update(5, 1, 2, &carryOn), S_OK);
    EXPECT_EQ(helper.Finish(false), S_OK);
    // Only three entries: the first Start came before the client was set and must not appear.
    EXPECT_EQ(recorder.calls, (std::vector<std::string>{"start 10", "update 5", "finish failed"}));
    EXPECT_FALSE(carryOn);

    // The flags: Update keeps the cleared continue flag until the next Start.
    EXPECT_FALSE(Access::getContinue(helper));
    // Finish(false) has recorded the failure.
    EXPECT_FALSE(Access::getSuccess(helper));
    EXPECT_EQ(helper.Start(u"u", u"f", 10), S_OK);
    EXPECT_TRUE(Access::getContinue(helper));
    // Start sets the continue flag again but clears success, which becomes true only with
    // Finish(true).
    EXPECT_FALSE(Access::getSuccess(helper));
    EXPECT_EQ(helper.Finish(true), S_OK);
    EXPECT_TRUE(Access::getSuccess(helper));
    EXPECT_EQ(recorder.calls.back(), "finish ok");
    Access::setContinue(helper, true);
    EXPECT_TRUE(Access::getContinue(helper));
    Access::setSuccess(helper, false);
    EXPECT_FALSE(Access::getSuccess(helper));

    // Before any transfer both flags are true, so a helper that has never started one does not
    // look failed or stopped.
    CInternalPackageHelper fresh;
    EXPECT_TRUE(Access::getContinue(fresh));
    EXPECT_TRUE(Access::getSuccess(fresh));
}

// Upper-case SNIPPET must match, title must not, and the three texts that are absent must come
// back empty.
const std::string ITEM_XML = "<?xml version=\"1.0\"?>\n<ESRI_ItemInformation>\n  <SNIPPET>Parcels</SNIPPET>\n"
                             "  <tags>city, 3d</tags>\n  <title>ignored</title>\n</ESRI_ItemInformation>\n";
// In JSON the snippet is called "summary".
const std::string ITEM_JSON = R"({"summary": "Roads", "description": "Road network", "tags": "a, b"})";
// The eight signature bytes and 100 filler bytes, no complete picture. That is enough because the
// helper is only expected to copy the bytes, not to decode them.
const std::string PNG = std::string("\x89PNG\r\n\x1a\n", 8) + std::string(100, '\x07');

struct Texts {
    HRESULT hr[5];
    std::string text[5];
};

Texts descriptionTexts(CInternalPackageHelper& helper, const fs::path& package) {
    Texts t{};
    for (int i = 0; i < 5; ++i) {
        // Relies on the five properties having consecutive numbers from the snippet on. Every one
        // is a request of its own, so reading all five extracts from the package five times.
        const Property p = property(helper, wide(package), static_cast<velkPackageInfo>(velkPackageInfoSnippet + i));
        t.hr[i] = p.hr;
        t.text[i] = p.text;
    }
    return t;
}

TEST(PackageItemDescription, FormsFallbacksAndFiles) {
    gnrtest::TempDir dir;
    fs::create_directories(dir / "tmp");
    if (!inChild({{"VELK_OS_DIR_DONOTUSE", ""},
                  {"TMP", ""},
                  {"TEMP", ""},
                  {"TMPDIR", (dir / "tmp").string()},
                  {"T_DIR", dir.path().string()}}))
        return;
    const fs::path root = fs::path(childValue("T_DIR")) / "packages";
    fs::create_directories(root);
    const fs::path temp = processTemp();
    const std::set<std::string> before = listing(temp);

    // Both formats run through the same packages, and the files are written anew in the second
    // round under the same names.
    for (const bool zip : {false, true}) {
        SCOPED_TRACE(zip ? "zip" : "7z");
        const fs::path xml = root / "xml.mpk", json = root / "json.lpk", emptySummary = root / "empty.gpk",
                       none = root / "none.tpk", thumb = root / "thumb.gcpk";
        writePackage(xml, {{"velkinfo/iteminfo.xml", ITEM_XML}, {"velkinfo/thumbnail/thumbnail.png", PNG}}, zip);
        // Keeps both files at the root of the package instead of in velkinfo. The added "root"
        // makes its picture differ from the other packages' one.
        writePackage(json, {{"iteminfo.json", ITEM_JSON}, {"thumbnail.png", PNG + "root"}}, zip);
        writePackage(emptySummary, {{"iteminfo.json", R"({"summary": "", "description": "d"})"}}, zip);
        writePackage(none, {{"data/x.txt", "x"}}, zip);
        // Backslashes and mixed case in the stored name must still lead to the thumbnail.
        writePackage(thumb, {{"VelkInfo\\Thumbnail\\THUMBNAIL.png", PNG}}, zip);

        // One helper serves all packages of a round, so that a form left over from the package
        // before would show.
        CInternalPackageHelper helper;
        const Texts fromXml = descriptionTexts(helper, xml);
        // A text missing from the file is an empty string with S_OK, not an error.
        const char* wantXml[] = {"Parcels", "", "", "", "city, 3d"};
        for (int i = 0; i < 5; ++i) {
            EXPECT_EQ(fromXml.hr[i], S_OK) << i;
            EXPECT_EQ(fromXml.text[i], wantXml[i]) << i;
        }
        EXPECT_FALSE(Access::itemInfoIsJSON(helper));

        const Texts fromJson = descriptionTexts(helper, json);
        const char* wantJson[] = {"Roads", "Road network", "", "", "a, b"};
        for (int i = 0; i < 5; ++i) {
            EXPECT_EQ(fromJson.hr[i], S_OK) << i;
            EXPECT_EQ(fromJson.text[i], wantJson[i]) << i;
        }
        EXPECT_TRUE(Access::itemInfoIsJSON(helper));
        // The next request decides its form anew.
        EXPECT_EQ(descriptionTexts(helper, xml).text[0], "Parcels");
        EXPECT_FALSE(Access::itemInfoIsJSON(helper));

        const Texts empty = descriptionTexts(helper, emptySummary);
        const Texts missing = descriptionTexts(helper, none);
        for (int i = 0; i < 5; ++i) {
            // Without a summary the JSON counts as unreadable as a whole: even the description
            // "d", which is present, cannot be had. A package with no item file at all gives the
            // same code.
            EXPECT_EQ(empty.hr[i], E_FAIL) << i;
            EXPECT_EQ(missing.hr[i], E_FAIL) << i;
        }
        EXPECT_EQ(listing(temp), before); // nothing left by 9 to 13

        // 14 and 15: the caller's files, 0600, ".tmp"; "" when the package has none.
        const std::pair<fs::path, std::string> files[] = {{xml, ITEM_XML}, {json, ITEM_JSON}};
        for (const auto& [package, bytes] : files) {
            const Property p = property(helper, wide(package), velkPackageInfoItemInfoFile);
            // Fatal, since the path is needed by everything below.
            ASSERT_EQ(p.hr, S_OK);
            EXPECT_EQ(fs::path(p.text).extension(), ".tmp");
            // The name starts with the first three letters of the extracted file's name, "ite"
            // here and "thu" for thumbnails.
            EXPECT_EQ(fs::path(p.text).filename().string().substr(0, 3), "ite");
            EXPECT_EQ(readFile(p.text), bytes);
            struct stat status {};
            ASSERT_EQ(::stat(p.text.c_str(), &status), 0);
            // The mask drops the file type and keeps the permission bits, so the file may be read
            // and written by its owner and nobody else.
            EXPECT_EQ(status.st_mode & 07777, 0600u);
            // The helper leaves this file to the caller; without the removal the listing at the
            // end of the round would differ.
            fs::remove(p.text);
        }
        const std::pair<fs::path, std::string> thumbs[] = {{xml, PNG}, {json, PNG + "root"}, {thumb, PNG}};
        for (const auto& [package, bytes] : thumbs) {
            const Property p = property(helper, wide(package), velkPackageInfoThumbnail);
            ASSERT_EQ(p.hr, S_OK);
            EXPECT_EQ(fs::path(p.text).filename().string().substr(0, 3), "thu");
            EXPECT_EQ(readFile(p.text), bytes);
            struct stat status {};
            ASSERT_EQ(::stat(p.text.c_str(), &status), 0);
            EXPECT_EQ(status.st_mode & 07777, 0600u);
            fs::remove(p.text);
        }
        const Property noThumb = property(helper, wide(none), velkPackageInfoThumbnail);
        // A missing file is no error here, unlike a missing text, so callers must test for ""
        // before opening the path.
        EXPECT_EQ(noThumb.hr, S_OK);
        EXPECT_EQ(noThumb.text, "");
        const Property noFile = property(helper, wide(none), velkPackageInfoItemInfoFile);
        EXPECT_EQ(noFile.hr, S_OK);
        EXPECT_EQ(noFile.text, "");
        EXPECT_EQ(listing(temp), before);
    }

    CInternalPackageHelper helper;
    VARIANT v;
    VariantInit(&v);
    // The null result is reported although the package does not exist either.
    EXPECT_EQ(helper.GetPackageItemDescription(u"a.mpk", velkPackageInfoSnippet, nullptr), E_POINTER);
    writeFile(root / "i.pkinfo", ROADS_INFO);
    // Information files, URLs and unknown kinds are refused here, although GetPackageInfo does
    // read other properties from an information file.
    EXPECT_EQ(helper.GetPackageItemDescription(wide(root / "i.pkinfo").c_str(), velkPackageInfoSnippet, &v),
              E_INVALIDARG);
    EXPECT_EQ(helper.GetPackageItemDescription(u"https://host/p.mpk", velkPackageInfoSnippet, &v), E_INVALIDARG);
    EXPECT_EQ(helper.GetPackageItemDescription(u"p.zip", velkPackageInfoSnippet, &v), E_INVALIDARG);
    writeFile(root / "notzip.mpk", "MZ");
    EXPECT_EQ(helper.GetPackageItemDescription(wide(root / "notzip.mpk").c_str(), velkPackageInfoSnippet, &v), E_FAIL);
    gnrarchivetest::writeZip(root / "ok.mpk", {{"velkinfo/iteminfo.xml", ITEM_XML}});
    // The package is good, but the name is not one of the item description's properties, so this
    // entry refuses it.
    EXPECT_EQ(helper.GetPackageItemDescription(wide(root / "ok.mpk").c_str(), velkPackageInfoName, &v), E_INVALIDARG);
    // None of the failed calls touched the variant, so it holds nothing that needs clearing.
    EXPECT_EQ(v.vt, VT_EMPTY);
}

TEST(PackageItemDescription, DescriptionFilesRead) {
    gnrtest::TempDir dir;
    struct Case {
        const char* what;
        std::string bytes;
        bool json;
        // The two forms differ in what they demand. XML is good when it parses, even if no element
        // matches and all five texts are empty; JSON also needs its summary, so a description
        // alone fails.
        bool ok;
        // In the order snippet, description, access, licence, tags. A repeated element overwrites
        // the earlier text, an element without text changes nothing, and JSON tags given as an
        // array count as absent.
        std::array<const char*, 5> want;
    } cases[] = {
        {"every element, any case",
         "<r><Snippet>s</Snippet><DESCRIPTION>d</DESCRIPTION><accessInformation>a"
         "</accessInformation><licenseinfo>l</licenseinfo><tags>t</tags></r>",
         false,
         true,
         {"s", "d", "a", "l", "t"}},
        {"later wins, elements without text skipped",
         "<r><snippet>1</snippet><snippet>2</snippet><tags/></r>",
         false,
         true,
         {"2", "", "", "", ""}},
        {"no element matched", "<r><title>x</title></r>", false, true, {"", "", "", "", ""}},
        {"CDATA", "<r><snippet><![CDATA[<b>]]></snippet></r>", false, true, {"<b>", "", "", "", ""}},
        {"not XML", "{}", false, false, {"", "", "", "", ""}},
        {"JSON", R"({"summary":"S","tags":"t1"})", true, true, {"S", "", "", "", "t1"}},
        {"JSON tags not text", R"({"summary":"S","tags":["a"]})", true, true, {"S", "", "", "", ""}},
        {"JSON without summary", R"({"description":"d"})", true, false, {"", "", "", "", ""}},
        {"JSON broken", R"({"summary":)", true, false, {"", "", "", "", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeFile(dir / "d", c.bytes);
        // New for each case, as the form flag would otherwise remain from the case before.
        CInternalPackageHelper helper;
        std::array<std::u16string, 5> out;
        EXPECT_EQ(Access::readItemDescription(helper, wide(dir / "d"), c.json, out) != 0, c.ok);
        // After a failed read the texts are left unchecked, so callers should not rely on them.
        if (c.ok) {
            for (std::size_t i = 0; i < 5; ++i)
                EXPECT_EQ(utf8(out[i]), c.want[i]) << i;
        }
    }
    CInternalPackageHelper helper;
    std::array<std::u16string, 5> out;
    // The reader takes local files only: a URL and an empty path both give 0.
    EXPECT_EQ(Access::readItemDescription(helper, u"https://h/iteminfo.xml", false, out), 0);
    EXPECT_EQ(Access::readItemDescription(helper, u"", false, out), 0);
}

} // namespace
