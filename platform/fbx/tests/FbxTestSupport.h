#pragma once

// Record trees, streams and checks the record-layer tests share.

#include "fbxrec/Record.h"
#include "fbxrec/RecordReader.h"
#include "fbxrec/RecordWriter.h"
#include "fbxrec/Stream.h"

#include <cstdint>
#include <optional>
#include <random>
#include <span>
#include <string>
#include <vector>

namespace fbxtest {

using Bytes = std::vector<std::uint8_t>;

enum class Form { Binary74, Binary75, Ascii };

inline Bytes writeForm(Form form, std::span<const fbxrec::Record> records, fbxrec::WriteOptions options = {}) {
    fbxrec::MemoryStream out;
    if (form == Form::Ascii) {
        fbxrec::writeAscii(out, records, options);
    } else {
        options.version = form == Form::Binary74 ? 7400 : 7500;
        fbxrec::writeBinary(out, records, options);
    }
    return out.bytes();
}

inline const char* formName(Form form) {
    return form == Form::Binary74 ? "7400" : form == Form::Binary75 ? "7500" : "ascii";
}

// A random record tree of the given depth: every property type, empty strings and arrays, arrays
// on both sides of the compression threshold. Text-safe: strings hold no '&'; no "Content" names.
class RandomTrees {
public:
    explicit RandomTrees(std::uint32_t seed) : m_rng(seed) {}

    std::vector<fbxrec::Record> make(int depth, int topLevel = 4) {
        std::vector<fbxrec::Record> records;
        for (int i = 0; i < topLevel; ++i)
            records.push_back(record(depth));
        return records;
    }

    fbxrec::Record record(int depth) {
        fbxrec::Record r(name());
        const int props = pick(0, 5);
        for (int i = 0; i < props; ++i)
            r.properties.push_back(property());
        if (depth > 1) {
            const int kids = pick(0, 3);
            for (int i = 0; i < kids; ++i)
                r.children.push_back(record(depth - 1));
            // Keep the full depth on at least one path.
            if (kids == 0)
                r.children.push_back(record(depth - 1));
        }
        return r;
    }

private:
    int pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(m_rng); }

    std::string name() {
        static const char* names[] = {"Objects", "Model", "Geometry", "P", "Properties70", "a_b", "L|x", "Vertices"};
        return names[pick(0, 7)];
    }

    std::size_t arrayLength() {
        switch (pick(0, 3)) {
        case 0:
            return 0;
        case 1:
            return static_cast<std::size_t>(pick(1, 8)); // raw
        case 2:
            return static_cast<std::size_t>(pick(40, 300)); // deflated
        default:
            return static_cast<std::size_t>(pick(0, 2000));
        }
    }

    double real() {
        switch (pick(0, 4)) {
        case 0:
            return std::uniform_real_distribution<double>(-1e6, 1e6)(m_rng);
        case 1:
            return static_cast<double>(pick(-100, 100));
        case 2:
            return std::ldexp(std::uniform_real_distribution<double>(0.5, 1.0)(m_rng), pick(-1070, 1023));
        case 3:
            return -0.0;
        default:
            return 0.1 * pick(-5, 5);
        }
    }

    std::string text() {
        static constexpr char chars[] = "abcXYZ 09_\"'{}:,;*\\\n\t\x01";
        std::string s(static_cast<std::size_t>(pick(0, 3) == 0 ? 0 : pick(1, 40)), ' ');
        for (char& c : s)
            c = chars[pick(0, static_cast<int>(sizeof chars) - 2)];
        return s;
    }

    fbxrec::Property property() {
        using fbxrec::Property, fbxrec::RawBytes;
        std::uniform_int_distribution<std::int64_t> i64;
        switch (pick(0, 12)) {
        case 0:
            return Property(static_cast<std::int16_t>(pick(-32768, 32767)));
        case 1:
            return Property(pick(0, 1) == 1);
        case 2:
            return Property(static_cast<std::int32_t>(i64(m_rng)));
        case 3:
            return Property(static_cast<float>(real()));
        case 4:
            return Property(real());
        case 5:
            return Property(i64(m_rng));
        case 6: {
            std::vector<float> v(arrayLength());
            for (float& x : v)
                x = static_cast<float>(real());
            return Property(std::move(v));
        }
        case 7: {
            std::vector<double> v(arrayLength());
            for (double& x : v)
                x = real();
            return Property(std::move(v));
        }
        case 8: {
            std::vector<std::int64_t> v(arrayLength());
            for (auto& x : v)
                x = pick(0, 1) ? i64(m_rng) : pick(-9, 9);
            return Property(std::move(v));
        }
        case 9: {
            std::vector<std::int32_t> v(arrayLength());
            for (auto& x : v)
                x = pick(-100000, 100000);
            return Property(std::move(v));
        }
        case 10: {
            std::vector<std::uint8_t> v(arrayLength());
            for (auto& x : v)
                x = static_cast<std::uint8_t>(pick(0, 1));
            return Property(std::move(v));
        }
        case 11:
            return Property(text());
        default: {
            RawBytes raw;
            raw.bytes.resize(arrayLength());
            for (auto& b : raw.bytes)
                b = static_cast<std::uint8_t>(pick(0, 255));
            return Property(std::move(raw));
        }
        }
    }

    std::mt19937 m_rng;
};

// What the text form keeps of a record tree: integers widen to int64 (arrays to int32 when every
// element fits, else int64), reals to double, raw bytes outside "Content" become base64 strings.
fbxrec::Record widenedForText(const fbxrec::Record& r);
std::vector<fbxrec::Record> widenedForText(std::span<const fbxrec::Record> records);

// A stream over memory whose writes fail once `failAfter` bytes have been written, or whose
// seeks fail.
class FailingStream : public fbxrec::MemoryStream {
public:
    std::optional<std::size_t> failAfter;
    bool failSeek = false;

    std::size_t write(const void* data, std::size_t size) override {
        if (failAfter) {
            const std::size_t room = *failAfter > m_written ? *failAfter - m_written : 0;
            if (size > room) {
                MemoryStream::write(data, room);
                m_written += room;
                m_failed = true;
                return room;
            }
        }
        m_written += size;
        return MemoryStream::write(data, size);
    }
    void seek(std::int64_t offset, fbxrec::SeekOrigin origin) override {
        if (failSeek) {
            m_failed = true;
            return;
        }
        MemoryStream::seek(offset, origin);
    }
    void setPosition(std::int64_t p) override { seek(p, fbxrec::SeekOrigin::Begin); }
    int error() const override { return m_failed || MemoryStream::error() ? 1 : 0; }
    void clearError() override {
        m_failed = false;
        MemoryStream::clearError();
    }

private:
    std::size_t m_written = 0;
    bool m_failed = false;
};

// One Model with a box Geometry (Vertices, PolygonVertexIndex, a material layer), one Material
// and the Connections; the names in the form of the file (binary "Name\0\1Class", text "Class::Name").
std::vector<fbxrec::Record> boxRecordSet(bool binaryNames, std::uint32_t version);
inline constexpr unsigned kBoxPolygons = 6;

std::string fixturePath(const std::string& name);

// The names of the records directly in the top-level "Objects" of a file that end with their
// properties, without a nested list: by their end offsets in binary files, by their lines (no
// " {" at the end) in text files, read from the bytes as they are.
std::vector<std::string> objectRecordsWithoutList(const Bytes& file);

} // namespace fbxtest
