#pragma once

#include "gnr/ContentType.h"
#include "gnr/Export.h"
#include "gnrx/Extension.h"

#include <istream>
#include <memory>
#include <string>
#include <vector>

namespace gnr {
class Cache;
}

namespace gnrx {

class Content;
class ResolveMap;

// Decodes a stream into content objects.
class GNR_API Decoder : public Extension {
public:
    ~Decoder() override;
    Extension::ExtensionType getExtensionType() const override; // ET_DECODER

    // Appends the decoded content to `results` and warning text to `warnings`. `key` is what the
    // content was asked for under; the resolve map may be null.
    virtual void decode(std::vector<std::shared_ptr<Content>>& results, std::istream& stream, gnr::Cache* cache,
                        const std::wstring& key, const ResolveMap* resolveMap, std::wstring& warnings) = 0;

protected:
    Decoder();
};

// Decoder bases that fix the content type.
class GNR_API GeometryDecoder : public Decoder {
public:
    ~GeometryDecoder() override;
    gnr::ContentType getContentType() const override; // CT_GEOMETRY

protected:
    GeometryDecoder();
};

class GNR_API MaterialDecoder : public Decoder {
public:
    ~MaterialDecoder() override;
    gnr::ContentType getContentType() const override; // CT_MATERIAL

protected:
    MaterialDecoder();
};

class GNR_API TextureDecoder : public Decoder {
public:
    ~TextureDecoder() override;
    gnr::ContentType getContentType() const override; // CT_TEXTURE

protected:
    TextureDecoder();
};

class GNR_API SRBDecoder : public Decoder {
public:
    ~SRBDecoder() override;
    gnr::ContentType getContentType() const override; // CT_SRB

protected:
    SRBDecoder();
};

class GNR_API StringDecoder : public Decoder {
public:
    ~StringDecoder() override;
    gnr::ContentType getContentType() const override; // CT_STRING

protected:
    StringDecoder();
};

class GNR_API TableDecoder : public Decoder {
public:
    ~TableDecoder() override;
    gnr::ContentType getContentType() const override; // CT_TABLE

protected:
    TableDecoder();
};

} // namespace gnrx
