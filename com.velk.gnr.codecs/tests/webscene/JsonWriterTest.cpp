// The JSON writer: number text byte for byte (a table, the Karma double generator as oracle over
// a million values), structure and string escaping, and Python's strict json module reading back
// what the writer produces.

#include "WebSceneTestSupport.h"

#include "common/JsonWriter.h"

#include <boost/spirit/include/karma.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <iterator>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

using webscenetest::PYTHON_STRICT_JSON;
using webscenetest::runPython;
using webscenetest::writeText;

std::string numberText(double value, const JsonWriter::RoundingStep* step = nullptr) {
    JsonWriter writer;
    writer.writeDouble(value, step);
    return std::string(writer.getString(), writer.getSize());
}

// Boost.Spirit.Karma's double generator with 16 fractional digits and its default policies
// otherwise: the reference for every finite value without a step.
template <typename T> struct SixteenDigits : boost::spirit::karma::real_policies<T> {
    static unsigned precision(T) { return 16; }
};

std::string karmaText(double value) {
    std::string out;
    std::back_insert_iterator<std::string> sink(out);
    boost::spirit::karma::generate(sink, boost::spirit::karma::real_generator<double, SixteenDigits<double>>(), value);
    return out;
}

const JsonWriter::RoundingStep* const NO_STEP = nullptr;
const JsonWriter::RoundingStep* const STEP_0_001 = &JsonWriter::ROUNDING_0_001;
const JsonWriter::RoundingStep* const STEP_0_0001 = &JsonWriter::ROUNDING_0_0001;

struct NumberCase {
    double value;
    const JsonWriter::RoundingStep* step;
    const char* text;
};

// The documented examples (both columns), the non-finite forms with and without a step, the
// finer step, and values whose rounding would overflow (written unrounded).
const std::vector<NumberCase>& numberCases() {
    static const std::vector<NumberCase> cases = {
        {0.0, NO_STEP, "0.0"},
        {0.0, STEP_0_001, "0.0"},
        {-0.0, NO_STEP, "0.0"},
        {-0.0, STEP_0_001, "0.0"},
        {1.0, NO_STEP, "1.0"},
        {1.0, STEP_0_001, "1.0"},
        {-3.0, NO_STEP, "-3.0"},
        {-3.0, STEP_0_001, "-3.0"},
        {0.1, NO_STEP, "0.1"},
        {0.1, STEP_0_001, "0.1"},
        {1.0 / 3.0, NO_STEP, "0.3333333333333333"},
        {1.0 / 3.0, STEP_0_001, "0.333"},
        {0.001, NO_STEP, "0.001"},
        {0.001, STEP_0_001, "0.001"},
        {0.0001, NO_STEP, "1.0e-04"},
        {0.0001, STEP_0_001, "0.0"},
        {-0.0004, NO_STEP, "-4.0e-04"},
        {-0.0004, STEP_0_001, "0.0"},
        {0.0015, NO_STEP, "0.0015"},
        {0.0015, STEP_0_001, "0.002"},
        {0.0025, NO_STEP, "0.0025"},
        {0.0025, STEP_0_001, "0.002"},
        {3.14159265358979, NO_STEP, "3.14159265358979"},
        {3.14159265358979, STEP_0_001, "3.1419999999999999"},
        {12345.678, NO_STEP, "12345.6779999999998836"},
        {12345.678, STEP_0_001, "12345.6779999999998836"},
        {123.456, NO_STEP, "123.4560000000000032"},
        {123.456, STEP_0_001, "123.4560000000000032"},
        {99999.5, NO_STEP, "99999.5"},
        {99999.5, STEP_0_001, "99999.5"},
        {99999.99999999999, NO_STEP, "99999.999999999985448"},
        {99999.99999999999, STEP_0_001, "1.0e05"},
        {100000.0, NO_STEP, "1.0e05"},
        {100000.0, STEP_0_001, "1.0e05"},
        {123456.789, NO_STEP, "1.2345678900000001e05"},
        {123456.789, STEP_0_001, "1.2345678900000001e05"},
        {999999.9999999999, NO_STEP, "0.9999999999999998e06"},
        {999999.9999999999, STEP_0_001, "1.0e06"},
        {2.5e300, NO_STEP, "2.5e300"},
        {2.5e300, STEP_0_001, "2.5e300"},
        {1e-7, NO_STEP, "1.0e-07"},
        {1e-7, STEP_0_001, "0.0"},
        {std::numeric_limits<double>::quiet_NaN(), NO_STEP, "\"nan\""},
        {std::numeric_limits<double>::quiet_NaN(), STEP_0_001, "\"nan\""},
        {std::numeric_limits<double>::infinity(), NO_STEP, "\"+inf\""},
        {std::numeric_limits<double>::infinity(), STEP_0_001, "\"+inf\""},
        {-std::numeric_limits<double>::infinity(), NO_STEP, "\"-inf\""},
        {-std::numeric_limits<double>::infinity(), STEP_0_001, "\"-inf\""},
        {12.34567, STEP_0_001, "12.3460000000000001"},
        {0.00015, STEP_0_0001, "1.0e-04"},
        // value * 1000 overflows: the value is written as it is, never as an infinity.
        {1.8e305, STEP_0_001, "1.8e305"},
        {-1.8e305, STEP_0_001, "-1.8e305"},
        {std::numeric_limits<double>::max(), STEP_0_001, "1.7976931348623158e308"},
        {std::numeric_limits<double>::denorm_min(), NO_STEP, "4.940656458412466e-324"},
    };
    return cases;
}

