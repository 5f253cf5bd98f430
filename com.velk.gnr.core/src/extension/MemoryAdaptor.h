#pragma once

#include "gnr/Export.h"
#include "gnrx/StreamAdaptor.h"

#include <cstdint>
#include <string>

namespace core {

// Streams over memory blocks named by "memory" URIs. The block is not copied: it must stay alive
// and unchanged until the stream is handed back. A fragment "off=..&len=.." selects a part of the
// block; no byte outside the block is ever read.
class MemoryAdaptor final : public gnrx::StreamAdaptor {
public:
    // Failures of gnrx::URIUtils::parseMemoryURI propagate; bad fragments give status 16.
    std::istream* createStream(gnrx::URIPtr uri) const override;
    // Null is ignored.
    void destroyStream(std::istream* stream) const override;

    // 0 without a fragment, else the item "off" read like std::stoi.
    static int fragmentOffset(const gnrx::URIPtr& uri);
    // The block size without a fragment, else the item "len" read like std::stoi.
    static std::int64_t fragmentLength(const gnrx::URIPtr& uri, std::uint64_t blockSize);
};

class GNR_API MemoryAdaptorFactory final : public gnrx::StreamAdaptorFactory {
public:
    MemoryAdaptorFactory();

    gnrx::Extension* create() const override;
    const std::wstring& getID() const override { return mID; }
    const std::wstring& getName() const override { return mName; }
    const std::wstring& getDescription() const override { return mDescription; }
    // The scheme is exactly "memory".
    bool canHandleURI(gnrx::URIPtr uri) const override;

private:
    std::wstring mID;
    std::wstring mName;
    std::wstring mDescription;
};

} // namespace core
