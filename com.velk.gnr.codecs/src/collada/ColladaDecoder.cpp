/*
 * Turns a COLLADA document into one geometry. The text is read whole, its texture references are
 * repaired, and the document check then either refuses it or yields the parts to blank before the
 * loader sees it. Two loaders parse the same text in turn and feed one import writer, whose pass
 * number is set before each load. The error handler collects problems without stopping the loader,
 * so decode itself must look at them after the first pass. Extra attributes are gathered in the
 * second pass alone and set on the geometry builder just before the geometry is created.
 */
#include "collada/ColladaDecoder.h"

#include "Icons.h"
#include "collada/ColladaDocumentCheck.h"
#include "collada/OCDAEImportWriter.h"

#include "gnrx/BoolFromString.h"
#include "gnrx/GeometryBuilder.h"
#include "gnrx/LogFormatter.h"
#include "gnrx/ResolveMap.h"
#include "gnrx/URI.h"
#include "gnrx/URIUtils.h"

#include "util/base/StringConversion.h"

#include <COLLADASaxFWLLoader.h>
#include <COLLADASaxFWLSaxFWLError.h>
#include <COLLADASaxFWLSaxParserError.h>
#include <GeneratedSaxParserParserError.h>

#include <boost/lexical_cast.hpp>

#include <climits>
#include <cstring>
#include <istream>
#include <memory>
#include <new>
#include <optional>
#include <stdexcept>

namespace collada {

namespace {

// Asset, scene, visual scenes, library nodes, geometries, materials, effects and images.
constexpr int OBJECT_MASK = COLLADASaxFWL::Loader::ASSET_FLAG | COLLADASaxFWL::Loader::SCENE_FLAG |
                            COLLADASaxFWL::Loader::VISUAL_SCENES_FLAG | COLLADASaxFWL::Loader::LIBRARY_NODES_FLAG |
                            COLLADASaxFWL::Loader::GEOMETRY_FLAG | COLLADASaxFWL::Loader::MATERIAL_FLAG |
                            COLLADASaxFWL::Loader::EFFECT_FLAG | COLLADASaxFWL::Loader::IMAGE_FLAG;
// Stops the build if the loader's headers give these flags other values, which would change what
// is loaded.
static_assert(OBJECT_MASK == 383);

constexpr std::size_t MAX_DOCUMENT_SIZE = INT_MAX; // the loader takes an int length

// A null text matches nothing, so the optional element and attribute names of a parser error can
// be passed in directly.
bool same(const char* text, const char* expected) {
    return text != nullptr && std::strcmp(text, expected) == 0;
}

// Every document the loader would open besides the one given is refused: what a document names
// is read through the resolve map or not at all.
bool refuseExternalDocument(const COLLADABU::URI&, COLLADAFW::FileId) {
    return false;
}

// The last read usually comes up short and puts the stream in a failed state, yet its bytes count:
// gcount decides, not the state. A stream of 70000 bytes gives 65536, then 4464, and the loop
// ends. A stream that has already failed gives an empty text, which the document check answers
// with NotCollada.
std::string readDocument(std::istream& stream) {
    std::string text;
    char block[1 << 16];
    while (stream) {
        stream.read(block, sizeof block);
        const std::streamsize n = stream.gcount();
        if (n <= 0)
            break;
        // Tested before the append, so the text never grows past the limit.
        if (text.size() + static_cast<std::size_t>(n) > MAX_DOCUMENT_SIZE)
            throw std::runtime_error("COLLADA document larger than 2147483647 bytes");
        text.append(block, static_cast<std::size_t>(n));
    }
    return text;
}

// Debian's loader leaves its COLLADA version unset until it meets a COLLADA root, so an empty or
// foreign document would read an indeterminate value: the loader lives in storage zeroed before
// it is constructed, where "unset" reads as COLLADA_UNKNOWN (0).
class ZeroedLoader {
public:
    explicit ZeroedLoader(COLLADASaxFWL::IErrorHandler* errorHandler) {
        // Must come before the construction: zeroing afterwards would wipe out the members the
        // constructor has set.
        std::memset(static_cast<void*>(mStorage), 0, sizeof mStorage);
        mLoader = new (mStorage) COLLADASaxFWL::Loader(errorHandler);
    }
    // The loader was built by placement new in a member array, so its destructor is called by hand
    // and no delete may follow; the storage goes with this object.
    ~ZeroedLoader() { mLoader->~Loader(); }
    // A copy would hold a pointer into the other object's storage and destroy that loader a second
    // time.
    ZeroedLoader(const ZeroedLoader&) = delete;
    ZeroedLoader& operator=(const ZeroedLoader&) = delete;

