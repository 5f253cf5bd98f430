#pragma once

#include "scenelayer/Writer.h"

#include <memory>

namespace i3s {

class MemberPipeline;

// Gzips text members, and binary members written with compress, and appends ".gz" to their
// paths before handing them to the wrapped writer.
//
// With worker threads the members are compressed (and produced members made) on them, and handed
// to the wrapped writer in call order on the calling thread, during later calls and close; the
// wrapped writer's failures then leave those calls. The bytes in flight are bounded.
class GZipWriter final : public Writer {
public:
    // The jobs and the bytes a pipelined writer holds in flight before a call waits for the oldest.
    static constexpr std::size_t MAX_JOBS_IN_FLIGHT = 32;
    static constexpr std::uint64_t MAX_BYTES_IN_FLIGHT = 64u << 20;

    explicit GZipWriter(std::unique_ptr<Writer> wrapped, unsigned threads = 0);
    ~GZipWriter() override;

    void open() override { mWrapped->open(); }
    // Hands over every member in flight, then closes the wrapped writer.
    void close() override;
    // Returns whether the wrapped writer stored all compressed bytes; pipelined: true.
    bool writeText(const std::wstring& path, const std::string& text, const StatisticsList& statistics) override;
    // Compressed: returns what the wrapped writer reports for the compressed bytes; pipelined: the
    // size given (the stored size is known only at hand-over).
    std::uint64_t writeBinary(const std::wstring& path, const std::uint8_t* data, std::uint64_t size, bool compress,
                              const StatisticsList& statistics) override;
    void writeProduced(std::uint64_t weight, MemberProducer produce) override;
    bool isLogEnabled() const override { return mWrapped->isLogEnabled(); }

private:
    std::unique_ptr<Writer> mWrapped;
    std::unique_ptr<MemberPipeline> mPipeline; // null without threads; goes before the wrapped writer
};

// The worker threads the encoder gives a pipelined writer on this machine (0 on one core).
unsigned gzipWriterThreads();

} // namespace i3s
