// Rule packages and 7-Zip archives: listing, resolve-map documents, item reads, damaged files,
// the thread's locale and the archive lock.
#include "AdaptorTestSupport.h"
#include "ArchiveLockProbe.h"

#include "ArchiveReader.h"
#include "SevenZip.h"

#include <gtest/gtest.h>

#include <clocale>
#include <set>
#include <thread>

namespace {

using namespace adaptortest;

using Map = std::map<std::wstring, std::wstring>;

// Writes a 7-Zip archive and checks that libarchive reads the names back (directories with "/";
// the writer stores items with content first).
void makeArchive(const fs::path& path, const std::vector<Item>& items) {
    write7z(path, items);
    std::multiset<std::string> expected;
    for (const Item& item : items)
        expected.insert(item.directory ? item.name + "/" : item.name);
    const std::vector<std::string> names = list7z(path);
    ASSERT_EQ(std::multiset<std::string>(names.begin(), names.end()), expected) << "broken fixture " << path;
}

std::wstring text(const gnrx::URIPtr& uri) {
    return uri->getText();
}

std::string readItem(const std::wstring& uri) {
    SevenZipStreamAdaptor adaptor;
    std::istream* stream = adaptor.createStream(gnrx::URI::create(uri));
    std::string bytes = readAll(*stream);
    adaptor.destroyStream(stream);
    return bytes;
}

std::string readError(const std::wstring& uri) {
    return thrownText<std::invalid_argument>([&] { readItem(uri); });
}

MapPtr provide(const fs::path& package) {
    return MapPtr(SevenZipResolveMapProvider().createResolveMap(fileURI(package)));
}

// The checked-in packages, written by the 7-Zip command-line tool.
class CheckedInPackages : public testing::Test {
protected:
    void expectListedPackage() {
        const fs::path path = checkedInPackage("listed.rpk");
        const std::wstring base = L"rpk:" + text(fileURI(path)) + L"!/";
        MapPtr map = provide(path);
        ASSERT_NE(map, nullptr);
        const Map expected{
            {L".ws", base + L".ws"},
            {L"/rules", base + L".ws/rules"},
            {L"assets", base + L"assets"},
            {L"assets/sub", base + L"assets/sub"},
            {L"assets/empty.txt", base + L"assets/empty.txt"},
            {L"/rules/main.srb", base + L".ws/rules/main.srb"},
            {L"assets/my file.txt", base + L"assets/my%20file.txt"},
            {L"assets/stra\u00DFe.txt", base + L"assets/stra%C3%9Fe.txt"},
        };
        const Map actual = entries(*map);
        ASSERT_EQ(actual, expected);

        EXPECT_EQ(readItem(actual.at(L"/rules/main.srb")), "main rule\n");
        EXPECT_EQ(readItem(actual.at(L"assets/my file.txt")), "name with a space\n");
        EXPECT_EQ(readItem(actual.at(L"assets/stra\u00DFe.txt")), "non-ASCII name\n");
        for (const auto& [key, item] :
             std::vector<std::pair<std::wstring, std::string>>{{L"assets/empty.txt", "/assets/empty.txt"},
                                                               {L".ws", "/.ws"},
                                                               {L"/rules", "/.ws/rules"},
                                                               {L"assets/sub", "/assets/sub"}})
            EXPECT_EQ(readError(actual.at(key)),
                      "Could not read item '" + item + "' in archive '" + path.string() + "'.");
    }
};

TEST_F(CheckedInPackages, ListedInTheCLocale) {
    ASSERT_STREQ(std::setlocale(LC_ALL, nullptr), "C");
    expectListedPackage();
}

TEST_F(CheckedInPackages, ListedUnderAUTF8GlobalLocale) {
    ASSERT_NE(std::setlocale(LC_ALL, "C.UTF-8"), nullptr);
    expectListedPackage();
    std::setlocale(LC_ALL, "C");
}

TEST_F(CheckedInPackages, Documented) {
    const fs::path path = checkedInPackage("documented.rpk");
    const std::wstring base = L"rpk:" + text(fileURI(path)) + L"!/";
    MapPtr map = provide(path);
    ASSERT_NE(map, nullptr);
    const Map actual = entries(*map);
    EXPECT_EQ(actual, (Map{{L"rules/main.srb", base + L".ws/rules/main.srb"},
                           {L"Stra\u00DFe & file", base + L"assets/stra%C3%9Fe.txt"},
                           {L"spaced", base + L"assets/my%20file.txt"}}));
    EXPECT_EQ(readItem(actual.at(L"Stra\u00DFe & file")), "non-ASCII name\n");
}

TEST(SevenZipLocale, EveryCallKeepsTheThreadsLocale) {
    gnrtest::TempDir dir;
    makeArchive(dir / "p.rpk", {{"\xC3\xA9t\xC3\xA9.txt", "summer"}});
    writeFile(dir / "damaged.rpk", readFile(dir / "p.rpk").substr(0, 40));
    const std::wstring base = L"rpk:" + text(fileURI(dir / "p.rpk")) + L"!/";
    for (const char* global : {"C", "C.UTF-8"}) {
        ASSERT_NE(std::setlocale(LC_ALL, global), nullptr);
        expectLocaleKept([&] { EXPECT_NE(provide(dir / "p.rpk"), nullptr); });
        expectLocaleKept([&] { EXPECT_EQ(readItem(base + L"%C3%A9t%C3%A9.txt"), "summer"); });
        expectLocaleKept([&] { readItem(base + L"missing.txt"); });
        expectLocaleKept([&] { provide(dir / "damaged.rpk"); });
        expectLocaleKept([&] { readSevenZipItem((dir / "damaged.rpk").wstring(), L"x"); });
    }
    std::setlocale(LC_ALL, "C");
}

const char* DOCUMENT = R"(<?xml version="1.0" encoding="UTF-8"?>
<!-- keys are entity-decoded, values percent-encoded -->
<resolvemap>
  <entry key="A&amp;B &lt;1&gt; &#x263A;" value="assets/a b.txt"/>
  <entry key="plain" value="rules/main.srb"/>
  <entry key="nested" value="zip:assets/t.zip!/a.obj"/>
  <entry key="bad" value="a:b"/>
  <entry key="tex" value="models/house.glb#off=4&amp;len=8&amp;mimetype=image/png"/>
  <entry key="novalue"/>
  <entry key="dup" value="first"/>
  <entry key="dup" value="second"/>
  <entry key="outer" value="o"><entry key="inner" value="i"/></entry>
  <other key="other" value="v"/>
</resolvemap>
)";

