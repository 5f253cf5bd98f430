// Conversions between the rule language's value types, the print output, splitString and the
// measuring and cutting of strings (len, nRows, count, find, substring). Lengths and positions
// count UTF-16 code units.

#include "builtins/BuiltinSupport.h"
#include "interpreter/BuiltinFamilies.h"
#include "interpreter/Processor.h"

#include "constants/SharedValues.h"
#include "derivation/DerivationContext.h"
#include "values/ElementWise.h"
#include "values/FloatText.h"
#include "values/RuleText.h"
#include "values/StringToFloat.h"

#include "util/base/StringConversion.h"

#include <boost/regex.hpp>

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

namespace srb {

namespace {

using builtins::handle;
using GC::RuleString;

// The match is exact, without trimming or case folding: "0.0" is false, while "False", " 0" and
// "0.0000000" with its seven decimals are true.
constexpr std::array<std::wstring_view, 9> kFalseTexts = {L"f",     L"false",  L"0",       L"0.0",     L"0.00",
                                                          L"0.000", L"0.0000", L"0.00000", L"0.000000"};
// Characters that make a one-character "$" separator a regular expression.
constexpr std::wstring_view kPatternMetacharacters = L".$|()[^?*+\\";

// A null string counts as true, like a text that is not in the list. boolArray applies the same
// rule to every element.
bool stringTruth(const RuleString& s) {
    if (!s)
        return true;
    for (const std::wstring_view f : kFalseTexts) {
        if (*s == f)
            return false;
    }
    return true;
}

// The null test comes first because stringToFloat takes the text itself; a null string gives NaN.
double stringNumber(const RuleString& s) {
    return s ? GC::stringToFloat(*s) : std::numeric_limits<double>::quiet_NaN();
}

// --- print ---

void appendPrinted(Processor& p, const std::wstring& text) {
    // All print overloads end here, so each printed value gets its own line, an empty one
    // included.
    p.out().record.print += text;
    p.out().record.print += L'\n';
}

// --- splitString ---

class Splitter {
public:
    // An instance is good for one split() call, as the pieces gather in mPieces and result() moves
    // them out. The limit counts pieces, not characters.
    Splitter(Processor& p, std::uint64_t limit) : mProcessor(p), mLimit(limit) {}

    // Picks one of three ways to cut: by regular expression, by single unit or by literal
    // separator. A null or empty input gives an array without elements, not one empty piece.
    GC::StringArrayPtr split(const RuleString& input, const RuleString& separator) {
        if (!input || input->empty())
            return GC::emptyStringArray();
        // A null separator acts like an empty one, which cuts the text into units.
        std::wstring_view sep = separator ? std::wstring_view(*separator) : std::wstring_view();
        // A leading "$" announces a pattern, but one ordinary character behind it stays a literal.
        // So "$," cuts at commas, "$." and "$ab" go to the regex engine, and "$" alone leaves an
        // empty separator.
        if (!sep.empty() && sep.front() == L'$') {
            const std::wstring_view pattern = sep.substr(1);
            // Counted in UTF-16 units, so a single character outside the basic plane counts as two
            // and takes the pattern path.
            const std::size_t units = GC::utf16Length(pattern);
            if (units >= 2 || (units == 1 && kPatternMetacharacters.find(pattern.front()) != std::wstring_view::npos))
                return byPattern(*input, pattern);
            sep = pattern;
        }
        // Cutting in UTF-16 units keeps the pieces in step with the positions that find and
        // substring use.
        const std::u16string text = GC::toUTF16Units(*input);
        if (sep.empty())
            return byUnits(text);
        return byLiteral(text, GC::toUTF16Units(sep));
    }

private:
    // Moves the pieces out, so this has to be the last use of mPieces.
    GC::StringArrayPtr result() { return GC::makeArray<RuleString>(std::move(mPieces)); }

    // Reports the size error when n pieces exceed the limit.
    bool exceeds(std::uint64_t n) {
        // A count equal to the limit is still accepted.
        if (n <= mLimit)
            return false;
        // Only the error is recorded here; each caller decides whether to hand back an empty array
        // or the pieces it has.
        mProcessor.addSRLError(L"Array size " + std::to_wstring(n) + L" exceeds maximum size " +
                               std::to_wstring(mLimit));
        return true;
    }

