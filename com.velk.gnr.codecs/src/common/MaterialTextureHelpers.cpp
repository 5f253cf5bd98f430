/*
 * Helps encoders turn material textures into files and names. Channel numbers 0 to 8 are the
 * shared vocabulary: the transform getters, the slot numbers, the texture lists and the
 * enumerators all use the same order. Writing a texture runs from choosing an encoder, through
 * deriving a name with an extension that encoder supports and making it legal and unique, to
 * validating the options and encoding. Extension manager lookups fail with a status exception when
 * there is no manager instance.
 */
#include "common/MaterialTextureHelpers.h"
#include "common/NameRecordingCallbacks.h"

#include "gnr/AttributeMap.h"
#include "gnr/AttributeMapBuilder.h"
#include "gnr/EncoderInfo.h"
#include "gnrx/Content.h"
#include "gnrx/Encoder.h"
#include "gnrx/ExtensionManager.h"
#include "gnrx/GNRUtils.h"
#include "gnrx/Material.h"
#include "gnrx/StatusException.h"
#include "gnrx/Texture.h"
#include "gnrx/URI.h"
#include "gnrx/URIUtils.h"

#include "util/base/StringConversion.h"

#include <limits>
#include <optional>
#include <stdexcept>

namespace common {

namespace {

using ObjectHolder = std::unique_ptr<const gnr::Object, gnrx::GNRUtils::ObjectDestroyer>;

const std::wstring JPG_ENCODER_ID = L"com.velk.gnr.codecs.JPGEncoder";
const std::wstring PNG_ENCODER_ID = L"com.velk.gnr.codecs.PNGEncoder";

gnrx::ExtensionManager& manager() {
    gnrx::ExtensionManager* m = gnrx::ExtensionManager::instance();
    if (m == nullptr)
        throw gnrx::StatusException(gnr::STATUS_NOT_INITIALIZED);
    return *m;
}

// Transform getters of one (channel, layer) pair.
struct TrafoGetters {
    double (gnrx::BuiltinMaterialAttributes::*su)() const;
    double (gnrx::BuiltinMaterialAttributes::*sv)() const;
    double (gnrx::BuiltinMaterialAttributes::*tu)() const;
    double (gnrx::BuiltinMaterialAttributes::*tv)() const;
    double (gnrx::BuiltinMaterialAttributes::*rw)() const;
};

// Pastes the map name onto the five suffixes, so that GNR_TRAFO(colormap) yields the addresses of
// colormap_su, colormap_sv and so on, in the field order of TrafoGetters.
#define GNR_TRAFO(map)                                                                                                 \
    TrafoGetters {                                                                                                     \
        &gnrx::BuiltinMaterialAttributes::map##_su, &gnrx::BuiltinMaterialAttributes::map##_sv,                        \
            &gnrx::BuiltinMaterialAttributes::map##_tu, &gnrx::BuiltinMaterialAttributes::map##_tv,                    \
            &gnrx::BuiltinMaterialAttributes::map##_rw                                                                 \
    }

// The table is indexed by channel and must keep the order of the cases in getChannelTextures. A
// null result means that the pair has no transform of its own.
const TrafoGetters* trafoGetters(unsigned int channel, unsigned int layer) {
    static const TrafoGetters byChannel[TEXTURE_CHANNEL_COUNT] = {
        GNR_TRAFO(bumpmap),      GNR_TRAFO(colormap),     GNR_TRAFO(normalmap),
        GNR_TRAFO(opacitymap),   GNR_TRAFO(specularmap),  GNR_TRAFO(emissivemap),
        GNR_TRAFO(occlusionmap), GNR_TRAFO(roughnessmap), GNR_TRAFO(metallicmap)};
    static const TrafoGetters dirt = GNR_TRAFO(dirtmap);
    // Channel 1 is the only one with a second layer: (1, 0) gives the colormap getters and (1, 1)
    // the dirtmap ones, while (1, 2) and (3, 1) give null.
    if (channel == 1 && layer == 1)
        return &dirt;
    if (channel < static_cast<unsigned int>(TEXTURE_CHANNEL_COUNT) && layer == 0)
        return &byChannel[channel];
    return nullptr;
}

#undef GNR_TRAFO

// The member argument selects a field of TrafoGetters, and that field in turn selects the
// material's getter, hence the two member-pointer steps. When the pair has no getters the fallback
// is returned and the material is not touched.
template <class Member>
double readTrafo(const std::shared_ptr<gnrx::Material>& material, unsigned int channel, unsigned int layer,
                 Member member, double fallback) {
    const TrafoGetters* getters = trafoGetters(channel, layer);
    if (getters == nullptr)
        return fallback;
    return ((*material).*(getters->*member))();
}

bool containsExtension(const wchar_t* list, const std::wstring& extension) {
    return list != nullptr && std::wstring(list).find(extension + L";") != std::wstring::npos;
}

void requireValid(const std::shared_ptr<gnrx::Texture>& texture) {
    if (!texture || !texture->isValid())
        throw gnrx::StatusException(gnr::STATUS_ILLEGAL_VALUE);
}

} // namespace

// On false, out is left as it was. An attribute that is present but empty counts as found and
// gives an empty string.
bool getStringAttributeUTF8(const gnr::AttributeMap& map, const std::wstring& key, std::string& out) {
    gnr::Status status = gnr::STATUS_OK;
    const wchar_t* value = map.getString(key.c_str(), &status);
    if (status != gnr::STATUS_OK || value == nullptr)
        return false;
    out = util::toUTF8FromUTF16(value);
    return true;
}

bool legalizeBaseName(std::wstring& baseName, const std::wstring& extension, gnrx::NamePreparator& preparator) {
    if (extension.empty()) {
        preparator.legalize(baseName, 5);
        return true;
    }
    // The name is made legal together with its extension, since that is how it will be used, and
    // the extension is then cut off again. A result of a_b.jpg for the extension .jpg gives a_b.
    // If the extension did not survive, or nothing is left before it, the answer is false and
    // baseName stays unchanged.
    std::wstring legal = baseName + extension;
    preparator.legalize(legal, 5);
    if (legal.size() > extension.size() &&
        legal.compare(legal.size() - extension.size(), extension.size(), extension) == 0) {
        baseName = legal.substr(0, legal.size() - extension.size());
        return true;
    }
    return false;
}

std::wstring getUVSetName(unsigned int index) {
    return L"uvSet" + std::to_wstring(index);
}

// The table gives the slot by channel: channel 0 goes to slot 1, channel 2 to slot 5. Channel 1 is
// settled before the table is read, with layer 1 going to slot 2 and other layers to slot 0. An
// unknown channel also yields 0.
int textureChannelToSlot(unsigned int channel, unsigned int layer) {
    // Only the diffuse channel has layers of its own UV set; elsewhere the layer is not looked at.
    static const int slots[TEXTURE_CHANNEL_COUNT] = {1, 0, 5, 4, 3, 6, 7, 8, 9};
    if (channel == 1)
        return layer == 1 ? 2 : 0;
    if (channel < static_cast<unsigned int>(TEXTURE_CHANNEL_COUNT))
        return slots[channel];
    return 0;
}

// The fallbacks of these five functions, 1.0 for su and sv and 0.0 for the rest, apply only to
// pairs without getters; otherwise the material's own value is returned as it is.
double getTextureTrafoSu(const std::shared_ptr<gnrx::Material>& material, unsigned int channel, unsigned int layer) {
    return readTrafo(material, channel, layer, &TrafoGetters::su, 1.0);
}
double getTextureTrafoSv(const std::shared_ptr<gnrx::Material>& material, unsigned int channel, unsigned int layer) {
    return readTrafo(material, channel, layer, &TrafoGetters::sv, 1.0);
}
double getTextureTrafoTu(const std::shared_ptr<gnrx::Material>& material, unsigned int channel, unsigned int layer) {
    return readTrafo(material, channel, layer, &TrafoGetters::tu, 0.0);
}
double getTextureTrafoTv(const std::shared_ptr<gnrx::Material>& material, unsigned int channel, unsigned int layer) {
    return readTrafo(material, channel, layer, &TrafoGetters::tv, 0.0);
}
double getTextureTrafoRw(const std::shared_ptr<gnrx::Material>& material, unsigned int channel, unsigned int layer) {
    return readTrafo(material, channel, layer, &TrafoGetters::rw, 0.0);
}

// This switch defines what the channel numbers mean for the enumerators. Numbers outside 0 to 8
// throw.
const std::vector<std::shared_ptr<gnrx::Texture>>& getChannelTextures(const gnrx::Material& material, int channel) {
    switch (channel) {
    case 0:
        return material.bumpMap();
    case 1:
        return material.diffuseMap();
    case 2:
        return material.normalMap();
    case 3:
        return material.opacityMap();
    case 4:
        return material.specularMap();
    case 5:
        return material.emissiveMap();
    case 6:
        return material.occlusionMap();
    case 7:
        return material.roughnessMap();
    case 8:
        return material.metallicMap();
    default:
        throw std::out_of_range("texture channel");
    }
}

// Stops at the first usable texture at or after the current position. The layer also counts the
// entries that are skipped, so it remains the index in the channel's list: a null entry followed
// by a valid texture gives layer 1.
bool MaterialTextureEnumerator::findValid() {
    while (mPosition != mEnd) {
        if (*mPosition && (*mPosition)->isValid())
            return true;
        ++mPosition;
        ++mLayer;
    }
    return false;
}

// Iterators into the material's texture lists are kept between calls, so those lists must not
// change during an enumeration. Once the channels are used up, further calls keep returning false.
bool MaterialTextureEnumerator::next() {
    if (mChannel >= TEXTURE_CHANNEL_COUNT)
        return false;
    // A channel of -1 means that no list has been entered yet. Otherwise the current texture is
    // stepped over first, and the rest of its channel is searched before the next channel.
    if (mChannel != -1) {
        ++mPosition;
        ++mLayer;
        if (findValid())
            return true;
    }
    for (++mChannel; mChannel < TEXTURE_CHANNEL_COUNT; ++mChannel) {
        // Bit n of the mask selects channel n, so a mask of 5 visits channels 0 and 2.
        if ((mChannelMask & (1 << mChannel)) == 0)
            continue;
        const auto& textures = getChannelTextures(**mMaterial, mChannel);
        mPosition = textures.begin();
        mEnd = textures.end();
        mLayer = 0;
        if (findValid())
            return true;
    }
    mChannel = TEXTURE_CHANNEL_COUNT;
    return false;
}

bool ValidTextureEnumerator::next() {
    const int size = static_cast<int>(mTextures->size());
    if (mIndex >= size)
        return false;
    // The index moves before it is tested, so -1 makes the search begin at entry 0. At the end it
    // rests at the list's size, and later calls return false without moving it.
    ++mIndex;
    while (mIndex < size && (!(*mTextures)[mIndex] || !(*mTextures)[mIndex]->isValid()))
        ++mIndex;
    return mIndex < size;
}

const std::wstring& getTextureEncoderID(const TextureFileFormat& format) {
    static const std::wstring ids[] = {JPG_ENCODER_ID, PNG_ENCODER_ID, L"com.velk.gnr.codecs.TIFFEncoder",
                                       L"com.velk.gnr.codecs.DxtEncoder"};
    // Formats 1 to 4 select JPG, PNG, TIFF and Dxt in that order. Zero is rejected here;
    // writeTexture handles it by choosing an encoder from the texture.
    if (format < 1 || format > 4)
        throw std::invalid_argument("unsupported format");
    return ids[format - 1];
}

// Three stages: the texture encoder with the highest merit that lists the texture's extension,
// then the PNG encoder for .png, then a choice by pixel format.
std::wstring chooseTextureEncoderID(const std::shared_ptr<gnrx::Texture>& texture) {
    const std::wstring extension = texture->getURI()->getExtension();
    if (!extension.empty()) {
        std::vector<std::wstring> ids;
        manager().listEncoderIds(ids);
        std::wstring best;
        double bestMerit = -std::numeric_limits<double>::infinity();
        for (const std::wstring& id : ids) {
            // This encoder is never chosen automatically, whatever its merit.
            if (id == L"com.velk.gnr.codecs.JPGAEncoder")
                continue;
            const gnr::EncoderInfo* info = manager().createEncoderInfo(id);
            // Destroys the info object at the end of each round, including those left through
            // continue.
            ObjectHolder holder(info);
            if (info->getType() != gnr::CT_TEXTURE || !containsExtension(info->getExtensions(), extension))
                continue;
            const double merit = info->getMerit();
            // The strict comparison lets the encoder listed first win when merits are equal.
            if (best.empty() || merit > bestMerit) {
                best = id;
                bestMerit = merit;
            }
        }
        if (!best.empty())
            return best;
        if (extension == L".png")
            return PNG_ENCODER_ID;
    }
    // Reached without an extension or without a matching encoder. Plain RGB and grey go to JPEG,
    // which has no alpha channel; every other format goes to PNG.
    const auto format = texture->getFormat();
    if (format == gnrx::Texture::RGB8 || format == gnrx::Texture::GREY8)
        return JPG_ENCODER_ID;
    return PNG_ENCODER_ID;
}

std::wstring getTextureFileExtension(const std::wstring& encoderId, const std::wstring& wantedExtension) {
    ObjectHolder holder(manager().createEncoderInfo(encoderId));
    const wchar_t* list = static_cast<const gnr::EncoderInfo*>(holder.get())->getExtensions();
    if (containsExtension(list, wantedExtension))
        return wantedExtension;
    // The encoder's first extension stands in for one it does not list: with .tif;.tiff; and a
    // wanted .png the result is .tif. A list without a semicolon is returned whole, and a null
    // list gives an empty extension.
    const std::wstring all = list != nullptr ? list : L"";
    return all.substr(0, all.find(L';'));
}

std::wstring replaceFileExtension(const std::wstring& fileName, const std::wstring& extension) {
    // Percent-encoding keeps characters such as # or ? in the name from being read as URI syntax.
    // The slash makes it an absolute path, and writeTexture drops that first character again.
    const gnrx::URIPtr uri = gnrx::URIUtils::createFileURI(L"/" + gnrx::URIUtils::percentEncode(fileName));
    return gnrx::URIUtils::replaceExtension(uri, extension)->getPath();
}

std::wstring getTextureBaseName(const std::shared_ptr<gnrx::URI>& uri, const std::wstring& prefix) {
    // A name given in the URI's query takes precedence over the base name. The prefix is used only
    // for memory URIs, where lot and brick give lot_brick.
    std::wstring name = uri->getQueryValue(gnrx::URI::QUERY_TEXTURE_NAME);
    if (name.empty())
        name = uri->getBaseName();
    if (uri->getScheme() == gnrx::URI::SCHEME_MEMORY && !prefix.empty())
        return prefix + L"_" + name;
    return name;
}

std::wstring getTextureFileName(const std::shared_ptr<gnrx::Texture>& texture, const std::wstring& prefix) {
    requireValid(texture);
    const gnrx::URIPtr uri = texture->getURI();
    return getTextureBaseName(uri, prefix) + uri->getExtension();
}

// The caller owns the returned map and must destroy it, as encodeTexture does through its holder.
// The builder, the unvalidated map and the encoder info are released on return.
const gnr::AttributeMap* createTextureEncoderOptions(const std::wstring& encoderId, const std::wstring& textureName,
                                                     int skipExisting) {
    std::unique_ptr<gnr::AttributeMapBuilder, gnrx::GNRUtils::ObjectDestroyer> builder(
        gnr::AttributeMapBuilder::create());
    builder->setString(L"textureName", textureName.c_str());
    builder->setBool(L"textureFlipH", true);
    builder->setString(L"existingFiles", skipExisting != 0 ? L"SKIP" : L"OVERWRITE");
    ObjectHolder given(builder->createAttributeMap());
    ObjectHolder info(manager().createEncoderInfo(encoderId));
    const gnr::AttributeMap* validated = nullptr;
    const gnr::Status status =
        static_cast<const gnr::EncoderInfo*>(info.get())
            ->createValidatedOptionsAndStates(static_cast<const gnr::AttributeMap*>(given.get()), &validated, nullptr);
    // No holder owns the validated map yet, so it is destroyed by hand before the exception
    // leaves.
    if (status != gnr::STATUS_OK) {
        if (validated != nullptr)
            validated->destroy();
        throw gnrx::StatusException(status);
    }
    return validated;
}

std::wstring encodeTexture(const std::shared_ptr<gnrx::Texture>& texture, const std::wstring& encoderId,
                           gnr::Callbacks* callbacks, const std::wstring& textureName, int skipExisting) {
    requireValid(texture);
    const gnr::AttributeMap* options = createTextureEncoderOptions(encoderId, textureName, skipExisting);
    ObjectHolder holder(options);
    // Output callbacks may write the file under another name (a repeated one gets a suffix).
    auto* output = dynamic_cast<gnr::SimpleOutputCallbacks*>(callbacks);
    // Wraps the callbacks only when they are output callbacks; others, including null, go to the
    // encoder directly. It is declared before the encoder so that it outlives it.
    std::optional<NameRecordingCallbacks> recording;
    if (output != nullptr)
        recording.emplace(*output);
    {
        // The inner block destroys the encoder before the recorded name is read.
        const std::shared_ptr<gnrx::Encoder> encoder =
            manager().createEncoder(encoderId, options, recording ? &*recording : callbacks);
        encoder->encode(std::vector<std::shared_ptr<gnrx::Content>>{texture});
    }
    if (recording) {
        std::wstring written = recording->lastWrittenName();
        if (!written.empty())
            return written;
    }
    gnr::Status status = gnr::STATUS_OK;
    // Without a recorded name, the answer is the name held in the validated options, not the
    // argument passed in.
    const wchar_t* name = options->getString(L"textureName", &status);
    if (status != gnr::STATUS_OK)
        throw gnrx::StatusException(status);
    if (name == nullptr)
        throw gnrx::StatusException(gnr::STATUS_ENCODE_FAILED);
    return name;
}

std::wstring writeTexture(const std::shared_ptr<gnrx::Texture>& texture, gnr::Callbacks* callbacks,
                          gnrx::NamePreparator& preparator, const gnrx::NamePreparator::NamespaceInfoPtr& ns,
                          const std::wstring& prefix, int existingFiles, const TextureFileFormat& format) {
    requireValid(texture);
    // The encoder has to be known first, because it decides which extension the file can have.
    const std::wstring encoderId = format != 0 ? getTextureEncoderID(format) : chooseTextureEncoderID(texture);
    const std::wstring fileName = getTextureFileName(texture, prefix);
    const std::wstring extension = getTextureFileExtension(encoderId, texture->getURI()->getExtension());
    std::wstring name = replaceFileExtension(fileName, extension).substr(1);
    // Comes last, on the name with its final extension. Two textures wall.png and wall.tif that
    // both end up as wall.jpg would otherwise be taken for different names.
    preparator.legalizeAndUniquify(name, 5, ns);
    return encodeTexture(texture, encoderId, callbacks, name, existingFiles);
}

} // namespace common
