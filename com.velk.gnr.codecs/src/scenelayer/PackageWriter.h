#pragma once

#include "scenelayer/Writer.h"

#include <memory>

namespace gnr {
class SimpleOutputCallbacks;
}

namespace i3s {

// Collects the members in one ZIP archive (stored entries, in write order) built in a temporary
// file, and streams the finished archive to the callbacks as one output on close.
//
// The temporary file is created exclusively (mode 0600, never through a link) under the system's
// temporary directory and is written and read back through one descriptor; it is deleted by
// close, also when close fails, and by the destructor when close was not called.
class PackageWriter final : public Writer {
public:
    // The archive is streamed to the callbacks in pieces of this size through one buffer.
    static constexpr std::uint64_t STREAM_BUFFER_SIZE = 52428800;

    // Whether an entry of `size` bytes is opened with Zip64.
    static constexpr bool needsZip64(std::uint64_t size) { return size > 0xFFFFFFFFu; }

    PackageWriter(std::wstring packageName, gnr::SimpleOutputCallbacks* callbacks, bool logEnabled);
    ~PackageWriter() override;

    void open() override;
    void close() override;
    bool writeText(const std::wstring& path, const std::string& text, const StatisticsList& statistics) override;
    // Stores one entry; compress is ignored (members arrive compressed from the decorator).
    std::uint64_t writeBinary(const std::wstring& path, const std::uint8_t* data, std::uint64_t size, bool compress,
                              const StatisticsList& statistics) override;
    bool isLogEnabled() const override { return mLogEnabled; }

    struct Archive;

private:
    void finish();
    void streamToCallbacks();

    std::wstring mPackageName;
    std::unique_ptr<Archive> mArchive;
    gnr::SimpleOutputCallbacks* mCallbacks;
    bool mLogEnabled;
};

} // namespace i3s
