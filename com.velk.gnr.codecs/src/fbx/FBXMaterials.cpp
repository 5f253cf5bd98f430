/*
 * Turns the materials of the finalized instances into FBX surfaces with file textures. For each
 * new material createMaterials makes the surface, then has createTextures write or reference the
 * images, and last has connectTextures attach the results to the surface's properties. The steps
 * share the maps in the encoder context: surfaces by material, texture objects by TextureKey and
 * file names by texture, so repeated use makes no second object or file. When a log is wanted,
 * material names and texture files are gathered in matching positions.
 */
#include "fbx/FBXEncoder.h"

#include "common/EncoderOptions.h"
#include "common/MaterialTextureHelpers.h"

#include "gnr/FileOutputCallbacks.h"
#include "gnrx/LogFormatter.h"
#include "gnrx/Material.h"
#include "gnrx/MaterialBuilder.h"
#include "gnrx/StatusException.h"
#include "gnrx/Texture.h"
#include "gnrx/URI.h"

#include "util/base/StringConversion.h"

#include <filesystem>

namespace {

constexpr unsigned int BUMP = 0;
constexpr unsigned int DIFFUSE = 1;
constexpr unsigned int NORMAL = 2;
constexpr unsigned int OPACITY = 3;
constexpr unsigned int SPECULAR = 4;
constexpr unsigned int CHANNELS = 5;

bool valid(const std::shared_ptr<gnrx::Texture>& texture) {
    return texture && texture->isValid();
}

// Any number other than the first four, SPECULAR included, gives the specular map.
const std::vector<std::shared_ptr<gnrx::Texture>>& channelTextures(const gnrx::Material& material,
                                                                   unsigned int channel) {
    switch (channel) {
    case BUMP:
        return material.bumpMap();
    case DIFFUSE:
        return material.diffuseMap();
    case NORMAL:
        return material.normalMap();
    case OPACITY:
        return material.opacityMap();
    default:
        return material.specularMap();
    }
}

// Missing components become 0, so {0.5} gives (0.5, 0, 0); components after the third are ignored.
fbxrec::Vec3 vec3(const std::vector<double>& v) {
    return {v.size() > 0 ? v[0] : 0.0, v.size() > 1 ? v[1] : 0.0, v.size() > 2 ? v[2] : 0.0};
}

// Does nothing when the object has no property of that name, so a caller need not know which
// properties a type has.
void setProperty(fbxrec::Object& object, const char* name, fbxrec::ObjectProperty::Value value) {
    if (fbxrec::ObjectProperty* property = object.findProperty(name))
        property->set(std::move(value));
}

// A plain file: scheme "file", no nested URI, no query and no fragment.
bool isPlainFile(const std::shared_ptr<gnrx::URI>& uri) {
    // A null URI does not count as a plain file, so createTextures writes such a texture out and
    // reads a path only from a URI that exists.
    return uri && uri->getScheme() == L"file" && !uri->isComposite() && uri->getQuery().empty() &&
           uri->getFragment().empty();
}

std::string joinPath(const std::wstring& folder, const std::wstring& name) {
    // An empty folder leaves the bare name. Otherwise a slash is added only if missing: "/out" and
    // "/out/" with "a.png" both give "/out/a.png".
    if (folder.empty())
        return util::toUTF8FromUTF16(name);
    std::wstring path = folder;
    if (path.back() != L'/')
        path += L'/';
    return util::toUTF8FromUTF16(path + name);
}

// The last path component of a file name.
std::wstring fileNamePart(const std::string& fileName) {
    const std::size_t slash = fileName.find_last_of('/');
    return util::toUTF16FromUTF8(slash == std::string::npos ? fileName : fileName.substr(slash + 1));
}

} // namespace

// Uses with equal keys share one FileTexture. The same image with another UV set or transform gets
// its own, because these values are stored on the texture object. createTextures and
// connectTextures must pass the same channel and layer, or the lookup misses.
TextureKey FBXEncoder::makeTextureKey(const std::shared_ptr<gnrx::Material>& material,
                                      const std::shared_ptr<gnrx::Texture>& texture, unsigned int channel,
                                      unsigned int layer) {
    TextureKey key;
    key.texture = texture;
    key.uvSet = static_cast<std::uint32_t>(common::textureChannelToSlot(channel, layer));
    key.tu = common::getTextureTrafoTu(material, channel, layer);
    key.tv = common::getTextureTrafoTv(material, channel, layer);
    key.su = common::getTextureTrafoSu(material, channel, layer);
    key.sv = common::getTextureTrafoSv(material, channel, layer);
    key.rw = common::getTextureTrafoRw(material, channel, layer);
    return key;
}

