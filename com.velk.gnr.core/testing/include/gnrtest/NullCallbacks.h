#pragma once

#include "gnr/Callbacks.h"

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
    gnr::Status srlReportString(size_t, std::int32_t, const wchar_t*, const wchar_t*) override { return gnr::STATUS_OK; }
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

} // namespace gnrtest