    COLLADASaxFWL::Loader* operator->() const { return mLoader; }
    COLLADASaxFWL::Loader& operator*() const { return *mLoader; }

private:
    // A plain byte array has no alignment to speak of; placement new needs that of the loader.
    alignas(COLLADASaxFWL::Loader) unsigned char mStorage[sizeof(COLLADASaxFWL::Loader)];
    COLLADASaxFWL::Loader* mLoader;
};

// Shared by prepareForLoader and decode, so a document gets the same answer whether the check or
// the loader finds no known version.
constexpr const char* VERSION_FAILURE = "cannot read COLLADA files other than versions 1.4.x and 1.5.0";

// Each optional part begins with the quote that closes the part before it, and the uri part closes
// the last one. With what "X", errors "E" and no warnings the text is: ColladaDecoder exception
// occurred: 'X'; collada errors: 'E'; uri = U.
std::string composeFirstPassError(const std::string& what, const std::string& errors, const std::wstring& warnings,
                                  const std::string& documentName) {
    std::string text = "ColladaDecoder exception occurred: '" + what;
    if (!errors.empty())
        text += "'; collada errors: '" + errors;
    if (!warnings.empty())
        text += "'; collada warnings: '" + util::toUTF8FromUTF16(warnings);
    text += "'; uri = " + documentName;
    return text;
}

std::string composeFirstPassError(const std::string& what, const ValidationErrorHandler& errors,
                                  const OCDAEImportWriter& writer, const std::string& documentName) {
    return composeFirstPassError(
        what, errors.errors(), writer.warnings.messages.empty() ? std::wstring() : writer.joinWarnings(), documentName);
}

// The loader reads only what the document check accepts, without the parts the decoder does not
// read (animations, profiles but the common one); the refusals read as the loader's own failures:
// its version failure, or a failed load.
void prepareForLoader(std::string& document, const std::string& documentName) {
    // On return the document has been changed in place and is ready for the loader; every other
    // outcome is an exception.
    DocumentCheck check = checkDocument(document);
    // Parts whose bytes are not their tags (UTF-16, UTF-7): the loader reads the document in
    // UTF-8, repaired as UTF-8 documents are.
    if (check.verdict == DocumentCheck::Verdict::Loadable && check.unlocatedParts) {
        std::optional<std::string> utf8 = documentInUTF8(document);
        if (utf8) {
            document = std::move(*utf8);
            // The repair that decode ran saw the bytes of the original encoding, so it runs again
            // on the converted text.
            repairTextureReferences(document);
            // Blanking works by byte offset, and the offsets of the first check belong to the old
            // text; they must be found anew after the conversion and the repair.
            check = checkDocument(document);
        }
        // Reached with a Loadable verdict if the conversion failed or a part still has no known
        // place. If the second check refused the document, its own verdict and reason stand.
        if (check.verdict == DocumentCheck::Verdict::Loadable && (!utf8 || check.unlocatedParts)) {
            check.verdict = DocumentCheck::Verdict::Damaged;
            check.reason = "COLLADA document check: the parts the decoder does not read cannot be left out";
        }
    }
    switch (check.verdict) {
    case DocumentCheck::Verdict::Loadable:
        // Bytes become spaces and line breaks stay, so the length and the line numbers in later
        // loader errors still fit the text.
        blankUnreadParts(document, check);
        return;
    case DocumentCheck::Verdict::NotCollada:
        // The reason is empty for a root element that is not COLLADA, and the message then has no
        // errors part; for an XML error before the root it holds the parser's message.
        throw std::runtime_error(composeFirstPassError(VERSION_FAILURE, check.reason, std::wstring(), documentName));
    case DocumentCheck::Verdict::Damaged:
        break;
    }
    throw std::runtime_error("failed to load COLLADA file at URI '" + documentName + "': " + check.reason);
}

} // namespace

// --- error handler ---

void ValidationErrorHandler::record(const std::string& line) {
    // Newlines go between lines and none at the end. Both callers pass a non-empty prefix, so an
    // empty text means that no error was recorded.
    if (!mErrors.empty())
        mErrors += '\n';
    mErrors += line;
}

// Since the loader is never told to stop, recording is what makes an error fatal: decode fails
// after the first pass if there is any text. Returning without a record forgives the error.
bool ValidationErrorHandler::handleError(const COLLADASaxFWL::IError* error) {
    if (error == nullptr)
        return false;
    switch (error->getErrorClass()) {
    case COLLADASaxFWL::IError::ERROR_SAXPARSER: {
        // getError is not const in the loader's interface.
        auto* parserError =
            const_cast<COLLADASaxFWL::SaxParserError*>(static_cast<const COLLADASaxFWL::SaxParserError*>(error));
        const GeneratedSaxParser::ParserError& e = parserError->getError();
        // Element and attribute are null for errors of the XML level.
        const GeneratedSaxParser::ParserError::ErrorType type = e.getErrorType();
        // An effect may lack children the schema asks for, for instance once blankUnreadParts has
        // removed its only profile.
        if (type == GeneratedSaxParser::ParserError::ERROR_VALIDATION_MIN_OCCURS_UNMATCHED &&
            same(e.getElement(), "effect"))
            return false;
        // The same lack seen from the next element: an extra in an effect that has no profile
        // before it.
        if (type == GeneratedSaxParser::ParserError::ERROR_VALIDATION_SEQUENCE_PREVIOUS_SIBLING_NOT_PRESENT &&
            same(e.getElement(), "extra") && e.getAdditionalText() == "sibling: fx_profile_abstract")
            return false;
        // The loader does not know the 1.5 schema's location attribute on the root.
        if (type == GeneratedSaxParser::ParserError::ERROR_UNKNOWN_ATTRIBUTE && same(e.getElement(), "COLLADA") &&
            same(e.getAttribute(), "xsi:schemaLocation"))
            return false;
        record("COLLADA parsing error: " + e.getErrorMessage());
        break;
    }
    case COLLADASaxFWL::IError::ERROR_SAXFWL: {
        const auto* e = static_cast<const COLLADASaxFWL::SaxFWLError*>(error);
        record("COLLADA loader detected invalid file structure or references at location (" +
               std::to_string(e->getLineNumber()) + "/" + std::to_string(e->getColumnNumber()) +
               "): " + e->getErrorMessage());
        break;
    }
    // Errors of other classes leave no record and so do not fail the decoding.
    default:
        break;
    }
    return false;
}

// --- extra data ---

bool ExtraDataCallbackHandler::parseElement(const COLLADASaxFWL::ParserChar* profileName,
                                            const COLLADASaxFWL::StringHash&, const COLLADAFW::UniqueId&,
                                            COLLADAFW::Object*) {
    // The answer tells the loader whether to hand this technique's content to the callbacks below;
    // a null profile name is declined.
    return same(profileName, "Quarnel");
}

// Elements are tracked only from "attributes" inwards, that element included. For an attr with key
// "n" and type "int" around a v of 3, the stack grows to attributes, attr, v, and the record ends
// as key "n", type "int", values "3".
bool ExtraDataCallbackHandler::elementBegin(const COLLADASaxFWL::ParserChar* elementName,
                                            const GeneratedSaxParser::xmlChar** attributes) {
    const char* name = elementName != nullptr ? elementName : "";
    if (std::strcmp(name, "attributes") == 0)
        mInAttributes = true;
    if (!mInAttributes)
        return true;
    mElementStack.emplace_back(name);
    mValueOpen = false;
    if (std::strcmp(name, "attr") == 0) {
        ExtraAttribute record;
        // Names and values alternate and a null name ends the list, hence the step of two.
        for (const GeneratedSaxParser::xmlChar** a = attributes; a != nullptr && a[0] != nullptr; a += 2) {
            const char* value = a[1] != nullptr ? a[1] : "";
            if (std::strcmp(a[0], "key") == 0)
                record.key = value;
            else if (std::strcmp(a[0], "type") == 0)
                record.type = value;
        }
        // Added before its values are met: textData appends to the last record. An attr without
        // values stays in the list and is passed over by apply.
        mRecords.push_back(std::move(record));
    }
    return true;
}

bool ExtraDataCallbackHandler::elementEnd(const COLLADASaxFWL::ParserChar* elementName) {
    if (!mInAttributes)
        return true;
    if (!mElementStack.empty())
        mElementStack.pop_back();
    // Closing a "v" ends its value, so the text of the next "v" begins another one instead of
    // extending this one.
    mValueOpen = false;
    if (same(elementName, "attributes"))
        mInAttributes = false;
    return true;
}

bool ExtraDataCallbackHandler::textData(const COLLADASaxFWL::ParserChar* text, size_t textLength) {
    // White space between tags is dropped here because the innermost element is then not "v". A
    // "v" ahead of the first attr has no record to go to.
    if (!mInAttributes || mElementStack.empty() || mElementStack.back() != "v" || mRecords.empty() || text == nullptr)
        return true;
    // The loader splits a text at entity references: the pieces of one "v" make one value.
    std::vector<std::string>& values = mRecords.back().values;
    // Only the first piece opens a value: "a", "&" and "b" from one "v" give the single value
    // "a&b".
    if (!mValueOpen) {
        values.emplace_back();
        mValueOpen = true;
    }
    values.back().append(text, textLength);
    return true;
}

// One value is set as a scalar, two or more as an array of the record's type; records of other
// types are ignored. Numbers must fill their text exactly, since lexical_cast rejects surrounding
// spaces: "3" converts, " 3" throws.
void ExtraDataCallbackHandler::apply(gnrx::GeometryBuilder& builder) const {
    for (const ExtraAttribute& record : mRecords) {
        if (record.values.empty())
            continue;
        const std::wstring key = util::toUTF16FromUTF8(record.key);
        const bool single = record.values.size() == 1;
        if (record.type == "bool") {
            std::vector<std::uint8_t> values;
            for (const std::string& v : record.values)
                values.push_back(gnrx::boolFromString(v));
            if (single)
                builder.setBool(key, values[0] != 0);
            else
                builder.setBoolArray(key, values);
        } else if (record.type == "int") {
            std::vector<std::int32_t> values;
            for (const std::string& v : record.values)
                values.push_back(boost::lexical_cast<std::int32_t>(v));
            if (single)
                builder.setInt(key, values[0]);
            else
                builder.setIntArray(key, values);
        } else if (record.type == "float") {
            std::vector<double> values;
            for (const std::string& v : record.values)
                values.push_back(boost::lexical_cast<double>(v));
            if (single)
                builder.setFloat(key, values[0]);
            else
                builder.setFloatArray(key, values);
        } else if (record.type == "string") {
            std::vector<std::wstring> values;
            for (const std::string& v : record.values)
                values.push_back(util::toUTF16FromUTF8(v));
            if (single)
                builder.setString(key, values[0]);
            else
                builder.setStringArray(key, values);
        }
    }
}

} // namespace collada

