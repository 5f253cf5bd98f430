#pragma once

// The Alembic encoder: one archive per generation, streamed into one output block of the
// callbacks.

#include "common/EncoderBase.h"

#include <memory>
#include <string>

class AlembicEncoderState;

namespace gnrx {
class InitialShape;
}

class AlembicEncoder : public EncoderBase<AlembicEncoder> {
public:
    static const std::wstring ID; // "com.velk.gnr.codecs.AlembicEncoder"

    AlembicEncoder(const std::wstring& id, const gnr::AttributeMap* options, gnr::Callbacks* callbacks);
    ~AlembicEncoder() override;

    // A new state (a previous one destroyed) and the archive's top structure; status 27 for
    // callbacks that are no output callbacks. An output that exists under SKIP leaves the state
    // skipping: nothing more reaches the callbacks.
    void init(gnrx::GenerateContext& context) override;
    // The initial shape's leaves (or, on failure and unless errorFallback is false, its own
    // geometry) below the cell of its placed box. Status 43 when the archive refuses a write.
    void encode(gnrx::GenerateContext& context, std::size_t initialShapeIndex) override;
    // Statistics, bounds, the completed archive and the close; status 43 when the close fails.
    void finish(gnrx::GenerateContext& context) override;

    const common::AttributeList& mandatory() const { return mandatoryAttributes; }
    const common::AttributeList& optional() const { return optionalAttributes; }
    const AlembicEncoderState* state() const { return mState.get(); }

private:
    void setupArchive();
    void encodeInitialShape(AlembicEncoderState& state, gnrx::GenerateContext& context, std::size_t initialShapeIndex,
                            const gnrx::InitialShape& initialShape);

    // Null outside init and finish.
    std::unique_ptr<AlembicEncoderState> mState;
};

namespace alembic {

// The resident set in MiB, as the "mem usage" log lines show it.
double memoryUsageMiB();

} // namespace alembic
