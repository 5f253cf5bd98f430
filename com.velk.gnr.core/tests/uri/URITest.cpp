/*
 * Parses URI texts with URI::create and compares what the getters return with expected values, for
 * plain, composite and malformed texts. A composite text names an entry inside a container as
 * scheme:container!/entry, where the container is a URI text of its own, so getNestedURI can be
 * followed inwards until a URI is no longer composite. Failed parsing shows through isValid, not
 * through a null pointer or an exception. Further tests cover strings shared between URIs and the
 * limit on nesting depth.
 */
#include "gnrx/URI.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using gnrx::URI;

namespace {

// One row of the parse table: the input and what the getters return for it. An invalid input
// leaves scheme, host, path, extension and base name empty, but the text may still hold the
// cleaned input, so a text that is not empty does not prove a valid URI.
struct ParseCase {
    std::wstring input;
    bool valid;
    bool composite;
    std::wstring text;
    std::wstring scheme;
    std::wstring host;
    std::wstring path;
    std::wstring extension;
    std::wstring baseName;
};

} // namespace

TEST(URIParse, TableOfTexts) {
    const std::vector<ParseCase> cases = {
        // Backslashes become slashes; a drive path loses the leading slash in the native path.
        {L"file:/C:\\data\\city.obj", true, false, L"file:/C:/data/city.obj", L"file", L"", L"C:/data/city.obj",
         L".obj", L"city"},
        {L"file:/home/u/a.obj", true, false, L"file:/home/u/a.obj", L"file", L"", L"/home/u/a.obj", L".obj", L"a"},
        {L"file:/a/./b/./c.obj", true, false, L"file:/a/b/c.obj", L"file", L"", L"/a/b/c.obj", L".obj", L"c"},
        // "/./" is collapsed in one pass over non-overlapping occurrences.
        {L"file:/a/././b.obj", true, false, L"file:/a/./b.obj", L"file", L"", L"/a/./b.obj", L".obj", L"b"},
        // A leading "./" goes before parsing; what is left has no scheme.
        {L"./x.obj", false, false, L"x.obj", L"", L"", L"", L"", L""},
        {L"file:///C:/x.obj", true, false, L"file:///C:/x.obj", L"file", L"", L"C:/x.obj", L".obj", L"x"},
        // Characters outside the URI set: invalid and no text.
        {L"file:/a b.obj", false, false, L"", L"", L"", L"", L"", L""},
        {L"file:/{a}.obj", false, false, L"", L"", L"", L"", L"", L""},
        {L"file:/\u00e4.obj", false, false, L"", L"", L"", L"", L"", L""},
        {L"zip:file:/a.zip!/models/a b.obj", false, false, L"", L"", L"", L"", L"", L""},
        {L"", false, false, L"", L"", L"", L"", L"", L""},
        // Only "file" (exactly) needs an absolute path.
        {L"FILE:relative.obj", true, false, L"FILE:relative.obj", L"FILE", L"", L"relative.obj", L".obj", L"relative"},
        {L"file:relative.obj", false, false, L"file:relative.obj", L"", L"", L"", L"", L""},
        {L"file:C:/x.obj", false, false, L"file:C:/x.obj", L"", L"", L"", L"", L""},
        // A malformed percent sequence is rejected by the parser: the text stays.
        {L"file:/a%zz.obj", false, false, L"file:/a%zz.obj", L"", L"", L"", L"", L""},
        // Composite URIs.
        {L"rpk:file:/C:/a.rpk!/rules/main.srb", true, true, L"rpk:file:/C:/a.rpk!/rules/main.srb", L"rpk", L"",
         L"/rules/main.srb", L".srb", L"main"},
        {L"zip:rpk:file:/a.rpk!/b.zip!/c.obj", true, true, L"zip:rpk:file:/a.rpk!/b.zip!/c.obj", L"zip", L"", L"/c.obj",
         L".obj", L"c"},
        {L"zip:file:/a.zip!/models/a%20b.obj", true, true, L"zip:file:/a.zip!/models/a%20b.obj", L"zip", L"",
         L"/models/a b.obj", L".obj", L"a b"},
        // The nested part is invalid: not composite, and the text loses the nested part.
        {L"rpk:file:rel.rpk!/rules/main.srb", true, false, L"rpk:/rules/main.srb", L"rpk", L"", L"/rules/main.srb",
         L".srb", L"main"},
        // "!" without ":" is parsed whole.
        {L"abc!def", false, false, L"abc!def", L"", L"", L"", L"", L""},
        {L"file:/C:/x.obj?width=4&height=2#off=8&len=16", true, false, L"file:/C:/x.obj?width=4&height=2#off=8&len=16",
         L"file", L"", L"C:/x.obj", L".obj", L"x"},
        {L"unc://server/share/a.obj", true, false, L"unc://server/share/a.obj", L"unc", L"server", L"/share/a.obj",
         L".obj", L"a"},
        {L"memory://1f/400.obj", true, false, L"memory://1f/400.obj", L"memory", L"1f", L"/400.obj", L".obj", L"400"},
        {L"builtin:cube", true, false, L"builtin:cube", L"builtin", L"", L"cube", L"", L"cube"},
        // Decoded parts; the text stays encoded.
        {L"file:/%C3%A4.obj", true, false, L"file:/%C3%A4.obj", L"file", L"", L"/\u00e4.obj", L".obj", L"\u00e4"},
        {L"file:/C:%5Cmy%20data%5Ca.obj", true, false, L"file:/C:%5Cmy%20data%5Ca.obj", L"file", L"",
         L"C:\\my data\\a.obj", L".obj", L"a"},
        // Last element rules: a trailing separator gives ".", and "." / ".." have no extension.
        {L"file:/dir/", true, false, L"file:/dir/", L"file", L"", L"/dir/", L"", L"."},
        {L"file:/a/..", true, false, L"file:/a/..", L"file", L"", L"/a/..", L"", L".."},
        {L"file:/a/.hidden", true, false, L"file:/a/.hidden", L"file", L"", L"/a/.hidden", L".hidden", L""},
        {L"file:/a.tar.gz", true, false, L"file:/a.tar.gz", L"file", L"", L"/a.tar.gz", L".gz", L"a.tar"},
    };
    for (const ParseCase& c : cases) {
        SCOPED_TRACE(std::string(c.input.begin(), c.input.end()));
        const auto uri = URI::create(c.input);
        // create hands back an object for invalid input as well; this stops the test only for a
        // null pointer, before the lines below follow it.
        ASSERT_TRUE(uri);
        EXPECT_EQ(uri->isValid(), c.valid);
        EXPECT_EQ(uri->isComposite(), c.composite);
        EXPECT_EQ(uri->getText(), c.text);
        EXPECT_EQ(uri->getScheme(), c.scheme);
        EXPECT_EQ(uri->getHost(), c.host);
        EXPECT_EQ(uri->getPath(), c.path);
        EXPECT_EQ(uri->getExtension(), c.extension);
        EXPECT_EQ(uri->getBaseName(), c.baseName);
    }
}

