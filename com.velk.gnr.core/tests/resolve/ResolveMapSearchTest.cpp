// Key search: query grammar, term patterns, the insertion rule, alias folding, the buffer form
// and the cache of recent answers.
#include "ResolveTestSupport.h"

#include "resolve/ResolveMapImpl.h"
#include "resolve/TermRegexCheck.h"
#include "util/base/StringConversion.h"

#include <boost/regex.hpp>
#include <re2/re2.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <locale>
#include <stdexcept>

namespace {

using resolvetest::Entries;
using resolvetest::makeMap;
using resolvetest::MapGuard;

// Keys with distinct values, in order.
Entries keys(const std::vector<std::wstring>& list) {
    Entries entries;
    // The values have to differ: keys that share a value count as aliases of one file and fold
    // into one result, which would hide the effect a case is after.
    for (std::size_t i = 0; i < list.size(); ++i)
        entries.emplace_back(list[i], L"file:/v" + std::to_wstring(i) + L".jpg");
    return entries;
}

// Reaches the implementation behind the public interface, for the cache size and the cached search
// that the interface does not offer. The reference is good only while the caller's guard holds the
// map.
const core::ResolveMapImpl& impl(const gnr::ResolveMap* map) {
    return *core::ResolveMapImpl::fromMap(map);
}

TEST(ResolveMapSearch, Queries) {
    // Two absolute and two relative keys for one file name. A search in project City finds all
    // four, but "/City/assets/roof.jpg" ends with both relative keys, so only the absolute ones
    // stay.
    const Entries roofs = keys({L"/City/assets/roof.jpg", L"/City/roof.jpg", L"roof.jpg", L"assets/roof.jpg"});
    // For "*.jpg" only two of these remain: "/P/d.JPG" fails because terms match with case, and
    // "xa.jpgs" because a pattern has to cover the whole key.
    const Entries jpgs = keys({L"x/a.jpg", L"b.png", L"c.jpg", L"/P/d.JPG", L"xa.jpgs"});
    // Written out rather than built with keys(), because here both keys need the same value.
    const Entries aliases = {{L"/City/assets/a.jpg", L"file:/a.jpg"}, {L"assets/a.jpg", L"file:/a.jpg"}};
    struct Case {
        std::wstring project, query;
        Entries downstream, own;
        std::wstring expected;
    };
    // The expected text lists the keys in the result set's order, which ignores the case of A to
    // Z, each followed by ";". An empty text means that nothing matched.
    const Case cases[] = {
        // project patterns; roof.jpg goes, an absolute key ends with it
        {L"City", L"roof.jpg", {}, roofs, L"/City/assets/roof.jpg;/City/roof.jpg;"},
        {L"", L"*.jpg", {}, jpgs, L"c.jpg;x/a.jpg;"},
        {L"", L"Ext=jpg", {}, jpgs, L"c.jpg;x/a.jpg;"},
        {L"", L"Name=a.jpg", {}, keys({L"x/y/a.jpg", L"a.jpg", L"xa.jpg"}), L"a.jpg;x/y/a.jpg;"},
        {L"",
         L"Path=$.*roof.*",
         {},
         keys({L"/City/roof.jpg", L"a/roofs/x.png", L"b.png"}),
         L"/City/roof.jpg;a/roofs/x.png;"},
        {L"City", L"Project=City", {}, keys({L"/City/x.jpg", L"/Town/y.jpg", L"City/z.jpg"}), L"/City/x.jpg;"},
        {L"", L"Path=/City/?.jpg", {}, keys({L"/City/a.jpg", L"/City/ab.jpg"}), L"/City/a.jpg;"},
        // alias folding and the insertion rule fold the two keys of one file
        {L"", L"Path=assets/a.jpg", {}, aliases, L"/City/assets/a.jpg;"},
        {L"", L"*a.jpg", {}, aliases, L"/City/assets/a.jpg;"},
        // keys equal but for case: the first inserted stays, downstream before own
        {L"", L"*.jpg", keys({L"A.jpg"}), keys({L"a.jpg"}), L"A.jpg;"},
        {L"", L"*.jpg", {}, keys({L"b.jpg", L"A.jpg", L"c.JPG"}), L"A.jpg;b.jpg;"},
        // quoting
        {L"", L"'my roof.jpg'", {}, keys({L"my roof.jpg", L"my", L"roof.jpg"}), L"my roof.jpg;"},
        {L"", L"my roof.jpg", {}, keys({L"my roof.jpg", L"my", L"roof.jpg"}), L""},
        {L"", L"\"my roof.jpg\" Ext=jpg", {}, keys({L"my roof.jpg", L"roof.jpg"}), L"my roof.jpg;"},
        // stray blanks make no terms
        {L"City", L" roof.jpg", {}, roofs, L"/City/assets/roof.jpg;/City/roof.jpg;"},
        {L"", L"*.jpg Name=a.jpg", {}, keys({L"x/a.jpg", L"a.jpg", L"b.jpg"}), L"a.jpg;x/a.jpg;"},
        {L"", L"*.jpg  Name=a.jpg", {}, keys({L"x/a.jpg", L"a.jpg", L"b.jpg"}), L"a.jpg;x/a.jpg;"},
        // a field with an empty value is a term; at the end of the query it is none
        {L"", L"Name= x", {}, keys({L"x", L"a/"}), L""},
        {L"", L"Name=", {}, keys({L"a.jpg"}), L"a.jpg;"},
        {L"", L"", {}, keys({L"/P/a.jpg", L"a.jpg", L"b.jpg"}), L"/P/a.jpg;b.jpg;"},
        // the project name stands for itself
        {L"City (old)",
         L"roof.jpg",
         {},
         keys({L"/City (old)/roof.jpg", L"/City old/roof.jpg"}),
         L"/City (old)/roof.jpg;"},
        {L"a[1", L"roof.jpg", {}, keys({L"/a[1/roof.jpg"}), L"/a[1/roof.jpg;"},
        {L"a.b", L"roof.jpg", {}, keys({L"/a.b/roof.jpg", L"/axb/roof.jpg"}), L"/a.b/roof.jpg;"},
    };
    for (const Case& c : cases) {
        // An empty list stands for no downstream map at all, not for an empty one. The guard comes
        // before the upper map's, so the downstream map outlives the map that refers to it.
        const MapGuard downstream(c.downstream.empty() ? nullptr : makeMap(c.downstream));
        const MapGuard map(makeMap(c.own, downstream.get()));
        EXPECT_EQ(resolvetest::ext(map.get()).searchKey(c.project, c.query), c.expected)
            << "project '" << c.project << "' query '" << c.query << "'";
    }
}

// Keys equal but for case count once; only A to Z fold, whatever the global locale (C.UTF-8
// would fold U+00C4 to U+00E4).
TEST(ResolveMapSearch, CaseFoldingIgnoresTheGlobalLocale) {
    std::locale utf8;
    try {
        // The constructor throws when the system does not have the named locale; the test is then
        // skipped, since without it the search could not show any dependence on the locale.
        utf8 = std::locale("C.UTF-8");
    } catch (const std::runtime_error&) {
        GTEST_SKIP() << "no C.UTF-8 locale";
    }
    // The global locale belongs to the whole process. The call returns the previous one, which is
    // put back right after the search and before the check, so a failed expectation cannot leave
    // the new locale to later tests.
    const std::locale saved = std::locale::global(utf8);
    const MapGuard map(makeMap(keys({L"A.jpg", L"\u00C4.jpg", L"a.jpg", L"\u00E4.jpg"})));
    const std::wstring found = resolvetest::ext(map.get()).searchKey(L"", L"*.jpg");
    std::locale::global(saved);
    EXPECT_EQ(found, L"a.jpg;\u00C4.jpg;\u00E4.jpg;"); // A and a count once
}

TEST(ResolveMapSearch, QueryGrammar) {
    using resolve::QueryTerm;
    // Quotes keep blanks inside a value, and leading blanks make no term. In "x=y=z" the second
    // "=" starts the field anew, so "x" is dropped and the term is field "y" with value "z". The
    // "Ext=" at the end gives no term.
    const std::vector<QueryTerm> terms = resolve::parseQuery(L"  a 'b c' Name=\"d e\" x=y=z Ext=");
    EXPECT_EQ(terms, (std::vector<QueryTerm>{{L"", L"a"}, {L"", L"b c"}, {L"Name", L"d e"}, {L"y", L"z"}}));
    EXPECT_EQ(resolve::parseQuery(L"Name= x"), (std::vector<QueryTerm>{{L"Name", L""}, {L"", L"x"}}));
    // In the wildcard value "a.*?" the dot becomes "[.]", "*" becomes ".*" and "?" becomes ".".
    // The result is offered in three places: below "assets/", after one character other than "/",
    // and as the whole key.
    EXPECT_EQ(resolve::termPatternText({L"", L"a.*?"}, L""), L"(assets/a[.].*.)|([^/]a[.].*.)|(a[.].*.)");
    // A leading "$" is removed and the rest is taken over as a regular expression, unchanged. With
    // project P the first two alternatives are anchored below "/P/".
    EXPECT_EQ(resolve::termPatternText({L"Other", L"$a+"}, L"P"), L"(/P/assets/a+)|(/P/a+)|(a+)");
    EXPECT_EQ(resolve::escapeRegex(L"x.[]{}()\\*+?|^$y"), L"x\\.\\[\\]\\{\\}\\(\\)\\\\\\*\\+\\?\\|\\^\\$y");
}

TEST(ResolveMapSearch, WildcardValuesMatchTheirCharactersLiterally) {
    // Only "*" and "?" are special in a wildcard value; regular expressions need "$".
    const Entries files =
        keys({L"file(1).jpg", L"file1.jpg", L"a+b.jpg", L"aab.jpg", L"[x].jpg", L"x.jpg", L"a|b.png", L"^c$.jpg"});
    // The pair "a+b.jpg" and "$a+b[.]jpg" shows the difference: the first finds only the key with
    // a real "+", the second reads "a+" as a repeat and finds "aab.jpg". "Name=(1).jpg" finds
    // nothing because a name has to be the whole last segment, and that is "file(1).jpg".
    const std::pair<std::wstring, std::wstring> cases[] = {
        {L"Path=file(1).jpg", L"file(1).jpg;"}, {L"Path=a+b.jpg", L"a+b.jpg;"}, {L"Path=[x].jpg", L"[x].jpg;"},
        {L"Path=a|b.png", L"a|b.png;"},         {L"Path=^c$.jpg", L"^c$.jpg;"}, {L"Path=?x?.jpg", L"[x].jpg;"},
        {L"Path=$a+b[.]jpg", L"aab.jpg;"},      {L"Name=(1).jpg", L""},         {L"Ext=png", L"a|b.png;"},
    };
    const MapGuard map(makeMap(files));
    for (const auto& [query, expected] : cases)
        EXPECT_EQ(resolvetest::ext(map.get()).searchKey(L"", query), expected) << query;
}

TEST(ResolveMapSearch, GlobMatcher) {
    using resolve::Glob;
    using resolve::GlobToken;
    // Builds a token list from a short notation used only in this test, where "%" stands for one
    // character other than "/". In a query "%" has no such meaning.
    const auto glob = [](const std::wstring& text) {
        Glob g;
        for (const wchar_t c : text)
            g.push_back(c == L'*'   ? GlobToken{GlobToken::STAR, 0}
                        : c == L'?' ? GlobToken{GlobToken::ANY, 0}
                        : c == L'%' ? GlobToken{GlobToken::NOT_SLASH, 0}
                                    : GlobToken{GlobToken::CHARACTER, c});
        return g;
    };
    // A glob has to cover the whole key: "a*b" refuses "axxbc". A star may be empty and may cross
    // "/", while "?" takes exactly one character. On "a.jpg.jpg" the star of "*.jpg" has to grow
    // past the first ".jpg" before the match succeeds.
    const std::tuple<std::wstring, std::wstring, bool> cases[] = {
        {L"", L"", true},
        {L"*", L"", true},
        {L"*", L"a/b", true},
        {L"?", L"", false},
        {L"a*b", L"ab", true},
        {L"a*b", L"axxb", true},
        {L"a*b", L"axxbc", false},
        {L"*.jpg", L"a.jpg.jpg", true},
        {L"*a*b*c", L"xaybzc", true},
        {L"*a*b*c", L"xaybz", false},
        {L"%b", L"/b", false},
        {L"%b", L"ab", true},
        {L"a**", L"a", true},
        {L"*/x", L"a/b/x", true},
        {L"a?c", L"abc", true},
        {L"a?c", L"ac", false},
    };
    for (const auto& [pattern, key, expected] : cases)
        EXPECT_EQ(resolve::globMatch(glob(pattern), key), expected) << pattern << " " << key;
}

TEST(ResolveMapSearch, ManyStarsOnALongKeyStayCheap) {
    // Backtracking regular expressions take exponential time here; the glob matcher is bounded by
    // key length x pattern length.
    const MapGuard map(makeMap({{std::wstring(20000, L'a'), L"file:/a.jpg"}, {L"ab", L"file:/b.jpg"}}));
    // The long key has no "b", so a backtracking matcher would try every way of sharing its 20,000
    // characters among the stars before giving up. The key "ab" has too few "a" for this pattern.
    EXPECT_EQ(resolvetest::ext(map.get()).searchKey(L"", L"Path=*a*a*a*a*a*a*a*a*a*a*a*a*b"), L"");
    // The control: a shorter pattern of the same kind still finds its key.
    EXPECT_EQ(resolvetest::ext(map.get()).searchKey(L"", L"Path=*a*b"), L"ab;");
}

TEST(ResolveMapSearch, InsertionRuleTable) {
    struct Case {
        std::vector<std::wstring> inserted;
        std::wstring expected;
    };
    // Set order decides which relative key goes. In the first two rows "b/x.jpg" sorts before
    // "x.jpg" and is the one removed, whichever was inserted first, and "x.jpg" stays although the
    // absolute key ends with it too. In the third row the empty key sorts first and every key ends
    // with it, so it is removed instead of "x.jpg".
    const Case cases[] = {
        // an absolute key removes the first relative key (in set order) it ends with
        {{L"b/x.jpg", L"x.jpg", L"/P/b/x.jpg"}, L"/P/b/x.jpg;x.jpg;"},
        {{L"x.jpg", L"b/x.jpg", L"/P/b/x.jpg"}, L"/P/b/x.jpg;x.jpg;"},
        {{L"", L"x.jpg", L"/P/x.jpg"}, L"/P/x.jpg;x.jpg;"},
        // a relative key some absolute key ends with is not added
        {{L"/P/x.jpg", L"x.jpg", L"P/x.jpg", L"", L"y.jpg"}, L"/P/x.jpg;y.jpg;"},
        // endings compare with case; the set itself does not
        {{L"X.jpg", L"/P/x.jpg"}, L"/P/x.jpg;X.jpg;"},
        {{L"x.jpg", L"/P/x.jpg", L"/p/X.JPG"}, L"/P/x.jpg;"},
        {{L"/a", L"/A"}, L"/a;"},
    };
    for (const Case& c : cases) {
        // Each row needs a set of its own, since what is already in the set decides whether the
        // next key is added.
        resolve::SearchResultSet set;
        for (const std::wstring& key : c.inserted)
            set.insert(key);
        std::wstring joined;
        for (const std::wstring& key : set.keys())
            joined += key + L";";
        EXPECT_EQ(joined, c.expected) << c.inserted.size();
    }
}

TEST(ResolveMapSearch, SixtyFourThousandKeysOfAPackage) {
    // Half absolute keys, half the relative forms they end with: every pair folds into the
    // absolute key. Quadratic insertion or folding made this search take minutes.
    Entries entries;
    // Both keys of a pair have the same value, so each pair exercises the alias folding as well as
    // the insertion rule.
    for (int i = 0; i < 32000; ++i) {
        const std::wstring name = L"assets/t" + std::to_wstring(i) + L".jpg";
        entries.emplace_back(L"/P/" + name, L"file:/t" + std::to_wstring(i) + L".jpg");
        entries.emplace_back(name, L"file:/t" + std::to_wstring(i) + L".jpg");
    }
    const MapGuard map(makeMap(entries));
    const std::wstring all = resolvetest::ext(map.get()).searchKey(L"P", L"*.jpg");
    // Each result ends with one ";", so this counts the results: one per pair.
    EXPECT_EQ(std::count(all.begin(), all.end(), L';'), 32000);
    // A relative key left behind the first result would show up as ";assets/". The first result
    // has no ";" before it, so the next check covers it separately.
    EXPECT_EQ(all.find(L";assets/"), std::wstring::npos);
    EXPECT_EQ(all.rfind(L"/P/assets/t", 0), 0u);
}

TEST(ResolveMapSearch, BufferForm) {
    const MapGuard map(makeMap(keys({L"a.jpg", L"b.jpg"})));
    gnr::Status status = gnr::STATUS_UNSPECIFIED_ERROR;
    // Filled with "x" so that a cell the call did not write would be noticed.
    wchar_t buffer[4] = {L'x', L'x', L'x', L'x'};
    std::size_t size = 4;
    EXPECT_EQ(map->searchKey(L"", L"", buffer, &size, &status), buffer);
    // The full answer "a.jpg;b.jpg;" has 12 characters and needs 13 with its terminator. Four
    // cells hold three characters and the terminator. On return the size is the one needed, not
    // the one written, and a cut answer still counts as success.
    EXPECT_EQ(std::wstring(buffer), L"a.j");
    EXPECT_EQ(size, 13u);
    EXPECT_EQ(status, gnr::STATUS_OK);

    // The size is both input and output: the call above left 13 in it, so it has to be set again
    // before each call. A null buffer with size 0 asks only for the size needed.
    size = 0;
    status = gnr::STATUS_UNSPECIFIED_ERROR;
    map->searchKey(L"", L"*.jpg", nullptr, &size, &status);
    EXPECT_EQ(size, 13u);
    EXPECT_EQ(status, gnr::STATUS_OK);

    wchar_t none[1] = {L'x'};
    // An empty answer still needs one cell for its terminator, so the size comes back as 1, not 0.
    size = 1;
    EXPECT_EQ(map->searchKey(L"", L"*.png", none, &size, &status), none);
    EXPECT_EQ(none[0], L'\0');
    EXPECT_EQ(size, 1u);
    EXPECT_EQ(status, gnr::STATUS_OK);
}

TEST(ResolveMapSearch, InvalidPatternFailsAndIsNotCached) {
    exttest::RecordingHandler log;
    const MapGuard map(makeMap(keys({L"a.jpg"})));
    gnr::Status status = gnr::STATUS_OK;
    wchar_t buffer[8] = {L'x'};
    std::size_t size = 8;
    // After the "$" the expression is a lone "(". The buffer form reports the failure through a
    // null result and the status, and leaves an empty string of size 1 in the buffer.
    EXPECT_EQ(map->searchKey(L"", L"Path=$(", buffer, &size, &status), nullptr);
    EXPECT_EQ(status, gnr::STATUS_UNSPECIFIED_ERROR);
    EXPECT_EQ(buffer[0], L'\0');
    EXPECT_EQ(size, 1u);
    const std::vector<std::wstring> errors = log.lines(gnr::LOG_ERROR);
    ASSERT_FALSE(errors.empty());
    EXPECT_EQ(errors[0], L"The regexp ( is invalid!");
    // A failed search stores no entry, so the cache holds only real answers.
    EXPECT_EQ(impl(map.get()).searchCacheSize(), 0u);
    // The form that returns a string has no status to set and throws instead.
    EXPECT_THROW(resolvetest::ext(map.get()).searchKey(L"", L"Path=$a["), std::exception);
    EXPECT_EQ(impl(map.get()).searchCacheSize(), 0u);
}

// Only a plain subset of the Perl syntax reaches Boost.Regex; the rest gets the invalid-pattern
// answer before Boost.Regex sees it.
TEST(ResolveMapSearch, RegexCheckRefusesWhatBoostMishandles) {
    // The reason is compared in full, so each row also fixes which rule catches the pattern.
    // "(*ACCEPT)" for example is refused for the "*" that has nothing to repeat, not as a verb of
    // its own. The rows with 17 groups, 1025 characters and a count of 1001 lie one above the
    // limits; the accepted rows below reach them exactly.
    const std::pair<std::wstring, std::string> refused[] = {
        // the two constructs Boost.Regex 1.74 read uninitialised memory on and looped on
        {L"(?x:D++#\r+)", "a \"(?\" group other than \"(?:\""},
        {L"a++(?#)|x", "a possessive quantifier"},
        {L"a*+", "a possessive quantifier"},
        {L"a?+b", "a possessive quantifier"},
        {L"a{2}+", "a possessive quantifier"},
        {L"(?#note)a", "a \"(?\" group other than \"(?:\""},
        {L"(?i)a", "a \"(?\" group other than \"(?:\""},
        {L"(?=a)a", "a \"(?\" group other than \"(?:\""},
        {L"(?<n>a)", "a \"(?\" group other than \"(?:\""},
        {L"(?>a+)", "a \"(?\" group other than \"(?:\""},
        {L"(*ACCEPT)", "a quantifier with nothing to repeat"},
        {L"(a)\\1", "an escape other than the plain ones (\\1)"},
        {L"\\Qa\\E", "an escape other than the plain ones (\\Q)"},
        {L"\\p{L}", "an escape other than the plain ones (\\p)"},
        {L"\\<a", "an escape other than the plain ones (\\<)"},
        {L"a\\vb", "an escape other than the plain ones (\\v)"},
        {L"[z-a]", "a range whose end is below its start"},
        {L"[\\b]", "in a class an escape other than the plain ones (\\b)"},
        {L"a\u00E9\\\u00E9", "an escape other than the plain ones (\\...)"},
        {L"a**", "a quantifier after a quantifier"},
        {L"a{2}{3}", "a quantifier after a quantifier"},
        {L"^*a", "a quantifier after an assertion"},
        {L"\\b+", "a quantifier after an assertion"},
        {L"*a", "a quantifier with nothing to repeat"},
        {L"a|+", "a quantifier with nothing to repeat"},
        {L"a{", "a \"{\" that is no repeat count"},
        {L"a{,3}", "a \"{\" that is no repeat count"},
        {L"a{1001}", "a repeat count above 1000"},
        {L"a{3,2}", "a repeat count whose upper bound is below its lower one"},
        {L"a}", "an unescaped \"{\", \"}\" or \"]\" outside a quantifier or class"},
        {L"0|]", "an unescaped \"{\", \"}\" or \"]\" outside a quantifier or class"},
        {L"[a", "an unterminated class"},
        {L"[[a]", "a \"[\" inside a class that opens no [:name:] class"},
        {L"[[=a=]]", "a \"[\" inside a class that opens no [:name:] class"},
        {L"[[:nothing:]]", "an unknown [:name:] class"},
        {L"[\\d-z]", "a range from a class"},
        {L"[a-\\w]", "a range to a class"},
        {L"(a", "an unbalanced \"(\""},
        {L"a)", "an unbalanced \")\""},
        {L"a\\", "a trailing backslash"},
        {std::wstring(L"a") + wchar_t(0xD800), "a character that is no Unicode scalar value"},
        {std::wstring(L"a") + wchar_t(0x110000), "a character that is no Unicode scalar value"},
        {std::wstring(17, L'(') + L"a" + std::wstring(17, L')'), "groups nested deeper than 16"},
        {std::wstring(1025, L'a'), "an expression longer than 1024 characters"},
    };
    for (const auto& [pattern, reason] : refused)
        EXPECT_EQ(resolve::checkTermRegex(pattern).refused, reason) << util::toUTF8FromUTF16(pattern);

    // The second text is the expression rewritten for the linear matcher: literal characters
    // become hexadecimal escapes ("r" is "\x{72}"), capturing groups become "(?:", and class
    // escapes are spelled out as ranges, so their meaning does not depend on the matcher's own
    // definition. An empty text means that only acceptance is checked.
    const std::pair<std::wstring, std::string> accepted[] = {
        {L".*roof.*", ".*\\x{72}\\x{6F}\\x{6F}\\x{66}.*"},
        {L"(a+)|[^/]a*?", "(?:\\x{61}+)|[^\\x{2F}]\\x{61}*?"},
        {L"(?:a|b){2,}c{1,1000}d{3}e??", "(?:\\x{61}|\\x{62}){2,}\\x{63}{1,1000}\\x{64}{3}\\x{65}??"},
        {L"^\\d\\D\\w\\W\\s\\S\\bx\\B$",
         "^[0-9][\\x{0}-\\x{2F}\\x{3A}-\\x{10FFFF}][0-9A-Z_a-z][\\x{0}-\\x{2F}\\x{3A}-\\x{40}"
         "\\x{5B}-\\x{5E}\\x{60}\\x{7B}-\\x{10FFFF}][\\x{9}-\\x{D} ][\\x{0}-\\x{8}\\x{E}-"
         "\\x{1F}\\x{21}-\\x{10FFFF}]\\b\\x{78}\\B$"},
        {L"\\t\\n\\r\\f\\a\\e\\x41\\.\\#\\ \\]",
         "\\x{9}\\x{A}\\x{D}\\x{C}\\x{7}\\x{1B}\\x{41}\\x{2E}\\x{23}\\x{20}\\x{5D}"},
        {L"[]a-z\\]\\-[:blank:]\\d-]", "[\\x{5D}\\x{61}-\\x{7A}\\x{5D}\\x{2D}\\x{9}\\x{B} 0-9\\x{2D}]"},
        {L"\u00E9+\u4E2D#'!:|", "\\x{E9}+\\x{4E2D}\\x{23}\\x{27}\\x{21}\\x{3A}|"},
        {std::wstring(16, L'(') + L"a" + std::wstring(16, L')'), ""},
        {std::wstring(1024, L'a'), ""},
    };
    for (const auto& [pattern, linear] : accepted) {
        const resolve::RegexCheck check = resolve::checkTermRegex(pattern);
        EXPECT_EQ(check.refused, "") << util::toUTF8FromUTF16(pattern);
        if (!linear.empty()) {
            EXPECT_EQ(check.linear, linear) << util::toUTF8FromUTF16(pattern);
        }
        // What the check accepts has to compile in Boost.Regex too; otherwise a pattern could pass
        // here and still fail there.
        EXPECT_NO_THROW(boost::wregex{pattern}) << util::toUTF8FromUTF16(pattern);
    }
}

// RE2 gives an accepted expression the answers Boost.Regex gives it, the class escapes and
// POSIX classes over every character of the first planes included.
TEST(ResolveMapSearch, LinearMatcherMeansWhatBoostRegexMeans) {
    const std::vector<std::wstring> classes = {
        L"\\d",         L"\\D",         L"\\w",         L"\\W",          L"\\s",         L"\\S",
        L".",           L"[^a]",        L"[\\dz-]x?",   L"[^\\W]",       L"[[:alnum:]]", L"[[:alpha:]]",
        L"[[:blank:]]", L"[[:cntrl:]]", L"[[:digit:]]", L"[[:graph:]]",  L"[[:lower:]]", L"[[:print:]]",
        L"[[:punct:]]", L"[[:space:]]", L"[[:upper:]]", L"[[:xdigit:]]", L"[[:word:]]",  L"[^[:alpha:]]",
    };
    for (const std::wstring& pattern : classes) {
        const resolve::TermRegex regex = resolve::compileTermRegex(pattern);
        const boost::wregex boost(pattern);
        // Takes every character below U+3000, then every 37th up to U+2FFFF. That is about 17,000
        // keys for each class, which keeps the test short while still reaching into the higher
        // planes.
        for (std::uint32_t c = 0; c < 0x30000; c = c < 0x3000 ? c + 1 : c + 37) {
            // Surrogates are no Unicode scalar values and have no UTF-8 form, so there is no key
            // to give to RE2.
            if (c >= 0xD800 && c <= 0xDFFF)
                continue;
            // One wchar_t holds the whole character, which relies on a 32-bit wchar_t for values
            // above U+FFFF.
            const std::wstring key(1, static_cast<wchar_t>(c));
            // RE2 reads UTF-8 and Boost.Regex wide characters, so the same key is passed in two
            // encodings. Both calls demand a match of the whole key. The assertion stops at the
            // first difference instead of reporting thousands.
            ASSERT_EQ(re2::RE2::FullMatch(util::toUTF8FromUTF16(key), *regex.linear), boost::regex_match(key, boost))
                << util::toUTF8FromUTF16(pattern) << " U+" << std::hex << c;
        }
    }
    // Shapes on which two matching strategies could part. "a|ab" on "ab", for example, has to move
    // on to the second alternative because the first does not cover the key, and "a{0}b" has to
    // match just "b".
    const std::vector<std::wstring> patterns = {
        L".*roof.*",
        L"a|ab",
        L"(a|ab)(c|bcd)(d*)",
        L"(?:x|y)+?z{2,3}",
        L"\\bab\\b.*",
        L"a\\Bb",
        L"^a.*b$",
        L"(assets/[^/]+)|([^/]a\\.png)|(a\\.png)",
        L"\u00E9[\u00E0-\u00FF]+",
        L"(a*)*b",
        L"[]\\]-]+",
        L"a{0}b",
    };
    // The last key contains a null character, so its length is given explicitly; built from the
    // literal alone it would end after "a".
    const std::vector<std::wstring> keys = {
        L"",
        L"a",
        L"ab",
        L"abcd",
        L"abcdd",
        L"xyzz",
        L"xxyzzz",
        L"ab cd",
        L"ab_c",
        L"a b",
        L"/City/roof.jpg",
        L"assets/x.png",
        L"xa.png",
        L"a.png",
        L"\u00E9\u00E8\u00FF",
        L"\u00E9\u0100",
        std::wstring(40, L'a'),
        L"]-]",
        L"b",
        L"a\tb",
        std::wstring(L"a\0b", 3),
    };
    for (const std::wstring& pattern : patterns) {
        const resolve::TermRegex regex = resolve::compileTermRegex(pattern);
        const boost::wregex boost(pattern);
        for (const std::wstring& key : keys) {
            bool expected = false;
            try {
                expected = boost::regex_match(key, boost);
            } catch (const std::runtime_error&) { // Boost.Regex's complexity limit: (a*)*b on 40 a's
                // No match is also the right answer there: the pattern needs a final "b" and the
                // key has none.
                expected = false;
            }
            EXPECT_EQ(re2::RE2::FullMatch(util::toUTF8FromUTF16(key), *regex.linear), expected)
                << util::toUTF8FromUTF16(pattern) << " on " << util::toUTF8FromUTF16(key);
        }
    }
}

TEST(ResolveMapSearch, RefusedPatternsAndUnmatchableKeysFailTheSearch) {
    // The third query passes the check, as each count is within the limit of 1000, but nested they
    // ask for a million copies of "a", so it fails only when compiled. The caller gets the same
    // answer whichever stage refuses.
    const std::vector<std::wstring> refused = {
        L"$?x':D++#\r+", // the query's term is "$?x:D++#\r+"
        L"$0|]++(?#]s",
        L"Path=$(?:a{1000}){1000}", // beyond RE2's program size
        L"Path=$[z-a]",
    };
    // The 5,000 "a" are there for the backtracking patterns further down, and "x:D" for the query
    // that contains a colon.
    const MapGuard map(makeMap(keys({L"a.jpg", L"x:D", std::wstring(5000, L'a')})));
    for (const std::wstring& query : refused) {
        // A new recorder for each query, so that the first error line belongs to the query at
        // hand.
        exttest::RecordingHandler log;
        gnr::Status status = gnr::STATUS_OK;
        wchar_t buffer[8] = {L'x'};
        std::size_t size = 8;
        EXPECT_EQ(map->searchKey(L"", query.c_str(), buffer, &size, &status), nullptr);
        EXPECT_EQ(status, gnr::STATUS_UNSPECIFIED_ERROR);
        EXPECT_EQ(buffer[0], L'\0');
        const std::vector<std::wstring> errors = log.lines(gnr::LOG_ERROR);
        ASSERT_FALSE(errors.empty());
        EXPECT_TRUE(errors[0].starts_with(L"The regexp ") && errors[0].ends_with(L" is invalid!")) << errors[0];
    }
    EXPECT_EQ(impl(map.get()).searchCacheSize(), 0u);
    // Expressions on which Boost.Regex backtracks without end are answered in linear time.
    EXPECT_EQ(resolvetest::ext(map.get()).searchKey(L"", L"Path=$(a*)*b"), L"");
    // The key can be split into "a" and "aa" in an enormous number of ways; the linear matcher
    // does not go through them. The other two keys contain other characters and do not match.
    EXPECT_EQ(resolvetest::ext(map.get()).searchKey(L"", L"Path=$(a|aa)*"), std::wstring(5000, L'a') + L";");
    EXPECT_EQ(resolvetest::ext(map.get()).searchKey(L"", L"$(?:x|y):[A-Z]"), L"x:D;");

    // A key with a line separator cannot meet "^" or "$" (Boost.Regex's are multi-line); a key
    // with a unit that is no Unicode scalar value cannot meet any expression.
    const MapGuard lineBreak(makeMap(keys({L"a\rb"})));
    const MapGuard surrogate(makeMap(keys({std::wstring(L"c") + wchar_t(0xD800)})));
    // Without "^" or "$" the same key is searched normally, and "." matches the carriage return.
    // It is the anchor that makes the next query fail, not the key alone.
    EXPECT_EQ(resolvetest::ext(lineBreak.get()).searchKey(L"", L"Path=$a.b"), L"a\rb;");
    // Here the expression is valid and the key is the obstacle, so the error names the key. The
    // whole search fails; the key is not silently left out of the answer.
    for (const auto& [map, query] :
         {std::pair{lineBreak.get(), L"Path=$^a.b"}, std::pair{surrogate.get(), L"Path=$c."}}) {
        exttest::RecordingHandler log;
        gnr::Status status = gnr::STATUS_OK;
        std::size_t size = 0;
        EXPECT_EQ(map->searchKey(L"", query, nullptr, &size, &status), nullptr);
        EXPECT_EQ(status, gnr::STATUS_UNSPECIFIED_ERROR);
        const std::vector<std::wstring> errors = log.lines(gnr::LOG_ERROR);
        ASSERT_FALSE(errors.empty());
        EXPECT_TRUE(errors[0].find(L" cannot be matched against the key ") != std::wstring::npos) << errors[0];
    }
}

TEST(ResolveMapSearch, CacheKeepsTheSixtyFourMostRecentQueries) {
    const MapGuard map(makeMap(keys({L"a.jpg", L"b.png", L"c.jpg"})));
    const core::ResolveMapImpl& m = impl(map.get());
    // Each number gives a different query text, but the ".*" alternative matches every key, so all
    // of them have the same answer and differ only as cache entries.
    const auto query = [](int i) { return L"Path=$.*|" + std::to_wstring(i); };

    // Holding the results keeps evicted ones alive. Without that, a new result could be allocated
    // at the address of a freed one and the pointer comparisons below would mean nothing.
    std::vector<std::shared_ptr<const resolve::SearchResult>> first;
    for (int i = 0; i < 64; ++i)
        first.push_back(m.searchKeyCached(L"", query(i)));
    EXPECT_EQ(m.searchCacheSize(), 64u);
    // The same pointer, not just an equal text, proves that the stored answer was handed out
    // again.
    EXPECT_EQ(m.searchKeyCached(L"", query(0)), first[0]); // a hit, and 0 is now the most recent

    m.searchKeyCached(L"", query(64)); // the 65th evicts the least recently used: 1
    EXPECT_EQ(m.searchCacheSize(), 64u);
    // Queries 0 and 2 have to be asked before 1. Asking for 1 stores it again and evicts the
    // oldest entry, which would be 2 if it had not just been used; now it is 3.
    EXPECT_EQ(m.searchKeyCached(L"", query(0)), first[0]);
    EXPECT_EQ(m.searchKeyCached(L"", query(2)), first[2]);
    const auto again = m.searchKeyCached(L"", query(1)); // evicted: searched again
    // A different object with the same text: the answer was computed anew from the unchanged map.
    EXPECT_NE(again, first[1]);
    EXPECT_EQ(again->joined, first[1]->joined);
    EXPECT_EQ(again->joined, L"a.jpg;b.png;c.jpg;");
    ASSERT_EQ(again->keys.size(), 3u);
    EXPECT_EQ(*again->keys[1], L"b.png");
    // The same pair with another project name is another query.
    EXPECT_NE(m.searchKeyCached(L"P", query(0)), first[0]);
}

} // namespace