void FBXEncoder::createMaterials(FBXEncoderContext& c,
                                 const std::vector<gnrx::EncodePreparator::FinalizedInstance>& instances) {
    if (!c.options.includeMaterials) {
        // A single default material is made on the first call and then found in c.materials, so
        // later calls add nothing.
        if (c.materials.empty()) {
            gnrx::MaterialBuilder builder;
            const std::shared_ptr<gnrx::Material> material = builder.createShared();
            c.materials.emplace(material, createSurfaceMaterial(c, *material));
        }
        return;
    }
    for (const auto& instance : instances)
        for (const std::shared_ptr<gnrx::Material>& material : instance.getMaterials()) {
            if (!material || c.materials.count(material) != 0)
                continue;
            fbxrec::SurfaceMaterial* surface = createSurfaceMaterial(c, *material);
            c.materials.emplace(material, surface);
            // Read before the name is added below, so it is the index this material gets in
            // statMaterialNames. textureCounter runs on across the channels: with a log, one bump
            // and two diffuse textures take positions 0, 1 and 2.
            const std::size_t position = c.statMaterialNames.size();
            std::size_t textureCounter = 0;
            for (unsigned int channel = 0; channel < CHANNELS; ++channel)
                createTextures(c, material, channelTextures(*material, channel), channel, position, textureCounter);
            // Looks up the entries createTextures has put into c.textures, so it has to come after
            // the loop.
            connectTextures(c, material, *surface);
            if (c.options.writeLog)
                c.statMaterialNames.push_back(material->name() + L"_mat");
        }
}

fbxrec::SurfaceMaterial* FBXEncoder::createSurfaceMaterial(FBXEncoderContext& c, const gnrx::Material& material) {
    const std::string name = util::toUTF8FromUTF16(material.name()) + "_mat";
    // Compared as doubles against the single-precision 1e-6.
    const double limit = static_cast<double>(1e-6f);
    const fbxrec::Vec3 specular = vec3(material.specularColor());
    bool specularMap = false;
    for (const auto& texture : material.specularMap())
        specularMap = specularMap || valid(texture);
    // Lambert is chosen only when nothing specular or reflective would be lost. A valid specular
    // map alone forces Phong, even with a black specular colour. The float 1e-6 is slightly
    // smaller than the double, so a component of 1e-6 held as a double is not below the limit and
    // gives Phong.
    const bool lambert = !specularMap && specular[0] < limit && specular[1] < limit && specular[2] < limit &&
                         material.reflectivity() < limit;
    fbxrec::SurfaceMaterial* surface = nullptr;
    if (lambert) {
        surface = c.manager->create<fbxrec::SurfaceLambert>(name);
        setProperty(*surface, "ShadingModel", std::string("Lambert"));
    } else {
        surface = c.manager->create<fbxrec::SurfacePhong>(name);
        setProperty(*surface, "ShadingModel", std::string("Phong"));
        setProperty(*surface, "SpecularColor", specular);
        setProperty(*surface, "ShininessExponent", material.shininess());
        // With a white colour the factor alone carries the reflectivity.
        setProperty(*surface, "ReflectionColor", fbxrec::Vec3{1, 1, 1});
        setProperty(*surface, "ReflectionFactor", material.reflectivity());
    }
    setProperty(*surface, "DiffuseColor", vec3(material.diffuseColor()));
    setProperty(*surface, "AmbientColor", vec3(material.ambientColor()));
    setProperty(*surface, "BumpFactor", material.bumpValue());
    // Opacity 0.75 gives factor 0.25; times the white TransparentColor it stays 0.25, from which
    // FBXMaterialConverter gets 0.75 back.
    setProperty(*surface, "TransparencyFactor", 1.0 - material.opacity());
    setProperty(*surface, "TransparentColor", fbxrec::Vec3{1, 1, 1});
    return surface;
}

