#pragma once

#include "gnr/SimpleOutputCallbacks.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <locale>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <streambuf>

namespace common {

// Collects characters in one large put area and hands them to an opened output entity as text,
// block by block. Opening and closing the entity stay with the caller.
template <class CharT, int Variant> class SimpleOutputCallbackStreamBuf : public std::basic_streambuf<CharT> {
public:
    using Base = std::basic_streambuf<CharT>;
    using int_type = typename Base::int_type;
    using traits_type = typename Base::traits_type;
    using pos_type = typename Base::pos_type;
    using off_type = typename Base::off_type;

    // Characters per block; one more slot holds the terminating NUL.
    static constexpr std::size_t CAPACITY = 8388607;

    SimpleOutputCallbackStreamBuf(gnr::SimpleOutputCallbacks* callbacks, std::uint64_t handle)
        : mCallbacks(callbacks), mHandle(handle), mBuffer(new CharT[CAPACITY + 1]) {
        // Not zero-filled: flushBuffer terminates each block itself.
        this->setp(mBuffer.get(), mBuffer.get() + CAPACITY);
    }

    SimpleOutputCallbackStreamBuf(const SimpleOutputCallbackStreamBuf&) = delete;
    SimpleOutputCallbackStreamBuf& operator=(const SimpleOutputCallbackStreamBuf&) = delete;

    ~SimpleOutputCallbackStreamBuf() override { flushBuffer(); }

    // Writes what the put area holds; NULs are dropped so that the text after one still
    // arrives. True when nothing was to be written or the write succeeded.
    bool flushBuffer() {
        CharT* const begin = this->pbase();
        CharT* end = this->pptr();
        if (begin == end)
            return true;
        end = std::remove(begin, end, CharT());
        gnr::Status status = gnr::STATUS_OK;
        if (end != begin) {
            *end = CharT();
            status = mCallbacks->write(mHandle, begin);
        }
        this->setp(mBuffer.get(), mBuffer.get() + CAPACITY);
        return status == gnr::STATUS_OK;
    }

protected:
    int_type overflow(int_type c) override {
        if (!flushBuffer())
            return traits_type::eof();
        if (!traits_type::eq_int_type(c, traits_type::eof()) && traits_type::to_char_type(c) != CharT()) {
            *this->pptr() = traits_type::to_char_type(c);
            this->pbump(1);
        }
        return traits_type::eq_int_type(c, traits_type::eof()) ? traits_type::not_eof(c) : c;
    }

    pos_type seekoff(off_type offset, std::ios_base::seekdir direction, std::ios_base::openmode) override {
        flushBuffer();
        gnr::SimpleOutputCallbacks::SeekOrigin origin;
        if (direction == std::ios_base::beg)
            origin = gnr::SimpleOutputCallbacks::SO_BEGIN;
        else if (direction == std::ios_base::cur)
            origin = gnr::SimpleOutputCallbacks::SO_CURRENT;
        else if (direction == std::ios_base::end)
            origin = gnr::SimpleOutputCallbacks::SO_END;
        else
            throw std::runtime_error("illegal seek direction");
        mCallbacks->seek(mHandle, static_cast<std::int64_t>(offset), origin);
        return pos_type(static_cast<off_type>(mCallbacks->tell(mHandle)));
    }

    pos_type seekpos(pos_type position, std::ios_base::openmode) override {
        flushBuffer();
        mCallbacks->seek(mHandle, static_cast<std::int64_t>(static_cast<off_type>(position)),
                         gnr::SimpleOutputCallbacks::SO_BEGIN);
        return pos_type(static_cast<off_type>(mCallbacks->tell(mHandle)));
    }

    int sync() override { return flushBuffer() ? 0 : -1; }

private:
    gnr::SimpleOutputCallbacks* mCallbacks;
    std::uint64_t mHandle;
    std::unique_ptr<CharT[]> mBuffer;
};

// A wide output stream over one opened entity of the callbacks, writing numbers in the classic
// locale whatever the global one is.
template <class CharT, int Variant> class SimpleOutputCallbackOStream : public std::basic_ostream<CharT> {
public:
    SimpleOutputCallbackOStream(gnr::SimpleOutputCallbacks* callbacks, std::uint64_t handle)
        : std::basic_ostream<CharT>(nullptr), mBuffer(callbacks, handle) {
        this->init(&mBuffer);
        this->imbue(std::locale::classic());
        this->tellp();
    }

    ~SimpleOutputCallbackOStream() override = default;

    SimpleOutputCallbackStreamBuf<CharT, Variant>& buffer() { return mBuffer; }

private:
    SimpleOutputCallbackStreamBuf<CharT, Variant> mBuffer;
};

using WideOutputStream = SimpleOutputCallbackOStream<wchar_t, 1>;

} // namespace common
