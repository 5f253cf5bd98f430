// The material, effect and image libraries of a document.

#include "collada/ColladaEncoder.h"
#include "collada/ColladaText.h"

#include "common/MaterialTextureHelpers.h"
#include "common/OutputCallbacksCast.h"

#include "gnr/AttributeMapBuilder.h"
#include "gnr/SimpleOutputCallbacks.h"
#include "gnrx/Material.h"
#include "gnrx/MaterialBuilder.h"
#include "gnrx/StatusException.h"
#include "gnrx/Texture.h"
#include "gnrx/URI.h"

#include "util/base/StringConversion.h"

#include <COLLADABUIDList.h>
#include <COLLADABUURI.h>
#include <COLLADASWColorOrTexture.h>
#include <COLLADASWEffectProfile.h>
#include <COLLADASWImage.h>
#include <COLLADASWLibraryEffects.h>
#include <COLLADASWLibraryImages.h>
#include <COLLADASWLibraryMaterials.h>
#include <COLLADASWSampler.h>
#include <COLLADASWStreamWriter.h>
#include <COLLADASWTexture.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using Context = ColladaEncoder::Context;
using TexturePtr = std::shared_ptr<gnrx::Texture>;

using collada::fragment;
using collada::utf8;

// Makes protected calls of the library public, so that MaterialWriter can drive them from outside.
class LibraryMaterials : public COLLADASW::LibraryMaterials {
public:
    using COLLADASW::LibraryMaterials::addInstanceEffect;
    using COLLADASW::LibraryMaterials::closeMaterial;
    using COLLADASW::LibraryMaterials::LibraryMaterials;
    using COLLADASW::LibraryMaterials::openMaterial;
};

class LibraryEffects : public COLLADASW::LibraryEffects {
public:
    using COLLADASW::LibraryEffects::addEffectProfile;
    using COLLADASW::LibraryEffects::closeEffect;
    using COLLADASW::LibraryEffects::LibraryEffects;
    using COLLADASW::LibraryEffects::openEffect;
};

class LibraryImages : public COLLADASW::LibraryImages {
public:
    using COLLADASW::LibraryImages::addImage;
    using COLLADASW::LibraryImages::LibraryImages;
};

// A texture whose extra parameters have every flag set: the library leaves `boolValue` unset on
// parameters of other types, and copying the texture (by value, as the library takes it) would
// read it.
class SettledTexture : public COLLADASW::Texture {
public:
    // The texture passed in has no extra parameters yet, so this first copy reads no unset flag.
    // They are added to the copy afterwards, and settle() has to run before it is copied again.
    explicit SettledTexture(const COLLADASW::Texture& texture) : COLLADASW::Texture(texture) {}
    // Covers both places where a technique keeps parameters, its own list and those under child
    // elements. Parameters of type BOOL keep their value; parameters added after this call would
    // have the flag unset again.
    void settle() {
        for (auto& [profileName, profile] : mExtraTechniques) {
            for (auto& [name, data] : profile.mParameters)
                if (data.paramType != COLLADASW::BOOL)
                    data.boolValue = false;
            for (auto& [element, parameters] : profile.mChildElements)
                for (auto& [name, data] : parameters)
                    if (data.paramType != COLLADASW::BOOL)
                        data.boolValue = false;
        }
    }
};

// Specular below this (1e-6 in single precision) counts as none.
constexpr double SPECULAR_THRESHOLD = 9.999999974752427e-07;

// Channel numbers as the shared texture enumerator reports them, so they must stay in step with
// the common helpers. A channel without a constant here ends in the default case of effect().
constexpr int BUMP_CHANNEL = 0;
constexpr int DIFFUSE_CHANNEL = 1;
constexpr int NORMAL_CHANNEL = 2;
constexpr int OPACITY_CHANNEL = 3;
constexpr int SPECULAR_CHANNEL = 4;

// Missing components count as 0 and alpha is fixed at 1: {0.5} gives (0.5, 0, 0, 1), and an empty
// vector gives opaque black.
COLLADASW::Color color(const std::vector<double>& rgb) {
    const auto at = [&](std::size_t i) { return i < rgb.size() ? rgb[i] : 0.0; };
    return COLLADASW::Color(at(0), at(1), at(2), 1.0);
}

