#pragma once

#include "gnr/AttributeMap.h"
#include "gnr/Callbacks.h"
#include "gnr/ContentType.h"
#include "gnr/Export.h"
#include "gnrx/Extension.h"

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace gnrx {

class Content;
class GenerateContext;

// Base of every encoder. A generate call runs init once, then validate and, when it answers
// true, encode for each initial shape, and finish once. The defaults of init, encode and finish
// only log a warning, so an encoder that forgets an override runs without output.
class GNR_API Encoder : public Extension {
public:
    // Copies the id; keeps the two pointers without owning them.
    Encoder(const std::wstring& id, const gnr::AttributeMap* options, gnr::Callbacks* callbacks);
    ~Encoder() override;

    Extension::ExtensionType getExtensionType() const override; // ET_ENCODER

    virtual void init(GenerateContext& context);
    virtual bool validate(GenerateContext& context, std::size_t initialShapeIndex) const;
    virtual void encode(const std::vector<std::shared_ptr<Content>>& contents);
    virtual void encode(GenerateContext& context, std::size_t initialShapeIndex);
    virtual void finish(GenerateContext& context);

    const std::wstring& getID() const { return mID; }

protected:
    const gnr::AttributeMap* getOptions() const { return mOptions; }
    gnr::Callbacks* getCallbacks() const { return mCallbacks; }

private:
    std::wstring mID;
    const gnr::AttributeMap* mOptions;
    gnr::Callbacks* mCallbacks;
};

// Encoder bases that fix the content type.
class GNR_API GeometryEncoder : public Encoder {
public:
    GeometryEncoder(const std::wstring& id, const gnr::AttributeMap* options, gnr::Callbacks* callbacks);
    ~GeometryEncoder() override;
    gnr::ContentType getContentType() const override; // CT_GEOMETRY
};

class GNR_API MaterialEncoder : public Encoder {
public:
    MaterialEncoder(const std::wstring& id, const gnr::AttributeMap* options, gnr::Callbacks* callbacks);
    ~MaterialEncoder() override;
    gnr::ContentType getContentType() const override; // CT_MATERIAL
};

class GNR_API TextureEncoder : public Encoder {
public:
    TextureEncoder(const std::wstring& id, const gnr::AttributeMap* options, gnr::Callbacks* callbacks);
    ~TextureEncoder() override;
    gnr::ContentType getContentType() const override; // CT_TEXTURE
};

} // namespace gnrx
