#include "WebTestFixture.h"
#include "gnrtest/CommaLocale.h"
#include "helperlib/util/Text.h"

#include <clocale>
#include <cstdio>
#include <fstream>
#include <iterator>

#include <fcntl.h>
#include <unistd.h>

using namespace helpertest;
using namespace TervixFileHelperLibEx;

namespace {

constexpr std::int64_t MiB = 1048576;
const std::string USER_PATH = "/sharing/content/users/jdoe@org%20x";
const std::string ITEM_PATH = USER_PATH + "/items/it%201";
const std::string ITEM_OK = R"({"id":"it 1","success":true})";

std::string readAll(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void writeAll(const std::filesystem::path& p, const std::string& bytes) {
    std::ofstream(p, std::ios::binary) << bytes;
}

// Bytes that differ from one offset to the next, so a part from the wrong offset shows.
std::string pattern(std::int64_t size) {
    std::string bytes(static_cast<std::size_t>(size), '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
    return bytes;
}

std::string run(const std::string& command) {
    std::string out;
    if (FILE* p = ::popen(command.c_str(), "r")) {
        char buffer[4096];
        std::size_t n = 0;
        while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0)
            out.append(buffer, n);
        ::pclose(p);
    }
    return out;
}

std::string q(const std::string& s) {
    return "'" + s + "'";
}

// What Python's own parsers read in request `index` of the server's log.
json python(const WebServer& server, std::size_t index, const std::string& mode,
            const std::filesystem::path& out = {}) {
    std::string command = std::string(GNR_PYTHON3) + " " + q(GNR_MULTIPART_FORM) + " " + mode + " " +
                          q(server.logPath().string()) + " " + std::to_string(index);
    if (!out.empty())
        command += " " + q(out.string());
    const std::string text = run(command);
    return mode == "body" ? json() : json::parse(text, nullptr, false);
}

std::vector<std::string> names(const json& form) {
    std::vector<std::string> list;
    for (const json& part : form["parts"])
        list.push_back(part["name"].get<std::string>());
    return list;
}

const json& part(const json& form, const std::string& name) {
    for (const json& p : form["parts"]) {
        if (p["name"] == name)
            return p;
    }
    static const json none = json::object();
    return none;
}

std::string boundaryOf(const json& request) {
    const std::string type = request["headers"]["Content-Type"].get<std::string>();
    return type.substr(type.find("boundary=") + 9);
}

// The indices of the requests whose path starts so.
std::vector<std::size_t> requestsTo(const WebServer& server, const std::string& path) {
    std::vector<std::size_t> list;
    const auto all = server.requests();
    for (std::size_t i = 0; i < all.size(); ++i) {
        if (all[i]["method"] == "POST" && all[i]["path"].get<std::string>().rfind(path, 0) == 0)
            list.push_back(i);
    }
    return list;
}

class Uploads : public WebRequest {
protected:
    void SetUp() override {
        WebRequest::SetUp();
        helperlib::setClock(&clock);
        signOn.user = u"jdoe@org x";
        signOn.token = u"fresh tok";
    }
    std::u16string path(const std::string& name) { return (dir / name).u16string(); }
    std::filesystem::path make(const std::string& name, const std::string& bytes) {
        writeAll(dir / name, bytes);
        return dir / name;
    }
    // A server over TLS (the token never travels in the clear), the sharing URL on it.
    std::unique_ptr<WebServer> portal(json routesJson) {
        trustTestCA();
        WebServer::Options o = routes(std::move(routesJson));
        o.cert = certs.serverCert;
        o.key = certs.serverKey;
        auto server = std::make_unique<WebServer>(dir.path(), o);
        signOn.sharing = u16("https://portal.test:" + std::to_string(server->port()) + "/");
        return server;
    }
    struct Result {
        int code;
        std::u16string id, error;
    };
    Result upload(const WebServer& server, const std::u16string& file, const std::u16string& thumbnail,
                  velkUploadType type = velkUploadTypeLayerPackage, double e1 = 0, double e2 = 0, double e3 = 0,
                  double e4 = 0, const std::u16string& description = u"desc", const std::u16string& tags = u"t1,t2",
                  CWinInetInternetFileCallback* callback = nullptr) {
        CWinInetHelper helper;
        BSTR error = nullptr, id = nullptr;
        const int code = helper.Upload(callback, u"agent", url(server, "portal.test", "/upload?f=json").c_str(), u"",
                                       file.c_str(), thumbnail.c_str(), e1, e2, e3, e4, true, false, type, tags.c_str(),
                                       u"snip", description.c_str(), u"access", nullptr, &error, &id);
        Result r{code, id ? id : u"", error ? error : u""};
        SysFreeString(error);
        SysFreeString(id);
        return r;
    }
    Result inParts(const std::u16string& file, const std::u16string& folder = u"",
                   CWinInetInternetFileCallback* callback = nullptr, velkUploadType type = velkUploadTypeLayerPackage) {
        CWinInetHelper helper;
        BSTR error = nullptr, id = nullptr;
        const int code =
            helper.UploadInParts(callback, u"agent", u"t k", u"", file.c_str(), folder.c_str(), u"", 0, 0, 0, 0, false,
                                 false, type, u"tags", u"snip", u"desc", u"acc", nullptr, &error, &id);
        Result r{code, id ? id : u"", error ? error : u""};
        SysFreeString(error);
        SysFreeString(id);
        return r;
    }
    // The last POST's body and its parse.
    std::string body(const WebServer& server, std::size_t index) {
        python(server, index, "body", dir / "body.bin");
        return readAll(dir / "body.bin");
    }

    StepClock clock{0.3};
};

TEST_F(Uploads, GoldenItemFormWithThumbnail) {
    WebServer server(dir.path(), routes({{"*", {{"body", ITEM_OK}}}}));
    const std::string content = std::string("PK\x03\x04", 4) + "data";
    make("pkg.mpk", content);
    make("thumb.PNG", "\x89PNG-bytes");
    const Result r = upload(server, path("pkg.mpk"), path("thumb.PNG"));
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.id, u"it 1");
    const auto got = server.requests();
    ASSERT_EQ(got.size(), 2u); // the probe, the post
    const std::string d = "--" + boundaryOf(got[1]);
    auto field = [&](const std::string& n, const std::string& v) {
        return d + "\r\nContent-Disposition: form-data; name=\"" + n + "\"\r\n\r\n" + v + "\r\n";
    };
    const std::string expected =
        "\r\n" + field("name", "pkg") + field("type", "Layer Package") +
        field("typeKeywords", "Data,Layer Package,Hollund,Vessmar,Tervix Ostreva,lpk") + field("description", "desc") +
        field("snippet", "snip") + field("extent", "") + field("accessInformation", "access") +
        field("spatialReference", "") + field("overwrite", "true") + field("loadFrom", "on") +
        field("MAX_FILE_SIZE", "500000") + d +
        "\r\nContent-Disposition: form-data; name=\"file\"; filename=\"pkg.mpk\"\r\nContent-Type: "
        "application/x-zip-compressed\r\n\r\n" +
        content + "\r\n" + d +
        "\r\nContent-Disposition: form-data; name=\"thumbnail\"; filename=\"thumb.PNG\"\r\nContent-Type: "
        "image/PNG\r\n\r\n" +
        "\x89PNG-bytes" + "\r\n" + field("title", "pkg") + field("tags", "t1,t2") + d + "--\r\n";
    EXPECT_EQ(body(server, 1), expected);

    const json form = python(server, 1, "form");
    ASSERT_TRUE(form.is_object());
    EXPECT_TRUE(form["multipart"].get<bool>());
    EXPECT_EQ(form["length"], form["received"]);
    EXPECT_EQ(names(form), (std::vector<std::string>{"name", "type", "typeKeywords", "description", "snippet", "extent",
                                                     "accessInformation", "spatialReference", "overwrite", "loadFrom",
                                                     "MAX_FILE_SIZE", "file", "thumbnail", "title", "tags"}));
    EXPECT_EQ(part(form, "file")["filename"], "pkg.mpk");
    EXPECT_EQ(part(form, "file")["size"], content.size());
    EXPECT_EQ(part(form, "file")["type"], "application/x-zip-compressed");
    EXPECT_EQ(part(form, "thumbnail")["type"], "image/png");
    EXPECT_EQ(part(form, "MAX_FILE_SIZE")["value"], "500000");
}

TEST_F(Uploads, FormFieldsOfNamesServicesAndTexts) {
    WebServer server(dir.path(), routes({{"*", {{"body", ITEM_OK}}}}));
    make("My Map.mpk", "bytes");
    struct Case {
        const char* name;
        std::u16string file, thumbnail;
        velkUploadType type;
        std::u16string description, tags;
        std::vector<std::pair<std::string, std::string>> values;
        std::vector<std::string> order;
    } cases[] = {
        {"spaces and no thumbnail",
         path("My Map.mpk"),
         u"",
         velkUploadTypeLayerPackage,
         u"desc",
         u"t",
         {{"name", "My_Map"}, {"title", "My Map"}},
         {"name", "type", "typeKeywords", "description", "snippet", "extent", "accessInformation", "spatialReference",
          "overwrite", "loadFrom", "MAX_FILE_SIZE", "file", "title", "tags"}},
        {"a thumbnail that is missing",
         path("My Map.mpk"),
         path("none.png"),
         velkUploadTypeLayerPackage,
         u"d",
         u"t",
         {},
         {"name", "type", "typeKeywords", "description", "snippet", "extent", "accessInformation", "spatialReference",
          "overwrite", "loadFrom", "MAX_FILE_SIZE", "file", "title", "tags"}},
        {"a service",
         u"https://maps.test/arcgis/rest/services/Roads/MapServer",
         u"",
         velkUploadTypeMapService,
         u"d",
         u"t",
         {{"title", "Roads"},
          {"url", "https://maps.test/arcgis/rest/services/Roads/MapServer"},
          {"type", "Map Service"},
          {"MAX_FILE_SIZE", "500000\r\n"}},
         {"type", "typeKeywords", "description", "snippet", "extent", "accessInformation", "spatialReference",
          "overwrite", "loadFrom", "MAX_FILE_SIZE", "url", "title", "tags"}},
        {"line breaks",
         path("My Map.mpk"),
         u"",
         velkUploadTypeLayerPackage,
         u"a\r\nb",
         u"x\r\ny",
         {{"description", "a<br>b"}, {"tags", "x\r\ny"}},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::size_t index = server.requests().size() + 1;
        EXPECT_EQ(upload(server, c.file, c.thumbnail, c.type, 0, 0, 0, 0, c.description, c.tags).code, 1);
        const json form = python(server, index, "form");
        ASSERT_TRUE(form.is_object());
        EXPECT_EQ(form["length"], form["received"]);
        if (!c.order.empty()) {
            EXPECT_EQ(names(form), c.order);
        }
        for (const auto& [name, value] : c.values)
            EXPECT_EQ(part(form, name)["value"], value) << name;
        if (c.type == velkUploadTypeLayerPackage) {
            EXPECT_EQ(part(form, "file")["filename"], "My Map.mpk");
        }
    }
}

TEST_F(Uploads, ExtentIgnoresACommaLocale) {
    WebServer server(dir.path(), routes({{"*", {{"body", ITEM_OK}}}}));
    make("p.mpk", "x");
    gnrtest::CommaLocale comma(dir / "locales");
    if (!comma.active())
        GTEST_SKIP() << "localedef could not make a comma locale";
    char probe[16];
    std::snprintf(probe, sizeof probe, "%.1f", 1.5);
    ASSERT_STREQ(probe, "1,5");
    const std::string before = std::setlocale(LC_NUMERIC, nullptr);
    EXPECT_EQ(upload(server, path("p.mpk"), u"", velkUploadTypeLayerPackage, 1, 2, 3, 4).code, 1);
    auto extent = [&] { return part(python(server, server.requests().size() - 1, "form"), "extent")["value"]; };
    EXPECT_EQ(extent(), "1.000000, 2.000000, 3.000000, 4.000000");
    EXPECT_EQ(std::setlocale(LC_NUMERIC, nullptr), before);
    EXPECT_EQ(upload(server, path("p.mpk"), u"", velkUploadTypeLayerPackage, -0.5, 12.5, 0, 0).code, 1);
    EXPECT_EQ(extent(), "-0.500000, 12.500000, 0.000000, 0.000000");
    EXPECT_EQ(upload(server, path("p.mpk"), u"").code, 1);
    EXPECT_EQ(extent(), "");
}

TEST_F(Uploads, FileChecksSizeLimitAndRefusals) {
    WebServer server(dir.path(),
                     routes({{"/bad", {{"body", R"({"error":{"code":400,"message":"Bad item","details":["d1"]}})"}}},
                             {"*", {{"body", ITEM_OK}}}}));
    EXPECT_EQ(upload(server, path("missing.lpk"), u"").code, 9);
    EXPECT_TRUE(server.requests().empty());
    // The scene package is checked in parts only, the map package by none.
    EXPECT_EQ(upload(server, path("missing.spk"), u"", velkUploadTypeScenePackage).code, 1);
    EXPECT_EQ(upload(server, path("missing.mpk"), u"", velkUploadTypeMapPackage).code, 1);
    EXPECT_EQ(inParts(path("missing.spk"), u"", nullptr, velkUploadTypeScenePackage).code, 9);

    // Sparse files: one byte over 2 GiB is refused before anything is sent; exactly 2 GiB passes
    // the check (and the ftp URL then refuses).
    for (std::int64_t size : {std::int64_t{2147483649}, std::int64_t{2147483648}}) {
        const int fd = ::open((dir / "big.lpk").c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0600);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::ftruncate(fd, size), 0);
        ::close(fd);
        CWinInetHelper helper;
        BSTR error = nullptr, id = nullptr;
        EXPECT_EQ(helper.Upload(nullptr, u"a", u"ftp://portal.test/x", u"", path("big.lpk").c_str(), u"", 0, 0, 0, 0,
                                false, false, velkUploadTypeLayerPackage, u"", u"", u"", u"", nullptr, &error, &id),
                  size > 2147483648 ? 11 : 10);
    }

    make("p.lpk", "x");
    CWinInetHelper helper;
    BSTR error = nullptr, id = nullptr;
    EXPECT_EQ(helper.Upload(nullptr, u"a", url(server, "portal.test", "/bad").c_str(), u"", path("p.lpk").c_str(), u"",
                            0, 0, 0, 0, false, false, velkUploadTypeLayerPackage, u"", u"", u"", u"", nullptr, &error,
                            &id),
              30);
    EXPECT_EQ(std::u16string(helperlib::view(error)), u"Bad item");
    EXPECT_EQ(id, nullptr);
    SysFreeString(error);
}

// A server that reads the form and hangs up: the end of the request fails.
TEST_F(Uploads, FailedSendingSteps) {
    settingsstore::writeDword(helperlib::ONLINE_KEY, "Show Error Messages", 1);
    WebServer server(dir.path(), routes({{"*", {{"hang_up", true}}}}));
    make("p.lpk", "bytes");
    EXPECT_EQ(upload(server, path("p.lpk"), u"").code, 0);
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].caption, u"Internet Error Message - Calling HttpEndRequest()");
    EXPECT_FALSE(ui.boxes[0].text.empty());

    // In parts the text goes to the log after " FAILED", and the part is sent again.
    settingsstore::writeDword(helperlib::ONLINE_KEY, "Show Error Messages", 0);
    auto portalServer = portal({{USER_PATH + "/addItem", {{"body", ITEM_OK}}},
                                {ITEM_PATH + "/addPart", {{"answers", {{{"hang_up", true}}, {{"body", ITEM_OK}}}}}},
                                {ITEM_PATH + "/commit", {{"body", ITEM_OK}}}});
    EXPECT_EQ(inParts(path("p.lpk")).code, 1);
    EXPECT_EQ(requestsTo(*portalServer, ITEM_PATH + "/addPart").size(), 2u);
    const std::string log = logText();
    const std::size_t failed = log.find(" FAILED");
    ASSERT_NE(failed, std::string::npos);
    EXPECT_NE(log.find("Error Details :", failed), std::string::npos);
    EXPECT_EQ(ui.boxes.size(), 1u);
}

