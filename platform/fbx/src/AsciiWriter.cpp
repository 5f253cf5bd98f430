/*
 * Writes records as tab-indented FBX text, collected in a memory buffer that goes to the Stream in
 * large pieces. The constructor puts the version line; each begin() is then matched by an end(),
 * with child records written between the two, and finish() must come last because it sends what is
 * still buffered. A stack of open records postpones the braces until it is known whether children
 * follow.
 */
#include "FormatDetails.h"
#include "fbxrec/RecordWriter.h"
#include "util/base/Base64.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <vector>

namespace fbxrec {

namespace {

using detail::fail;

// Reaching this size triggers a write. The size is tested only between pieces of text, so the
// buffer can grow past it, hence the doubled reserve in the constructor.
constexpr std::size_t kFlushAt = std::size_t(1) << 16;

// Shortest text that reads back to the same bits; a real always shows a '.' or an exponent so
// that it reads back as a real. Non-finite values are written as inf, -inf and nan.
void appendReal(std::string& out, double v) {
    if (std::isnan(v)) {
        out += "nan";
        return;
    }
    if (std::isinf(v)) {
        out += v < 0 ? "-inf" : "inf";
        return;
    }
    char text[64];
    // The longest shortest-form double takes 24 characters, so the conversion cannot run out of
    // room.
    const auto r = std::to_chars(text, text + sizeof text, v);
    const std::string_view s(text, static_cast<std::size_t>(r.ptr - text));
    out += s;
    // 3.0 is converted to "3" and gets ".0" added; 1e+30 already shows its exponent and stays as
    // it is.
    if (s.find_first_of(".e") == std::string_view::npos)
        out += ".0";
}

template <typename T> void appendInteger(std::string& out, T v) {
    char text[32];
    const auto r = std::to_chars(text, text + sizeof text, v);
    out.append(text, r.ptr);
}

void appendQuoted(std::string& out, std::string_view s) {
    out += '"';
    for (char c : s) {
        if (c == '"')
            out += "&quot;";
        else
            out += c;
    }
    out += '"';
}

// What the text reader takes as a record name: letters, digits, '_' and '|', not led by a digit.
bool isTextName(std::string_view name) {
    auto word = [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '|';
    };
    // The empty test comes first so that name[0] exists. A leading digit is refused because the
    // text reader would see a number there.
    return !name.empty() && !(name[0] >= '0' && name[0] <= '9') && std::all_of(name.begin(), name.end(), word);
}

class AsciiWriter final : public RecordWriter {
public:
    AsciiWriter(Stream& stream, const WriteOptions& options) : m_stream(stream) {
        const std::uint32_t v = options.version;
        m_text.reserve(kFlushAt * 2);
        m_text += "; FBX ";
        // Takes the decimal digits apart: 7500 gives 7, 5 and 0, written as 7.5.0.
        appendInteger(m_text, v / 1000);
        m_text += '.';
        appendInteger(m_text, v / 100 % 10);
        m_text += '.';
        appendInteger(m_text, v / 10 % 10);
        m_text += " project file\n";
    }

    void begin(std::string_view name, std::span<const Property> properties) override {
        if (!isTextName(name))
            fail("record name '" + std::string(name) + "' cannot be written as text");
        // The parent's line was left open by its own begin(). The first child adds the brace, and
        // the flag stops later children from adding another.
        if (!m_open.empty() && !m_open.back().hasChildren) {
            m_open.back().hasChildren = true;
            m_text += " {\n";
        }
        indent(m_open.size());
        m_text += name;
        m_text += ':';
        bool first = true;
        for (const Property& p : properties) {
            m_text += first ? " " : ", ";
            first = false;
            putProperty(p);
        }
        // Pushed only after the properties are written, so while they are being put m_open.size()
        // is still this record's own depth.
        m_open.push_back({properties.empty(), false, false});
        maybeFlush();
    }

    // Writes nothing yet. It makes end() put empty braces if no child has come by then.
    void nestedList() override {
        if (m_open.empty())
            fail("nested list of a record that was not begun");
        m_open.back().hasList = true;
    }

