#include "encoder/USDEncoder.h"

#include "gnrx/StatusException.h"

const std::wstring USDEncoder::ID = L"com.velk.gnr.codecs.USDEncoder";

USDEncoder::USDEncoder(const std::wstring& id, const gnr::AttributeMap* options, gnr::Callbacks* callbacks)
    : EncoderBase(id, options, callbacks) {}

USDEncoder::~USDEncoder() = default;

void USDEncoder::init(gnrx::GenerateContext& /*context*/) {
    throw gnrx::StatusException(gnr::STATUS_ENCODE_FAILED, "USD export is not built yet");
}
