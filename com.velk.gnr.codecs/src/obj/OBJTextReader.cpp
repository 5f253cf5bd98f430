/*
 * Turns the bytes of an OBJ or MTL stream into tokens, lines, numbers and wide names. The bytes
 * are read into one string, and a TextCursor walks over it without copying, so that string must
 * outlive the cursor and its views. All the cursor's readers share one position and one end flag.
 */
#include "obj/OBJTextReader.h"

#include <algorithm>
#include <charconv>
#include <stdexcept>
#include <system_error>

namespace obj {

std::string readStreamBytes(std::istream& stream) {
    constexpr std::size_t CHUNK = std::size_t(1) << 20;
    // A seekable stream tells how much is left: the buffer is sized once. What it holds beyond
    // that (or all of an unseekable stream) is read in growing steps.
    std::size_t expected = 0;
    const std::istream::pos_type here = stream.tellg();
    if (here != std::istream::pos_type(-1) && stream.seekg(0, std::ios::end)) {
        const std::istream::pos_type end = stream.tellg();
        if (end != std::istream::pos_type(-1) && end > here)
            expected = static_cast<std::size_t>(end - here);
        stream.seekg(here);
    }
    // A failed seek sets the failbit, and the loop below would then read nothing. The end and bad
    // bits are kept.
    stream.clear(stream.rdstate() & ~std::ios::failbit);
    std::string bytes;
    std::size_t size = 0;
    while (stream.good()) {
        // Peeking at the expected size finds the end without growing the buffer by another chunk;
        // if more bytes follow, reading goes on.
        if (expected > 0 && size == expected &&
            std::char_traits<char>::eq_int_type(stream.peek(), std::char_traits<char>::eof()))
            break;
        const std::size_t step = size < expected ? std::min(CHUNK, expected - size) : CHUNK;
        // The first pass sizes the buffer for all that is expected: 2.5 MiB is allocated once,
        // then filled in steps of 1, 1 and 0.5 MiB.
        if (bytes.size() < size + step)
            bytes.resize(std::max(size + step, size < expected ? expected : size + step));
        stream.read(bytes.data() + size, static_cast<std::streamsize>(step));
        size += static_cast<std::size_t>(stream.gcount());
    }
    bytes.resize(size);
    return bytes;
}

std::string_view TextCursor::token() noexcept {
    const std::size_t n = mText.size();
    while (mPos < n && isClassicSpace(mText[mPos]))
        ++mPos;
    const std::size_t start = mPos;
    while (mPos < n && !isClassicSpace(mText[mPos]))
        ++mPos;
    // A token that runs to the end of the text is still returned, though good() is false
    // afterwards: in "v 1", reading "1" sets the end. Look at the token before testing good().
    if (mPos == n)
        mEnd = true;
    return mText.substr(start, mPos - start);
}

std::string_view TextCursor::restOfLine() noexcept {
    if (mEnd)
        return {};
    const std::size_t lineFeed = mText.find('\n', mPos);
    const std::size_t start = mPos;
    // A final line feed does not set the end: the next call returns an empty line and sets it.
    if (lineFeed == std::string_view::npos) {
        mPos = mText.size();
        mEnd = true;
        return mText.substr(start);
    }
    mPos = lineFeed + 1;
    return mText.substr(start, lineFeed - start);
}

void TextCursor::skipLine() noexcept {
    restOfLine();
}

void TextCursor::skipRestOfTokenLine() noexcept {
    if (mEnd || (mPos < mText.size() && mText[mPos] == '\n')) {
        if (!mEnd)
            ++mPos;
        return;
    }
    skipLine();
}

namespace {

std::string_view trimmed(std::string_view text) noexcept {
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && isClassicSpace(text[begin]))
        ++begin;
    while (end > begin && isClassicSpace(text[end - 1]))
        --end;
    return text.substr(begin, end - begin);
}

void trimRight(std::string& text) {
    std::size_t end = text.size();
    while (end > 0 && isClassicSpace(text[end - 1]))
        --end;
    text.resize(end);
}

} // namespace