bool firstIsValid(const std::vector<TexturePtr>& textures) {
    return !textures.empty() && textures.front() && textures.front()->isValid();
}

// Decides between Lambert and Phong in effect(). A valid texture at any position of the specular
// map is enough, then one of the first three colour components, then the reflectivity; a black
// specular colour with reflectivity 0.2 still gives Phong.
bool hasSpecular(const gnrx::Material& m) {
    for (const TexturePtr& t : m.specularMap())
        if (t && t->isValid())
            return true;
    const std::vector<double>& s = m.specularColor();
    for (std::size_t i = 0; i < 3 && i < s.size(); ++i)
        if (s[i] >= SPECULAR_THRESHOLD)
            return true;
    return m.reflectivity() >= SPECULAR_THRESHOLD;
}

// State for the material libraries of one document; processMaterials makes a new one per call, so
// the ids start over. The order of calls is collect, materials, effects, imagesLibrary,
// statistics: effects() fills `images`, which imagesLibrary() reads, and both leave data for
// statistics(). It is initialised as an aggregate, so the order of the members matters.
struct MaterialWriter {
    Context& c;
    COLLADASW::StreamWriter& w;
    gnr::SimpleOutputCallbacks* callbacks;
    COLLADABU::IDList effectIds, materialIds, imageIds;
    std::map<TexturePtr, std::string, common::ContentLess> images;
    // writeLog: material names, and per material the textures it wrote, in order.
    std::vector<std::wstring> statisticsNames;
    // One list per entry of statisticsNames, at the same index.
    std::vector<std::vector<TexturePtr>> statisticsTextures;
    std::map<TexturePtr, std::wstring, common::ContentLess> statisticsReferences;

    void collect();
    void materials();
    void effects();
    void effect(LibraryEffects& library, const std::shared_ptr<gnrx::Material>& material, const std::string& effectId);
    void imagesLibrary();
    void statistics();
};

// Gives each distinct material its id pair before anything is written, since materials() links to
// the effect ids and the mesh nodes look up the material ids later. With materials switched off,
// one default material is entered, and the nodes bind to that.
void MaterialWriter::collect() {
    if (!c.includeMaterials) {
        c.materials.emplace(
            gnrx::MaterialBuilder().createShared(),
            std::make_pair(materialIds.addId("VisualMaterial", true, false), effectIds.addId("Effect", true, false)));
        return;
    }
    for (const ColladaEncoder::InstanceBatch& batch : c.batches)
        for (const auto& instance : batch.instances)
            for (const std::shared_ptr<gnrx::Material>& material : instance.getMaterials()) {
                // The lookup comes before addId, because asking for an id uses it up: a repeated
                // material would leave a gap in the numbering.
                if (!material || c.materials.count(material) != 0)
                    continue;
                c.materials.emplace(material, std::make_pair(materialIds.addId("VisualMaterial", true, false),
                                                             effectIds.addId("Effect", true, false)));
            }
}

// A material element holds just a link to its effect. effects() opens the effect under the same
// second id, which is what makes the link resolve.
void MaterialWriter::materials() {
    LibraryMaterials library(&w);
    for (const auto& [material, ids] : c.materials) {
        const std::string name = utf8(material->name());
        library.openMaterial(ids.first, escapeColladaAttribute(name));
        library.addInstanceEffect(fragment(ids.second));
        library.closeMaterial();
    }
    library.closeLibrary();
}