TEST(JsonWriterNumbers, TextOfEachCaseByteForByte) {
    for (const NumberCase& c : numberCases()) {
        SCOPED_TRACE(testing::Message() << c.value << (c.step == nullptr ? " no step" : " step ")
                                        << (c.step == nullptr ? 0.0 : c.step->step));
        EXPECT_EQ(numberText(c.value, c.step), c.text);
        if (c.step == nullptr && std::isfinite(c.value)) {
            EXPECT_EQ(karmaText(c.value), c.text);
        }
        // Double writes the same text after its separator.
        JsonWriter writer;
        writer.StartArray().Double(1.0).Double(c.value, c.step).EndArray();
        EXPECT_EQ(std::string(writer.getString()), std::string("[1.0,") + c.text + "]");
    }
}

TEST(JsonWriterNumbers, RoundingStepsFromPrecision) {
    struct Case {
        double precision, step, inverse;
    };
    for (const Case c : {Case{0.001, 0.001, 1000.0}, Case{0.0001, 0.0001, 10000.0}, Case{0.5, 0.1, 10.0},
                         Case{0.01, 0.01, 100.0}, Case{1.0, 1.0, 1.0}}) {
        const JsonWriter::RoundingStep step = JsonWriter::RoundingStep::fromPrecision(c.precision);
        EXPECT_EQ(step.step, c.step) << c.precision;
        EXPECT_EQ(step.inverse, c.inverse) << c.precision;
    }
    EXPECT_EQ(JsonWriter::ROUNDING_0_001.step, 0.001);
    EXPECT_EQ(JsonWriter::ROUNDING_0_001.inverse, 1000.0);
    EXPECT_EQ(JsonWriter::ROUNDING_0_0001.step, 0.0001);
    EXPECT_EQ(JsonWriter::ROUNDING_0_0001.inverse, 10000.0);

    // A step of exactly 1e-16 rounds nothing, even values below it.
    const JsonWriter::RoundingStep none{1e-16, 1e16};
    for (const double value : {1.0 / 3.0, 123.456, 1e-20, -5e-17})
        EXPECT_EQ(numberText(value, &none), numberText(value)) << value;
    // Precisions too small for any power of the table round nothing either.
    const JsonWriter::RoundingStep tiny = JsonWriter::RoundingStep::fromPrecision(1e-320);
    EXPECT_EQ(numberText(1.0 / 3.0, &tiny), numberText(1.0 / 3.0));
}

TEST(JsonWriterNumbers, WriteDouble3RoundsToThousandths) {
    JsonWriter writer;
    writer.writeDouble3("", 0.0004, 1.0005, -2.5);
    EXPECT_EQ(std::string(writer.getString()), "[0.0,1.0,-2.5]");
}

