#pragma once

#include "common/WideOutputStream.h"

#include "gnr/SimpleOutputCallbacks.h"
#include "gnrx/SizedTextOutput.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

namespace common {

// WideTextWriter's twin for callbacks that take ASCII text as bytes (gnrx::SizedTextOutput): the
// same entity bytes without widening the ASCII text. ASCII goes out through the callbacks'
// writeAsciiText; a run of other characters, with the NULs dropped, through their wide text
// write, cut where WideTextWriter's blocks end (a surrogate pair split there stays split). After
// a failed write the rest is ignored.
class NarrowTextWriter {
public:
    // Bytes buffered, enough for the callbacks to narrow a write on several threads; ASCII of at
    // least that many bytes goes out as it is.
    static constexpr std::size_t CAPACITY = std::size_t(1) << 24;

    NarrowTextWriter(gnr::SimpleOutputCallbacks* callbacks, std::uint64_t handle, gnrx::SizedTextOutput& sized)
        : mCallbacks(callbacks), mSized(sized), mHandle(handle), mBuffer(new char[CAPACITY]) {
        mCallbacks->seek(mHandle, 0, gnr::SimpleOutputCallbacks::SO_CURRENT);
        mCallbacks->tell(mHandle);
    }
    NarrowTextWriter(const NarrowTextWriter&) = delete;
    NarrowTextWriter& operator=(const NarrowTextWriter&) = delete;
    ~NarrowTextWriter() { flush(); }

    void write(const wchar_t* text, std::size_t n) {
        while (n != 0 && !mFailed) {
            // Within one of WideTextWriter's blocks.
            const std::size_t k = std::min(n, BLOCK - mBlockChars);
            for (std::size_t i = 0; i < k; ++i) {
                const wchar_t c = text[i];
                if (c == L'\0')
                    continue;
                if (static_cast<std::uint32_t>(c) < 0x80u) {
                    if (!mWide.empty() && !flushWide())
                        return;
                    if (mSize == CAPACITY && !flushBytes())
                        return;
                    mBuffer[mSize++] = static_cast<char>(c);
                } else {
                    if (mSize != 0 && !flushBytes())
                        return;
                    mWide.push_back(c);
                }
            }
            mBlockChars += k;
            if (mBlockChars == BLOCK) {
                mBlockChars = 0;
                if (!mWide.empty() && !flushWide())
                    return;
            }
            text += k;
            n -= k;
        }
    }
    void write(const std::wstring& text) { write(text.data(), text.size()); }
    // Up to the first NUL, as a stream inserts a C string.
    void write(const wchar_t* text) { write(text, std::wcslen(text)); }

    // ASCII characters without NUL.
    void writeAscii(const char* begin, const char* end) {
        const auto n = static_cast<std::size_t>(end - begin);
        if (n == 0 || mFailed)
            return;
        mBlockChars = (mBlockChars + n) % BLOCK;
        if (!mWide.empty() && !flushWide())
            return;
        if (n >= CAPACITY) {
            if (flushBytes() && mSized.writeAsciiText(mHandle, begin, n) != gnr::STATUS_OK)
                fail();
            return;
        }
        while (begin != end) {
            if (mSize == CAPACITY && !flushBytes())
                return;
            const std::size_t k = std::min(static_cast<std::size_t>(end - begin), CAPACITY - mSize);
            std::memcpy(mBuffer.get() + mSize, begin, k);
            mSize += k;
            begin += k;
        }
    }

    // Room at the write position for ASCII without NUL (the buffer goes out first when full):
    // where the next bytes go and, in fits, how many of them fit; null once a write has failed.
    // The caller fills some and takes them with commit.
    char* room(std::size_t& fits) {
        fits = 0;
        if (!mWide.empty() && !flushWide())
            return nullptr;
        if (mFailed || (mSize == CAPACITY && !flushBytes()))
            return nullptr;
        fits = CAPACITY - mSize;
        return mBuffer.get() + mSize;
    }
    // Takes the first k bytes of the room as written.
    void commit(std::size_t k) {
        mSize += k;
        mBlockChars = (mBlockChars + k) % BLOCK;
    }

    // Hands what is buffered to the callbacks; false once a write has failed.
    bool flush() { return flushWide() && flushBytes(); }

    bool failed() const { return mFailed; }

private:
    static constexpr std::size_t BLOCK = WideTextWriter::CAPACITY;

    bool flushBytes() {
        if (mFailed)
            return false;
        if (mSize != 0 && mSized.writeAsciiText(mHandle, mBuffer.get(), mSize) != gnr::STATUS_OK) {
            fail();
            return false;
        }
        mSize = 0;
        return true;
    }
    bool flushWide() {
        if (mFailed)
            return false;
        if (!mWide.empty() &&
            writeSizedText(mCallbacks, &mSized, mHandle, mWide.c_str(), mWide.size()) != gnr::STATUS_OK) {
            fail();
            return false;
        }
        mWide.clear();
        return true;
    }
    void fail() {
        mFailed = true;
        mSize = 0;
        mWide.clear();
    }

    gnr::SimpleOutputCallbacks* mCallbacks;
    gnrx::SizedTextOutput& mSized;
    std::uint64_t mHandle;
    std::unique_ptr<char[]> mBuffer;
    std::size_t mSize = 0;       // bytes buffered
    std::wstring mWide;          // characters beyond ASCII not written yet (no bytes are buffered then)
    std::size_t mBlockChars = 0; // characters into WideTextWriter's current block, NULs included
    bool mFailed = false;
};

} // namespace common
