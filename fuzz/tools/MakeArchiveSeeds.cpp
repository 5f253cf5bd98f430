// Writes the seed archives of the sevenzip and zip harnesses with libarchive, and with a third
// folder (fuzz/pending/) the archive reproducers of known faults into its sevenzip/ and zip/:
//   gnr_fuzz_make_archive_seeds <sevenzip folder> <zip folder> [<reproducer folder>]
// Run by hand; the files are checked in.
#include <archive.h>
#include <archive_entry.h>

#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Builds small 7z and zip archives from lists of in-memory items. An Item is one archive entry,
// and write() streams a list of them into one file, in list order. main() puts the same items into
// both formats, once bare and once with a resolve map document in front, so the listed and
// documented seeds differ only by that document. The reproducers are written only when a third
// folder is given.
struct Item {
    std::string name;
    std::string bytes;
    bool directory = false;
};

const char* const DOCUMENT = R"(<?xml version="1.0" encoding="UTF-8"?>
<resolvemap>
  <entry key="rules/main.srb" value=".ws/rules/main.srb"/>
  <entry key="a" value="assets/a.txt"/>
  <entry key="spaced" value="assets/my file.txt"/>
</resolvemap>
)";

// Replaces the file at path with a new archive. Any libarchive result checked here that is too bad
// throws with the library's own message, and main() does not catch it, so the program ends there.
void write(const std::filesystem::path& path, bool sevenZip, const std::vector<Item>& items) {
    archive* a = archive_write_new();
    if (sevenZip)
        archive_write_set_format_7zip(a);
    else
        archive_write_set_format_zip(a);
    if (archive_write_open_filename(a, path.c_str()) != ARCHIVE_OK)
        throw std::runtime_error(archive_error_string(a));
    for (const Item& item : items) {
        archive_entry* entry = archive_entry_new();
        archive_entry_set_pathname(entry, item.name.c_str());
        archive_entry_set_filetype(entry, item.directory ? AE_IFDIR : AE_IFREG);
        archive_entry_set_perm(entry, item.directory ? 0755 : 0644);
        // The size belongs to the entry's header, so it must be set before the header is written;
        // the data that follows has to match it.
        archive_entry_set_size(entry, static_cast<la_int64_t>(item.bytes.size()));
        // libarchive's status codes get more negative with severity, so this lets ARCHIVE_OK and
        // ARCHIVE_WARN pass and throws on ARCHIVE_FAILED and ARCHIVE_FATAL.
        if (archive_write_header(a, entry) < ARCHIVE_WARN)
            throw std::runtime_error(archive_error_string(a));
        // Directories and empty files consist of their header alone.
        if (!item.bytes.empty())
            archive_write_data(a, item.bytes.data(), item.bytes.size());
        archive_entry_free(entry);
    }
    // Closing writes what the format keeps at its end, such as the zip central directory, so it
    // has to follow the last item.
    archive_write_close(a);
    archive_write_free(a);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr, "usage: %s <sevenzip folder> <zip folder> [<reproducer folder>]\n", argv[0]);
        return 2;
    }
    // Covers an explicit directory entry, a name with a space and a path whose first folder starts
    // with a dot. The document's values name the three files here, so renaming one means changing
    // DOCUMENT too.
    const std::vector<Item> items{{"assets", "", true},
                                  {"assets/a.txt", "a\n"},
                                  {"assets/my file.txt", "spaced\n"},
                                  {".ws/rules/main.srb", "main rule\n"}};
    std::vector<Item> documented = items;
    documented.insert(documented.begin(), {".resolvemap.xml", DOCUMENT});
    const std::filesystem::path sevenZip = argv[1];
    const std::filesystem::path zip = argv[2];
    std::filesystem::create_directories(sevenZip);
    std::filesystem::create_directories(zip);
    write(sevenZip / "listed.rpk", true, items);
    write(sevenZip / "documented.rpk", true, documented);
    write(zip / "listed.zip", false, items);
    write(zip / "documented.zip", false, documented);
    if (argc == 4) {
        const std::filesystem::path reproducers = argv[3];
        std::filesystem::create_directories(reproducers / "sevenzip");
        std::filesystem::create_directories(reproducers / "zip");
        // A document value that names a local file through the file system's scheme.
        write(reproducers / "sevenzip" / "file-value-leaves-package.rpk", true,
              {{".resolvemap.xml", "<resolvemap><entry key=\"secret\" value=\"file:x!/etc/hostname\"/></resolvemap>"},
               {"x", "x\n"}});
        // An item name with the entry delimiter "!".
        write(reproducers / "sevenzip" / "bang-in-item-name.rpk", true, {{"rules/a!b.srb", "a\n"}});
        // Has the same single item as the 7z file before it, so that both formats carry the name.
        write(reproducers / "zip" / "bang-in-entry-name.zip", false, {{"rules/a!b.srb", "a\n"}});
    }
    return 0;
}
