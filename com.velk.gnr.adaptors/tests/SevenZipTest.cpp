// Rule packages and 7-Zip archives: listing, resolve-map documents, item reads, damaged files,
// the thread's locale and the archive lock.
#include "AdaptorTestSupport.h"

#include "FileSystemAdaptor.h"
#include "PackageOpenProbe.h"
#include "PackageStore.h"
#include "SevenZip.h"
#include "ZipFile.h"
#include "gnrarchive/ArchiveReader.h"
#include "gnrarchive/ItemLimits.h"

#include <gtest/gtest.h>

#include <chrono>
#include <clocale>
#include <condition_variable>
#include <set>
#include <thread>

namespace {

using namespace adaptortest;

using Map = std::map<std::wstring, std::wstring>;

// Writes a 7-Zip archive and checks that libarchive reads the names back (directories with "/";
// the writer stores items with content first).
void makeArchive(const fs::path& path, const std::vector<Item>& items) {
    // The round trip through libarchive proves the fixture itself, so a later failure points at
    // the adaptors and not at an archive that was written wrongly.
    write7z(path, items);
    // A multiset leaves the stored order out of the comparison, yet still notices a name that is
    // missing or stored twice.
    std::multiset<std::string> expected;
    for (const Item& item : items)
        expected.insert(item.directory ? item.name + "/" : item.name);
    const std::vector<std::string> names = list7z(path);
    // ASSERT in a void helper leaves only the helper: the calling test is marked as failed but
    // goes on with the archive as it is.
    ASSERT_EQ(std::multiset<std::string>(names.begin(), names.end()), expected) << "broken fixture " << path;
}

std::wstring text(const gnrx::URIPtr& uri) {
    return uri->getText();
}

// Reads a whole item the way a client does: the URI is parsed, the adaptor opens the stream, and
// the same adaptor takes it back. A missing item shows up as an exception from this function, not
// as an empty string.
std::string readItem(const std::wstring& uri) {
    SevenZipStreamAdaptor adaptor;
    std::istream* stream = adaptor.createStream(gnrx::URI::create(uri));
    std::string bytes = readAll(*stream);
    adaptor.destroyStream(stream);
    return bytes;
}

// Expects std::invalid_argument, the type used for an item that is not in the archive. Damaged
// archives give std::runtime_error and are checked with thrownText directly.
std::string readError(const std::wstring& uri) {
    return thrownText<std::invalid_argument>([&] { readItem(uri); });
}

// The caller owns the returned map through MapPtr, and the map outlives the temporary provider
// that made it. Null is a valid result that tests check for: it means that the package gave no
// map, which is different from an empty map.
MapPtr provide(const fs::path& package) {
    return MapPtr(SevenZipResolveMapProvider().createResolveMap(fileURI(package)));
}

// The checked-in packages, written by the 7-Zip command-line tool.
class CheckedInPackages : public testing::Test {
protected:
    // Shared by both locale tests, so that the same keys and URIs are demanded under each. Items
    // below ".ws" get a key without that prefix while the URI keeps the stored path:
    // ".ws/rules/main.srb" is found under "/rules/main.srb". The folder ".ws" itself keeps its
    // name as key.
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
        // The comparison is fatal because the at() calls below would throw on an absent key.
        const Map actual = entries(*map);
        ASSERT_EQ(actual, expected);

        // The URIs are taken from the map, so these reads also check that encoding and decoding
        // agree: U+00DF is C3 9F in UTF-8, is written as %C3%9F, and must lead back to the stored
        // name.
        EXPECT_EQ(readItem(actual.at(L"/rules/main.srb")), "main rule\n");
        EXPECT_EQ(readItem(actual.at(L"assets/my file.txt")), "name with a space\n");
        EXPECT_EQ(readItem(actual.at(L"assets/stra\u00DFe.txt")), "non-ASCII name\n");
        // Empty items and folders are read as empty streams.
        for (const std::wstring key : {L"assets/empty.txt", L".ws", L"/rules", L"assets/sub"})
            EXPECT_EQ(readItem(actual.at(key)), "");
    }
};

TEST_F(CheckedInPackages, ListedInTheCLocale) {
    // A null second argument only asks for the current locale. The check fails if an earlier test
    // left another locale behind, since this test would then prove nothing about "C".
    ASSERT_STREQ(std::setlocale(LC_ALL, nullptr), "C");
    expectListedPackage();
}

TEST_F(CheckedInPackages, ListedUnderAUTF8GlobalLocale) {
    // setlocale returns null if the system lacks the locale; the test stops there, with the old
    // locale still in force.
    ASSERT_NE(std::setlocale(LC_ALL, "C.UTF-8"), nullptr);
    expectListedPackage();
    // The locale belongs to the whole process and must be put back for the tests that follow. A
    // failed ASSERT inside expectListedPackage returns to this point, so the line is still
    // reached.
    std::setlocale(LC_ALL, "C");
}

