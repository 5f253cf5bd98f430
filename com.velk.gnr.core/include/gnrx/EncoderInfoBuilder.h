#pragma once

#include "gnr/Annotation.h"
#include "gnr/AttributeMap.h"
#include "gnr/ContentType.h"
#include "gnr/EncoderInfo.h"
#include "gnr/Export.h"
#include "gnrx/Builder.h"
#include "gnrx/EncodeOptionsValidator.h"
#include "gnrx/FileExtensions.h"

#include <memory>
#include <string>

namespace core {
class EncoderInfoImpl;
}

namespace gnrx {

// Builds the description of an encoder. Every setter acts on one prototype; `create` hands out
// copies of it. Maps and annotations given to the builder belong to it from the call on.
class GNR_API EncoderInfoBuilder : public Builder<const gnr::EncoderInfo> {
public:
    EncoderInfoBuilder();
    EncoderInfoBuilder(const EncoderInfoBuilder&) = delete;
    EncoderInfoBuilder& operator=(const EncoderInfoBuilder&) = delete;

    // A copy of the prototype; the builder keeps it.
    const gnr::EncoderInfo* create(std::wstring* warnings = nullptr) override;
    // A copy of the prototype, which is then replaced by a new, empty one.
    const gnr::EncoderInfo* createAndReset(std::wstring* warnings = nullptr) override;
    virtual ~EncoderInfoBuilder();

    void setType(gnr::ContentType type);
    void setID(const std::wstring& id);
    void setName(const std::wstring& name);
    void setDescription(const std::wstring& description);
    void setMerit(double merit);
    // std::invalid_argument unless the text begins with "."; replaces the list by this one.
    void setExtension(const std::wstring& extension);
    void setExtensions(const FileExtensions& extensions);
    // The one icon line (a previous one is replaced); null does nothing.
    void setIcon(const char* icon);

    // Takes ownership. Null throws std::invalid_argument; a key beginning with "/enc/" throws
    // gnrx::StatusException 25 (the map stays stored). All options start ENABLED; a validator
    // set before runs once on the new states.
    void setDefaultOptions(const gnr::AttributeMap* defaultOptions);
    void setValidator(const std::shared_ptr<EncodeOptionsValidator>& validator);
    // Takes ownership. Null throws std::invalid_argument; a key not beginning with "/enc/"
    // throws gnrx::StatusException 25 (the map stays stored).
    void setInitialShapeAttributes(const gnr::AttributeMap* initialShapeAttributes);
    // Attaches the annotation to a key of the default options or, failing that, of the
    // initial-shape attributes; std::invalid_argument for any other key. The info owns the
    // annotation from the call on; a refused one is destroyed.
    void addAnnotation(const std::wstring& key, const gnr::Annotation* annotation);

private:
    core::EncoderInfoImpl* mPrototype;
};

} // namespace gnrx
