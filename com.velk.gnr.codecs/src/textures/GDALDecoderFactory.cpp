/*
 * Derives a decoder factory's identity from a GDAL driver's metadata and decides which URIs the
 * factory takes. The driver's extension text becomes a dotted list whose first entry also forms
 * the id, and canHandleURI later uses that id to recognise the JPG and PNG factories. The public
 * constructor computes the identity once and delegates, so the base class and the members receive
 * the same values.
 */
#include "textures/GDALDecoderFactory.h"

#include "textures/GDALTextureDecoder.h"

#include "util/base/StringConversion.h"

#include <cpl_string.h>

namespace {

// Both ids must equal what gdalDecoderIdentity builds from the first extensions "jpg" and "png";
// otherwise the MIME type match in canHandleURI stops working.
const wchar_t* const JPG_DECODER_ID = L"com.velk.gnr.codecs.JPGDecoder";
const wchar_t* const PNG_DECODER_ID = L"com.velk.gnr.codecs.PNGDecoder";
const std::wstring MIMETYPE_KEY = L"mimetype";

std::string metadataText(GDALDriverH driver, const char* key) {
    const char* value = GDALGetMetadataItem(driver, key, "");
    return value != nullptr ? value : "";
}

// Characters outside a to z stay as they are, so the resulting id does not depend on the locale.
std::wstring upperASCII(std::wstring text) {
    for (wchar_t& c : text)
        if (c >= L'a' && c <= L'z')
            c = static_cast<wchar_t>(c - L'a' + L'A');
    return text;
}

} // namespace

std::vector<std::wstring> gdalExtensionList(const std::string& dmdExtension) {
    const std::wstring text = util::toUTF16FromUTF8(dmdExtension);
    std::vector<std::wstring> result;
    // Aliases are kept apart until the loop ends so that the driver's own first extension stays in
    // front. For example "tif/jpg" gives .tif, .jpg, .tiff, .jpeg, .jpga.
    std::vector<std::wstring> appended;
    std::size_t start = 0;
    while (true) {
        const std::size_t end = text.find_first_of(L";/,:", start);
        std::wstring piece = L"." + text.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start);
        if (piece == L".jpg") {
            appended.push_back(L".jpeg");
            appended.push_back(L".jpga");
        } else if (piece == L".tif") {
            appended.push_back(L".tiff");
        }
        result.push_back(std::move(piece));
        if (end == std::wstring::npos)
            break;
        start = end + 1;
    }
    result.insert(result.end(), appended.begin(), appended.end());
    return result;
}

GDALDecoderIdentity gdalDecoderIdentity(const std::string& dmdExtension, const std::string& longName) {
    GDALDecoderIdentity identity;
    identity.extensions = gdalExtensionList(dmdExtension);
    const std::wstring name = util::toUTF16FromUTF8(longName);
    // The list holds at least "." even for an empty text, so front() is valid here.
    identity.id = L"com.velk.gnr.codecs" + upperASCII(identity.extensions.front()) + L"Decoder";
    identity.name = name + L" Image Decoder";
    identity.description = L"Reads " + name + L" images into textures";
    return identity;
}

bool gdalDriverQualifies(GDALDriverH driver) {
    char** metadata = GDALGetMetadata(driver, "");
    return CSLFetchBoolean(metadata, GDAL_DCAP_VIRTUALIO, FALSE) && !metadataText(driver, GDAL_DMD_EXTENSION).empty() &&
           !metadataText(driver, GDAL_DMD_LONGNAME).empty();
}

GDALDecoderFactory::GDALDecoderFactory(GDALDriverH driver)
    : GDALDecoderFactory(driver, gdalDecoderIdentity(metadataText(driver, GDAL_DMD_EXTENSION),
                                                     metadataText(driver, GDAL_DMD_LONGNAME))) {}

GDALDecoderFactory::GDALDecoderFactory(GDALDriverH driver, const GDALDecoderIdentity& identity)
    : gnrx::DecoderFactory(gnr::CT_TEXTURE, identity.id, identity.name, identity.description,
                           gnrx::FileExtensions(identity.extensions), nullptr, NO_EMBEDDED_RESOURCES),
      mID(identity.id), mName(identity.name), mDescription(identity.description), mDriver(driver) {}

GDALDecoderFactory::~GDALDecoderFactory() = default;

gnrx::Extension* GDALDecoderFactory::create() const {
    return new GDALTextureDecoder();
}

gnr::ContentType GDALDecoderFactory::getContentType() const {
    return gnr::CT_TEXTURE;
}

bool GDALDecoderFactory::canHandleURI(gnrx::URIPtr uri) const {
    if (uri == nullptr)
        return false;
    // The base test would take every URI without extension (its ";" occurs in any list).
    if (!uri->getExtension().empty() && gnrx::DecoderFactory::canHandleURI(uri))
        return true;
    // The comparison is exact, so "image/JPEG" would not match.
    const std::string mime = util::toUTF8FromUTF16(uri->getFragmentValue(MIMETYPE_KEY));
    return (mID == JPG_DECODER_ID && mime == "image/jpeg") || (mID == PNG_DECODER_ID && mime == "image/png");
}