// The text is split at its first ":" and its last "!": zip and /c.obj belong to the outer URI, and
// what lies between them, rpk:file:/a.rpk!/b.zip, is parsed in the same way. That gives rpk with
// /b.zip and then file:/a.rpk, which has no nested URI.
TEST(URIParse, CompositeNestsToAnyDepth) {
    const auto uri = URI::create(L"zip:rpk:file:/a.rpk!/b.zip!/c.obj");
    const auto rpk = uri->getNestedURI();
    ASSERT_TRUE(rpk);
    EXPECT_EQ(rpk->getText(), L"rpk:file:/a.rpk!/b.zip");
    EXPECT_TRUE(rpk->isComposite());
    EXPECT_EQ(rpk->getPath(), L"/b.zip");
    const auto file = rpk->getNestedURI();
    ASSERT_TRUE(file);
    EXPECT_EQ(file->getText(), L"file:/a.rpk");
    EXPECT_FALSE(file->isComposite());
    EXPECT_FALSE(file->getNestedURI());
    EXPECT_TRUE(file->isFilePath());
    EXPECT_FALSE(uri->isFilePath());
}

// A nested pointer that is not null does not prove a composite URI: file:rel.rpk fails for its
// relative path but stays reachable, while isComposite is false.
TEST(URIParse, InvalidNestedPartIsKeptButNotComposite) {
    const auto uri = URI::create(L"rpk:file:rel.rpk!/rules/main.srb");
    EXPECT_FALSE(uri->isComposite());
    const auto nested = uri->getNestedURI();
    ASSERT_TRUE(nested);
    EXPECT_FALSE(nested->isValid());
    EXPECT_EQ(nested->getText(), L"file:rel.rpk");
}

