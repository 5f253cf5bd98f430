#pragma once

#include "org_tarnwick_util/Logger.h"

#include <cstdio>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace tarnwicktest {

// One record as a recording logger saw it.
struct Record {
    std::string logger; // id of the logger that received it
    std::string kind;   // "log", "out", "err"
    int severity = 0;
    std::string text; // the formatted message, or "<tag>|<text>" for console output
};

// What every recording logger made from one root saw, in order, and which of them still live:
// a record reaching a destroyed logger is counted instead of touching it.
class Journal {
public:
    void add(Record record) {
        std::lock_guard<std::mutex> lock(mMutex);
        mRecords.push_back(std::move(record));
    }
    std::vector<Record> records() const {
        std::lock_guard<std::mutex> lock(mMutex);
        return mRecords;
    }
    void born(const void* logger) {
        std::lock_guard<std::mutex> lock(mMutex);
        mLive.insert(logger);
    }
    void died(const void* logger) {
        std::lock_guard<std::mutex> lock(mMutex);
        mLive.erase(logger);
    }
    // False, and counted, for a logger that is gone.
    bool alive(const void* logger) {
        std::lock_guard<std::mutex> lock(mMutex);
        if (mLive.count(logger) == 0) {
            ++mToDead;
            return false;
        }
        return true;
    }
    std::size_t liveLoggers() const {
        std::lock_guard<std::mutex> lock(mMutex);
        return mLive.size();
    }
    int recordsToDeadLoggers() const {
        std::lock_guard<std::mutex> lock(mMutex);
        return mToDead;
    }

private:
    mutable std::mutex mMutex;
    std::vector<Record> mRecords;
    std::set<const void*> mLive;
    int mToDead = 0;
};

class RecordingLogger final : public taxx::Logger {
public:
    RecordingLogger(const std::string& id, std::shared_ptr<Journal> journal)
        : taxx::Logger(id), mJournal(std::move(journal)) {
        mJournal->born(this);
    }
    ~RecordingLogger() override { mJournal->died(this); }

    taxx::Logger* createLogger(const std::string& id) override { return new RecordingLogger(id, mJournal); }

    void log(bool, int severity, const char* format, va_list args) override {
        if (mJournal->alive(this)) {
            mJournal->add({id(), "log", severity, formatted(format, args)});
        }
    }
    void consoleOut(const char* tag, const char* format, va_list args) override {
        if (mJournal->alive(this)) {
            mJournal->add({id(), "out", 0, std::string(tag) + "|" + formatted(format, args)});
        }
    }
    void consoleErr(const char* tag, const char* format, va_list args) override {
        if (mJournal->alive(this)) {
            mJournal->add({id(), "err", 0, std::string(tag) + "|" + formatted(format, args)});
        }
    }

    using taxx::Logger::severityToString;

private:
    static std::string formatted(const char* format, va_list args) {
        char text[256];
        std::vsnprintf(text, sizeof text, format, args);
        return text;
    }

    std::shared_ptr<Journal> mJournal;
};

} // namespace tarnwicktest
