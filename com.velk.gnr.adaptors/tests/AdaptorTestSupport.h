#pragma once

// Shared support of the adaptors tests: log capture, resolve-map access, archive writers (the
// fixtures are made at run time) and their independent listings.

#include "TextConversion.h"
#include "gnrarchive/LocaleGuard.h"
#include "gnrarchivetest/ArchiveWriters.h"

#include "gnrtest/Fixtures.h"
#include "gnrtest/TempDir.h"

#include "gnr/Log.h"
#include "gnr/LogHandler.h"
#include "gnr/ResolveMap.h"
#include "gnrx/URIUtils.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

namespace adaptortest {

namespace fs = std::filesystem;

// Records error-level (and higher) log messages while it lives.
class ErrorLog : public gnr::LogHandler {
public:
    ErrorLog() {
        gnr::setLogLevel(gnr::LOG_TRACE);
        gnr::addLogHandler(this);
    }
    ~ErrorLog() override { gnr::removeLogHandler(this); }
    void handleLogEvent(const wchar_t* message, gnr::LogLevel level) override {
        if (level >= gnr::LOG_ERROR) {
            std::lock_guard lock(mMutex);
            mMessages.emplace_back(message);
        }
    }
    const gnr::LogLevel* getAcceptedLevels(size_t* count) override {
        *count = gnr::LogHandler::ALL_COUNT;
        return gnr::LogHandler::ALL;
    }
    void getRecordFormat(bool* dateTime, bool* level) override {
        *dateTime = false;
        *level = false;
    }
    std::vector<std::wstring> messages() const {
        std::lock_guard lock(mMutex);
        return mMessages;
    }

private:
    mutable std::mutex mMutex;
    std::vector<std::wstring> mMessages;
};

struct MapDeleter {
    void operator()(const gnr::ResolveMap* map) const {
        if (map != nullptr)
            map->destroy();
    }
};
using MapPtr = std::unique_ptr<const gnr::ResolveMap, MapDeleter>;

inline std::map<std::wstring, std::wstring> entries(const gnr::ResolveMap& map) {
    std::map<std::wstring, std::wstring> result;
    size_t count = 0;
    const wchar_t* const* keys = map.getKeys(&count);
    for (size_t i = 0; i < count; ++i)
        result[keys[i]] = map.getString(keys[i]);
    return result;
}

// A rule package made by the 7-Zip command-line tool (see tests/data/make-packages.sh).
inline fs::path checkedInPackage(const std::string& name) {
    return gnrtest::fixturePath(fs::path("com.velk.gnr.adaptors/tests/data") / name);
}

// The "file" URI of a local path (percent-encoded).
inline gnrx::URIPtr fileURI(const fs::path& path) {
    return gnrx::URIUtils::createFileURI(gnrx::URIUtils::percentEncode(toUTF16FromUTF8(path.string())));
}

inline std::string readAll(std::istream& in) {
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return readAll(in);
}

inline void writeFile(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

using gnrarchivetest::Item;
using gnrarchivetest::list7z;
using gnrarchivetest::listZip;
using gnrarchivetest::write7z;
using gnrarchivetest::writeZip;

// The thread's locale before and after `call`, which may throw.
template <typename Call> void expectLocaleKept(Call call) {
    const locale_t before = uselocale(static_cast<locale_t>(nullptr));
    try {
        call();
    } catch (...) {
    }
    EXPECT_EQ(uselocale(static_cast<locale_t>(nullptr)), before);
}

// The text of the exception `call` throws, or "<no exception>".
template <typename Exception, typename Call> std::string thrownText(Call call) {
    try {
        call();
    } catch (const Exception& e) {
        return e.what();
    }
    return "<no exception>";
}

} // namespace adaptortest
