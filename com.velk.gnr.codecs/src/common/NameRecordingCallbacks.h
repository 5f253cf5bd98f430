#pragma once

#include "gnr/SimpleOutputCallbacks.h"
#include "gnrx/WrittenBlockNames.h"

#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>

namespace common {

// Output callbacks that pass every call on to others and keep the name each block opened through
// them was written under (the others' answer), so that a caller learns the name a texture encoder
// wrote its file under.
class NameRecordingCallbacks final : public gnr::SimpleOutputCallbacks, public gnrx::WrittenBlockNames {
public:
    explicit NameRecordingCallbacks(gnr::SimpleOutputCallbacks& target) : mTarget(target) {}

    // The name of the last block opened through this object (empty when none was opened).
    std::wstring lastWrittenName() const;
    // The first open of `name` answers `handle`, a block already open in the target, instead of
    // opening another; false while that open has not come.
    void answerOpenWith(const std::wstring& name, std::uint64_t handle);
    bool answered() const;

    const wchar_t* writtenName(std::uint64_t handle) const override;

    gnr::Status generateError(size_t isIndex, gnr::Status status, const wchar_t* message) override;
    gnr::Status assetError(size_t isIndex, std::int32_t level, const wchar_t* key, const wchar_t* uri,
                           const wchar_t* message) override;
    gnr::Status srlError(size_t isIndex, std::int32_t shapeID, std::int32_t level, std::int32_t methodId,
                         std::int32_t pc, const wchar_t* message) override;
    gnr::Status srlPrint(size_t isIndex, std::int32_t shapeID, const wchar_t* text) override;
    gnr::Status srlReportBool(size_t isIndex, std::int32_t shapeID, const wchar_t* key, bool value) override;
    gnr::Status srlReportFloat(size_t isIndex, std::int32_t shapeID, const wchar_t* key, double value) override;
    gnr::Status srlReportString(size_t isIndex, std::int32_t shapeID, const wchar_t* key,
                                const wchar_t* value) override;
    gnr::Status evalBool(size_t isIndex, std::int32_t shapeID, const wchar_t* key, bool value) override;
    gnr::Status evalFloat(size_t isIndex, std::int32_t shapeID, const wchar_t* key, double value) override;
    gnr::Status evalString(size_t isIndex, std::int32_t shapeID, const wchar_t* key, const wchar_t* value) override;
    gnr::Status evalBoolArray(size_t isIndex, std::int32_t shapeID, const wchar_t* key, const bool* values,
                              size_t count, size_t nRows) override;
    gnr::Status evalFloatArray(size_t isIndex, std::int32_t shapeID, const wchar_t* key, const double* values,
                               size_t count, size_t nRows) override;
    gnr::Status evalStringArray(size_t isIndex, std::int32_t shapeID, const wchar_t* key, const wchar_t* const* values,
                                size_t count, size_t nRows) override;
    double srlGetCoord(size_t isIndex, CoordSelector selector, double x, double y, double z,
                       gnr::Status* status) override;
    Continuation progress(float percentageCompleted) override;

    bool canSeek() override;
    std::uint64_t open(const wchar_t* encoderId, gnr::ContentType contentType, const wchar_t* name,
                       StringEncoding encoding, OpenMode openMode, gnr::Status* status) override;
    gnr::Status write(std::uint64_t handle, const std::uint8_t* bytes, size_t size) override;
    gnr::Status write(std::uint64_t handle, const wchar_t* text) override;
    gnr::Status seek(std::uint64_t handle, std::int64_t offset, SeekOrigin origin) override;
    std::uint64_t tell(std::uint64_t handle, gnr::Status* status) override;
    gnr::Status logStats(std::uint64_t handle, const std::uint64_t* isIndices, size_t isIndexCount,
                         gnr::ContentType contentType, const gnr::AttributeMap* stats) override;
    gnr::Status close(std::uint64_t handle, const std::uint64_t* isIndices, size_t isIndexCount) override;
    gnr::Status openSRLError(const wchar_t* name) override;
    gnr::Status openSRLPrint(const wchar_t* name) override;
    gnr::Status openSRLReport(const wchar_t* name) override;
    gnr::Status closeSRLError() override;
    gnr::Status closeSRLPrint() override;
    gnr::Status closeSRLReport() override;

private:
    gnr::SimpleOutputCallbacks& mTarget;
    mutable std::mutex mMutex;
    std::unordered_map<std::uint64_t, std::wstring> mOpen; // written names of the open blocks
    std::wstring mLast;
    std::wstring mReservedName;
    std::uint64_t mReserved = 0; // the block the open of mReservedName answers, 0 when none
};

} // namespace common