// Sets shading and colours first, then transparency, then the textures, which replace colours set
// before; the finished profile is written at the end. Textures get their image ids on the way, so
// this has to run for all materials before imagesLibrary().
void MaterialWriter::effect(LibraryEffects& library, const std::shared_ptr<gnrx::Material>& material,
                            const std::string& effectId) {
    const gnrx::Material& m = *material;
    // Name and empty list are pushed together, so a material without textures keeps its place and
    // back() is the current material below.
    if (c.writeLog) {
        statisticsNames.push_back(m.name());
        statisticsTextures.emplace_back();
    }
    COLLADASW::EffectProfile profile(&w);
    profile.setProfileType(COLLADASW::EffectProfile::COMMON);
    if (!hasSpecular(m)) {
        profile.setShaderType(COLLADASW::EffectProfile::LAMBERT);
    } else {
        profile.setShaderType(COLLADASW::EffectProfile::PHONG);
        profile.setSpecular(COLLADASW::ColorOrTexture(color(m.specularColor())));
        profile.setShininess(m.shininess());
        // Reflectivity scales a white reflective colour. A material that is Phong because of its
        // specular map or colour alone gets neither value.
        if (m.reflectivity() >= SPECULAR_THRESHOLD) {
            profile.setReflectivity(m.reflectivity());
            profile.setReflective(COLLADASW::ColorOrTexture(COLLADASW::Color(1, 1, 1, 1)));
        }
    }
    profile.setDiffuse(COLLADASW::ColorOrTexture(color(m.diffuseColor())));
    profile.setAmbient(COLLADASW::ColorOrTexture(color(m.ambientColor())));
    const std::vector<TexturePtr>& diffuse = m.diffuseMap();
    // The two opaque modes have opposite senses: A_ONE reads the transparency as opacity, RGB_ZERO
    // as its complement. Opacity 0.25 is written as 0.25 with an alpha diffuse texture and as 0.75
    // without one, so mode and number must change together.
    if (firstIsValid(diffuse) && gnrx::Texture::hasAlpha(diffuse.front()->getFormat())) {
        profile.setOpaque(COLLADASW::EffectProfile::A_ONE);
        profile.setTransparency(m.opacity());
    } else {
        profile.setOpaque(COLLADASW::EffectProfile::RGB_ZERO);
        profile.setTransparency(1.0 - m.opacity());
    }
    // White is the neutral factor, so the transparency value alone decides unless an opacity
    // texture replaces this colour below.
    profile.setTransparent(COLLADASW::ColorOrTexture(COLLADASW::Color(1, 1, 1, 1)));

    // Without texture coordinates a texture could not be mapped: the profile keeps its plain
    // colours, `images` stays empty and no image library is written.
    if (c.textureCoordinates != 0) {
        bool bumpWritten = false;
        // The mask has one bit per channel, all set; five channels would give (1 << 5) - 1 = 31.
        common::MaterialTextureEnumerator textures(&material, (1 << common::TEXTURE_CHANNEL_COUNT) - 1);
        while (textures.next()) {
            const int channel = textures.channel();
            if (textures.layer() != 0)
                continue;
            const auto& array = common::getChannelTextures(m, channel);
            if (array.empty() || array.front() != textures.texture())
                continue; // only the texture at array position 0
            // Bump and normal maps share one slot. The one the enumerator gives first takes it,
            // and the other is passed over before it gets an image id or a log entry.
            const bool bump = channel == BUMP_CHANNEL || channel == NORMAL_CHANNEL;
            if (bump && bumpWritten)
                continue;
            const TexturePtr& texture = textures.texture();
            // The id is handed out at a texture's first use in the document; later uses, also by
            // other materials, refer to the same image.
            auto image = images.find(texture);
            if (image == images.end())
                image = images.emplace(texture, imageIds.addId("Image", true, false)).first;
            const std::string& imageId = image->second;
            if (c.writeLog)
                statisticsTextures.back().push_back(texture);

            COLLADASW::Texture reference(imageId);
            // The texcoord name has to equal one of the names uvSet0, uvSet1 and so on that the
            // mesh nodes bind, or a reader cannot connect texture and coordinates.
            const int uvSet = common::textureChannelToSlot(static_cast<unsigned>(channel), 0);
            reference.setTexcoord(utf8(common::getUVSetName(static_cast<unsigned>(uvSet))));
            COLLADASW::Sampler sampler(COLLADASW::Sampler::SAMPLER_TYPE_2D, imageId + "-sampler", imageId + "-surface");
            sampler.setImageId(imageId);
            reference.setSampler(sampler);
            // The extras go on a copy, so that `reference` stays without them for the second bump
            // entry further down.
            SettledTexture withExtras(reference);
            const std::string maya = "OpenCOLLADAMaya";
            const auto trafo = [&](double (*get)(const std::shared_ptr<gnrx::Material>&, unsigned, unsigned)) {
                return get(material, static_cast<unsigned>(channel), 0);
            };
            // A string: a bare literal would pick the bool overload.
            withExtras.addExtraTechniqueParameter(maya, "blend_mode", std::string(uvSet != 0 ? "MULTIPLY" : "NONE"));
            withExtras.addExtraTechniqueParameter(maya, "repeatU", trafo(&common::getTextureTrafoSu));
            withExtras.addExtraTechniqueParameter(maya, "repeatV", trafo(&common::getTextureTrafoSv));
            withExtras.addExtraTechniqueParameter(maya, "translateFrameU", trafo(&common::getTextureTrafoTu));
            withExtras.addExtraTechniqueParameter(maya, "translateFrameV", trafo(&common::getTextureTrafoTv));
            withExtras.addExtraTechniqueParameter(maya, "rotateFrame", trafo(&common::getTextureTrafoRw));
            // Has to follow the last parameter and precede the first ColorOrTexture, which copies
            // the texture.
            withExtras.settle();
            // Three channels replace a colour of the common profile. That profile has no bump
            // slot, so bump and normal maps go into extra techniques.
            switch (channel) {
            case DIFFUSE_CHANNEL:
                profile.setDiffuse(COLLADASW::ColorOrTexture(withExtras));
                break;
            case OPACITY_CHANNEL:
                profile.setTransparent(COLLADASW::ColorOrTexture(withExtras));
                break;
            case SPECULAR_CHANNEL:
                profile.setSpecular(COLLADASW::ColorOrTexture(withExtras));
                break;
            case BUMP_CHANNEL:
            case NORMAL_CHANNEL: {
                // Written twice, for two importer profiles: the first entry carries the placement
                // parameters, the second has the attribute that tells a normal map from a height
                // field.
                withExtras.setProfileName(maya);
                withExtras.setChildElementName("bump");
                profile.addExtraTechniqueColorOrTexture(COLLADASW::ColorOrTexture(withExtras));
                reference.setProfileName("OpenCOLLADA3dsMax");
                reference.setChildElementName("bump");
                COLLADASW::EffectProfile::StringPairList attributes;
                attributes.push_back(std::make_pair(
                    std::string("bumptype"), std::string(channel == NORMAL_CHANNEL ? "NORMALMAP" : "HEIGHTFIELD")));
                profile.addExtraTechniqueColorOrTexture(COLLADASW::ColorOrTexture(reference), attributes);
                bumpWritten = true;
                break;
            }
            default:
                break; // listed as an image only
            }
        }
    }
    library.openEffect(effectId);
    library.addEffectProfile(profile);
    library.closeEffect();
}

