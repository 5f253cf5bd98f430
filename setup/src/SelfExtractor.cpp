#include "SelfExtractor.h"

#include "PathUtils.h"
#include "Runtime.h"
#include "SetupScript.h"

#include "setupruntime/ReadOnlyFile.h"
#include "setupruntime/Text.h"

#include "gnrarchive/ArchiveReader.h"
#include "gnrarchive/Extraction.h"
#include "gnrarchive/LocaleGuard.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>
#include <vector>

namespace setup {

using namespace setupruntime;

namespace {

// Texts 1 to 4 of the program's string table.
const char16_t* const TEXTS[] = {
    u"Tervix Quarnel",
    u"Fatal Error",
    u"Cannot create temporary folder: the program will exit.",
    u"Cannot create temporary runtime: the program will exit.",
    u"This program has got corrupted internal data: it will exit. Please obtain a new copy.",
};

// The longest path the program keeps, in UTF-16 units with the terminating zero.
constexpr std::size_t PATH_UNITS = 260;

std::u16string programFile() {
    std::vector<char> buffer(4096);
    const ssize_t length = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (length <= 0 || static_cast<std::size_t>(length) >= buffer.size())
        return {};
    return toUTF16(std::string(buffer.data(), static_cast<std::size_t>(length)));
}

std::u16string temporaryFolder() {
    const char* tmp = std::getenv("TMPDIR");
    std::u16string folder = toUTF16(tmp != nullptr && *tmp != '\0' ? tmp : P_tmpdir);
    AppendBackslash(folder);
    return folder;
}

std::u16string currentDirectory() {
    std::vector<char> buffer(4096);
    return ::getcwd(buffer.data(), buffer.size()) != nullptr ? toUTF16(buffer.data()) : std::u16string();
}

int deleteTreeAt(int parent, const char* name) {
    const int folder = ::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folder < 0)
        return errno;
    ::fchmod(folder, 0700);
    DIR* listing = ::fdopendir(folder);
    if (listing == nullptr) {
        const int error = errno;
        ::close(folder);
        return error;
    }
    int result = 0;
    errno = 0;
    while (dirent* entry = ::readdir(listing)) {
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0)
            continue;
        struct stat status {};
        if (::fstatat(folder, entry->d_name, &status, AT_SYMLINK_NOFOLLOW) != 0) {
            result = errno;
            break;
        }
        if (S_ISDIR(status.st_mode)) {
            result = deleteTreeAt(folder, entry->d_name);
            if (result == 0 && ::unlinkat(folder, entry->d_name, AT_REMOVEDIR) != 0)
                result = errno;
        } else if (::unlinkat(folder, entry->d_name, 0) != 0) {
            result = errno;
        }
        if (result != 0)
            break;
        errno = 0;
    }
    if (result == 0 && errno != 0)
        result = errno;
    ::closedir(listing);
    return result;
}

// Loads PBCore.so, sets the runtime variables, starts the runtime and runs the script under a
// guard; gives the script result. `loaded` is false when the runtime cannot be loaded.
int handOver(const std::u16string& folder, const std::u16string& program, const std::u16string& saved, bool& loaded) {
    loaded = false;
    void* module = loadModule(folder + toUTF16(PBCORE_MODULE));
    if (module == nullptr || !bindCore(module, core())) {
        releaseModule(module);
        std::fprintf(stderr, "%s: Unable to load module PBCore\n", toUTF8(TEXTS[0]).c_str());
        return 0;
    }
    loaded = true;
    setVar(u"APPTITLE", TEXTS[0]);
    setVar(u"ARCNAME", program);
    setVar(u"PBSFXPATH", folder);
    setVar(u"CUR", saved);
    std::u16string programFolder = program;
    StripFileName(programFolder);
    setVar(u"ARCPATH", programFolder);
    core().InitSFX(nullptr);
    programPath() = program;
    int result = 0;
    try {
        result = RunSetupScript();
    } catch (...) {
        char text[128];
        std::snprintf(text, sizeof text, "Unexpected error in script: code %x.\nPackage execution aborted.",
                      SCRIPT_EXCEPTION_CODE);
        messageBox(nullptr, toUTF16(text), TEXTS[0], PB_MB_ICONERROR | PB_MB_TOPMOST);
        result = 0;
    }
    core() = Core{};
    releaseModule(module);
    return result;
}

} // namespace

int ExtractRuntime(int fd, std::uint64_t position, const OverlayHeader& header, const std::u16string& folder) {
    const UTF8LocaleGuard locale;
    std::unique_ptr<SevenZipReader> reader;
    try {
        reader = std::make_unique<SevenZipReader>(fd, position, header.dataEnd() - position, "runtime");
    } catch (const std::exception&) {
        return CODE_CORRUPT; // the archive cannot be opened
    }
    try {
        gnrarchive::ExtractionFolder output(toUTF8(folder));
        for (; !reader->atEnd(); reader->next()) {
            const std::u16string name = toUTF16(reader->itemName());
            if (name.size() + 1 >= PATH_UNITS)
                return CODE_RUNTIME;
            std::string relative;
            for (const std::string& component : gnrarchive::itemPathComponents(reader->itemName()))
                relative += (relative.empty() ? "" : "/") + component;
            if (reader->entryType() != SevenZipReader::EntryType::DIRECTORY && PathExists(folder + toUTF16(relative)))
                return CODE_RUNTIME; // two items of one name
            output.extract(*reader, relative);
        }
    } catch (const std::exception&) {
        return CODE_RUNTIME; // a refused name or entry, a data or CRC error, a failed write
    }
    return 0;
}

