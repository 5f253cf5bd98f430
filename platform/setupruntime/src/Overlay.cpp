#include "setupruntime/Overlay.h"

#include <elf.h>
#include <sys/stat.h>
#include <unistd.h>

#include <openssl/evp.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

namespace setupruntime {

namespace {

bool readAt(int fd, std::uint64_t offset, void* bytes, std::size_t size) {
    auto* out = static_cast<char*>(bytes);
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::pread(fd, out + done, size - done, off_t(offset + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

std::uint64_t readLE64(const unsigned char* bytes) {
    std::uint64_t value = 0;
    for (int i = 7; i >= 0; --i)
        value = (value << 8) | bytes[i];
    return value;
}

} // namespace

std::uint64_t elfImageEnd(int fd) {
    Elf64_Ehdr header{};
    if (!readAt(fd, 0, &header, sizeof header) || std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 ||
        header.e_ident[EI_CLASS] != ELFCLASS64 || header.e_ident[EI_DATA] != ELFDATA2LSB)
        return 0;
    std::uint64_t end = sizeof header;
    if (header.e_shnum > 0) {
        if (header.e_shentsize != sizeof(Elf64_Shdr))
            return 0;
        std::vector<Elf64_Shdr> sections(header.e_shnum);
        if (!readAt(fd, header.e_shoff, sections.data(), sections.size() * sizeof(Elf64_Shdr)))
            return 0;
        end = std::max<std::uint64_t>(end, header.e_shoff + sections.size() * sizeof(Elf64_Shdr));
        for (const Elf64_Shdr& section : sections)
            if (section.sh_type != SHT_NOBITS && section.sh_type != SHT_NULL)
                end = std::max<std::uint64_t>(end, section.sh_offset + section.sh_size);
    }
    if (header.e_phnum > 0) {
        if (header.e_phentsize != sizeof(Elf64_Phdr))
            return 0;
        std::vector<Elf64_Phdr> segments(header.e_phnum);
        if (!readAt(fd, header.e_phoff, segments.data(), segments.size() * sizeof(Elf64_Phdr)))
            return 0;
        end = std::max<std::uint64_t>(end, header.e_phoff + segments.size() * sizeof(Elf64_Phdr));
        for (const Elf64_Phdr& segment : segments)
            end = std::max<std::uint64_t>(end, segment.p_offset + segment.p_filesz);
    }
    return end;
}

bool readOverlayHeader(int fd, OverlayHeader& header) {
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode))
        return false;
    header = OverlayHeader{};
    header.fileSize = static_cast<std::uint64_t>(status.st_size);
    header.overlayStart = elfImageEnd(fd);
    if (header.overlayStart == 0 || header.overlayStart > header.fileSize)
        return false;
    unsigned char lengths[16];
    if (!readAt(fd, header.overlayStart + 2, lengths, sizeof lengths))
        return false;
    header.payloadLength = readLE64(lengths);
    header.secondLength = readLE64(lengths + 8);
    if (header.payloadLength == 0 || header.secondLength == 0)
        return false;
    // The payload and the trailer must fit the file (no wrap-around).
    const std::uint64_t room = header.fileSize - header.overlayStart;
    return room >= OVERLAY_HEADER_SIZE + TRAILER_SIZE &&
           header.payloadLength <= room - OVERLAY_HEADER_SIZE - TRAILER_SIZE;
}

bool sha256OfRange(int fd, std::uint64_t from, std::uint64_t to, std::array<unsigned char, 32>& digest) {
    std::unique_ptr<EVP_MD_CTX, void (*)(EVP_MD_CTX*)> context(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    if (!context || EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) != 1)
        return false;
    std::vector<char> buffer(1 << 20);
    for (std::uint64_t at = from; at < to;) {
        const std::size_t size = static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), to - at));
        if (!readAt(fd, at, buffer.data(), size) || EVP_DigestUpdate(context.get(), buffer.data(), size) != 1)
            return false;
        at += size;
    }
    unsigned int length = 0;
    return EVP_DigestFinal_ex(context.get(), digest.data(), &length) == 1 && length == digest.size();
}

bool trailerMatches(int fd, const OverlayHeader& header) {
    unsigned char trailer[TRAILER_SIZE];
    if (header.fileSize < header.overlayStart + TRAILER_SIZE || !readAt(fd, header.dataEnd(), trailer, TRAILER_SIZE) ||
        std::memcmp(trailer, TRAILER_MAGIC, sizeof TRAILER_MAGIC) != 0)
        return false;
    std::array<unsigned char, 32> digest{};
    return sha256OfRange(fd, header.overlayStart, header.dataEnd(), digest) &&
           std::memcmp(digest.data(), trailer + sizeof TRAILER_MAGIC, digest.size()) == 0;
}

std::string makeTrailer(const std::array<unsigned char, 32>& digest) {
    std::string trailer(TRAILER_MAGIC, sizeof TRAILER_MAGIC);
    trailer.append(reinterpret_cast<const char*>(digest.data()), digest.size());
    return trailer;
}

} // namespace setupruntime
