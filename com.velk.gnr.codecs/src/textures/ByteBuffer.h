#pragma once

// An owned byte array of a size fixed at creation, zero-filled: the blob or image a texture
// encoder writes as one output entity.

#include <cstddef>
#include <cstdint>
#include <memory>

class ByteBuffer {
public:
    explicit ByteBuffer(std::size_t size) : mData(new std::uint8_t[size]()), mSize(size) {}

    std::uint8_t* data() { return mData.get(); }
    const std::uint8_t* data() const { return mData.get(); }
    std::size_t size() const { return mSize; }

private:
    std::unique_ptr<std::uint8_t[]> mData;
    std::size_t mSize;
};
