/*
 * Collects one log message as a boost::wformat and emits it through LogImpl::logMessage when the
 * formatter is destroyed or released. The constructors settle level and format string, with an
 * optional tag in front. Each operator% turns its argument into a number or wide string, feeds it
 * to the next placeholder and returns the formatter, so calls chain in placeholder order. Since
 * emission happens in the destructor, a temporary logs at the end of its full expression.
 */
#include "gnrx/LogFormatter.h"

#include "gnrx/BoundingBox.h"
#include "gnrx/DebugUtils.h"
#include "gnrx/Reports.h"
#include "gnrx/URI.h"

#include "log/LogImpl.h"
#include "util/base/StringConversion.h"

#include <boost/format.hpp>

#include <locale>
#include <sstream>

namespace gnrx {

// The state of one message: its level and the format object that formats each argument as it
// is fed. Destroying it emits the message.
class LogFormatter::LogFormatterImpl {
public:
    // The classic locale keeps digit grouping and decimal commas of the process locale out of the
    // text. Boost throws from here when the format string is malformed, and then nothing is
    // emitted.
    LogFormatterImpl(gnr::LogLevel level, const std::wstring& format)
        : mLevel(level), mFormat(format, std::locale::classic()) {}
    virtual ~LogFormatterImpl() { emit(); }

    // Boost throws too_many_args when more values are fed than the format has placeholders, for
    // example a second value for "%1%". The exception passes through operator% to the caller.
    template <typename T> void feed(const T& value) { mFormat % value; }

    // Throws when arguments are still missing, unlike emit. Once str() has run, Boost starts a new
    // round of arguments at the next value, so take the text after the last one.
    std::wstring text() const { return mFormat.str(); }

