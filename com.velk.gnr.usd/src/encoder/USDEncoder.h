#pragma once

// The USD encoder: one generation as USD layers (a root layer, a layer file per layer, asset
// files, a materials layer and textures) delivered through the output callbacks, into the output
// folder, or packed into one USDZ package.

#include "common/EncoderBase.h"
#include "library/USDConstants.h"

#include <memory>
#include <string>

class USDEncoderState;

class USDEncoder : public EncoderBase<USDEncoder> {
public:
    static constexpr const std::wstring& ID = usd::ENCODER_ID; // "com.velk.gnr.codecs.USDEncoder"

    USDEncoder(const std::wstring& id, const gnr::AttributeMap* options, gnr::Callbacks* callbacks);
    ~USDEncoder() override;

    // A fresh state (an old one is destroyed), the options, the preparation, the output and the
    // layers.
    void init(gnrx::GenerateContext& context) override;
    // The initial shape's leaves (or, failing that and with errorFallback, its own geometry) into
    // its layer; failures of the writers propagate.
    void encode(gnrx::GenerateContext& context, std::size_t initialShapeIndex) override;
    // The root layer, the delivery; the state goes.
    void finish(gnrx::GenerateContext& context) override;

    // The current state; null outside init to finish.
    USDEncoderState* state() const { return mState.get(); }

private:
    std::unique_ptr<USDEncoderState> mState;
};
