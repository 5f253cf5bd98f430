#include "scenelayer/FileSystemWriter.h"

#include "gnr/SimpleOutputCallbacks.h"
#include "gnrx/WrittenBlockNames.h"
#include "util/base/StringConversion.h"

#include <stdexcept>

namespace i3s {

namespace {

[[noreturn]] void throwMemberError(const std::wstring& path, gnr::Status status) {
    throw std::runtime_error("Error writing member '" + util::toOSNarrow(path) +
                             "'. Status: " + std::to_string(static_cast<int>(status)));
}

} // namespace

FileSystemWriter::FileSystemWriter(std::wstring root, gnr::SimpleOutputCallbacks* callbacks, bool logEnabled)
    : mRoot(std::move(root)), mCallbacks(callbacks), mLogEnabled(logEnabled) {}

FileSystemWriter::~FileSystemWriter() = default;

bool FileSystemWriter::writeText(const std::wstring& path, const std::string& text, const StatisticsList& statistics) {
    writeMember(path, reinterpret_cast<const std::uint8_t*>(text.data()), text.size(),
                gnr::SimpleOutputCallbacks::SE_UTF8, statistics);
    return true;
}

std::uint64_t FileSystemWriter::writeBinary(const std::wstring& path, const std::uint8_t* data, std::uint64_t size,
                                            bool /*compress*/, const StatisticsList& statistics) {
    writeMember(path, data, size, gnr::SimpleOutputCallbacks::SE_NATIVE, statistics);
    return size;
}

void FileSystemWriter::writeMember(const std::wstring& path, const std::uint8_t* data, std::uint64_t size,
                                   std::int32_t encoding, const StatisticsList& statistics) {
    const std::wstring name = mRoot + path;
    gnr::Status status = gnr::STATUS_OK;
    const std::uint64_t handle = mCallbacks->open(WRITER_ENCODER_ID, gnr::CT_GEOMETRY, name.c_str(),
                                                  static_cast<gnr::SimpleOutputCallbacks::StringEncoding>(encoding),
                                                  gnr::SimpleOutputCallbacks::ALWAYS, &status);
    if (status != gnr::STATUS_OK)
        throwMemberError(path, status);
    // Readers find a member by its path: one the callbacks write under another name (a repeated
    // name gets a suffix) would leave the layer naming another file.
    if (gnrx::writtenBlockName(mCallbacks, handle, name) != name) {
        mCallbacks->close(handle, nullptr, 0);
        throw std::runtime_error("Error writing member '" + util::toOSNarrow(path) +
                                 "': the output callbacks write it under another name (the name was written before)");
    }
    status = mCallbacks->write(handle, data, static_cast<size_t>(size));
    if (status != gnr::STATUS_OK) {
        mCallbacks->close(handle, nullptr, 0);
        throwMemberError(path, status);
    }
    for (const OutputStatistics& s : statistics)
        mCallbacks->logStats(handle, s.indices.data(), s.indices.size(), s.contentType, s.statistics.get());
    mCallbacks->close(handle, nullptr, 0);
}

} // namespace i3s
