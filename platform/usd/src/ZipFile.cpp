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

voidpf openMemory(voidpf opaque, const void*, int) {
    return new MemoryStream{static_cast<const std::string*>(opaque)};
}

uLong readMemory(voidpf, voidpf stream, void* buffer, uLong size) {
    auto* s = static_cast<MemoryStream*>(stream);
    const std::uint64_t available = s->bytes->size() - std::min<std::uint64_t>(s->position, s->bytes->size());
    const auto count = static_cast<uLong>(std::min<std::uint64_t>(size, available));
    if (count > 0)
        std::memcpy(buffer, s->bytes->data() + s->position, count);
    s->position += count;
    return count;
}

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

std::uint16_t le16(const std::string& bytes, std::uint64_t at) {
    return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[at]) |
                                      (static_cast<unsigned char>(bytes[at + 1]) << 8));
}

// The data offset from the member's local header; none when the header lies outside the bytes.
std::optional<std::uint64_t> dataOffset(const std::string& bytes, std::uint64_t header) {
    constexpr std::uint64_t FIXED = 30;
    if (header > bytes.size() || bytes.size() - header < FIXED || bytes.compare(header, 4, "PK\x03\x04", 4) != 0)
        return std::nullopt;
    const std::uint64_t offset = header + FIXED + le16(bytes, header + 26) + le16(bytes, header + 28);
    if (offset > bytes.size())
        return std::nullopt;
    return offset;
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
        if (info.size_filename > 0 && unzGetCurrentFileInfo64(zip, &info, member.name.data(), info.size_filename,
                                                              nullptr, 0, nullptr, 0) != UNZ_OK) {
            good = false;
            break;
        }
        const std::optional<std::uint64_t> offset = dataOffset(*bytes, unzGetOffset64(zip));
        if (!offset) {
            good = false;
            break;
        }
        member.info.dataOffset = *offset;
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

UsdZipFile::Iterator UsdZipFile::Find(const std::string& name) const {
    const auto it = std::find_if(mMembers.begin(), mMembers.end(), [&](const Member& m) { return m.name == name; });
    return Iterator(this, static_cast<std::size_t>(it - mMembers.begin()));
}

std::optional<std::string_view> UsdZipFile::Iterator::GetFile() const {
    const FileInfo& info = GetFileInfo();
    const std::string& bytes = *mZip->mBytes;
    if (info.compressionMethod != 0 || info.encrypted || info.size != info.uncompressedSize ||
        info.dataOffset > bytes.size() || info.size > bytes.size() - info.dataOffset)
        return std::nullopt;
    return std::string_view(bytes).substr(info.dataOffset, info.size);
}

} // namespace usdl
