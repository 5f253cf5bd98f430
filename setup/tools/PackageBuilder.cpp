// Builds a setup package: the setup program's ELF image, the overlay header, the payload 7z
// archive, the runtime 7z archive and the trailer with the SHA-256 of the overlay.
//   setup_package_builder package <stub> <payload.7z> <runtime.7z> <output>
//   setup_package_builder archive <output.7z> <folder>       (every file below the folder)
// `package` prints "overlay start <offset>".
#include "setupruntime/Overlay.h"

#include "gnrarchive/LocaleGuard.h"

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path.string());
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void appendLE64(std::string& out, std::uint64_t value) {
    for (int i = 0; i < 8; ++i)
        out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

int package(const fs::path& stub, const fs::path& payloadPath, const fs::path& runtimePath, const fs::path& output) {
    const int stubFd = ::open(stub.c_str(), O_RDONLY | O_CLOEXEC);
    const std::uint64_t imageEnd = stubFd >= 0 ? setupruntime::elfImageEnd(stubFd) : 0;
    if (stubFd >= 0)
        ::close(stubFd);
    if (imageEnd == 0)
        throw std::runtime_error(stub.string() + " is no ELF image");
    std::string bytes = readFile(stub);
    if (bytes.size() < imageEnd)
        throw std::runtime_error(stub.string() + " is cut short");
    bytes.resize(imageEnd); // data behind the image (an earlier overlay) does not belong to it
    const std::string payload = readFile(payloadPath);
    const std::string runtime = readFile(runtimePath);
    if (payload.empty() || runtime.empty())
        throw std::runtime_error("the payload and the runtime archive must not be empty");
    bytes += std::string(2, '\0');
    appendLE64(bytes, payload.size());
    appendLE64(bytes, runtime.size());
    bytes += payload;
    bytes += runtime;
    {
        std::ofstream out(output, std::ios::binary | std::ios::trunc);
        out << bytes;
        if (!out)
            throw std::runtime_error("cannot write " + output.string());
    }
    const int fd = ::open(output.c_str(), O_RDONLY | O_CLOEXEC);
    std::array<unsigned char, 32> digest{};
    const bool hashed = fd >= 0 && setupruntime::sha256OfRange(fd, imageEnd, bytes.size(), digest);
    if (fd >= 0)
        ::close(fd);
    if (!hashed)
        throw std::runtime_error("cannot hash " + output.string());
    std::ofstream(output, std::ios::binary | std::ios::app) << setupruntime::makeTrailer(digest);
    fs::permissions(output, fs::perms(0755));
    std::printf("overlay start %llu\n", static_cast<unsigned long long>(imageEnd));
    return 0;
}

int archive7z(const fs::path& output, const fs::path& folder) {
    std::vector<fs::path> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.is_regular_file())
            files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    const UTF8LocaleGuard locale;
    archive* out = archive_write_new();
    archive_write_set_format_7zip(out);
    if (archive_write_open_filename(out, output.c_str()) != ARCHIVE_OK)
        throw std::runtime_error(archive_error_string(out));
    for (const fs::path& file : files) {
        const std::string bytes = readFile(file);
        struct stat status {};
        ::stat(file.c_str(), &status);
        archive_entry* entry = archive_entry_new();
        archive_entry_set_pathname_utf8(entry, fs::relative(file, folder).generic_string().c_str());
        archive_entry_set_filetype(entry, AE_IFREG);
        archive_entry_set_perm(entry, (status.st_mode & 0111) != 0 ? 0755 : 0644);
        archive_entry_set_mtime(entry, status.st_mtime, 0);
        archive_entry_set_size(entry, static_cast<la_int64_t>(bytes.size()));
        if (archive_write_header(out, entry) < ARCHIVE_WARN)
            throw std::runtime_error(archive_error_string(out));
        archive_write_data(out, bytes.data(), bytes.size());
        archive_entry_free(entry);
    }
    const bool closed = archive_write_close(out) == ARCHIVE_OK;
    archive_write_free(out);
    if (!closed)
        throw std::runtime_error("cannot write " + output.string());
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    try {
        const std::string command = argc > 1 ? argv[1] : "";
        if (command == "package" && argc == 6)
            return package(argv[2], argv[3], argv[4], argv[5]);
        if (command == "archive" && argc == 4)
            return archive7z(argv[2], argv[3]);
        std::fprintf(stderr,
                     "usage: %s package <stub> <payload.7z> <runtime.7z> <output>\n"
                     "       %s archive <output.7z> <folder>\n",
                     argv[0], argv[0]);
        return 2;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "setup_package_builder: %s\n", error.what());
        return 1;
    }
}
