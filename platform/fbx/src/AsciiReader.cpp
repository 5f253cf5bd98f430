/*
 * Turns FBX text into a Document of nested records in one forward pass over the characters, with
 * no token list in between. The version comes from the first line; after that, records are read by
 * recursive descent, each taking its properties and then its children from a shared position in
 * the text. Looking ahead skips blanks and comments but leaves the token in place, so whoever
 * recognises a token must also step over it. Malformed input ends in detail::fail, which does not
 * return, so the helpers have no error results to check.
 */
#include "FormatDetails.h"
#include "fbxrec/RecordReader.h"
#include "util/base/Base64.h"

#include <charconv>
#include <limits>

namespace fbxrec {

namespace {

// Told apart by the first character alone. That is why infinity has two routes: "-inf" starts like
// a Number, while a bare "inf" is a Word.
enum class Token { End, Word, Colon, Comma, Open, Close, String, Number, Star };

bool isWordChar(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '|';
}

// A sign or '.' counts as a start, so "-inf" and ".5" reach parseNumber instead of being refused
// as unexpected characters.
bool isNumberStart(char c) {
    return (c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.';
}

class AsciiParser {
public:
    // The text is viewed, not copied, so the bytes must stay valid for as long as the parser is
    // used.
    explicit AsciiParser(std::span<const std::uint8_t> bytes)
        : m_text(reinterpret_cast<const char*>(bytes.data()), bytes.size()) {}

    Document parse() {
        Document doc;
        doc.binary = false;
        doc.version = readVersion();
        if (doc.version < detail::kMinVersion || doc.version >= detail::kEndVersion)
            detail::fail("version " + std::to_string(doc.version) + " is not supported");
        while (peek() != Token::End)
            doc.records.push_back(parseRecord(0));
        return doc;
    }

private:
    [[noreturn]] void fail(const std::string& what) const { failAt(m_line, what); }
    [[noreturn]] static void failAt(std::size_t line, const std::string& what) {
        detail::fail("line " + std::to_string(line) + ": " + what);
    }

    // "; FBX 7.5.0 ..." gives 7500.
    std::uint32_t readVersion() {
        std::size_t p = 0;
        if (m_text.starts_with("\xEF\xBB\xBF"))
            p = 3;
        if (m_text.compare(p, detail::kTextMagic.size(), detail::kTextMagic) != 0)
            detail::fail("not an FBX file");
        p += detail::kTextMagic.size();
        std::uint32_t parts[3] = {};
        // Parts left out count as zero: "7.4" gives 7400, because the loop stops at the first
        // number without a '.' after it.
        for (int i = 0; i < 3; ++i) {
            std::uint32_t v = 0;
            const auto r = std::from_chars(m_text.data() + p, m_text.data() + m_text.size(), v);
            // Each part fills one decimal digit of the result. A part above 9 would spill into the
            // next one: 7.10 would come out as 8000.
            if (r.ec != std::errc() || v > 9)
                fail("bad version in the first line");
            parts[i] = v;
            p = static_cast<std::size_t>(r.ptr - m_text.data());
            if (p < m_text.size() && m_text[p] == '.')
                ++p;
            else
                break;
        }
        return parts[0] * 1000 + parts[1] * 100 + parts[2] * 10;
    }

    // Moves m_pos to the next character that matters and counts the lines on the way. A comment is
    // skipped up to its '\n' but not past it, so the next turn of the outer loop counts that line.
    void skipSpace() {
        while (m_pos < m_text.size()) {
            const char c = m_text[m_pos];
            if (c == '\n') {
                ++m_line;
                ++m_pos;
            } else if (c == ' ' || c == '\t' || c == '\r') {
                ++m_pos;
            } else if (c == ';') {
                while (m_pos < m_text.size() && m_text[m_pos] != '\n')
                    ++m_pos;
            } else {
                break;
            }
        }
    }

    // Judges a single character and moves nothing, so it can be asked repeatedly.
    Token classify(std::size_t p) const {
        if (p >= m_text.size())
            return Token::End;
        const char c = m_text[p];
        switch (c) {
        case ':':
            return Token::Colon;
        case ',':
            return Token::Comma;
        case '{':
            return Token::Open;
        case '}':
            return Token::Close;
        case '"':
            return Token::String;
        case '*':
            return Token::Star;
        default:
            break;
        }
        // Tested before the word characters because digits belong to both sets; a token led by a
        // digit is therefore a Number.
        if (isNumberStart(c))
            return Token::Number;
        if (isWordChar(c))
            return Token::Word;
        fail(std::string("unexpected character '") + c + "'");
    }

    // Leaves m_pos on the first character of the token it reports, which word(), parseString() and
    // parseNumber() rely on, as they skip no blanks themselves.
    Token peek() {
        skipSpace();
        return classify(m_pos);
    }

    // Fit for one-character tokens only, since it steps over exactly one character.
    void expect(Token t, const char* what) {
        if (peek() != t)
            fail(std::string("expected ") + what);
        ++m_pos;
    }

    // The result is a view into the input and is empty if m_pos is not on a word character.
    std::string_view word() {
        const std::size_t start = m_pos;
        while (m_pos < m_text.size() && isWordChar(m_text[m_pos]))
            ++m_pos;
        return m_text.substr(start, m_pos - start);
    }

    // A word directly followed by ':' names a record.
    bool atRecordName() {
        if (peek() != Token::Word)
            return false;
        // Scans with its own position, so the word is still unread whatever the answer.
        std::size_t p = m_pos;
        while (p < m_text.size() && isWordChar(m_text[p]))
            ++p;
        // A line break is not skipped here: a word at the end of a line is a value even if the
        // next line starts with ':'.
        while (p < m_text.size() && (m_text[p] == ' ' || m_text[p] == '\t'))
            ++p;
        return p < m_text.size() && m_text[p] == ':';
    }

    // Reads "Name: properties { children }", where both properties and braces may be absent.
    // Top-level records have depth 0, so kMaxDepth levels are accepted and the next one fails
    // before recursing further.
    Record parseRecord(int depth) {
        if (depth >= detail::kMaxDepth)
            fail("records nested deeper than " + std::to_string(detail::kMaxDepth));
        if (!atRecordName())
            fail("expected a record name");
        Record record;
        record.name = word();
        expect(Token::Colon, "':'");
        // True after the name's ':' and after each comma. Line ends are not tokens, so a property
        // list ends where a value is not followed by a comma: in `P: "a", 1` the 1 is the last
        // property whatever comes next.
        bool expectProperty = true;
        for (;;) {
            const Token t = peek();
            // A comma adds no property itself, so `A: 1,,2` yields two properties.
            if (t == Token::Comma) {
                ++m_pos;
                expectProperty = true;
                continue;
            }
            // The record-name test matters while a property is still expected: in `A:` followed by
            // `B: 1`, B would otherwise be taken as a word property of A.
            if (!expectProperty || t == Token::Open || t == Token::Close || t == Token::End || t == Token::Colon ||
                atRecordName())
                break;
            record.properties.push_back(parseProperty());
            expectProperty = false;
        }
        if (peek() == Token::Open) {
            ++m_pos;
            while (peek() != Token::Close) {
                // Without this test the end of the text would be reported as a missing record name
                // instead of an unclosed brace.
                if (peek() == Token::End)
                    fail("missing '}' of " + record.name);
                record.children.push_back(parseRecord(depth + 1));
            }
            ++m_pos;
        }
        if (record.name == "Content")
            decodeContent(record);
        return record;
    }

    // Text files carry embedded bytes as base64 strings, one medium split over several strings.
    void decodeContent(Record& record) {
        if (record.properties.empty())
            return;
        // All properties are checked before any is decoded; a single one that is not a string
        // leaves the record as it was.
        for (const Property& p : record.properties)
            if (!p.get<std::string>())
                return;
        RawBytes raw;
        for (const Property& p : record.properties)
            if (!util::decodeBase64Lenient(*p.get<std::string>(), raw.bytes))
                fail("bad base64 in Content");
        // Cleared only now because the loop above still reads the strings. One RawBytes property
        // takes their place.
        record.properties.clear();
        record.properties.emplace_back(std::move(raw));
    }

    std::string parseString() {
        // A string may run over several lines, so the line of its opening quote is kept for the
        // error message.
        const std::size_t line = m_line;
        ++m_pos; // opening quote
        std::string s;
        for (;;) {
            if (m_pos >= m_text.size())
                failAt(line, "unterminated string");
            const char c = m_text[m_pos++];
            if (c == '"')
                return s;
            if (c == '\n')
                ++m_line;
            // Only &quot; is translated; any other '&' stays as written. m_pos may already equal
            // the text size here, which compare accepts.
            if (c == '&' && m_text.compare(m_pos, 5, "quot;") == 0) {
                s += '"';
                m_pos += 5;
            } else {
                s += c;
            }
        }
    }

    // The flag integer tells which of i and d holds the value; the other one stays zero.
    struct Number {
        bool integer;
        std::int64_t i;
        double d;
    };

    // Expects m_pos on a character accepted by isNumberStart, so the first read lies within the
    // text. It moves m_pos only on success.
    Number parseNumber() {
        const char* begin = m_text.data() + m_pos;
        const char* end = m_text.data() + m_text.size();
        const char* p = begin;
        bool negative = false;
        if (*p == '+' || *p == '-') {
            negative = *p == '-';
            ++p;
        }
        if (end - p >= 3 && std::string_view(p, 3) == "inf") {
            m_pos = static_cast<std::size_t>(p + 3 - m_text.data());
            const double inf = std::numeric_limits<double>::infinity();
            return {false, 0, negative ? -inf : inf};
        }
        const char* q = p;
        bool real = false;
        // A sign is taken only right after an exponent letter: "1e-5" is one number, while "1-2"
        // stops after the 1.
        while (q < end && ((*q >= '0' && *q <= '9') || *q == '.' || *q == 'e' || *q == 'E' ||
                           ((*q == '-' || *q == '+') && q > p && (q[-1] == 'e' || q[-1] == 'E')))) {
            // The spelling decides the type, not the value: "10" is an integer, "10.0" and "1e1"
            // are reals.
            real |= *q == '.' || *q == 'e' || *q == 'E';
            ++q;
        }
        if (q == p)
            fail("bad number");
        // from_chars takes no '+': skip it.
        const char* from = *begin == '+' ? begin + 1 : begin;
        Number n{!real, 0, 0.0};
        std::from_chars_result r;
        if (real)
            r = std::from_chars(from, q, n.d);
        else
            r = std::from_chars(from, q, n.i);
        // An integer beyond 64 bits fails here too; it is not turned into a double.
        if (r.ec == std::errc::result_out_of_range)
            fail("number out of range");
        // The scan above is looser than a number's grammar. "1.2.3" is scanned whole, but
        // from_chars stops after "1.2", so the end pointers differ.
        if (r.ec != std::errc() || r.ptr != q)
            fail("bad number '" + std::string(begin, q) + "'");
        m_pos = static_cast<std::size_t>(q - m_text.data());
        return n;
    }

    Property parseProperty() {
        switch (peek()) {
        case Token::String:
            return Property(parseString());
        case Token::Number: {
            const Number n = parseNumber();
            // A single integer stays 64 bits wide however small it is, unlike array elements,
            // which are narrowed.
            return n.integer ? Property(n.i) : Property(n.d);
        }
        case Token::Star:
            return parseArray();
        case Token::Word: {
            const std::string_view w = word();
            if (w == "T" || w == "Y")
                return Property(true);
            if (w == "F" || w == "N")
                return Property(false);
            if (w == "inf")
                return Property(std::numeric_limits<double>::infinity());
            if (w == "nan")
                return Property(std::numeric_limits<double>::quiet_NaN());
            // Any other bare word becomes a string property, just as if it had been quoted.
            return Property(std::string(w));
        }
        default:
            fail("expected a property");
        }
    }

    // Reads `*3 { a: 1,2,3 }` and picks the element type from the values: doubles if one is real,
    // otherwise 32-bit integers if all fit, else 64-bit ones. An empty array comes out as 32-bit
    // integers.
    Property parseArray() {
        const std::size_t line = m_line;
        ++m_pos; // '*'
        if (peek() != Token::Number)
            fail("expected an array length");
        const Number declared = parseNumber();
        if (!declared.integer || declared.i < 0)
            fail("bad array length");
        expect(Token::Open, "'{' of an array");
        if (!atRecordName() || word() != "a")
            fail("expected 'a:' in an array");
        expect(Token::Colon, "':'");
        // Each element takes at least one character and a separator.
        const auto room = static_cast<std::int64_t>((m_text.size() - m_pos) / 2 + 1);
        // The declared length is only a hint for the reserve and is capped by the text left: with
        // 20 characters to go, `*1000000000` reserves 11 elements.
        const auto reserve = static_cast<std::size_t>(std::min(declared.i, room));
        std::vector<std::int64_t> integers;
        std::vector<double> reals;
        bool real = false;
        integers.reserve(reserve);
        bool first = true;
        while (peek() != Token::Close) {
            // Needed before each element but the first. A comma right before '}' fails below, as
            // does the end of the text, so the loop needs no End test.
            if (!first)
                expect(Token::Comma, "',' between array elements");
            first = false;
            const Token t = peek();
            Number n{};
            if (t == Token::Number) {
                n = parseNumber();
            } else if (t == Token::Word) {
                const std::string_view w = word();
                if (w != "nan" && w != "inf")
                    fail("bad array element '" + std::string(w) + "'");
                n = {false, 0,
                     w == "nan" ? std::numeric_limits<double>::quiet_NaN() : std::numeric_limits<double>::infinity()};
            } else {
                fail("expected an array element");
            }
            // The first real converts what was gathered so far: for 1,2,2.5 the integers {1,2}
            // become {1.0,2.0} before 2.5 is added. Later integers are widened one by one.
            if (!n.integer && !real) {
                real = true;
                reals.reserve(reserve);
                for (std::int64_t v : integers)
                    reals.push_back(static_cast<double>(v));
                integers = {};
            }
            if (real)
                reals.push_back(n.integer ? static_cast<double>(n.i) : n.d);
            else
                integers.push_back(n.i);
        }
        ++m_pos;
        const std::size_t count = real ? reals.size() : integers.size();
        if (static_cast<std::int64_t>(count) != declared.i)
            failAt(line, "array of " + std::to_string(declared.i) + " elements holds " + std::to_string(count));
        if (real)
            return Property(std::move(reals));
        // One value out of range, such as 2147483648, keeps the whole array at 64 bits.
        for (std::int64_t v : integers)
            if (v < std::numeric_limits<std::int32_t>::min() || v > std::numeric_limits<std::int32_t>::max())
                return Property(std::move(integers));
        return Property(std::vector<std::int32_t>(integers.begin(), integers.end()));
    }

    std::string_view m_text;
    // Index of the next unread character, never beyond the text size.
    std::size_t m_pos = 0;
    // Counts from 1. Only skipSpace and parseString step over a '\n', so only they advance it.
    std::size_t m_line = 1;
};

} // namespace

Document readAscii(std::span<const std::uint8_t> bytes) {
    return AsciiParser(bytes).parse();
}

} // namespace fbxrec
