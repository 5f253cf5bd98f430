#pragma once

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Compact JSON text in memory. Separators, nesting, string escaping and integers are rapidjson's
// writer over its string buffer; floating-point numbers use our own text: 16 fractional digits
// with trailing zeros dropped, fixed notation for 0.001 <= |v| < 100000 (and zero), scientific
// otherwise, optionally rounded to a decimal step first; NaN and the infinities are written as the
// strings "nan", "+inf" and "-inf".
//
// The writer checks no call order and throws nothing of its own; EndObject or EndArray without an
// open level asserts in debug builds. Several values may follow each other at the root.
class JsonWriter {
public:
    // Rounds a number to a multiple of `step` before it is written; a step of exactly 1e-16 rounds
    // nothing.
    struct RoundingStep {
        double step;
        double inverse;

        // Decimals = ceil(|log10(precision)| - 1e-8); inverse = 10^decimals, step = 1 / inverse.
        static RoundingStep fromPrecision(double precision);
    };

    // Steps 0.001 and 0.0001, built once at load and read-only afterwards.
    static const RoundingStep ROUNDING_0_001;
    static const RoundingStep ROUNDING_0_0001;

    // Longest number text: sign, two integer digits, point, 16 digits, "e-324"; the quoted
    // non-finite forms are shorter.
    static constexpr std::size_t MAX_NUMBER_TEXT = 32;

    JsonWriter();
    JsonWriter(const JsonWriter&) = delete;
    JsonWriter& operator=(const JsonWriter&) = delete;

    JsonWriter& StartObject();
    JsonWriter& EndObject();
    JsonWriter& StartArray();
    JsonWriter& EndArray();
    // Keys and string values alike: bytes are copied as they are but for the JSON escapes.
    JsonWriter& String(const char* text, std::uint32_t length);
    JsonWriter& String(const char* text);
    JsonWriter& Bool(bool value);
    JsonWriter& Null();
    JsonWriter& Int(std::int32_t value);
    JsonWriter& Uint(std::uint32_t value);
    JsonWriter& Int64(std::int64_t value);
    JsonWriter& Uint64(std::uint64_t value);
    // The separator, then the number as writeDouble writes it; `step` may be null.
    JsonWriter& Double(double value, const RoundingStep* step = nullptr);
    // The number text alone, appended without a separator.
    JsonWriter& writeDouble(double value, const RoundingStep* step = nullptr);
    // The key (unless empty, up to its first zero byte), then the values as an array.
    JsonWriter& writeDoubleArray(const std::string& key, const std::vector<double>& values,
                                 const RoundingStep* step = nullptr);
    JsonWriter& writeDoubleArray(const std::string& key, const double* values, std::size_t count,
                                 const RoundingStep* step = nullptr);
    // As writeDoubleArray of the three values with ROUNDING_0_001.
    JsonWriter& writeDouble3(const std::string& key, double x, double y, double z);
    // The separator, then the standard base64 of the bytes as a string (its characters need no
    // escapes: they go into the buffer as they are).
    JsonWriter& writeBase64(const std::uint8_t* bytes, std::size_t count);

    // Room for `bytes` more characters, so that a long text does not grow the buffer step by step.
    void reserve(std::size_t bytes);
    // The text so far, zero-terminated; the writer stays usable.
    const char* getString() const { return mBuffer.GetString(); }
    std::size_t getSize() const { return mBuffer.GetSize(); }

    // Writes the number text of `value` (rounded by `step` when given) at `out`, which has room
    // for MAX_NUMBER_TEXT bytes, and returns the end. No zero is appended.
    static char* formatDouble(char* out, double value, const RoundingStep* step = nullptr);

private:
    // The rapidjson writer asserts on a second value at the root, which we allow: it starts over
    // on the same buffer (the text stays).
    void beforeValue() {
        if (mWriter.IsComplete())
            mWriter.Reset(mBuffer);
    }

    // The writer's separator step, reached for values we put into the buffer ourselves.
    class Writer : public rapidjson::Writer<rapidjson::StringBuffer> {
    public:
        using rapidjson::Writer<rapidjson::StringBuffer>::Writer;
        using rapidjson::Writer<rapidjson::StringBuffer>::Prefix;
    };

    rapidjson::StringBuffer mBuffer;
    Writer mWriter;
};
