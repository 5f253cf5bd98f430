// The injector of caller JSON into document sections: option pairs, parse failures and the value
// walk, as exact text written into an open object.

#include "CodecsTestSupport.h"

#include "common/JsonWriter.h"
#include "webscene/JSONInjector.h"

#include "gnr/AttributeMapBuilder.h"
#include "gnrtest/OwnedObject.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using gnrtest::Owned;

// The injector parsed from the given "injectJSON" entries (none: the option is missing).
struct Injected {
    explicit Injected(const std::vector<std::wstring>* entries, bool asString = false) {
        Owned<gnr::AttributeMapBuilder> builder(gnr::AttributeMapBuilder::create());
        if (asString) {
            builder->setString(L"injectJSON", L"{\"a\":1}");
        } else if (entries != nullptr) {
            std::vector<const wchar_t*> pointers;
            for (const auto& e : *entries)
                pointers.push_back(e.c_str());
            builder->setStringArray(L"injectJSON", pointers.data(), pointers.size());
        }
        const Owned<const gnr::AttributeMap> options(builder->createAttributeMap());
        injector.parse(*options, L"injectJSON");
    }
    // The section as the document encoder writes it: its own member, then the injected ones.
    std::string section(const std::string& name) const {
        JsonWriter writer;
        writer.StartObject();
        writer.String("own");
        writer.Int(0);
        injector.inject(writer, name);
        writer.EndObject();
        return writer.getString();
    }
    JSONInjector injector;
};

TEST(JSONInjectorTest, PairsAreInjectedIntoTheirSections) {
    struct Case {
        const char* what;
        std::vector<std::wstring> entries;
        const char* section;
        const char* expected;
    };
    const std::vector<Case> cases = {
        {"a member after the model's own",
         {L"materials", L"{\"extra\":{\"color\":[1,0.5,0]}}"},
         "materials",
         R"({"own":0,"extra":{"color":[1,0.5,0]}})"},
        {"the last text of a section wins",
         {L"root", L"{\"first\":1}", L"root", L"{\"second\":2}"},
         "root",
         R"({"own":0,"second":2})"},
        {"a broken text drops only its pair",
         {L"root", L"{\"kept\":true}", L"root", L"{\"broken\":", L"layers", L"{\"l\":null}"},
         "root",
         R"({"own":0,"kept":true})"},
        {"the pair after a broken one stays",
         {L"root", L"{\"broken\":", L"layers", L"{\"l\":null}"},
         "layers",
         R"({"own":0,"l":null})"},
        {"an odd count injects nothing", {L"root", L"{\"a\":1}", L"layers"}, "root", R"({"own":0})"},
        {"numbers: integers stay, others take the writer's text",
         {L"root", L"{\"e\":1e3,\"i\":7,\"n\":-7,\"u\":3000000000,\"big\":-9000000000,\"huge\":18446744073709551615,"
                   L"\"f\":0.25}"},
         "root",
         R"({"own":0,"e":1000.0,"i":7,"n":-7,"u":3000000000,"big":-9000000000,"huge":18446744073709551615,"f":0.25})"},
        {"an empty object writes nothing", {L"objects", L"{}"}, "objects", R"({"own":0})"},
        {"a member named like an existing one appears twice",
         {L"metadata", L"{\"own\":1}"},
         "metadata",
         R"({"own":0,"own":1})"},
        {"a section never asked for is not written", {L"geometry", L"{\"a\":1}"}, "geometries", R"({"own":0})"},
        {"strings keep escapes and zero bytes",
         {L"root", L"{\"s\":\"a\\\"b\\u0000c\",\"\\u00e9\":[]}"},
         "root",
         "{\"own\":0,\"s\":\"a\\\"b\\u0000c\",\"\xc3\xa9\":[]}"},
        {"non-object roots are refused", {L"root", L"[1,2]", L"textures", L"3"}, "root", R"({"own":0})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Injected injected(&c.entries);
        EXPECT_EQ(injected.section(c.section), c.expected);
    }
}

TEST(JSONInjectorTest, MissingOrMistypedOptionsInjectNothingSilently) {
    codecstest::ensureRuntime();
    codecstest::LogCapture log;
    const std::vector<std::wstring> empty;
    EXPECT_EQ(Injected(nullptr).section("root"), R"({"own":0})");
    EXPECT_EQ(Injected(nullptr, true).section("root"), R"({"own":0})");
    EXPECT_EQ(Injected(&empty).section("root"), R"({"own":0})");
    EXPECT_TRUE(log.records().empty());
}

TEST(JSONInjectorTest, TextsThatDoNotParseWarnWithTheReadersText) {
    codecstest::ensureRuntime();
    codecstest::LogCapture log;
    const std::vector<std::wstring> entries = {L"root", L"", L"root", L"{} {}", L"root", L"[]", L"root", L"{\"a\":1}"};
    const Injected injected(&entries);
    EXPECT_EQ(injected.section("root"), R"({"own":0,"a":1})");
    const std::vector<std::wstring> warnings = log.messages(gnr::LOG_WARNING);
    ASSERT_EQ(warnings.size(), 3u);
    for (const auto& w : warnings)
        EXPECT_EQ(w.rfind(L"parsing error(s) detected: ", 0), 0u) << w;
    EXPECT_NE(warnings[0].find(L"The document is empty."), std::wstring::npos);
    EXPECT_NE(warnings[1].find(L"The document root must not be followed by other values."), std::wstring::npos);
    EXPECT_NE(warnings[2].find(L"The document root must be an object."), std::wstring::npos);
}

TEST(JSONInjectorTest, DeepNestingNeitherParsesNorWritesOnTheStack) {
    const std::size_t depth = 200000;
    std::wstring text = L"{\"deep\":";
    text += std::wstring(depth, L'[');
    text += std::wstring(depth, L']');
    text += L"}";
    const std::vector<std::wstring> entries = {L"root", text};
    const Injected injected(&entries);
    const std::string written = injected.section("root");
    EXPECT_EQ(written.size(), std::string(R"({"own":0,"deep":})").size() + 2 * depth);
}

} // namespace
