#include "encoder/USDEncoder.h"

#include "encoder/USDEncoderState.h"

#include "common/LeafShapes.h"

#include "gnrx/StatusException.h"

USDEncoder::USDEncoder(const std::wstring& id, const gnr::AttributeMap* options, gnr::Callbacks* callbacks)
    : EncoderBase(id, options, callbacks) {}

USDEncoder::~USDEncoder() = default;

void USDEncoder::init(gnrx::GenerateContext& /*context*/) {
    auto state = std::make_unique<USDEncoderState>(getCallbacks());
    mState.reset();
    mState = std::move(state);
    mState->readOptions(getOptions());
}

void USDEncoder::encode(gnrx::GenerateContext& context, std::size_t initialShapeIndex) {
    if (!mState)
        throw gnrx::StatusException(gnr::STATUS_ILLEGAL_VALUE, "USD encoder: encode before init");
    const gnrx::InitialShape& initialShape = common::requireInitialShape(context, initialShapeIndex);
    try {
        // No callbacks: a failure the fall-back takes is not reported as an error of the shape.
        common::addLeafShapes(context, initialShapeIndex, *mState->preparator, true, "USDEncoder", nullptr,
                              [this] { return mState->errorFallback; });
    } catch (...) {
        // Without the fall-back, the leaves added before the failure are encoded alone.
    }
    mState->encodeInitialShape(initialShape, initialShapeIndex);
}

void USDEncoder::finish(gnrx::GenerateContext& /*context*/) {
    if (!mState)
        throw gnrx::StatusException(gnr::STATUS_ILLEGAL_VALUE, "USD encoder: finish before init");
    std::unique_ptr<USDEncoderState> state = std::move(mState);
    state->writeRootStage();
    state->deliver(getOptions());
}
