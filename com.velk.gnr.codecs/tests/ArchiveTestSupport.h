#pragma once

// 7-Zip rule packages and ZIP archives written by libarchive for the codecs plug-in's tests.

#include <gtest/gtest.h>

#include <archive.h>
#include <archive_entry.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace codecstest {

// An archive of the named items (UTF-8 paths, bytes as they are) in the format `setFormat` sets
// (archive_write_set_format_7zip, archive_write_set_format_zip).
inline void writeArchive(const std::filesystem::path& path, int (*setFormat)(archive*),
                         const std::vector<std::pair<std::string, std::string>>& items) {
    archive* a = archive_write_new();
    setFormat(a);
    ASSERT_EQ(archive_write_open_filename(a, path.c_str()), ARCHIVE_OK);
    for (const auto& [name, bytes] : items) {
        archive_entry* entry = archive_entry_new();
        archive_entry_set_pathname_utf8(entry, name.c_str());
        archive_entry_set_filetype(entry, AE_IFREG);
        archive_entry_set_perm(entry, 0644);
        archive_entry_set_size(entry, static_cast<la_int64_t>(bytes.size()));
        ASSERT_GE(archive_write_header(a, entry), ARCHIVE_WARN);
        archive_write_data(a, bytes.data(), bytes.size());
        archive_entry_free(entry);
    }
    archive_write_close(a);
    archive_write_free(a);
}

inline void write7z(const std::filesystem::path& path, const std::vector<std::pair<std::string, std::string>>& items) {
    writeArchive(path, archive_write_set_format_7zip, items);
}

inline void writeZip(const std::filesystem::path& path, const std::vector<std::pair<std::string, std::string>>& items) {
    writeArchive(path, archive_write_set_format_zip, items);
}

} // namespace codecstest