// Works on two levels: c.textures finds the object for a key, and c.textureFiles finds the file of
// a texture. An image used with two different transforms therefore gets two FileTextures but is
// written once.
void FBXEncoder::createTextures(FBXEncoderContext& c, const std::shared_ptr<gnrx::Material>& material,
                                const std::vector<std::shared_ptr<gnrx::Texture>>& textures, unsigned int channel,
                                std::size_t materialPosition, std::size_t& textureCounter) {
    const fbx::FBXOptions& o = c.options;
    for (std::size_t layer = 0; layer < textures.size(); ++layer) {
        const std::shared_ptr<gnrx::Texture>& texture = textures[layer];
        // layer also counts the invalid textures, as in connectTextures, so both build the same
        // keys.
        if (!valid(texture))
            continue;
        const TextureKey key = makeTextureKey(material, texture, channel, static_cast<unsigned int>(layer));
        auto known = c.textures.find(key);
        if (known == c.textures.end()) {
            auto* file = c.manager->create<fbxrec::FileTexture>("tex_" + std::to_string(c.textures.size()));
            auto files = c.textureFiles.find(texture);
            if (files == c.textureFiles.end()) {
                TextureFiles entry;
                const std::shared_ptr<gnrx::URI> uri = texture->getURI();
                // A plain file can be referenced where it lies. Collecting, or an image that is
                // not a plain file, needs a written copy.
                const bool write = o.collectTextures || !isPlainFile(uri);
                if (write && o.embedTextures) {
                    // Collecting and embedding exclude each other. Collecting makes write true for
                    // every texture, so the combination is caught at the first valid one.
                    if (o.collectTextures) {
                        gnrx::LogFormatter(gnr::LOG_ERROR,
                                           "Encoder '%1%' : illegal combination of options %2% (%3%) and %4% (%5%).") %
                            ID % common::getEmbedTexturesKey() % (o.embedTextures ? "true" : "false") %
                            common::getCollectTexturesKey() % (o.collectTextures ? "true" : "false");
                        throw gnrx::StatusException(gnr::STATUS_ILLEGAL_VALUE);
                    }
                    // Made for the first embedded texture that needs a copy and kept in the
                    // context for later ones. After a failure the pointer is reset, so that no
                    // later call takes the object for a usable one.
                    if (!c.tempCallbacks) {
                        gnr::Status status = gnr::STATUS_OK;
                        c.tempCallbacks.reset(gnr::FileOutputCallbacks::create(
                            o.tempPath.c_str(), gnr::SimpleOutputCallbacks::SE_UTF8, nullptr, &status));
                        if (!c.tempCallbacks || status != gnr::STATUS_OK) {
                            c.tempCallbacks.reset();
                            gnrx::LogFormatter(
                                gnr::LOG_ERROR,
                                "Encoder '%1%' : cannot create callback object for writing temp files.") %
                                ID;
                            throw gnrx::StatusException(status != gnr::STATUS_OK ? status
                                                                                 : gnr::STATUS_UNSPECIFIED_ERROR);
                        }
                    }
                    // The copy goes to tempPath and not through the encoder's own callbacks, and
                    // the relative name stays empty.
                    const std::wstring name =
                        common::writeTexture(texture, c.tempCallbacks.get(), c.namePreparator, c.textureFileNames,
                                             o.baseName, c.skipExisting ? 1 : 0, 0);
                    entry.fileName = joinPath(o.tempPath, name);
                } else if (write) {
                    const std::wstring name =
                        common::writeTexture(texture, getCallbacks(), c.namePreparator, c.textureFileNames, o.baseName,
                                             c.skipExisting ? 1 : 0, 0);
                    entry.fileName = joinPath(o.outputPath, name);
                    // The bare name serves as the relative one, since the texture and the FBX file
                    // go out through the same callbacks.
                    entry.relativeFileName = util::toUTF8FromUTF16(name);
                } else {
                    // uri is not null here, because isPlainFile accepted it.
                    entry.fileName = util::toUTF8FromUTF16(uri->getPath());
                }
                files = c.textureFiles.emplace(texture, std::move(entry)).first;
            }
            const TextureFiles& names = files->second;
            if (!names.relativeFileName.empty() && !file->setRelativeFileName(names.relativeFileName))
                gnrx::LogFormatter(gnr::LOG_ERROR, "[fbx] Cannot set texture's relative filename '%s'.") %
                    names.relativeFileName;
            if (!file->setFileName(names.fileName))
                gnrx::LogFormatter(gnr::LOG_ERROR, "[fbx] Cannot set texture's filename '%s'.") % names.fileName;
            file->textureUse = channel == NORMAL ? fbxrec::TextureUse::BumpNormalMap : fbxrec::TextureUse::Standard;
            file->mappingType = fbxrec::MappingType::UV;
            file->materialUse = fbxrec::MaterialUse::ModelMaterial;
            setProperty(*file, "UVSwap", false);
            setProperty(*file, "Translation", fbxrec::Vec3{key.tu, key.tv, 0});
            setProperty(*file, "Rotation", fbxrec::Vec3{0, 0, key.rw});
            setProperty(*file, "Scaling", fbxrec::Vec3{key.su, key.sv, 1});
            // An opacity image without an alpha channel takes its alpha from the RGB intensity.
            // Other channels keep the default of the object.
            if (channel == OPACITY)
                file->alphaSource = gnrx::Texture::hasAlpha(texture->getFormat()) ? fbxrec::AlphaSource::Black
                                                                                  : fbxrec::AlphaSource::RGBIntensity;
            setProperty(*file, "UVSet", util::toUTF8FromUTF16(common::getUVSetName(key.uvSet)));
            known = c.textures.emplace(key, file).first;
        }
        // This stands outside the lookup so that a reused texture is listed too. The lists grow on
        // demand: if only the third material has a second texture, Texture_1 gets two empty names
        // before its entry.
        if (o.writeLog) {
            if (c.statTextureFiles.size() <= textureCounter)
                c.statTextureFiles.resize(textureCounter + 1);
            std::vector<std::wstring>& position = c.statTextureFiles[textureCounter];
            if (position.size() <= materialPosition)
                position.resize(materialPosition + 1);
            position[materialPosition] = fileNamePart(known->second->fileName());
            ++textureCounter;
        }
    }
}