// Here the keys are free text and not item paths, and the map holds these three entries alone: no
// folders and no other items of the package are added to them.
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
    // The escapes are the UTF-8 bytes of a name with two accented letters. A non-ASCII name
    // matters here because its conversion is the step that depends on a locale.
    makeArchive(dir / "p.rpk", {{"\xC3\xA9t\xC3\xA9.txt", "summer"}});
    // A 7-Zip file starts with a 32-byte header that says where the list of items lies. Forty
    // bytes keep that header but lose the list, so the file begins like a real archive and fails
    // later.
    writeFile(dir / "damaged.rpk", readFile(dir / "p.rpk").substr(0, 40));
    const std::wstring base = L"rpk:" + text(fileURI(dir / "p.rpk")) + L"!/";
    // Two different global locales are tried, as a call that always ended in "C" would pass
    // unnoticed if "C" were the only one.
    for (const char* global : {"C", "C.UTF-8"}) {
        ASSERT_NE(std::setlocale(LC_ALL, global), nullptr);
        expectLocaleKept([&] { EXPECT_NE(provide(dir / "p.rpk"), nullptr); });
        expectLocaleKept([&] { EXPECT_EQ(readItem(base + L"%C3%A9t%C3%A9.txt"), "summer"); });
        // readItem throws for a missing item, so this covers leaving the adaptor by an exception,
        // where code that puts the locale back only at its normal end would be skipped.
        expectLocaleKept([&] { readItem(base + L"missing.txt"); });
        expectLocaleKept([&] { provide(dir / "damaged.rpk"); });
        expectLocaleKept([&] { readSevenZipItem((dir / "damaged.rpk").wstring(), L"x"); });
    }
    std::setlocale(LC_ALL, "C");
}

// The text starts right after the opening parenthesis because an XML declaration is allowed only
// at the very beginning of a document. The entries without a value, inside another entry or under
// another element name must vanish silently, while "bad", "escape" and "unc" must leave a message.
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
  <entry key="bang" value="a!b.txt"/>
  <entry key="escape" value="file:x!/etc/passwd"/>
  <entry key="unc" value="unc:x!/server/share/a.rpk"/>
  <other key="other" value="v"/>
</resolvemap>
)";

