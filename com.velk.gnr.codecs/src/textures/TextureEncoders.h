#pragma once

// The JPG, PNG, TIFF and RAW texture encoders over GDAL, their factories and the makers of
// their registration rows (8 to 11).

#include "EncoderFactorySingleton.h"
#include "common/EncoderInfos.h"
#include "textures/GDALEncoder.h"
#include "textures/TextureEncoderIds.h"
#include "textures/TextureOptionsValidators.h"

#include "gnrx/ExtensionFactory.h"

#include <string>

// Per texture: the lossless rewriting of its source JPEG, else the copy or encode path; a null
// element is skipped.
class JPGEncoder : public GDAL::GDALEncoder {
public:
    using GDALEncoder::GDALEncoder;
    void encode(const std::vector<std::shared_ptr<gnrx::Content>>& contents) override;
    // ".jpg", ".jpeg" or ".jpga" sources.
    bool canCopySource(const gnrx::Texture& texture) const override;
};

class PNGEncoder : public GDAL::GDALEncoder {
public:
    using GDALEncoder::GDALEncoder;
    void encode(const std::vector<std::shared_ptr<gnrx::Content>>& contents) override;
    bool canCopySource(const gnrx::Texture& texture) const override; // ".png"
};

class TIFFEncoder : public GDAL::GDALEncoder {
public:
    using GDALEncoder::GDALEncoder;
    void encode(const std::vector<std::shared_ptr<gnrx::Content>>& contents) override;
    bool canCopySource(const gnrx::Texture& texture) const override; // ".tif", ".tiff"
};

// The bare 8-bit samples of the (resized) texture, band-interleaved by pixel. A null element or
// a texture without pixels is status 30; a texture without a valid URI is accepted (the atlas
// hands over textures named only).
class RAWEncoder : public GDAL::GDALEncoder {
public:
    using GDALEncoder::GDALEncoder;
    void encode(const std::vector<std::shared_ptr<gnrx::Content>>& contents) override;
    bool canCopySource(const gnrx::Texture& texture) const override; // never
};

class JPGEncoderFactory : public EncoderFactorySingleton<JPGEncoderFactory, JPGEncoder, JPGEncoderOptionsValidator> {
public:
    using EncoderFactorySingleton::EncoderFactorySingleton;
};
class PNGEncoderFactory : public EncoderFactorySingleton<PNGEncoderFactory, PNGEncoder, PNGEncoderOptionsValidator> {
public:
    using EncoderFactorySingleton::EncoderFactorySingleton;
};
class TIFFEncoderFactory
    : public EncoderFactorySingleton<TIFFEncoderFactory, TIFFEncoder, TIFFEncoderOptionsValidator> {
public:
    using EncoderFactorySingleton::EncoderFactorySingleton;
};
class RAWEncoderFactory : public EncoderFactorySingleton<RAWEncoderFactory, RAWEncoder, RAWEncoderOptionsValidator> {
public:
    using EncoderFactorySingleton::EncoderFactorySingleton;
};

namespace textures {

// The infos: identity, icon, then the encoder's option table.
common::EncoderInfoPtr createJPGEncoderInfo();
common::EncoderInfoPtr createPNGEncoderInfo();
common::EncoderInfoPtr createTIFFEncoderInfo();
common::EncoderInfoPtr createRAWEncoderInfo();

// New factories around new infos (registration rows 8 to 11).
gnrx::ExtensionFactory* makeJPGEncoderFactory();
gnrx::ExtensionFactory* makePNGEncoderFactory();
gnrx::ExtensionFactory* makeTIFFEncoderFactory();
gnrx::ExtensionFactory* makeRAWEncoderFactory();

} // namespace textures
