// The small helpers shared by the adaptors and providers.
#include "AdaptorTestSupport.h"

#include "AdaptorUtils.h"
#include "ResolveMapEntries.h"
#include "SevenZip.h"
#include "TextConversion.h"
#include "gnrarchive/ArchiveReader.h"

#include <gtest/gtest.h>

namespace {

using namespace adaptortest;

TEST(AdaptorHelpers, FileSystemPathAndExtension) {
    // The path comes back unescaped (%20 is a space again), and a unc URI turns into a path with
    // backslashes whose first part is the server.
    EXPECT_EQ(getFileSystemPath(gnrx::URI::create(L"file:/data/a%20b.rpk")), L"/data/a b.rpk");
    EXPECT_EQ(getFileSystemPath(gnrx::URI::create(L"unc://server/share/dir/a.rpk")), L"\\\\server\\share\\dir\\a.rpk");

    struct Case {
        std::wstring uri, extension;
        bool expected;
    };
    // The extension runs from the last dot and includes it: "a.rpk.bak" has ".bak", "arpk" has
    // none, and asking for "rpk" without its dot does not match. Case is ignored on both sides.
    const std::vector<Case> cases{
        {L"file:/d/a.rpk", L".rpk", true},      {L"file:/d/a.RPK", L".rpk", true}, {L"file:/d/a.rpk", L".RPK", true},
        {L"file:/d/a.rpk.bak", L".rpk", false}, {L"file:/d/a.rpk", L"rpk", false}, {L"file:/d/arpk", L".rpk", false},
        {L"file:/d/a.7z", L".7z", true},        {L"file:/d/a.zip", L".7z", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(hasExtension(gnrx::URI::create(c.uri), c.extension), c.expected)
            << std::string(c.uri.begin(), c.uri.end());
}

TEST(AdaptorHelpers, ItemSchemeAndMimeTypes) {
    // The scheme follows from the package's extension, in any case. A .zip gives an empty scheme,
    // as this helper knows the 7-Zip packages alone.
    EXPECT_EQ(getItemScheme(gnrx::URI::create(L"file:/d/a.RPK")), L"rpk");
    EXPECT_EQ(getItemScheme(gnrx::URI::create(L"file:/d/a.7z")), L"sevenzip");
    EXPECT_EQ(getItemScheme(gnrx::URI::create(L"file:/d/a.zip")), L"");

    // Unlike extensions, MIME types have to match exactly: a capital letter or a trailing space
    // already leads to ".unknown".
    const std::vector<std::pair<std::string, std::string>> mimeTypes{
        {"image/png", ".png"},     {"image/jpeg", ".jpg"},     {"image/tiff", ".tif"}, {"image/vnd-ms.dds", ".dds"},
        {"image/PNG", ".unknown"}, {"image/png ", ".unknown"}, {"", ".unknown"},       {"image/gif", ".unknown"},
    };
    for (const auto& [mimeType, extension] : mimeTypes)
        EXPECT_EQ(extensionForMimeType(mimeType), extension) << mimeType;
}

TEST(AdaptorHelpers, WorkspacePrefix) {
    // Just ".ws" is cut off and the slash after it stays, so ".ws/rules/main" becomes
    // "/rules/main". The prefix counts only at the start, in lower case and with its slash; all
    // other names pass unchanged.
    const std::vector<std::pair<std::wstring, std::wstring>> cases{
        {L".ws/rules/main", L"/rules/main"},
        {L".ws/", L"/"},
        {L".ws", L".ws"},
        {L".wsx/a", L".wsx/a"},
        {L"a/.ws/b", L"a/.ws/b"},
        {L".WS/a", L".WS/a"},
        {L"", L""},
    };
    for (const auto& [name, key] : cases)
        EXPECT_EQ(stripWorkspacePrefix(name), key);
}

TEST(AdaptorHelpers, ConversionsSkipIllFormedInput) {
    // The last letter is written as \x62 because a hex escape takes in all hex digits that follow:
    // "\xA9b" would be read as one escape.
    EXPECT_EQ(toUTF16FromUTF8("a\xC3\xA9\x62"), L"a\u00E9b");
    EXPECT_EQ(toUTF16FromUTF8("a\xFF\x62\xC3"), L"ab"); // invalid and truncated bytes dropped
    EXPECT_EQ(toUTF16FromUTF8("\xE2\x82\x41"), L"A");   // the byte that breaks a sequence is decoded afresh
    // A lone surrogate is dropped. The pair on the next line is joined although each half fills a
    // wchar_t of its own: 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, which is F0 9F 98 80 in UTF-8.
    EXPECT_EQ(toUTF8FromUTF16(std::wstring(L"a") + wchar_t(0xD800) + L"b"), "ab");
    EXPECT_EQ(toUTF8FromUTF16(std::wstring{wchar_t(0xD83D), wchar_t(0xDE00)}), "\xF0\x9F\x98\x80");
    // The OS conversions differ from the two above: ill-formed input is replaced by U+FFFD (EF BF
    // BD in UTF-8) instead of being dropped, so the result still shows that something was there.
    EXPECT_EQ(toOSNarrow(std::wstring(L"a") + wchar_t(0xDC00)), "a\xEF\xBF\xBD");
    EXPECT_EQ(fromOSNarrow("a\xFF"), L"a\uFFFD");
}

TEST(AdaptorHelpers, ArchiveHeaderSignatures) {
    struct Case {
        std::string bytes;
        ArchiveKind kind;
    };
    // Signatures with a zero byte are given with their length, since a string built from the bare
    // literal would end before the zero.
    const std::vector<Case> cases{
        {std::string("7z\xBC\xAF\x27\x1C", 6), ArchiveKind::SEVENZIP},
        {"PK\x03\x04", ArchiveKind::ZIP},
        {std::string("PK\x05\x06", 4), ArchiveKind::ZIP},
        {std::string("Rar!\x1A\x07\x00", 7), ArchiveKind::RAR},
        {std::string("Rar!\x1A\x07\x01\x00", 8), ArchiveKind::RAR},
        {"MSCF", ArchiveKind::CAB},
        {"\x1F\x8B", ArchiveKind::GZIP},
        {"BZh9", ArchiveKind::BZIP2},
        {std::string("\xFD\x37zXZ\x00", 6), ArchiveKind::XZ},
        {"<?xml version", ArchiveKind::NONE},
        {"7z", ArchiveKind::NONE},
        {"PK", ArchiveKind::NONE},
    };
    for (const Case& c : cases) {
        std::string header = c.bytes;
        // The buffer is padded to 16 bytes, but the size passed on still counts the real bytes. So
        // "7z" arrives with size 2 and must not be taken for the start of a longer signature.
        header.resize(16, '\0');
        EXPECT_EQ(identifyArchiveHeader(reinterpret_cast<const unsigned char*>(header.data()), c.bytes.size()), c.kind)
            << c.bytes;
    }

    gnrtest::TempDir dir;
    writeFile(dir / "short.rpk", std::string("7z\xBC\xAF\x27\x1C\0\4", 8)); // a signature, but 8 bytes only
    writeFile(dir / "text.rpk", "this is plain text, no archive at all\n");
    writeZip(dir / "zip.rpk", {{"a.txt", "a"}});
    write7z(dir / "good.rpk", {{"a.txt", "a"}});
    // The signature alone does not make an archive header: this file is too short for one. Missing
    // files and folders also answer false instead of throwing.
    EXPECT_FALSE(hasArchiveHeader((dir / "short.rpk").wstring()));
    EXPECT_FALSE(hasArchiveHeader((dir / "text.rpk").wstring()));
    EXPECT_FALSE(hasArchiveHeader((dir / "missing.rpk").wstring()));
    EXPECT_FALSE(hasArchiveHeader(dir.path().wstring()));
    // The contents decide and not the name: a ZIP archive called .rpk has an archive header as
    // well.
    EXPECT_TRUE(hasArchiveHeader((dir / "zip.rpk").wstring()));
    EXPECT_TRUE(hasArchiveHeader((dir / "good.rpk").wstring()));
}

TEST(AdaptorHelpers, RpkURIs) {
    ErrorLog log;
    const gnrx::URIPtr package = gnrx::URI::create(L"file:/d/p.rpk");
    EXPECT_EQ(SevenZipResolveMapProvider::createRpkURI(L"rules/main.srb", package)->getText(),
              L"rpk:file:/d/p.rpk!/rules/main.srb");
    // A scheme in front of the name stays outermost and the package is put inside it: "zip:" +
    // "rpk:file:/d/p.rpk!/assets/t.zip" + "!/a.obj".
    EXPECT_EQ(SevenZipResolveMapProvider::createRpkURI(L"zip:assets/t.zip!/a.obj", package)->getText(),
              L"zip:rpk:file:/d/p.rpk!/assets/t.zip!/a.obj");
    // Checked before the first failing call, to show that the two good paths log nothing.
    EXPECT_TRUE(log.messages().empty());
    EXPECT_EQ(SevenZipResolveMapProvider::createRpkURI(L"a:b", package), nullptr);
    // Text before the first ":" that is no scheme makes a name: "!" and ":" are name characters.
    EXPECT_EQ(SevenZipResolveMapProvider::createRpkURI(L"a!b:c", package)->getText(), L"rpk:file:/d/p.rpk!/a%21b%3Ac");
    // A path that is not absolute, and an inner value that cannot be parsed (one level of
    // nesting: the first "!" ends the inner value): logged, no URI.
    EXPECT_EQ(SevenZipResolveMapProvider::createRpkURI(L"a:b!c", package), nullptr);
    EXPECT_EQ(SevenZipResolveMapProvider::createRpkURI(L"gltf:zip:a/t.zip!/b.glb!/0/4/b.png", package), nullptr);
    // Three entries for five calls since the last check: "a!b:c" gives a URI and logs nothing. The
    // last message names the inner value that failed, not the whole path.
    EXPECT_EQ(log.messages(),
              (std::vector<std::wstring>{
                  L"SevenZipResolveMapProvider::createRpkURI() : Cannot parse path 'a:b' in 'file:/d/p.rpk'.",
                  L"SevenZipResolveMapProvider::createRpkURI() : Cannot parse path 'a:b!c' in 'file:/d/p.rpk'.",
                  L"SevenZipResolveMapProvider::createRpkURI() : Cannot parse path 'zip:a/t.zip' in "
                  L"'file:/d/p.rpk'."}));
}

TEST(AdaptorHelpers, GLTFBufferURIs) {
    const auto resolve = [](const std::wstring& text) {
        return resolveGLTFBufferURI(gnrx::URI::create(text))->getText();
    };
    // The fragment turns into path parts, offset, length and a file name: off=12, len=340 and
    // image/png give "!/12/340/house.png". The file name is the buffer's base name with the
    // extension that belongs to the MIME type.
    EXPECT_EQ(resolve(L"rpk:file:/d/p.rpk!/models/house.glb#off=12&len=340&mimetype=image/png"),
              L"gltf:rpk:file:/d/p.rpk!/models/house.glb!/12/340/house.png");
    // The extension matches in any case, but the name keeps its spelling.
    EXPECT_EQ(resolve(L"rpk:file:/d/p.rpk!/models/House.BIN#off=0&len=5&mimetype=image/jpeg"),
              L"gltf:rpk:file:/d/p.rpk!/models/House.BIN!/0/5/House.jpg");
    // The base name stays escaped, and an unknown MIME type still leads to a gltf URI, with the
    // extension ".unknown".
    EXPECT_EQ(resolve(L"rpk:file:/d/p.rpk!/models/a%20b.glb#off=1&len=2&mimetype=text/plain"),
              L"gltf:rpk:file:/d/p.rpk!/models/a%20b.glb!/1/2/a%20b.unknown");
    // Unchanged: no mimetype, no fragment, another extension.
    EXPECT_EQ(resolve(L"rpk:file:/d/p.rpk!/models/house.glb#off=12&len=340"),
              L"rpk:file:/d/p.rpk!/models/house.glb#off=12&len=340");
    EXPECT_EQ(resolve(L"rpk:file:/d/p.rpk!/models/house.glb"), L"rpk:file:/d/p.rpk!/models/house.glb");
    EXPECT_EQ(resolve(L"rpk:file:/d/p.rpk!/models/house.obj#off=1&len=2&mimetype=image/png"),
              L"rpk:file:/d/p.rpk!/models/house.obj#off=1&len=2&mimetype=image/png");
}

} // namespace