// A million values against the Karma generator: random bit patterns (subnormals included), short
// decimals, coordinate-like values, and one ulp either side of 0.001, 100000 and every power of ten.
TEST(JsonWriterNumbers, MatchesTheKarmaGeneratorOnAMillionValues) {
    std::vector<double> values;
    values.reserve(1000000);
    for (int k = -324; k <= 308; ++k) {
        const std::string text = "1e" + std::to_string(k);
        double p = 0.0;
        std::from_chars(text.data(), text.data() + text.size(), p);
        for (const double v : {p, std::nextafter(p, 0.0), std::nextafter(p, HUGE_VAL)})
            if (v != 0.0 && std::isfinite(v)) {
                values.push_back(v);
                values.push_back(-v);
            }
    }
    for (const double boundary : {0.001, 100000.0}) {
        double below = boundary, above = boundary;
        for (int i = 0; i < 64; ++i) {
            below = std::nextafter(below, 0.0);
            above = std::nextafter(above, HUGE_VAL);
            values.insert(values.end(), {below, above, -below, -above});
        }
    }
    std::mt19937_64 random(20261220);
    std::uniform_int_distribution<int> decimals(0, 8);
    std::uniform_int_distribution<std::int64_t> mantissa(-99999999, 99999999);
    std::uniform_real_distribution<double> coordinate(-5000.0, 5000.0);
    while (values.size() < 1000000) {
        const std::uint64_t bits = random();
        switch (values.size() % 4) {
        case 0: {
            double v;
            std::memcpy(&v, &bits, sizeof v);
            if (std::isfinite(v))
                values.push_back(v);
            break;
        }
        case 1: { // subnormals and the smallest normals
            double v;
            const std::uint64_t small = bits & 0x801FFFFFFFFFFFFFull;
            std::memcpy(&v, &small, sizeof v);
            values.push_back(v);
            break;
        }
        case 2:
            values.push_back(static_cast<double>(mantissa(random)) / std::pow(10.0, decimals(random)));
            break;
        default:
            values.push_back(coordinate(random));
        }
    }
    std::size_t mismatches = 0;
    for (const double v : values) {
        const std::string ours = numberText(v);
        const std::string reference = karmaText(v);
        if (ours != reference && ++mismatches <= 10) {
            char hex[64];
            std::snprintf(hex, sizeof hex, "%a", v);
            ADD_FAILURE() << hex << ": " << ours << " against " << reference;
        }
    }
    EXPECT_EQ(mismatches, 0u) << "of " << values.size();
}

struct StructureCase {
    const char* name;
    std::function<void(JsonWriter&)> write;
    std::string text;
};

std::string longText() {
    std::string text;
    for (int i = 0; i < 100; ++i)
        text += "abc" + std::to_string(i);
    return text;
}

