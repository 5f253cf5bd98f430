#pragma once

// The Alembic encoder: one archive per generation, streamed into one output block of the
// callbacks.

#include "common/EncoderBase.h"

#include <memory>
#include <string>

class AlembicEncoderState;

class AlembicEncoder : public EncoderBase<AlembicEncoder> {
public:
    static const std::wstring ID; // "com.velk.gnr.codecs.AlembicEncoder"

    AlembicEncoder(const std::wstring& id, const gnr::AttributeMap* options, gnr::Callbacks* callbacks);
    ~AlembicEncoder() override;

    // gnrx::StatusException 43 until the archive is written.
    void init(gnrx::GenerateContext& context) override;

    const common::AttributeList& mandatory() const { return mandatoryAttributes; }
    const common::AttributeList& optional() const { return optionalAttributes; }
    const AlembicEncoderState* state() const { return mState.get(); }

private:
    // Null outside init and finish.
    std::unique_ptr<AlembicEncoderState> mState;
};
