#pragma once

// Shared support of the codecs plug-in's tests: log capture and a manager that records what it
// is given.

#include "gnr/Log.h"
#include "gnr/LogHandler.h"
#include "gnrx/ExtensionManager.h"

#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

namespace codecstest {

struct LogRecord {
    gnr::LogLevel level;
    std::wstring message;
};

// Records every log message at warning level or above while it lives.
class LogCapture : public gnr::LogHandler {
public:
    LogCapture() {
        gnr::setLogLevel(gnr::LOG_TRACE);
        gnr::addLogHandler(this);
    }
    ~LogCapture() override { gnr::removeLogHandler(this); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    void handleLogEvent(const wchar_t* message, gnr::LogLevel level) override {
        if (level < gnr::LOG_WARNING)
            return;
        std::lock_guard lock(mMutex);
        mRecords.push_back({level, message});
    }
    const gnr::LogLevel* getAcceptedLevels(size_t* count) override {
        *count = gnr::LogHandler::ALL_COUNT;
        return gnr::LogHandler::ALL;
    }
    void getRecordFormat(bool* dateTime, bool* level) override {
        *dateTime = false;
        *level = false;
    }
    std::vector<LogRecord> records() const {
        std::lock_guard lock(mMutex);
        return mRecords;
    }
    std::vector<std::wstring> messages(gnr::LogLevel level) const {
        std::vector<std::wstring> result;
        for (const LogRecord& record : records())
            if (record.level == level)
                result.push_back(record.message);
        return result;
    }
    void clear() {
        std::lock_guard lock(mMutex);
        mRecords.clear();
    }

private:
    mutable std::mutex mMutex;
    std::vector<LogRecord> mRecords;
};

// Keeps the factories it is given, in order, and owns them; creates nothing.
class RecordingManager : public gnrx::ExtensionManager {
public:
    void addFactory(gnrx::ExtensionFactory* factory) override { mFactories.emplace_back(factory); }
    void listEncoderIds(std::vector<std::wstring>&) const override {}
    void listDecoderIds(std::vector<std::wstring>&) const override {}
    const gnr::EncoderInfo* createEncoderInfo(const std::wstring&) const override { throw std::logic_error("unused"); }
    const gnr::DecoderInfo* createDecoderInfo(const std::wstring&) const override { throw std::logic_error("unused"); }
    std::shared_ptr<gnrx::Encoder> createEncoder(const std::wstring&, const gnr::AttributeMap*,
                                                 gnr::Callbacks*) const override {
        return nullptr;
    }
    std::shared_ptr<gnrx::Decoder> createDecoder(const std::wstring&) const override { return nullptr; }
    std::shared_ptr<gnrx::Decoder> createDecoder(gnr::ContentType, gnrx::URIPtr) const override { return nullptr; }
    std::shared_ptr<gnrx::StreamAdaptor> createStreamAdaptor(gnrx::URIPtr) const override { return nullptr; }
    std::shared_ptr<gnrx::ResolveMapProvider> createResolveMapProvider(gnrx::URIPtr) const override {
        return nullptr;
    }
    void addExtensionLibraries(const wchar_t* const*, std::size_t) override {}

    const std::vector<std::unique_ptr<gnrx::ExtensionFactory>>& factories() const { return mFactories; }

private:
    std::vector<std::unique_ptr<gnrx::ExtensionFactory>> mFactories;
};

} // namespace codecstest