    // "", every unit on its own, "".
    GC::StringArrayPtr byUnits(const std::u16string& text) {
        // The count is known beforehand, so nothing is built when it is too high: "abc" needs 3 +
        // 2 = 5 pieces.
        if (exceeds(text.size() + 2))
            return GC::emptyStringArray();
        const RuleString& empty = constants::sharedStringValues().empty;
        mPieces.reserve(text.size() + 2);
        mPieces.push_back(empty);
        // A character stored as a surrogate pair is cut into its two halves.
        for (std::size_t i = 0; i < text.size(); ++i)
            mPieces.push_back(GC::makeSharedString(text.data() + i, text.data() + i + 1));
        mPieces.push_back(empty);
        return result();
    }

    // A one-unit separator is counted in advance, and too many pieces give an empty array. With a
    // longer separator the limit is tested along the way, and the pieces cut so far are returned.
    GC::StringArrayPtr byLiteral(const std::u16string& text, const std::u16string& sep) {
        if (sep.size() == 1) {
            // Starts at one for the tail behind the last separator: "a,b,,c" cut at "," has three
            // separators and gives four pieces, the third one empty.
            std::uint64_t count = 1;
            for (const char16_t u : text)
                count += u == sep[0] ? 1 : 0;
            if (exceeds(count))
                return GC::emptyStringArray();
            mPieces.reserve(static_cast<std::size_t>(count));
        }
        std::size_t start = 0;
        // Each search resumes behind the last match, so matches do not overlap: "aaa" cut at "aa"
        // gives "" and "a".
        for (std::size_t at = text.find(sep); at != std::u16string::npos; at = text.find(sep, start)) {
            mPieces.push_back(GC::makeSharedString(text.data() + start, text.data() + at));
            start = at + sep.size();
            // Stops at the first piece over the limit, so the array returned then holds limit + 1
            // pieces and lacks the rest of the text.
            if (sep.size() > 1 && exceeds(mPieces.size()))
                return result();
        }
        // A text that ends with the separator gets an empty last piece.
        mPieces.push_back(GC::makeSharedString(text.data() + start, text.data() + text.size()));
        // The tail itself may pass the limit; the error is then reported, but the array is
        // complete.
        if (sep.size() > 1)
            exceeds(mPieces.size());
        return result();
    }

    // Code points through Boost.Regex (Perl syntax, case-sensitive).
    GC::StringArrayPtr byPattern(const std::wstring& text, std::wstring_view pattern) {
        boost::wregex expression;
        try {
            expression.assign(pattern.begin(), pattern.end());
        } catch (const std::exception& e) {
            // A malformed pattern becomes a rule error with the library's message instead of an
            // exception that leaves the built-in.
            mProcessor.addSRLError(util::fromOSNarrow(e.what()));
            return GC::emptyStringArray();
        }
        try {
            auto start = text.begin();
            // The text between the matches forms the pieces and capture groups play no part:
            // "a12b3" cut at "[0-9]+" gives "a", "b" and "".
            for (boost::wsregex_iterator it(text.begin(), text.end(), expression), end; it != end; ++it) {
                mPieces.push_back(std::make_shared<const std::wstring>(start, (*it)[0].first));
                start = (*it)[0].second;
                if (exceeds(mPieces.size()))
                    return result();
            }
            mPieces.push_back(std::make_shared<const std::wstring>(start, text.end()));
            exceeds(mPieces.size());
        } catch (const std::exception& e) {
            // Boost can also throw while matching, for example when a pattern backtracks too much.
            // The pieces found up to then are still returned.
            mProcessor.addSRLError(util::fromOSNarrow(e.what()));
        }
        return result();
    }

