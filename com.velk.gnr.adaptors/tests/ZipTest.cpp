// ZIP archives: entry lists, resolve-map documents, entry reads and their failures.
#include "AdaptorTestSupport.h"

#include "ZipFile.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

using namespace adaptortest;

using Map = std::map<std::wstring, std::wstring>;

// Reads the archive back after writing it, so a wrong fixture fails here. A directory item is
// expected with a trailing slash: "models" comes back as "models/". ASSERT_EQ leaves only this
// helper, and the calling test carries on.
void makeZip(const fs::path& path, const std::vector<Item>& items) {
    writeZip(path, items);
    std::vector<std::string> expected;
    for (const Item& item : items)
        expected.push_back(item.directory ? item.name + "/" : item.name);
    ASSERT_EQ(listZip(path), expected) << "broken fixture " << path;
}

std::wstring text(const gnrx::URIPtr& uri) {
    return uri->getText();
}

// The stream goes back to the adaptor that made it. An exception from createStream passes through
// to the caller, which readError depends on.
std::string readEntry(const std::wstring& uri) {
    ZipFileStreamAdaptor adaptor;
    std::istream* stream = adaptor.createStream(gnrx::URI::create(uri));
    std::string bytes = readAll(*stream);
    adaptor.destroyStream(stream);
    return bytes;
}

std::string readError(const std::wstring& uri) {
    return thrownText<std::invalid_argument>([&] { readEntry(uri); });
}

// The provider takes a file URI, not a path. The result is null when the archive cannot be opened
// or its document is refused, so tests check it before they dereference it.
MapPtr provide(const fs::path& zip) {
    return MapPtr(ZipFileResolveMapProvider().createResolveMap(fileURI(zip)));
}

// With no .resolvemap.xml in the archive, the map comes from the entry names. Keys hold the plain
// name and values the percent-encoded URI: é is stored as the bytes C3 A9 and becomes %C3%A9. The
// key of .ws/rules/main.srb drops .ws and starts with a slash, while its URI keeps the stored
// path.
TEST(ZipArchives, ListedEntriesSkipDirectories) {
    gnrtest::TempDir dir;
    makeZip(dir / "t.zip", {{"models", "", true},
                            {"models/a b.obj", "spaced"},
                            {"models/\xC3\xA9t\xC3\xA9.obj", "summer"},
                            {".ws/rules/main.srb", "rule"}});
    MapPtr map = provide(dir / "t.zip");
    ASSERT_NE(map, nullptr);
    const std::wstring base = L"zip:" + text(fileURI(dir / "t.zip")) + L"!/";
    const Map actual = entries(*map);
    EXPECT_EQ(actual, (Map{{L"models/a b.obj", base + L"models/a%20b.obj"},
                           {L"models/\u00E9t\u00E9.obj", base + L"models/%C3%A9t%C3%A9.obj"},
                           {L"/rules/main.srb", base + L".ws/rules/main.srb"}}));
    EXPECT_EQ(readEntry(actual.at(L"models/a b.obj")), "spaced");
    EXPECT_EQ(readEntry(actual.at(L"models/\u00E9t\u00E9.obj")), "summer");
    EXPECT_EQ(readEntry(actual.at(L"/rules/main.srb")), "rule");
}

TEST(ZipArchives, DocumentValuesStayUnencoded) {
    gnrtest::TempDir dir;
    // The tail appended to this text below is built with its length, 6, because a string made from
    // the bare literal would stop at the leading zero byte and be empty.
    const char* document = "<resolvemap>\n"
                           "  <entry key=\"obj &amp; co\" value=\"models/a.obj\"/>\n"
                           "  <entry key=\"encoded\" value=\"models/a%20b.obj\"/>\n"
                           "  <entry key=\"spaced\" value=\"models/a b.obj\"/>\n"
                           "  <entry key=\"summer\" value=\"\xC3\xA9t\xC3\xA9.obj\"/>\n"
                           "  <entry key=\"broken\" value=\"100%.obj\"/>\n"
                           "</resolvemap>";
    // The text ends at its first zero byte: what follows is not parsed.
    makeZip(dir / "t.zip", {{".resolvemap.xml", std::string(document) + std::string("\0<junk", 6)},
                            {"models", "", true},
                            {"models/a.obj", "plain"},
                            {"models/a b.obj", "spaced"},
                            {"\xC3\xA9t\xC3\xA9.obj", "summer"}});
    ErrorLog log;
    MapPtr map = provide(dir / "t.zip");
    ASSERT_NE(map, nullptr);
    const std::wstring zip = text(fileURI(dir / "t.zip"));
    const std::wstring base = L"zip:" + zip + L"!/";
    // The keys "encoded" and "spaced" end in the same URI, so reading one of them covers both.
    const Map actual = entries(*map);
    // "%20" is taken as written; a space or a non-ASCII letter, which cannot stand in a URI, is
    // encoded so that the entry stays reachable; a bare "%" gives no URI and is left out.
    EXPECT_EQ(actual, (Map{{L"obj & co", base + L"models/a.obj"},
                           {L"encoded", base + L"models/a%20b.obj"},
                           {L"spaced", base + L"models/a%20b.obj"},
                           {L"summer", base + L"%C3%A9t%C3%A9.obj"}}));
    EXPECT_EQ(readEntry(actual.at(L"obj & co")), "plain");
    EXPECT_EQ(readEntry(actual.at(L"encoded")), "spaced");
    EXPECT_EQ(readEntry(actual.at(L"summer")), "summer");
    EXPECT_EQ(log.messages(), std::vector<std::wstring>{L"ZipFileResolveMapProvider::createResolveMap() : Cannot parse "
                                                        L"path '100%.obj' in '" +
                                                        zip + L"'."});
}

