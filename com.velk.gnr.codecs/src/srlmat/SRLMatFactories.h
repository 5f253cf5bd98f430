#pragma once

// The SRL material decoder and encoder factories and the makers of their registration rows.

#include "gnrx/DecoderFactory.h"
#include "gnrx/EncoderFactory.h"

#include <string>

// A fresh SRLMatDecoder per request; accepts ".srlmat".
class SRLMatDecoderFactory : public gnrx::DecoderFactory {
public:
    SRLMatDecoderFactory();
    gnrx::Extension* create() const override;
    const std::wstring& getID() const override;
    const std::wstring& getName() const override;
    const std::wstring& getDescription() const override;
    gnr::ContentType getContentType() const override;
};

// Builds SRLMatEncoder objects around its info (taken over, see gnrx::EncoderFactory).
class SRLMatEncoderFactory : public gnrx::EncoderFactory {
public:
    explicit SRLMatEncoderFactory(const gnr::EncoderInfo* info);
    gnrx::Encoder* create(const gnr::AttributeMap* options, gnr::Callbacks* callbacks) const override;
};

namespace srlmat {

// A new SRL material decoder factory (registration row 1).
gnrx::ExtensionFactory* makeDecoderFactory();
// A new SRL material encoder factory around a new info (registration row 2).
gnrx::ExtensionFactory* makeEncoderFactory();

} // namespace srlmat
