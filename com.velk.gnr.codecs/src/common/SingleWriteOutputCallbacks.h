/*
 * Lets an encoder run as if it wrote to a file while its output stays in memory: it opens, writes
 * and closes, and the caller then reads the block through bytes() and size() or takes it over with
 * release(). The open flag and the kept bytes are independent, so closing does not drop the block
 * and a write does not ask for an earlier open. Messages, reports and evaluation results are
 * accepted with STATUS_OK and not kept.
 */
#pragma once

#include "gnr/SimpleOutputCallbacks.h"

#include <cstdint>
#include <memory>

namespace common {

// Output callbacks that keep the bytes of the last block written, for encoders run into memory
// (one entity at a time). Text writes, seeking and telling are refused; every other callback
// does nothing.
class SingleWriteOutputCallbacks final : public gnr::SimpleOutputCallbacks {
public:
    SingleWriteOutputCallbacks() = default;
    ~SingleWriteOutputCallbacks() override = default;
    SingleWriteOutputCallbacks(const SingleWriteOutputCallbacks&) = delete;
    SingleWriteOutputCallbacks& operator=(const SingleWriteOutputCallbacks&) = delete;

    // The kept bytes (null before the first write) and their count.
    const std::uint8_t* bytes() const { return mBytes.get(); }
    // A count of 0 does not tell an empty write from no write at all; bytes() does, as it is null
    // only before the first write and after release().
    std::uint64_t size() const { return mSize; }
    // Hands the kept bytes (allocated with array new) to the caller.
    std::uint8_t* release() {
        // The count is cleared along with the pointer, so a caller that needs it must read size()
        // before it calls release().
        mSize = 0;
        return mBytes.release();
    }
    bool isOpen() const { return mOpen; }

    // Neither the status nor the text is stored, so an error reported here cannot be asked for
    // afterwards.
    gnr::Status generateError(size_t, gnr::Status, const wchar_t*) override { return gnr::STATUS_OK; }
    gnr::Status assetError(size_t, std::int32_t, const wchar_t*, const wchar_t*, const wchar_t*) override {
        return gnr::STATUS_OK;
    }
    gnr::Status srlError(size_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t, const wchar_t*) override {
        return gnr::STATUS_OK;
    }
    gnr::Status srlPrint(size_t, std::int32_t, const wchar_t*) override { return gnr::STATUS_OK; }
    gnr::Status srlReportBool(size_t, std::int32_t, const wchar_t*, bool) override { return gnr::STATUS_OK; }
    gnr::Status srlReportFloat(size_t, std::int32_t, const wchar_t*, double) override { return gnr::STATUS_OK; }
    gnr::Status srlReportString(size_t, std::int32_t, const wchar_t*, const wchar_t*) override {
        return gnr::STATUS_OK;
    }
    gnr::Status evalBool(size_t, std::int32_t, const wchar_t*, bool) override { return gnr::STATUS_OK; }
    gnr::Status evalFloat(size_t, std::int32_t, const wchar_t*, double) override { return gnr::STATUS_OK; }
    gnr::Status evalString(size_t, std::int32_t, const wchar_t*, const wchar_t*) override { return gnr::STATUS_OK; }
    gnr::Status evalBoolArray(size_t, std::int32_t, const wchar_t*, const bool*, size_t, size_t) override {
        return gnr::STATUS_OK;
    }
    gnr::Status evalFloatArray(size_t, std::int32_t, const wchar_t*, const double*, size_t, size_t) override {
        return gnr::STATUS_OK;
    }
    gnr::Status evalStringArray(size_t, std::int32_t, const wchar_t*, const wchar_t* const*, size_t, size_t) override {
        return gnr::STATUS_OK;
    }
    // The status argument is not written, so it keeps whatever value the caller gave it.
    double srlGetCoord(size_t, CoordSelector, double, double, double, gnr::Status* = nullptr) override { return 0.0; }
    Continuation progress(float) override { return CONTINUE; }

    // Agrees with seek and tell, which both report failure: the output has to be produced front to
    // back, and in one write if all of it is to be kept.
    bool canSeek() override { return false; }
    // A second open reports 8 and still succeeds; the handle is always 0.
    std::uint64_t open(const wchar_t*, gnr::ContentType, const wchar_t*, StringEncoding, OpenMode,
                       gnr::Status* status = nullptr) override;
    // Replaces the kept bytes by a copy of these.
    gnr::Status write(std::uint64_t handle, const std::uint8_t* bytes, size_t size) override;
    // A refused text write leaves the kept bytes and their count as they were.
    gnr::Status write(std::uint64_t, const wchar_t*) override { return gnr::STATUS_FILE_WRITE_FAILED; }
    gnr::Status seek(std::uint64_t, std::int64_t, SeekOrigin) override { return gnr::STATUS_FILE_SEEK_FAILED; }
    std::uint64_t tell(std::uint64_t, gnr::Status* status = nullptr) override;
    gnr::Status logStats(std::uint64_t, const std::uint64_t*, size_t, gnr::ContentType,
                         const gnr::AttributeMap*) override {
        return gnr::STATUS_OK;
    }
    // Fails when nothing is open; otherwise it clears the flag and leaves the kept bytes for the
    // caller.
    gnr::Status close(std::uint64_t, const std::uint64_t* = nullptr, size_t = 0) override;
    gnr::Status openSRLError(const wchar_t*) override { return gnr::STATUS_OK; }
    gnr::Status openSRLPrint(const wchar_t*) override { return gnr::STATUS_OK; }
    gnr::Status openSRLReport(const wchar_t*) override { return gnr::STATUS_OK; }
    gnr::Status closeSRLError() override { return gnr::STATUS_OK; }
    gnr::Status closeSRLPrint() override { return gnr::STATUS_OK; }
    gnr::Status closeSRLReport() override { return gnr::STATUS_OK; }

private:
    // Set by open and cleared by close; write does not consult it.
    bool mOpen = false;
    // Byte count of mBytes; write and release change the two together.
    std::uint64_t mSize = 0;
    std::unique_ptr<std::uint8_t[]> mBytes;
};

} // namespace common
