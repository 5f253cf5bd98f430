#pragma once

// The Alembic encoder's factory around the encoder info, and the info it is built on.

#include "AlembicEncoder.h"
#include "AlembicOptionsValidator.h"
#include "EncoderFactorySingleton.h"
#include "common/EncoderInfos.h"

#include <string>

class AlembicEncoderFactory
    : public EncoderFactorySingleton<AlembicEncoderFactory, AlembicEncoder, AlembicOptionsValidator> {
public:
    using EncoderFactorySingleton::EncoderFactorySingleton;
};

namespace alembic {

inline const std::wstring ENCODER_NAME = L"ALEMBIC";
inline const std::wstring ENCODER_DESCRIPTION = L"Encodes geometry into the alembic format.";
inline const std::wstring FILE_EXTENSION = L".abc";
// The prefix of the encoder's initial-shape attributes, and its one attribute.
inline const std::wstring ATTRIBUTE_PREFIX = L"/enc/";
inline const std::wstring OBJECT_ID_KEY = ATTRIBUTE_PREFIX + L"objectID";
inline const std::wstring OBJECT_ID_DESCRIPTION =
    L"The unique object ID of the initial shape. The format is client specific.";

// A 64 x 64 RGBA PNG as Base64 text.
extern const char* const ICON;

// A new info on every call: geometry, ".abc", the icon, the option table with a new shared
// validator, and the initial-shape attribute "/enc/objectID".
common::EncoderInfoPtr createEncoderInfo();

// A new encoder factory around a new info.
gnrx::ExtensionFactory* makeEncoderFactory();

} // namespace alembic
