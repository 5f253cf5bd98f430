#pragma once

// The VOB encoder: collects the leaf shapes of each initial shape in the run's encode preparator
// and writes them as one object file per start shape, per memory budget or per run.

#include "VOBEncoderState.h"

#include "common/EncoderBase.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

// Whether the content collected so far is written now: always for START_SHAPE (1); for
// MEMORY_BUDGET (0) when the budget (MiB) is positive and `total` bytes reach it; never else.
bool isVOBWriteDue(std::int32_t fileGranularity, std::int32_t memoryBudget, std::uint64_t total);

class VOBEncoder : public EncoderBase<VOBEncoder> {
public:
    static const std::wstring ID; // "com.velk.gnr.codecs.VOBEncoder"

    VOBEncoder(const std::wstring& id, const gnr::AttributeMap* options, gnr::Callbacks* callbacks);
    ~VOBEncoder() override;

    void init(gnrx::GenerateContext& context) override;
    void encode(gnrx::GenerateContext& context, std::size_t initialShapeIndex) override;
    void finish(gnrx::GenerateContext& context) override;

    // The run's state; null before init and after finish.
    const VOBEncoderState* state() const { return mState.get(); }

private:
    std::unique_ptr<VOBEncoderState> mState;
};
