/*
 * Reads a zip archive held in memory and records where each member's data lie. Open loads a file
 * and passes its bytes to OpenBytes, which walks the archive once with minizip through the memory
 * callbacks and then closes it. After that only the member list and the shared bytes remain, and
 * GetFile returns views into those bytes without copying or decompressing. If a member can't be
 * read while walking, the result is an empty UsdZipFile, not a partial list.
 */
#include "usdl/ZipFile.h"

#include <unzip.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <limits>
#include <sstream>

namespace usdl {

namespace {

// minizip's file functions over bytes in memory: each opened stream is a position.
struct MemoryStream {
    const std::string* bytes;
    std::uint64_t position = 0;
};

// The opaque pointer is the archive string and the path is ignored. The stream allocated here is
// freed by closeMemory.
voidpf openMemory(voidpf opaque, const void*, int) {
    return new MemoryStream{static_cast<const std::string*>(opaque)};
}

uLong readMemory(voidpf, voidpf stream, void* buffer, uLong size) {
    auto* s = static_cast<MemoryStream*>(stream);
    // Clamping the position first keeps the subtraction from wrapping. With 100 bytes and position
    // 90, a request for 30 copies 10.
    const std::uint64_t available = s->bytes->size() - std::min<std::uint64_t>(s->position, s->bytes->size());
    const auto count = static_cast<uLong>(std::min<std::uint64_t>(size, available));
    if (count > 0)
        std::memcpy(buffer, s->bytes->data() + s->position, count);
    s->position += count;
    return count;
}

// Reports nothing written, which keeps the const string unchanged although its pointer is passed
// through const_cast.
uLong writeMemory(voidpf, voidpf, const void*, uLong) {
    return 0;
}

ZPOS64_T tellMemory(voidpf, voidpf stream) {
    return static_cast<MemoryStream*>(stream)->position;
}

long seekMemory(voidpf, voidpf stream, ZPOS64_T offset, int origin) {
    auto* s = static_cast<MemoryStream*>(stream);
    std::uint64_t base = 0;
    if (origin == ZLIB_FILEFUNC_SEEK_CUR)
        base = s->position;
    else if (origin == ZLIB_FILEFUNC_SEEK_END)
        base = s->bytes->size();
    // Written as a subtraction so that base + offset can't overflow. With 100 bytes, base 60 and
    // offset 50, 60 > 50 fails and the position stays as it was. Landing exactly on the end is
    // allowed.
    if (offset > s->bytes->size() || base > s->bytes->size() - offset)
        return -1;
    s->position = base + offset;
    return 0;
}

int closeMemory(voidpf, voidpf stream) {
    delete static_cast<MemoryStream*>(stream);
    return 0;
}

int errorMemory(voidpf, voidpf) {
    return 0;
}

} // namespace

UsdZipFile UsdZipFile::Open(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return {};
    std::ostringstream text;
    text << in.rdbuf();
    return OpenBytes(std::make_shared<const std::string>(text.str()));
}

UsdZipFile UsdZipFile::OpenBytes(std::shared_ptr<const std::string> bytes) {
    if (bytes == nullptr)
        return {};
    zlib_filefunc64_def functions{};
    functions.zopen64_file = openMemory;
    functions.zread_file = readMemory;
    functions.zwrite_file = writeMemory;
    functions.ztell64_file = tellMemory;
    functions.zseek64_file = seekMemory;
    functions.zclose_file = closeMemory;
    functions.zerror_file = errorMemory;
    functions.opaque = const_cast<std::string*>(bytes.get());
    unzFile zip = unzOpen2_64("", &functions);
    if (zip == nullptr)
        return {};
    UsdZipFile result;
    bool good = true;
    for (int status = unzGoToFirstFile(zip); status == UNZ_OK; status = unzGoToNextFile(zip)) {
        unz_file_info64 info{};
        if (unzGetCurrentFileInfo64(zip, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK) {
            good = false;
            break;
        }
        Member member;
        member.name.assign(info.size_filename, '\0');
        // The first call supplied the name length, this one fills the name. The buffer is exactly
        // that long, so minizip adds no terminator.
        if (info.size_filename > 0 && unzGetCurrentFileInfo64(zip, &info, member.name.data(), info.size_filename,
                                                              nullptr, 0, nullptr, 0) != UNZ_OK) {
            good = false;
            break;
        }
        // Where the data start, past the local header.
        if (unzOpenCurrentFile(zip) != UNZ_OK) {
            good = false;
            break;
        }
        // minizip knows this position only while the member is open, because opening it reads the
        // local header, whose name and extra field lengths can vary.
        member.info.dataOffset = unzGetCurrentFileZStreamPos64(zip);
        unzCloseCurrentFile(zip);
        member.info.size = info.compressed_size;
        member.info.uncompressedSize = info.uncompressed_size;
        member.info.crc = static_cast<std::uint32_t>(info.crc);
        member.info.compressionMethod = static_cast<std::uint16_t>(info.compression_method);
        member.info.encrypted = (info.flag & 1U) != 0;
        result.mMembers.push_back(std::move(member));
    }
    unzClose(zip);
    if (!good)
        return {};
    result.mBytes = std::move(bytes);
    return result;
}

// Names must match exactly, and the first of several equal names wins. If none matches, the
// iterator's index equals the member count.
UsdZipFile::Iterator UsdZipFile::Find(const std::string& name) const {
    const auto it = std::find_if(mMembers.begin(), mMembers.end(), [&](const Member& m) { return m.name == name; });
    return Iterator(this, static_cast<std::size_t>(it - mMembers.begin()));
}

// Gives a view only for a member stored as is: no compression, no encryption, equal sizes. The
// range must also lie inside the archive: in 100 bytes, offset 90 with size 20 fails because 20 >
// 10. The view points into the shared bytes and is valid only while they are alive.
std::optional<std::string_view> UsdZipFile::Iterator::GetFile() const {
    const FileInfo& info = GetFileInfo();
    const std::string& bytes = *mZip->mBytes;
    if (info.compressionMethod != 0 || info.encrypted || info.size != info.uncompressedSize ||
        info.dataOffset > bytes.size() || info.size > bytes.size() - info.dataOffset)
        return std::nullopt;
    return std::string_view(bytes).substr(info.dataOffset, info.size);
}

} // namespace usdl