// The same items are packed under two extensions, to show that the file's extension does not
// change what plain values in the document become.
TEST(SevenZipDocument, EntriesFromTheDocument) {
    gnrtest::TempDir dir;
    const std::vector<Item> items{
        {".resolvemap.xml", DOCUMENT}, {"rules/main.srb", "rule"}, {"assets/a b.txt", "spaced"}};
    makeArchive(dir / "p.rpk", items);
    makeArchive(dir / "d.7z", items);
    // The log has to exist before the package is opened, as the refused values are reported while
    // the map is built.
    ErrorLog log;

    MapPtr map = provide(dir / "p.rpk");
    ASSERT_NE(map, nullptr);
    const std::wstring package = text(fileURI(dir / "p.rpk"));
    const std::wstring base = L"rpk:" + package + L"!/";
    // For "tex", the fragment's offset 4 and length 8 become path steps, and the last name joins
    // the buffer file's stem to the image type: "house" and "image/png" give "/4/8/house.png". For
    // "dup" the later entry wins. Values such as "second" or "o" name no item in the archive and
    // are still listed: existence is not checked here.
    EXPECT_EQ(entries(*map), (Map{{L"A&B <1> \u263A", base + L"assets/a%20b.txt"},
                                  {L"plain", base + L"rules/main.srb"},
                                  {L"nested", L"zip:" + base + L"assets/t.zip!/a.obj"},
                                  {L"tex", L"gltf:" + base + L"models/house.glb!/4/8/house.png"},
                                  {L"dup", base + L"second"},
                                  {L"outer", base + L"o"},
                                  {L"bang", base + L"a%21b.txt"}}));
    // A value can name only items of its own package: "file" and "unc" entries are refused.
    const auto cannotParse = [&](const std::wstring& value) {
        return L"SevenZipResolveMapProvider::createRpkURI() : Cannot parse path '" + value + L"' in '" + package +
               L"'.";
    };
    // The messages come in document order. They are compared before d.7z is opened, because its
    // document holds the same refused values.
    EXPECT_EQ(log.messages(), (std::vector<std::wstring>{cannotParse(L"a:b"), cannotParse(L"file:x!/etc/passwd"),
                                                         cannotParse(L"unc:x!/server/share/a.rpk")}));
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

// Values keep their nesting: "!", "?" and ":" of a name are name characters, "#" starts the
// fragment (a glTF buffer's), and a value that gives no URI inside the package is logged and
// left out, never thrown. A value whose text before its first ":" is a scheme ("c:d.txt") is a
// nested form, and without its "!" one that cannot be parsed.
TEST(SevenZipDocument, ValuesKeepTheirNesting) {
    gnrtest::TempDir dir;
    // For "##" the first "#" starts the fragment and the second belongs to it, which gives "#%23"
    // after an empty path. In "dir/c:d.txt" and "a!b:c" the text before the colon contains "/" or
    // "!" and so cannot be a scheme; the colon is encoded as part of the name.
    makeArchive(dir / "p.rpk", {{".resolvemap.xml", R"(<resolvemap>
  <entry key="noURI" value="a:b!c"/>
  <entry key="hashes" value="##"/>
  <entry key="colonBang" value="&amp;:!/"/>
  <entry key="question" value="q?x.txt"/>
  <entry key="colon" value="dir/c:d.txt"/>
  <entry key="schemeLike" value="c:d.txt"/>
  <entry key="bangColon" value="a!b:c"/>
  <entry key="tooDeep" value="gltf:zip:a/t.zip!/b.glb!/0/4/b.png"/>
</resolvemap>)"},
                                {"q?x.txt", "question"},
                                {"dir/c:d.txt", "colon"},
                                {"a!b:c", "both"}});
    ErrorLog log;
    MapPtr map = provide(dir / "p.rpk");
    ASSERT_NE(map, nullptr);
    const std::wstring package = text(fileURI(dir / "p.rpk"));
    const std::wstring base = L"rpk:" + package + L"!/";
    const Map listed = entries(*map);
    EXPECT_EQ(listed, (Map{{L"hashes", base + L"#%23"},
                           {L"colonBang", base + L"&%3A%21/"},
                           {L"question", base + L"q%3Fx.txt"},
                           {L"colon", base + L"dir/c%3Ad.txt"},
                           {L"bangColon", base + L"a%21b%3Ac"}}));
    // Parses each value again and checks that its container is exactly this package. Without the
    // encoding, a "!" or ":" in a name could move the border between the package and the item.
    for (const auto& [key, value] : listed) {
        const gnrx::URIPtr uri = gnrx::URI::create(value);
        ASSERT_TRUE(uri->isComposite()) << value;
        EXPECT_EQ(uri->getNestedURI()->getText(), package) << value;
    }
    // These three names exist in the archive, so reading them shows that the encoded forms are
    // decoded to exactly the stored names. "hashes" and "colonBang" have no item behind them and
    // are not read.
    EXPECT_EQ(readItem(listed.at(L"question")), "question");
    EXPECT_EQ(readItem(listed.at(L"colon")), "colon");
    EXPECT_EQ(readItem(listed.at(L"bangColon")), "both");
    const auto cannotParse = [&](const std::wstring& value) {
        return L"SevenZipResolveMapProvider::createRpkURI() : Cannot parse path '" + value + L"' in '" + package +
               L"'.";
    };
    // For "tooDeep" the message shows only the inner part: after "gltf:" is taken off, the text up
    // to the first "!" is "zip:a/t.zip", which has a scheme but no "!" of its own.
    EXPECT_EQ(log.messages(),
              (std::vector<std::wstring>{cannotParse(L"a:b!c"), cannotParse(L"c:d.txt"), cannotParse(L"zip:a/t.zip")}));
}

TEST(SevenZipDocument, WithoutResolveMapElement) {
    // The cases are an element name in the wrong case, a resolvemap that is not the root, a
    // document of white space only, and an element that is never closed. White space is not an
    // empty document: it is parsed and fails, whereas a document of zero bytes is passed over.
    const std::vector<std::string> documents{
        R"(<ResolveMap><entry key="a" value="b"/></ResolveMap>)",
        R"(<other><resolvemap><entry key="a" value="b"/></resolvemap></other>)", "   \n",
        R"(<resolvemap><entry key="a" value="b"/>)", // not well-formed
    };
    for (const std::string& document : documents) {
        // Each case gets its own folder and log, so neither a package stored under the same path
        // nor a message from the case before can affect it.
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

// An element without entries is a valid answer: the map exists and is empty, and the items are not
// listed in its place. Null is kept for documents that cannot be used.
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
    // A file that does not begin like an archive is no exception: the result is null and one
    // message is logged, with the plain path and not a URI. Files that pass this test but are
    // damaged further on throw instead.
    EXPECT_EQ(provide(dir / "text.rpk"), nullptr);
    EXPECT_EQ(log.messages(),
              std::vector<std::wstring>{L"RPK/7zip file has invalid header: " + (dir / "text.rpk").wstring()});

    // A ZIP file named like a package passes the header test and is listed.
    writeZip(dir / "zip.rpk", {{"dir", "", true}, {"dir/a.txt", "zipped"}});
    // Confirms that the fixture stores the folder with a slash at the end, since the listing below
    // must show it without one.
    ASSERT_EQ(listZip(dir / "zip.rpk"), (std::vector<std::string>{"dir/", "dir/a.txt"}));
    MapPtr zipMap = provide(dir / "zip.rpk");
    ASSERT_NE(zipMap, nullptr);
    const std::wstring base = L"rpk:" + text(fileURI(dir / "zip.rpk")) + L"!/";
    EXPECT_EQ(entries(*zipMap), (Map{{L"dir", base + L"dir"}, {L"dir/a.txt", base + L"dir/a.txt"}}));
    EXPECT_EQ(readItem(base + L"dir/a.txt"), "zipped");

    // A truncated archive: the reader's error, and the lock is free again afterwards.
    makeArchive(dir / "good.rpk", {{"a.txt", std::string(3000, 'a')}, {"b.txt", "b"}});
    // A 7-Zip file keeps its list of items at the end. Half of the file therefore has no usable
    // list, and even the small "b.txt" cannot be found.
    const std::string whole = readFile(dir / "good.rpk");
    writeFile(dir / "cut.rpk", whole.substr(0, whole.size() / 2));
    // Only the start of the text is compared, because the rest comes from the reading library and
    // depends on the kind of damage.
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
    // Two names that differ only in the case of one letter, each with its own content, show at
    // once if a look-up ignores case.
    makeArchive(dir / "p.rpk", {{"rules/Main.srb", "rule"}, {"empty.txt", ""}, {"rules/main.srb", "lower"}});
    const std::wstring base = L"rpk:" + text(fileURI(dir / "p.rpk")) + L"!/";
    const std::string archive = (dir / "p.rpk").string();
    EXPECT_EQ(readItem(base + L"rules/Main.srb"), "rule");
    EXPECT_EQ(readItem(base + L"rules/main.srb"), "lower");
    EXPECT_EQ(readItem(base + L"empty.txt"), "");
    // The error text puts a slash before the name, so the loop holds the names in that form and
    // drops the first character for the URI. "/rules" fails as well: it occurs only as a part of
    // other names and has no entry of its own. Widening the characters one by one works because
    // the names are ASCII.
    for (const std::string item : {"/RULES/MAIN.SRB", "/missing", "/rules"})
        EXPECT_EQ(readError(base + std::wstring(item.begin() + 1, item.end())),
                  "Could not read item '" + item + "' in archive '" + archive + "'.");
    // This function takes a plain path and returns an empty string for a missing item, where the
    // stream adaptor throws. Its callers cannot tell a missing item from an empty one.
    EXPECT_EQ(readSevenZipItem((dir / "p.rpk").wstring(), L"rules/Main.srb"), "rule");
    EXPECT_EQ(readSevenZipItem((dir / "p.rpk").wstring(), L"nothing"), "");
}

// A blocking test double for the package lock: every opening of an archive waits inside the
// package's lock until `expected` openings have arrived (or a few seconds have passed), and
// records how many were inside at once.
class OpeningGate {
public:
    // The hook keeps a pointer to this object, so the gate must live until the threads that open
    // packages are joined. It is installed in the constructor's body, when all members are ready,
    // because it may be called straight away.
    explicit OpeningGate(int expected, std::chrono::milliseconds wait) : mExpected(expected), mWait(wait) {
        adaptortest::setPackageOpenHook([this](const std::string& path) { enter(path); });
    }
    // An empty hook is put in, so that later openings do not call into a destroyed gate.
    ~OpeningGate() { adaptortest::setPackageOpenHook({}); }
    int mostInside() const {
        std::lock_guard lock(mMutex);
        return mMostInside;
    }
    int openings() const {
        std::lock_guard lock(mMutex);
        return mArrived;
    }

private:
    // Runs on the thread that opens the package. With two expected openings, the first sets
    // mInside to 1 and waits; the second raises it to 2, which mMostInside records, and wakes the
    // first. If the second cannot get in, the first goes on after mWait and mMostInside stays at
    // 1.
    void enter(const std::string&) {
        std::unique_lock lock(mMutex);
        ++mArrived;
        mMostInside = std::max(mMostInside, ++mInside);
        mArrivals.notify_all();
        // Waiting releases mMutex, without which no second opening could be counted. The condition
        // looks at mArrived, which never falls, and not at mInside: an opening that has already
        // left must still count as arrived for one that wakes late.
        mArrivals.wait_for(lock, mWait, [this] { return mArrived >= mExpected; });
        --mInside;
    }

    const int mExpected;
    const std::chrono::milliseconds mWait;
    mutable std::mutex mMutex;
    std::condition_variable mArrivals;
    // mArrived counts all openings since the gate was made, mInside those in enter() now, and
    // mMostInside the highest value mInside has had. All three are guarded by mMutex, which is
    // mutable so that the const getters can lock it.
    int mArrived = 0;
    int mInside = 0;
    int mMostInside = 0;
};

TEST(SevenZipConcurrency, TwoPackagesAreReadAtTheSameTime) {
    gnrtest::TempDir dir;
    makeArchive(dir / "a.rpk", {{"a.txt", "from a"}});
    makeArchive(dir / "b.rpk", {{"b.txt", "from b"}});
    // A package still in the store would be served without an opening, and the gate would see
    // nothing.
    adaptors::forgetAllPackages();
    // Each reader waits inside its package's lock for the other: with one lock for all
    // packages the first would wait out its time alone.
    OpeningGate gate(2, std::chrono::seconds(20));
    // Twenty seconds are only the upper limit. When both packages can be open together, the second
    // arrival ends the wait at once.
    const auto reader = [&](const fs::path& package, const std::wstring& item, const std::string& expected) {
        EXPECT_EQ(readItem(L"rpk:" + text(fileURI(package)) + L"!/" + item), expected);
    };
    std::thread first(reader, dir / "a.rpk", L"a.txt", "from a");
    std::thread second(reader, dir / "b.rpk", L"b.txt", "from b");
    first.join();
    second.join();
    EXPECT_EQ(gate.mostInside(), 2);
}

TEST(SevenZipConcurrency, OnePackageIsReadOnceWhateverTheNumberOfReaders) {
    gnrtest::TempDir dir;
    std::vector<Item> items;
    // Every item differs from the others in length, so a mix-up is seen even where the letter
    // repeats: items 0 and 26 are both made of "a", but have 1000 and 1026 bytes.
    for (int i = 0; i < 40; ++i)
        items.push_back({"items/i" + std::to_string(i) + ".txt", std::string(1000 + i, char('a' + i % 26))});
    makeArchive(dir / "p.rpk", items);
    adaptors::forgetAllPackages();
    // The gate never opens (it expects more openings than come): every opening waits its time,
    // so a second one inside the same package's lock would be seen.
    OpeningGate gate(1000, std::chrono::milliseconds(200));
    std::vector<std::thread> threads;
    // The thread number is captured by value because the loop changes it while the threads run.
    // The items are shared by reference and only read until the threads are joined.
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 40; ++i) {
                // Each thread starts five items further on and wraps round: thread 3 begins at
                // item 15 and comes to item 0 after item 39. The first requests thus name eight
                // different items and still have to share one pass.
                const int k = (i + 5 * t) % 40;
                EXPECT_EQ(
                    readItem(L"rpk:" + text(fileURI(dir / "p.rpk")) + L"!/items/i" + std::to_wstring(k) + L".txt"),
                    items[k].bytes);
            }
            EXPECT_NE(provide(dir / "p.rpk"), nullptr);
        });
    for (std::thread& thread : threads)
        thread.join();
    // Eight threads make 320 reads and 8 listings, all answered from a single opening.
    EXPECT_EQ(gate.mostInside(), 1);
    EXPECT_EQ(gate.openings(), 1); // one pass served every read and listing
}

} // namespace