void MaterialWriter::effects() {
    LibraryEffects library(&w);
    for (const auto& [material, ids] : c.materials)
        effect(library, material, ids.second);
    library.closeLibrary();
}

// Finds a URI for each image of this document. The entries of c.textures last for the whole run,
// so a texture that an earlier document wrote is referred to again and not written twice, while
// its image id belongs to this document.
void MaterialWriter::imagesLibrary() {
    if (images.empty())
        return;
    LibraryImages library(&w);
    for (const auto& [texture, imageId] : images) {
        auto stored = c.textures.find(texture);
        if (stored == c.textures.end()) {
            const std::shared_ptr<gnrx::URI> uri = texture->getURI();
            const bool fileScheme = uri && uri->getScheme() == L"file";
            std::wstring reference;
            bool relative = true;
            // A texture without a file of its own, a null URI included, is written even when
            // collecting is off, as there would be nothing to refer to. What writeTexture returns
            // is taken as relative; the path of a file URI counts as absolute if it looks like
            // /maps/a.png.
            if (c.collectTextures || !fileScheme) {
                reference = common::writeTexture(texture, callbacks, c.namePreparator, c.textureFileNamespace,
                                                 c.baseName, c.skipExistingFiles ? 1 : 0, 0);
            } else {
                reference = uri->getPath();
                relative = !std::filesystem::path(reference).is_absolute();
            }
            if (c.writeLog)
                statisticsReferences.emplace(texture, reference);
            ColladaEncoder::ImageReference entry;
            entry.uri = COLLADABU::URI::nativePathToUri(utf8(reference), COLLADABU::Utils::POSIX);
            entry.relative = relative;
            stored = c.textures.emplace(texture, std::move(entry)).first;
        }
        // A relative URI loses its scheme, so that readers resolve it against the document; an
        // absolute one without a scheme gets "file".
        COLLADABU::URI uri(stored->second.uri);
        if (stored->second.relative)
            uri.setScheme("");
        else if (uri.getScheme().empty())
            uri.setScheme("file");
        library.addImage(COLLADASW::Image(uri, imageId));
    }
    library.closeLibrary();
}

