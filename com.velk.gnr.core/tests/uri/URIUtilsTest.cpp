/*
 * Checks the functions that build, edit and take apart URIs, together with percent coding.
 * Builders compose a text from parts and return the resulting URI; edits take a valid URI and
 * return the edited one, leaving the source as it was. Expected values are mostly whole texts, so
 * a change in the form of stored URIs fails here, and composed texts are parsed again to prove
 * that they read back the same. Bad arguments throw, mostly with messages compared word for word,
 * whereas text that merely fails to parse gives an invalid URI.
 */
#include "gnrx/URIUtils.h"
#include "gnrx/URI.h"
#include "util/base/PercentEncoding.h"
#include "util/base/StringConversion.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

using gnrx::URI;
using gnrx::URIPtr;
namespace URIUtils = gnrx::URIUtils;

namespace {

// For trace labels only: each wide character is cut down to a char, so a non-ASCII one does not
// come out as UTF-8.
std::string narrow(const std::wstring& w) {
    return std::string(w.begin(), w.end());
}

// Runs call and compares the complete message of the exception. Only Exception and types derived
// from it are caught; another type leaves the function and GoogleTest reports it as a failure. A
// missing exception is recorded and the test goes on.
template <typename Exception>
void expectThrowWithMessage(const std::function<void()>& call, const std::string& message) {
    try {
        call();
        ADD_FAILURE() << "no exception, expected: " << message;
    } catch (const Exception& e) {
        EXPECT_EQ(std::string(e.what()), message);
    }
}

} // namespace