namespace {

// Encrypted packages (made by the 7-Zip command-line tool) are refused with the reader's error.
TEST(SevenZipArchives, EncryptedPackagesAreRefused) {
    const std::string prefix = "error while reading 7zip archive: ";
    const fs::path items = checkedInPackage("encrypted-items.rpk");
    MapPtr listed = provide(items); // the names are readable
    ASSERT_NE(listed, nullptr);
    // The URI comes from the listing, which works because only the contents are encrypted. With
    // encrypted headers the names are unreadable too, so the listing already fails there.
    const std::wstring value = entries(*listed).at(L"a.txt");
    EXPECT_TRUE(thrownText<std::runtime_error>([&] { readItem(value); }).starts_with(prefix));

    const fs::path headers = checkedInPackage("encrypted-headers.rpk");
    EXPECT_TRUE(thrownText<std::runtime_error>([&] { provide(headers); }).starts_with(prefix));
    EXPECT_TRUE(thrownText<std::runtime_error>([&] {
                    readItem(L"rpk:" + text(fileURI(headers)) + L"!/a.txt");
                }).starts_with(prefix));
}

} // namespace

namespace {

// Each name holds a character that has a meaning in URIs, or is a folder or an empty item.
// "100%.txt" must become "100%25.txt", since a bare "%" would be read as the start of an escape.
TEST(SevenZipItems, EveryNameIsReadable) {
    gnrtest::TempDir dir;
    const std::vector<Item> items{{"a#b.txt", "hash"},       {"q?x.txt", "question"}, {"x!y.txt", "bang"},
                                  {"100%.txt", "percent"},   {"d", "", true},         {"d/empty.txt", ""},
                                  {"sp ace/#!?.txt", "all"}, {"c:d.txt", "colon"}};
    makeArchive(dir / "p.rpk", items);
    MapPtr map = provide(dir / "p.rpk");
    ASSERT_NE(map, nullptr);
    const Map listed = entries(*map);
    const std::wstring base = L"rpk:" + text(fileURI(dir / "p.rpk")) + L"!/";
    // Keys keep the names' text; item URIs encode "#", "?", "!" and ":".
    EXPECT_EQ(listed, (Map{{L"a#b.txt", base + L"a%23b.txt"},
                           {L"q?x.txt", base + L"q%3Fx.txt"},
                           {L"x!y.txt", base + L"x%21y.txt"},
                           {L"100%.txt", base + L"100%25.txt"},
                           {L"d", base + L"d"},
                           {L"d/empty.txt", base + L"d/empty.txt"},
                           {L"sp ace/#!?.txt", base + L"sp%20ace/%23%21%3F.txt"},
                           {L"c:d.txt", base + L"c%3Ad.txt"}}));
    // Goes from the stored name to the key, from there to the URI and back to the bytes. For the
    // folder "d" the expected bytes are empty.
    for (const Item& item : items) {
        const std::wstring value = listed.at(toUTF16FromUTF8(item.name));
        const gnrx::URIPtr uri = gnrx::URI::create(value);
        EXPECT_TRUE(uri->isComposite()) << item.name;
        EXPECT_EQ(uri->getNestedURI()->getText(), text(fileURI(dir / "p.rpk"))) << item.name;
        EXPECT_EQ(readItem(value), item.bytes) << item.name;
    }
}

TEST(SevenZipStore, ARewrittenPackageIsReadAfresh) {
    gnrtest::TempDir dir;
    const std::wstring uri = L"rpk:" + text(fileURI(dir / "p.rpk")) + L"!/a.txt";
    makeArchive(dir / "p.rpk", {{"a.txt", "first"}});
    EXPECT_EQ(readItem(uri), "first");
    // Both contents have five bytes, and the rewrite may fall within one tick of a coarse file
    // time, so neither size nor time alone has to reveal it.
    makeArchive(dir / "p.rpk", {{"a.txt", "other"}}); // same size, at once
    EXPECT_EQ(readItem(uri), "other");
    // Once the file is gone its stored bytes must not be served any more: the read goes to the
    // path again and fails.
    fs::remove(dir / "p.rpk");
    EXPECT_TRUE(
        thrownText<std::runtime_error>([&] { readItem(uri); }).starts_with("error while reading 7zip archive: "));
}

TEST(SevenZipStore, ItemsBeyondTheStoreLimitAreReadAgainFromTheArchive) {
    gnrtest::TempDir dir;
    std::vector<Item> items;
    for (int i = 0; i < 10; ++i)
        items.push_back({"i" + std::to_string(i), std::string(10000, char('0' + i))});
    makeArchive(dir / "p.rpk", items);
    adaptors::forgetAllPackages();
    // Three items of 10,000 bytes fit into 35,000, a fourth would make 40,000.
    adaptors::setPackageStoreLimit(35000);
    {
        // A gate that expects no openings never waits, as its condition holds from the start; here
        // it is only a counter. The block ends its life before the limit is changed back.
        OpeningGate gate(0, std::chrono::milliseconds(0));
        for (const Item& item : items)
            EXPECT_EQ(readItem(L"rpk:" + text(fileURI(dir / "p.rpk")) + L"!/" + toUTF16FromUTF8(item.name)),
                      item.bytes);
        EXPECT_LE(adaptors::storedPackageBytes(), 35000u);
        // The first read opens the archive and fills the store. The three kept items need no
        // further opening, and each of the seven others costs one: eight in all.
        EXPECT_EQ(gate.openings(), 1 + 7); // the pass kept three items
    }
    // The limit is not tied to this test's scope and would otherwise stay in force for the tests
    // that follow.
    adaptors::setPackageStoreLimit(0);
    adaptors::forgetAllPackages();
    EXPECT_EQ(adaptors::storedPackageBytes(), 0u);
}

TEST(SevenZipLimits, ItemsLargerThanTheLimitAreRefused) {
    gnrtest::TempDir dir;
    makeArchive(dir / "p.rpk", {{"big.bin", std::string(5000, 'b')}, {"small.txt", "small"}});
    writeZip(dir / "z.zip", {{"big.bin", std::string(5000, 'b')}, {"small.txt", "small"}});
    adaptors::forgetAllPackages();
    // The limit of 4096 lies between the two sizes, 5000 and 5 bytes. Package and ZIP reads obey
    // the same limit and give the same text, and a refused item does not keep its small neighbour
    // from being read.
    adaptors::setItemSizeLimit(4096);
    const std::string big =
        thrownText<std::runtime_error>([&] { readItem(L"rpk:" + text(fileURI(dir / "p.rpk")) + L"!/big.bin"); });
    EXPECT_EQ(big,
              "Item '/big.bin' in archive '" + (dir / "p.rpk").string() + "' exceeds the size limit of 4096 bytes.");
    EXPECT_EQ(readItem(L"rpk:" + text(fileURI(dir / "p.rpk")) + L"!/small.txt"), "small");
    EXPECT_EQ(thrownText<std::runtime_error>([&] { readZipFileEntry((dir / "z.zip").wstring(), L"big.bin"); }),
              "Item '/big.bin' in archive '" + (dir / "z.zip").string() + "' exceeds the size limit of 4096 bytes.");
    EXPECT_EQ(readZipFileEntry((dir / "z.zip").wstring(), L"small.txt"), "small");
    // Zero lifts the limit of 4096 again. The package is forgotten as well, so that the last read
    // starts from the archive and not from what was stored under the old limit.
    adaptors::setItemSizeLimit(0);
    adaptors::forgetAllPackages();
    EXPECT_EQ(readItem(L"rpk:" + text(fileURI(dir / "p.rpk")) + L"!/big.bin"), std::string(5000, 'b'));
}

TEST(AdaptorPaths, NulCharactersAreRefusedEverywhere) {
    gnrtest::TempDir dir;
    makeArchive(dir / "p.rpk", {{"a.txt", "a"}});
    writeZip(dir / "z.zip", {{"a.txt", "a"}});
    const std::string package = (dir / "p.rpk").string();
    // The NUL is added as a string of length one because a literal would end at it and add
    // nothing. A C file function would also stop there and open p.rpk, although the name given
    // goes on to "x".
    const std::wstring withNul = (dir / "p.rpk").wstring() + std::wstring(1, L'\0') + L"x";
    const std::string expected = "Path with a NUL character refused: '" + package + "%00x'";
    const auto refused = [&](auto call) { EXPECT_EQ(thrownText<std::invalid_argument>(call), expected); };
    refused([&] { readSevenZipItem(withNul, L"a.txt"); });
    refused([&] { hasArchiveHeader(withNul); });
    // In a URI the NUL arrives as %00 and appears only on decoding, so the check has to come after
    // that step. The error text writes it as %00 again.
    const std::wstring encoded = text(fileURI(dir / "p.rpk")) + L"%00x";
    refused([&] { SevenZipResolveMapProvider().createResolveMap(gnrx::URI::create(encoded)); });
    refused([&] { FileSystemAdaptor().createStream(gnrx::URI::create(encoded)); });
    refused([&] { readItem(L"rpk:" + encoded + L"!/a.txt"); });
    // The item's name is checked as well as the package's path; the message then shows only the
    // name, without the slash before it.
    EXPECT_EQ(
        thrownText<std::invalid_argument>([&] { readItem(L"rpk:" + text(fileURI(dir / "p.rpk")) + L"!/a.txt%00b"); }),
        "Path with a NUL character refused: 'a.txt%00b'");
    const std::wstring zipNul = text(fileURI(dir / "z.zip")) + L"%00x";
    EXPECT_THROW(ZipFileResolveMapProvider().createResolveMap(gnrx::URI::create(zipNul)), std::invalid_argument);
    EXPECT_THROW(ZipFileStreamAdaptor().createStream(gnrx::URI::create(L"zip:" + zipNul + L"!/a.txt")),
                 std::invalid_argument);
    EXPECT_THROW(
        ZipFileStreamAdaptor().createStream(gnrx::URI::create(L"zip:" + text(fileURI(dir / "z.zip")) + L"!/a%00.txt")),
        std::invalid_argument);
}

TEST(AdaptorPaths, TheFileSystemAdaptorRefusesCompositeURIs) {
    gnrtest::TempDir dir;
    // The file really exists, so the refusal below cannot come from a missing file.
    writeFile(dir / "secret.txt", "secret");
    makeArchive(dir / "p.rpk", {{"a.txt", "a"}});
    // Dropping the five characters of "file:" leaves the path of secret.txt, which is put after
    // the "!" as if it were an item of the package. An adaptor that looked only at the last path
    // would open it.
    const std::wstring composite =
        L"file:" + text(fileURI(dir / "p.rpk")) + L"!" + text(fileURI(dir / "secret.txt")).substr(5);
    const gnrx::URIPtr uri = gnrx::URI::create(composite);
    ASSERT_TRUE(uri->isComposite());
    EXPECT_EQ(thrownText<std::invalid_argument>([&] { FileSystemAdaptor().createStream(uri); }),
              "A composite URI does not name a file: " + toUTF8FromUTF16(composite));
}

} // namespace

