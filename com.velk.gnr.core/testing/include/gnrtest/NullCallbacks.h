#pragma once

#include "gnr/Callbacks.h"
#include "gnr/SimpleOutputCallbacks.h"

#include <cstddef>
#include <cstdint>

namespace gnrtest {

// Callbacks that accept every report and answer STATUS_OK; tests derive and override what they
// record. `Base` is gnr::Callbacks or one of its output forms (gnr::SimpleOutputCallbacks, whose
// stream operations the test then provides). srlGetCoord and progress keep their defaults.
template <class Base = gnr::Callbacks> class NullCallbacks : public Base {
public:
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
};

// Output callbacks whose streams swallow what they are given: writes, seeks and closes answer
// STATUS_OK, tell answers 0, nothing seeks, and the rule-error, print and report blocks open and
// close without a trace. Tests override open and what they record. `Base` is
// gnr::SimpleOutputCallbacks or an interface derived from it.
template <class Base = gnr::SimpleOutputCallbacks> class NullOutputCallbacksOf : public NullCallbacks<Base> {
public:
    bool canSeek() override { return false; }
    gnr::Status write(std::uint64_t, const std::uint8_t*, size_t) override { return gnr::STATUS_OK; }
    gnr::Status write(std::uint64_t, const wchar_t*) override { return gnr::STATUS_OK; }
    gnr::Status seek(std::uint64_t, std::int64_t, gnr::SimpleOutputCallbacks::SeekOrigin) override {
        return gnr::STATUS_OK;
    }
    std::uint64_t tell(std::uint64_t, gnr::Status* status = nullptr) override {
        if (status != nullptr)
            *status = gnr::STATUS_OK;
        return 0;
    }
    gnr::Status close(std::uint64_t, const std::uint64_t* = nullptr, size_t = 0) override { return gnr::STATUS_OK; }
    gnr::Status openSRLError(const wchar_t*) override { return gnr::STATUS_OK; }
    gnr::Status openSRLPrint(const wchar_t*) override { return gnr::STATUS_OK; }
    gnr::Status openSRLReport(const wchar_t*) override { return gnr::STATUS_OK; }
    gnr::Status closeSRLError() override { return gnr::STATUS_OK; }
    gnr::Status closeSRLPrint() override { return gnr::STATUS_OK; }
    gnr::Status closeSRLReport() override { return gnr::STATUS_OK; }
};

class NullOutputCallbacks : public NullOutputCallbacksOf<gnr::SimpleOutputCallbacks> {};

} // namespace gnrtest