// --- decoder ---

ColladaDecoder::ColladaDecoder() = default;
ColladaDecoder::~ColladaDecoder() = default;

// The decoder has no fields, so all state lives in this call. The results are touched only by the
// last statement, and an exception leaves them as they were.
void ColladaDecoder::decode(std::vector<std::shared_ptr<gnrx::Content>>& results, std::istream& stream,
                            gnr::Cache* cache, const std::wstring& key, const gnrx::ResolveMap* resolveMap,
                            std::wstring& warnings) {
    using namespace collada;
    gnrx::URIPtr uri = gnrx::ResolveMap::resolveKeyWithURIFallback(resolveMap, key);
    if (uri->hasQuery()) {
        uri = gnrx::URIUtils::removeQuery(uri);
        gnrx::LogFormatter(gnr::LOG_WARNING, "Collada decoder removed query from URI prior to decoding.");
    }
    const std::string documentName = uri->getTextUTF8();
    std::string document = readDocument(stream);
    // Must precede the check, which refuses a texture that names no sampler2D parameter of its
    // effect; the repair gives textures that name an image directly such a parameter.
    repairTextureReferences(document);
    prepareForLoader(document, documentName);

    // The order of these locals matters, as they are destroyed in reverse: the writer first, then
    // the loaders whose objects it refers to, last the handlers the loaders call.
    ValidationErrorHandler errorHandler;
    ExtraDataCallbackHandler extraData;
    // A loader hands each kind of object over once: the second pass runs a second loader over
    // the same text, which numbers every object as the first did. The first keeps the visual
    // scenes and library nodes that the writer refers to until the end of the call.
    const auto loader = std::make_unique<ZeroedLoader>(&errorHandler);
    const auto secondLoader = std::make_unique<ZeroedLoader>(&errorHandler);
    OCDAEImportWriter writer(key, resolveMap, cache);
    // Two dereferences lead from the unique_ptr through the ZeroedLoader to the loader itself.
    // Both loaders need the same mask, or the second would not meet the objects the first one
    // numbered.
    for (COLLADASaxFWL::Loader* l : {&**loader, &**secondLoader}) {
        l->setObjectFlags(OBJECT_MASK);
        l->registerExternalReferenceDeciderCallbackFunction(&refuseExternalDocument);
    }
    const int length = static_cast<int>(document.size());

    bool ok = false;
    try {
        writer.pass = 0;
        ok = (*loader)->loadDocument(documentName, document.data(), length, &writer);
        // Called inside the try, so whatever it throws is reported with the collected errors and
        // warnings.
        writer.rethrowFailure();
        // Looked at before the load's result: a document without a known version gets the version
        // message even if the load also failed. The default case takes in COLLADA_UNKNOWN, which
        // the zeroed storage yields when no root was met.
        switch ((*loader)->getCOLLADAVersion()) {
        case COLLADASaxFWL::COLLADA_14:
            gnrx::LogFormatter(gnr::LOG_DEBUG, "detected collada version 1.4.x");
            break;
        case COLLADASaxFWL::COLLADA_15:
            gnrx::LogFormatter(gnr::LOG_DEBUG, "detected collada version 1.5.0");
            break;
        default:
            throw std::runtime_error(VERSION_FAILURE);
        }
    } catch (const std::exception& e) {
        throw std::runtime_error(composeFirstPassError(e.what(), errorHandler, writer, documentName));
    } catch (...) {
        throw std::runtime_error(composeFirstPassError("unknown", errorHandler, writer, documentName));
    }
    // A load that returned true is not enough, because the error handler lets the loader carry on
    // past errors. Thrown outside the try, so this message is not wrapped a second time.
    if (!errorHandler.errors().empty() || !ok)
        throw std::runtime_error("failed to load COLLADA file at URI '" + documentName + "': " + errorHandler.errors());

    writer.pass = 1;
    // Registered with the second loader only; on both, every attribute would be collected twice.
    if (!(*secondLoader)->registerExtraDataCallbackHandler(&extraData))
        throw std::runtime_error("failed to register extra data handler");
    ok = (*secondLoader)->loadDocument(documentName, document.data(), length, &writer);
    writer.rethrowFailure();
    if (!ok)
        return;

    const std::shared_ptr<gnrx::GeometryBuilder> builder = writer.buildGeometry();
    // The leading space keeps these warnings apart from text the caller already had there.
    if (!writer.warnings.messages.empty())
        warnings += L" " + writer.joinWarnings();
    builder->setURI(uri);
    // The builder must be complete before createShared. A failed number conversion leaves decode
    // from here as boost's own exception.
    extraData.apply(*builder);
    std::shared_ptr<gnrx::Geometry> geometry;
    try {
        // The creation writes its warnings into the same text, so on failure the exception carries
        // them along with all earlier ones, in place of the original exception's message.
        geometry = builder->createShared(&warnings);
    } catch (...) {
        throw std::runtime_error("COLLADA decoder: could not create geometry, warnings: " +
                                 util::toUTF8FromUTF16(warnings));
    }
    results.push_back(geometry);
}