TEST_F(Uploads, ProgressOfALargerUploadAndAStop) {
    WebServer server(dir.path(), routes({{"*", {{"body", ITEM_OK}}}}));
    make("big.lpk", pattern(2 * MiB));
    Recorder recorder;
    EXPECT_EQ(upload(server, path("big.lpk"), u"", velkUploadTypeLayerPackage, 0, 0, 0, 0, u"d", u"t", &recorder).code,
              1);
    const json post = server.requests().back();
    const std::int64_t total = std::stoll(post["headers"]["Content-Length"].get<std::string>());
    EXPECT_EQ(recorder.starts, std::vector<std::int64_t>{total});
    ASSERT_FALSE(recorder.updates.empty());
    EXPECT_EQ(recorder.updates.back().done, total);
    EXPECT_EQ(recorder.updates.back().left, 1);
    EXPECT_EQ(recorder.updates.back().rate, 1);
    EXPECT_EQ(recorder.finishes, std::vector<bool>{true});
    python(server, server.requests().size() - 1, "form", dir / "file.bin");
    EXPECT_EQ(readAll(dir / "file.bin"), pattern(2 * MiB));

    Recorder stopper;
    stopper.cancelAfter = 1;
    EXPECT_EQ(upload(server, path("big.lpk"), u"", velkUploadTypeLayerPackage, 0, 0, 0, 0, u"d", u"t", &stopper).code,
              2);
    EXPECT_EQ(stopper.finishes, std::vector<bool>{false});
    EXPECT_EQ(stopper.updates.size(), 2u);
}

