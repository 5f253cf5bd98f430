/*
 * Declares one factory for each decoder, all with the same shape: the constructor fixes the
 * identity, the getters report it, and create() makes a decoder. The getters return references to
 * strings stored in the factory, so those references last only as long as the factory does.
 */
#pragma once

#include "gnrx/DecoderFactory.h"

#include <string>

namespace core {

// The factories of the three built-in decoders; each create() makes a new stateless decoder.

class RawTextureDecoderFactory final : public gnrx::DecoderFactory {
public:
    RawTextureDecoderFactory();
    gnrx::Extension* create() const override;
    const std::wstring& getID() const override { return mID; }
    const std::wstring& getName() const override { return mName; }
    const std::wstring& getDescription() const override { return mDescription; }
    // Has to agree with the type that the constructor passes to the base class, as the two are
    // written separately.
    gnr::ContentType getContentType() const override { return gnr::CT_TEXTURE; }

private:
    std::wstring mID, mName, mDescription;
};

class TextDecoderFactory final : public gnrx::DecoderFactory {
public:
    TextDecoderFactory();
    gnrx::Extension* create() const override;
    const std::wstring& getID() const override { return mID; }
    const std::wstring& getName() const override { return mName; }
    const std::wstring& getDescription() const override { return mDescription; }
    // Repeats the constructor's CT_STRING; change both together.
    gnr::ContentType getContentType() const override { return gnr::CT_STRING; }

private:
    std::wstring mID, mName, mDescription;
};

class CSVDecoderFactory final : public gnrx::DecoderFactory {
public:
    CSVDecoderFactory();
    gnrx::Extension* create() const override;
    const std::wstring& getID() const override { return mID; }
    const std::wstring& getName() const override { return mName; }
    const std::wstring& getDescription() const override { return mDescription; }
    // Repeats the constructor's CT_TABLE; change both together.
    gnr::ContentType getContentType() const override { return gnr::CT_TABLE; }

private:
    std::wstring mID, mName, mDescription;
};

} // namespace core