// --- factory ---

namespace {

// Built on first use, so it exists whenever a factory is constructed, and the constructor and
// getID share one string.
const std::wstring& decoderID() {
    static const std::wstring id = collada::DECODER_ID;
    return id;
}
const std::wstring& decoderName() {
    static const std::wstring name = collada::DECODER_NAME;
    return name;
}
const std::wstring& decoderDescription() {
    static const std::wstring description = collada::DECODER_DESCRIPTION;
    return description;
}

} // namespace

// The strings go to the base as arguments because the overrides of this class cannot be reached
// while the base is being constructed.
ColladaDecoderFactory::ColladaDecoderFactory()
    : gnrx::DecoderFactory(gnr::CT_GEOMETRY, decoderID(), decoderName(), decoderDescription(),
                           gnrx::FileExtensions(L".dae"), codecs::ICON_COLLADA, NO_EMBEDDED_RESOURCES) {}

ColladaDecoderFactory::~ColladaDecoderFactory() = default;

gnrx::Extension* ColladaDecoderFactory::create() const {
    return new ColladaDecoder();
}
const std::wstring& ColladaDecoderFactory::getID() const {
    return decoderID();
}
const std::wstring& ColladaDecoderFactory::getName() const {
    return decoderName();
}
const std::wstring& ColladaDecoderFactory::getDescription() const {
    return decoderDescription();
}
gnr::ContentType ColladaDecoderFactory::getContentType() const {
    return gnr::CT_GEOMETRY;
}

namespace collada {

// Has the signature of codecs::FactoryMaker, so it can stand in a row of the table; the manager
// that receives the factory owns it.
gnrx::ExtensionFactory* makeDecoderFactory() {
    return new ColladaDecoderFactory();
}

} // namespace collada
