// Remote package information files and packages over the loopback servers: the cached copy of
// an information file, its use after a failed download, plain http without a token, and a
// downloaded package read and removed.
#include <TervixFileHelperLibEx/PackageHelper.h>
#include <TervixFileHelperLibEx/VelkOSDir.h>

#include "PackageHelperAccess.h"
#include "ScriptedUI.h"
#include "gnrarchivetest/ArchiveWriters.h"
#include "gnrtest/TempDir.h"
#include "helperlib/package/PackageCache.h"
#include "helperlib/package/PackageFiles.h"
#include "helperlib/package/PackageLocations.h"
#include "helperlib/util/ProtectionKey.h"
#include "helperlib/util/Settings.h"
#include "helperlib/web/SignOnSeam.h"
#include "helperlib/web/WebEnvironment.h"
#include "webtest/WebServer.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <vector>

using namespace TervixFileHelperLibEx;
using helpertest::WebServer;
using nlohmann::json;

namespace {

namespace fs = std::filesystem;

std::u16string u16(const std::string& s) {
    return win32compat::toUTF16(s);
}
std::string utf8(const std::u16string& s) {
    return win32compat::toUTF8(s);
}

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

const std::string ROADS_INFO = "<?xml version=\"1.0\"?>\n<info><id>abc</id><name>Roads</name>"
                               "<created>1234567</created><size>42</size></info>\n";

class CountingSignOn final : public helperlib::SignOnService {
public:
    bool GetBaseURL(int type, BSTR* url) override {
        if (type != helperlib::URL_TYPE_PORTAL)
            return SignOnService::GetBaseURL(type, url);
        *url = SysAllocString(portal.c_str());
        return true;
    }
    HRESULT GetToken(long, int, BSTR* t, BSTR* referer, long* expiry, BSTR* message) override {
        ++tokenCalls;
        *t = SysAllocString(u"secret-token");
        *referer = SysAllocString(u"ref");
        *expiry = 0;
        *message = nullptr;
        return S_OK;
    }
    HRESULT GetTokenWithCredentials(long, int, LPCWSTR user, LPCWSTR password, BSTR* t, BSTR* referer, long* expiry,
                                    BSTR* message) override {
        ++credentialCalls;
        if (signInResult < 0)
            return signInResult;
        signedInAs = win32compat::toUTF8(std::u16string(user)) + ":" + win32compat::toUTF8(std::u16string(password));
        *t = SysAllocString(u"secret-token");
        *referer = SysAllocString(u"https://portal.test/referer");
        *expiry = 0;
        *message = nullptr;
        return S_OK;
    }
    HRESULT SignOut(int) override {
        ++signOuts;
        return S_OK;
    }
    std::u16string portal = u"https://portal.test/";
    int tokenCalls = 0;
    int credentialCalls = 0;
    int signOuts = 0;
    HRESULT signInResult = S_OK;
    std::string signedInAs;
};

class PackageRemote : public ::testing::Test {
protected:
    void SetUp() override {
        ::setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
        // A temporary folder of the test's own (the download cache lies in it).
        fs::create_directories(dir / "tmp");
        ::setenv("TMPDIR", (dir / "tmp").c_str(), 1);
        for (const char* name : {"http_proxy", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
            ::unsetenv(name);
        helperlib::setProtectionKeySource(&keys);
        helperlib::setSignOn(&signOn);
        settingsstore::createKey(helperlib::ONLINE_KEY);
        ASSERT_TRUE(certs.make(dir.path()));
        settingsstore::writeString(helperlib::ONLINE_KEY, "CA Bundle", certs.ca.string());
        ASSERT_TRUE(VelkOSDir::SetAppDataLocalDir(u16((dir / "Local").string()).c_str()));
    }
    void TearDown() override {
        helperlib::setProtectionKeySource(nullptr);
        helperlib::setSignOn(nullptr);
    }
    WebServer::Options secure(json routes) {
        WebServer::Options o;
        o.routes = std::move(routes);
        o.cert = certs.serverCert;
        o.key = certs.serverKey;
        return o;
    }
    static WebServer::Options plainRoutes(json routes) {
        WebServer::Options o;
        o.routes = std::move(routes);
        return o;
    }
    std::u16string url(const WebServer& s, const std::string& path, bool https = true) {
        return u16((https ? "https://portal.test:" : "http://portal.test:") + std::to_string(s.port()) + path);
    }
    std::string property(const std::u16string& path, velkPackageInfo which, HRESULT* hr = nullptr) {
        CInternalPackageHelper helper;
        VARIANT v;
        VariantInit(&v);
        const HRESULT result = helper.GetPackageInfo(path.c_str(), which, &v);
        if (hr != nullptr)
            *hr = result;
        std::string text = v.vt == VT_BSTR ? utf8(std::u16string(v.bstrVal, SysStringLen(v.bstrVal))) : "";
        VariantClear(&v);
        return text;
    }
    // Requests with a token parameter or credentials.
    static int credentialed(const WebServer& server) {
        int found = 0;
        for (const json& r : server.requests()) {
            if (r["path"].get<std::string>().find("token") != std::string::npos ||
                r["headers"].contains("Authorization"))
                ++found;
        }
        return found;
    }

    gnrtest::TempDir dir;
    helperlib::KeyFileSource keys{dir / "keys"};
    helperlibtest::ScriptedProvider ui;
    CountingSignOn signOn;
    helpertest::TestCertificates certs;
};

TEST_F(PackageRemote, InformationFileIsCachedAndReadAfterAFailedDownload) {
    std::u16string address;
    {
        WebServer server(dir.path(), secure({{"/roads.pkinfo", {{"body", ROADS_INFO}}}}));
        ASSERT_TRUE(server.running());
        address = url(server, "/roads.pkinfo");
        EXPECT_EQ(property(address, velkPackageInfoName), "Roads");
        ASSERT_FALSE(server.requests().empty());
        EXPECT_EQ(server.requests().back()["headers"]["User-Agent"], "Tervix FileHandler Package Download");
    }
    const fs::path cache = utf8(GenerateCachedPackageFilePath(address));
    EXPECT_EQ(readFile(cache / "cached.pkinfo"), ROADS_INFO);
    for (const auto& entry : fs::directory_iterator(cache))
        EXPECT_EQ(entry.path().filename(), "cached.pkinfo"); // no partial download left

    // The server is gone: the cached copy answers.
    HRESULT hr = E_FAIL;
    EXPECT_EQ(property(address, velkPackageInfoID, &hr), "abc");
    EXPECT_EQ(hr, S_OK);
    // Nothing cached and nothing downloaded: the read fails.
    property(u"https://portal.test:1/other.pkinfo", velkPackageInfoID, &hr);
    EXPECT_EQ(hr, E_FAIL);
}

// A newer information file cut short on its way keeps the cached one, whole and in use.
TEST_F(PackageRemote, CachedInformationFileSurvivesACutDownload) {
    const std::string streets = "<?xml version=\"1.0\"?>\n<info><id>def</id><name>Streets</name></info>\n";
    WebServer server(
        dir.path(), secure({{"/roads.pkinfo",
                             {{"answers", json::array({{{"body", ROADS_INFO}}, {{"body", streets}, {"cut", 30}}})}}}}));
    ASSERT_TRUE(server.running());
    const std::u16string address = url(server, "/roads.pkinfo");
    EXPECT_EQ(property(address, velkPackageInfoName), "Roads");
    EXPECT_EQ(property(address, velkPackageInfoName), "Roads");
    int gets = 0;
    for (const json& r : server.requests())
        gets += r["method"] == "GET" ? 1 : 0;
    EXPECT_EQ(gets, 2);
    const fs::path cache = utf8(GenerateCachedPackageFilePath(address));
    EXPECT_EQ(readFile(cache / "cached.pkinfo"), ROADS_INFO);
    for (const auto& entry : fs::directory_iterator(cache))
        EXPECT_EQ(entry.path().filename(), "cached.pkinfo");
}

TEST_F(PackageRemote, PlainHttpIsReadWithoutAToken) {
    WebServer server(dir.path(), plainRoutes({{"/roads.pkinfo", {{"body", ROADS_INFO}}}}));
    ASSERT_TRUE(server.running());
    signOn.portal = u16("https://portal.test:" + std::to_string(server.port()) + "/");
    EXPECT_EQ(property(url(server, "/roads.pkinfo", false), velkPackageInfoName), "Roads");
    EXPECT_EQ(signOn.tokenCalls, 0);
    EXPECT_EQ(credentialed(server), 0);
}

TEST_F(PackageRemote, DownloadedPackagesAreReadAndRemoved) {
    const fs::path package = dir / "roads.mpk";
    gnrarchivetest::write7z(package, {{"velkinfo/item.pkinfo", ROADS_INFO}, {"data/a.txt", "a"}});
    WebServer server(dir.path(),
                     secure({{"/roads.mpk", {{"file", package.string()}}}, {"/gone.mpk", {{"status", 404}}}}));
    ASSERT_TRUE(server.running());
    const fs::path temp = utf8(std::u16string(VelkOSDir::GetTempPathW()));
    auto downloads = [&] {
        int n = 0;
        for (const auto& entry : fs::directory_iterator(temp))
            n += entry.path().filename().string().rfind("pac", 0) == 0;
        return n;
    };
    const int before = downloads();
    EXPECT_EQ(property(url(server, "/roads.mpk"), velkPackageInfoName), "Roads");
    HRESULT hr = S_OK;
    property(url(server, "/gone.mpk"), velkPackageInfoName, &hr);
    EXPECT_EQ(hr, E_FAIL);
    EXPECT_EQ(downloads(), before);

    WebServer plain(dir.path(), plainRoutes({{"/roads.mpk", {{"file", package.string()}}}}));
    EXPECT_EQ(property(url(plain, "/roads.mpk", false), velkPackageInfoID), "abc");
    EXPECT_EQ(credentialed(plain), 0);
    EXPECT_EQ(downloads(), before);
}

// Advances by a fixed step at each reading, so that a download reaches its progress slots.
class StepClock final : public helperlib::Clock {
public:
    double seconds() override { return now_ += 0.3; }

private:
    double now_ = 0;
};

struct Canceller final : CWinInetInternetFileCallback {
    long Start(LPCWSTR, LPCWSTR, std::int64_t) override { return 0; }
    long Finish(bool) override { return 0; }
    long Update(std::int64_t, long, long, bool* carryOn) override {
        *carryOn = false;
        return 0;
    }
};

TEST_F(PackageRemote, PackagesDownloadIntoTheDownloadCache) {
    const fs::path package = dir / "roads.mpk";
    gnrarchivetest::write7z(package, {{"velkinfo/item.pkinfo", ROADS_INFO}});
    WebServer server(dir.path(), secure({{"/roads.mpk", {{"file", package.string()}}},
                                         {"/denied.mpk", {{"status", 403}}},
                                         {"/gone.mpk", {{"status", 404}}},
                                         {"/big.mpk", {{"size", 3000000}}},
                                         {"/cut.mpk", {{"file", package.string()}, {"cut", 10}}}}));
    ASSERT_TRUE(server.running());
    const fs::path cache = utf8(std::u16string(VelkOSDir::GetTempPathW())) + "velkpackagedownloadcache";
    using Access = PackageHelperAccess;
    struct Result {
        HRESULT hr;
        std::string path;
        int copy, downloaded;
    };
    auto check = [&](CInternalPackageHelper& helper, const std::u16string& location, const std::u16string& name,
                     const std::u16string& infoFile = u"/info/roads.pkinfo") {
        std::u16string path = infoFile;
        std::int32_t created = 0;
        int copy = -1, downloaded = -1;
        const HRESULT hr = Access::checkDownload(helper, location, u"abc", name, created, 42, path, copy, downloaded);
        return Result{hr, utf8(path), copy, downloaded};
    };

    CInternalPackageHelper helper;
    Result r = check(helper, url(server, "/roads.mpk"), u"Roads");
    EXPECT_EQ(r.hr, S_OK);
    EXPECT_EQ(r.path, (cache / "Roads.package").string());
    EXPECT_EQ(r.copy, 1);
    EXPECT_EQ(r.downloaded, 1);
    EXPECT_EQ(readFile(r.path), readFile(package));
    struct stat status {};
    ASSERT_EQ(::lstat(cache.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0700u);

    // A name from the information file never leads out of the cache.
    r = check(helper, url(server, "/roads.mpk"), u"../../evil");
    EXPECT_EQ(r.hr, S_OK);
    EXPECT_EQ(fs::path(r.path).parent_path(), cache);

    EXPECT_EQ(check(helper, url(server, "/denied.mpk"), u"Roads").hr, E_ACCESSDENIED);
    EXPECT_EQ(check(helper, url(server, "/gone.mpk"), u"Roads").hr, E_UNEXPECTED);
    EXPECT_EQ(check(helper, u"https://portal.test:1/none.mpk", u"Roads").hr, E_FAIL);
    EXPECT_EQ(check(helper, url(server, "/cut.mpk"), u"Roads").hr, E_FAIL);
    // None of these failed downloads touched the earlier package of the name, nor left a part.
    EXPECT_EQ(readFile(cache / "Roads.package"), readFile(package));
    for (const auto& entry : fs::directory_iterator(cache))
        EXPECT_EQ(entry.path().extension(), ".package") << entry.path();

    // A progress object that stops the download.
    StepClock clock;
    helperlib::setClock(&clock);
    Canceller canceller;
    Access::setClientCallback(helper, &canceller);
    EXPECT_EQ(check(helper, url(server, "/big.mpk"), u"Big").hr, E_ABORT);
    Access::setClientCallback(helper, nullptr);
    helperlib::setClock(nullptr);

    // Local packages: the location, or the ".lpk" beside the information file.
    r = check(helper, u"", u"Roads", u"/info/roads.pkinfo");
    EXPECT_EQ(r.hr, S_OK);
    EXPECT_EQ(r.path, "/info/Roads.lpk");
    EXPECT_EQ(r.downloaded, 0);
    r = check(helper, u"/data/p.mpk", u"Roads");
    EXPECT_EQ(r.path, "/data/p.mpk");

    // Unpacked before: the folder of the marker, nothing downloaded.
    const fs::path markers = dir / "Local" / "VELK" / "TervixPackageCache";
    fs::create_directories(markers);
    fs::create_directories(dir / "unpacked");
    std::ofstream(markers / "Roads_abc.cacheinfo")
        << "<VELK_PackageCacheInformation><Created>5</Created><UnpackedLocation>" << (dir / "unpacked").string()
        << "</UnpackedLocation></VELK_PackageCacheInformation>";
    r = check(helper, url(server, "/roads.mpk"), u"Roads");
    EXPECT_EQ(r.hr, S_OK);
    EXPECT_EQ(r.copy, 0);
    EXPECT_EQ(r.downloaded, 0);
    EXPECT_EQ(r.path, (dir / "unpacked").string());

    // Plain http downloads too, without a token.
    WebServer plain(dir.path(), plainRoutes({{"/roads.mpk", {{"file", package.string()}}}}));
    EXPECT_EQ(check(helper, url(plain, "/roads.mpk", false), u"Plain").hr, S_OK);
    EXPECT_EQ(credentialed(plain), 0);
}

// An information file served beside its package, naming the package's URL.
std::string remoteInfo(const std::string& id, const std::string& name, const std::u16string& location) {
    return "<?xml version=\"1.0\"?>\n<info><id>" + id + "</id><name>" + name +
           "</name><type>Map Package</type><created>1234567</created><packagelocation>" + utf8(location) +
           "</packagelocation></info>\n";
}

std::vector<std::string> namesIn(const fs::path& folder) {
    std::vector<std::string> found;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error))
        found.push_back(entry.path().filename().string());
    std::sort(found.begin(), found.end());
    return found;
}

TEST_F(PackageRemote, RemotePackagesUnpackThroughTheirInformationFile) {
    const fs::path package = dir / "roads.mpk";
    gnrarchivetest::write7z(package, {{"velkinfo/item.pkinfo", ROADS_INFO}, {"data/a.txt", "a"}});
    fs::create_directories(dir / "served");
    WebServer server(dir.path(), secure({{"/roads.mpk", {{"file", package.string()}}},
                                         {"/denied.mpk", {{"status", 403}}},
                                         {"/big.mpk", {{"size", 3000000}}},
                                         {"*", {{"file", (dir / "served" / "current.pkinfo").string()}}}}));
    WebServer plain(dir.path(), plainRoutes({{"/roads.mpk", {{"file", package.string()}}}}));
    ASSERT_TRUE(server.running());
    ASSERT_TRUE(plain.running());
    const fs::path cache = utf8(std::u16string(VelkOSDir::GetTempPathW())) + "velkpackagedownloadcache";
    const std::string base = (dir / "base").string();

    struct Result {
        HRESULT hr;
        std::string folder;
    };
    int served = 0;
    auto unpack = [&](const std::string& id, const std::string& name, const std::u16string& location,
                      CWinInetInternetFileCallback* progress = nullptr) {
        // A new address for each information file: its cached copy is kept per URL.
        std::ofstream(dir / "served" / "current.pkinfo", std::ios::trunc) << remoteInfo(id, name, location);
        const std::u16string address = url(server, "/info" + std::to_string(++served) + ".pkinfo");
        const std::u16string baseText = u16(base);
        BSTR folder = const_cast<BSTR>(baseText.c_str());
        long count = -1;
        velkPackageTarget target = velkPackageTargetFolder;
        CInternalPackageHelper helper;
        const HRESULT hr = helper.UnpackPackage(address.c_str(), u"", u"", progress, &target, &folder, &count);
        EXPECT_EQ(PackageHelperAccess::clientCallback(helper), nullptr);
        Result r{hr, "<unchanged>"};
        if (folder != baseText.c_str()) {
            r.folder = utf8(std::u16string(folder, SysStringLen(folder)));
            SysFreeString(folder);
        } else {
            EXPECT_EQ(count, 0);
        }
        return r;
    };

    // The downloaded package goes unless the user keeps downloads.
    Result r = unpack("abc", "Roads", url(server, "/roads.mpk"));
    ASSERT_EQ(r.hr, S_OK);
    EXPECT_EQ(readFile(fs::path(r.folder) / "data" / "a.txt"), "a");
    EXPECT_FALSE(fs::exists(fs::path(r.folder) / "velkinfo"));
    EXPECT_EQ(namesIn(cache), std::vector<std::string>{});
    ASSERT_TRUE(settingsstore::writeDword(PACKAGE_SETTINGS_KEY, "KeepDownloadFile", 1));
    r = unpack("k1", "Kept", url(server, "/roads.mpk"));
    ASSERT_EQ(r.hr, S_OK);
    EXPECT_EQ(readFile(cache / "Kept.package"), readFile(package));
    // A name from the information file stays inside the download cache.
    r = unpack("e1", "../../evil", url(server, "/roads.mpk"));
    ASSERT_EQ(r.hr, S_OK);
    EXPECT_EQ(namesIn(cache), (std::vector<std::string>{"Kept.package", "______evil.package"}));
    EXPECT_FALSE(fs::exists(cache.parent_path().parent_path() / "evil.package"));
    ASSERT_TRUE(settingsstore::writeDword(PACKAGE_SETTINGS_KEY, "KeepDownloadFile", 0));

    // Failures: nothing unpacked, no partial package.
    EXPECT_EQ(unpack("d1", "Denied", url(server, "/denied.mpk")).hr, E_ACCESSDENIED);
    StepClock clock;
    helperlib::setClock(&clock);
    Canceller canceller;
    EXPECT_EQ(unpack("b1", "Big", url(server, "/big.mpk"), &canceller).hr, E_ABORT);
    helperlib::setClock(nullptr);
    EXPECT_EQ(namesIn(cache), (std::vector<std::string>{"Kept.package", "______evil.package"}));

    // A package over plain http: unpacked, and no request carries a token.
    r = unpack("h1", "Plain", url(plain, "/roads.mpk", false));
    ASSERT_EQ(r.hr, S_OK);
    EXPECT_EQ(readFile(fs::path(r.folder) / "data" / "a.txt"), "a");
    EXPECT_FALSE(plain.requests().empty());
    EXPECT_EQ(credentialed(plain), 0);
    EXPECT_EQ(credentialed(server), 0);
    EXPECT_EQ(signOn.tokenCalls, 0);
    // Every unpack made one folder below the base.
    EXPECT_EQ(namesIn(base).size(), 4u);
}

TEST_F(PackageRemote, UnpackURLSignsInAndDownloads) {
    const fs::path package = dir / "roads.mpk";
    gnrarchivetest::write7z(package, {{"velkinfo/item.pkinfo", ROADS_INFO}, {"data/a.txt", "a"}});
    WebServer server(dir.path(),
                     secure({{"/roads.mpk", {{"file", package.string()}}}, {"/gone.mpk", {{"status", 404}}}}));
    ASSERT_TRUE(server.running());
    const fs::path target = dir / "target";
    fs::create_directories(target);
    std::ofstream(target / "old.txt") << "old";
    const std::string temp = helperlib::processTempFolder();
    auto downloads = [&] {
        int n = 0;
        for (const std::string& name : namesIn(temp))
            n += name.rfind("pk", 0) == 0 && name.ends_with(".tmp");
        return n;
    };
    CInternalPackageHelper helper;
    BSTR name = nullptr, id = nullptr, type = nullptr;
    auto unpackURL = [&](const std::u16string& location) {
        return helper.UnpackURL(location.c_str(), u16(target.string()).c_str(), u"user", u"pass word", &name, &id,
                                &type);
    };
    EXPECT_EQ(unpackURL(url(server, "/gone.mpk")), E_FAIL);
    EXPECT_EQ(readFile(target / "old.txt"), "old");
    EXPECT_EQ(downloads(), 0);
    EXPECT_EQ(name, nullptr);

    ASSERT_EQ(unpackURL(url(server, "/roads.mpk")), S_OK);
    EXPECT_EQ(utf8(std::u16string(name, SysStringLen(name))), "Roads");
    EXPECT_EQ(utf8(std::u16string(id, SysStringLen(id))), "abc");
    SysFreeString(name);
    SysFreeString(id);
    SysFreeString(type);
    EXPECT_EQ(readFile(target / "data" / "a.txt"), "a");
    EXPECT_FALSE(fs::exists(target / "old.txt"));
    EXPECT_TRUE(fs::is_regular_file(target / "velkinfo" / "item.pkinfo"));
    EXPECT_EQ(downloads(), 0);
    EXPECT_EQ(signOn.signedInAs, "user:pass word");
    EXPECT_EQ(signOn.credentialCalls, 2);
    EXPECT_EQ(signOn.signOuts, 3); // before each sign-in, and after the unpack
    ASSERT_FALSE(server.requests().empty());
    EXPECT_EQ(server.requests().back()["headers"]["Referer"], "https://portal.test/referer");
    EXPECT_EQ(server.requests().back()["headers"]["User-Agent"], "Tervix FileHandler Package Download");

    // A refused sign-in is answered as it is, before anything is downloaded.
    const std::size_t requests = server.requests().size();
    signOn.signInResult = static_cast<HRESULT>(0x80070056u);
    name = id = type = nullptr;
    EXPECT_EQ(unpackURL(url(server, "/roads.mpk")), static_cast<HRESULT>(0x80070056u));
    EXPECT_EQ(server.requests().size(), requests);
}

} // namespace
