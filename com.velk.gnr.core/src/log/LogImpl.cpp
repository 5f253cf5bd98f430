/*
 * Connects log handlers to Boost.Log. addHandler has makeSink choose a sink by the handler's
 * dynamic type, files it in one of three registries under the handler's address and adds it to the
 * Boost core; the handlers' destructors undo this. logMessage either parks a record in the
 * HeldRecords its thread has set up or opens it, which runs the global filter and the sink
 * filters, and pushes it through the sinks on the same thread. The mutex in gState covers
 * registration and level, while emitting does not take it.
 */
#include "log/LogImpl.h"

#include "support/ApiException.h"
#include "support/BufferProtocol.h"
#include "util/base/StringConversion.h"
#include "xml/XMLWriters.h"

#include <boost/date_time/posix_time/posix_time_types.hpp>
#include <boost/log/attributes/value_extraction.hpp>
#include <boost/log/core.hpp>
#include <boost/log/keywords/auto_flush.hpp>
#include <boost/log/keywords/auto_newline_mode.hpp>
#include <boost/log/keywords/file_name.hpp>
#include <boost/log/keywords/open_mode.hpp>
#include <boost/log/keywords/severity.hpp>
#include <boost/log/sinks/basic_sink_backend.hpp>
#include <boost/log/sinks/sync_frontend.hpp>
#include <boost/log/sinks/text_file_backend.hpp>
#include <boost/log/sources/record_ostream.hpp>
#include <boost/log/sources/severity_logger.hpp>
#include <boost/log/utility/setup/common_attributes.hpp>
#include <boost/make_shared.hpp>

#include <cstdio>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <stdexcept>
#include <typeinfo>
#include <vector>

namespace LogImpl {

namespace logging = boost::log;
namespace sinks = boost::log::sinks;

namespace {

using SinkPtr = boost::shared_ptr<sinks::sink>;
using Registry = std::map<const gnr::LogHandler*, SinkPtr>;

// Guards the stored level and the three registries.
struct CoreState {
    // Held by the public functions for their whole work; makeSink, eraseFrom and eraseHandler
    // expect it to be held already.
    std::mutex mutex;
    // A copy for getLevel, because the filter installed in the Boost core cannot be asked for its
    // threshold.
    gnr::LogLevel level = gnr::LOG_NO;
    Registry console;
    Registry file;
    Registry other;
};

CoreState gState;

// A record without a severity counts as LOG_NO, so formatting and handlers still get a value.
gnr::LogLevel recordLevel(const logging::record_view& record) {
    const auto level = logging::extract<gnr::LogLevel>("Severity", record);
    return level ? *level : gnr::LOG_NO;
}

// Passes a record when its severity is in the handler's set of levels, copied at registration.
class SeverityLevelChecker {
public:
    SeverityLevelChecker() = default;
    // Duplicates collapse in the set. With count 0 the set stays empty and the sink receives
    // nothing.
    SeverityLevelChecker(const gnr::LogLevel* levels, std::size_t count) {
        for (std::size_t i = 0; i < count; ++i)
            mLevels.insert(static_cast<std::int32_t>(levels[i]));
    }

    bool operator()(const logging::attribute_value_set& values) const {
        const auto level = logging::extract<gnr::LogLevel>("Severity", values);
        return level && mLevels.count(static_cast<std::int32_t>(*level)) != 0;
    }

private:
    std::set<std::int32_t> mLevels;
};

// "[2024-03-07 14:05:09] [warning] message", with the bracketed parts as chosen.
std::wstring formatRecord(const logging::record_view& record, bool withDateTime, bool withLevel) {
    std::wstring text;
    if (withDateTime) {
        text += L'[';
        // Without a time stamp the brackets stay, but empty.
        if (const auto stamp = logging::extract<boost::posix_time::ptime>("TimeStamp", record)) {
            const std::tm t = boost::posix_time::to_tm(*stamp);
            wchar_t buffer[32];
            // tm counts years from 1900 and months from 0, so 124 and 2 print as 2024 and 03. The
            // usual 19 characters and the terminator fit the buffer.
            std::swprintf(buffer, 32, L"%04d-%02d-%02d %02d:%02d:%02d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday,
                          t.tm_hour, t.tm_min, t.tm_sec);
            text += buffer;
        }
        text += L"] ";
    }
    if (withLevel)
        text += L'[' + levelWord(recordLevel(record)) + L"] ";
    if (const auto message = logging::extract<std::wstring>("Message", record))
        text += *message;
    return text;
}

// One formatter serves both sink widths: the handler sinks use the wide overload, the console and
// file sinks the narrow one.
struct RecordFormatter {
    bool withDateTime = true;
    bool withLevel = true;