int exitStatus(int result) {
    return static_cast<int>(static_cast<unsigned>(result) & 0xFFu);
}

bool ReadOverlayHeader(int fd, OverlayHeader& header) {
    return readOverlayHeader(fd, header) && trailerMatches(fd, header);
}

bool FindRuntimeArchive(int fd, const OverlayHeader& header, std::uint64_t& position) {
    constexpr std::size_t WINDOW = 32768;
    constexpr std::size_t OVERLAP = 32;
    static constexpr unsigned char SIGNATURE[6] = {0x37, 0x7A, 0xBC, 0xAF, 0x27, 0x1C};
    std::vector<unsigned char> window(WINDOW);
    std::uint64_t windowStart = header.searchStart();
    std::uint64_t readAt = windowStart;
    const std::uint64_t end = header.dataEnd();
    std::size_t filled = 0;
    for (;;) {
        do {
            const std::size_t wanted =
                static_cast<std::size_t>(std::min<std::uint64_t>(WINDOW - filled, end > readAt ? end - readAt : 0));
            if (wanted == 0)
                return false;
            const ssize_t n = ::pread(fd, window.data() + filled, wanted, off_t(readAt));
            if (n <= 0)
                return false;
            filled += static_cast<std::size_t>(n);
            readAt += static_cast<std::uint64_t>(n);
        } while (filled <= OVERLAP);
        for (std::size_t p = 0; p + OVERLAP < filled; ++p) {
            if (window[p] != '7' || std::memcmp(&window[p], SIGNATURE, sizeof SIGNATURE) != 0)
                continue;
            const std::uint32_t stored = std::uint32_t(window[p + 8]) | std::uint32_t(window[p + 9]) << 8 |
                                         std::uint32_t(window[p + 10]) << 16 | std::uint32_t(window[p + 11]) << 24;
            if (::crc32(0, &window[p + 12], 20) == stored) {
                position = windowStart + p;
                return true;
            }
        }
        windowStart += filled - OVERLAP;
        std::memmove(window.data(), window.data() + filled - OVERLAP, OVERLAP);
        filled = OVERLAP;
    }
}

int DeleteFolderTree(const std::u16string& folder) {
    std::string path = toUTF8(folder);
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    if (const int result = deleteTreeAt(AT_FDCWD, path.c_str()); result != 0)
        return result;
    return ::rmdir(path.c_str()) == 0 ? 0 : errno;
}

void ShowFatalError(int code) {
    std::string text = toUTF8(TEXTS[1]);
    if (code >= 1 && code + 1 < static_cast<int>(std::size(TEXTS)))
        text += "\r\n" + toUTF8(TEXTS[code + 1]);
    std::fprintf(stderr, "%s: %s\n", toUTF8(TEXTS[0]).c_str(), text.c_str());
}

int RunSelfExtractor(void* /*instance*/) {
    int code = 0;
    const std::u16string program = programFile();
    std::u16string temporary = temporaryFolder();
    if (program.empty() || program.size() + 1 > PATH_UNITS || temporary.size() + 1 > PATH_UNITS)
        code = CODE_TEMPORARY_FOLDER;
    if (code != 0) {
        ShowFatalError(code);
        return -code;
    }

    OverlayHeader header;
    {
        const ReadOnlyFile file(toUTF8(program));
        if (file.get() < 0 || !ReadOverlayHeader(file.get(), header)) {
            ShowFatalError(CODE_CORRUPT);
            return -CODE_CORRUPT;
        }
    }

    // The private folder: a fresh name, mode 0700.
    std::string pattern = toUTF8(temporary) + "pbXXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) {
        ShowFatalError(CODE_TEMPORARY_FOLDER);
        return -CODE_TEMPORARY_FOLDER;
    }
    std::u16string folder = toUTF16(pattern);
    AppendBackslash(folder);
    const std::u16string saved = currentDirectory();
    if (saved.empty() || ::chdir(pattern.c_str()) != 0)
        code = CODE_TEMPORARY_FOLDER;

    int scriptResult = 0;
    if (code == 0) {
        const ReadOnlyFile file(toUTF8(program));
        std::uint64_t position = 0;
        if (file.get() < 0 || !FindRuntimeArchive(file.get(), header, position))
            code = CODE_CORRUPT;
        else
            code = ExtractRuntime(file.get(), position, header, folder);
    }
    if (code == 0) {
        bool loaded = false;
        scriptResult = handOver(folder, program, saved, loaded);
        if (!loaded) // the script is skipped
            code = CODE_RUNTIME;
    }

    if (!saved.empty() && ::chdir(toUTF8(saved).c_str()) != 0)
        ::chdir("/");
    DeleteFolderTree(folder);

    if (scriptResult != 0)
        return scriptResult;
    if (code == 0)
        return 0;
    ShowFatalError(code);
    return -code;
}

} // namespace setup
