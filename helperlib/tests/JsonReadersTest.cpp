#include <TervixFileHelperLibEx/JsonReaders.h>

#include "gnrtest/TempDir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <optional>

using namespace TervixFileHelperLibEx;

namespace {

std::u16string u16(const std::string& s) {
    return win32compat::toUTF16(s);
}

// One reader's answer: the result and what it stored (a BSTR slot starts as a marker, so an
// untouched slot shows).
struct Answer {
    bool ok;
    std::string value;
    bool operator==(const Answer&) const = default;
};

using Reader = std::function<Answer(LPCWSTR)>;

Reader stringReader(const char16_t* name, Answer untouched = {false, "<untouched>"}) {
    return [=](LPCWSTR doc) {
        BSTR out = nullptr;
        const bool ok = ReadStringFromJSON(doc, name, &out);
        Answer a{ok, out ? win32compat::toUTF8(out) : untouched.value};
        SysFreeString(out);
        return a;
    };
}

Reader intReader(const char16_t* name) {
    return [=](LPCWSTR doc) {
        std::int64_t v = 12345;
        const bool ok = ReadInt64FromJSON(doc, name, &v);
        return Answer{ok, std::to_string(v)};
    };
}

Reader boolReader(const char16_t* name) {
    return [=](LPCWSTR doc) {
        bool v = false;
        const bool ok = ReadBoolFromJSON(doc, name, &v);
        return Answer{ok, v ? "true" : "false"};
    };
}

Reader userReader(const char16_t* name) {
    return [=](LPCWSTR doc) {
        BSTR out = nullptr;
        const bool ok = FindUserInfoFromJSON(doc, name, &out);
        Answer a{ok, out ? win32compat::toUTF8(out) : "<untouched>"};
        SysFreeString(out);
        return a;
    };
}

Reader errorReader() {
    return [](LPCWSTR doc) {
        int code = -7;
        BSTR message = nullptr, details = nullptr;
        const bool ok = ReadErrorFromJSON(doc, &code, &message, &details);
        Answer a{ok, std::to_string(code) + "|" + (message ? win32compat::toUTF8(message) : "<none>") + "|" +
                         (details ? win32compat::toUTF8(details) : "<none>")};
        SysFreeString(message);
        SysFreeString(details);
        return a;
    };
}

Reader itemReader(const char16_t* item) {
    return [=](LPCWSTR doc) {
        BSTR out = nullptr;
        const bool ok = ReadItemIDFromJSON(doc, item, &out);
        Answer a{ok, out ? win32compat::toUTF8(out) : "<untouched>"};
        SysFreeString(out);
        return a;
    };
}

Reader existsReader(const char16_t* name, const char16_t* type) {
    return [=](LPCWSTR doc) {
        BSTR out = nullptr;
        const bool ok = DoesItemExistInJSON(doc, name, type, &out);
        Answer a{ok, out ? win32compat::toUTF8(out) : "<untouched>"};
        SysFreeString(out);
        return a;
    };
}

TEST(JsonReaders, AnswersAsTextAndAsFile) {
    gnrtest::TempDir dir;
    struct Case {
        const char* name;
        std::string document;
        Reader reader;
        Answer expected;
    } cases[] = {
        {"string", R"({"token":"abc","n":{"inner":"x"}})", stringReader(u"token"), {true, "abc"}},
        {"empty string untouched", R"({"token":""})", stringReader(u"token"), {false, "<untouched>"}},
        {"escaped NUL cuts", R"({"token":"ab\u0000cd"})", stringReader(u"token"), {true, "ab"}},
        {"nested member not found", R"({"n":{"inner":"x"}})", stringReader(u"inner"), {false, "<untouched>"}},
        {"name is case-sensitive", R"({"Token":"abc"})", stringReader(u"token"), {false, "<untouched>"}},
        {"integer", R"({"expires":7200})", intReader(u"expires"), {true, "7200"}},
        {"real is no integer", R"({"expires":7200.0})", intReader(u"expires"), {false, "12345"}},
        {"2^64-1 is beyond int64", R"({"expires":18446744073709551615})", intReader(u"expires"), {false, "12345"}},
        {"2^63 is beyond int64", R"({"expires":9223372036854775808})", intReader(u"expires"), {false, "12345"}},
        {"int64 maximum", R"({"expires":9223372036854775807})", intReader(u"expires"), {true, "9223372036854775807"}},
        {"int64 minimum", R"({"expires":-9223372036854775808})", intReader(u"expires"), {true, "-9223372036854775808"}},
        {"below int64", R"({"expires":-9223372036854775809})", intReader(u"expires"), {false, "12345"}},
        {"boolean", R"({"ssl":true})", boolReader(u"ssl"), {true, "true"}},
        {"string true is no boolean", R"({"ssl":"true"})", boolReader(u"ssl"), {false, "false"}},
        {"user member", R"({"user":{"username":"jdoe"},"username":"top"})", userReader(u"username"), {true, "jdoe"}},
        {"no user object", R"({"username":"top"})", userReader(u"username"), {false, "<untouched>"}},
        {"error record",
         R"({"error":{"code":400,"message":"Bad","details":["one","two"]}})",
         errorReader(),
         {true, "400|Bad|one\r\ntwo"}},
        {"error without details",
         R"({"error":{"code":498,"message":"Invalid token"}})",
         errorReader(),
         {true, "498|Invalid token|"}},
        {"error code beyond 32 bits",
         R"({"error":{"code":4294967696,"message":"Bad"}})",
         errorReader(),
         {false, "-7|Bad|"}},
        {"error code 2^64-1",
         R"({"error":{"code":18446744073709551615,"message":"Bad"}})",
         errorReader(),
         {false, "-7|Bad|"}},
        {"error code below 32 bits",
         R"({"error":{"code":-2147483649,"message":"Bad"}})",
         errorReader(),
         {false, "-7|Bad|"}},
        {"error code 32-bit minimum",
         R"({"error":{"code":-2147483648,"message":"Bad"}})",
         errorReader(),
         {true, "-2147483648|Bad|"}},
        {"error without code", R"({"error":{"message":"Bad","details":["d"]}})", errorReader(), {false, "-7|Bad|d"}},
        {"error without message", R"({"error":{"code":1}})", errorReader(), {false, "-7|<none>|<none>"}},
        {"item, case ignored",
         R"({"items":[{"item":"x.zip","id":"1"},{"item":"Y.ZIP","id":"2"}]})",
         itemReader(u"y.zip"),
         {true, "2"}},
        {"first item lacks item",
         R"({"items":[{"id":"1"},{"item":"y.zip","id":"2"}]})",
         itemReader(u"y.zip"),
         {false, "<untouched>"}},
        {"exists skips nameless",
         R"({"items":[{"id":"1"},{"name":"Map","type":"Web Map","id":"9"}]})",
         existsReader(u"map", u"web map"),
         {true, "9"}},
        {"matching name without type stops",
         R"({"items":[{"name":"Map","id":"1"},{"name":"Map","type":"Web Map","id":"9"}]})",
         existsReader(u"Map", u"Web Map"),
         {false, "<untouched>"}},
        {"top-level array", R"([{"token":"abc"}])", stringReader(u"token"), {false, "<untouched>"}},
        {"stray bytes after the object", R"({"token":"abc"} trailing {)", stringReader(u"token"), {true, "abc"}},
        {"broken inside the value", R"({"token":"abc",)", stringReader(u"token"), {false, "<untouched>"}},
        {"empty document", "", stringReader(u"token"), {false, "<untouched>"}},
    };
    int serial = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::u16string text = u16(c.document);
        EXPECT_EQ(c.reader(text.c_str()), c.expected);
        if (c.document.empty())
            continue;
        const std::filesystem::path file = dir / ("doc" + std::to_string(++serial) + ".json");
        std::ofstream(file, std::ios::binary) << c.document;
        EXPECT_EQ(c.reader(file.u16string().c_str()), c.expected);
    }
    // A missing file's name is read as text, which is no JSON.
    EXPECT_EQ(stringReader(u"token")((dir / "missing.json").u16string().c_str()), (Answer{false, "<untouched>"}));
}

} // namespace
