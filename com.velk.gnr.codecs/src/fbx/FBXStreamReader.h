#pragma once

// Lets the FBX layer pull a file out of one of the runtime's input streams. Positions and the
// size are 32-bit: callers refuse streams of 2 GiB or more before they open a reader
// (`fbx::checkStreamSize`).

#include "fbxrec/Stream.h"

#include <cstdint>
#include <istream>
#include <string>

class FBXStreamReader : public fbxrec::Stream {
public:
    // The stream is not owned; the size is set by the user before the reader is opened.
    FBXStreamReader(std::istream& stream, int readerId) : mStream(&stream), mReaderId(readerId) {}
    ~FBXStreamReader() override;

    void setSize(std::int32_t size) { mSize = size; }
    std::int32_t size() const { return mSize; }

    int state() override { return mState; }
    // Clears the error flags and rewinds; false when the stream then reports failure.
    bool open(void* streamData) override;
    bool close() override;
    bool flush() override { return true; }
    // Writes nothing: logs a warning and answers 0.
    std::size_t write(const void* data, std::size_t size) override;
    std::size_t read(void* buffer, std::size_t size) override;
    int readerId() const override { return mReaderId; }
    int writerId() const override { return -1; }
    // After the end was reached the stream is rewound first; an unknown origin logs a warning
    // and does not move.
    void seek(std::int64_t offset, fbxrec::SeekOrigin origin) override;
    // The size after reading past the end.
    std::int64_t position() const override;
    void setPosition(std::int64_t position) override;
    int error() const override;
    void clearError() override;

private:
    void rewindAfterEnd();

    std::int32_t mSize = 0;
    std::istream* mStream;
    std::int32_t mState = 0;
    std::int32_t mReaderId;
};

namespace fbx {

// The length of the stream (seek to the end, take the position, rewind). Throws
// std::length_error "stream of <n> bytes exceeds the 2 GiB limit" for 2 GiB or more; a stream
// that cannot tell its length measures 0.
std::int32_t measureStream(std::istream& stream);

// The reader id of "FBX (*.fbx)".
int fbxReaderId();

} // namespace fbx