TEST(SevenZipDocument, EntriesFromTheDocument) {
    gnrtest::TempDir dir;
    const std::vector<Item> items{
        {".resolvemap.xml", DOCUMENT}, {"rules/main.srb", "rule"}, {"assets/a b.txt", "spaced"}};
    makeArchive(dir / "p.rpk", items);
    makeArchive(dir / "d.7z", items);
    ErrorLog log;

    MapPtr map = provide(dir / "p.rpk");
    ASSERT_NE(map, nullptr);
    const std::wstring package = text(fileURI(dir / "p.rpk"));
    const std::wstring base = L"rpk:" + package + L"!/";
    EXPECT_EQ(entries(*map), (Map{{L"A&B <1> \u263A", base + L"assets/a%20b.txt"},
                                  {L"plain", base + L"rules/main.srb"},
                                  {L"nested", L"zip:" + base + L"assets/t.zip!/a.obj"},
                                  {L"tex", L"gltf:" + base + L"models/house.glb!/4/8/house.png"},
                                  {L"dup", base + L"second"},
                                  {L"outer", base + L"o"}}));
    EXPECT_EQ(log.messages(), std::vector<std::wstring>{L"SevenZipResolveMapProvider::createRpkURI() : Cannot parse "
                                                        L"path 'a:b' in '" +
                                                        package + L"'."});
    EXPECT_EQ(readItem(base + L"assets/a%20b.txt"), "spaced");

    // In a .7z archive the document's plain values are "rpk" items all the same, and readable.
    MapPtr sevenZip = provide(dir / "d.7z");
    ASSERT_NE(sevenZip, nullptr);
    const std::wstring plain = entries(*sevenZip).at(L"plain");
    EXPECT_EQ(plain, L"rpk:" + text(fileURI(dir / "d.7z")) + L"!/rules/main.srb");
    EXPECT_EQ(readItem(plain), "rule");
}