// A nested URI takes both delimiters: abc!def lacks the ":" and file:/C:/a.obj lacks the "!".
TEST(URIParse, NoNestedURIWithoutEntryPart) {
    EXPECT_FALSE(URI::create(L"abc!def")->getNestedURI());
    EXPECT_FALSE(URI::create(L"file:/C:/a.obj")->getNestedURI());
}

// isFilePath holds for the exact lower-case scheme without query, fragment or nesting; a single
// item such as ?a=1 is enough to turn it off.
TEST(URIParse, FilePathNeedsPlainFileScheme) {
    EXPECT_TRUE(URI::create(L"file:/C:/x.obj")->isFilePath());
    EXPECT_FALSE(URI::create(L"FILE:/C:/x.obj")->isFilePath());
    EXPECT_FALSE(URI::create(L"file:/C:/x.obj?a=1")->isFilePath());
    EXPECT_FALSE(URI::create(L"file:/C:/x.obj#a=1")->isFilePath());
    EXPECT_FALSE(URI::create(L"rpk:file:/C:/a.rpk!/rules/main.srb")->isFilePath());
}

TEST(URIParse, QueryAndFragmentItems) {
    // The query splits at "&" and an item at its first "=", so k==v gives k the value "=v". For a
    // repeated key the first item counts (d gives 1), and keys match whole: widt does not find
    // width. A missing key, a key without "=" and the empty key all give an empty string, so the
    // result cannot tell absent from empty.
    const auto uri = URI::create(L"file:/C:/x.obj?width=4&height=2&&a&k==v&d=1&d=2&=e#off=8&len=16");
    struct Item {
        std::wstring key;
        std::wstring value;
    };
    const std::vector<Item> query = {
        {L"width", L"4"}, {L"height", L"2"}, {L"depth", L""}, {L"a", L""},
        {L"k", L"=v"},    {L"d", L"1"},      {L"", L""},      {L"widt", L""},
    };
    for (const Item& item : query)
        EXPECT_EQ(uri->getQueryValue(item.key), item.value) << std::string(item.key.begin(), item.key.end());
    EXPECT_EQ(uri->getFragmentValue(L"len"), L"16");
    EXPECT_EQ(uri->getFragmentValue(L"off"), L"8");
    EXPECT_EQ(uri->getFragmentValue(L"width"), L"");
    EXPECT_TRUE(uri->hasQuery());
    EXPECT_TRUE(uri->hasFragment());
    EXPECT_EQ(uri->getFragment(), L"off=8&len=16");

    // The query is decoded before it is split: an encoded "&" separates items.
    const auto encoded = URI::create(L"file:/x.obj?a=x%26b=y");
    // A literal "&" inside a value therefore does not survive: a gets only x, and y ends up under
    // a new key b.
    EXPECT_EQ(encoded->getQuery(), L"a=x&b=y");
    EXPECT_EQ(encoded->getQueryValue(L"a"), L"x");
    EXPECT_EQ(encoded->getQueryValue(L"b"), L"y");

    const auto plain = URI::create(L"file:/x.obj");
    EXPECT_FALSE(plain->hasQuery());
    EXPECT_FALSE(plain->hasFragment());
    EXPECT_EQ(plain->getQueryValue(L"a"), L"");
}

