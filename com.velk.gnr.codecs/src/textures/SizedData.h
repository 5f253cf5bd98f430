#pragma once

// A byte block (pointer and size), and one that also owns memory of the C allocator.

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace util {

class SizedData {
public:
    SizedData() = default;
    SizedData(const std::uint8_t* data, std::size_t size) : mData(data), mSize(size) {}
    virtual ~SizedData() = default;

    const std::uint8_t* data() const { return mData; }
    std::size_t size() const { return mSize; }
    bool empty() const { return mData == nullptr || mSize == 0; }

protected:
    const std::uint8_t* mData = nullptr;
    std::size_t mSize = 0;
};

// Frees the memory it was given (malloc'ed) with free when destroyed; moves, never copies.
class FreeingSizedData : public SizedData {
public:
    FreeingSizedData() = default;
    FreeingSizedData(std::uint8_t* owned, std::size_t size) : SizedData(owned, size), mOwned(owned) {}
    FreeingSizedData(FreeingSizedData&& other) noexcept : SizedData(other.mData, other.mSize), mOwned(other.mOwned) {
        other.mData = nullptr;
        other.mSize = 0;
        other.mOwned = nullptr;
    }
    FreeingSizedData& operator=(FreeingSizedData&& other) noexcept {
        if (this != &other) {
            std::free(mOwned);
            mData = other.mData;
            mSize = other.mSize;
            mOwned = other.mOwned;
            other.mData = nullptr;
            other.mSize = 0;
            other.mOwned = nullptr;
        }
        return *this;
    }
    FreeingSizedData(const FreeingSizedData&) = delete;
    FreeingSizedData& operator=(const FreeingSizedData&) = delete;
    ~FreeingSizedData() override { std::free(mOwned); }

private:
    std::uint8_t* mOwned = nullptr;
};

} // namespace util
