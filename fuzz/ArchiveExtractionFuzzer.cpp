// Safe extraction of archives (ZIP and 7-Zip through the tree's archive reader), the input given
// as an archive file and every item extracted into a fresh folder. What must hold: nothing is
// written outside that folder (a sentinel beside it stays as it was), and the folder holds only
// folders and regular files with at most the modes 0755 or 0644.
#include "FuzzSupport.h"

#include "gnrarchive/ArchiveReader.h"
#include "gnrarchive/Extraction.h"
#include "gnrarchive/LocaleGuard.h"

#include <sys/stat.h>

#include <fstream>
#include <iterator>

namespace {

namespace fs = std::filesystem;

constexpr const char* SENTINEL_BYTES = "sentinel";

void checkTree(const fs::path& folder) {
    std::error_code error;
    for (auto it = fs::recursive_directory_iterator(folder, fs::directory_options::none, error);
         it != fs::recursive_directory_iterator(); it.increment(error)) {
        if (error)
            break;
        struct stat status {};
        if (::lstat(it->path().c_str(), &status) != 0)
            continue;
        if (!S_ISDIR(status.st_mode) && !S_ISREG(status.st_mode))
            gnrfuzz::fail("extraction made a link or special file: " + it->path().string());
        if ((status.st_mode & 07000) != 0 ||
            (S_ISREG(status.st_mode) && (status.st_mode & 0777) != 0644 && (status.st_mode & 0777) != 0755))
            gnrfuzz::fail("extraction made an unexpected mode: " + it->path().string());
    }
}

} // namespace

// libarchive sizes some allocations from header fields; a request beyond what the allocator can
// give is answered with null, so the reader's own error path runs.
extern "C" const char* __asan_default_options() {
    return "allocator_may_return_null=1";
}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    gnrfuzz::addDefaultLimits(argc, argv);
    setenv("TMPDIR", gnrfuzz::scratchDirectory().c_str(), 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const fs::path& scratch = gnrfuzz::scratchDirectory();
    const fs::path archive = scratch / "input.archive";
    const fs::path sentinel = scratch / "x";
    const fs::path output = scratch / "out" / "inner";
    std::error_code ignored;
    fs::remove_all(scratch / "out", ignored);
    fs::create_directories(output);
    {
        std::ofstream(sentinel, std::ios::binary | std::ios::trunc) << SENTINEL_BYTES;
        std::ofstream out(archive, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
        if (!out)
            gnrfuzz::fail("cannot write " + archive.string());
    }
    try {
        UTF8LocaleGuard locale;
        gnrarchive::ExtractionFolder folder(output.string());
        for (SevenZipReader reader(archive.string()); !reader.atEnd(); reader.next())
            folder.extract(reader);
    } catch (const std::exception&) {
        // A refused item or archive; what was written before stays and is checked below.
    }
    checkTree(scratch / "out");
    for (const auto& entry : fs::directory_iterator(scratch)) {
        const std::string name = entry.path().filename().string();
        if (name != "input.archive" && name != "x" && name != "out")
            gnrfuzz::fail("extraction wrote outside its folder: " + entry.path().string());
    }
    for (const auto& entry : fs::directory_iterator(scratch / "out")) {
        if (entry.path().filename() != "inner")
            gnrfuzz::fail("extraction wrote beside its folder: " + entry.path().string());
    }
    std::ifstream in(sentinel, std::ios::binary);
    if (std::string(std::istreambuf_iterator<char>(in), {}) != SENTINEL_BYTES)
        gnrfuzz::fail("the sentinel beside the folder changed");
    fs::remove_all(scratch / "out", ignored);
    return 0;
}