// XML element names are case-sensitive, so resolveMap is well formed but is not resolvemap. A
// document that is present but unusable gives a null map; the provider does not fall back to
// listing a.obj.
TEST(ZipArchives, DocumentWithoutResolveMapElement) {
    gnrtest::TempDir dir;
    makeZip(dir / "t.zip", {{".resolvemap.xml", "<resolveMap/>"}, {"a.obj", "a"}});
    ErrorLog log;
    EXPECT_EQ(provide(dir / "t.zip"), nullptr);
    EXPECT_EQ(log.messages(),
              std::vector<std::wstring>{L"while trying to get resolve map from zip archive: found "
                                        L"'.resolvemap.xml' in '" +
                                        text(fileURI(dir / "t.zip")) + L"', but failed to parse xml data."});
}

// Two attempts to open the archive log one message each, the one through readZipFileEntry first,
// and the comparison fixes that order.
TEST(ZipArchives, MissingZipFile) {
    gnrtest::TempDir dir;
    const fs::path missing = dir / "missing.zip";
    ErrorLog log;
    EXPECT_EQ(provide(missing), nullptr);
    EXPECT_EQ(log.messages(),
              (std::vector<std::wstring>{L"readZipFileEntry: Could not open zip file '" + missing.wstring() + L"'",
                                         L"Could not open zip file '" + missing.wstring() + L"'"}));
    EXPECT_EQ(readError(L"zip:" + text(fileURI(missing)) + L"!/a.obj"),
              "Could not read item '/a.obj' in archive '" + missing.string() + "'.");
}

// Letter case counts, and so does the slash of a directory: "dir/" reads as empty while "dir" is
// not found.
TEST(ZipArchives, EntryLookUpIsExact) {
    gnrtest::TempDir dir;
    makeZip(dir / "t.zip", {{"Models/A.obj", "a"}, {"empty.obj", ""}, {"dir", "", true}});
    const std::wstring base = L"zip:" + text(fileURI(dir / "t.zip")) + L"!/";
    const std::string archive = (dir / "t.zip").string();
    EXPECT_EQ(readEntry(base + L"Models/A.obj"), "a");
    EXPECT_EQ(readEntry(base + L"empty.obj"), ""); // an empty entry is read as an empty stream
    EXPECT_EQ(readEntry(base + L"dir/"), "");
    // The names carry the leading slash that the error text shows. begin() + 1 drops it for the
    // URI, since base already ends in a slash. Widening char by char works because the names are
    // ASCII.
    for (const std::string entry : {"/models/a.obj", "/missing.obj", "/dir"})
        EXPECT_EQ(readError(base + std::wstring(entry.begin() + 1, entry.end())),
                  "Could not read item '" + entry + "' in archive '" + archive + "'.");
}

// The directory claims more bytes than the entry holds: nothing beyond the stored data is read,
// and the short result is refused.
TEST(ZipArchives, EntryShorterThanItsDirectorySize) {
    gnrtest::TempDir dir;
    makeZip(dir / "t.zip", {{"a", "", true}, {"a/b.txt", "stored"}});
    std::string bytes = readFile(dir / "t.zip");
    // Raise the uncompressed size of a/b.txt (the second record) to 1 MiB in its local header
    // (offset 22) and in the central directory (offset 24); the two must agree.
    const auto raise = [&](const std::string& signature, std::size_t offset) {
        std::size_t at = bytes.find(signature);
        // Searching from four bytes after the first match steps over that signature, so this find
        // lands on the second record; the first belongs to the directory "a/".
        at = bytes.find(signature, at + 4);
        ASSERT_NE(at, std::string::npos);
        // ZIP numbers are little-endian: 00 00 10 00 is 0x00100000, or 1048576. Four bytes replace
        // four, so positions recorded in the archive still hold. The explicit length is needed
        // because the first byte is zero.
        bytes.replace(at + offset, 4, std::string("\x00\x00\x10\x00", 4));
    };
    raise(std::string("PK\x03\x04", 4), 22);
    raise(std::string("PK\x01\x02", 4), 24);
    writeFile(dir / "t.zip", bytes);
    ErrorLog log;
    // Called without the adaptor, the function reports failure through an empty string and the
    // log. The string alone would not tell a failed read from an empty entry, so the message is
    // checked too.
    EXPECT_EQ(readZipFileEntry((dir / "t.zip").wstring(), L"a/b.txt"), "");
    ASSERT_FALSE(log.messages().empty());
    EXPECT_EQ(log.messages().front(),
              L"Could not read entry 'a/b.txt' of zip file '" + (dir / "t.zip").wstring() + L"'.");
}