namespace {

// A 7-Zip header that declares 100,000,000 folders: the reader asks for gigabytes before it finds
// that the header ends. Whatever the allocation gives, the result is the reader's error.
TEST(SevenZipArchives, HeaderAskingForAHugeAllocationIsAnError) {
    const unsigned char bytes[] = {0x37, 0x7a, 0xbc, 0xaf, 0x27, 0x1c, 0x00, 0x04, 0xc4, 0x33, 0x1d, 0x94,
                                   0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x00, 0x00,
                                   0x00, 0x00, 0x00, 0x00, 0x8b, 0x79, 0xdb, 0x89, 0x01, 0x04, 0x07, 0x0b,
                                   0xf0, 0x00, 0xe1, 0xf5, 0x05, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00};
    gnrtest::TempDir dir;
    // The length is passed explicitly because the array contains zero bytes: built from the
    // pointer alone, the string would end before the seventh byte.
    writeFile(dir / "huge.rpk", std::string(reinterpret_cast<const char*>(bytes), sizeof bytes));
    const std::string prefix = "error while reading 7zip archive: ";
    EXPECT_TRUE(thrownText<std::runtime_error>([&] { provide(dir / "huge.rpk"); }).starts_with(prefix));
    EXPECT_TRUE(thrownText<std::runtime_error>([&] {
                    readItem(L"rpk:" + text(fileURI(dir / "huge.rpk")) + L"!/a.txt");
                }).starts_with(prefix));
}

} // namespace

