#pragma once

#include "output/DefaultSRLHandler.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace core {

// What file and memory output share: the report callbacks go to the owned DefaultSRLHandler,
// srlPrint writes its text unformatted into the open print block, and the SRL block operations
// open through the handler and close through the owner's own close.
template <class Base> class SRLOutputCallbacks : public Base {
public:
    gnr::Status generateError(size_t isIndex, gnr::Status status, const wchar_t* message) override {
        return mHandler->generateError(isIndex, status, message);
    }
    gnr::Status assetError(size_t isIndex, std::int32_t level, const wchar_t* key, const wchar_t* uri,
                           const wchar_t* message) override {
        return mHandler->assetError(isIndex, level, key, uri, message);
    }
    gnr::Status srlError(size_t isIndex, std::int32_t shapeID, std::int32_t level, std::int32_t methodId,
                         std::int32_t pc, const wchar_t* message) override {
        return mHandler->srlError(isIndex, shapeID, level, methodId, pc, message);
    }
    // Nothing is written while no print block is open.
    gnr::Status srlPrint(size_t /*isIndex*/, std::int32_t /*shapeID*/, const wchar_t* text) override {
        const std::uint64_t block = mHandler->printBlock();
        return block != 0 ? this->write(block, text) : gnr::STATUS_OK;
    }
    gnr::Status srlReportBool(size_t isIndex, std::int32_t shapeID, const wchar_t* key, bool value) override {
        return mHandler->srlReportBool(isIndex, shapeID, key, value);
    }
    gnr::Status srlReportFloat(size_t isIndex, std::int32_t shapeID, const wchar_t* key, double value) override {
        return mHandler->srlReportFloat(isIndex, shapeID, key, value);
    }
    gnr::Status srlReportString(size_t isIndex, std::int32_t shapeID, const wchar_t* key,
                                const wchar_t* value) override {
        return mHandler->srlReportString(isIndex, shapeID, key, value);
    }
    gnr::Status evalBool(size_t isIndex, std::int32_t shapeID, const wchar_t* key, bool value) override {
        return mHandler->evalBool(isIndex, shapeID, key, value);
    }
    gnr::Status evalFloat(size_t isIndex, std::int32_t shapeID, const wchar_t* key, double value) override {
        return mHandler->evalFloat(isIndex, shapeID, key, value);
    }
    gnr::Status evalString(size_t isIndex, std::int32_t shapeID, const wchar_t* key, const wchar_t* value) override {
        return mHandler->evalString(isIndex, shapeID, key, value);
    }
    gnr::Status evalBoolArray(size_t isIndex, std::int32_t shapeID, const wchar_t* key, const bool* values,
                              size_t count, size_t nRows) override {
        return mHandler->evalBoolArray(isIndex, shapeID, key, values, count, nRows);
    }
    gnr::Status evalFloatArray(size_t isIndex, std::int32_t shapeID, const wchar_t* key, const double* values,
                               size_t count, size_t nRows) override {
        return mHandler->evalFloatArray(isIndex, shapeID, key, values, count, nRows);
    }
    gnr::Status evalStringArray(size_t isIndex, std::int32_t shapeID, const wchar_t* key, const wchar_t* const* values,
                                size_t count, size_t nRows) override {
        return mHandler->evalStringArray(isIndex, shapeID, key, values, count, nRows);
    }

    gnr::Status openSRLError(const wchar_t* name) override { return mHandler->openErrorOutput(name); }
    gnr::Status openSRLPrint(const wchar_t* name) override { return mHandler->openPrintOutput(name); }
    gnr::Status openSRLReport(const wchar_t* name) override { return mHandler->openReportOutput(name); }
    gnr::Status closeSRLError() override { return closeBlock(mHandler->takeErrorBlock()); }
    gnr::Status closeSRLPrint() override { return closeBlock(mHandler->takePrintBlock()); }
    gnr::Status closeSRLReport() override { return closeBlock(mHandler->takeReportBlock()); }

protected:
    // Makes the handler, which opens the generate-error log when named (and throws when that
    // fails). Called once the object is fully built, since the handler calls back into it.
    void startHandler(std::int32_t encoding, const wchar_t* generateErrorLog) {
        mHandler = std::make_unique<DefaultSRLHandler>(*this, encoding, generateErrorLog);
    }
    void stopHandler() { mHandler.reset(); }

private:
    gnr::Status closeBlock(std::uint64_t block) { return block != 0 ? this->close(block) : gnr::STATUS_OK; }

    std::unique_ptr<DefaultSRLHandler> mHandler;
};

} // namespace core