const std::vector<StructureCase>& structureCases() {
    static const std::vector<StructureCase> cases = {
        {"empty object", [](JsonWriter& w) { w.StartObject().EndObject(); }, "{}"},
        {"empty array", [](JsonWriter& w) { w.StartArray().EndArray(); }, "[]"},
        {"nested",
         [](JsonWriter& w) {
             w.StartObject().String("type").String("standard").String("params").StartObject();
             w.String("wrap").StartArray().String("repeat").String("repeat").EndArray().EndObject().EndObject();
         },
         R"({"type":"standard","params":{"wrap":["repeat","repeat"]}})"},
        {"two root values",
         [](JsonWriter& w) { w.StartObject().String("a").Int(1).EndObject().StartArray().Bool(true).EndArray(); },
         R"({"a":1}[true])"},
        {"root scalars", [](JsonWriter& w) { w.Int(1).String("x").Null(); }, R"(1"x"null)"},
        {"escapes", [](JsonWriter& w) { w.String("\x01\x09\x22\x2F\xC3\xA9"); }, "\"\\u0001\\t\\\"/\xC3\xA9\""},
        {"controls", [](JsonWriter& w) { w.String("\x08\x0A\x0C\x0D\x1F\x7F\\"); }, "\"\\b\\n\\f\\r\\u001F\x7F\\\\\""},
        {"zero byte inside the length", [](JsonWriter& w) { w.String("a\0b", 3); }, "\"a\\u0000b\""},
        {"zero-terminated stops at the zero", [](JsonWriter& w) { w.String("a\0b"); }, "\"a\""},
        {"longer than the first buffer", [](JsonWriter& w) { w.StartArray().String(longText().c_str()).EndArray(); },
         "[\"" + longText() + "\"]"},
        {"integers",
         [](JsonWriter& w) {
             w.StartArray().Int(std::numeric_limits<std::int32_t>::min()).Uint(4294967295u);
             w.Int64(std::numeric_limits<std::int64_t>::min()).Uint64(std::numeric_limits<std::uint64_t>::max());
             w.Int(0).Bool(false).Null().EndArray();
         },
         "[-2147483648,4294967295,-9223372036854775808,18446744073709551615,0,false,null]"},
        {"empty array without key", [](JsonWriter& w) { w.writeDoubleArray("", std::vector<double>{}); }, "[]"},
        {"array with key inside an object",
         [](JsonWriter& w) {
             w.StartObject().String("n").Int(0).writeDoubleArray("v", std::vector<double>{1.0, 2.0});
             w.String("m").Int(1).EndObject();
         },
         R"({"n":0,"v":[1.0,2.0],"m":1})"},
        {"base64 values",
         [](JsonWriter& w) {
             const std::uint8_t bytes[] = {1, 2, 3, 4};
             w.StartObject().String("a").writeBase64(bytes, 3).String("b").writeBase64(bytes, 4);
             w.String("c").writeBase64(bytes, 0).EndObject();
         },
         R"({"a":"AQID","b":"AQIDBA==","c":""})"},
        {"writeDouble adds no separator", [](JsonWriter& w) { w.StartArray().Int(1).writeDouble(2.5).EndArray(); },
         "[12.5]"},
        {"non-finite as values and keys",
         [](JsonWriter& w) {
             const double nan = std::numeric_limits<double>::quiet_NaN();
             w.StartObject().String("v").Double(nan).Double(-HUGE_VAL).Double(HUGE_VAL, &JsonWriter::ROUNDING_0_001);
             w.EndObject();
         },
         R"({"v":"nan","-inf":"+inf"})"},
    };
    return cases;
}

TEST(JsonWriterStructure, SeparatorsNestingAndEscapesByteForByte) {
    for (const StructureCase& c : structureCases()) {
        JsonWriter writer;
        c.write(writer);
        EXPECT_EQ(std::string(writer.getString(), writer.getSize()), c.text) << c.name;
        // The terminating zero does not end up in the text: writing goes on after getString.
        EXPECT_EQ(std::strlen(writer.getString()), c.text.size() - std::count(c.text.begin(), c.text.end(), '\0'))
            << c.name;
    }
    JsonWriter writer;
    writer.StartArray().Int(1);
    EXPECT_STREQ(writer.getString(), "[1");
    writer.Int(2).EndArray();
    EXPECT_STREQ(writer.getString(), "[1,2]");
}

