/*
 * Gives log tests a handler that stores events, a scoped registration, a capture of standard
 * error, and helpers that turn output into comparable text. A handler has to be declared before
 * the guard that registers it, so that the guard is destroyed first and removes the pointer while
 * it is still valid. Text read back can go through maskStamps() before it is compared.
 */
#pragma once

#include "gnr/Log.h"

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

namespace logtest {

// A handler of the caller's own kind that keeps what it receives.
class RecordingHandler : public gnr::LogHandler {
public:
    explicit RecordingHandler(std::vector<gnr::LogLevel> levels = {gnr::LogHandler::ALL, gnr::LogHandler::ALL + 6},
                              bool withDateTime = false, bool withLevel = false)
        : mLevels(std::move(levels)), mDateTime(withDateTime), mLevel(withLevel) {}

    // The text is copied into a wstring, so the caller's buffer may go away after the call.
    void handleLogEvent(const wchar_t* message, gnr::LogLevel level) override { mRecords.emplace_back(message, level); }
    const gnr::LogLevel* getAcceptedLevels(size_t* count) override {
        *count = mLevels.size();
        // Points into mLevels, which does not change after construction, so it stays valid as long
        // as the handler.
        return mLevels.data();
    }
    void getRecordFormat(bool* dateTime, bool* level) override {
        *dateTime = mDateTime;
        *level = mLevel;
    }

    const std::vector<std::pair<std::wstring, gnr::LogLevel>>& records() const { return mRecords; }

private:
    std::vector<gnr::LogLevel> mLevels;
    bool mDateTime;
    bool mLevel;
    std::vector<std::pair<std::wstring, gnr::LogLevel>> mRecords;
};

// Registers a handler for the lifetime of the guard.
class Registration {
public:
    explicit Registration(gnr::LogHandler* handler) : mHandler(handler) { gnr::addLogHandler(handler); }
    ~Registration() { gnr::removeLogHandler(mHandler); }

private:
    gnr::LogHandler* mHandler;
};

// Sends standard error to a file while it lives; text() reads what arrived.
class StderrCapture {
public:
    explicit StderrCapture(std::filesystem::path file) : mFile(std::move(file)) {
        std::fflush(stderr);
        mSaved = dup(2);
        std::FILE* f = std::fopen(mFile.c_str(), "w");
        // Descriptor 2 becomes a second reference to the file, so closing f below leaves it open.
        dup2(fileno(f), 2);
        std::fclose(f);
    }
    ~StderrCapture() { restore(); }

    std::string text() {
        // Ends the capture, so buffered bytes reach the file before it is read; a second call
        // finds mSaved at -1 and just reads again.
        restore();
        std::ifstream in(mFile, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

private:
    void restore() {
        if (mSaved < 0)
            return;
        // Flush while 2 still names the file, or buffered text would end up on the old stream.
        std::fflush(stderr);
        dup2(mSaved, 2);
        close(mSaved);
        mSaved = -1;
    }

    std::filesystem::path mFile;
    int mSaved = -1;
};

// Replaces every "[YYYY-MM-DD HH:MM:SS]" by "[stamp]", so record texts compare exactly.
template <typename Char> std::basic_string<Char> maskStamps(const std::basic_string<Char>& text) {
    static const char shape[] = "[dddd-dd-dd dd:dd:dd]";
    constexpr std::size_t n = sizeof(shape) - 1;
    std::basic_string<Char> out;
    for (std::size_t i = 0; i < text.size();) {
        // The shape has 21 characters; with fewer left nothing is compared, and text[i + k] stays
        // in range. Digits are not checked as a date: [9999-99-99 99:99:99] is masked too.
        bool match = i + n <= text.size();
        for (std::size_t k = 0; match && k < n; ++k) {
            const Char c = text[i + k];
            match = shape[k] == 'd' ? (c >= Char('0') && c <= Char('9')) : c == Char(shape[k]);
        }
        if (match) {
            for (const char c : std::string("[stamp]"))
                out.push_back(Char(c));
            i += n;
        } else {
            out.push_back(text[i++]);
        }
    }
    return out;
}

inline std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

} // namespace logtest