    Processor& mProcessor;
    std::uint64_t mLimit;
    std::vector<RuleString> mPieces;
};

// Without a derivation context the default applies. A size below 1 becomes 0, and then even an
// uncut text is one piece too many.
std::uint64_t maxArraySize(const Processor& p) {
    constexpr std::int32_t kDefault = 100000;
    const std::int32_t size = p.derivationContext ? p.derivationContext->getMaxArraySize() : kDefault;
    return size < 1 ? 0 : static_cast<std::uint64_t>(size);
}

// --- positions ---

// Rounded half to even, then to a 32-bit integer saturating; NaN gives 0.
std::int32_t toPosition(double x) {
    if (x != x)
        return 0;
    // With the default rounding mode 2.5 gives 2 and 3.5 gives 4.
    const double r = std::nearbyint(x);
    // The range is tested before the cast, because casting a double that does not fit is
    // undefined. Infinities end in these branches too.
    if (r <= static_cast<double>(std::numeric_limits<std::int32_t>::min()))
        return std::numeric_limits<std::int32_t>::min();
    if (r >= static_cast<double>(std::numeric_limits<std::int32_t>::max()))
        return std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(r);
}

// Matches do not overlap, so "aa" is counted twice in "aaaa". An empty sought text has to be
// refused, since the search would match at the same place forever.
double countOccurrences(const RuleString& s, const RuleString& t) {
    if (!s || !t || s->empty() || t->empty())
        return 0.0;
    const std::u16string text = GC::toUTF16Units(*s);
    const std::u16string sought = GC::toUTF16Units(*t);
    double count = 0;
    for (std::size_t at = text.find(sought); at != std::u16string::npos; at = text.find(sought, at + sought.size()))
        count += 1;
    return count;
}

// n counts matches from zero, without overlap: in "abcabc" the text "bc" is at 1 for n = 0 and at
// 4 for n = 1. Too few matches, a negative n, a null string or an empty sought text give -1.
double findOccurrence(const RuleString& s, const RuleString& t, double n) {
    if (n < 0 || !s || !t || t->empty())
        return -1.0;
    const std::u16string text = GC::toUTF16Units(*s);
    const std::u16string sought = GC::toUTF16Units(*t);
    std::size_t at = text.find(sought);
    while (at != std::u16string::npos) {
        // Written so that NaN takes the first match. A fraction acts as if rounded up: 0.5 skips
        // one match, drops to -0.5 and takes the second.
        if (!(n > 0))
            return static_cast<double>(at);
        n -= 1;
        at = text.find(sought, at + sought.size());
    }
    return -1.0;
}

// The start is included and the end is not, both clamped to the text: "hello" from 1 to 3 gives
// "el", and from -2 to 99 all of it. A null string is cut like an empty one.
RuleString cutString(const RuleString& s, double from, double to) {
    const std::u16string text = s ? GC::toUTF16Units(*s) : std::u16string();
    const std::int64_t start = std::max<std::int64_t>(0, toPosition(from));
    const std::int64_t end = std::min<std::int64_t>(static_cast<std::int64_t>(text.size()), toPosition(to));
    // Also catches a start behind the end of the text, so the pointers below stay inside the
    // buffer.
    if (end < start)
        return constants::sharedStringValues().empty;
    return GC::makeSharedString(text.data() + start, text.data() + end);
}

// In the signatures D is a number, Z a boolean and S a string; FA, BA and SA are their arrays, and
// the result type follows the parentheses.
void registerConversions() {
    handle<builtinId("bool", "(S)Z")>([](Processor&, const RuleString& s) -> bool { return stringTruth(s); });
    // NaN differs from 0 and is therefore true; boolArray on numbers does the same.
    handle<builtinId("bool", "(D)Z")>([](Processor&, double x) -> bool { return x != 0; });
    handle<builtinId("_$float", "(Z)D")>([](Processor&, bool b) { return b ? 1.0 : 0.0; });
    handle<builtinId("_$float", "(S)D")>([](Processor&, const RuleString& s) { return stringNumber(s); });

    // One generic handler for calls whose argument already has the wanted type; the value goes
    // back unchanged.
    constexpr auto same = [](Processor&, auto v) { return v; };
    handle<builtinId("str", "(S)S")>(same);
    handle<builtinId("sel", "(S)S")>(same);
    handle<builtinId("floatArray", "(FA)FA")>(same);
    handle<builtinId("boolArray", "(BA)BA")>(same);
    handle<builtinId("stringArray", "(SA)SA")>(same);

    handle<builtinId("str", "(D)S")>([](Processor&, double x) { return GC::floatToSharedString(x); });
    handle<builtinId("str", "(Z)S")>([](Processor&, bool b) { return GC::boolText(b); });
    constexpr auto text = [](Processor&, auto a) { return a->toString(); };
    handle<builtinId("str", "(BA)S")>(text);
    handle<builtinId("str", "(FA)S")>(text);
    handle<builtinId("str", "(SA)S")>(text);

    handle<builtinId("floatArray", "()FA")>([](Processor&) { return GC::emptyFloatArray(); });
    handle<builtinId("boolArray", "()BA")>([](Processor&) { return GC::emptyBoolArray(); });
    handle<builtinId("stringArray", "()SA")>([](Processor&) { return GC::emptyStringArray(); });

    handle<builtinId("floatArray", "(BA)FA")>([](Processor&, const GC::BoolArrayPtr& a) {
        return GC::mapElements<double>(*a, [](unsigned char b) { return b != 0 ? 1.0 : 0.0; });
    });
    // Elements follow the scalar rule, so a null element would become NaN.
    handle<builtinId("floatArray", "(SA)FA")>(
        [](Processor&, const GC::StringArrayPtr& a) { return GC::mapElements<double>(*a, stringNumber); });
    handle<builtinId("boolArray", "(FA)BA")>([](Processor&, const GC::FloatArrayPtr& a) {
        return GC::mapElements<unsigned char>(*a, [](double x) { return x != 0; });
    });
    handle<builtinId("boolArray", "(SA)BA")>(
        [](Processor&, const GC::StringArrayPtr& a) { return GC::mapElements<unsigned char>(*a, stringTruth); });
    handle<builtinId("stringArray", "(BA)SA")>(
        [](Processor&, const GC::BoolArrayPtr& a) { return GC::boolsToStrings(*a); });
    handle<builtinId("stringArray", "(FA)SA")>([](Processor&, const GC::FloatArrayPtr& a) {
        // The row count is passed on so that the new array keeps the shape of the old one.
        return GC::makeArray<RuleString>(GC::floatsToStrings(*a), a->getRows());
    });
}

// Each handler returns its argument, so a print can stand inside a larger expression without
// changing its value.
void registerPrint() {
    handle<builtinId("print", "(D)D")>([](Processor& p, double x) {
        appendPrinted(p, GC::floatToString(x));
        return x;
    });
    handle<builtinId("print", "(Z)Z")>([](Processor& p, bool b) {
        appendPrinted(p, *GC::boolText(b));
        return b;
    });
    handle<builtinId("print", "(S)S")>([](Processor& p, const RuleString& s) {
        // A null string prints as an empty line but is returned as null.
        appendPrinted(p, s ? *s : std::wstring());
        return s;
    });
    constexpr auto printArray = [](Processor& p, auto a) {
        appendPrinted(p, *a->toString());
        return a;
    };
    handle<builtinId("print", "(FA)FA")>(printArray);
    handle<builtinId("print", "(BA)BA")>(printArray);
    handle<builtinId("print", "(SA)SA")>(printArray);
}

void registerStrings() {
    handle<builtinId("splitString", "(S,S)SA")>([](Processor& p, const RuleString& input, const RuleString& separator) {
        // The limit is read anew at each call, from the derivation context in force at that
        // moment.
        return Splitter(p, maxArraySize(p)).split(input, separator);
    });
    handle<builtinId("len", "(S)D")>(
        [](Processor&, const RuleString& s) { return s ? static_cast<double>(GC::utf16Length(*s)) : 0.0; });
    constexpr auto rows = [](Processor&, auto a) { return static_cast<double>(a->getRows()); };
    handle<builtinId("nRows", "(BA)D")>(rows);
    handle<builtinId("nRows", "(FA)D")>(rows);
    handle<builtinId("nRows", "(SA)D")>(rows);
    handle<builtinId("count", "(S,S)D")>(
        [](Processor&, const RuleString& s, const RuleString& t) { return countOccurrences(s, t); });
    handle<builtinId("find", "(S,S,D)D")>(
        [](Processor&, const RuleString& s, const RuleString& t, double n) { return findOccurrence(s, t, n); });
    handle<builtinId("substring", "(S,D,D)S")>(
        [](Processor&, const RuleString& s, double from, double to) { return cutString(s, from, to); });
}

} // namespace

// The handlers and helpers above have internal linkage, so this function is the only way to them
// from outside.
void registerStringBuiltins() {
    registerConversions();
    registerPrint();
    registerStrings();
}

} // namespace srb