TEST_F(Uploads, UpdateSendsTheFieldsWithoutTheFile) {
    auto server = portal({{ITEM_PATH + "/update", {{"body", R"({"success":true})"}}},
                          {"*", {{"body", R"({"success":false,"error":{"code":403,"message":"No access"}})"}}}});
    make("pkg.mpk", "file bytes");
    make("t.png", "png");
    auto update = [&](const std::u16string& item, const std::u16string& file, BSTR* error) {
        CWinInetHelper helper;
        BSTR id = SysAllocString(item.c_str());
        const int code =
            helper.Update(nullptr, u"a", u"t k", u"", id, file.c_str(), u"", path("t.png").c_str(), 0, 0, 0, 0, false,
                          false, velkUploadTypeLayerPackage, u"tags", u"s", u"d", u"a", nullptr, error);
        SysFreeString(id);
        return code;
    };
    BSTR error = nullptr;
    EXPECT_EQ(update(u"it 1", path("pkg.mpk"), &error), 1);
    const auto got = server->requests();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[1]["path"], ITEM_PATH + "/update?token=t%20k&f=json");
    const json form = python(*server, 1, "form");
    EXPECT_EQ(form["length"], form["received"]);
    EXPECT_EQ(part(form, "file"), json::object());
    EXPECT_EQ(part(form, "MAX_FILE_SIZE")["value"], "500000\r\n");
    EXPECT_EQ(part(form, "thumbnail")["filename"], "t.png");
    EXPECT_EQ(part(form, "title")["value"], "pkg");
    EXPECT_NE(logText().find("Updating item info"), std::string::npos);

    EXPECT_EQ(update(u"other", path("pkg.mpk"), &error), 30);
    EXPECT_EQ(std::u16string(helperlib::view(error)), u"No access");
    SysFreeString(error);
    error = nullptr;
    EXPECT_EQ(update(u"it 1", path("gone.mpk"), &error), 9);
    EXPECT_EQ(server->requests().size(), 4u);
}

