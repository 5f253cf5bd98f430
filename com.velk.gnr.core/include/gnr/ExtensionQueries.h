#pragma once

#include "gnr/DecoderInfo.h"
#include "gnr/EncoderInfo.h"
#include "gnr/Export.h"
#include "gnr/Status.h"

#include <cstddef>

// Queries of the installed encoders and decoders. Each needs a running runtime and reports 34
// "Not initialized." before gnr::init and after shut-down.
namespace gnr {

// The ids of the encoders (decoders), in ascending order, each followed by ";", delivered into
// `result` by the buffer protocol of gnr::Object::toXML with `resultSize` counted in wide
// characters. Returns `result`; before start-up the buffer is left untouched.
GNR_API const wchar_t* listEncoderIds(wchar_t* result, size_t* resultSize, Status* status = nullptr);
GNR_API const wchar_t* listDecoderIds(wchar_t* result, size_t* resultSize, Status* status = nullptr);

// A new description of the encoder (decoder), owned by the caller (release with destroy()).
// Null for an unknown id, with 20 "Encoder not found." (19 "Decoder not found."), and for a null
// id, with 30 "Illegal value.".
GNR_API const EncoderInfo* createEncoderInfo(const wchar_t* encoderId, Status* status = nullptr);
GNR_API const DecoderInfo* createDecoderInfo(const wchar_t* decoderId, Status* status = nullptr);

} // namespace gnr