TEST(SevenZipDocument, ListedSevenZipArchiveUsesItsOwnScheme) {
    gnrtest::TempDir dir;
    makeArchive(dir / "d.7z", {{"models", "", true}, {"models/a.obj", "v 0 0 0\n"}});
    MapPtr map = provide(dir / "d.7z");
    ASSERT_NE(map, nullptr);
    const std::wstring base = L"sevenzip:" + text(fileURI(dir / "d.7z")) + L"!/";
    EXPECT_EQ(entries(*map), (Map{{L"models", base + L"models"}, {L"models/a.obj", base + L"models/a.obj"}}));
    EXPECT_EQ(readItem(base + L"models/a.obj"), "v 0 0 0\n");
}

TEST(SevenZipDocument, ValueThatIsNoURIThrows) {
    gnrtest::TempDir dir;
    makeArchive(dir / "p.rpk",
                {{".resolvemap.xml", R"(<resolvemap><entry key="k" value="a:b!c"/></resolvemap>)"}, {"b", "x"}});
    EXPECT_EQ(thrownText<std::invalid_argument>([&] { provide(dir / "p.rpk"); }),
              "Outer URI path must be absolute, i.e. start with a forward slash.");
}

TEST(SevenZipDocument, WithoutResolveMapElement) {
    const std::vector<std::string> documents{
        R"(<ResolveMap><entry key="a" value="b"/></ResolveMap>)",
        R"(<other><resolvemap><entry key="a" value="b"/></resolvemap></other>)", "   \n",
        R"(<resolvemap><entry key="a" value="b"/>)", // not well-formed
    };
    for (const std::string& document : documents) {
        gnrtest::TempDir dir;
        makeArchive(dir / "p.rpk", {{".resolvemap.xml", document}, {"b", "x"}});
        ErrorLog log;
        EXPECT_EQ(provide(dir / "p.rpk"), nullptr) << document;
        EXPECT_EQ(log.messages(),
                  std::vector<std::wstring>{L"SevenZipResolveMapProvider::createResolveMap() : found '.resolvemap.xml' "
                                            L"in '" +
                                            text(fileURI(dir / "p.rpk")) + L"' but failed to parse xml data."})
            << document;
    }
}

TEST(SevenZipDocument, EmptyResolveMapAndEmptyDocument) {
    gnrtest::TempDir dir;
    makeArchive(dir / "only.rpk", {{".resolvemap.xml", "<resolvemap>\n</resolvemap>"}});
    MapPtr empty = provide(dir / "only.rpk");
    ASSERT_NE(empty, nullptr);
    EXPECT_TRUE(entries(*empty).empty());

    // An empty document counts as absent: the items are listed, the document among them.
    makeArchive(dir / "blank.rpk", {{".resolvemap.xml", ""}, {"a.txt", "a"}});
    MapPtr listed = provide(dir / "blank.rpk");
    ASSERT_NE(listed, nullptr);
    const std::wstring base = L"rpk:" + text(fileURI(dir / "blank.rpk")) + L"!/";
    EXPECT_EQ(entries(*listed), (Map{{L".resolvemap.xml", base + L".resolvemap.xml"}, {L"a.txt", base + L"a.txt"}}));
}

TEST(SevenZipArchives, HeaderAndDamage) {
    gnrtest::TempDir dir;
    writeFile(dir / "text.rpk", "This is a text file that only has the name of a package.\n");
    ErrorLog log;
    EXPECT_EQ(provide(dir / "text.rpk"), nullptr);
    EXPECT_EQ(log.messages(),
              std::vector<std::wstring>{L"RPK/7zip file has invalid header: " + (dir / "text.rpk").wstring()});

    // A ZIP file named like a package passes the header test and is listed.
    writeZip(dir / "zip.rpk", {{"dir", "", true}, {"dir/a.txt", "zipped"}});
    ASSERT_EQ(listZip(dir / "zip.rpk"), (std::vector<std::string>{"dir/", "dir/a.txt"}));
    MapPtr zipMap = provide(dir / "zip.rpk");
    ASSERT_NE(zipMap, nullptr);
    const std::wstring base = L"rpk:" + text(fileURI(dir / "zip.rpk")) + L"!/";
    EXPECT_EQ(entries(*zipMap), (Map{{L"dir", base + L"dir"}, {L"dir/a.txt", base + L"dir/a.txt"}}));
    EXPECT_EQ(readItem(base + L"dir/a.txt"), "zipped");

    // A truncated archive: the reader's error, and the lock is free again afterwards.
    makeArchive(dir / "good.rpk", {{"a.txt", std::string(3000, 'a')}, {"b.txt", "b"}});
    const std::string whole = readFile(dir / "good.rpk");
    writeFile(dir / "cut.rpk", whole.substr(0, whole.size() / 2));
    const std::string prefix = "error while reading 7zip archive: ";
    EXPECT_TRUE(thrownText<std::runtime_error>([&] { provide(dir / "cut.rpk"); }).starts_with(prefix));
    EXPECT_TRUE(thrownText<std::runtime_error>([&] {
                    readItem(L"rpk:" + text(fileURI(dir / "cut.rpk")) + L"!/b.txt");
                }).starts_with(prefix));
    EXPECT_EQ(readItem(L"rpk:" + text(fileURI(dir / "good.rpk")) + L"!/b.txt"), "b");
    EXPECT_NE(provide(dir / "good.rpk"), nullptr);
}