// Entries differ in letter and length, from 5000 times a to 5700 times h, so bytes from another
// entry or a short read show in the comparison.
TEST(ZipConcurrency, EightThreadsReadEntries) {
    gnrtest::TempDir dir;
    std::vector<Item> items;
    for (int i = 0; i < 8; ++i)
        items.push_back(
            {"entry" + std::to_string(i) + ".bin", std::string(5000 + i * 100, static_cast<char>('a' + i))});
    makeZip(dir / "t.zip", items);
    const std::wstring base = L"zip:" + text(fileURI(dir / "t.zip")) + L"!/";
    std::vector<std::thread> threads;
    // t is captured by value because the loop changes it. base and items are shared by reference,
    // are only read, and outlive the threads, which are joined below.
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&, t] {
            for (int round = 0; round < 10; ++round) {
                // Thread 3 reads entries 3 to 7, then 0 to 2, then 3 and 4 again, so every thread
                // reads all eight and each starts on a different one.
                const int i = (t + round) % 8;
                const std::string name = items[i].name;
                EXPECT_EQ(readEntry(base + std::wstring(name.begin(), name.end())), items[i].bytes);
            }
        });
    for (std::thread& thread : threads)
        thread.join();
}

} // namespace

namespace {

// Left raw, # would begin a fragment in a URI and ? a query, and ! is part of the separator after
// the archive. Values therefore encode them, while keys stay plain. The rooted name loses its
// slash in both, as base already ends in one.
TEST(ZipEntries, EveryNameIsReadableAndRelative) {
    gnrtest::TempDir dir;
    // Names as stored: an entry with a leading "/" is the entry of the relative name.
    makeZip(dir / "t.zip", {{"a#b.txt", "hash"},
                            {"q?x.txt", "question"},
                            {"x!y.txt", "bang"},
                            {"c:d.txt", "colon"},
                            {"/abs/z.txt", "rooted"},
                            {"e.txt", ""}});
    MapPtr map = provide(dir / "t.zip");
    ASSERT_NE(map, nullptr);
    const std::wstring base = L"zip:" + text(fileURI(dir / "t.zip")) + L"!/";
    const Map listed = entries(*map);
    EXPECT_EQ(listed, (Map{{L"a#b.txt", base + L"a%23b.txt"},
                           {L"q?x.txt", base + L"q%3Fx.txt"},
                           {L"x!y.txt", base + L"x%21y.txt"},
                           {L"c:d.txt", base + L"c%3Ad.txt"},
                           {L"abs/z.txt", base + L"abs/z.txt"},
                           {L"e.txt", base + L"e.txt"}}));
    EXPECT_EQ(readEntry(listed.at(L"a#b.txt")), "hash");
    EXPECT_EQ(readEntry(listed.at(L"q?x.txt")), "question");
    EXPECT_EQ(readEntry(listed.at(L"x!y.txt")), "bang");
    EXPECT_EQ(readEntry(listed.at(L"c:d.txt")), "colon");
    EXPECT_EQ(readEntry(listed.at(L"abs/z.txt")), "rooted");
    EXPECT_EQ(readEntry(listed.at(L"e.txt")), "");
}

// Values may hold characters that steer a URI, yet must still name an entry of this archive.
// outside.txt really exists beside the zip, so a value that led out of the archive could be read
// and the last check would fail.
TEST(ZipEntries, DocumentValuesStayInsideTheArchive) {
    gnrtest::TempDir dir;
    writeFile(dir / "outside.txt", "outside");
    makeZip(dir / "t.zip", {{".resolvemap.xml", R"(<resolvemap>
  <entry key="bang" value="x!y.txt"/>
  <entry key="escape" value="a!/../outside.txt"/>
  <entry key="rooted" value="/abs/z.txt"/>
  <entry key="hash" value="a#b.txt"/>
</resolvemap>)"},
                            {"x!y.txt", "bang"},
                            {"/abs/z.txt", "rooted"},
                            {"a#b.txt", "hash"}});
    MapPtr map = provide(dir / "t.zip");
    ASSERT_NE(map, nullptr);
    const std::wstring zip = text(fileURI(dir / "t.zip"));
    const Map listed = entries(*map);
    // The nested URI must be exactly the zip for each value, also for a!/../outside.txt, which
    // brings a second "!/" into the URI.
    for (const auto& [key, value] : listed) {
        const gnrx::URIPtr uri = gnrx::URI::create(value);
        ASSERT_TRUE(uri->isComposite()) << value;
        EXPECT_EQ(uri->getNestedURI()->getText(), zip) << value;
    }
    EXPECT_EQ(readEntry(listed.at(L"bang")), "bang");
    EXPECT_EQ(readEntry(listed.at(L"rooted")), "rooted");
    EXPECT_EQ(readEntry(listed.at(L"hash")), "hash");
    EXPECT_EQ(readError(listed.at(L"escape")),
              "Could not read item '/a!/../outside.txt' in archive '" + (dir / "t.zip").string() + "'.");
}

} // namespace
