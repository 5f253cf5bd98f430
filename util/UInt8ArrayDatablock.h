#pragma once

#include "util/Datablock.h"

#include <memory>

namespace util {

// Owns the byte array it designates; never copies it.
class UInt8ArrayDatablock : public Datablock {
public:
    UInt8ArrayDatablock(std::unique_ptr<std::uint8_t[]> bytes, std::uint64_t count)
        : Datablock(bytes.get(), count), mBytes(std::move(bytes)) {}

private:
    std::unique_ptr<std::uint8_t[]> mBytes;
};

} // namespace util
