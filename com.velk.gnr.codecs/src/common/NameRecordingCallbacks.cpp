#include "common/NameRecordingCallbacks.h"

namespace common {

std::wstring NameRecordingCallbacks::lastWrittenName() const {
    const std::lock_guard lock(mMutex);
    return mLast;
}

const wchar_t* NameRecordingCallbacks::writtenName(std::uint64_t handle) const {
    const std::lock_guard lock(mMutex);
    const auto found = mOpen.find(handle);
    return found != mOpen.end() ? found->second.c_str() : nullptr;
}

void NameRecordingCallbacks::answerOpenWith(const std::wstring& name, std::uint64_t handle) {
    const std::lock_guard lock(mMutex);
    mReservedName = name;
    mReserved = handle;
}

bool NameRecordingCallbacks::answered() const {
    const std::lock_guard lock(mMutex);
    return mReserved == 0;
}

std::uint64_t NameRecordingCallbacks::open(const wchar_t* encoderId, gnr::ContentType contentType, const wchar_t* name,
                                           StringEncoding encoding, OpenMode openMode, gnr::Status* status) {
    std::uint64_t handle = 0;
    {
        const std::lock_guard lock(mMutex);
        if (mReserved != 0 && name != nullptr && mReservedName == name) {
            std::swap(handle, mReserved);
            if (status != nullptr)
                *status = gnr::STATUS_OK;
        }
    }
    if (handle == 0)
        handle = mTarget.open(encoderId, contentType, name, encoding, openMode, status);
    if (handle != 0 && name != nullptr) {
        std::wstring written = gnrx::writtenBlockName(&mTarget, handle, name);
        const std::lock_guard lock(mMutex);
        mLast = written;
        mOpen[handle] = std::move(written);
    }
    return handle;
}

gnr::Status NameRecordingCallbacks::close(std::uint64_t handle, const std::uint64_t* isIndices, size_t isIndexCount) {
    {
        const std::lock_guard lock(mMutex);
        mOpen.erase(handle);
    }
    return mTarget.close(handle, isIndices, isIndexCount);
}

gnr::Status NameRecordingCallbacks::generateError(size_t isIndex, gnr::Status status, const wchar_t* message) {
    return mTarget.generateError(isIndex, status, message);
}
gnr::Status NameRecordingCallbacks::assetError(size_t isIndex, std::int32_t level, const wchar_t* key,
                                               const wchar_t* uri, const wchar_t* message) {
    return mTarget.assetError(isIndex, level, key, uri, message);
}
gnr::Status NameRecordingCallbacks::srlError(size_t isIndex, std::int32_t shapeID, std::int32_t level,
                                             std::int32_t methodId, std::int32_t pc, const wchar_t* message) {
    return mTarget.srlError(isIndex, shapeID, level, methodId, pc, message);
}
gnr::Status NameRecordingCallbacks::srlPrint(size_t isIndex, std::int32_t shapeID, const wchar_t* text) {
    return mTarget.srlPrint(isIndex, shapeID, text);
}
gnr::Status NameRecordingCallbacks::srlReportBool(size_t isIndex, std::int32_t shapeID, const wchar_t* key,
                                                  bool value) {
    return mTarget.srlReportBool(isIndex, shapeID, key, value);
}
gnr::Status NameRecordingCallbacks::srlReportFloat(size_t isIndex, std::int32_t shapeID, const wchar_t* key,
                                                   double value) {
    return mTarget.srlReportFloat(isIndex, shapeID, key, value);
}
gnr::Status NameRecordingCallbacks::srlReportString(size_t isIndex, std::int32_t shapeID, const wchar_t* key,
                                                    const wchar_t* value) {
    return mTarget.srlReportString(isIndex, shapeID, key, value);
}
gnr::Status NameRecordingCallbacks::evalBool(size_t isIndex, std::int32_t shapeID, const wchar_t* key, bool value) {
    return mTarget.evalBool(isIndex, shapeID, key, value);
}
gnr::Status NameRecordingCallbacks::evalFloat(size_t isIndex, std::int32_t shapeID, const wchar_t* key, double value) {
    return mTarget.evalFloat(isIndex, shapeID, key, value);
}
gnr::Status NameRecordingCallbacks::evalString(size_t isIndex, std::int32_t shapeID, const wchar_t* key,
                                               const wchar_t* value) {
    return mTarget.evalString(isIndex, shapeID, key, value);
}
gnr::Status NameRecordingCallbacks::evalBoolArray(size_t isIndex, std::int32_t shapeID, const wchar_t* key,
                                                  const bool* values, size_t count, size_t nRows) {
    return mTarget.evalBoolArray(isIndex, shapeID, key, values, count, nRows);
}
gnr::Status NameRecordingCallbacks::evalFloatArray(size_t isIndex, std::int32_t shapeID, const wchar_t* key,
                                                   const double* values, size_t count, size_t nRows) {
    return mTarget.evalFloatArray(isIndex, shapeID, key, values, count, nRows);
}
gnr::Status NameRecordingCallbacks::evalStringArray(size_t isIndex, std::int32_t shapeID, const wchar_t* key,
                                                    const wchar_t* const* values, size_t count, size_t nRows) {
    return mTarget.evalStringArray(isIndex, shapeID, key, values, count, nRows);
}
double NameRecordingCallbacks::srlGetCoord(size_t isIndex, CoordSelector selector, double x, double y, double z,
                                           gnr::Status* status) {
    return mTarget.srlGetCoord(isIndex, selector, x, y, z, status);
}
gnr::Callbacks::Continuation NameRecordingCallbacks::progress(float percentageCompleted) {
    return mTarget.progress(percentageCompleted);
}
bool NameRecordingCallbacks::canSeek() {
    return mTarget.canSeek();
}
gnr::Status NameRecordingCallbacks::write(std::uint64_t handle, const std::uint8_t* bytes, size_t size) {
    return mTarget.write(handle, bytes, size);
}
gnr::Status NameRecordingCallbacks::write(std::uint64_t handle, const wchar_t* text) {
    return mTarget.write(handle, text);
}
gnr::Status NameRecordingCallbacks::seek(std::uint64_t handle, std::int64_t offset, SeekOrigin origin) {
    return mTarget.seek(handle, offset, origin);
}
std::uint64_t NameRecordingCallbacks::tell(std::uint64_t handle, gnr::Status* status) {
    return mTarget.tell(handle, status);
}
gnr::Status NameRecordingCallbacks::logStats(std::uint64_t handle, const std::uint64_t* isIndices, size_t isIndexCount,
                                             gnr::ContentType contentType, const gnr::AttributeMap* stats) {
    return mTarget.logStats(handle, isIndices, isIndexCount, contentType, stats);
}
gnr::Status NameRecordingCallbacks::openSRLError(const wchar_t* name) {
    return mTarget.openSRLError(name);
}
gnr::Status NameRecordingCallbacks::openSRLPrint(const wchar_t* name) {
    return mTarget.openSRLPrint(name);
}
gnr::Status NameRecordingCallbacks::openSRLReport(const wchar_t* name) {
    return mTarget.openSRLReport(name);
}
gnr::Status NameRecordingCallbacks::closeSRLError() {
    return mTarget.closeSRLError();
}
gnr::Status NameRecordingCallbacks::closeSRLPrint() {
    return mTarget.closeSRLPrint();
}
gnr::Status NameRecordingCallbacks::closeSRLReport() {
    return mTarget.closeSRLReport();
}

} // namespace common
