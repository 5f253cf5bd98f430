#pragma once

#include "gnrx/DecoderFactory.h"

#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace gnrtest {

// A factory named id of decoders of one content type for files with the given extensions. It
// makes Decoder(type) where Decoder takes the content type, otherwise Decoder().
template <class Decoder> class TypedDecoderFactory final : public gnrx::DecoderFactory {
public:
    TypedDecoderFactory(std::wstring id, gnr::ContentType type, const std::vector<std::wstring>& extensions)
        : gnrx::DecoderFactory(type, id, id, id, gnrx::FileExtensions(extensions), nullptr, NO_EMBEDDED_RESOURCES),
          mID(std::move(id)), mType(type) {}
    gnrx::Extension* create() const override {
        if constexpr (std::is_constructible_v<Decoder, gnr::ContentType>)
            return new Decoder(mType);
        else
            return new Decoder();
    }
    const std::wstring& getID() const override { return mID; }
    const std::wstring& getName() const override { return mID; }
    const std::wstring& getDescription() const override { return mID; }
    gnr::ContentType getContentType() const override { return mType; }

private:
    std::wstring mID;
    gnr::ContentType mType;
};

} // namespace gnrtest