TEST_F(Uploads, TokenNeverOverPlainHttp) {
    WebServer server(dir.path(), routes({{"*", {{"body", ITEM_OK}}}}));
    signOn.sharing = u16("http://portal.test:" + std::to_string(server.port()) + "/");
    make("pkg.mpk", "bytes");
    CWinInetHelper helper;
    BSTR id = SysAllocString(u"it 1");
    BSTR error = nullptr;
    EXPECT_EQ(helper.Update(nullptr, u"a", u"t k", u"", id, path("pkg.mpk").c_str(), u"", u"", 0, 0, 0, 0, false, false,
                            velkUploadTypeLayerPackage, u"", u"", u"", u"", nullptr, &error),
              30);
    SysFreeString(id);
    EXPECT_EQ(inParts(path("pkg.mpk")).code, 30);
    EXPECT_TRUE(server.requests().empty());
}

// Parts of 1 MiB of a 2.5 MiB file, the setting changed during the upload.
TEST_F(Uploads, PartsFromTheirOffsets) {
    auto server = portal({{USER_PATH + "/addItem", {{"body", ITEM_OK}}},
                          {ITEM_PATH + "/addPart", {{"body", ITEM_OK}}},
                          {ITEM_PATH + "/commit", {{"body", ITEM_OK}}}});
    settingsstore::writeDword(helperlib::ONLINE_KEY, "Upload File Part Size", 1);
    const std::string content = pattern(5 * MiB / 2);
    make("My Map.lpk", content);
    struct Changer final : CWinInetInternetFileCallback {
        long Start(LPCWSTR caption, LPCWSTR file, std::int64_t total) override {
            starts.push_back({caption, file, total});
            return 0;
        }
        long Finish(bool ok) override {
            finishes.push_back(ok);
            return 0;
        }
        long Update(std::int64_t done, long left, long rate, bool*) override {
            settingsstore::writeDword(helperlib::ONLINE_KEY, "Upload File Part Size", 2);
            last = {done, left, rate};
            return 0;
        }
        struct S {
            std::u16string caption, file;
            std::int64_t total;
        };
        std::vector<S> starts;
        std::vector<bool> finishes;
        Recorder::U last{};
    } changer;
    const Result r = inParts(path("My Map.lpk"), u"", &changer);
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.id, u"it 1");
    ASSERT_EQ(changer.starts.size(), 1u);
    EXPECT_EQ(changer.starts[0].caption, u"上传文件");
    EXPECT_EQ(changer.starts[0].file, u"My Map.lpk");
    EXPECT_EQ(changer.starts[0].total, static_cast<std::int64_t>(content.size()));
    EXPECT_EQ(changer.last.done, static_cast<std::int64_t>(content.size()));
    EXPECT_EQ(changer.finishes, std::vector<bool>{true});

    const std::vector<std::size_t> addItem = requestsTo(*server, USER_PATH + "/addItem");
    ASSERT_EQ(addItem.size(), 1u);
    const json query = python(*server, addItem[0], "query");
    EXPECT_EQ(query,
              json::parse(
                  R"([["token","t k"],["f","json"],["async","true"],["multipart","true"],["filename","My Map.lpk"]])"));
    EXPECT_NE(server->requests()[addItem[0]]["path"].get<std::string>().find("&filename=My%20Map.lpk"),
              std::string::npos);
    const json itemForm = python(*server, addItem[0], "form");
    EXPECT_EQ(part(itemForm, "file")["size"], 0);
    EXPECT_EQ(part(itemForm, "name")["value"], "My_Map");

    const std::vector<std::size_t> parts = requestsTo(*server, ITEM_PATH + "/addPart");
    ASSERT_EQ(parts.size(), 3u);
    for (std::size_t i = 0; i < parts.size(); ++i) {
        SCOPED_TRACE(i);
        const json form = python(*server, parts[i], "form", dir / "part.bin");
        EXPECT_EQ(form["length"], form["received"]);
        EXPECT_EQ(names(form), (std::vector<std::string>{"file", "partNum"}));
        EXPECT_EQ(part(form, "file")["type"], "application/octet-stream");
        EXPECT_EQ(part(form, "file")["filename"], "My Map.lpk");
        EXPECT_EQ(part(form, "partNum")["value"], std::to_string(i + 1));
        EXPECT_EQ(readAll(dir / "part.bin"), content.substr(i * MiB, MiB));
        EXPECT_EQ(server->requests()[parts[i]]["path"], ITEM_PATH + "/addPart?token=t%20k&f=json");
    }
    EXPECT_EQ(requestsTo(*server, ITEM_PATH + "/commit").size(), 1u);
    EXPECT_EQ(server->requests()[requestsTo(*server, ITEM_PATH + "/commit")[0]]["path"],
              ITEM_PATH + "/commit?token=fresh%20tok&f=json");

    const std::string log = logText();
    for (const char* line :
         {"Uploading file in Multiple Parts", "Multipart post started", "File Size 2", "Part 1 uploading ...",
          "Part 3 uploading ...", " SUCCESS 1048576", " SUCCESS 2621440", "Committing File Upload ... "})
        EXPECT_NE(log.find(line), std::string::npos) << line;
    for (const char* secret : {"t%20k", "t k", "fresh"})
        EXPECT_EQ(log.find(secret), std::string::npos) << secret;
}