// Turns the texture lists into columns: Texture_k holds the k-th reference of each material, in
// the order of Name. Lists {a, b} and {c} give Texture_0 = {a, c} and Texture_1 = {b, ""}. Has to
// follow imagesLibrary(), which fills the references.
void MaterialWriter::statistics() {
    std::unique_ptr<gnr::AttributeMapBuilder, void (*)(gnr::AttributeMapBuilder*)> builder(
        gnr::AttributeMapBuilder::create(), [](gnr::AttributeMapBuilder* b) { b->destroy(); });
    builder->setInt(L"Total Materials", static_cast<std::int32_t>(statisticsNames.size()));
    std::vector<const wchar_t*> names;
    for (const std::wstring& n : statisticsNames)
        names.push_back(n.c_str());
    builder->setStringArray(L"Name", names.data(), names.size());
    // Runs until no material has a k-th texture, and that last pass stops before it sets an
    // attribute. Without textures there is no Texture_0 at all.
    for (std::size_t k = 0;; ++k) {
        bool any = false;
        std::vector<std::wstring> column;
        for (const std::vector<TexturePtr>& textures : statisticsTextures) {
            // Stays empty for a material with fewer textures but is still added, so each column is
            // as long as Name.
            std::wstring entry;
            if (k < textures.size()) {
                any = true;
                const auto found = statisticsReferences.find(textures[k]);
                if (found != statisticsReferences.end())
                    entry = found->second;
            }
            column.push_back(std::move(entry));
        }
        if (!any)
            break;
        std::vector<const wchar_t*> texts;
        for (const std::wstring& t : column)
            texts.push_back(t.c_str());
        builder->setStringArray((L"Texture_" + std::to_wstring(k)).c_str(), texts.data(), texts.size());
    }
    std::unique_ptr<const gnr::AttributeMap, void (*)(const gnr::AttributeMap*)> map(
        builder->createAttributeMap(), [](const gnr::AttributeMap* m) { m->destroy(); });
    // No shape indices are given: this log concerns the document as a whole, unlike the one for
    // the meshes.
    callbacks->logStats(c.outputHandle, nullptr, 0, gnr::CT_MATERIAL, map.get());
}

} // namespace

// Has to run before processMeshes, whose nodes look up their material in c.materials and throw if
// it is not there.
void ColladaEncoder::processMaterials(Context& c) {
    MaterialWriter writer{c, *c.streamWriter, common::toSimpleOutputCallbacks(getCallbacks()), {}, {}, {}, {}, {}, {},
                          {}};
    writer.collect();
    // With materials off this starts as true, as collect() has entered the default material
    // whether or not there are instances.
    bool anyInstance = c.includeMaterials ? false : true;
    for (const InstanceBatch& batch : c.batches)
        anyInstance = anyInstance || !batch.instances.empty();
    if (c.materials.empty() || !anyInstance)
        return; // libraries without children are invalid: a file without instances has none
    writer.materials();
    writer.effects();
    writer.imagesLibrary();
    if (c.writeLog)
        writer.statistics();
}
