// The material and image records of the first pass and the effect conversion of the second: the
// common profile's colours, numbers and textures set on a shared material builder.

#include "collada/OCDAEImportWriter.h"

#include "common/AssetReferences.h"

#include "gnrx/DataBackend.h"
#include "gnrx/LogFormatter.h"
#include "gnrx/ResolveMap.h"
#include "gnrx/Texture.h"
#include "gnrx/URIUtils.h"

#include "util/base/StringConversion.h"

#include <COLLADAFWEffect.h>
#include <COLLADAFWEffectCommon.h>
#include <COLLADAFWMaterial.h>
#include <COLLADAFWSampler.h>
#include <COLLADAFWTexture.h>

#include <cstdio>
#include <stdexcept>

namespace collada {

namespace {

// Names a material or effect in warnings and logs. The id stands beside the name so that entries
// with the same or an empty name can still be told apart.
std::wstring label(const std::string& name, const COLLADAFW::UniqueId& id) {
    return util::toUTF16FromUTF8(name) + L" (id: " + util::fromOSNarrow(id.toAscii()) + L")";
}

// "%f": fixed notation, six decimals.
std::wstring withNumber(const wchar_t* text, double value) {
    // snprintf stays within the array and always ends the text, so a huge value such as 1e300 is
    // cut to 63 characters.
    char number[64];
    std::snprintf(number, sizeof number, "%f", value);
    return std::wstring(text) + util::fromOSNarrow(number);
}

// What the helpers below share while one effect is converted. It holds references only: the
// builder and the texcoord map are locals of convertEffect and the samplers belong to the effect's
// profile, so a context must not outlive that call.
struct EffectContext {
    OCDAEImportWriter& writer;
    const COLLADAFW::SamplerPointerArray& samplers;
    gnrx::MaterialBuilder& builder;
    std::map<int, std::string>& textureTexcoords;
};

// Follows a texture from its sampler index to the sampler's source image and on to a key that can
// be resolved. There are two grades of failure: a broken sampler or image link throws and ends the
// whole effect in convertEffect, while a texture that cannot be anchored or read gives a null
// pointer and a warning. Callers must test the pointer, since the key is filled in either way.
std::pair<std::shared_ptr<gnrx::Texture>, std::wstring> resolveEffectTexture(EffectContext& context,
                                                                             const COLLADAFW::Texture& texture) {
    const std::size_t s = texture.getSamplerId();
    if (s >= context.samplers.getCount())
        throw std::range_error("samplerID is out of range, COLLADA structure is invalid");
    // Finds what recordImage stored, so the images have to be recorded before an effect that uses
    // them is converted.
    const auto image = context.writer.images.find(context.samplers[s]->getSourceImage());
    if (image == context.writer.images.end())
        throw std::invalid_argument("image id not found in image library");
    // Escapes are decoded while the text is still bytes, because one character may span several of
    // them: "%C3%A9" has to become two bytes before the UTF-8 conversion can read them as one
    // letter.
    const std::wstring path =
        util::toUTF16FromUTF8(gnrx::URIUtils::percentDecode(image->second.getImageURI().getURIString()));
    // Starts as the plain path so that the warning below still names the texture when anchoring
    // itself throws.
    std::wstring key = path;
    std::wstring resolveWarnings;
    std::shared_ptr<gnrx::Texture> resolved;
    try {
        // A reference that leads into memory is refused with status 16 (only a caller names memory).
        key = gnrx::ResolveMap::anchorRelativeKey(context.writer.resolveMap, context.writer.key, path);
        // Has to come before resolveTexture, so that a reference leaving the package is refused
        // before anything is read through it. The exception lands in the handler below and costs
        // only this map.
        common::requireInsidePackage(context.writer.resolveMap, context.writer.key, path, key);
        resolved =
            gnrx::DataBackend::resolveTexture(context.writer.cache, key, context.writer.resolveMap, &resolveWarnings);
    } catch (const std::exception& e) {
        // A texture that cannot be read costs only that map, not the effect's other values.
        resolveWarnings += L"COLLADA Reader: could not resolve texture '" + key + L"': " + util::fromOSNarrow(e.what());
    }
    // Holds what resolveTexture reported, the text of a caught failure, or both.
    if (!resolveWarnings.empty())
        context.writer.warnings.add(std::move(resolveWarnings));
    return {std::move(resolved), key};
}

// Reduces an opacity colour to one number, a weighted sum in which green counts most: (0, 1, 0)
// gives 0.71516.
void setOpacityFromColor(EffectContext& context, double red, double green, double blue) {
    const double x = 0.212617 * red + 0.71516 * green + 0.072169 * blue;
    // A sum outside 0..1 is dropped, not clamped: (2, 2, 2) gives nearly 2 and leaves the
    // builder's opacity as it was. NaN fails both comparisons and is reported too.
    if (x >= 0.0 && x <= 1.0)
        context.builder.opacity(x);
    else
        context.writer.warnings.add(withNumber(L"COLLADA Reader: ignored invalid opacity value ", x));
}

// Sets one channel of the material, where kind 0 is diffuse, 1 is specular and any other value
// opacity. The same number is the key under which the texture's texcoord is stored, so both uses
// have to change together. A value that is neither colour nor texture leaves the builder
// untouched.
void applyColorOrTexture(EffectContext& context, int kind, const COLLADAFW::ColorOrTexture& value) {
    if (value.getType() == COLLADAFW::ColorOrTexture::COLOR) {
        const COLLADAFW::Color& c = value.getColor();
        const std::vector<double> rgb{c.getRed(), c.getGreen(), c.getBlue()};
        if (kind == 0)
            context.builder.diffuseColor(rgb);
        else if (kind == 1)
            context.builder.specularColor(rgb);
        else
            setOpacityFromColor(context, rgb[0], rgb[1], rgb[2]);
    } else if (value.getType() == COLLADAFW::ColorOrTexture::TEXTURE) {
        const COLLADAFW::Texture& texture = value.getTexture();
        auto [resolved, key] = resolveEffectTexture(context, texture);
        // The warning has already been added. Leaving here also keeps a texcoord from being
        // recorded for a map that was never set.
        if (!resolved)
            return;
        const std::vector<std::shared_ptr<gnrx::Texture>> textures{std::move(resolved)};
        const std::vector<std::wstring> keys{std::move(key)};
        if (kind == 0)
            context.builder.diffuseMap(textures, keys);
        else if (kind == 1)
            context.builder.specularMap(textures, keys);
        else
            context.builder.opacityMap(textures, keys);
        context.textureTexcoords[kind] = texture.getTexcoord();
    }
}

// Shininess and reflectivity share the accepted range 0..128; -1 means "not given".
void setRangedNumber(EffectContext& context, const COLLADAFW::FloatOrParam& value, bool shininess) {
    // A parameter carries no number of its own to read here, so the builder keeps its value and
    // the import goes on.
    if (value.getType() == COLLADAFW::FloatOrParam::PARAM) {
        context.writer.warnings.add(shininess ? L"COLLADA Reader: shininess as parameter is not supported."
                                              : L"COLLADA Reader: reflectivity as parameter is not supported.");
        return;
    }
    const double v = value.getFloatValue();
    if (v >= 0.0 && v <= 128.0) {
        if (shininess)
            context.builder.shininess(v);
        else
            context.builder.reflectivity(v);
    } else if (v != -1.0) {
        // Reached by values such as -2, 128.5 or NaN, but not by exactly -1, which is skipped
        // silently.
        context.writer.warnings.add(withNumber(shininess ? L"COLLADA Reader: ignored invalid shininess value "
                                                         : L"COLLADA Reader: ignored invalid reflectivity value ",
                                               v));
    }
}

} // namespace

// Stores only the link from the material to its effect and the name, since the effect's values are
// converted separately. A failure while storing costs this one material: it is reported as a
// warning and in the log, and the import continues.
void recordMaterial(OCDAEImportWriter& writer, const COLLADAFW::Material& material) {
    try {
        writer.materials.emplace(material.getUniqueId(),
                                 MaterialRecord{material.getInstantiatedEffect(), material.getName()});
    } catch (const std::exception& e) {
        const std::wstring what = util::fromOSNarrow(e.what());
        const std::wstring name = label(material.getName(), material.getUniqueId());
        writer.warnings.add(L"caught exception while processing material '" + name + L"': " + what);
        gnrx::LogFormatter(gnr::LOG_WARNING,
                           "collada decoder: caught exception while processing material: '%ls': '%ls'") %
            name % what;
    } catch (...) {
        const std::wstring name = label(material.getName(), material.getUniqueId());
        writer.warnings.add(L"caught unknown exception while processing material: " + name);
        gnrx::LogFormatter(gnr::LOG_WARNING,
                           "collada decoder: caught unknown exception while processing material: %ls") %
            name;
    }
}

void recordImage(OCDAEImportWriter& writer, const COLLADAFW::Image& image) {
    // An invalid URI only causes a warning. The image is still stored, so an effect that uses it
    // finds its id and fails, if at all, when the texture is resolved.
    if (!image.getImageURI().isValid())
        writer.warnings.add(L"COLLADA Reader: detected invalid image entry '" +
                            util::toUTF16FromUTF8(image.getOriginalId()) + L"'");
    // emplace does not overwrite, so an earlier image with the same id stays.
    writer.images.emplace(image.getUniqueId(), image);
}

// Fills a new builder from the effect's single common profile and stores it together with the
// texcoords of its textures. Returns false, with nothing stored, when the number of profiles is
// not one or an exception ends the conversion; ignored values and missing textures still give
// true.
bool convertEffect(OCDAEImportWriter& writer, const COLLADAFW::Effect& effect) {
    auto builder = std::make_shared<gnrx::MaterialBuilder>();
    std::map<int, std::string> textureTexcoords;
    const std::wstring name = label(effect.getName(), effect.getUniqueId());
    const COLLADAFW::CommonEffectPointerArray& profiles = effect.getCommonEffects();
    if (profiles.getCount() != 1) {
        const std::wstring text = L"error while processing effect '" + name + L"': illegal number of effects.";
        writer.warnings.add(text);
        // The text contains a name from the file, so it is passed as an argument: a percent sign
        // in it is not read as a format.
        gnrx::LogFormatter(gnr::LOG_WARNING, "%s") % text;
        return false;
    }
    try {
        const COLLADAFW::EffectCommon& common = *profiles[0];
        // The context refers to the builder and the map directly, so neither may be moved away
        // before the last helper has run.
        EffectContext context{writer, common.getSamplerPointerArray(), *builder, textureTexcoords};
        applyColorOrTexture(context, 0, common.getDiffuse());
        // Ambient is taken as a colour only; an ambient texture is passed over without a warning.
        if (common.getAmbient().getType() == COLLADAFW::ColorOrTexture::COLOR) {
            const COLLADAFW::Color& c = common.getAmbient().getColor();
            builder->ambientColor({c.getRed(), c.getGreen(), c.getBlue()});
        }
        applyColorOrTexture(context, 1, common.getSpecular());
        setRangedNumber(context, common.getShininess(), true);
        setRangedNumber(context, common.getReflectivity(), false);
        applyColorOrTexture(context, 2, common.getOpacity());
        // Comes last so that a half-filled builder is never stored: if an earlier step throws, the
        // builder is simply destroyed with this call.
        writer.effects.emplace(effect.getUniqueId(), EffectRecord{std::move(builder), std::move(textureTexcoords)});
        return true;
    } catch (const std::exception& e) {
        const std::wstring what = util::fromOSNarrow(e.what());
        writer.warnings.add(L"caught exception while processing effect '" + name + L"': " + what);
        gnrx::LogFormatter(gnr::LOG_WARNING,
                           "collada decoder: caught exception while processing effect: '%ls': '%ls'") %
            name % what;
    } catch (...) {
        writer.warnings.add(L"caught unknown exception while processing effect: " + name);
        gnrx::LogFormatter(gnr::LOG_WARNING, "collada decoder: caught unknown exception while processing effect: %ls") %
            name;
    }
    return false;
}

} // namespace collada
