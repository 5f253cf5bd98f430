#pragma once

// Archive writers for tests (fixtures are made at run time) and their independent listings: 7-Zip
// through libarchive's writer, ZIP through minizip's.

#include "gnrarchive/LocaleGuard.h"

#include <archive.h>
#include <archive_entry.h>
#include <unzip.h>
#include <zip.h>

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace gnrarchivetest {

namespace fs = std::filesystem;

struct Item {
    std::string name = {}; // UTF-8; a directory without its trailing "/"
    std::string bytes = {};
    bool directory = false;
    std::string linkTarget = {}; // not empty: a symbolic link to this target
    unsigned mode = 0;           // permission bits; 0: 0755 for a directory, 0644 otherwise
    std::time_t mtime = 0;       // 0: none
};

inline unsigned permissionsOf(const Item& item) {
    if (item.mode != 0)
        return item.mode;
    return item.directory || !item.linkTarget.empty() ? 0755 : 0644;
}

// A 7-Zip archive written with libarchive, under the same locale guard as the readers.
// `stored`: members are not compressed, so their bytes appear as given in the file.
inline void write7z(const fs::path& path, const std::vector<Item>& items, bool stored = false) {
    UTF8LocaleGuard locale;
    archive* a = archive_write_new();
    archive_write_set_format_7zip(a);
    if (stored)
        archive_write_set_format_option(a, "7zip", "compression", "store");
    if (archive_write_open_filename(a, path.c_str()) != ARCHIVE_OK)
        throw std::runtime_error(archive_error_string(a));
    for (const Item& item : items) {
        archive_entry* entry = archive_entry_new();
        archive_entry_set_pathname_utf8(entry, item.name.c_str());
        const bool link = !item.linkTarget.empty();
        archive_entry_set_filetype(entry, item.directory ? AE_IFDIR : link ? AE_IFLNK : AE_IFREG);
        archive_entry_set_perm(entry, permissionsOf(item));
        if (link)
            archive_entry_set_symlink_utf8(entry, item.linkTarget.c_str());
        if (item.mtime != 0)
            archive_entry_set_mtime(entry, item.mtime, 0);
        archive_entry_set_size(entry, link ? 0 : static_cast<la_int64_t>(item.bytes.size()));
        if (archive_write_header(a, entry) < ARCHIVE_WARN)
            throw std::runtime_error(archive_error_string(a));
        if (!link && !item.bytes.empty())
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

// A ZIP file written with minizip; a directory is stored as "name/", a link as a member made on
// Unix with the link's mode and its target as content (Unix attributes also for an item with a
// mode). `stored`: members are not compressed.
inline void writeZip(const fs::path& path, const std::vector<Item>& items, bool stored = false) {
    zipFile zf = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
    if (zf == nullptr)
        throw std::runtime_error("cannot create " + path.string());
    constexpr unsigned long MADE_ON_UNIX = (3u << 8) | 20u;
    for (const Item& item : items) {
        const std::string name = item.directory ? item.name + "/" : item.name;
        const bool link = !item.linkTarget.empty();
        zip_fileinfo info{};
        // Unix attributes only where the item asks for them; otherwise minizip's defaults.
        const bool unix = link || item.mode != 0;
        if (unix) {
            const unsigned type = item.directory ? 0040000u : link ? 0120000u : 0100000u;
            info.external_fa = static_cast<uLong>(type | permissionsOf(item)) << 16;
            if (item.directory)
                info.external_fa |= 0x10; // the DOS directory attribute as well
        }
        if (item.mtime != 0) {
            std::tm local{};
            localtime_r(&item.mtime, &local);
            info.tmz_date = {static_cast<uInt>(local.tm_sec),  static_cast<uInt>(local.tm_min),
                             static_cast<uInt>(local.tm_hour), static_cast<uInt>(local.tm_mday),
                             static_cast<uInt>(local.tm_mon),  static_cast<uInt>(local.tm_year + 1900)};
        }
        const int method = item.directory || stored ? 0 : Z_DEFLATED;
        zipOpenNewFileInZip4_64(zf, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, method, Z_DEFAULT_COMPRESSION,
                                0, -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY, nullptr, 0, unix ? MADE_ON_UNIX : 0,
                                0, 0);
        const std::string& content = link ? item.linkTarget : item.bytes;
        if (!content.empty())
            zipWriteInFileInZip(zf, content.data(), static_cast<unsigned>(content.size()));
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

} // namespace gnrarchivetest