TEST_F(Uploads, RefusedPartsAndARenewedToken) {
    const std::string busy = R"({"error":{"code":500,"message":"Busy","details":["try","again"]}})";
    const std::string invalid = R"({"error":{"code":498,"message":"Invalid token."}})";
    auto server =
        portal({{USER_PATH + "/addItem", {{"body", ITEM_OK}}},
                {ITEM_PATH + "/addPart",
                 {{"answers", {{{"body", busy}}, {{"body", ITEM_OK}}, {{"body", invalid}}, {{"body", ITEM_OK}}}}}},
                {ITEM_PATH + "/commit", {{"body", ITEM_OK}}}});
    settingsstore::writeDword(helperlib::ONLINE_KEY, "Upload File Part Size", 1);
    const std::string content = pattern(3 * MiB / 2);
    make("p.lpk", content);
    signOn.renewals = {u"new tok"};
    signOn.token = u"new tok";
    EXPECT_EQ(inParts(path("p.lpk")).code, 1);
    const std::vector<std::size_t> parts = requestsTo(*server, ITEM_PATH + "/addPart");
    ASSERT_EQ(parts.size(), 4u);
    const std::vector<std::string> numbers{"1", "1", "2", "2"};
    const std::vector<std::string> tokens{"t%20k", "t%20k", "t%20k", "new%20tok"};
    for (std::size_t i = 0; i < parts.size(); ++i) {
        SCOPED_TRACE(i);
        const json form = python(*server, parts[i], "form", dir / "part.bin");
        EXPECT_EQ(part(form, "partNum")["value"], numbers[i]);
        EXPECT_EQ(readAll(dir / "part.bin"), content.substr(std::stoul(numbers[i]) * MiB - MiB, MiB));
        EXPECT_EQ(server->requests()[parts[i]]["path"], ITEM_PATH + "/addPart?token=" + tokens[i] + "&f=json");
    }
    const std::string log = logText();
    EXPECT_NE(log.find(" FAILED"), std::string::npos);
    EXPECT_NE(log.find("Error Details : Message : Busy  Details : try\r\nagain"), std::string::npos);
    EXPECT_NE(log.find("Error Details : Message : Invalid token."), std::string::npos);
    EXPECT_EQ(log.find("new tok"), std::string::npos);
}

