#pragma once

// The stream through which the FBX layer's exporter writes a file to the output callbacks: small
// writes are collected in a 1024-byte buffer, positions count the buffered bytes, and the queued
// statistics records reach the callbacks when the block is closed.

#include "fbx/FBXEncoder.h"

#include "fbxrec/Stream.h"

#include "gnr/AttributeMap.h"
#include "gnr/SimpleOutputCallbacks.h"

#include <cstdint>
#include <memory>
#include <vector>

class FBXEncoder::GnrFbxStream : public fbxrec::Stream {
public:
    static constexpr std::size_t CAPACITY = 1024;
    using AttributeMapPtr = std::unique_ptr<const gnr::AttributeMap, gnrx::GNRUtils::ObjectDestroyer>;

    // `indices` (the file's initial shapes) is the encoder context's and outlives the stream;
    // `openMode` is the callbacks' open mode.
    GnrFbxStream(gnr::SimpleOutputCallbacks& callbacks, const std::vector<std::uint64_t>& indices, int openMode);
    ~GnrFbxStream() override;

    // Handed to logStats at close, in queue order; `withIndices` passes the file's index list.
    void queueStatistics(bool withIndices, gnr::ContentType type, AttributeMapPtr map);
    bool skipped() const { return mSkipped; }

    int state() override { return mState; }
    // The stream data is the block name in UTF-8 (null: "").
    bool open(void* streamData) override;
    bool close() override;
    bool flush() override;
    std::size_t write(const void* data, std::size_t size) override;
    std::size_t read(void* buffer, std::size_t size) override;
    char* readString(char* buffer, int maxSize, bool stopAtFirstWhiteSpace = false) override;
    int readerId() const override { return -1; }
    int writerId() const override { return -1; }
    void seek(std::int64_t offset, fbxrec::SeekOrigin origin) override;
    std::int64_t position() const override;
    void setPosition(std::int64_t position) override;
    int error() const override { return mError ? 1 : 0; }
    void clearError() override { mError = false; }

private:
    struct Record {
        bool withIndices;
        gnr::ContentType type;
        AttributeMapPtr map;
    };
    // Writes the buffered bytes; false (and the error flag) when the callbacks refuse them.
    bool writeBuffer();

    std::vector<Record> mRecords;
    gnr::SimpleOutputCallbacks& mCallbacks;
    std::uint64_t mHandle = 0;
    std::unique_ptr<std::uint8_t[]> mBuffer;
    std::size_t mCount = 0;
    const std::vector<std::uint64_t>& mIndices;
    int mOpenMode;
    int mState = Empty;
    mutable bool mError = false;
    bool mSkipped = false;
};
