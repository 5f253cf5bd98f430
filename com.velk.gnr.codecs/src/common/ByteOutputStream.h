#pragma once

// The byte form of the callback streams of common/WideOutputStream.h: every byte, NULs included,
// reaches the opened entity through the callbacks' byte write, in blocks as large as the put area.
// Opening and closing the entity stay with the caller.

#include "common/WideOutputStream.h"

#include "gnr/SimpleOutputCallbacks.h"

#include <cstddef>
#include <cstdint>
#include <ios>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <streambuf>

namespace common {

template <> class SimpleOutputCallbackStreamBuf<char, 0> : public std::streambuf {
public:
    // The buffer's size; its last byte stays unused, so a full put area holds one byte less.
    static constexpr std::size_t BUFFER_SIZE = 268435456;
    static constexpr std::size_t DEFAULT_USABLE_SIZE = BUFFER_SIZE - 1;

    // `usableSize` bytes are collected before they go out (at least one).
    SimpleOutputCallbackStreamBuf(gnr::SimpleOutputCallbacks* callbacks, std::uint64_t handle,
                                  std::size_t usableSize = DEFAULT_USABLE_SIZE)
        : mCallbacks(callbacks), mHandle(handle), mUsable(usableSize == 0 ? 1 : usableSize),
          // Not value-initialised: only the bytes put are ever read.
          mBuffer(new char[mUsable + 1]) {
        setp(mBuffer.get(), mBuffer.get() + mUsable);
    }

    SimpleOutputCallbackStreamBuf(const SimpleOutputCallbackStreamBuf&) = delete;
    SimpleOutputCallbackStreamBuf& operator=(const SimpleOutputCallbackStreamBuf&) = delete;

    ~SimpleOutputCallbackStreamBuf() override { flushBuffer(); }

    std::size_t usableSize() const { return mUsable; }
    std::uint64_t handle() const { return mHandle; }

    // Writes the pending bytes and empties the put area. True when nothing was pending or the
    // write succeeded.
    bool flushBuffer() {
        char* const begin = pbase();
        const std::size_t size = static_cast<std::size_t>(pptr() - begin);
        if (size == 0)
            return true;
        const gnr::Status status = mCallbacks->write(mHandle, reinterpret_cast<const std::uint8_t*>(begin), size);
        setp(mBuffer.get(), mBuffer.get() + mUsable);
        return status == gnr::STATUS_OK;
    }

protected:
    int_type overflow(int_type c) override {
        if (!flushBuffer())
            return traits_type::eof();
        if (traits_type::eq_int_type(c, traits_type::eof()))
            return traits_type::not_eof(c);
        *pptr() = traits_type::to_char_type(c);
        pbump(1);
        return c;
    }

    pos_type seekoff(off_type offset, std::ios_base::seekdir direction, std::ios_base::openmode) override {
        flushBuffer();
        return pos_type(static_cast<off_type>(seekEntity(*mCallbacks, mHandle, offset, direction)));
    }

    pos_type seekpos(pos_type position, std::ios_base::openmode) override {
        flushBuffer();
        const std::uint64_t at = seekEntity(*mCallbacks, mHandle, static_cast<off_type>(position), std::ios_base::beg);
        return pos_type(static_cast<off_type>(at));
    }

    int sync() override { return flushBuffer() ? 0 : -1; }

private:
    gnr::SimpleOutputCallbacks* mCallbacks;
    std::uint64_t mHandle;
    std::size_t mUsable;
    std::unique_ptr<char[]> mBuffer;
};

// A byte output stream over one opened entity of the callbacks. It asks the position once when
// it is made (a seek by 0 from the current position and a tell).
template <> class SimpleOutputCallbackOStream<char, 0> : public std::ostream {
public:
    using Buffer = SimpleOutputCallbackStreamBuf<char, 0>;

    SimpleOutputCallbackOStream(gnr::SimpleOutputCallbacks* callbacks, std::uint64_t handle,
                                std::size_t usableSize = Buffer::DEFAULT_USABLE_SIZE)
        : std::ostream(nullptr), mBuffer(callbacks, handle, usableSize) {
        init(&mBuffer);
        tellp();
    }

    ~SimpleOutputCallbackOStream() override = default;

    Buffer& buffer() { return mBuffer; }

private:
    Buffer mBuffer;
};

using ByteOutputStream = SimpleOutputCallbackOStream<char, 0>;

} // namespace common
