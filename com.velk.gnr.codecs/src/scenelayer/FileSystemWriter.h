#pragma once

#include "scenelayer/Writer.h"

namespace gnr {
class SimpleOutputCallbacks;
}

namespace i3s {

// Hands every member to the callbacks as an output of its own, named root + path.
class FileSystemWriter final : public Writer {
public:
    // `root` is the layer folder followed by "/"; the callbacks are not owned.
    FileSystemWriter(std::wstring root, gnr::SimpleOutputCallbacks* callbacks, bool logEnabled);
    ~FileSystemWriter() override;

    void open() override {}
    void close() override {}
    // A refused open or write raises "Error writing member '<path>'. Status: <status>".
    bool writeText(const std::wstring& path, const std::string& text, const StatisticsList& statistics) override;
    std::uint64_t writeBinary(const std::wstring& path, const std::uint8_t* data, std::uint64_t size, bool compress,
                              const StatisticsList& statistics) override;
    bool isLogEnabled() const override { return mLogEnabled; }

private:
    void writeMember(const std::wstring& path, const std::uint8_t* data, std::uint64_t size, std::int32_t encoding,
                     const StatisticsList& statistics);

    std::wstring mRoot;
    gnr::SimpleOutputCallbacks* mCallbacks;
    bool mLogEnabled;
};

} // namespace i3s
