#pragma once

#include "gnr/AttributeMap.h"
#include "gnr/Callbacks.h"
#include "gnr/ContentType.h"
#include "gnr/EncoderInfo.h"
#include "gnr/Export.h"
#include "gnrx/Encoder.h"
#include "gnrx/ExtensionFactory.h"

#include <string>

namespace gnrx {

// Base of encoder factories. It owns the encoder's description, answers its id, name,
// description and content type from it, and accepts every URI. Encoders are made by the public
// create with options and callbacks; the inherited create() throws.
class GNR_API EncoderFactory : public ExtensionFactory {
public:
    EncoderFactory(const EncoderFactory&) = delete;
    EncoderFactory& operator=(const EncoderFactory&) = delete;
    ~EncoderFactory() override;

    const std::wstring& getID() const override;
    const std::wstring& getName() const override;
    const std::wstring& getDescription() const override;
    gnr::ContentType getContentType() const override;
    Extension::ExtensionType getExtensionType() const override; // ET_ENCODER
    bool canHandleURI(URIPtr uri) const override;

    // A new encoder that the caller owns.
    virtual Encoder* create(const gnr::AttributeMap* options, gnr::Callbacks* callbacks) const = 0;

    // A new copy of the description; the caller releases it with destroy().
    const gnr::EncoderInfo* createEncoderInfo() const;
    // True when the options have exactly the keys of the default options (null fails).
    bool checkOptionKeys(const gnr::AttributeMap* options) const;

protected:
    // Takes over the description, which must come from gnrx::EncoderInfoBuilder; anything else
    // (null included) throws std::invalid_argument.
    explicit EncoderFactory(const gnr::EncoderInfo* info);

private:
    // std::runtime_error: encoders need options and callbacks.
    Extension* create() const override;

    const gnr::EncoderInfo* mInfo;
    std::wstring mID;
    std::wstring mName;
    std::wstring mDescription;
    gnr::ContentType mType;
};

} // namespace gnrx