std::string_view TextCursor::logicalLine() {
    std::string_view line = trimmed(restOfLine());
    if (line.empty() || line.back() != '\\' || !good())
        return line;
    mJoined.assign(line);
    while (!mJoined.empty() && mJoined.back() == '\\' && good()) {
        mJoined.pop_back();
        mJoined.append(restOfLine());
        // Trimming at the right lets a backslash followed by blanks or a carriage return still
        // continue the line. Blanks at the left stay and part the tokens: "f 1 2\" and " 3" give
        // "f 1 2 3".
        trimRight(mJoined);
    }
    return mJoined;
}

namespace {

double convert(std::string_view token) {
    double value = 0.0;
    // Independent of the locale; it stops at the first character that does not fit, so "1.5x"
    // gives 1.5, while "x" and "1e999" set an error.
    const auto [ptr, ec] = std::from_chars(token.data(), token.data() + token.size(), value);
    if (ec != std::errc())
        throw std::system_error(std::make_error_code(ec));
    return value;
}

} // namespace

// The count must be at most 4, the size of the token array. With count 3, "1 x" is an illegal
// format, but "1 x 2" throws the conversion error after out[0] is written.
void parseNumbers(std::string_view line, std::size_t count, double* out) {
    if (line.empty())
        throw std::runtime_error("illegal format");
    // Token positions first: too few tokens is a format error even when a number would not convert.
    std::string_view tokens[4];
    std::size_t found = 0;
    std::size_t pos = 0;
    const std::size_t n = line.size();
    while (found < count) {
        while (pos < n && (line[pos] == ' ' || line[pos] == '\t'))
            ++pos;
        if (pos == n)
            break;
        const std::size_t start = pos;
        while (pos < n && line[pos] != ' ' && line[pos] != '\t')
            ++pos;
        tokens[found++] = line.substr(start, pos - start);
    }
    if (found < count)
        throw std::runtime_error("illegal format");
    for (std::size_t i = 0; i < count; ++i)
        out[i] = convert(tokens[i]);
}

double parseNumber(std::string_view text) {
    return convert(text);
}

std::wstring widenName(std::string_view bytes) {
    std::wstring out;
    out.reserve(bytes.size());
    const std::size_t n = bytes.size();
    std::size_t i = 0;
    while (i < n) {
        const auto b0 = static_cast<unsigned char>(bytes[i]);
        if (b0 < 0x80) {
            out.push_back(static_cast<wchar_t>(b0));
            ++i;
            continue;
        }
        std::size_t length = 0;
        char32_t code = 0;
        char32_t minimum = 0;
        if (b0 >= 0xC2 && b0 <= 0xDF) {
            length = 2, code = b0 & 0x1F, minimum = 0x80;
        } else if (b0 >= 0xE0 && b0 <= 0xEF) {
            length = 3, code = b0 & 0x0F, minimum = 0x800;
        } else if (b0 >= 0xF0 && b0 <= 0xF4) {
            length = 4, code = b0 & 0x07, minimum = 0x10000;
        }
        bool valid = length != 0 && i + length <= n;
        for (std::size_t k = 1; valid && k < length; ++k) {
            const auto b = static_cast<unsigned char>(bytes[i + k]);
            valid = (b & 0xC0) == 0x80;
            code = (code << 6) | (b & 0x3F);
        }
        // Rejects overlong forms, surrogates and codes above 0x10FFFF: 0xE0 0x80 0x80 decodes to
        // 0, below its minimum of 0x800.
        valid = valid && code >= minimum && code <= 0x10FFFF && (code < 0xD800 || code > 0xDFFF);
        if (valid) {
            out.push_back(static_cast<wchar_t>(code));
            i += length;
        } else {
            // Uses up the lead byte alone, so the bytes after it are tried afresh: 0xE9 0x41 0x42
            // gives U+00E9, "A" and "B".
            out.push_back(static_cast<wchar_t>(b0));
            ++i;
        }
    }
    return out;
}

} // namespace obj
