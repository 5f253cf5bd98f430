#pragma once

#include <cstdint>

namespace util {

// A binary payload (texture header, pixel bytes) held through a shared pointer. Readers use
// data and size directly.
class Datablock {
public:
    virtual ~Datablock() = default;

    const std::uint8_t* data = nullptr;
    std::uint64_t size = 0;

protected:
    Datablock() = default;
    Datablock(const std::uint8_t* bytes, std::uint64_t count) : data(bytes), size(count) {}
    Datablock(const Datablock&) = delete;
    Datablock& operator=(const Datablock&) = delete;
};

} // namespace util