    // Emits once. A message with fewer arguments than its format needs is emitted with the
    // missing ones empty rather than lost; a failing sink drops the record.
    void emit() noexcept {
        if (mEmitted)
            return;
        // Marked before the attempt, so the destructor does not try again after an explicit emit,
        // even one that failed.
        mEmitted = true;
        try {
            std::wstring message;
            try {
                message = mFormat.str();
            } catch (const boost::io::too_few_args&) {
                // The XOR clears just the too-few bit, so the second str() succeeds: "%1% of %2%"
                // fed with 3 gives "3 of ".
                mFormat.exceptions(boost::io::all_error_bits ^ boost::io::too_few_args_bit);
                message = mFormat.str();
            }
            LogImpl::logMessage(message, mLevel);
        } catch (...) {
        }
    }

private:
    gnr::LogLevel mLevel;
    boost::wformat mFormat;
    bool mEmitted = false;
};

namespace {

// The tag becomes part of the format string: "Net" and "%1% retries" give "Net: %1% retries". A
// literal percent sign in either is therefore written as %%.
std::wstring withTag(const std::wstring& tag, const std::wstring& format) {
    return tag + L": " + format;
}

// Two values 1.5 and 2 give "(2) [ 1.5, 2 ]", and an empty list gives "(0) [ ]".
template <typename Vector, typename ToWide> std::wstring listText(const Vector& values, ToWide toWide) {
    std::wstring text = L"(" + std::to_wstring(values.size()) + L") [";
    for (std::size_t i = 0; i < values.size(); ++i)
        text += (i == 0 ? L" " : L", ") + toWide(values[i]);
    text += L" ]";
    return text;
}

// Stream formatting gives six significant digits without trailing zeros: 0.5 stays "0.5", where
// std::to_wstring would give "0.500000".
std::wstring defaultForm(double value) {
    std::wostringstream out;
    out.imbue(std::locale::classic());
    out << value;
    return out.str();
}

} // namespace

// The single placeholder takes one argument of whatever type; the exception constructors build on
// this.
LogFormatter::LogFormatter(gnr::LogLevel level) : mImpl(new LogFormatterImpl(level, L"%1%")) {}

LogFormatter::LogFormatter(gnr::LogLevel level, const std::string& format)
    : mImpl(new LogFormatterImpl(level, util::fromOSNarrow(format))) {}

LogFormatter::LogFormatter(gnr::LogLevel level, const std::wstring& format)
    : mImpl(new LogFormatterImpl(level, format)) {}

LogFormatter::LogFormatter(gnr::LogLevel level, const std::string& format, const std::string& tag)
    : mImpl(new LogFormatterImpl(level, util::fromOSNarrow(tag.empty() ? format : tag + ": " + format))) {}

LogFormatter::LogFormatter(gnr::LogLevel level, const std::wstring& format, const std::string& tag)
    : mImpl(new LogFormatterImpl(level, tag.empty() ? format : withTag(util::fromOSNarrow(tag), format))) {}

LogFormatter::LogFormatter(gnr::LogLevel level, const std::wstring& format, const std::wstring& tag)
    : mImpl(new LogFormatterImpl(level, tag.empty() ? format : withTag(tag, format))) {}

// Null leaves the prefix out; an empty tag that is not null still puts ": " in front. The format
// itself must not be null.
LogFormatter::LogFormatter(gnr::LogLevel level, const char* format, const char* tag)
    : mImpl(new LogFormatterImpl(
          level, util::fromOSNarrow(tag != nullptr ? std::string(tag) + ": " + format : std::string(format)))) {}

LogFormatter::LogFormatter(gnr::LogLevel level, const wchar_t* format, const wchar_t* tag)
    : mImpl(new LogFormatterImpl(level, tag != nullptr ? withTag(tag, format) : std::wstring(format))) {}

// The exception text is fed as an argument, not used as the format, so percent signs in it come
// out unchanged.
LogFormatter::LogFormatter(gnr::LogLevel level, const std::exception& e) : LogFormatter(level) {
    *this % util::fromOSNarrow(e.what());
}

// No separator is put between the two parts, so the text has to end with its own.
LogFormatter::LogFormatter(gnr::LogLevel level, const std::string& text, const std::exception& e)
    : LogFormatter(level) {
    *this % util::fromOSNarrow(text + e.what());
}

LogFormatter::~LogFormatter() {
    emitAndRelease();
}

// Emits at a moment the caller chooses instead of at destruction. Afterwards mImpl is null, which
// makes a repeated call and the destructor do nothing, but operator% and getMessage dereference it
// and must not follow.
void LogFormatter::emitAndRelease() noexcept {
    if (mImpl == nullptr)
        return;
    mImpl->emit();
    delete mImpl;
    mImpl = nullptr;
}

std::wstring LogFormatter::getMessage() const {
    return mImpl->text();
}

LogFormatter& LogFormatter::operator%(int value) {
    mImpl->feed(value);
    return *this;
}
LogFormatter& LogFormatter::operator%(long value) {
    mImpl->feed(value);
    return *this;
}
LogFormatter& LogFormatter::operator%(long long value) {
    mImpl->feed(value);
    return *this;
}
LogFormatter& LogFormatter::operator%(short value) {
    mImpl->feed(value);
    return *this;
}
LogFormatter& LogFormatter::operator%(signed char value) {
    // Widened to int so that the value prints as a number: 65 gives "65", not "A".
    mImpl->feed(static_cast<int>(value));
    return *this;
}
LogFormatter& LogFormatter::operator%(unsigned char value) {
    mImpl->feed(static_cast<unsigned int>(value));
    return *this;
}
LogFormatter& LogFormatter::operator%(unsigned int value) {
    mImpl->feed(value);
    return *this;
}
LogFormatter& LogFormatter::operator%(unsigned long value) {
    mImpl->feed(value);
    return *this;
}
LogFormatter& LogFormatter::operator%(unsigned long long value) {
    mImpl->feed(value);
    return *this;
}
LogFormatter& LogFormatter::operator%(unsigned short value) {
    mImpl->feed(value);
    return *this;
}
LogFormatter& LogFormatter::operator%(float value) {
    mImpl->feed(value);
    return *this;
}
LogFormatter& LogFormatter::operator%(double value) {
    mImpl->feed(value);
    return *this;
}

LogFormatter& LogFormatter::operator%(const char* value) {
    mImpl->feed(value != nullptr ? util::fromOSNarrow(value) : std::wstring(L"(null)"));
    return *this;
}

LogFormatter& LogFormatter::operator%(const std::string& value) {
    mImpl->feed(util::fromOSNarrow(value));
    return *this;
}

LogFormatter& LogFormatter::operator%(const wchar_t* value) {
    mImpl->feed(std::wstring(value));
    return *this;
}

LogFormatter& LogFormatter::operator%(const std::wstring& value) {
    mImpl->feed(value);
    return *this;
}

// Gives the same layout as listText: "a" and "b" become "(2) [ a, b ]".
LogFormatter& LogFormatter::operator%(const std::vector<std::string>& values) {
    // Built narrow and converted as a whole.
    std::string text = "(" + std::to_string(values.size()) + ") [";
    for (std::size_t i = 0; i < values.size(); ++i)
        text += (i == 0 ? " " : ", ") + values[i];
    text += " ]";
    mImpl->feed(util::fromOSNarrow(text));
    return *this;
}

LogFormatter& LogFormatter::operator%(const std::vector<std::wstring>& values) {
    mImpl->feed(listText(values, [](const std::wstring& s) { return s; }));
    return *this;
}

LogFormatter& LogFormatter::operator%(const std::vector<double>& values) {
    mImpl->feed(listText(values, defaultForm));
    return *this;
}

LogFormatter& LogFormatter::operator%(gnr::LogLevel value) {
    // Fed as its number; the word form from levelWord appears in the record's prefix, not here.
    mImpl->feed(static_cast<int>(value));
    return *this;
}

LogFormatter& LogFormatter::operator%(gnr::Status value) {
    mImpl->feed(static_cast<int>(value));
    return *this;
}

// Null is tested first because isValid needs an object. Both failures become readable text, so the
// message is still emitted.
LogFormatter& LogFormatter::operator%(const std::shared_ptr<URI>& uri) {
    if (uri == nullptr)
        mImpl->feed(std::wstring(L"(invalid url pointer)"));
    else if (!uri->isValid())
        mImpl->feed(std::wstring(L"(invalid url content)"));
    else
        mImpl->feed(uri->getText());
    return *this;
}

LogFormatter& LogFormatter::operator%(const BoundingBox& box) {
    std::wostringstream out;
    out.imbue(std::locale::classic());
    DebugUtils::operator<<(out, box);
    mImpl->feed(out.str());
    return *this;
}

// The operator is called by its qualified name because a plain << on a shared_ptr would pick the
// standard one, which prints the address.
LogFormatter& LogFormatter::operator%(const std::shared_ptr<Reports>& reports) {
    std::wostringstream out;
    out.imbue(std::locale::classic());
    DebugUtils::operator<<(out, reports);
    mImpl->feed(out.str());
    return *this;
}

// Values 4 and 7 give "array (2) [4, 7]", without the inner padding of listText. With count 0 the
// pointer is not read.
LogFormatter& LogFormatter::log(const unsigned int* values, unsigned int count) {
    std::wstring text = L"array (" + std::to_wstring(count) + L") [";
    for (unsigned int i = 0; i < count; ++i) {
        if (i != 0)
            text += L", ";
        text += std::to_wstring(values[i]);
    }
    text += L"]";
    mImpl->feed(text);
    return *this;
}

} // namespace gnrx