TEST(SevenZipArchives, ItemLookUpIsExact) {
    gnrtest::TempDir dir;
    makeArchive(dir / "p.rpk", {{"rules/Main.srb", "rule"}, {"empty.txt", ""}, {"rules/main.srb", "lower"}});
    const std::wstring base = L"rpk:" + text(fileURI(dir / "p.rpk")) + L"!/";
    const std::string archive = (dir / "p.rpk").string();
    EXPECT_EQ(readItem(base + L"rules/Main.srb"), "rule");
    EXPECT_EQ(readItem(base + L"rules/main.srb"), "lower");
    for (const std::string item : {"/RULES/MAIN.SRB", "/empty.txt", "/missing", "/rules"})
        EXPECT_EQ(readError(base + std::wstring(item.begin() + 1, item.end())),
                  "Could not read item '" + item + "' in archive '" + archive + "'.");
    EXPECT_EQ(readSevenZipItem((dir / "p.rpk").wstring(), L"rules/Main.srb"), "rule");
    EXPECT_EQ(readSevenZipItem((dir / "p.rpk").wstring(), L"nothing"), "");
}

std::atomic<int> gHookCalls{0};

void widenTheWindow() {
    ++gHookCalls;
    for (int i = 0; i < 200; ++i)
        std::this_thread::yield();
}

TEST(SevenZipConcurrency, TwoPackagesNeverOverlapInsideTheLock) {
    gnrtest::TempDir dir;
    makeArchive(dir / "a.rpk", {{"a.txt", "from a"}});
    makeArchive(dir / "b.rpk", {{"b.txt", "from b"}});
    adaptortest::resetArchiveLockOverlap();
    adaptortest::setArchiveLockHook(&widenTheWindow);
    const auto reader = [&](const fs::path& package, const std::wstring& item, const std::string& expected) {
        const std::wstring uri = L"rpk:" + text(fileURI(package)) + L"!/" + item;
        for (int i = 0; i < 20; ++i) {
            EXPECT_EQ(readItem(uri), expected);
            EXPECT_NE(provide(package), nullptr);
        }
    };
    std::thread first(reader, dir / "a.rpk", L"a.txt", "from a");
    std::thread second(reader, dir / "b.rpk", L"b.txt", "from b");
    first.join();
    second.join();
    adaptortest::setArchiveLockHook(nullptr);
    EXPECT_GE(gHookCalls.load(), 80);
    EXPECT_FALSE(adaptortest::archiveLockOverlapped());
}

} // namespace

namespace {

// Encrypted packages (made by the 7-Zip command-line tool) are refused with the reader's error.
TEST(SevenZipArchives, EncryptedPackagesAreRefused) {
    const std::string prefix = "error while reading 7zip archive: ";
    const fs::path items = checkedInPackage("encrypted-items.rpk");
    MapPtr listed = provide(items); // the names are readable
    ASSERT_NE(listed, nullptr);
    const std::wstring value = entries(*listed).at(L"a.txt");
    EXPECT_TRUE(thrownText<std::runtime_error>([&] { readItem(value); }).starts_with(prefix));

    const fs::path headers = checkedInPackage("encrypted-headers.rpk");
    EXPECT_TRUE(thrownText<std::runtime_error>([&] { provide(headers); }).starts_with(prefix));
    EXPECT_TRUE(thrownText<std::runtime_error>([&] {
                    readItem(L"rpk:" + text(fileURI(headers)) + L"!/a.txt");
                }).starts_with(prefix));
}

} // namespace
