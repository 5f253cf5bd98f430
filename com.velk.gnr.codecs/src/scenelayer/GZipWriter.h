#pragma once

#include "scenelayer/Writer.h"

#include <memory>

namespace i3s {

// Gzips text members, and binary members written with compress, and appends ".gz" to their
// paths before handing them to the wrapped writer.
class GZipWriter final : public Writer {
public:
    explicit GZipWriter(std::unique_ptr<Writer> wrapped);
    ~GZipWriter() override;

    void open() override { mWrapped->open(); }
    void close() override { mWrapped->close(); }
    // Returns whether the wrapped writer stored all compressed bytes.
    bool writeText(const std::wstring& path, const std::string& text, const StatisticsList& statistics) override;
    // Compressed: returns what the wrapped writer reports for the compressed bytes.
    std::uint64_t writeBinary(const std::wstring& path, const std::uint8_t* data, std::uint64_t size, bool compress,
                              const StatisticsList& statistics) override;
    bool isLogEnabled() const override { return mWrapped->isLogEnabled(); }

private:
    std::unique_ptr<Writer> mWrapped;
};

} // namespace i3s
