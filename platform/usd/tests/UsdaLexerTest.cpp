/*
 * Checks the USDA lexer by flattening whole texts into compact strings and comparing them with
 * tables. The lex helper drains a Lexer up to its END token, and errorOf runs lex to get the
 * message of a failing input. The header test calls checkHeader directly, with a catch of its own,
 * because that function takes the text and needs no Lexer.
 */
#include "UsdaLexer.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

using usdl::usda::Lexer;
using usdl::usda::Token;
using usdl::usda::TokenKind;

// Every token as "<kind letter>:<text>@<line>:<column>".
std::vector<std::string> lex(const std::string& text) {
    Lexer lexer(text, "t.usda");
    std::vector<std::string> out;
    for (Token token = lexer.next(); token.kind != TokenKind::END; token = lexer.next()) {
        // Indexed by the numeric value of the kind, so the letters must stay in the order of
        // TokenKind. The first one belongs to END, which stops the loop and so is not printed.
        const char* kinds = "ENXSAPU";
        out.push_back(std::string(1, kinds[static_cast<int>(token.kind)]) + ":" + token.text + "@" +
                      std::to_string(token.line) + ":" + std::to_string(token.column));
    }
    return out;
}

// Turns only std::runtime_error into text; another exception type escapes and fails the test.
// "(none)" means that the whole text was lexed.
std::string errorOf(const std::string& text) {
    try {
        lex(text);
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    return "(none)";
}

TEST(UsdaLexer, TokensWithTheirPositions) {
    struct Case {
        std::string text;
        std::vector<std::string> tokens;
    };
    // Lines and columns count from 1, and a string with a line break moves both, so the token
    // after one starts at 2:18. A sign makes a number, so -inf is X while a bare inf is N. Of five
    // closing @ signs the last three end the asset path and the first two belong to it, giving
    // end@@.
    const std::vector<Case> cases{
        {"#usda 1.0\n# a comment\ndef Xform \"root\" (", {"N:def@3:1", "N:Xform@3:5", "S:root@3:11", "U:(@3:18"}},
        {"float3[] primvars:uv0 = [(1, -2.5e3, .5)]",
         {"N:float3@1:1", "U:[@1:7", "U:]@1:8", "N:primvars:uv0@1:10", "U:=@1:23", "U:[@1:25", "U:(@1:26", "X:1@1:27",
          "U:,@1:28", "X:-2.5e3@1:30", "U:,@1:36", "X:.5@1:38", "U:)@1:40", "U:]@1:41"}},
        {"inf -inf nan 1. +3 10E-2",
         {"N:inf@1:1", "X:-inf@1:5", "N:nan@1:10", "X:1.@1:14", "X:+3@1:17", "X:10E-2@1:20"}},
        {"outputs:surface.connect = </M/s.outputs:surface>",
         {"N:outputs:surface@1:1", "U:.@1:16", "N:connect@1:17", "U:=@1:25", "P:/M/s.outputs:surface@1:27"}},
        {"timeSamples = { 1: 2, }",
         {"N:timeSamples@1:1", "U:=@1:13", "U:{@1:15", "X:1@1:17", "U::@1:18", "X:2@1:20", "U:,@1:21", "U:}@1:23"}},
        {"@a.png@ @@@b@c@@@ @@@x\\@@@y@@@ @@@end@@@@@", {"A:a.png@1:1", "A:b@c@1:9", "A:x@@@y@1:19", "A:end@@@1:32"}},
        {"'single' \"dq \\\"x\\\" \\t\\n\\\\\" \"\\x41\\101\\q\"",
         {"S:single@1:1", "S:dq \"x\" \t\n\\@1:10", "S:AAq@1:28"}},
        {"\"\"\"two\nlines \"q\" end\"\"\" '''it's \"\n'''", {"S:two\nlines \"q\" end@1:1", "S:it's \"\n@2:18"}},
        {"a::b", {"N:a@1:1", "U::@1:2", "U::@1:3", "N:b@1:4"}},
        {"caf\xc3\xa9", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // An empty list marks a text that must fail, with any message.
        if (c.tokens.empty()) {
            EXPECT_NE(errorOf(c.text), "(none)");
            continue;
        }
        EXPECT_EQ(lex(c.text), c.tokens);
    }
}

TEST(UsdaLexer, MalformedInputIsAPositionedError) {
    struct Case {
        std::string text;
        std::string error;
    };
    // An unclosed token is reported where it opens, a malformed number at the first character that
    // does not fit (column 3 in 12abc), and a bad escape at its backslash.
    const std::vector<Case> cases{
        {"\"open", "t.usda:1:1: unterminated string"},
        {"x \"a\nb\"", "t.usda:1:3: unterminated string"},
        {"\n  '''never closed", "t.usda:2:3: unterminated string"},
        {"@a.png", "t.usda:1:1: unterminated asset path"},
        {"@a\nb@", "t.usda:1:1: line break in an asset path"},
        {"@@@a@@", "t.usda:1:1: unterminated asset path"},
        {"</a/b", "t.usda:1:1: unterminated path"},
        {"a $", "t.usda:1:3: unexpected character '$'"},
        {"12abc", "t.usda:1:3: malformed number"},
        {"\"\\x\"", "t.usda:1:2: \\x without hexadecimal digits"},
        {"a\x01", "t.usda:1:2: unexpected byte 1"},
        {"\"end\\", "t.usda:1:5: unterminated string"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(errorOf(c.text), c.error) << c.text;

    // Long input never reads out of bounds: 10,000 digits are one number.
    EXPECT_EQ(lex(std::string(10000, '7')).size(), 1u);
    EXPECT_EQ(lex(std::string(10000, '(')).size(), 10000u);
}

TEST(UsdaLexer, Header) {
    using usdl::usda::checkHeader;
    EXPECT_NO_THROW(checkHeader("#usda 1.0\n", "t.usda"));
    EXPECT_NO_THROW(checkHeader("#usda 1.0", "t.usda"));
    EXPECT_NO_THROW(checkHeader("#usda 1.0 (written by hand)\n", "t.usda"));
    const auto errorOfHeader = [](const std::string& text) {
        try {
            checkHeader(text, "t.usda");
        } catch (const std::runtime_error& e) {
            return std::string(e.what());
        }
        return std::string("(none)");
    };
    // The length is passed because a plain C string would end at the first zero byte: 8 characters
    // and 3 zeros make 11.
    EXPECT_EQ(errorOfHeader(std::string("PXR-USDC\0\0\0", 11)),
              "binary USD (crate) layers are not supported by this build");
    EXPECT_EQ(errorOfHeader("#usda 2.0\n"), "t.usda:1:7: unsupported USDA version: only 1.0 is read");
    // The version is compared as a whole, so 1.01 does not pass as 1.0 with a trailing digit.
    EXPECT_EQ(errorOfHeader("#usda 1.01\n"), "t.usda:1:7: unsupported USDA version: only 1.0 is read");
    EXPECT_EQ(errorOfHeader("def X {}"), "t.usda:1:1: not a USDA layer: the first line is not \"#usda 1.0\"");
    EXPECT_EQ(errorOfHeader(""), "t.usda:1:1: not a USDA layer: the first line is not \"#usda 1.0\"");
}

} // namespace