    void operator()(const logging::record_view& record, logging::wformatting_ostream& out) const {
        out << formatRecord(record, withDateTime, withLevel);
    }
    // Narrow sinks receive UTF-8 whatever the process locale.
    void operator()(const logging::record_view& record, logging::formatting_ostream& out) const {
        out << util::toUTF8FromUTF16(formatRecord(record, withDateTime, withLevel));
    }
};

// Hands each formatted record to a caller's handler; without a handler it discards it.
class LogHandlerBackend : public sinks::basic_formatted_sink_backend<wchar_t, sinks::synchronized_feeding> {
public:
    explicit LogHandlerBackend(gnr::LogHandler* handler) : mHandler(handler) {}

    // Runs with the backend locked by the sink frontend, which is what makes the null check and
    // the call one step against clearHandler. The text belongs to the sink, so a handler that
    // wants to keep it must copy it.
    void consume(const logging::record_view& record, const string_type& text) {
        if (mHandler != nullptr)
            mHandler->handleLogEvent(text.c_str(), recordLevel(record));
    }
    // Under the sink's backend lock: a record being handed over ends first, later ones are dropped.
    void clearHandler() { mHandler = nullptr; }

private:
    // Not owned. The handler must stay alive until it is removed from the registry.
    gnr::LogHandler* mHandler;
};

// Writes UTF-8 lines to standard error, flushed after every record.
class LogHandlerConsoleBackend : public sinks::basic_formatted_sink_backend<char, sinks::synchronized_feeding> {
public:
    void consume(const logging::record_view&, const string_type& text) {
        std::string line = text;
        // A message that already ends in a newline does not get a second one. Text and newline
        // then go out in a single fwrite.
        if (line.empty() || line.back() != '\n')
            line += '\n';
        std::fwrite(line.data(), 1, line.size(), stderr);
        std::fflush(stderr);
    }
};

using HandlerSink = sinks::synchronous_sink<LogHandlerBackend>;
using ConsoleSink = sinks::synchronous_sink<LogHandlerConsoleBackend>;
using FileSink = sinks::synchronous_sink<sinks::text_file_backend>;
using Logger = logging::sources::wseverity_logger_mt<gnr::LogLevel>;

// Set up on the first record that is not held back; the static initialisation runs once even when
// several threads arrive together. The common attributes include the TimeStamp that formatRecord
// reads.
Logger& theLogger() {
    static Logger logger = [] {
        logging::add_common_attributes();
        // Without any sink the library would print to std::clog: this one swallows everything.
        logging::core::get()->add_sink(boost::make_shared<HandlerSink>(boost::make_shared<LogHandlerBackend>(nullptr)));
        return Logger();
    }();
    return logger;
}

// Builds the sink for a handler and reports through registry which map it belongs in; adding it to
// the map and the core is left to addHandler. The levels are copied into the filter here, so later
// changes to the handler's array have no effect on a registered sink.
SinkPtr makeSink(gnr::LogHandler* handler, Registry*& registry) {
    std::size_t count = 0;
    const gnr::LogLevel* levels = handler->getAcceptedLevels(&count);
    // A null array counts as empty whatever count says.
    const SeverityLevelChecker checker(levels, levels != nullptr ? count : 0);

    // Compares the exact dynamic type, so a caller's own subclass of the public console handler
    // takes the general path at the end and has its handleLogEvent called. Here the handler is not
    // called again: its sink prints date and level without asking getRecordFormat.
    if (typeid(*handler) == typeid(ConsoleLogHandler)) {
        registry = &gState.console;
        auto sink = boost::make_shared<ConsoleSink>(boost::make_shared<LogHandlerConsoleBackend>());
        sink->set_formatter(RecordFormatter{});
        sink->set_filter(checker);
        return sink;
    }
    if (typeid(*handler) == typeid(FileLogHandler)) {
        registry = &gState.file;
        const auto* fileHandler = static_cast<const FileLogHandler*>(handler);
        std::string pattern = util::toUTF8FromUTF16(fileHandler->getFilePath());
        // The path is a Boost.Log file name pattern. In the fallback, %5N is the file counter
        // padded to five digits, so the first file is 00000.log.
        if (pattern.empty())
            pattern = "%5N.log";
        // Opened, and so emptied, when the first record arrives.
        auto backend = boost::make_shared<sinks::text_file_backend>(
            logging::keywords::file_name = pattern, logging::keywords::open_mode = std::ios::out | std::ios::trunc,
            logging::keywords::auto_flush = true, logging::keywords::auto_newline_mode = sinks::insert_if_missing);
        auto sink = boost::make_shared<FileSink>(backend);
        sink->set_formatter(RecordFormatter{});
        sink->set_filter(checker);
        return sink;
    }
    registry = &gState.other;
    bool withDateTime = true;
    bool withLevel = true;
    // Both flags start as true, so a handler that leaves one untouched gets that part printed.
    handler->getRecordFormat(&withDateTime, &withLevel);
    auto sink = boost::make_shared<HandlerSink>(boost::make_shared<LogHandlerBackend>(handler));
    sink->set_formatter(RecordFormatter{withDateTime, withLevel});
    sink->set_filter(checker);
    return sink;
}

// Takes the sink out of the core first, then cuts its link to the handler, then drops the registry
// entry. Returns false when the handler is not in this registry.
bool eraseFrom(Registry& registry, const gnr::LogHandler* handler) {
    const auto it = registry.find(handler);
    if (it == registry.end())
        return false;
    logging::core::get()->remove_sink(it->second);
    // A worker that took the sink before its removal may still be about to feed it: once this
    // returns, the caller may free the handler.
    if (const auto handlerSink = boost::dynamic_pointer_cast<HandlerSink>(it->second))
        handlerSink->locked_backend()->clearHandler();
    registry.erase(it);
    return true;
}

bool eraseHandler(const gnr::LogHandler* handler) {
    // Stops at the first hit, which is enough because addHandler checks the three registries
    // before it files a handler in one.
    return eraseFrom(gState.console, handler) || eraseFrom(gState.file, handler) || eraseFrom(gState.other, handler);
}

// Shared by both handlers' toXML. A null path leaves the path attribute out. Exceptions are turned
// into a status instead of leaving the function, and the caller's buffer is returned in either
// case.
const char* handlerToXML(const char* element, const gnr::LogLevel* levels, std::size_t count, const std::wstring* path,
                         char* buffer, std::size_t* bufferSize, gnr::Status* status) {
    try {
        std::vector<std::int32_t> values(levels, levels + count);
        std::ostringstream out;
        out << '<' << element << '>';
        util::xmlWriteAttribute(out, L"logLevel", values.data(), values.size());
        if (path != nullptr)
            util::xmlWriteAttribute(out, L"path", path->c_str());
        out << "\n</" << element << '>';
        util::copyToBuffer(out.str(), buffer, bufferSize); // truncation is told by the size alone
        if (status != nullptr)
            *status = gnr::STATUS_OK;
    } catch (...) {
        util::handleApiExceptionToStatus(element, status);
    }
    return buffer;
}

} // namespace

void addHandler(gnr::LogHandler* handler) {
    std::lock_guard<std::mutex> lock(gState.mutex);
    // The check and the insertion happen under one lock, so two threads cannot both register the
    // same handler. To apply a changed set of levels, remove the handler and add it again.
    for (const Registry* r : {&gState.console, &gState.file, &gState.other})
        if (r->count(handler) != 0)
            return;
    Registry* registry = nullptr;
    SinkPtr sink = makeSink(handler, registry);
    // The entry is made before the sink goes live, since a sink in the core without an entry could
    // no longer be found and removed. If add_sink throws, the entry is taken back, or a later
    // attempt would count as already registered.
    const auto it = registry->emplace(handler, sink).first;
    try {
        logging::core::get()->add_sink(sink);
    } catch (...) {
        registry->erase(it);
        throw;
    }
}

void removeHandler(gnr::LogHandler* handler) {
    std::lock_guard<std::mutex> lock(gState.mutex);
    if (!eraseHandler(handler))
        throw std::runtime_error("could not find handler to remove");
}

// The result of eraseHandler is ignored because the handler may never have been added or may
// already be gone.
void removeHandlerIfRegistered(const gnr::LogHandler* handler) noexcept {
    try {
        std::lock_guard<std::mutex> lock(gState.mutex);
        eraseHandler(handler);
    } catch (...) {
        // A destructor must not throw; a handler that cannot be removed stays in the registry.
    }
}

void setLevel(gnr::LogLevel level) {
    std::lock_guard<std::mutex> lock(gState.mutex);
    const std::int32_t minimum = level;
    // Replaces the previous filter. With minimum 3, severities 3 and above pass and 2 is dropped,
    // as is a record without severity. The threshold is captured by value, so emitting threads
    // never touch gState.
    logging::core::get()->set_filter([minimum](const logging::attribute_value_set& values) {
        const auto severity = logging::extract<gnr::LogLevel>("Severity", values);
        return severity && static_cast<std::int32_t>(*severity) >= minimum;
    });
    // Stored last, so getLevel keeps the old value if installing the filter throws.
    gState.level = level;
}

gnr::LogLevel getLevel() {
    std::lock_guard<std::mutex> lock(gState.mutex);
    return gState.level;
}

namespace {
// Null means that this thread emits directly. Holding on one thread does not affect others, so
// each worker needs its own HoldRecords.
thread_local HeldRecords* tHeld = nullptr;
} // namespace

void HeldRecords::emit() noexcept {
    // Moved to a local first: if the calling thread is holding into this same object, logMessage
    // appends to mRecords during the loop and would otherwise invalidate the iteration.
    std::vector<std::pair<std::wstring, gnr::LogLevel>> records = std::move(mRecords);
    mRecords.clear();
    for (const auto& [message, level] : records) {
        // Caught per record, so one failure does not cost the records after it.
        try {
            logMessage(message, level);
        } catch (...) {
        }
    }
}

// Remembers the previous target, so holds can nest: with A outside and B inside, records go to B
// until the inner hold ends, then to A again. The target must outlive the hold.
HoldRecords::HoldRecords(HeldRecords& into) : mPrevious(std::exchange(tHeld, &into)) {}

// Restores this thread's pointer, so it must run on the thread that created the hold, with nested
// holds ending in reverse order.
HoldRecords::~HoldRecords() {
    tHeld = mPrevious;
}

void logMessage(const std::wstring& message, gnr::LogLevel level) {
    if (tHeld != nullptr) {
        // Kept before any filter is consulted. Level filters and the time stamp apply when the
        // record is finally emitted, so held records carry the time of emission.
        tHeld->mRecords.emplace_back(message, level);
        return;
    }
    Logger& logger = theLogger();
    // Opening runs the global and sink filters; an empty record means that nobody wants it, and
    // composing the message is skipped.
    logging::record record = logger.open_record(logging::keywords::severity = level);
    if (!record)
        return;
    {
        // The inner scope ends the stream before the record it writes into is moved away. The
        // flush brings buffered text into the record's message.
        logging::wrecord_ostream stream(record);
        stream << message;
        stream.flush();
    }
    logger.push_record(std::move(record));
}

std::wstring levelWord(gnr::LogLevel level) {
    // Switches on the number rather than the enum, so values without a case of their own reach the
    // default and print as digits.
    switch (static_cast<std::int32_t>(level)) {
    case gnr::LOG_TRACE:
        return L"trace";
    case gnr::LOG_DEBUG:
        return L"debug";
    case gnr::LOG_INFO:
        return L"info";
    case gnr::LOG_WARNING:
        return L"warning";
    case gnr::LOG_ERROR:
        return L"error";
    case gnr::LOG_FATAL:
        return L"fatal";
    case gnr::LOG_NO:
        return L"none";
    default:
        return std::to_wstring(static_cast<std::int32_t>(level));
    }
}

// --- runtime handlers

ConsoleLogHandler::ConsoleLogHandler(const gnr::LogLevel* levels, std::size_t count) : mLevels(levels), mCount(count) {}

ConsoleLogHandler::~ConsoleLogHandler() {
    // Registrations are keyed by address and addresses are reused: never leave a stale one.
    removeHandlerIfRegistered(this);
}

// Hands out the array given to the constructor, which is kept by pointer and not copied, so it
// must outlive the handler's use of it.
const gnr::LogLevel* ConsoleLogHandler::getAcceptedLevels(std::size_t* count) {
    if (count != nullptr)
        *count = mCount;
    return mLevels;
}

// Reports the same choice that makeSink hard-wires for this type; changing it here alone does not
// change the output.
void ConsoleLogHandler::getRecordFormat(bool* dateTime, bool* level) {
    if (dateTime != nullptr)
        *dateTime = true;
    if (level != nullptr)
        *level = true;
}

const char* ConsoleLogHandler::toXML(char* buffer, std::size_t* bufferSize, gnr::Status* status) const {
    return handlerToXML("ConsoleLogHandler", mLevels, mCount, nullptr, buffer, bufferSize, status);
}

FileLogHandler::FileLogHandler(const gnr::LogLevel* levels, std::size_t count, const wchar_t* path)
    : mLevels(levels), mCount(count), mPath(path != nullptr ? path : L"") {}

// Removal looks up the address and calls nothing on the handler, so it may run while the object is
// being destroyed.
FileLogHandler::~FileLogHandler() {
    removeHandlerIfRegistered(this);
}

const gnr::LogLevel* FileLogHandler::getAcceptedLevels(std::size_t* count) {
    if (count != nullptr)
        *count = mCount;
    return mLevels;
}

void FileLogHandler::getRecordFormat(bool* dateTime, bool* level) {
    if (dateTime != nullptr)
        *dateTime = true;
    if (level != nullptr)
        *level = true;
}

// The pointer stays valid for the handler's lifetime, since mPath is not changed after
// construction. makeSink converts it into its own UTF-8 copy.
const wchar_t* FileLogHandler::getFilePath() const {
    return mPath.c_str();
}

// Passes on the path as given to the constructor, not the fallback pattern that makeSink uses for
// an empty one.
const char* FileLogHandler::toXML(char* buffer, std::size_t* bufferSize, gnr::Status* status) const {
    return handlerToXML("FileLogHandler", mLevels, mCount, &mPath, buffer, bufferSize, status);
}

} // namespace LogImpl
