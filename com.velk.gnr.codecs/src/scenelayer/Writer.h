#pragma once

#include "gnr/AttributeMap.h"
#include "gnr/ContentType.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace i3s {

// Statistics that travel with one member to the callbacks' logStats.
struct OutputStatistics {
    std::vector<std::uint64_t> indices;
    gnr::ContentType contentType = gnr::CT_GEOMETRY;
    std::shared_ptr<const gnr::AttributeMap> statistics;
};

// Filled by member writers only when Writer::isLogEnabled answers true.
using StatisticsList = std::vector<OutputStatistics>;

// One member a producer made: written as writeBinary(path, bytes, compress, statistics) writes it.
struct ProducedMember {
    std::wstring path;
    std::vector<std::uint8_t> bytes;
    bool compress = false;
    StatisticsList statistics;
};

// Makes members. It may run on another thread than its caller's: it touches only what it owns
// (its captures) and objects that are safe to read from several threads.
using MemberProducer = std::function<std::vector<ProducedMember>()>;

// Where the members of one layer go. Paths are relative to the layer root with "/" separators.
// Call order: open, any number of writes, close, destruction.
class Writer {
public:
    virtual ~Writer();

    virtual void open() = 0;
    virtual void close() = 0;
    // Returns whether the whole text was stored.
    virtual bool writeText(const std::wstring& path, const std::string& text, const StatisticsList& statistics) = 0;
    // writeText with no statistics; shared by every writer.
    virtual bool writeTextPlain(const std::wstring& path, const std::string& text);
    // Returns the number of bytes stored (after compression, when compressed).
    virtual std::uint64_t writeBinary(const std::wstring& path, const std::uint8_t* data, std::uint64_t size,
                                      bool compress, const StatisticsList& statistics) = 0;
    // writeBinary with no statistics; shared by every writer.
    virtual std::uint64_t writeBinaryPlain(const std::wstring& path, const std::uint8_t* data, std::uint64_t size,
                                           bool compress);
    // Writes the members `produce` makes, in their order, where a write of them here would go
    // among this writer's members. `weight` is about the bytes the producer holds and makes. This
    // runs the producer now and writes each member with writeBinary; a writer may run it on a
    // worker thread and write its members during a later call or close.
    virtual void writeProduced(std::uint64_t weight, MemberProducer produce);
    virtual bool isLogEnabled() const = 0;

protected:
    Writer() = default;
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;
};

// The encoder id and content type of every output the writers open.
inline constexpr const wchar_t* WRITER_ENCODER_ID = L"com.velk.gnr.codecs.I3SEncoder";

} // namespace i3s
