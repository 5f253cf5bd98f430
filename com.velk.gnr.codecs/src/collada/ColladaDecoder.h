#pragma once

// The COLLADA 1.4.x / 1.5.0 geometry decoder (".dae") and its factory: two passes of the
// OpenCOLLADA loader over the document text with one import writer, the loader's error and
// extra-data handlers, and the texture repair pass run before the loader (then the document
// check of ColladaDocumentCheck.h: the loader reads only what it accepts).

#include "gnrx/Decoder.h"
#include "gnrx/DecoderFactory.h"

#include <COLLADASaxFWLIErrorHandler.h>
#include <COLLADASaxFWLIExtraDataCallbackHandler.h>

#include <string>
#include <vector>

namespace gnrx {
class GeometryBuilder;
}

class ColladaDecoder : public gnrx::GeometryDecoder {
public:
    ColladaDecoder();
    ~ColladaDecoder() override;

    // Appends one geometry; fatal problems are thrown, the rest are appended to `warnings`.
    void decode(std::vector<std::shared_ptr<gnrx::Content>>& results, std::istream& stream, gnr::Cache* cache,
                const std::wstring& key, const gnrx::ResolveMap* resolveMap, std::wstring& warnings) override;
};

class ColladaDecoderFactory : public gnrx::DecoderFactory {
public:
    ColladaDecoderFactory();
    ~ColladaDecoderFactory() override;

    gnrx::Extension* create() const override; // a new ColladaDecoder
    const std::wstring& getID() const override;
    const std::wstring& getName() const override;
    const std::wstring& getDescription() const override;
    gnr::ContentType getContentType() const override; // CT_GEOMETRY
};

namespace collada {

inline constexpr const wchar_t* DECODER_ID = L"com.velk.gnr.codecs.ColladaDecoder";
inline constexpr const wchar_t* DECODER_NAME = L"COLLADA 1.4.1/1.5.x Decoder";
inline constexpr const wchar_t* DECODER_DESCRIPTION = L"Decodes geometry in COLLADA DAE format.";

// The registration row's maker.
gnrx::ExtensionFactory* makeDecoderFactory();

// Collects the loader's errors as lines of one text; never stops the loader.
class ValidationErrorHandler : public COLLADASaxFWL::IErrorHandler {
public:
    bool handleError(const COLLADASaxFWL::IError* error) override;
    const std::string& errors() const { return mErrors; }

private:
    void record(const std::string& line);
    std::string mErrors;
};

// Collects the attributes of "Quarnel" techniques:
// <attributes><attr key=".." type=".."><v>value</v>...</attr>...</attributes>.
class ExtraDataCallbackHandler : public COLLADASaxFWL::IExtraDataCallbackHandler {
public:
    struct ExtraAttribute {
        std::string key;
        std::string type;
        std::vector<std::string> values;
    };

    bool elementBegin(const COLLADASaxFWL::ParserChar* elementName,
                      const GeneratedSaxParser::xmlChar** attributes) override;
    bool elementEnd(const COLLADASaxFWL::ParserChar* elementName) override;
    bool textData(const COLLADASaxFWL::ParserChar* text, size_t textLength) override;
    bool parseElement(const COLLADASaxFWL::ParserChar* profileName, const COLLADASaxFWL::StringHash& elementHash,
                      const COLLADAFW::UniqueId& uniqueId, COLLADAFW::Object* object) override;

    const std::vector<ExtraAttribute>& records() const { return mRecords; }
    // Sets the records on the builder by type; a bad number throws boost's conversion error.
    void apply(gnrx::GeometryBuilder& builder) const;

private:
    bool mInAttributes = false;
    bool mValueOpen = false; // inside a "v" whose value has begun
    std::vector<std::string> mElementStack;
    std::vector<ExtraAttribute> mRecords;
};

// Rewrites effect textures that name an image directly into a sampler/surface parameter pair of
// their profile; returns the number of textures rewritten (0: `document` is unchanged).
int repairTextureReferences(std::string& document);

} // namespace collada