namespace {

TEST(SevenZipItems, StreamsSeekAndShareTheStoredBytes) {
    gnrtest::TempDir dir;
    makeArchive(dir / "p.rpk", {{"a.bin", "0123456789"}});
    SevenZipStreamAdaptor adaptor;
    std::istream* stream = adaptor.createStream(gnrx::URI::create(L"rpk:" + text(fileURI(dir / "p.rpk")) + L"!/a.bin"));
    char c = 0;
    // Reading moves the position on by one: after "4" it is 5. Two before the end of ten bytes is
    // 8, which leaves 9, and three back from there is 6.
    EXPECT_TRUE(stream->seekg(4).get(c));
    EXPECT_EQ(c, '4');
    EXPECT_EQ(stream->tellg(), 5);
    EXPECT_TRUE(stream->seekg(-2, std::ios::end).get(c));
    EXPECT_EQ(c, '8');
    EXPECT_TRUE(stream->seekg(-3, std::ios::cur).get(c));
    EXPECT_EQ(c, '6');
    // Position 11 lies beyond the end at 10, and a seek must fail and not stop at the end. The
    // error state is cleared each time, since a stream that has failed would refuse the next seek
    // whatever its target.
    EXPECT_FALSE(stream->seekg(11));
    stream->clear();
    EXPECT_FALSE(stream->seekg(-1, std::ios::beg));
    stream->clear();
    stream->seekg(0);
    EXPECT_EQ(readAll(*stream), "0123456789");
    adaptor.destroyStream(stream);
    // The store forgets the package while a stream still reads its bytes.
    stream = adaptor.createStream(gnrx::URI::create(L"rpk:" + text(fileURI(dir / "p.rpk")) + L"!/a.bin"));
    // The stream must keep the bytes alive by itself: a mere pointer into the store would dangle
    // after this call.
    adaptors::forgetAllPackages();
    EXPECT_EQ(readAll(*stream), "0123456789");
    adaptor.destroyStream(stream);
}

} // namespace

