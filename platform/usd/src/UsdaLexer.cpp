#include "UsdaLexer.h"

#include <stdexcept>

namespace usdl::usda {

namespace {

bool isIdentifierStart(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

bool isIdentifierChar(char c) {
    return isIdentifierStart(c) || isDigit(c);
}

[[noreturn]] void failAt(const std::string& file, std::size_t line, std::size_t column, const std::string& what) {
    throw std::runtime_error(file + ":" + std::to_string(line) + ":" + std::to_string(column) + ": " + what);
}

int hexValue(char c) {
    if (isDigit(c))
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

void checkHeader(std::string_view text, const std::string& file) {
    if (text.starts_with("PXR-USDC"))
        throw std::runtime_error("binary USD (crate) layers are not supported by this build");
    if (!text.starts_with("#usda "))
        failAt(file, 1, 1, "not a USDA layer: the first line is not \"#usda 1.0\"");
    const std::string_view rest = text.substr(6);
    if (!rest.starts_with("1.0") ||
        (rest.size() > 3 && rest[3] != '\n' && rest[3] != '\r' && rest[3] != ' ' && rest[3] != '\t'))
        failAt(file, 1, 7, "unsupported USDA version: only 1.0 is read");
}

Lexer::Lexer(std::string_view text, std::string file) : mText(text), mFile(std::move(file)) {}

std::string Lexer::position(const Token& at) const {
    return mFile + ":" + std::to_string(at.line) + ":" + std::to_string(at.column);
}

void Lexer::fail(std::size_t line, std::size_t column, const std::string& what) const {
    failAt(mFile, line, column, what);
}

void Lexer::advance(std::size_t count) {
    for (std::size_t i = 0; i < count && mPos < mText.size(); ++i, ++mPos) {
        if (mText[mPos] == '\n') {
            ++mLine;
            mColumn = 1;
        } else {
            ++mColumn;
        }
    }
}

void Lexer::skipBlanksAndComments() {
    while (!atEnd()) {
        const char c = at();
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
            advance();
        } else if (c == '#') {
            while (!atEnd() && at() != '\n')
                advance();
        } else {
            return;
        }
    }
}

const Token& Lexer::peek() {
    if (!mPeeked) {
        mPeek = read();
        mPeeked = true;
    }
    return mPeek;
}

Token Lexer::next() {
    if (mPeeked) {
        mPeeked = false;
        return std::move(mPeek);
    }
    return read();
}

Token Lexer::read() {
    skipBlanksAndComments();
    Token token;
    token.line = mLine;
    token.column = mColumn;
    if (atEnd())
        return token;
    const char c = at();
    if (isIdentifierStart(c)) {
        readName(token);
    } else if (isDigit(c) ||
               ((c == '-' || c == '+' || c == '.') && (isDigit(at(1)) || (at(1) == '.' && isDigit(at(2))))) ||
               (c == '-' && mText.substr(mPos, 4) == "-inf")) {
        readNumber(token);
    } else if (c == '"' || c == '\'') {
        readString(token);
    } else if (c == '@') {
        readAsset(token);
    } else if (c == '<') {
        readPath(token);
    } else if (std::string_view("()[]{}=,;:.&-").find(c) != std::string_view::npos) {
        token.kind = TokenKind::PUNCT;
        token.text = std::string(1, c);
        advance();
    } else {
        const auto byte = static_cast<unsigned char>(c);
        fail(mLine, mColumn,
             byte >= 0x20 && byte < 0x7f ? std::string("unexpected character '") + c + "'"
                                         : "unexpected byte " + std::to_string(byte));
    }
    return token;
}

void Lexer::readName(Token& token) {
    token.kind = TokenKind::NAME;
    while (true) {
        while (isIdentifierChar(at())) {
            token.text += at();
            advance();
        }
        // A ":" joins the next identifier; "::" or a trailing ":" does not belong to the name.
        if (at() == ':' && isIdentifierStart(at(1))) {
            token.text += ':';
            advance();
            continue;
        }
        return;
    }
}

void Lexer::readNumber(Token& token) {
    token.kind = TokenKind::NUMBER;
    if (at() == '-' || at() == '+') {
        token.text += at();
        advance();
    }
    if (mText.substr(mPos, 3) == "inf") {
        token.text += "inf";
        advance(3);
        return;
    }
    while (isDigit(at())) {
        token.text += at();
        advance();
    }
    if (at() == '.' && isDigit(at(1))) {
        token.text += '.';
        advance();
        while (isDigit(at())) {
            token.text += at();
            advance();
        }
    } else if (at() == '.' && !token.text.empty() && isDigit(token.text.back())) {
        // "1." is a number too.
        token.text += '.';
        advance();
    }
    if ((at() == 'e' || at() == 'E') && (isDigit(at(1)) || ((at(1) == '-' || at(1) == '+') && isDigit(at(2))))) {
        token.text += at();
        advance();
        if (at() == '-' || at() == '+') {
            token.text += at();
            advance();
        }
        while (isDigit(at())) {
            token.text += at();
            advance();
        }
    }
    if (isIdentifierChar(at()))
        fail(mLine, mColumn, "malformed number");
}

void Lexer::readEscape(std::string& out) {
    // At the backslash.
    const std::size_t line = mLine;
    const std::size_t column = mColumn;
    advance();
    if (atEnd())
        fail(line, column, "unterminated string");
    const char c = at();
    switch (c) {
    case 'n':
        out += '\n';
        break;
    case 't':
        out += '\t';
        break;
    case 'r':
        out += '\r';
        break;
    case 'a':
        out += '\a';
        break;
    case 'b':
        out += '\b';
        break;
    case 'f':
        out += '\f';
        break;
    case 'v':
        out += '\v';
        break;
    case 'x': {
        int value = 0;
        int digits = 0;
        while (digits < 2 && hexValue(at(1)) >= 0) {
            advance();
            value = value * 16 + hexValue(at());
            ++digits;
        }
        if (digits == 0)
            fail(line, column, "\\x without hexadecimal digits");
        out += static_cast<char>(value);
        break;
    }
    default:
        if (c >= '0' && c <= '7') {
            int value = c - '0';
            for (int digits = 1; digits < 3 && at(1) >= '0' && at(1) <= '7'; ++digits) {
                advance();
                value = value * 8 + (at() - '0');
            }
            out += static_cast<char>(value & 0xff);
        } else {
            // "\\", "\"", "\'" and any other character stand for themselves.
            out += c;
        }
        break;
    }
    advance();
}

void Lexer::readString(Token& token) {
    token.kind = TokenKind::STRING;
    const char quote = at();
    const std::string_view triple = quote == '"' ? "\"\"\"" : "'''";
    if (mText.substr(mPos, 3) == triple) {
        token.tripleQuoted = true;
        advance(3);
        while (true) {
            if (atEnd())
                fail(token, "unterminated string");
            if (mText.substr(mPos, 3) == triple) {
                advance(3);
                return;
            }
            if (at() == '\\')
                readEscape(token.text);
            else {
                token.text += at();
                advance();
            }
        }
    }
    advance();
    while (true) {
        if (atEnd() || at() == '\n')
            fail(token, "unterminated string");
        if (at() == quote) {
            advance();
            return;
        }
        if (at() == '\\')
            readEscape(token.text);
        else {
            token.text += at();
            advance();
        }
    }
}

void Lexer::readAsset(Token& token) {
    token.kind = TokenKind::ASSET;
    if (mText.substr(mPos, 3) == "@@@") {
        advance(3);
        while (true) {
            if (atEnd())
                fail(token, "unterminated asset path");
            if (at() == '\n')
                fail(token, "line break in an asset path");
            if (mText.substr(mPos, 4) == "\\@@@") {
                token.text += "@@@";
                advance(4);
                continue;
            }
            // Up to two "@" may end the path before the closing "@@@".
            if (mText.substr(mPos, 3) == "@@@") {
                std::size_t extra = 0;
                while (extra < 2 && mText.substr(mPos + extra + 1, 3) == "@@@")
                    ++extra;
                token.text.append(extra, '@');
                advance(extra + 3);
                return;
            }
            token.text += at();
            advance();
        }
    }
    advance();
    while (true) {
        if (atEnd())
            fail(token, "unterminated asset path");
        if (at() == '\n')
            fail(token, "line break in an asset path");
        if (at() == '@') {
            advance();
            return;
        }
        token.text += at();
        advance();
    }
}

void Lexer::readPath(Token& token) {
    token.kind = TokenKind::PATH;
    advance();
    while (true) {
        if (atEnd() || at() == '\n')
            fail(token, "unterminated path");
        if (at() == '>') {
            advance();
            return;
        }
        token.text += at();
        advance();
    }
}

} // namespace usdl::usda
