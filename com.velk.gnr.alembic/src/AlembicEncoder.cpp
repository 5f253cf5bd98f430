#include "AlembicEncoder.h"

#include "AlembicEncoderState.h"

#include "gnrx/StatusException.h"

const std::wstring AlembicEncoder::ID = L"com.velk.gnr.codecs.AlembicEncoder";

AlembicEncoder::AlembicEncoder(const std::wstring& id, const gnr::AttributeMap* options, gnr::Callbacks* callbacks)
    : EncoderBase(id, options, callbacks) {}

AlembicEncoder::~AlembicEncoder() = default;

void AlembicEncoder::init(gnrx::GenerateContext& /*context*/) {
    throw gnrx::StatusException(gnr::STATUS_ENCODE_FAILED, "Alembic export is not built yet");
}
