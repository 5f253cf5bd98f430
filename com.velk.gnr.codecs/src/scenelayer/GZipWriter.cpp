#include "scenelayer/GZipWriter.h"

#include "util/GzipCompress.h"

#include <limits>
#include <stdexcept>

namespace i3s {

namespace {

void compress(const std::uint8_t* data, std::uint64_t size, std::vector<std::uint8_t>& out) {
    // One gzip member holds at most 4 GiB - 1 bytes of input in one call.
    if (size > std::numeric_limits<std::uint32_t>::max())
        throw std::length_error("Member too large to gzip: " + std::to_string(size) + " bytes.");
    util::gzipCompress(data, static_cast<std::uint32_t>(size), out);
}

} // namespace

GZipWriter::GZipWriter(std::unique_ptr<Writer> wrapped) : mWrapped(std::move(wrapped)) {}

GZipWriter::~GZipWriter() = default;

bool GZipWriter::writeText(const std::wstring& path, const std::string& text, const StatisticsList& statistics) {
    std::vector<std::uint8_t> packed;
    compress(reinterpret_cast<const std::uint8_t*>(text.data()), text.size(), packed);
    return mWrapped->writeBinary(path + L".gz", packed.data(), packed.size(), false, statistics) == packed.size();
}

std::uint64_t GZipWriter::writeBinary(const std::wstring& path, const std::uint8_t* data, std::uint64_t size,
                                      bool compressMember, const StatisticsList& statistics) {
    if (!compressMember)
        return mWrapped->writeBinary(path, data, size, false, statistics);
    std::vector<std::uint8_t> packed;
    compress(data, size, packed);
    return mWrapped->writeBinary(path + L".gz", packed.data(), packed.size(), false, statistics);
}

} // namespace i3s