// createFileURI turns "\" into "/", puts a "/" before a drive path and makes the server of a UNC
// path the host. A relative path yields an invalid URI that keeps its text. "!" is encoded but a
// space is not, so such paths go through percentEncode first; a %20 already present is not encoded
// again.
TEST(URIUtilsCreate, FileURIs) {
    struct Case {
        std::wstring path;
        bool valid;
        std::wstring text;
        std::wstring host;
        std::wstring uriPath;
    };
    const std::vector<Case> cases = {
        {L"C:\\data\\a.obj", true, L"file:/C:/data/a.obj", L"", L"C:/data/a.obj"},
        {L"/home/u/a.obj", true, L"file:/home/u/a.obj", L"", L"/home/u/a.obj"},
        {L"C:", true, L"file:/C:", L"", L"C:"},
        {L"\\\\server\\share\\a.obj", true, L"file://server/share/a.obj", L"server", L"/share/a.obj"},
        {L"data\\a.obj", false, L"file:data/a.obj", L"", L""},
        {L"C:\\a b.obj", false, L"", L"", L""},
        {URIUtils::percentEncode(std::wstring(L"C:\\a b.obj")), true, L"file:/C:%5Ca%20b.obj", L"", L"C:\\a b.obj"},
        {URIUtils::percentEncode(std::wstring(L"C:\\my data\\a.obj")), true, L"file:/C:%5Cmy%20data%5Ca.obj", L"",
         L"C:\\my data\\a.obj"},
        // "!" is a file name character: encoded, so the path never splits into a nested URI.
        {L"/home/u/x!/y.rpk", true, L"file:/home/u/x%21/y.rpk", L"", L"/home/u/x!/y.rpk"},
        {URIUtils::percentEncode(std::wstring(L"/a b!.rpk")), true, L"file:/a%20b%21.rpk", L"", L"/a b!.rpk"},
        {L"C:\\x!\\y!.obj", true, L"file:/C:/x%21/y%21.obj", L"", L"C:/x!/y!.obj"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(narrow(c.path));
        const auto uri = URIUtils::createFileURI(c.path);
        EXPECT_EQ(uri->isValid(), c.valid);
        EXPECT_EQ(uri->getText(), c.text);
        EXPECT_EQ(uri->getHost(), c.host);
        EXPECT_EQ(uri->getPath(), c.uriPath);
    }
}

// Member paths of composite URIs: "!", "#", "?" and ":" stay data, one and two levels deep;
// a name without them encodes exactly as percentEncode does, so stored texts keep their form.
TEST(URIUtilsCreate, MemberPathsKeepTheirNesting) {
    struct Case {
        std::wstring name;
        std::wstring encoded;
    };
    const std::vector<Case> cases = {
        {L"/rules/main.srb", L"/rules/main.srb"},
        {L"/assets/a b/\u00E4.jpg", L"/assets/a%20b/%C3%A4.jpg"},
        {L"/100%.txt", L"/100%25.txt"},
        {L"/a!b", L"/a%21b"},
        {L"/##", L"/%23%23"},
        {L"/q?x=1", L"/q%3Fx=1"},
        {L"/C:/x.png", L"/C%3A/x.png"},
        {L"/&:!/", L"/&%3A%21/"},
        {L"/a!b#c?d:e!", L"/a%21b%23c%3Fd%3Ae%21"},
        {L"/@$&'()*+,;=~", L"/@$&'()*+,;=~"},
    };
    const URIPtr archive = URIUtils::createFileURI(L"/data/p.rpk");
    // getPath gives the native form, without the "/" before a drive-like "C:".
    const auto nativePath = [](const std::wstring& path) {
        // /C:/x.png has ":" at index 2 and becomes C:/x.png. The rule looks at the position alone,
        // so /&:!/ becomes &:!/ too.
        return path.size() >= 3 && path[2] == L':' ? path.substr(1) : path;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(narrow(c.name));
        EXPECT_EQ(util::percentEncodeMemberPath(c.name), c.encoded);
        EXPECT_EQ(util::toUTF8FromUTF16(c.encoded), util::percentEncodeMemberPath(util::toUTF8FromUTF16(c.name)));
        // percentEncode leaves these four characters as they are, so names with one of them would
        // differ and are not compared.
        if (c.name.find_first_of(L"!#?:") == std::wstring::npos) {
            EXPECT_EQ(util::percentEncodeMemberPath(c.name), URIUtils::percentEncode(c.name));
        }
        // createCompositeURI takes the path in encoded form and adds no encoding of its own;
        // getPath then undoes the encoding once.
        const URIPtr item = URIUtils::createCompositeURI(archive, L"rpk", c.encoded);
        ASSERT_TRUE(item->isComposite());
        EXPECT_EQ(item->getPath(), nativePath(c.name));
        // A raw "?" or "#" would cut the path short: /q?x=1 would become the path /q with the
        // query x=1.
        EXPECT_FALSE(item->hasQuery());
        EXPECT_FALSE(item->hasFragment());
        // Parsed again from its text, and as the container of a further member.
        const URIPtr reparsed = URI::create(item->getText());
        ASSERT_TRUE(reparsed->isComposite());
        EXPECT_EQ(reparsed->getPath(), nativePath(c.name));
        EXPECT_EQ(reparsed->getNestedURI()->getText(), archive->getText());
        // item becomes the container of a second member with the same name. The "!" of the names
        // is %21 in the text, so the split meets just the two delimiters that createCompositeURI
        // wrote and gives item back whole.
        const URIPtr inner = URI::create(URIUtils::createCompositeURI(item, L"zip", c.encoded)->getText());
        ASSERT_TRUE(inner->isComposite());
        EXPECT_EQ(inner->getPath(), nativePath(c.name));
        EXPECT_EQ(inner->getNestedURI()->getText(), item->getText());
    }
}

TEST(URIUtilsCreate, ExclamationMarkOnlyEncodedInFilePaths) {
    EXPECT_FALSE(URIUtils::createFileURI(L"/home/u/x!/y")->isComposite());
    // As URI text, "!" keeps its meaning: an entry inside the file that precedes it.
    const auto composite = URI::create(L"rpk:file:/home/u/x.rpk!/y");
    ASSERT_TRUE(composite->isComposite());
    EXPECT_EQ(composite->getNestedURI()->getText(), L"file:/home/u/x.rpk");
    EXPECT_EQ(composite->getPath(), L"/y");
    // Read as URI text, the characters that createFileURI took as one path above are split, and /y
    // is all that is left of the path.
    const auto split = URI::create(L"file:/home/u/x!/y");
    ASSERT_NE(split->getNestedURI(), nullptr);
    EXPECT_EQ(split->getPath(), L"/y");
}

TEST(URIUtilsCreate, BuiltinURI) {
    const auto uri = URIUtils::createBuiltinURI(L"cube");
    EXPECT_EQ(uri->getText(), L"builtin:cube");
    EXPECT_EQ(uri->getScheme(), L"builtin");
}

TEST(URIUtilsCreate, DataURIs) {
    // RFC 4648 test vectors.
    const std::vector<std::pair<std::string, std::wstring>> vectors = {
        {"", L""},
        {"f", L"Zg=="},
        {"fo", L"Zm8="},
        {"foo", L"Zm9v"},
        {"foob", L"Zm9vYg=="},
        {"fooba", L"Zm9vYmE="},
        {"foobar", L"Zm9vYmFy"},
    };
    // Three bytes fill four characters; one byte left over ends in "==", two in "=". foob is one
    // full group and the single byte b: Zm9v and Yg==.
    for (const auto& [bytes, encoded] : vectors) {
        const auto uri = URIUtils::createDataURI("text/plain", true, bytes.data(), bytes.size());
        EXPECT_EQ(uri->getText(), L"data:text/plain;base64," + encoded);
        EXPECT_TRUE(uri->isValid());
        EXPECT_EQ(uri->getScheme(), L"data");
    }
    // The zero byte counts, as the size is passed along. The three bytes split into the six-bit
    // values 63, 63, 56 and 0, which are "/", "/", "4" and "A".
    const unsigned char binary[] = {0xFF, 0xFE, 0x00};
    EXPECT_EQ(URIUtils::createDataURI("image/png", true, binary, sizeof binary)->getText(),
              L"data:image/png;base64,//4A");

    EXPECT_EQ(URIUtils::createDataURI("text/plain", false, "abc", 3)->getText(), L"data:text/plain,abc");
    // Bytes given as they stand are not encoded.
    EXPECT_FALSE(URIUtils::createDataURI("text/plain", false, "a b", 3)->isValid());
    // A null pointer with a size above zero is answered by an exception, not by an invalid URI.
    EXPECT_THROW(URIUtils::createDataURI("text/plain", true, nullptr, 4), std::invalid_argument);
}

// Rows that break several rules at once fix the order of the checks: empty scheme, colon in the
// scheme, empty path, path not absolute, nested URI. The third row has an invalid nested URI, an
// empty path and the scheme rpk:, and the colon is what gets reported. A null nested URI is
// treated like an invalid one.
TEST(URIUtilsCreate, CompositeChecksInOrder) {
    const auto nested = URI::create(L"file:/C:/data/city.rpk");
    const auto invalid = URI::create(L"file:relative.rpk");
    struct Case {
        URIPtr nested;
        std::wstring scheme;
        std::wstring path;
        std::string message;
    };
    const std::vector<Case> cases = {
        {nullptr, L"", L"rules/a.srb", "Outer URI schema must not be empty."},
        {nested, L"rpk:", L"/rules/a.srb", "Outer URI schema must not include colon delimiter."},
        {invalid, L"rpk:", L"", "Outer URI schema must not include colon delimiter."},
        {nullptr, L"rpk", L"", "Outer URI path must not be empty."},
        {nullptr, L"rpk", L"rules/a.srb", "Outer URI path must be absolute, i.e. start with a forward slash."},
        {nested, L"rpk", L"rules/a.srb", "Outer URI path must be absolute, i.e. start with a forward slash."},
        {invalid, L"rpk", L"/rules/a.srb", "Cannot create composite URI from invalid nested URI."},
        {nullptr, L"rpk", L"/rules/a.srb", "Cannot create composite URI from invalid nested URI."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        expectThrowWithMessage<std::invalid_argument>(
            [&] { URIUtils::createCompositeURI(c.nested, c.scheme, c.path, L"", L""); }, c.message);
    }
}

TEST(URIUtilsCreate, CompositeRoundTrip) {
    const auto nested = URI::create(L"file:/C:/data/city.rpk");
    const auto composite = URIUtils::createCompositeURI(nested, L"rpk", L"/rules/main.srb");
    EXPECT_EQ(composite->getText(), L"rpk:file:/C:/data/city.rpk!/rules/main.srb");

    // Query and fragment are passed without "?" and "#", which the function adds. composite goes
    // in as a whole, so its own "!" stands left of the new one and a split at the last "!" finds
    // it again.
    const auto withItems = URIUtils::createCompositeURI(composite, L"zip", L"/a/b%20c.obj", L"x=1", L"f=2");
    EXPECT_EQ(withItems->getText(), L"zip:rpk:file:/C:/data/city.rpk!/rules/main.srb!/a/b%20c.obj?x=1#f=2");

    // The composed URI and the one parsed from its text must agree in these getters, so a URI can
    // be kept as text and give the same parts later.
    for (const URIPtr& made : {composite, withItems}) {
        const auto parsed = URI::create(made->getText());
        EXPECT_TRUE(parsed->isValid());
        EXPECT_TRUE(parsed->isComposite());
        EXPECT_EQ(parsed->getText(), made->getText());
        EXPECT_EQ(parsed->getScheme(), made->getScheme());
        EXPECT_EQ(parsed->getHost(), made->getHost());
        EXPECT_EQ(parsed->getPath(), made->getPath());
        EXPECT_EQ(parsed->getQuery(), made->getQuery());
        EXPECT_EQ(parsed->getFragment(), made->getFragment());
        EXPECT_EQ(parsed->getNestedURI()->getText(), made->getNestedURI()->getText());
    }
    EXPECT_EQ(withItems->getPath(), L"/a/b c.obj");
    EXPECT_EQ(withItems->getQueryValue(L"x"), L"1");
    EXPECT_EQ(withItems->getFragmentValue(L"f"), L"2");
}

TEST(URIUtilsCreate, AnEntryDelimiterInAnOuterPartIsRefused) {
    // Composed, the text would be taken apart at this "!" and nest another URI: the memory block
    // 5 bytes at 0x5 from /5/5!70/3/ over a memory URI.
    const auto memory = URIUtils::createMemoryURI(reinterpret_cast<const void*>(0x1000), 16, L".bin");
    struct Case {
        URIPtr nested;
        std::wstring path, query, fragment;
    };
    // One "!" in the path, the query or the fragment is enough for refusal, whether the container
    // is a file or a memory URI.
    const std::vector<Case> cases = {
        {URI::create(L"file:/a.zip"), L"/dir!x/b.obj", L"", L""},
        {memory, L"//5/5!70/3/", L"", L""},
        {memory, L"/0/3", L"a=!", L""},
        {memory, L"/0/3", L"", L"off=0&len=!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(narrow(c.path + L"?" + c.query + L"#" + c.fragment));
        expectThrowWithMessage<std::invalid_argument>(
            [&] { URIUtils::createCompositeURI(c.nested, L"gltf", c.path, c.query, c.fragment); },
            "Outer URI parts must not contain the entry delimiter.");
    }
    // Encoded, the delimiter is part of the entry.
    const auto made = URIUtils::createCompositeURI(memory, L"gltf", L"/5/5%2170/3/");
    // %21 is no delimiter while the text is split and turns into "!" only when the path is
    // decoded, so the entry keeps its name and the container its text.
    EXPECT_TRUE(made->isComposite());
    EXPECT_EQ(made->getNestedURI()->getText(), memory->getText());
    EXPECT_EQ(made->getPath(), L"/5/5!70/3/");
}

// The name is given raw: a leading "./" is dropped, the rest is encoded (a space becomes %20) and
// takes the place of the last path element. Query and fragment stay, and in a composite URI only
// the entry changes, not the archive around it.
TEST(URIUtilsEdit, ReplaceFilename) {
    struct Case {
        std::wstring source;
        std::wstring name;
        std::wstring expected;
    };
    const std::vector<Case> cases = {
        {L"file:/C:/data/a.obj", L"b.obj", L"file:/C:/data/b.obj"},
        {L"file:/C:/data/a.obj", L"./b.obj", L"file:/C:/data/b.obj"},
        {L"file:/home/u/a.obj", L"b.obj", L"file:/home/u/b.obj"},
        {L"file:/C:/data/a.obj?x=1#y=2", L"b.obj", L"file:/C:/data/b.obj?x=1#y=2"},
        {L"file:/C:/data/a.obj", L"\u00e4 b.obj", L"file:/C:/data/%C3%A4%20b.obj"},
        {L"unc://server/share/a.obj", L"b.obj", L"unc://server/share/b.obj"},
        // A path after a host keeps its leading "/" so the name cannot run into the host.
        {L"memory://1f", L"b.obj", L"memory://1f/b.obj"},
        {L"rpk:file:/C:/city.rpk!/rules/main.srb", L"alt.srb", L"rpk:file:/C:/city.rpk!/rules/alt.srb"},
        {L"rpk:file:/C:/city.rpk!/rules/main.srb", L"./alt.srb", L"rpk:file:/C:/city.rpk!/rules/alt.srb"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(narrow(c.source) + " + " + narrow(c.name));
        const auto source = URI::create(c.source);
        const auto result = URIUtils::replaceFilename(source, c.name);
        EXPECT_EQ(result->getText(), c.expected);
        EXPECT_TRUE(result->isValid());
        EXPECT_EQ(result->isComposite(), source->isComposite());
        EXPECT_EQ(source->getText(), URI::create(c.source)->getText()); // the source is untouched
    }
    EXPECT_EQ(URIUtils::replaceFilename(URI::create(L"file:/C:/data/a.obj"), L"\u00e4.obj")->getPath(),
              L"C:/data/\u00e4.obj");
}

TEST(URIUtilsEdit, ReplaceExtension) {
    struct Case {
        std::wstring source;
        std::wstring extension;
        std::wstring expected;
    };
    const std::vector<Case> cases = {
        {L"file:/C:/data/a.obj", L"png", L"file:/C:/data/a.png"},
        {L"file:/C:/data/a.obj", L".png", L"file:/C:/data/a.png"},
        {L"file:/C:/data/a.obj", L"", L"file:/C:/data/a"},
        {L"file:/C:/data/a", L"png", L"file:/C:/data/a.png"},
        {L"file:/C:/data/a.tar.gz", L"bz2", L"file:/C:/data/a.tar.bz2"},
        {L"file:/C:/data/a.obj?x=1", L"png", L"file:/C:/data/a.png?x=1"},
        {L"rpk:file:/C:/city.rpk!/rules/main.srb", L"srl", L"rpk:file:/C:/city.rpk!/rules/main.srl"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(narrow(c.source) + " + " + narrow(c.extension));
        EXPECT_EQ(URIUtils::replaceExtension(URI::create(c.source), c.extension)->getText(), c.expected);
    }
}

TEST(URIUtilsEdit, AddQueryInKeyOrder) {
    const auto raw = URI::create(L"file:/C:/t.raw");
    const auto sized =
        URIUtils::addQuery(raw, std::map<std::wstring, std::wstring>{{L"width", L"4"}, {L"height", L"2"}});
    EXPECT_EQ(sized->getText(), L"file:/C:/t.raw?height=2&width=4");
    // New items go behind the existing query after an "&". The old part is not sorted again, so
    // format ends up after width.
    const auto formatted = URIUtils::addQuery(sized, L"format", L"RGB8");
    EXPECT_EQ(formatted->getText(), L"file:/C:/t.raw?height=2&width=4&format=RGB8");
    EXPECT_EQ(formatted->getQueryValue(URI::QUERY_TEXTURE_FORMAT), L"RGB8");
    EXPECT_EQ(formatted->getQueryValue(URI::QUERY_TEXTURE_WIDTH), L"4");

    // Keys and values are encoded; the text overload keeps "=" and "&".
    EXPECT_EQ(URIUtils::addQuery(raw, L"a b", L"x/\u00e4")->getText(), L"file:/C:/t.raw?a%20b=x/%C3%A4");
    EXPECT_EQ(URIUtils::addQuery(raw, std::wstring(L"k=v&w"))->getText(), L"file:/C:/t.raw?k=v&w");

    // The existing query is carried over decoded.
    EXPECT_EQ(URIUtils::addQuery(URI::create(L"file:/C:/t.raw?%61=1"), L"b", L"2")->getText(),
              L"file:/C:/t.raw?a=1&b=2");

    // An empty map leaves a trailing delimiter behind an existing query, and adds nothing else.
    const std::map<std::wstring, std::wstring> none;
    EXPECT_EQ(URIUtils::addQuery(URI::create(L"file:/C:/t.raw?a=1"), none)->getText(), L"file:/C:/t.raw?a=1&");
    const auto unchanged = URIUtils::addQuery(raw, none);
    EXPECT_EQ(unchanged->getText(), L"file:/C:/t.raw");
    EXPECT_FALSE(unchanged->hasQuery());
}

// wchar_t has 32 bits here, so the map itself iterates in code point order: a, U+FB01, U+1F600.
// The expected text has U+1F600 second, which means that addQuery orders the keys again instead of
// relying on the map.
TEST(URIUtilsEdit, MapKeysSortInUTF16Order) {
    // U+FB01 sorts before U+1F600 by code point but after it by UTF-16 unit (0xD83D < 0xFB01).
    const std::map<std::wstring, std::wstring> items = {{L"\uFB01", L"1"}, {L"\U0001F600", L"2"}, {L"a", L"3"}};
    EXPECT_EQ(URIUtils::addQuery(URI::create(L"file:/t.raw"), items)->getText(),
              L"file:/t.raw?a=3&%F0%9F%98%80=2&%EF%AC%81=1");
}

// Fragment items follow the pattern of addQuery: map keys in order, so len comes before off, and a
// later item joined with "&". An existing query stays in front of the "#".
TEST(URIUtilsEdit, AddFragment) {
    const auto uri = URIUtils::addFragment(URI::create(L"memory://1f2e/400.obj"),
                                           std::map<std::wstring, std::wstring>{{L"off", L"16"}, {L"len", L"8"}});
    EXPECT_EQ(uri->getText(), L"memory://1f2e/400.obj#len=8&off=16");
    EXPECT_EQ(URIUtils::addFragment(uri, L"x", L"1")->getText(), L"memory://1f2e/400.obj#len=8&off=16&x=1");
    EXPECT_EQ(URIUtils::addFragment(URI::create(L"file:/a.obj?q=1"), std::wstring(L"p"))->getText(),
              L"file:/a.obj?q=1#p");
}

// The steps build on each other: both holds a query and a fragment, and each remove call takes
// away one and leaves the other. The nested part passes through unchanged.
TEST(URIUtilsEdit, EditsOnCompositeURIsStayComposite) {
    const auto source = URI::create(L"rpk:file:/C:/a.rpk!/rules/main.srb");
    const auto queried = URIUtils::addQuery(source, L"x", L"1");
    EXPECT_EQ(queried->getText(), L"rpk:file:/C:/a.rpk!/rules/main.srb?x=1");
    EXPECT_TRUE(queried->isComposite());
    const auto both = URIUtils::addFragment(queried, L"f", L"2");
    EXPECT_EQ(both->getText(), L"rpk:file:/C:/a.rpk!/rules/main.srb?x=1#f=2");
    EXPECT_EQ(URIUtils::removeQuery(both)->getText(), L"rpk:file:/C:/a.rpk!/rules/main.srb#f=2");
    EXPECT_EQ(URIUtils::removeFragment(both)->getText(), L"rpk:file:/C:/a.rpk!/rules/main.srb?x=1");
}

TEST(URIUtilsEdit, RemoveQueryAndFragment) {
    const auto plain = URI::create(L"file:/a.obj");
    // With nothing to remove, the source object itself comes back, so callers cannot count on a
    // new one.
    EXPECT_EQ(URIUtils::removeQuery(plain).get(), plain.get());
    EXPECT_EQ(URIUtils::removeFragment(plain).get(), plain.get());

    const auto full = URI::create(L"unc://user@server:8/share/a.obj?x=1#f=2");
    EXPECT_EQ(URIUtils::removeQuery(full)->getText(), L"unc://user@server:8/share/a.obj#f=2");
    EXPECT_EQ(URIUtils::removeFragment(full)->getText(), L"unc://user@server:8/share/a.obj?x=1");
}

// Three kinds of bad source: a null pointer, an invalid URI that still has text, and the empty
// URI. The empty map is refused as well, so the source is checked even when there is nothing to
// add.
TEST(URIUtilsEdit, InvalidSourcesAreRefused) {
    const std::map<std::wstring, std::wstring> items;
    for (const URIPtr& source : {URIPtr(), URI::create(L"file:relative.obj"), URI::create()}) {
        SCOPED_TRACE(source ? narrow(source->getText()) : "null");
        // The remove functions report without the full stop. Whole messages are compared, so the
        // two texts are not interchangeable.
        const std::string full = "Source URI is invalid.";
        const std::string bare = "Source URI is invalid";
        using E = std::invalid_argument;
        expectThrowWithMessage<E>([&] { URIUtils::replaceFilename(source, L"b.obj"); }, full);
        expectThrowWithMessage<E>([&] { URIUtils::replaceExtension(source, L"png"); }, full);
        expectThrowWithMessage<E>([&] { URIUtils::addQuery(source, L"k", L"v"); }, full);
        expectThrowWithMessage<E>([&] { URIUtils::addQuery(source, items); }, full);
        expectThrowWithMessage<E>([&] { URIUtils::addQuery(source, std::wstring(L"k=v")); }, full);
        expectThrowWithMessage<E>([&] { URIUtils::addFragment(source, L"k", L"v"); }, full);
        expectThrowWithMessage<E>([&] { URIUtils::addFragment(source, items); }, full);
        expectThrowWithMessage<E>([&] { URIUtils::addFragment(source, std::wstring(L"k=v")); }, full);
        expectThrowWithMessage<E>([&] { URIUtils::removeQuery(source); }, bare);
        expectThrowWithMessage<E>([&] { URIUtils::removeFragment(source); }, bare);
    }
}

// The address is the host and the size the base name of the path, both in hex without a prefix:
// 4096 becomes 1000 and 1024 becomes 400. The text carries just these numbers, so it does not keep
// the block alive for whoever parses it later.
TEST(URIUtilsMemory, RoundTrip) {
    const auto example = URIUtils::createMemoryURI(reinterpret_cast<const void*>(std::uintptr_t{4096}), 1024, L".obj");
    EXPECT_EQ(example->getText(), L"memory://1000/400.obj");
    EXPECT_EQ(example->getHost(), L"1000");
    EXPECT_EQ(example->getPath(), L"/400.obj");

    const auto zero = URIUtils::createMemoryURI(nullptr, 0, L"");
    EXPECT_EQ(zero->getText(), L"memory://0/0");

    const char block[] = "v 0 0 0\n";
    // sizeof counts the terminating zero: eight characters and one make 9, so the path is /9.obj.
    const auto real = URIUtils::createMemoryURI(block, sizeof block, L".obj");
    EXPECT_EQ(real->getExtension(), L".obj");

    struct Case {
        URIPtr uri;
        const void* data;
        std::uint64_t size;
    };
    // The last row mixes upper-case and lower-case digits and uses the largest size: sixteen F
    // digits fill 64 bits.
    for (const Case& c : std::vector<Case>{{example, reinterpret_cast<const void*>(std::uintptr_t{4096}), 1024},
                                           {zero, nullptr, 0},
                                           {real, block, sizeof block},
                                           {URI::create(L"memory://ABCdef/FFFFFFFFFFFFFFFF.bin"),
                                            reinterpret_cast<const void*>(std::uintptr_t{0xABCDEF}), UINT64_MAX}}) {
        SCOPED_TRACE(narrow(c.uri->getText()));
        // Start values that no row expects, so an output left unwritten is noticed.
        const void* data = &c;
        std::uint64_t size = 77;
        URIUtils::parseMemoryURI(c.uri, data, size);
        EXPECT_EQ(data, c.data);
        EXPECT_EQ(size, c.size);
    }
}

// A URI that is null, invalid, composite or without the exact lower-case scheme gets the general
// message; address and size have their own. A path of more than one element is refused even if the
// last one is a hex number, as in 10.usdz/ffffffff.png, since ffffffff would otherwise pass for
// the block size. An encoded backslash counts as a separator too.
TEST(URIUtilsMemory, ParseErrors) {
    struct Case {
        URIPtr uri;
        std::string message;
        bool outOfRange;
    };
    // The two size messages match the base name rules: /.obj has an empty base name and counts as
    // empty, while a trailing slash gives ".", which is not a hex digit.
    const std::vector<Case> cases = {
        {nullptr, "cannot parse memory URI", false},
        {URI::create(L"file:/C:/a.obj"), "cannot parse memory URI", false},
        {URI::create(L"memory:file:/a.zip!/10"), "cannot parse memory URI", false},
        {URI::create(L"MEMORY://1f/10"), "cannot parse memory URI", false},
        {URI::create(L"memory://1f/a b"), "cannot parse memory URI", false},
        {URI::create(L"memory:/10"), "memory URI: address must not be empty", false},
        {URI::create(L"memory://1g/10"), "memory URI: address must not contain non-hex characters", false},
        {URI::create(L"memory://-1/10"), "memory URI: address must not contain non-hex characters", false},
        {URI::create(L"memory://1f/.obj"), "memory URI: memory block size must not be empty", false},
        {URI::create(L"memory://1a/10obj"), "memory URI: memory block size must not contain non-hex characters", false},
        {URI::create(L"memory://1a/"), "memory URI: memory block size must not contain non-hex characters", false},
        // a key anchored below a memory URI
        {URI::create(L"memory://1a/10.usdz/ffffffff.png"),
         "memory URI: path must be the memory block size and an extension", false},
        {URI::create(L"memory://1a/10.obj/"), "memory URI: path must be the memory block size and an extension", false},
        {URI::create(L"memory://1a/sub%5Cffff.png"), "memory URI: path must be the memory block size and an extension",
         false},
        {URI::create(L"memory://10000000000000000/10"), "stoull argument out of range", true},
        {URI::create(L"memory://1f/10000000000000000.obj"), "stoull argument out of range", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.uri ? narrow(c.uri->getText()) : "null");
        const void* data = nullptr;
        std::uint64_t size = 0;
        // The digit 1 and sixteen zeros make 2^64, one more than 64 bits hold, and must end in
        // out_of_range instead of a wrapped value. The two exception types are siblings, so
        // neither handler would catch the other.
        if (c.outOfRange)
            expectThrowWithMessage<std::out_of_range>([&] { URIUtils::parseMemoryURI(c.uri, data, size); }, c.message);
        else
            expectThrowWithMessage<std::invalid_argument>([&] { URIUtils::parseMemoryURI(c.uri, data, size); },
                                                          c.message);
    }
}

// The outputs are not set together: 1f is stored, then xyz fails and size keeps its 5. After an
// exception the caller must not rely on data having its old value.
TEST(URIUtilsMemory, AddressIsWrittenBeforeTheSizeIsChecked) {
    const void* data = nullptr;
    std::uint64_t size = 5;
    EXPECT_THROW(URIUtils::parseMemoryURI(URI::create(L"memory://1f/xyz"), data, size), std::invalid_argument);
    EXPECT_EQ(data, reinterpret_cast<const void*>(std::uintptr_t{0x1f}));
    EXPECT_EQ(size, 5u);
}

// Bytes outside the accepted set become "%" and two upper-case hex digits. "%" itself is encoded
// too, so encoding twice is not neutral: %25 becomes %2525. Brackets are encoded, while delimiters
// such as "/" and "?" stay.
TEST(URIUtilsPercent, Encode) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"a b/\xC3\xA4", "a%20b/%C3%A4"},
        {"%", "%25"},
        {"[x]", "%5Bx%5D"},
        {"%25", "%2525"},
        {"C:\\a", "C:%5Ca"},
        {"-._~:/?#@!$&'()*+,;=", "-._~:/?#@!$&'()*+,;="},
        {"\"<>^`{|}", "%22%3C%3E%5E%60%7B%7C%7D"},
        {std::string("\x01\x7F\xFF", 3), "%01%7F%FF"},
    };
    for (const auto& [input, expected] : cases)
        EXPECT_EQ(URIUtils::percentEncode(input), expected) << input;

    // Wide text goes through UTF-8 first: U+00E4 gives two escapes and U+1F600 four.
    EXPECT_EQ(URIUtils::percentEncode(std::wstring(L"a b/\u00e4")), L"a%20b/%C3%A4");
    EXPECT_EQ(URIUtils::percentEncode(std::wstring(L"\U0001F600")), L"%F0%9F%98%80");
    // Surrogate code points cannot be written as UTF-8 and are skipped.
    EXPECT_EQ(URIUtils::percentEncode(std::wstring{L'a', wchar_t(0xD800), L'b'}), L"ab");
}

// Decoding is one pass whose output is not read again: %2525 gives %25, not "%". A "%" without two
// hex digits after it is copied, and reading resumes with the next character: in %%41 the first
// "%" stays and %41 becomes A.
TEST(URIUtilsPercent, Decode) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"a%20b", "a b"}, {"%c3%A4", "\xC3\xA4"}, {"%2525", "%25"}, {"%", "%"},       {"%4", "%4"},
        {"100%", "100%"}, {"%zz", "%zz"},         {"%%41", "%A"},   {"%4%41", "%4A"},
    };
    for (const auto& [input, expected] : cases)
        EXPECT_EQ(URIUtils::percentDecode(input), expected) << input;
}

// first may be any number, since tests that ran earlier in the process may have drawn ids; only
// the steps of one are checked. That needs no other thread to draw ids between the calls.
TEST(URIUtilsUniqueId, CountsUp) {
    const std::uint64_t first = URIUtils::getUniqueId();
    EXPECT_EQ(URIUtils::getUniqueId(), first + 1);
    EXPECT_EQ(URIUtils::getUniqueId(), first + 2);
}
