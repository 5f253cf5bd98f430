#pragma once

#include "gnr/SimpleOutputCallbacks.h"
#include "gnrx/SizedTextOutput.h"
#include "util/base/BatchThreads.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cwchar>
#include <locale>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <streambuf>
#include <string>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace common {

// Seeks the callbacks' entity as a stream buffer's seekoff asks; the position it is at then.
inline std::uint64_t seekEntity(gnr::SimpleOutputCallbacks& callbacks, std::uint64_t handle, std::int64_t offset,
                                std::ios_base::seekdir direction) {
    gnr::SimpleOutputCallbacks::SeekOrigin origin;
    if (direction == std::ios_base::beg)
        origin = gnr::SimpleOutputCallbacks::SO_BEGIN;
    else if (direction == std::ios_base::cur)
        origin = gnr::SimpleOutputCallbacks::SO_CURRENT;
    else if (direction == std::ios_base::end)
        origin = gnr::SimpleOutputCallbacks::SO_END;
    else
        throw std::runtime_error("illegal seek direction");
    callbacks.seek(handle, offset, origin);
    return callbacks.tell(handle);
}

// Hands the n characters at text (text[n] is L'\0', no other is) to the callbacks as one text
// write; through the length-taking write where the callbacks have one (sized: their
// gnrx::SizedTextOutput, or null).
inline gnr::Status writeSizedText(gnr::SimpleOutputCallbacks* callbacks, gnrx::SizedTextOutput* sized,
                                  std::uint64_t handle, const wchar_t* text, std::size_t n) {
    return sized != nullptr ? sized->writeText(handle, text, n) : callbacks->write(handle, text);
}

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
        if constexpr (std::is_same_v<CharT, wchar_t>)
            mSized = dynamic_cast<gnrx::SizedTextOutput*>(callbacks);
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
            if constexpr (std::is_same_v<CharT, wchar_t>)
                status = writeSizedText(mCallbacks, mSized, mHandle, begin, static_cast<std::size_t>(end - begin));
            else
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
    gnrx::SizedTextOutput* mSized = nullptr;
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

// Wide text for one opened entity, handed to the callbacks exactly as the stream above hands it
// (the seek and tell of its construction, blocks of CAPACITY characters, NULs dropped) but
// without a stream's per-call sentry, virtual calls and locale: for writers of bulk text.
// After a failed write the rest is ignored, as a stream in the bad state ignores it.
class WideTextWriter {
public:
    static constexpr std::size_t CAPACITY = SimpleOutputCallbackStreamBuf<wchar_t, 1>::CAPACITY;

    WideTextWriter(gnr::SimpleOutputCallbacks* callbacks, std::uint64_t handle)
        : mCallbacks(callbacks), mHandle(handle), mBuffer(new wchar_t[CAPACITY + 1]), mPos(mBuffer.get()),
          mLimit(mBuffer.get() + CAPACITY), mFaulted(mBuffer.get()),
          mSized(dynamic_cast<gnrx::SizedTextOutput*>(callbacks)) {
        mCallbacks->seek(mHandle, 0, gnr::SimpleOutputCallbacks::SO_CURRENT);
        mCallbacks->tell(mHandle);
    }
    WideTextWriter(const WideTextWriter&) = delete;
    WideTextWriter& operator=(const WideTextWriter&) = delete;
    ~WideTextWriter() { flush(); }

    void put(wchar_t c) {
        if (mPos == mLimit && !makeRoom())
            return;
        if (c == L'\0')
            mMayHoldNul = true;
        *mPos++ = c;
    }

    void write(const wchar_t* text, std::size_t n) {
        while (n != 0) {
            if (mPos == mLimit && !makeRoom())
                return;
            const std::size_t k = std::min(n, static_cast<std::size_t>(mLimit - mPos));
            if (std::wmemchr(text, L'\0', k) != nullptr)
                mMayHoldNul = true; // for the block that holds it
            std::wmemcpy(mPos, text, k);
            mPos += k;
            text += k;
            n -= k;
        }
    }
    void write(const std::wstring& text) { write(text.data(), text.size()); }
    // Up to the first NUL, as a stream inserts a C string.
    void write(const wchar_t* text) { write(text, std::wcslen(text)); }