TEST(URIParse, NativeText) {
    // For unc, host and path are joined behind two backslashes, with backslashes for slashes,
    // while getPath keeps the slashes. A file URI returns its text as it is.
    EXPECT_EQ(URI::create(L"unc://server/share/dir/a.obj")->getNativeText(), L"\\\\server\\share\\dir\\a.obj");
    const auto unc = URI::create(L"unc://server/share/a.obj");
    EXPECT_EQ(unc->getNativeText(), L"\\\\server\\share\\a.obj");
    EXPECT_EQ(unc->getPath(), L"/share/a.obj");
    EXPECT_EQ(URI::create(L"file:/C:/a.obj")->getNativeText(), L"file:/C:/a.obj");
}

TEST(URIParse, TextUTF8StaysEncoded) {
    EXPECT_EQ(URI::create(L"file:/%C3%A4.obj")->getTextUTF8(), "file:/%C3%A4.obj");
}

TEST(URIParse, IPLiteralHostKeepsItsBrackets) {
    const auto uri = URI::create(L"http://[::1]:80/a.obj");
    EXPECT_TRUE(uri->isValid());
    // The colons inside the brackets do not start a port; the :80 after them is cut off from the
    // host.
    EXPECT_EQ(uri->getHost(), L"[::1]");
    EXPECT_EQ(uri->getPath(), L"/a.obj");
}

TEST(URICreate, EmptyURIIsSharedAndInvalid) {
    const auto a = URI::create();
    const auto b = URI::create();
    EXPECT_EQ(a.get(), b.get());
    EXPECT_FALSE(a->isValid());
    EXPECT_TRUE(a->getText().empty());
    EXPECT_TRUE(a->getScheme().empty());
    EXPECT_FALSE(a->getNestedURI());
}

TEST(URICreate, EqualPartsShareOneStoredCopy) {
    const auto a = URI::create(L"file:/C:/a.obj");
    const auto b = URI::create(L"file:/D:/b.obj");
    // The getters return references, and equal strings of different URIs have one address: the
    // scheme is stored once for a and b. c repeats the whole text of a, so even the full text is
    // shared.
    EXPECT_EQ(&a->getScheme(), &b->getScheme());
    EXPECT_EQ(&a->getExtension(), &b->getExtension());
    const auto c = URI::create(L"file:/C:/a.obj");
    EXPECT_EQ(&a->getText(), &c->getText());
    EXPECT_NE(&a->getText(), &b->getText());
}

namespace {

// `levels` composite URIs around file:/a, each adding the entry "/e".
std::wstring nestedText(int levels) {
    // Two levels give s:s:file:/a!/e!/e: schemes pile up in front, entries behind.
    std::wstring text;
    for (int i = 0; i < levels; ++i)
        text += L"s:";
    text += L"file:/a";
    for (int i = 0; i < levels; ++i)
        text += L"!/e";
    return text;
}

// Follows the nested URIs inwards and counts the composite ones. The pointer is a copy, so the
// caller's stays as it was; it must not be null.
int compositeDepth(gnrx::URIPtr uri) {
    int depth = 0;
    while (uri->isComposite()) {
        ++depth;
        uri = uri->getNestedURI();
    }
    return depth;
}

} // namespace

TEST(URIParse, DeepNestingKeepsItsText) {
    const auto uri = URI::create(nestedText(10));
    EXPECT_TRUE(uri->isValid());
    EXPECT_EQ(uri->getText(), nestedText(10));
    EXPECT_EQ(compositeDepth(uri), 10);
}

TEST(URIParse, NestingDepthIsBounded) {
    // Far deeper than any archive chain: parsing ends instead of recursing without bound.
    const auto uri = URI::create(nestedText(100000));
    EXPECT_TRUE(uri->isValid());
    // The exact limit is left open: 11 to 99 levels pass. The text has 500007 characters, and the
    // outer URI stays valid although the levels beyond the limit are not taken apart.
    const int depth = compositeDepth(uri);
    EXPECT_GT(depth, 10);
    EXPECT_LT(depth, 100);
}