void FBXEncoder::connectTextures(FBXEncoderContext& c, const std::shared_ptr<gnrx::Material>& material,
                                 fbxrec::SurfaceMaterial& surface) {
    // Finds the channel's objects in layer order and leaves out invalid textures; it creates
    // nothing.
    auto fileTextures = [&](unsigned int channel) {
        std::vector<fbxrec::FileTexture*> out;
        const auto& textures = channelTextures(*material, channel);
        for (std::size_t layer = 0; layer < textures.size(); ++layer)
            if (valid(textures[layer])) {
                const auto found = c.textures.find(
                    makeTextureKey(material, textures[layer], channel, static_cast<unsigned int>(layer)));
                if (found != c.textures.end())
                    out.push_back(found->second);
            }
        return out;
    };
    // Only the first texture of a channel is connected, and a surface without the property is left
    // as it is.
    auto connectFirst = [&](unsigned int channel, const char* property) {
        const std::vector<fbxrec::FileTexture*> files = fileTextures(channel);
        if (!files.empty())
            if (fbxrec::ObjectProperty* target = surface.findProperty(property))
                target->connectSrcObject(files.front());
    };
    connectFirst(BUMP, "Bump");
    // One diffuse texture is connected directly. Several go into a LayeredTexture, where the first
    // is laid Over and the others Modulate it. The blend mode is set by index, so it has to follow
    // the order in which the textures are connected.
    const std::vector<fbxrec::FileTexture*> diffuse = fileTextures(DIFFUSE);
    if (diffuse.size() == 1) {
        surface.findProperty("DiffuseColor")->connectSrcObject(diffuse.front());
    } else if (diffuse.size() > 1) {
        auto* layered = c.manager->create<fbxrec::LayeredTexture>("DiffuseLayeredTexture");
        for (std::size_t i = 0; i < diffuse.size(); ++i) {
            layered->connectSrcObject(diffuse[i]);
            layered->setTextureBlendMode(static_cast<int>(i),
                                         i == 0 ? fbxrec::LayeredTexture::Over : fbxrec::LayeredTexture::Modulate);
        }
        surface.findProperty("DiffuseColor")->connectSrcObject(layered);
    }
    connectFirst(NORMAL, "NormalMap");
    connectFirst(OPACITY, "TransparentColor");
    connectFirst(SPECULAR, "SpecularColor");
}
