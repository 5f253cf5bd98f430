#pragma once

#include "gnr/Export.h"
#include "gnr/LogLevel.h"
#include "gnr/Status.h"

#include <exception>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace gnrx {

class BoundingBox;
class Reports;
class URI;

// Builds one log message with Boost.Format syntax on wide strings ("%1%", "%s", "%d", "%%")
// and emits it when destroyed, typically as a temporary at the end of a statement:
//
//     gnrx::LogFormatter(gnr::LOG_WARNING, "file %1%", "Loader") % path;
//
// Narrow text (formats, tags, arguments) is taken in the system code page. A tag is put in
// front of the format with ": " before the format is parsed. A malformed format throws from the
// constructor; too many arguments throw from operator%. The destructor never throws.
class GNR_API LogFormatter {
public:
    class LogFormatterImpl;

    explicit LogFormatter(gnr::LogLevel level); // format "%1%"
    LogFormatter(gnr::LogLevel level, const std::string& format);
    LogFormatter(gnr::LogLevel level, const std::wstring& format);
    // An empty tag adds nothing.
    LogFormatter(gnr::LogLevel level, const std::string& format, const std::string& tag);
    LogFormatter(gnr::LogLevel level, const std::wstring& format, const std::string& tag);
    LogFormatter(gnr::LogLevel level, const std::wstring& format, const std::wstring& tag);
    // A null tag adds nothing; an empty one still adds ": ".
    LogFormatter(gnr::LogLevel level, const char* format, const char* tag = nullptr);
    LogFormatter(gnr::LogLevel level, const wchar_t* format, const wchar_t* tag = nullptr);
    // The message is the exception's what() text.
    LogFormatter(gnr::LogLevel level, const std::exception& e);
    // The message is `text` directly followed by the exception's what() text.
    LogFormatter(gnr::LogLevel level, const std::string& text, const std::exception& e);

    LogFormatter(const LogFormatter&) = delete;
    LogFormatter& operator=(const LogFormatter&) = delete;
    virtual ~LogFormatter();

    LogFormatter& operator%(int value);
    LogFormatter& operator%(long value);
    LogFormatter& operator%(long long value);
    LogFormatter& operator%(short value);
    LogFormatter& operator%(signed char value);   // a number, not a character
    LogFormatter& operator%(unsigned char value); // a number, not a character
    LogFormatter& operator%(unsigned int value);
    LogFormatter& operator%(unsigned long value);
    LogFormatter& operator%(unsigned long long value);
    LogFormatter& operator%(unsigned short value);
    LogFormatter& operator%(float value);
    LogFormatter& operator%(double value);
    LogFormatter& operator%(const char* value); // null gives "(null)"
    LogFormatter& operator%(const std::string& value);
    LogFormatter& operator%(const wchar_t* value);
    LogFormatter& operator%(const std::wstring& value);
    // "(count) [ a, b ]", or "(0) [ ]".
    LogFormatter& operator%(const std::vector<std::string>& values);
    LogFormatter& operator%(const std::vector<std::wstring>& values);
    LogFormatter& operator%(const std::vector<double>& values);
    // The enumerations' numbers.
    LogFormatter& operator%(gnr::LogLevel value);
    LogFormatter& operator%(gnr::Status value);
    // The URI's text; "(invalid url pointer)" for null, "(invalid url content)" when invalid.
    LogFormatter& operator%(const std::shared_ptr<URI>& uri);
    // "[ (min x, max x) (min y, max y) (min z, max z) ]".
    LogFormatter& operator%(const BoundingBox& box);
    // The reports form of DebugUtils ("reports {" ... "}"), numbers in the classic locale.
    LogFormatter& operator%(const std::shared_ptr<Reports>& reports);

    // One argument "array (count) [v1, v2]".
    LogFormatter& log(const unsigned int* values, unsigned int count);

protected:
    // The message formatted so far.
    std::wstring getMessage() const;

private:
    void emitAndRelease() noexcept;

    LogFormatterImpl* mImpl;
};

// A LogFormatter whose level is fixed at compile time: LogFwd<1, gnr::LOG_ERROR>("...") % x.
template <int Kind, int Level, class Formatter = LogFormatter> class LogFwd : public Formatter {
public:
    LogFwd() : Formatter(static_cast<gnr::LogLevel>(Level)) {}
    explicit LogFwd(const char* format) : Formatter(static_cast<gnr::LogLevel>(Level), format, nullptr) {}
    template <class... Args>
    explicit LogFwd(Args&&... args) : Formatter(static_cast<gnr::LogLevel>(Level), std::forward<Args>(args)...) {}
    ~LogFwd() override = default;
};

} // namespace gnrx