    void end() override {
        if (m_open.empty())
            fail("record ended that was not begun");
        const Open rec = m_open.back();
        // Popped before indenting, so the closing brace lines up with the record's name.
        m_open.pop_back();
        if (rec.hasChildren) {
            indent(m_open.size());
            // A record without properties gets braces even when nestedList() was not called, so
            // its name never stands alone on the line.
            m_text += "}\n";
        } else if (rec.noProperties || rec.hasList) {
            m_text += " {\n";
            indent(m_open.size());
            m_text += "}\n";
        } else {
            m_text += '\n';
        }
        maybeFlush();
    }

    // Fails while records are open, before anything more is sent. The buffer has to go to the
    // stream before the stream itself is flushed.
    void finish() override {
        if (!m_open.empty())
            fail(std::to_string(m_open.size()) + " records not ended");
        flushText();
        if (!m_stream.flush() || m_stream.error() != 0)
            fail("flush failed at offset " + std::to_string(m_written));
    }

private:
    struct Open {
        bool noProperties;
        bool hasChildren;
        bool hasList; // asked for by nestedList
    };

    void indent(std::size_t depth) { m_text.append(depth, '\t'); }

    void maybeFlush() {
        if (m_text.size() >= kFlushAt)
            flushText();
    }

    void flushText() {
        if (m_text.empty())
            return;
        const std::size_t n = m_stream.write(m_text.data(), m_text.size());
        // A short write counts as a failure and is not retried. The offset reported is where this
        // piece starts, as m_written is raised only afterwards.
        if (n != m_text.size() || m_stream.error() != 0)
            fail("write failed at offset " + std::to_string(m_written));
        m_written += n;
        m_text.clear();
    }

    // For {1,2,3} in a top-level record this gives "*3 {", then a line with one tab and "a:
    // 1,2,3", then "}" at the record's own depth.
    template <typename T> void putArray(const std::vector<T>& values) {
        m_text += '*';
        appendInteger(m_text, values.size());
        m_text += " {\n";
        indent(m_open.size() + 1);
        m_text += "a: ";
        bool first = true;
        for (const T& v : values) {
            if (!first)
                m_text += ',';
            first = false;
            if constexpr (std::is_floating_point_v<T>)
                appendReal(m_text, static_cast<double>(v));
            else
                appendInteger(m_text, static_cast<std::int64_t>(v));
            // Tested per element so that a long array does not pile up whole in memory.
            maybeFlush();
        }
        m_text += '\n';
        indent(m_open.size());
        m_text += '}';
    }

    void putProperty(const Property& p) {
        std::visit(
            [&](const auto& v) {
                using T = std::decay_t<decltype(v)>;
                // Has to precede the arithmetic branch, since bool is an arithmetic type too.
                if constexpr (std::is_same_v<T, bool>) {
                    m_text += v ? 'T' : 'F';
                } else if constexpr (std::is_floating_point_v<T>) {
                    // Floats as the double they widen to: the text form reads reals as doubles.
                    appendReal(m_text, static_cast<double>(v));
                } else if constexpr (std::is_arithmetic_v<T>) {
                    appendInteger(m_text, v);
                } else if constexpr (std::is_same_v<T, std::string>) {
                    appendQuoted(m_text, v);
                } else if constexpr (std::is_same_v<T, RawBytes>) {
                    m_text += '"';
                    // The text reader turns such a string back into bytes only in a record named
                    // Content.
                    m_text += util::encodeBase64(v.bytes.data(), v.bytes.size());
                    m_text += '"';
                } else {
                    putArray(v);
                }
            },
            p.value);
    }

    // Held by reference: the stream must outlive the writer.
    Stream& m_stream;
    std::string m_text;
    // Bytes the stream has accepted so far, without those still in m_text.
    std::uint64_t m_written = 0;
    // Records begun and not yet ended, innermost last; its size is the current indentation depth.
    std::vector<Open> m_open;
};

} // namespace

std::unique_ptr<RecordWriter> makeAsciiWriter(Stream& stream, const WriteOptions& options) {
    return std::make_unique<AsciiWriter>(stream, options);
}

} // namespace fbxrec
