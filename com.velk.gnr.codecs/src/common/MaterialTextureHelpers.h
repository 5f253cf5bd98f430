#pragma once

#include "gnrx/NamePreparator.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace gnr {
class AttributeMap;
class Callbacks;
} // namespace gnr

namespace gnrx {
class Material;
class Texture;
class URI;
} // namespace gnrx

namespace common {

// Texture channels of a material: 0 bump, 1 diffuse (layer 1 the dirt map), 2 normal,
// 3 opacity, 4 specular, 5 emissive, 6 occlusion, 7 roughness, 8 metallic.
constexpr int TEXTURE_CHANNEL_COUNT = 9;

// The file format in which writeTexture writes a texture: 0 chosen from the texture itself,
// 1 JPG, 2 PNG, 3 TIFF, 4 DXT.
using TextureFileFormat = std::uint8_t;

bool getStringAttributeUTF8(const gnr::AttributeMap& map, const std::wstring& key, std::string& out);
bool legalizeBaseName(std::wstring& baseName, const std::wstring& extension, gnrx::NamePreparator& preparator);
std::wstring getUVSetName(unsigned int index);
int textureChannelToSlot(unsigned int channel, unsigned int layer);

double getTextureTrafoSu(const std::shared_ptr<gnrx::Material>& material, unsigned int channel, unsigned int layer);
double getTextureTrafoSv(const std::shared_ptr<gnrx::Material>& material, unsigned int channel, unsigned int layer);
double getTextureTrafoTu(const std::shared_ptr<gnrx::Material>& material, unsigned int channel, unsigned int layer);
double getTextureTrafoTv(const std::shared_ptr<gnrx::Material>& material, unsigned int channel, unsigned int layer);
double getTextureTrafoRw(const std::shared_ptr<gnrx::Material>& material, unsigned int channel, unsigned int layer);

// The material's texture array of a channel (0 to 8).
const std::vector<std::shared_ptr<gnrx::Texture>>& getChannelTextures(const gnrx::Material& material, int channel);

// Walks the valid textures of the channels in the mask, channel by channel, in array order.
class MaterialTextureEnumerator {
public:
    using Position = std::vector<std::shared_ptr<gnrx::Texture>>::const_iterator;

    MaterialTextureEnumerator(const std::shared_ptr<gnrx::Material>* material, int channelMask)
        : mMaterial(material), mChannelMask(channelMask) {}
    virtual ~MaterialTextureEnumerator() = default;

    bool next();

    int channel() const { return mChannel; }
    int layer() const { return mLayer; }
    int uvSet() const { return textureChannelToSlot(mChannel, mLayer); }
    const std::shared_ptr<gnrx::Texture>& texture() const { return *mPosition; }

private:
    bool findValid();

    const std::shared_ptr<gnrx::Material>* mMaterial;
    int mChannel = -1;
    int mChannelMask;
    int mLayer = 0;
    Position mPosition{};
    Position mEnd{};
};

// Walks the entries of a vector that are present and valid.
class ValidTextureEnumerator {
public:
    explicit ValidTextureEnumerator(const std::vector<std::shared_ptr<gnrx::Texture>>* textures)
        : mTextures(textures) {}
    virtual ~ValidTextureEnumerator() = default;

    bool next();
    int index() const { return mIndex; }

private:
    int mIndex = -1;
    const std::vector<std::shared_ptr<gnrx::Texture>>* mTextures;
};

// std::invalid_argument "unsupported format" for a code outside 1 to 4.
const std::wstring& getTextureEncoderID(const TextureFileFormat& format);
std::wstring chooseTextureEncoderID(const std::shared_ptr<gnrx::Texture>& texture);
std::wstring getTextureFileExtension(const std::wstring& encoderId, const std::wstring& wantedExtension);
std::wstring replaceFileExtension(const std::wstring& fileName, const std::wstring& extension);
std::wstring getTextureBaseName(const std::shared_ptr<gnrx::URI>& uri, const std::wstring& prefix);
std::wstring getTextureFileName(const std::shared_ptr<gnrx::Texture>& texture, const std::wstring& prefix);
// The validated options; the caller releases them with destroy().
const gnr::AttributeMap* createTextureEncoderOptions(const std::wstring& encoderId, const std::wstring& textureName,
                                                     int skipExisting);
// Writes the texture through the encoder; returns the name its file was written under.
std::wstring encodeTexture(const std::shared_ptr<gnrx::Texture>& texture, const std::wstring& encoderId,
                           gnr::Callbacks* callbacks, const std::wstring& textureName, int skipExisting);
// Writes the texture as a file of its own through a texture encoder; returns its name.
std::wstring writeTexture(const std::shared_ptr<gnrx::Texture>& texture, gnr::Callbacks* callbacks,
                          gnrx::NamePreparator& preparator, const gnrx::NamePreparator::NamespaceInfoPtr& ns,
                          const std::wstring& prefix, int existingFiles, const TextureFileFormat& format);

} // namespace common