// Python's json module reads every text above strictly (root values back to back as a sequence),
// and a document of numbers: each agrees with the double written within 1.5 units of the 16th
// fractional digit in fixed notation (the fraction times 10^16 is rounded to a double, half a unit
// at most, and adding the 0.5 of the rounding step ties to even, one unit more at most) and within
// 1e-15 relative in scientific notation; integers exactly; the non-finite forms are strings.
TEST(JsonWriterStructure, PythonReadsEveryTextStrictly) {
    gnrtest::TempDir dir;
    std::string manifest;
    int file = 0;
    const auto add = [&](const std::string& text, std::size_t values) {
        const std::string name = "text" + std::to_string(file++) + ".json";
        writeText(dir / name, text);
        manifest += std::to_string(values) + " " + name + "\n";
    };
    for (const StructureCase& c : structureCases()) {
        JsonWriter writer;
        c.write(writer);
        const std::string name = c.name;
        add(std::string(writer.getString(), writer.getSize()), name == "two root values" ? 2
                                                               : name == "root scalars"  ? 3
                                                                                         : 1);
    }
    for (const NumberCase& c : numberCases()) {
        JsonWriter writer;
        writer.StartArray().Double(c.value, c.step).EndArray();
        add(writer.getString(), 1);
    }

    // Kinds: d (a finite double, as %a), i (an integer), s (a string).
    JsonWriter document;
    std::string expected;
    char line[64];
    document.StartArray();
    std::mt19937_64 random(7);
    std::uniform_real_distribution<double> coordinate(-1e6, 1e6);
    std::uniform_int_distribution<int> exponent(-300, 300);
    for (int i = 0; i < 100000; ++i) {
        double v;
        switch (i % 5) {
        case 0:
            v = coordinate(random);
            break;
        case 1:
            v = coordinate(random) / 1e7;
            break;
        case 2:
            v = std::ldexp(static_cast<double>(random() >> 11), exponent(random));
            break;
        case 3: {
            const std::uint64_t bits = random();
            std::memcpy(&v, &bits, sizeof v);
            if (!std::isfinite(v))
                v = 0.5;
            break;
        }
        default:
            v = static_cast<double>(static_cast<std::int64_t>(random() % 2000001) - 1000000) / 1000.0;
        }
        document.Double(v);
        std::snprintf(line, sizeof line, "d %a\n", v);
        expected += line;
    }
    for (const std::int64_t n : {std::numeric_limits<std::int64_t>::min(), std::int64_t{0}, std::int64_t{-1}}) {
        document.Int64(n);
        expected += "i " + std::to_string(n) + "\n";
    }
    document.Uint64(std::numeric_limits<std::uint64_t>::max());
    expected += "i 18446744073709551615\n";
    for (const double v : {std::numeric_limits<double>::quiet_NaN(), HUGE_VAL, -HUGE_VAL}) {
        document.Double(v);
        expected += std::string("s ") + (std::isnan(v) ? "nan" : v > 0 ? "+inf" : "-inf") + "\n";
    }
    document.EndArray();
    writeText(dir / "numbers.json", document.getString());
    writeText(dir / "numbers.txt", expected);
    writeText(dir / "manifest.txt", manifest);

    const std::string script = std::string(PYTHON_STRICT_JSON) + R"PY(
import sys, os, decimal
decimal.getcontext().prec = 800
folder = sys.argv[1]
for line in open(os.path.join(folder, 'manifest.txt')):
    count, name = line.split()
    data = open(os.path.join(folder, name), 'rb').read().decode('utf-8')
    values = strict_values(data)
    assert len(values) == int(count), (name, len(values))
values = strict_loads(open(os.path.join(folder, 'numbers.json'), 'rb').read().decode('utf-8'))
text = open(os.path.join(folder, 'numbers.json')).read()[1:-1].split(',')
kinds = [l.split() for l in open(os.path.join(folder, 'numbers.txt'))]
assert len(values) == len(kinds) == len(text), (len(values), len(kinds), len(text))
worst_fixed, worst_sci = decimal.Decimal(0), decimal.Decimal(0)
for value, (kind, spec), raw in zip(values, kinds, text):
    if kind == 's':
        assert value == spec, (value, spec)
    elif kind == 'i':
        assert type(value) is int and value == int(spec), (value, spec)
    else:
        exact = decimal.Decimal(float.fromhex(spec))
        assert isinstance(value, decimal.Decimal), raw
        if 'e' in raw:
            error = abs(value - exact) / abs(exact) if exact != 0 else abs(value)
            worst_sci = max(worst_sci, error)
            assert error <= decimal.Decimal('1e-15'), (raw, spec)
        else:
            error = abs(value - exact)
            worst_fixed = max(worst_fixed, error)
            assert error <= decimal.Decimal('1.5e-16'), (raw, spec, error)
print('ok %d %.3e %.3e' % (len(values), worst_fixed, worst_sci))
)PY";
    writeText(dir / "check.py", script);
    const webscenetest::PythonRun run = runPython(dir / "check.py", {dir.path().string()});
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(run.output.substr(0, 3), "ok ") << run.output;
}

} // namespace