    // ASCII characters without NUL, widened.
    void writeAscii(const char* begin, const char* end) {
        while (begin != end) {
            if (mPos == mLimit && !makeRoom())
                return;
            const std::size_t k =
                std::min(static_cast<std::size_t>(end - begin), static_cast<std::size_t>(mLimit - mPos));
            widenAscii(begin, k, mPos);
            mPos += k;
            begin += k;
        }
    }

    // Room at the write position in the current block (a full block goes out first): where the
    // next characters go and, in fits, how many of them fit; null once a write has failed. The
    // caller fills some and takes them with commit.
    wchar_t* room(std::size_t& fits) {
        fits = 0;
        if (mPos == mLimit && !makeRoom())
            return nullptr;
        if (mFailed)
            return nullptr;
        fits = static_cast<std::size_t>(mLimit - mPos);
        return mPos;
    }
    // Takes the first k characters of the room as written; mayHoldNul when one may be a NUL.
    void commit(std::size_t k, bool mayHoldNul) {
        mPos += k;
        if (mayHoldNul)
            mMayHoldNul = true;
    }

    // Faults in, on the shared batch threads when they are free, the pages of the block that the
    // next n characters will fill and that were not filled before: the writer then does not take
    // a fresh page's fault at a time.
    void prepareFor(std::size_t n) {
        wchar_t* const from = std::max(mPos, mFaulted);
        wchar_t* const to = mPos + std::min(n, static_cast<std::size_t>(mLimit - mPos));
        if (to <= from)
            return;
        util::BatchThreads::faultIn(from, static_cast<std::size_t>(to - from) * sizeof(wchar_t));
        mFaulted = to;
    }

    // Hands what is buffered to the callbacks; false once a write has failed.
    bool flush() {
        if (mFailed)
            return false;
        wchar_t* const begin = mBuffer.get();
        wchar_t* end = mPos;
        mPos = begin;
        if (end == begin)
            return true;
        if (mMayHoldNul) {
            end = std::remove(begin, end, L'\0');
            mMayHoldNul = false;
        }
        if (end == begin)
            return true;
        *end = L'\0';
        if (writeSizedText(mCallbacks, mSized, mHandle, begin, static_cast<std::size_t>(end - begin)) !=
            gnr::STATUS_OK) {
            mFailed = true;
            mLimit = begin;
            return false;
        }
        return true;
    }

    bool failed() const { return mFailed; }

    // Each byte zero-extended to a wide character, 16 at a time where SSE2 is there.
    static void widenAscii(const char* in, std::size_t n, wchar_t* out) {
        static_assert(sizeof(wchar_t) == 4);
        std::size_t i = 0;
#if defined(__SSE2__)
        const __m128i zero = _mm_setzero_si128();
        for (; i + 16 <= n; i += 16) {
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
            const __m128i low = _mm_unpacklo_epi8(bytes, zero);
            const __m128i high = _mm_unpackhi_epi8(bytes, zero);
            auto* to = reinterpret_cast<__m128i*>(out + i);
            _mm_storeu_si128(to, _mm_unpacklo_epi16(low, zero));
            _mm_storeu_si128(to + 1, _mm_unpackhi_epi16(low, zero));
            _mm_storeu_si128(to + 2, _mm_unpacklo_epi16(high, zero));
            _mm_storeu_si128(to + 3, _mm_unpackhi_epi16(high, zero));
        }
#endif
        for (; i < n; ++i)
            out[i] = static_cast<wchar_t>(static_cast<unsigned char>(in[i]));
    }

private:
    // A full block goes out; false when nothing more may be written.
    bool makeRoom() {
        return !mFailed && flush();
    }

    gnr::SimpleOutputCallbacks* mCallbacks;
    std::uint64_t mHandle;
    std::unique_ptr<wchar_t[]> mBuffer;
    wchar_t* mPos;
    wchar_t* mLimit;
    wchar_t* mFaulted;             // the block's pages below were written (or faulted in) once
    gnrx::SizedTextOutput* mSized; // the callbacks' length-taking write, or null
    bool mMayHoldNul = false;
    bool mFailed = false;
};

} // namespace common