// The failure counter goes back to 0 only after more than five successes in a row.
TEST_F(Uploads, FailureLimit) {
    const json fail = {{"body", R"({"error":{"code":500,"message":"Busy"}})"}};
    const json ok = {{"body", ITEM_OK}};
    struct Case {
        int successesBetween;
        int result;
    } cases[] = {{5, 30}, {6, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.successesBetween);
        json answers = json::array();
        for (int i = 0; i < 20; ++i)
            answers.push_back(fail);
        for (int i = 0; i < c.successesBetween; ++i)
            answers.push_back(ok);
        answers.push_back(fail);
        answers.push_back(ok);
        auto server = portal({{USER_PATH + "/addItem", {{"body", ITEM_OK}}},
                              {ITEM_PATH + "/addPart", {{"answers", answers}}},
                              {ITEM_PATH + "/commit", {{"body", ITEM_OK}}},
                              {ITEM_PATH + "/cancel", {{"body", R"({"success":true})"}}}});
        settingsstore::writeDword(helperlib::ONLINE_KEY, "Upload File Part Size", 1);
        make("p.lpk", pattern(13 * MiB / 2));
        EXPECT_EQ(inParts(path("p.lpk")).code, c.result);
        EXPECT_EQ(requestsTo(*server, ITEM_PATH + "/addPart").size(), c.result == 30 ? 26u : 28u);
        EXPECT_EQ(requestsTo(*server, ITEM_PATH + "/cancel").size(), c.result == 30 ? 1u : 0u);
        EXPECT_EQ(requestsTo(*server, ITEM_PATH + "/commit").size(), c.result == 30 ? 0u : 1u);
    }
}

