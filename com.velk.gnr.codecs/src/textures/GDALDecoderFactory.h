#pragma once

// One texture decoder factory per GDAL driver that reads from memory.

#include "gnrx/DecoderFactory.h"

#include <gdal.h>

#include <string>
#include <vector>

// Id, name, description and extensions of a driver's factory, from its "DMD_EXTENSION" and
// "DMD_LONGNAME" items.
struct GDALDecoderIdentity {
    std::wstring id;
    std::wstring name;
    std::wstring description;
    std::vector<std::wstring> extensions;
};

// The extension list of a DMD_EXTENSION text: the pieces split at ";", "/", "," and ":" (empty
// pieces kept), each with a "." in front; ".jpg" adds ".jpeg" and ".jpga", ".tif" adds ".tiff".
std::vector<std::wstring> gdalExtensionList(const std::string& dmdExtension);
GDALDecoderIdentity gdalDecoderIdentity(const std::string& dmdExtension, const std::string& longName);

// A driver qualifies when it declares DCAP_VIRTUALIO and non-empty DMD_EXTENSION and DMD_LONGNAME.
bool gdalDriverQualifies(GDALDriverH driver);

class GDALDecoderFactory : public gnrx::DecoderFactory {
public:
    explicit GDALDecoderFactory(GDALDriverH driver);
    ~GDALDecoderFactory() override;

    gnrx::Extension* create() const override; // a new GDALTextureDecoder
    const std::wstring& getID() const override { return mID; }
    const std::wstring& getName() const override { return mName; }
    const std::wstring& getDescription() const override { return mDescription; }
    gnr::ContentType getContentType() const override;
    // By extension; a URI without extension by its fragment value "mimetype", which only the
    // PNG ("image/png") and JPG ("image/jpeg") factories accept.
    bool canHandleURI(gnrx::URIPtr uri) const override;

    GDALDriverH driver() const { return mDriver; }

private:
    GDALDecoderFactory(GDALDriverH driver, const GDALDecoderIdentity& identity);

    std::wstring mID;
    std::wstring mName;
    std::wstring mDescription;
    GDALDriverH mDriver; // owned by GDAL's driver manager
};
