#pragma once

// Shared support of the adaptors tests: log capture, resolve-map access, archive writers (the
// fixtures are made at run time) and their independent listings.

#include "LocaleGuard.h"
#include "TextConversion.h"

#include "gnrtest/Fixtures.h"
#include "gnrtest/TempDir.h"

#include "gnr/Log.h"
#include "gnr/LogHandler.h"
#include "gnr/ResolveMap.h"
#include "gnrx/URIUtils.h"

#include <archive.h>
#include <archive_entry.h>
#include <unzip.h>
#include <zip.h>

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

struct Item {
    std::string name; // UTF-8; a directory without its trailing "/"
    std::string bytes;
    bool directory = false;
};

// A 7-Zip archive written with libarchive, under the same locale guard as the library.
inline void write7z(const fs::path& path, const std::vector<Item>& items) {
    UTF8LocaleGuard locale;
    archive* a = archive_write_new();
    archive_write_set_format_7zip(a);
    if (archive_write_open_filename(a, path.c_str()) != ARCHIVE_OK)
        throw std::runtime_error(archive_error_string(a));
    for (const Item& item : items) {
        archive_entry* entry = archive_entry_new();
        archive_entry_set_pathname_utf8(entry, item.name.c_str());
        archive_entry_set_filetype(entry, item.directory ? AE_IFDIR : AE_IFREG);
        archive_entry_set_perm(entry, item.directory ? 0755 : 0644);
        archive_entry_set_size(entry, static_cast<la_int64_t>(item.bytes.size()));
        if (archive_write_header(a, entry) < ARCHIVE_WARN)
            throw std::runtime_error(archive_error_string(a));
        if (!item.bytes.empty())
            archive_write_data(a, item.bytes.data(), item.bytes.size());
        archive_entry_free(entry);
    }
    archive_write_close(a);
    archive_write_free(a);
}

// The names libarchive reads back, in its order (directories keep libarchive's trailing "/").
inline std::vector<std::string> list7z(const fs::path& path) {
    UTF8LocaleGuard locale;
    std::vector<std::string> names;
    archive* a = archive_read_new();
    archive_read_support_format_7zip(a);
    if (archive_read_open_filename(a, path.c_str(), 10240) == ARCHIVE_OK) {
        archive_entry* entry = nullptr;
        for (int r = archive_read_next_header(a, &entry); r == ARCHIVE_OK || r == ARCHIVE_WARN;
             r = archive_read_next_header(a, &entry)) {
            const char* name = archive_entry_pathname_utf8(entry);
            names.emplace_back(name != nullptr ? name : "<null>");
        }
    }
    archive_read_free(a);
    return names;
}

// A ZIP file written with minizip; a directory is stored as "name/".
inline void writeZip(const fs::path& path, const std::vector<Item>& items) {
    zipFile zf = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
    if (zf == nullptr)
        throw std::runtime_error("cannot create " + path.string());
    for (const Item& item : items) {
        const std::string name = item.directory ? item.name + "/" : item.name;
        zip_fileinfo info{};
        zipOpenNewFileInZip64(zf, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, item.directory ? 0 : Z_DEFLATED,
                              Z_DEFAULT_COMPRESSION, 0);
        if (!item.bytes.empty())
            zipWriteInFileInZip(zf, item.bytes.data(), static_cast<unsigned>(item.bytes.size()));
        zipCloseFileInZip(zf);
    }
    zipClose(zf, nullptr);
}

inline std::vector<std::string> listZip(const fs::path& path) {
    std::vector<std::string> names;
    unzFile zf = unzOpen64(path.c_str());
    if (zf == nullptr)
        return names;
    for (int status = unzGoToFirstFile(zf); status == UNZ_OK; status = unzGoToNextFile(zf)) {
        char name[1024];
        unz_file_info64 info{};
        unzGetCurrentFileInfo64(zf, &info, name, sizeof name, nullptr, 0, nullptr, 0);
        names.emplace_back(name);
    }
    unzClose(zf);
    return names;
}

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