TEST_F(Uploads, StopEmptyFileFolderAndCommitWithoutId) {
    auto server = portal({{USER_PATH + "/addItem", {{"body", ITEM_OK}}},
                          {USER_PATH + "/abc/addItem", {{"body", ITEM_OK}}},
                          {ITEM_PATH + "/addPart", {{"body", ITEM_OK}}},
                          {USER_PATH + "/abc/items/it%201/addPart", {{"body", ITEM_OK}}},
                          {ITEM_PATH + "/commit", {{"body", ITEM_OK}}},
                          {USER_PATH + "/abc/items/it%201/commit", {{"body", R"({"success":true})"}}},
                          {"*", {{"body", R"({"success":true})"}}}});
    settingsstore::writeDword(helperlib::ONLINE_KEY, "Upload File Part Size", 1);
    make("p.lpk", pattern(5 * MiB / 2));

    // A stop during the first part.
    Recorder stopper;
    stopper.cancelAfter = 0;
    EXPECT_EQ(inParts(path("p.lpk"), u"", &stopper).code, 30);
    EXPECT_EQ(stopper.finishes, (std::vector<bool>{false, true}));
    ASSERT_GE(stopper.updates.size(), 2u);
    EXPECT_EQ(stopper.updates.back().left, 1);
    EXPECT_EQ(stopper.updates.back().rate, 1);
    EXPECT_EQ(requestsTo(*server, ITEM_PATH + "/cancel").size(), 1u);
    EXPECT_TRUE(requestsTo(*server, ITEM_PATH + "/commit").empty());
    EXPECT_NE(logText().find(" USER ABORTED"), std::string::npos);

    // An empty file: no part, the progress started and ended, the commit.
    make("empty.lpk", "");
    Recorder quiet;
    const std::size_t partsBefore = requestsTo(*server, ITEM_PATH + "/addPart").size();
    EXPECT_EQ(inParts(path("empty.lpk"), u"", &quiet).code, 1);
    EXPECT_EQ(requestsTo(*server, ITEM_PATH + "/addPart").size(), partsBefore);
    EXPECT_EQ(quiet.starts, std::vector<std::int64_t>{0});
    EXPECT_EQ(quiet.finishes, std::vector<bool>{true});
    EXPECT_EQ(requestsTo(*server, ITEM_PATH + "/commit").size(), 1u);

    // A folder in all four URLs; a commit without "id" cancels.
    const Result r = inParts(path("p.lpk"), u"abc");
    EXPECT_EQ(r.code, 30);
    EXPECT_EQ(r.id, u"");
    for (const char* step : {"/addItem", "/items/it%201/addPart", "/items/it%201/commit", "/items/it%201/cancel"})
        EXPECT_FALSE(requestsTo(*server, USER_PATH + "/abc" + step).empty()) << step;
}

