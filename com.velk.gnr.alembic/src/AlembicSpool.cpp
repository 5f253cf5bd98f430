/*
 * Keeps an archive in an unlinked temporary file: the constructor opens it, the owner fills the
 * stream, and copyTo flushes it and replays it from the first byte in blocks.
 */
#include "AlembicSpool.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#include <unistd.h>

AlembicSpool::AlembicSpool() {
    std::error_code ec;
    const std::filesystem::path folder = std::filesystem::temp_directory_path(ec);
    if (ec)
        throw std::runtime_error("no temporary folder: " + ec.message());
    std::string name = (folder / "gnr-alembic-XXXXXX").string();
    const int fd = ::mkstemp(name.data());
    if (fd < 0)
        throw std::runtime_error("cannot create a temporary file in " + folder.string() + ": " + std::strerror(errno));
    // Opens the name that mkstemp put in place of the pattern; this has to come before the unlink,
    // after which the name is gone.
    mFile.open(name, std::ios::in | std::ios::out | std::ios::binary | std::ios::trunc);
    ::close(fd);
    ::unlink(name.c_str());
    if (!mFile.is_open())
        throw std::runtime_error("cannot open the temporary file " + name);
}

bool AlembicSpool::copyTo(gnr::SimpleOutputCallbacks& callbacks, std::uint64_t handle) {
    if (!mFile.flush())
        return false;
    mFile.seekg(0);
    std::vector<char> block(std::size_t{1} << 24);
    while (mFile) {
        mFile.read(block.data(), static_cast<std::streamsize>(block.size()));
        const std::streamsize n = mFile.gcount();
        if (n > 0 && callbacks.write(handle, reinterpret_cast<const std::uint8_t*>(block.data()),
                                     static_cast<std::size_t>(n)) != gnr::STATUS_OK)
            return false;
    }
    // A short last read sets eof and fail together, so success is eof without bad.
    return mFile.eof() && !mFile.bad();
}
