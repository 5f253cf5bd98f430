#pragma once

// The Datasmith encoder's factory. Every registration builds a new one, owned by its manager; the
// live factories share the one SDK worker: the first starts it (FDatasmithExporterManager::
// Initialize runs on it), the last one destroyed shuts the SDK down on it, stops and joins it.

#include "gnr/AttributeMap.h"
#include "gnr/Callbacks.h"
#include "gnrx/EncoderFactory.h"

class UnrealEncoderFactory : public gnrx::EncoderFactory {
public:
    // Takes over the info, then starts the shared worker if it is the first live factory (a
    // failure releases the info and passes).
    explicit UnrealEncoderFactory(const gnr::EncoderInfo* info);
    // Shut-down and stop tasks and the join when it is the last live factory; throws nothing.
    ~UnrealEncoderFactory() override;

    // A new unreal::UnrealEncoder with the factory's id; the caller owns it.
    gnrx::Encoder* create(const gnr::AttributeMap* options, gnr::Callbacks* callbacks) const override;
};

namespace unreal {

// "Encodes geometry into the Datasmith (<SDK version>) format."
std::wstring encoderDescription();
// A 64 x 64 PNG with alpha, base64.
extern const char* const ICON;

// A new factory with the full option table, annotations and validator; the caller owns it.
UnrealEncoderFactory* makeUnrealEncoderFactory();

// The live factories (tests).
int liveFactoryCount();

} // namespace unreal
