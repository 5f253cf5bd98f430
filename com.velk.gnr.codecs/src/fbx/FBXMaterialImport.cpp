/*
 * Builds a runtime material from one FBX surface material. convert reads the colours one after
 * another with readColour, which can also collect the file textures attached to the property;
 * setTextures then resolves these and passes them to the builder. A texture that cannot be
 * resolved costs only its own array, while an exception elsewhere ends the conversion with null.
 * The converter refers to the caller's material, key, embedded names and message list without
 * copying them, so they must outlive it.
 */
#include "fbx/FBXMaterialImport.h"

#include "common/AssetReferences.h"

#include "gnrx/DataBackend.h"
#include "gnrx/LogFormatter.h"
#include "gnrx/URIUtils.h"
#include "util/base/StringConversion.h"

#include <cmath>
#include <exception>

namespace {

const char* const TEXTURE_PATH_LOG = "    Converting texture with path %s.";
const char* const TEXTURE_FAILED_LOG = "Failed to resolve texture with key '%s'";
const char* const CONVERSION_FAILED_LOG = "FBX decoder: An error occurred converting '%s': '%s'";

double average(const fbxrec::Vec3& c) {
    return (c[0] + c[1] + c[2]) / 3.0;
}

std::vector<double> values(const fbxrec::Vec3& c) {
    return {c[0], c[1], c[2]};
}

// The last path component; "/" and "\" both separate.
std::string lastComponent(const std::string& path) {
    // Without a separator the whole text is the component; a path ending in a separator gives an
    // empty string.
    const std::size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace

FBXMaterialConverter::FBXMaterialConverter(const fbxrec::SurfaceMaterial& material, gnr::Cache* cache,
                                           const gnrx::ResolveMap* resolveMap, const std::wstring& fbxKey,
                                           const std::set<std::string>& embeddedNames,
                                           std::vector<std::wstring>& messages)
    : mMaterial(material), mBuilder(std::make_shared<gnrx::MaterialBuilder>()), mCache(cache), mResolveMap(resolveMap),
      mFbxKey(fbxKey), mEmbeddedNames(embeddedNames), mMessages(messages) {}

// A missing colour gives black and no textures, and a missing factor counts as 1. For example, (1,
// 0.5, 0) with factor 0.4 gives (0.4, 0.2, 0). Textures are appended, so the caller has to clear
// the list between properties.
fbxrec::Vec3 FBXMaterialConverter::readColour(const char* colourName, const char* factorName,
                                              std::vector<const fbxrec::FileTexture*>* textures) const {
    const fbxrec::ObjectProperty* colour = mMaterial.findProperty(colourName);
    if (colour == nullptr)
        return {0, 0, 0};
    fbxrec::Vec3 c = colour->getVec3();
    if (factorName != nullptr) {
        if (const fbxrec::ObjectProperty* factor = mMaterial.findProperty(factorName)) {
            const double f = factor->getDouble();
            if (!(f == 1.0))
                for (double& v : c)
                    v *= f;
        }
    }
    // Directly attached textures come first, then those of the first layered texture; further
    // layered textures are not read. Textures with an empty relative file name are left out.
    if (textures != nullptr) {
        for (const fbxrec::FileTexture* t : colour->srcObjects<fbxrec::FileTexture>())
            if (!t->relativeFileName().empty())
                textures->push_back(t);
        const auto layered = colour->srcObjects<fbxrec::LayeredTexture>();
        if (!layered.empty())
            for (const fbxrec::FileTexture* t : layered.front()->srcObjects<fbxrec::FileTexture>())
                if (!t->relativeFileName().empty())
                    textures->push_back(t);
    }
    return c;
}

void FBXMaterialConverter::addWarnings(const std::wstring& warnings) {
    if (warnings.empty())
        return;
    mMessages.push_back(warnings);
    gnrx::LogFormatter(gnr::LOG_WARNING, "%s") % warnings;
}

// key is an output and is set before the texture is resolved, so that setTextures can name it when
// this throws.
std::shared_ptr<gnrx::Texture> FBXMaterialConverter::resolve(const fbxrec::FileTexture& texture, std::wstring& key) {
    std::wstring warnings;
    std::shared_ptr<gnrx::Texture> resolved;
    const std::string& name = texture.fileName();
    if (mEmbeddedNames.contains(name)) {
        key = gnrx::ResolveMap::anchorEmbeddedKey(mFbxKey, util::toUTF16FromUTF8(name));
        resolved = gnrx::DataBackend::resolveTexture(mCache, key, mResolveMap, &warnings);
    } else {
        const std::string& relative = texture.relativeFileName();
        gnrx::LogFormatter(gnr::LOG_DEBUG, TEXTURE_PATH_LOG) % relative;
        key = gnrx::ResolveMap::anchorRelativeKey(mResolveMap, mFbxKey, util::toUTF16FromUTF8(relative));
        // If this first try throws, a key ending in "tex/wood%20old.png" is tried again as "wood
        // old.png". Decoding comes before the split, so an encoded slash separates as well. An
        // exception from the second try goes on to setTextures.
        try {
            common::requireInsidePackage(mResolveMap, mFbxKey, util::toUTF16FromUTF8(relative), key);
            resolved = gnrx::DataBackend::resolveTexture(mCache, key, mResolveMap, &warnings);
        } catch (const std::exception&) {
            // The bare file name beside the FBX file.
            const std::string file = lastComponent(gnrx::URIUtils::percentDecode(util::toUTF8FromUTF16(key)));
            // Such a text is taken as a complete key and not anchored again.
            if (file.starts_with("fbx:"))
                key = util::toUTF16FromUTF8(file);
            else {
                key = gnrx::ResolveMap::anchorRelativeKey(mResolveMap, mFbxKey, util::toUTF16FromUTF8(file));
                common::requireInsidePackage(mResolveMap, mFbxKey, util::toUTF16FromUTF8(file), key);
            }
            // Only the warnings of the second try are reported.
            warnings.clear();
            resolved = gnrx::DataBackend::resolveTexture(mCache, key, mResolveMap, &warnings);
        }
    }
    addWarnings(warnings);
    return resolved;
}

// Both arrays are filled in step, so key i belongs to texture i. With no textures the setter is
// not called and the builder keeps what it has.
void FBXMaterialConverter::setTextures(const std::vector<const fbxrec::FileTexture*>& textures, Setter setter) {
    if (textures.empty())
        return;
    std::vector<std::shared_ptr<gnrx::Texture>> resolved;
    std::vector<std::wstring> keys;
    resolved.reserve(textures.size());
    keys.reserve(textures.size());
    for (const fbxrec::FileTexture* texture : textures) {
        std::wstring key;
        try {
            resolved.push_back(resolve(*texture, key));
        } catch (const std::exception&) {
            mMessages.push_back(L"Failed to resolve texture with key '" + key + L"'");
            gnrx::LogFormatter(gnr::LOG_WARNING, TEXTURE_FAILED_LOG) % key;
            return; // the whole array is dropped
        }
        keys.push_back(std::move(key));
    }
    ((*mBuilder).*setter)(resolved, keys);
}

std::string FBXMaterialConverter::description() const {
    return mMaterial.name() + " (id: " + std::to_string(mMaterial.uniqueId()) + ")";
}

std::shared_ptr<gnrx::Material> FBXMaterialConverter::convert() {
    std::string failure;
    try {
        std::vector<const fbxrec::FileTexture*> textures;
        mBuilder->ambientColor(values(readColour("AmbientColor", "AmbientFactor", nullptr)));

        mBuilder->diffuseColor(values(readColour("DiffuseColor", "DiffuseFactor", &textures)));
        setTextures(textures, &gnrx::MaterialBuilder::diffuseMap);

        textures.clear();
        mBuilder->specularColor(values(readColour("SpecularColor", "SpecularFactor", &textures)));
        setTextures(textures, &gnrx::MaterialBuilder::specularMap);

        // Without the property the builder's own shininess stays.
        if (const fbxrec::ObjectProperty* shininess = mMaterial.findProperty("ShininessExponent"))
            mBuilder->shininess(shininess->getDouble());

        // The mean of the three channels after the factor: (0.4, 0.2, 0) gives 0.2.
        mBuilder->reflectivity(average(readColour("ReflectionColor", "ReflectionFactor", nullptr)));

        textures.clear();
        // The property holds transparency while the builder takes opacity. White times a factor of
        // 0.25 gives opacity 0.75; a missing colour reads as 0 and so gives full opacity.
        mBuilder->opacity(1.0 - average(readColour("TransparentColor", "TransparencyFactor", &textures)));
        setTextures(textures, &gnrx::MaterialBuilder::opacityMap);

        if (!mMaterial.name().empty())
            mBuilder->name(util::toUTF16FromUTF8(mMaterial.name()));
        // These warnings go only to the message list, not to the log as in addWarnings.
        std::wstring warnings;
        std::shared_ptr<gnrx::Material> material = mBuilder->createSharedAndReset(&warnings);
        if (!warnings.empty())
            mMessages.push_back(warnings);
        return material;
    } catch (const std::exception& e) {
        failure = e.what();
    } catch (...) {
        failure = "unknown error";
    }
    const std::string text = description();
    mMessages.push_back(L"An error occurred converting effect '" + util::fromOSNarrow(text) + L"': " +
                        util::fromOSNarrow(failure));
    gnrx::LogFormatter(gnr::LOG_WARNING, CONVERSION_FAILED_LOG) % text % failure;
    return nullptr;
}
