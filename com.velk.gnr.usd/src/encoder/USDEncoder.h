#pragma once

// The USD encoder. Until the USD layer writer exists it fails at init, before it writes anything.

#include "common/EncoderBase.h"

#include <string>

class USDEncoder : public EncoderBase<USDEncoder> {
public:
    static const std::wstring ID; // "com.velk.gnr.codecs.USDEncoder"

    USDEncoder(const std::wstring& id, const gnr::AttributeMap* options, gnr::Callbacks* callbacks);
    ~USDEncoder() override;

    // gnrx::StatusException 43 "USD export is not built yet".
    void init(gnrx::GenerateContext& context) override;
};