TEST_F(Uploads, AwkwardFileNameStaysOneParameterAndOnePart) {
    auto server = portal({{USER_PATH + "/addItem", {{"body", ITEM_OK}}},
                          {ITEM_PATH + "/addPart", {{"body", ITEM_OK}}},
                          {ITEM_PATH + "/commit", {{"body", ITEM_OK}}}});
    const std::string name = "a\"b&x=1#?.mpk";
    make(name, "bytes");
    EXPECT_EQ(inParts(path(name), u"", nullptr, velkUploadTypeMapPackage).code, 1);
    const std::size_t addItem = requestsTo(*server, USER_PATH + "/addItem").at(0);
    EXPECT_EQ(
        python(*server, addItem, "query"),
        json::parse(
            R"([["token","t k"],["f","json"],["async","true"],["multipart","true"],["filename","a\"b&x=1#?.mpk"]])"));
    for (std::size_t index : {addItem, requestsTo(*server, ITEM_PATH + "/addPart").at(0)}) {
        const json form = python(*server, index, "form");
        int files = 0;
        for (const json& p : form["parts"])
            files += p["filename"].is_string() ? 1 : 0;
        EXPECT_EQ(files, 1);
        EXPECT_EQ(part(form, "file")["filename"], "a%22b&x=1#?.mpk");
    }
}

} // namespace
