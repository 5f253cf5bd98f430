#pragma once

// The tokens of USDA text, read one at a time with their line and column. Every error is a
// std::runtime_error "<file>:<line>:<column>: <what>".

#include <cstddef>
#include <string>
#include <string_view>

namespace usdl::usda {

enum class TokenKind {
    END,
    NAME,   // an identifier, or identifiers joined by ":" ("primvars:uv0")
    NUMBER, // as written: [+-]digits[.digits][(e|E)[+-]digits], also "inf", "-inf", "nan"
    STRING, // decoded: the quotes gone, the escapes applied
    ASSET,  // decoded: the text between "@" or "@@@"
    PATH,   // the text between "<" and ">"
    PUNCT,  // one of ( ) [ ] { } = , ; : . & -
};

struct Token {
    TokenKind kind = TokenKind::END;
    std::string text;
    std::size_t line = 1;
    std::size_t column = 1;
    bool tripleQuoted = false; // a STRING in """ or '''

    bool is(char punct) const { return kind == TokenKind::PUNCT && text.size() == 1 && text[0] == punct; }
    bool isName(std::string_view name) const { return kind == TokenKind::NAME && text == name; }
};

// "binary USD (crate) layers are not supported by this build" for text that starts with the crate
// magic "PXR-USDC"; a positioned error unless the first line is "#usda 1.0" (anything after the
// version on that line is ignored).
void checkHeader(std::string_view text, const std::string& file);

class Lexer {
public:
    // Reads `text` (not copied: it must outlive the lexer) from its start; the header line is
    // a comment to the lexer.
    Lexer(std::string_view text, std::string file);

    // The next token (END at the end, again and again).
    Token next();
    // The next token without taking it.
    const Token& peek();

    // "<file>:<line>:<column>", as errors begin.
    std::string position(const Token& at) const;
    // Throws the positioned error.
    [[noreturn]] void fail(std::size_t line, std::size_t column, const std::string& what) const;
    [[noreturn]] void fail(const Token& at, const std::string& what) const { fail(at.line, at.column, what); }

private:
    char at(std::size_t offset = 0) const { return mPos + offset < mText.size() ? mText[mPos + offset] : '\0'; }
    bool atEnd() const { return mPos >= mText.size(); }
    void advance(std::size_t count = 1);
    void skipBlanksAndComments();
    Token read();
    void readName(Token& token);
    void readNumber(Token& token);
    void readString(Token& token);
    void readAsset(Token& token);
    void readPath(Token& token);
    void readEscape(std::string& out);

    std::string_view mText;
    std::string mFile;
    std::size_t mPos = 0;
    std::size_t mLine = 1;
    std::size_t mColumn = 1;
    bool mPeeked = false;
    Token mPeek;
};

} // namespace usdl::usda