namespace {

TEST(SevenZipConcurrency, PackagesReadInParallelShareTheStoreLimit) {
    gnrtest::TempDir dir;
    std::vector<Item> items;
    for (int i = 0; i < 8; ++i)
        items.push_back({"i" + std::to_string(i), std::string(10000, char('a' + i))});
    for (int p = 0; p < 4; ++p)
        makeArchive(dir / ("p" + std::to_string(p) + ".rpk"), items);
    adaptors::forgetAllPackages();
    // A package has 80,000 bytes, so at most five of its eight items fit even when it has the
    // store to itself.
    adaptors::setPackageStoreLimit(50000); // less than two packages: they take each other's place
    std::vector<std::thread> threads;
    // The three rounds make every thread return to items that the other packages may have pushed
    // out meanwhile, so stored and newly read bytes are mixed: 96 reads in total, each of which
    // must give the right content.
    for (int p = 0; p < 4; ++p)
        threads.emplace_back([&, p] {
            const std::wstring base = L"rpk:" + text(fileURI(dir / ("p" + std::to_string(p) + ".rpk"))) + L"!/";
            for (int round = 0; round < 3; ++round)
                for (const Item& item : items)
                    EXPECT_EQ(readItem(base + toUTF16FromUTF8(item.name)), item.bytes);
        });
    for (std::thread& thread : threads)
        thread.join();
    // The limit applies to the sum over all four packages. It is checked after the joins, when no
    // thread can still add to the store.
    EXPECT_LE(adaptors::storedPackageBytes(), 50000u);
    adaptors::setPackageStoreLimit(0);
    adaptors::forgetAllPackages();
}

} // namespace
